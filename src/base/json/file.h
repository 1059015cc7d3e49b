// Store files as wholes: read one and say whether it decoded, was missing, or is broken (and
// why); write one by a temporary file renamed over it.
#pragma once

#include "base/json/error.h"
#include "base/json/json.h"
#include "base/result.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tumbleby::json {

enum class FileState {
    decoded,
    missing,     // absent: the defaults, without a log line
    unreadable,  // there, but could not be opened or read (permissions, I/O error, a folder,
                 // a pipe or anything else that is not a regular file)
    broken,      // read but did not decode: the defaults; `error` says which record and why
};

template <typename T>
struct FileRead {
    T record;
    FileState state = FileState::missing;
    std::optional<DecodeError> error;
    std::string read_error;  // the operating system's text when unreadable
    std::string broken_text;  // what a broken file held, as read
};

// The whole content, or nothing when the file cannot be opened or read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// The whole content; else whether the file is absent or there but unreadable, and why. Only a
// regular file (or a link to one) is read; the open never waits for a writer.
struct FileContent {
    std::optional<std::string> text;
    bool missing = false;
    std::string error;
};
FileContent read_file_content(const std::filesystem::path& path);

// Drops a leading UTF-8 byte-order mark (EF BB BF).
std::string_view strip_byte_order_mark(std::string_view text);

template <typename T>
FileRead<T> read_file(const std::filesystem::path& path, T defaults = T{}) {
    FileContent content = read_file_content(path);
    if (!content.text) {
        const FileState state = content.missing ? FileState::missing : FileState::unreadable;
        return {std::move(defaults), state, std::nullopt, std::move(content.error), {}};
    }
    Decoded<T> decoded = read_text<T>(strip_byte_order_mark(*content.text));
    if (!decoded) return {std::move(defaults), FileState::broken, decoded.failure(), {}, std::move(*content.text)};
    return {std::move(decoded).value(), FileState::decoded, std::nullopt, {}, {}};
}

// `path` with its extension "json" replaced by "json.tmp": settings.json → settings.json.tmp.
std::filesystem::path temporary_path_for(const std::filesystem::path& path);

// Store files hold the user's account and habits: readable by the user only.
inline constexpr mode_t kStoreFileMode = 0600;

// Makes `path` anew with `mode` (whatever the file-creation mask says) and writes `text` to the
// disk: what held the name before is removed, and a link put there is never followed.
Status write_new_file(const std::filesystem::path& path, std::string_view text, mode_t mode);

// Writes `text` to the temporary path (made anew by `write_new_file`, mode 0600), flushes it to
// the disk and renames it over `path`. A failed write leaves `path` untouched. The error is the
// operating system's text.
Status write_file_replacing(const std::filesystem::path& path, std::string_view text);

}  // namespace tumbleby::json
