// The desktop picture as the wallpaper scenes see it: telling the program's own scene images
// from the user's pictures, checking a downloaded image, keeping one backup of the user's
// picture before a scene replaces it, and noticing a picture the user chose meanwhile.
//
// D is the data directory, K its "cache" folder. Every operation blocks (the desktop's answer,
// file copies): call them from the blocking pool, never from the main thread. None takes a
// lock of Core; applying and restoring hold the wallpaper lock around them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/desktop_picture.h"
#include "types/app_settings.h"

namespace tumbleby::wallpaper {

namespace fs = std::filesystem;

inline constexpr std::string_view kBackupPrefix = "wallpaper-before-tumbleby.";
inline constexpr std::string_view kBackupPartName = "wallpaper-before-tumbleby.part";
inline constexpr std::uintmax_t kBackupSizeLimit = 536'870'912;
inline constexpr std::uint32_t kLargestSide = 8192;

// The comparison form: the absolute path with links resolved (the path as given when that
// fails) without trailing "/". Letter case counts: Linux file names are case-sensitive.
std::string normalize_path(const std::string& path);
bool same_path(const std::string& a, const std::string& b);
// The resolved absolute path; the path unchanged when it cannot be resolved.
std::string canonical_path_string(const std::string& path);

// One of the program's own scene images: under K, or named like one (64 hexadecimal digits,
// ".jpg" or ".png") in a folder called "cache".
bool is_cached_wallpaper(const fs::path& cache, const std::string& path);
// A processed copy that a desktop made of a picture ("transcodedwallpaper..."), never the
// user's own choice.
bool is_transcoded_wallpaper(const std::string& path);
// A picture that may be put back: not blank, not a scene image nor a processed copy, and a
// regular file (links followed).
bool is_restorable_wallpaper(const fs::path& cache, const std::string& path);

// A backup candidate: a regular file (not a link) directly in `folder` whose name begins with
// kBackupPrefix and does not end with ".part". The first in listing order, or none.
std::optional<std::string> find_wallpaper_backup(const fs::path& folder);

// The kind a backup takes from the picture's first bytes, else from its own extension.
std::string backup_kind(std::string_view first_bytes, const std::string& picture_path);

// "jpg" or "png" for a scene image whose header reads as a picture of 1 to 8,192 pixels a
// side; else "Unsupported file type", "File type <kind> is not allowed here" or "File content
// is not a supported image or video".
Result<std::string> check_wallpaper_file(std::string_view bytes);

struct Remembered {
    std::optional<std::string> backup;           // the backup file made now
    std::optional<WallpaperOriginal> original;   // none: nothing was remembered
};

// Backs up and describes the user's picture when a scene is about to replace it (not when the
// desktop already shows a scene image), then sets `image` on every screen. On a desktop that
// keeps a picture for each screen the description lists every screen's picture. An error of
// the desktop is the answer, and then nothing counts as remembered.
Result<Remembered> remember_and_set_wallpaper(platform::DesktopPicture& desktop, const fs::path& data_dir,
                                              const fs::path& cache, const std::string& image, bool scene_recorded);

// True when the picture on the desktop is the user's new choice: neither a scene image nor a
// processed copy nor one of the `known` pictures (the remembered one, its backup).
bool user_changed_wallpaper(platform::DesktopPicture& desktop, const fs::path& cache,
                            const std::vector<std::string>& known);

}  // namespace tumbleby::wallpaper
