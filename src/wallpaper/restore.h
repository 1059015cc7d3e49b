// Putting the user's own desktop picture back after scenes replaced it, and forgetting the
// scene: the picture remembered by the apply that first covered it, else its backup file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/app.h"
#include "platform/desktop_picture.h"
#include "types/app_settings.h"

namespace tumbleby::wallpaper {

// Blocking. True when a picture was set, false when there was nothing to put back. On a
// desktop that keeps a picture for each screen, each screen gets its own remembered picture
// (the main one where that is gone). The backup file is deleted once no screen shows it, and
// only when it is a regular file named as a backup directly in the data directory.
Result<bool> restore_wallpaper_body(platform::DesktopPicture& desktop, const std::filesystem::path& data_dir,
                                    const std::optional<std::string>& restore_path,
                                    const std::optional<WallpaperOriginal>& original);

// The command: under the wallpaper lock, restores and, unless that failed, clears the pick,
// `wallpaperRestore` and `wallpaperOriginal`, writes the settings and sends the state.
// Answers "true" or "false".
Result<std::string> wallpaper_restore_command(App& app);

}  // namespace tumbleby::wallpaper
