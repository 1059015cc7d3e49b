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
    missing,  // absent, or could not be opened or read: the defaults, without a log line
    broken,   // read but did not decode: the defaults; `error` says which record and why
};

template <typename T>
struct FileRead {
    T record;
    FileState state = FileState::missing;
    std::optional<DecodeError> error;
};

// The whole content, or nothing when the file cannot be opened or read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Drops a leading UTF-8 byte-order mark (EF BB BF).
std::string_view strip_byte_order_mark(std::string_view text);

template <typename T>
FileRead<T> read_file(const std::filesystem::path& path, T defaults = T{}) {
    std::optional<std::string> content = read_whole_file(path);
    if (!content) return {std::move(defaults), FileState::missing, std::nullopt};
    Decoded<T> decoded = read_text<T>(strip_byte_order_mark(*content));
    if (!decoded) return {std::move(defaults), FileState::broken, decoded.failure()};
    return {std::move(decoded).value(), FileState::decoded, std::nullopt};
}

// `path` with its extension "json" replaced by "json.tmp": settings.json → settings.json.tmp.
std::filesystem::path temporary_path_for(const std::filesystem::path& path);

// Writes `text` to the temporary path (created or truncated), flushes it to the disk and
// renames it over `path`. A failed write leaves `path` untouched. The error is the operating
// system's text.
Status write_file_replacing(const std::filesystem::path& path, std::string_view text);

}  // namespace tumbleby::json
