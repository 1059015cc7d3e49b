/*
 * Tells scene images, desktop-made copies and the user's own pictures apart by path, name and
 * first bytes, and swaps the desktop picture for a scene. The path tests feed
 * remember_and_set_wallpaper, which asks the desktop what it shows, decides whether that is worth
 * remembering, copies it and then sets the new image. Nothing is held in memory between calls: the
 * state is the backup file in the data directory and the desktop itself. The copy has to come
 * before the set, since afterwards the desktop no longer names the old picture.
 */
#include "wallpaper/picture_rules.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "assets/media_kind.h"
#include "base/text.h"
#include "image/image.h"

namespace tumbleby::wallpaper {

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A regular file itself, not a link to one.
bool is_plain_regular_file(const fs::path& path) {
    struct stat info {};
    // lstat describes a link itself instead of its target, so a link to a picture fails S_ISREG
    // here.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The unfinished copy shares the prefix, so without the ".part" test a half-written file could be
// taken for a backup.
bool is_backup_name(std::string_view name) { return name.starts_with(kBackupPrefix) && !name.ends_with(".part"); }

std::string read_first_bytes(const fs::path& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // Cut to what was really read: a 3-byte file gives 3 characters, one that can't be opened
    // gives an empty string.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// Copies the picture beside the other backups and moves it into place; none on any failure.
std::optional<std::string> back_up(const fs::path& data_dir, const std::string& picture) {
    std::error_code error;
    const auto size = fs::file_size(picture, error);
    // Links are followed here, so a linked picture is copied by its content. A file of exactly
    // 536,870,912 bytes still passes.
    if (error || !fs::is_regular_file(picture, error) || size == 0 || size > kBackupSizeLimit) return std::nullopt;
    std::ifstream probe(picture, std::ios::binary);
    if (!probe) return std::nullopt;
    // Content goes before the name: an "a.jpg" that starts with the PNG signature gets a backup
    // ending in ".png".
    const std::string kind = backup_kind(read_first_bytes(picture, 4), picture);
    fs::create_directories(data_dir, error);
    // The temporary copy lies in the same folder, so the rename replaces an older backup of the
    // same kind in one step, and a failed copy leaves that backup whole.
    const fs::path part = data_dir / std::string(kBackupPartName);
    const fs::path backup = data_dir / (std::string(kBackupPrefix) + kind);
    if (!fs::copy_file(picture, part, fs::copy_options::overwrite_existing, error) || error) return std::nullopt;
    fs::rename(part, backup, error);
    if (error) return std::nullopt;
    // Backups with another ending go last, once the new one is in place. Left behind, an old one
    // could be the first that find_wallpaper_backup meets.
    for (fs::directory_iterator it(data_dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->path() == backup || !is_backup_name(name) || !is_plain_regular_file(it->path())) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
    return backup.string();
}

}  // namespace

std::string canonical_path_string(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved.string();
}

std::string normalize_path(const std::string& path) {
    // Without the trailing "/" first: a file named with one does not resolve.
    std::string form = path;
    while (form.size() > 1 && form.ends_with('/')) form.pop_back();
    form = canonical_path_string(form);
    while (form.size() > 1 && form.ends_with('/')) form.pop_back();
    return form;
}

// Two links to one file compare equal; paths that don't resolve are compared as text.
bool same_path(const std::string& a, const std::string& b) { return normalize_path(a) == normalize_path(b); }

bool is_cached_wallpaper(const fs::path& cache, const std::string& path) {
    // The added "/" keeps "/d/cache2/a.jpg" from passing as a file under "/d/cache".
    if (normalize_path(path).starts_with(normalize_path(cache.string()) + "/")) return true;
    const fs::path p(path);
    // Judging by name also catches scene images of another data directory, and ones whose file is
    // gone.
    if (ascii_lower(p.parent_path().filename().string()) != "cache") return false;
    const std::string stem = p.stem().string();
    if (stem.size() != 64 || !std::ranges::all_of(stem, is_hex_digit)) return false;
    const std::string extension = ascii_lower(p.extension().string());
    return extension == ".jpg" || extension == ".png";
}

bool is_transcoded_wallpaper(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    return !name.empty() && ascii_lower(name).starts_with("transcodedwallpaper");
}

bool is_restorable_wallpaper(const fs::path& cache, const std::string& path) {
    if (trim_white_space(path).empty() || is_transcoded_wallpaper(path) || is_cached_wallpaper(cache, path)) {
        return false;
    }
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::optional<std::string> find_wallpaper_backup(const fs::path& folder) {
    std::error_code error;
    // A missing folder sets the error, so the loop is skipped and the answer is none.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (is_backup_name(it->path().filename().string()) && is_plain_regular_file(it->path())) {
            return it->path().string();
        }
    }
    return std::nullopt;
}

std::string backup_kind(std::string_view bytes, const std::string& picture_path) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xD8') return "jpg";
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "\x89PNG") return "png";
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "BM") return "bmp";
    std::string extension = fs::path(picture_path).extension().string();
    // The extension comes with its dot: ".webp" becomes "webp". One that is empty, longer than 5
    // characters or not plain letters and digits gives way to "jpg".
    if (!extension.empty()) extension.erase(0, 1);
    if (!extension.empty() && extension.size() <= 5 && std::ranges::all_of(extension, is_ascii_alnum)) {
        return extension;
    }
    return "jpg";
}

