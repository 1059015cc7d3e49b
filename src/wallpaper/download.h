// Scene images into the media cache: one GET through the program's HTTP client, the account
// token only to the API's own origin, at most 25 MB, the header checked before the file is
// kept under the SHA-256 of its address.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "net/http_client.h"
#include "net/remote_file_url.h"

namespace tumbleby::wallpaper {

inline constexpr std::size_t kImageSizeLimit = 26'214'400;
inline constexpr std::string_view kImageTooLarge = "File is larger than 25 MB";
inline constexpr std::string_view kNotForThisAccount = "This wallpaper isn't available to your account";

struct ImageSource {
    net::HttpClient* http = nullptr;  // none: nothing may be sent
    const net::RemoteFileHosts& hosts;
    std::atomic<std::uint64_t>& part_counter;  // numbers the temporary files of this process
};

// The cached image's path, or the text to show. A cached copy found first is only touched.
Result<std::string> download_wallpaper_image(const ImageSource& source, const std::optional<std::string>& token,
                                             const std::filesystem::path& data_dir, const std::string& url,
                                             const std::string& base);

// The file name stem of a cached image: the lower-case hexadecimal SHA-256 of its address.
std::string cache_stem(std::string_view url);

}  // namespace tumbleby::wallpaper
