// The file protocol of every store file: the text goes to "<name>.json.tmp", is forced to
// stable storage, and is renamed over "<name>.json"; then the folder is synced so the rename
// itself survives a power loss. A kill or a power loss at any moment leaves either the old
// file or the new one, never an empty or partial store.
#pragma once

#include "base/result.h"

#include <filesystem>
#include <string_view>

namespace tumbleby::store {

// "settings.json" -> "settings.json.broken".
std::filesystem::path broken_path(const std::filesystem::path& store_path);

// On failure the store file is untouched; the temporary file may stay and is overwritten by
// the next write. The caller serialises writers of one path.
Status write_store_file(const std::filesystem::path& path, std::string_view text);

// Keeps what a store file that did not decode held under "<name>.json.broken", replacing an
// earlier copy: a new file of the store files' mode (it may hold an account), never written
// through a link found at that name.
Status write_broken_copy(const std::filesystem::path& store_path, std::string_view content);

// The file copy the migration uses for the older product's folders: content and permission
// bits, following a symbolic link to the file it names; an existing destination is replaced.
// Anything but a regular file (or a link to one) fails.
Status copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tumbleby::store
