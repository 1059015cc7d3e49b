#include "base/json/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tumbleby::json {
namespace {

Error os_error(int code) { return make_error(fmt::format("{} (os error {})", std::strerror(code), code)); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    int get() const { return fd; }
    int release() { return std::exchange(fd, -1); }

private:
    int fd;
};

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    return read_file_content(path).text;
}

FileContent read_file_content(const std::filesystem::path& path) {
    const auto failed = [](int code) {
        // Only an absent file (or a path through something that is not a folder) is missing.
        return FileContent{std::nullopt, code == ENOENT || code == ENOTDIR, os_error(code).message};
    };
    // Opened without waiting, so a pipe or a device put in a file's place cannot hold the
    // reader (and with it the program's start) for good; only a regular file is read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return failed(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return failed(errno);
    if (!S_ISREG(info.st_mode)) {
        return FileContent{std::nullopt, false, S_ISDIR(info.st_mode) ? os_error(EISDIR).message : "not a regular file"};
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (got == 0) return {std::move(content), false, {}};
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string_view strip_byte_order_mark(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

std::filesystem::path temporary_path_for(const std::filesystem::path& path) {
    std::filesystem::path temporary = path;
    temporary.replace_extension("json.tmp");
    return temporary;
}

Status write_new_file(const std::filesystem::path& path, std::string_view text, mode_t mode) {
    // Whatever holds the name goes first (a link itself, never what it points at); the file is
    // then made anew, so a link planted there meanwhile fails the write instead of leading it.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_error(errno);
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.get() < 0) return os_error(errno);
    // The mode asked for, whatever the process's file-creation mask says.
    if (::fchmod(file.get(), mode) != 0) return os_error(errno);
    while (!text.empty()) {
        const ssize_t put = ::write(file.get(), text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    // Without the flush a crash soon after a rename over a store file could leave it empty.
    if (::fsync(file.get()) != 0) return os_error(errno);
    if (::close(file.release()) != 0) return os_error(errno);
    return {};
}

Status write_file_replacing(const std::filesystem::path& path, std::string_view text) {
    const std::filesystem::path temporary = temporary_path_for(path);
    if (auto written = write_new_file(temporary, text, kStoreFileMode); !written) return written;
    if (::rename(temporary.c_str(), path.c_str()) != 0) return os_error(errno);
    return {};
}

}  // namespace tumbleby::json
