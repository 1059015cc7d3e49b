/*
 * Answers a web view's request for a local file. The method, the URI prefix, the scope and the
 * opened file are checked in that order, and each failure finishes the request with its own status
 * and returns. For a file that passes, answer_range decides between a 416, a 206 whose bytes are
 * read into memory, and a 200 streamed from the open descriptor.
 */
#include "platform/linux/asset_scheme.h"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "base/log.h"
#include "platform/byte_range.h"
#include "platform/linux/scheme_response.h"
#include "platform/mime_types.h"

namespace tumbleby::platform::linux_desktop {

namespace {

// A range request is answered with at most this much; the player asks again for the rest.
constexpr uint64_t kMaxRangeBytes = 8u << 20;

// Owns a descriptor and closes it at the end of the scope, so the early returns of serve_asset
// need no cleanup. It cannot be copied, since two owners would close the same number twice.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd(fd) {}
    ~FileHandle() {
        if (fd >= 0) close(fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd; }
    // Leaves -1 behind, so the destructor does not close a descriptor that has a new owner.
    int release() { return std::exchange(fd, -1); }

private:
    int fd;
};

// Fills `out` to the size it already has. pread may return less than asked: if 100 bytes are
// wanted at offset 500 and 60 arrive, the next call asks for 40 at 560. End of file before that is
// a failure too, as when the file shrank after its size was taken.
bool read_exactly(int fd, uint64_t offset, std::string& out) {
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void serve_asset(WebKitURISchemeRequest* request, const AssetScope& scope, const std::string& page_origin) {
    ResponseHeaders headers{{"Access-Control-Allow-Origin", page_origin},
                            {"Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges"},
                            {"Accept-Ranges", "bytes"},
                            {"X-Content-Type-Options", "nosniff"}};
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // A null method passes both method checks and is served like a GET.
    if (method != nullptr && std::strcmp(method, "OPTIONS") == 0) {
        headers.emplace_back("Access-Control-Allow-Methods", "GET, HEAD");
        headers.emplace_back("Access-Control-Allow-Headers", "Range");
        finish_with_bytes(request, 204, "text/plain", "", headers);
        return;
    }
    if (method != nullptr && std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
        finish_with_bytes(request, 405, "text/plain; charset=utf-8", "method not allowed", headers);
        return;
    }
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // The slash after the host is part of the prefix, so a host that merely begins with
    // "localhost" does not match.
    const std::string prefix = std::string(webkit_uri_scheme_request_get_scheme(request)) + "://localhost/";
    if (uri == nullptr || path == nullptr || std::strncmp(uri, prefix.c_str(), prefix.size()) != 0) {
        finish_with_bytes(request, 403, "text/plain; charset=utf-8", "forbidden", headers);
        return;
    }
    const AssetLookup found = scope.resolve(path);
    if (found.refusal) {
        const bool missing = *found.refusal == AssetRefusal::not_found;
        if (!missing) log("asset request refused: {}", found.reason);
        finish_with_bytes(request, missing ? 404 : 403, "text/plain; charset=utf-8", missing ? "not found" : "forbidden", headers);
        return;
    }
    // The real path has no links left; O_NOFOLLOW refuses one put in its place since.
    FileHandle file(open(found.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    // Type and size come from the open descriptor, not from the path, so they belong to the very
    // file that is read below.
    if (file.get() < 0 || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        finish_with_bytes(request, 404, "text/plain; charset=utf-8", "not found", headers);
        return;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    const std::string_view type = mime_type_for_path(found.path.native());

    std::optional<std::string_view> range;
    std::string range_text;
    if (SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request)) {
        if (const char* value = soup_message_headers_get_one(request_headers, "Range")) {
            // `range` is a view into range_text, which is therefore declared outside this block
            // and must stay unchanged until answer_range has run.
            range_text = value;
            range = range_text;
        }
    }
    const RangeAnswer answer = answer_range(range, size, kMaxRangeBytes);
    if (!answer.content_range.empty()) headers.emplace_back("Content-Range", answer.content_range);
    if (answer.status == 416) {
        finish_with_bytes(request, 416, "text/plain; charset=utf-8", "", headers);
        return;
    }
    if (answer.status == 206) {
        std::string part(answer.length, '\0');
        if (!read_exactly(file.get(), answer.offset, part)) {
            finish_with_bytes(request, 404, "text/plain; charset=utf-8", "not found", headers);
            return;
        }
        finish_with_bytes(request, 206, type, std::move(part), headers);
        return;
    }
    // The whole file streams from disk rather than through memory.
    GInputStream* stream = g_unix_input_stream_new(file.release(), TRUE);
    finish_with_stream(request, 200, type, stream, static_cast<gint64>(size), headers);
}

}  // namespace tumbleby::platform::linux_desktop
