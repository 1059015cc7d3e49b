// The cache of remote files in the data directory's "cache" folder: a file is named by the
// SHA-256 of its URL and its content kind ("<hex>.gif"), written under a name of its own
// ending ".part" and moved into place, never rewritten in place. A download finds it again by
// that name and refreshes its modification time, which the pruner reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "net/http_client.h"
#include "net/remote_file_url.h"

namespace tumbleby::assets {

inline constexpr std::uint64_t kRemoteFileLimit = 26'214'400;
inline constexpr std::string_view kTooLarge = "File is larger than 25 MB";

// The kinds a cache hit is probed for, in order.
inline constexpr std::string_view kCacheKinds[] = {"gif", "png", "apng", "webp", "webm", "mp4", "svg", "jpg"};

// Where remote files may come from and the client that fetches them; without a client
// nothing is fetched and every download fails.
struct RemoteAccess {
    net::HttpClient* client = nullptr;
    net::RemoteFileHosts hosts;
};

std::filesystem::path cache_dir(const std::filesystem::path& data_dir);

// Sets the modification time of an existing file to now, leaving its access time; creates
// nothing and follows no link. Failures are ignored.
void touch_file(const std::filesystem::path& path);

// A path as the pages and the stores see it: UTF-8, invalid bytes replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The cached file's path for `url` (fetched over the shared client unless the cache has it),
// or the text saying why not. svg passes only where allowed and from the product's own
// "/seed/" folder; jpg only where allowed.
Result<std::string> download_to_cache(const std::filesystem::path& data_dir, const RemoteAccess& access,
                                      const std::string& url, bool allow_svg, bool allow_jpg);

// Stores bytes the library page fetched itself, under the URL of the percent-encoded header
// value "x-url" (none when the header is missing); `body` is none for a JSON request.
Result<std::string> cache_remote_file(const std::filesystem::path& data_dir, const net::RemoteFileHosts& hosts,
                                      const std::string* body, std::optional<std::string_view> x_url);

// The URL in an "x-url" value: a literal "+" kept, the rest percent-decoded up to the first
// "&" that was not encoded; none for a value with a byte outside visible ASCII and tab.
std::optional<std::string> decode_x_url(std::string_view value);

}  // namespace tumbleby::assets
