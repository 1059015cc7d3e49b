// The file protocol of every store file: the text goes to "<name>.json.tmp", is forced to
// stable storage, and is renamed over "<name>.json"; the folder is synced after the rename.
// A power loss or a kill at any moment leaves either the old file or the new one, never an
// empty or partial store.
#pragma once

#include "base/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tumbleby::store {

// "settings.json" -> "settings.json.tmp".
std::filesystem::path temporary_path(const std::filesystem::path& store_path);
// "settings.json" -> "settings.json.broken".
std::filesystem::path broken_path(const std::filesystem::path& store_path);

// Writes `text` to the temporary path, fsyncs and closes it, renames it over `path`, then
// fsyncs the folder. On failure the store file is untouched; the temporary file may stay and
// is overwritten by the next write. The caller serialises writers of one path.
Status write_store_file(const std::filesystem::path& path, std::string_view text);

// The whole content of a file, or the reason it could not be read.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Drops a leading UTF-8 byte-order mark (EF BB BF).
std::string_view strip_byte_order_mark(std::string_view text);

// The file copy the stores use for ".broken" copies and the migration: content and
// permission bits, following a symbolic link to the file it names; an existing destination is
// replaced. Anything but a regular file (or a link to one) fails.
Status copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tumbleby::store
