// The web service's endpoints as the native side calls them: paths under the API base, the
// program's own headers, and the time-out of each request.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tumbleby::net {

using std::chrono::seconds;

inline constexpr std::string_view kUserAgent = "Tumbleby-Desktop/" TUMBLEBY_VERSION;

// Header names of the program's own.
inline constexpr std::string_view kInstallHeader = "x-tumbleby-install";       // flags
inline constexpr std::string_view kLocaleHeader = "x-tumbleby-locale";         // announcements
inline constexpr std::string_view kAppVersionHeader = "x-tumbleby-app-version"; // every social request

inline constexpr std::string_view kFlagsPath = "/api/v1/flags";
inline constexpr std::string_view kEventsPath = "/api/v1/events";
inline constexpr std::string_view kAnnouncementsPath = "/api/v1/announcements";
inline constexpr std::string_view kSocialPath = "/api/v1/social";
inline constexpr std::string_view kInboxPath = "/api/v1/social/inbox";
inline constexpr std::string_view kMessagesPath = "/api/v1/social/messages";
inline constexpr std::string_view kDuelsPath = "/api/v1/social/duels";
inline constexpr std::string_view kWallpapersPath = "/wallpapers/";

inline constexpr seconds kFlagsTimeout{8};
inline constexpr seconds kEventsTimeout{8};
inline constexpr seconds kAnnouncementsTimeout{10};
inline constexpr seconds kSocialTimeout{15};       // friends list, messages, duels
inline constexpr seconds kInboxTimeout{40};        // the server holds the poll up to 25 s
inline constexpr seconds kRemoteFileTimeout{90};   // remote files and wallpaper pictures
inline constexpr seconds kWallpaperProbeTimeout{15};

// The API base followed by the path; the base is kept without trailing "/" by the settings.
inline std::string endpoint_url(std::string_view api_base, std::string_view path) {
    return std::string(api_base) + std::string(path);
}

}  // namespace tumbleby::net
