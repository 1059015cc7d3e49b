#include "store/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tumbleby::store {

namespace {

std::string os_error(std::string_view what, const std::filesystem::path& path, int code) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(code);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    int get() const { return fd; }
    // Closing reports the last write error on some file systems, so it is checked.
    int close() {
        int result = ::close(fd);
        fd = -1;
        return result;
    }

private:
    int fd;
};

Status write_all(int fd, std::string_view text, const std::filesystem::path& path) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return make_error(os_error("cannot write", path, errno));
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

// Makes the rename itself durable. Some file systems cannot sync a folder (EINVAL); the file's
// content is already on disk then, so that is no failure of the save.
void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (::fsync(fd) != 0 && errno == EINTR) {
    }
    ::close(fd);
}

}  // namespace

std::filesystem::path temporary_path(const std::filesystem::path& store_path) {
    std::filesystem::path result = store_path;
    result += ".tmp";
    return result;
}

std::filesystem::path broken_path(const std::filesystem::path& store_path) {
    std::filesystem::path result = store_path;
    result += ".broken";
    return result;
}

Status write_store_file(const std::filesystem::path& path, std::string_view text) {
    const std::filesystem::path temporary = temporary_path(path);
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) return make_error(os_error("cannot create", temporary, errno));
    if (auto written = write_all(file.get(), text, temporary); !written) return written;
    while (::fsync(file.get()) != 0) {
        if (errno != EINTR) return make_error(os_error("cannot sync", temporary, errno));
    }
    if (file.close() != 0) return make_error(os_error("cannot close", temporary, errno));
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return make_error(os_error("cannot rename onto", path, errno));
    }
    sync_folder(path.parent_path());
    return {};
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return make_error(os_error("cannot open", path, errno));
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return make_error(os_error("cannot read", path, errno));
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

std::string_view strip_byte_order_mark(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

Status copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return make_error(from.string() + ": " + error.message());
    return {};
}

}  // namespace tumbleby::store
