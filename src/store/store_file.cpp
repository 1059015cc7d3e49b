#include "store/store_file.h"

#include "base/json/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tumbleby::store {

namespace {

// Some file systems cannot sync a folder (EINVAL); the file's content is on the disk by then,
// so that is no failure of the save.
void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (::fsync(fd) != 0 && errno == EINTR) {
    }
    ::close(fd);
}

}  // namespace

std::filesystem::path broken_path(const std::filesystem::path& store_path) {
    std::filesystem::path result = store_path;
    result.replace_extension("json.broken");
    return result;
}

Status write_store_file(const std::filesystem::path& path, std::string_view text) {
    if (auto written = json::write_file_replacing(path, text); !written) return written;
    sync_folder(path.parent_path());
    return {};
}

Status write_broken_copy(const std::filesystem::path& store_path, std::string_view content) {
    return json::write_new_file(broken_path(store_path), content, json::kStoreFileMode);
}

Status copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return make_error(from.string() + ": " + error.message());
    return {};
}

}  // namespace tumbleby::store
