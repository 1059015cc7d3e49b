/*
 * Fetches a wallpaper picture into the cache directory and returns its path, or returns the cached
 * file when there is one. The cache name is a hash of the address plus the picture's kind, so a
 * hit is found without any request. On a miss the response passes tests of its address, status,
 * size and content before anything is written. The file is written under a temporary name and then
 * renamed, so a half-written picture does not appear under its final name.
 */
#include "wallpaper/download.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include "assets/cache_prune.h"
#include "net/endpoints.h"
#include "wallpaper/picture_rules.h"

namespace tumbleby::wallpaper {

namespace {

bool is_plain_regular_file(const fs::path& path) {
    struct stat info {};
    // lstat does not follow symbolic links, so a link in the cache does not count as a stored
    // picture.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A cache hit counts as a use: the pruner spares recently used files.
void touch(const fs::path& path) { ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0); }

Result<std::string> store(const ImageSource& source, const fs::path& cache, const std::string& stem,
                          const std::string& kind, const std::string& body) {
    const fs::path final_path = cache / (stem + "." + kind);
    // Process id and counter keep parallel downloads of one address from writing to the same part
    // file. It lies in the cache directory itself, so the rename stays within one directory.
    const fs::path part = cache / fmt::format("{}.{}.{}-{}.part", stem, kind, ::getpid(), source.part_counter.fetch_add(1));
    std::error_code error;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        // Closed before the stream is tested, so that an error in the final flush, such as a full
        // disk, is noticed too.
        out.close();
        if (!out) error = std::make_error_code(std::errc::io_error);
    }
    // Replaces an existing file in one step: a reader finds the old picture or the complete new
    // one.
    if (!error) fs::rename(part, final_path, error);
    if (!error) return final_path.string();
    std::error_code ignored;
    fs::remove(part, ignored);
    // Another download of the same address may have stored the file meanwhile.
    if (is_plain_regular_file(final_path)) return final_path.string();
    return make_error(error.message());
}

}  // namespace

std::string cache_stem(std::string_view url) { return assets::sha256_hex(url); }

Result<std::string> download_wallpaper_image(const ImageSource& source, const std::optional<std::string>& token,
                                             const fs::path& data_dir, const std::string& url,
                                             const std::string& base) {
    // Tested ahead of the cache lookup, so an address that is not allowed gets no cached file
    // either.
    if (auto allowed = net::check_remote_file_url(url, source.hosts); !allowed) return std::move(allowed).take_error();
    const fs::path cache = data_dir / "cache";
    std::error_code error;
    // The error is not looked at here; if the directory is missing, writing the part file in store
    // fails and reports it.
    fs::create_directories(cache, error);
    const std::string stem = cache_stem(url);
    // The kind is known only from a picture's content, so both extensions are tried. A hit needs
    // neither token nor HTTP client.
    for (const char* kind : {"jpg", "png"}) {
        const fs::path cached = cache / (stem + "." + kind);
        if (is_plain_regular_file(cached)) {
            touch(cached);
            return cached.string();
        }
    }

    if (source.http == nullptr) return make_error(fmt::format("Couldn't download {}: no network here", url));
    auto request = net::get(url, net::kRemoteFileTimeout);
    request.max_body_bytes = kImageSizeLimit;
    if (token && !token->empty() && net::same_origin(url, base, source.hosts)) net::bearer_auth_header(request, *token);
    auto response = source.http->send(std::move(request));
    if (!response) {
        if (response.error() == net::kBodyTooLarge) return make_error(std::string(kImageTooLarge));
        return make_error(fmt::format("Couldn't download {}: {}", url, response.error()));
    }
    // The address reported by the response must pass the same rule as the requested one before its
    // status or body is used.
    if (auto allowed = net::check_remote_file_url(response->url, source.hosts); !allowed) {
        return std::move(allowed).take_error();
    }
    if (response->status == 401 || response->status == 403) return make_error(std::string(kNotForThisAccount));
    if (response->status < 200 || response->status > 299) {
        return make_error(fmt::format("Couldn't download {}: HTTP {}", url, response->status));
    }
    // Measures the body itself, so the limit holds independently of how the client applied
    // max_body_bytes.
    if (response->body.size() > kImageSizeLimit) return make_error(std::string(kImageTooLarge));
    // Starts as an error, so an exception thrown while the content is examined leaves "Unsupported
    // file type" as the result.
    Result<std::string> kind = make_error("Unsupported file type");
    try {
        kind = check_wallpaper_file(response->body);
    } catch (const std::exception&) {
    }
    if (!kind) return std::move(kind).take_error();
    // The detected kind becomes the file extension that the cache lookup above tries on the next
    // call.
    return store(source, cache, stem, *kind, response->body);
}

}  // namespace tumbleby::wallpaper
