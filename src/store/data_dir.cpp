/*
 * Picks the folders of the store files from environment lookups passed in as a function, falling
 * back step by step until one gives an absolute path.
 */
#include "store/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tumbleby::store {

EnvLookup process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name); value != nullptr) return std::string(value);
        if (std::string_view(name) == "HOME") {
            // The strings of the entry point into this buffer, so the home folder is copied into a
            // std::string before the buffer goes.
            std::vector<char> buffer(16384);
            passwd entry{};
            passwd* found = nullptr;
            if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
                found != nullptr && found->pw_dir != nullptr) {
                return std::string(found->pw_dir);
            }
        }
        return std::nullopt;
    };
}

Result<std::filesystem::path> data_directory(const EnvLookup& env) {
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) {
        std::filesystem::path base(*xdg);
        // A relative base falls through to HOME, just as an empty one does.
        if (base.is_absolute()) return base / kDataFolderName;
    }
    if (auto home = env("HOME"); home && !home->empty()) {
        std::filesystem::path base(*home);
        if (base.is_absolute()) return base / ".local" / "share" / kDataFolderName;
    }
    return make_error("no home folder: neither XDG_DATA_HOME nor HOME is an absolute path");
}

std::optional<std::filesystem::path> older_product_directory(const std::filesystem::path& data_dir) {
    std::filesystem::path trimmed = data_dir;
    // A trailing slash leaves an empty file name: "/a/b/" is cut to "/a/b" first, so that the
    // sibling is looked for in "/a".
    if (!trimmed.has_filename()) trimmed = trimmed.parent_path();
    if (!trimmed.has_parent_path() || trimmed.parent_path() == trimmed) return std::nullopt;
    return trimmed.parent_path() / kOlderProductFolderName;
}

}  // namespace tumbleby::store
