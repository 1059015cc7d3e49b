// The one-time carry-over from the older product's folder (the data directory's sibling
// "app.velsk.desktop"): five store files with their paths pointed into the data directory,
// and the folders of imported media and cached files. It never stops the program.
//
// Symbolic links are never followed out of the older folder: a link that leads outside is
// neither counted nor copied, so a folder is measured exactly as it is copied.
#pragma once

#include "base/result.h"

#include "base/json/value.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tumbleby::store {

inline constexpr std::uint64_t kMigrationFolderLimit = 536'870'912;  // 512 MiB

enum class MigrationOutcome {
    not_needed,  // overlays.json exists here, or the older folder holds no store to carry over
    migrated,
    skipped,  // stopped part way; "Velsk data migration skipped: {}" was logged
};

// Runs the migration when its condition holds. `fresh_overlays_text` is the store text of an
// empty overlays.json: a finished migration leaves overlays.json behind (the older one, or
// this one), so it never runs again over this program's newer files.
// `folder_limit` is the largest folder that is copied.
MigrationOutcome migrate_from_older_product(const std::filesystem::path& data_dir,
                                            std::string_view fresh_overlays_text,
                                            std::uint64_t folder_limit = kMigrationFolderLimit);

// Bytes below `dir`, as copy_dir_recursive would copy them: directories are descended into,
// a link inside `root` to a file counts with that file's size, a link out of `root` counts 0,
// every other entry with its own size. Unreadable parts count 0.
std::uint64_t dir_size(const std::filesystem::path& dir, const std::filesystem::path& root);

// Copies `from` into `to` (created with its parents). The first error stops the copy and is
// returned; what was copied before stays. Links out of `root` are skipped; a link to a folder,
// a broken link or any other entry that is not a regular file fails the copy.
Status copy_dir_recursive(const std::filesystem::path& from, const std::filesystem::path& to,
                         const std::filesystem::path& root);

// Every string (not member name) that begins with `old_prefix`, ASCII case ignored and ending
// on a character boundary, gets `new_prefix` in its place.
void rewrite_path_prefix(json::Value& value, std::string_view old_prefix,
                         std::string_view new_prefix);

// A path as UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace tumbleby::store
