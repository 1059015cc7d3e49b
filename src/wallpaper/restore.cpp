/*
 * Picks the picture to put back, sets it and then removes the backup if no screen was given it.
 * The remembered path is preferred while its file still exists; otherwise a backup stands in. The
 * command runs this under the wallpaper lock, copies its input from the settings beforehand and
 * clears them afterwards. Core's state lock is held just for those two short steps, not while the
 * desktop works.
 */
#include "wallpaper/restore.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/hub.h"
#include "wallpaper/picture_rules.h"
#include "wallpaper/scenes.h"

namespace tumbleby::wallpaper {

namespace {

bool names_backup(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.starts_with(kBackupPrefix) && !name.ends_with(".part");
}

// Deletes only what this program made: a regular file itself (no link is followed), named as
// a backup, directly in the data directory.
void delete_backup(const fs::path& data_dir, const std::string& backup) {
    const fs::path path(backup);
    if (!names_backup(path)) return;
    // The parent is compared as written with the resolved data directory, so `backup` must be
    // resolved too; the caller passes resolved_backup. A backup named in the settings but lying
    // elsewhere is left alone.
    if (path.parent_path() != fs::path(canonical_path_string(data_dir.string()))) return;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    // A failed delete is ignored, as the picture has been restored by then.
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

Result<bool> restore_wallpaper_body(platform::DesktopPicture& desktop, const fs::path& data_dir,
                                    const std::optional<std::string>& restore_path,
                                    const std::optional<WallpaperOriginal>& original) {
    const fs::path cache = data_dir / "cache";
    std::optional<std::string> explicit_backup;
    std::optional<WallpaperOriginal> record = original;
    // The stored restore path is either a backup, told by its name, or a plain picture. The plain
    // form matters only without a full record and then becomes a record with no screens.
    if (restore_path && names_backup(fs::path(*restore_path))) {
        explicit_backup = restore_path;
    } else if (restore_path && !original) {
        record.reset();
        if (is_restorable_wallpaper(cache, *restore_path)) record = WallpaperOriginal{*restore_path, std::nullopt, {}};
    }

    std::error_code error;
    std::optional<std::string> backup;
    if (explicit_backup && fs::is_regular_file(*explicit_backup, error)) {
        backup = explicit_backup;
    } else {
        // The named backup may be gone, so any other backup in the data directory is taken
        // instead.
        backup = find_wallpaper_backup(data_dir);
    }
    std::optional<std::string> resolved_backup;
    if (backup) resolved_backup = canonical_path_string(*backup);

    std::optional<std::string> target;
    if (record && record->path && is_restorable_wallpaper(cache, *record->path)) {
        target = record->path;
    } else {
        target = resolved_backup;
    }
    // Having nothing to restore isn't an error: the desktop stays untouched, and the command still
    // clears the settings.
    if (!target) return false;

    std::vector<platform::ScreenPicture> screens;
    if (record) {
        for (const auto& [screen, path] : record->monitors) {
            // With two screens and one remembered file deleted, that screen gets the main target
            // and the other keeps its own picture.
            screens.push_back({screen, is_restorable_wallpaper(cache, path) ? path : *target});
        }
    }
    // The desktop is given the path of the backup itself, so the file must outlive this call if
    // the target or a screen uses it.
    const bool backup_in_use =
        resolved_backup && (same_path(*target, *resolved_backup) ||
                            std::ranges::any_of(screens, [&](const auto& s) { return same_path(s.path, *resolved_backup); }));

    if (auto set = desktop.set(*target, screens); !set) return std::move(set).take_error();
    // Deleting comes after the set, so a desktop error leaves the backup for another try.
    if (resolved_backup && !backup_in_use) delete_backup(data_dir, *resolved_backup);
    return true;
}

Result<std::string> wallpaper_restore_command(App& app) {
    Wallpapers& scenes = wallpapers_of(app);
    const std::lock_guard lock(scenes.lock);
    Core& core = core_state(app);
    std::optional<std::string> restore_path;
    std::optional<WallpaperOriginal> original;
    {
        auto state = core.lock_state();
        restore_path = state->settings.wallpaper_restore;
        original = state->settings.wallpaper_original;
    }
    // This error stands if the body throws a std::exception, which the empty handler swallows.
    Result<bool> restored = make_error(std::string(kCouldNotSet));
    try {
        restored = restore_wallpaper_body(scenes.desktop(), core.data_dir(), restore_path, original);
    } catch (const std::exception&) {
    }
    // Leaving here keeps the remembered settings, so the command can be run again.
    if (!restored) return std::move(restored).take_error();
    {
        auto state = core.lock_state();
        state->settings.wallpaper.reset();
        state->settings.wallpaper_restore.reset();
        state->settings.wallpaper_original.reset();
    }
    save_settings_now(app);
    push_library_state(app);
    return std::string(*restored ? "true" : "false");
}

}  // namespace tumbleby::wallpaper
