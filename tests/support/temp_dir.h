// A fresh folder under the system's temporary folder, removed with everything in it at the
// end of the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tumbleby::test_support {

// Creates a uniquely named folder and deletes it when the object goes out of scope, so tests don't
// meet each other's files. The two free functions below write and read whole files in binary mode,
// byte for byte.
class TempDir {
public:
    explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = (parent / "tumbleby-test-XXXXXX").string();
        // mkdtemp replaces the X's inside `pattern` itself; if it fails, `root` stays empty.
        if (char* made = ::mkdtemp(pattern.data()); made != nullptr) root = made;
    }
    // A copy would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        // A test may have taken the folder's permissions away, and remove_all needs them to list
        // it. Errors go to `ignored`, so the destructor doesn't throw.
        std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(root, ignored);
    }
    const std::filesystem::path& path() const { return root; }

private:
    std::filesystem::path root;
};

inline void write_text(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tumbleby::test_support
