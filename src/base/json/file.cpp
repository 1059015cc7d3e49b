#include "base/json/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return failed(errno);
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

Status write_file_replacing(const std::filesystem::path& path, std::string_view text) {
    const std::filesystem::path temporary = temporary_path_for(path);
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) return os_error(errno);
    while (!text.empty()) {
        const ssize_t put = ::write(file.get(), text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    // Without the flush a crash soon after the rename could leave an empty store file.
    if (::fsync(file.get()) != 0) return os_error(errno);
    if (::close(file.release()) != 0) return os_error(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return os_error(errno);
    return {};
}

}  // namespace tumbleby::json
