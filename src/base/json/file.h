// Store files as wholes: read one and say whether it decoded, was missing, or is broken (and
// why); write one by a temporary file renamed over it.
#pragma once

#include "base/json/error.h"
#include "base/json/json.h"
#include "base/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tumbleby::json {

enum class FileState {
    decoded,
    missing,     // absent: the defaults, without a log line
    unreadable,  // there, but could not be opened or read (permissions, I/O error, a folder)
    broken,      // read but did not decode: the defaults; `error` says which record and why
};

template <typename T>
struct FileRead {
    T record;
    FileState state = FileState::missing;
    std::optional<DecodeError> error;
    std::string read_error;  // the operating system's text when unreadable
};

// The whole content, or nothing when the file cannot be opened or read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// The whole content; else whether the file is absent or there but unreadable, and why.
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
        return {std::move(defaults), state, std::nullopt, std::move(content.error)};
    }
    Decoded<T> decoded = read_text<T>(strip_byte_order_mark(*content.text));
    if (!decoded) return {std::move(defaults), FileState::broken, decoded.failure(), {}};
    return {std::move(decoded).value(), FileState::decoded, std::nullopt, {}};
}

// `path` with its extension "json" replaced by "json.tmp": settings.json → settings.json.tmp.
std::filesystem::path temporary_path_for(const std::filesystem::path& path);

// Writes `text` to the temporary path (created or truncated), flushes it to the disk and
// renames it over `path`. A failed write leaves `path` untouched. The error is the operating
// system's text.
Status write_file_replacing(const std::filesystem::path& path, std::string_view text);

}  // namespace tumbleby::json