Result<std::string> check_wallpaper_file(std::string_view bytes) {
    const auto kind = assets::sniff_media_kind(bytes);
    if (!kind) return make_error("Unsupported file type");
    if (*kind != "jpg" && *kind != "png") return make_error("File type " + *kind + " is not allowed here");
    // The size comes from the header: 8192 by 1 passes, 8193 by 1 or a side of 0 does not.
    const auto size = *kind == "jpg" ? image::read_jpeg_size(bytes, image::kJpegMemoryLimit) : image::read_png_size(bytes);
    const auto fits = [](std::uint32_t side) { return side >= 1 && side <= kLargestSide; };
    if (!size || !fits(size->width) || !fits(size->height)) {
        return make_error("File content is not a supported image or video");
    }
    return *kind;
}

Result<Remembered> remember_and_set_wallpaper(platform::DesktopPicture& desktop, const fs::path& data_dir,
                                              const fs::path& cache, const std::string& image, bool scene_recorded) {
    const std::optional<std::string> current = desktop.current();
    // Looked up before back_up runs, because a backup made by this call would turn the answer
    // true.
    const bool backup_exists = find_wallpaper_backup(data_dir).has_value();
    bool remember = true;
    if (current) {
        const bool transcoded = is_transcoded_wallpaper(*current);
        if (is_cached_wallpaper(cache, *current)) remember = false;
        // A processed copy may well be of a scene, so an earlier record or backup wins over it.
        // With neither, it is remembered through its backup alone, as is_restorable_wallpaper
        // rejects its path.
        if (transcoded && (scene_recorded || backup_exists)) remember = false;
    } else if (scene_recorded || backup_exists) {
        // Without an answer from the desktop, a first apply still yields an empty record, and
        // apply_wallpaper then overwrites both remembered settings with it.
        remember = false;
    }

    Remembered remembered;
    if (remember) {
        WallpaperOriginal original;
        if (current) {
            remembered.backup = back_up(data_dir, *current);
            if (is_restorable_wallpaper(cache, *current)) original.path = *current;
            for (auto& screen : desktop.screens()) original.monitors.emplace_back(screen.screen, screen.path);
        }
        remembered.original = std::move(original);
    }
    // On failure the record is dropped, but a backup file already written stays in the data
    // directory.
    if (auto set = desktop.set(canonical_path_string(image)); !set) return std::move(set).take_error();
    return remembered;
}

bool user_changed_wallpaper(platform::DesktopPicture& desktop, const fs::path& cache,
                            const std::vector<std::string>& known) {
    const auto current = desktop.current();
    // A desktop that can't name its picture counts as unchanged.
    if (!current) return false;
    if (is_cached_wallpaper(cache, *current) || is_transcoded_wallpaper(*current)) return false;
    return std::ranges::none_of(known, [&](const std::string& path) { return same_path(*current, path); });
}

}  // namespace tumbleby::wallpaper
