// Wallpaper scenes: one picture per scene and time of day from the web service, put on every
// screen by the command `wallpaper_apply`, kept current by the wallpaper cycle, with the other
// times of the scene fetched ahead of use.
//
// Lock order: the wallpaper lock, then Core's state lock (only to copy values or write the
// settings). The wallpaper lock serialises applying, restoring and the cycle's applying steps,
// so the backup file, the desktop picture and the wallpaper settings change one at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/app.h"
#include "net/remote_file_url.h"
#include "platform/desktop_picture.h"
#include "types/app_settings.h"
#include "wallpaper/download.h"

namespace tumbleby::wallpaper {

// A desktop-picture step that failed without an answer of its own.
inline constexpr std::string_view kCouldNotSet = "Couldn't set the wallpaper";

class Wallpapers {
public:
    // `desktop` may be missing (a desktop without one): every change then fails with
    // kNoBackgroundService and nothing is read.
    explicit Wallpapers(platform::DesktopPicture* desktop,
                        net::RemoteFileHosts hosts = net::built_in_remote_file_hosts());

    platform::DesktopPicture& desktop() { return *picture; }
    const net::RemoteFileHosts& hosts() const { return remote_hosts; }
    ImageSource image_source(App& app) { return {app.http.get(), remote_hosts, part_counter}; }

    std::mutex lock;                       // the wallpaper lock
    std::atomic<bool> prefetching{false};  // a prefetch task runs

private:
    std::unique_ptr<platform::DesktopPicture> fallback;
    platform::DesktopPicture* picture;
    net::RemoteFileHosts remote_hosts;
    std::atomic<std::uint64_t> part_counter{0};
};

// The program's one Wallpapers, which set-up makes (tests make their own).
Wallpapers& wallpapers_of(App& app);

// Applies a scene at `time` ("auto", "dawn", "day", "sunset", "night"; any time while `cycle`)
// and answers the pick now stored; the caller holds the wallpaper lock. `quiet` (the cycle's
// own applies): no analytics event and no prefetch. Nothing is stored when it fails.
Result<WallpaperPick> apply_wallpaper(App& app, const std::string& id, const std::string& time,
                                      std::optional<std::uint32_t> v, bool cycle, bool quiet);

// The pick as the command answers it: keys id, cycle, time, applied, v (null when none).
std::string pick_answer(const WallpaperPick& pick);

// Writes settings.json now, on the caller's thread (the blocking pool); a failed write is
// logged by the store writer.
void save_settings_now(App& app);

// The command: takes the wallpaper lock around apply_wallpaper.
Result<std::string> wallpaper_apply_command(App& app, const std::string& id, bool cycle, const std::string& time,
                                            std::optional<std::uint32_t> v);

}  // namespace tumbleby::wallpaper
