/*
 * Keeps remote files in the data directory's cache folder, named by the SHA-256 of their URL and
 * the kind found in their content. Files come in two ways: downloaded here, or handed over as a
 * body together with a header naming the URL. Both check the URL against the allowed hosts, limit
 * the size, sniff the kind and then write through the same store step. Only the download looks for
 * an existing copy first, and a hit is answered without using the network.
 */
#include "assets/remote_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "assets/cache_prune.h"
#include "assets/media_kind.h"
#include "assets/sources.h"
#include "base/text.h"
#include "base/url/percent_encode.h"
#include "base/uuid.h"
#include "net/endpoints.h"

namespace tumbleby::assets {

namespace fs = std::filesystem;

namespace {

// Invalid UTF-8 sequences become U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = utf8_sequence_length(bytes, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string os_error(int code) { return std::strerror(code); }

// Writes the bytes under a ".part" name no other writer uses (so two downloads of one URL
// never write into each other's file), created here and never through a link, then moves the
// whole file over the final name.
Result<fs::path> store_in_cache(const fs::path& dir, const std::string& stem, const std::string& kind,
                                std::string_view bytes) {
    const fs::path final_path = dir / (stem + "." + kind);
    // The part file lies in the same folder as its target, so the rename stays within one file
    // system and replaces an older copy in one step; readers see either the old file or the new
    // one, whole.
    const fs::path part = dir / (stem + "." + kind + "." + new_uuid_v4() + ".part");
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return make_error(os_error(errno));
    size_t written = 0;
    // write() may take fewer bytes than offered, so the loop goes on from where it stopped. A call
    // interrupted by a signal is repeated, and one that takes nothing counts as an I/O error,
    // which keeps the loop from spinning.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first, because close() and unlink() may overwrite errno.
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(part.c_str());
            return make_error(os_error(code));
        }
        written += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only on closing, so the file is not moved into place
    // before this succeeds.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(part.c_str());
        return make_error(os_error(code));
    }
    std::error_code error;
    fs::rename(part, final_path, error);
    if (error) {
        ::unlink(part.c_str());
        return make_error(error.message());
    }
    return final_path;
}

// Only a regular file counts as a hit; a link planted in the cache is not served.
std::optional<fs::path> cache_hit(const fs::path& dir, const std::string& stem) {
    // The URL doesn't tell which kind its content had, so each possible extension is tried in the
    // order of the list.
    for (std::string_view kind : kCacheKinds) {
        const fs::path candidate = dir / (stem + "." + std::string(kind));
        std::error_code error;
        if (fs::is_regular_file(fs::symlink_status(candidate, error))) return candidate;
    }
    return std::nullopt;
}

}  // namespace

fs::path cache_dir(const fs::path& data_dir) { return data_dir / "cache"; }

void touch_file(const fs::path& path) {
    // The first entry is the access time, left as it is; the second is the modification time, set
    // to now. A link would be touched itself, not its target.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    (void)::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::string path_text(const fs::path& path) { return lossy_utf8(path.native()); }

Result<std::string> download_to_cache(const fs::path& data_dir, const RemoteAccess& access, const std::string& url,
                                      bool allow_svg, bool allow_jpg) {
    if (auto allowed = net::check_remote_file_url(url, access.hosts); !allowed) return make_error(allowed.error());
    const fs::path dir = cache_dir(data_dir);
    std::error_code ignored;
    // An error is not lost by being ignored: if the folder is missing, creating the part file
    // fails below and reports it.
    fs::create_directories(dir, ignored);
    // The name comes from the requested URL even if the answer arrives from another one, so the
    // next request for it finds the copy.
    const std::string stem = sha256_hex(url);
    if (auto hit = cache_hit(dir, stem)) {
        touch_file(*hit);
        return path_text(*hit);
    }
    const std::string failed = "Couldn't download " + url + ": ";
    if (access.client == nullptr) return make_error(failed + "no network access");
    net::Request request = net::get(url, net::kRemoteFileTimeout);
    request.max_body_bytes = kRemoteFileLimit;
    auto response = access.client->send(std::move(request));
    if (!response) {
        // The size error has a fixed text of its own; other failures of the client are reported
        // with the URL in front.
        if (response.error() == net::kBodyTooLarge) return make_error(std::string(kTooLarge));
        return make_error(failed + response.error());
    }
    // After a redirect the answer may come from another URL than the one checked above, so the
    // host rule is applied to that one too.
    if (auto allowed = net::check_remote_file_url(response->url, access.hosts); !allowed) {
        return make_error(allowed.error());
    }
    // SVG needs both the caller's consent and a final URL among the hosted seed assets.
    const bool svg_ok = allow_svg && is_hosted_seed_asset(response->url, access.hosts);
    if (response->status < 200 || response->status > 299) {
        return make_error(failed + "HTTP " + std::to_string(response->status));
    }
    // The kind is taken from the body itself, which also decides the extension in the cache.
    const auto kind = sniff_file_type(response->body);
    if (!kind) return make_error("Unsupported file type");
    if ((*kind == "svg" && !svg_ok) || (*kind == "jpg" && !allow_jpg)) {
        return make_error("File type " + *kind + " is not allowed here");
    }
    auto stored = store_in_cache(dir, stem, *kind, response->body);
    if (!stored) return std::move(stored).take_error();
    return path_text(*stored);
}

std::optional<std::string> decode_x_url(std::string_view value) {
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Only printable ASCII and tabs are accepted; other values count as no header at all, and
        // cache_remote_file answers them with the same error as a missing one.
        if ((byte < 32 || byte > 126) && c != '\t') return std::nullopt;
    }
    // Decoded as a percent-encoded text, not as a form: a literal "+" stays a plus.
    return lossy_utf8(url::detail::percent_decode(value.substr(0, value.find('&'))));
}

Result<std::string> cache_remote_file(const fs::path& data_dir, const net::RemoteFileHosts& hosts,
                                      const std::string* body, std::optional<std::string_view> x_url) {
    if (body == nullptr) return make_error("expected raw bytes");
    std::optional<std::string> url;
    if (x_url) url = decode_x_url(*x_url);
    if (!url) return make_error("x-url header missing");
    if (auto allowed = net::check_remote_file_url(*url, hosts); !allowed) return make_error(allowed.error());
    // This body did not pass through the client's size limit, so it is measured here.
    if (body->size() > kRemoteFileLimit) return make_error(std::string(kTooLarge));
    const auto kind = sniff_file_type(*body);
    if (!kind) return make_error("Unsupported file type");
    if (*kind == "svg") return make_error("File type svg is not allowed here");
    const fs::path dir = cache_dir(data_dir);
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) return make_error(error.message());
    // An earlier copy of the same URL and kind is replaced, since this path never looks for a hit.
    auto stored = store_in_cache(dir, sha256_hex(*url), *kind, *body);
    if (!stored) return std::move(stored).take_error();
    return path_text(*stored);
}

}  // namespace tumbleby::assets
