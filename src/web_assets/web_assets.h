// The pages, built at compile time and kept in the executable brotli-compressed. They are
// decompressed on request; nothing is written to disk.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tumbleby::web_assets {

struct Entry {
    std::string_view path;        // request path, "/index.html"
    std::string_view mime_type;   // "text/html; charset=utf-8"
    std::string_view compressed;  // brotli stream
    size_t size;                  // bytes after decompression
};

// Every embedded file, ordered by path.
std::span<const Entry> entries();

// The entry served for a request path: "/" stands for "/index.html"; a query or fragment is
// not part of the path. Paths are matched exactly (no "..", no case folding).
std::optional<Entry> find(std::string_view path);

// The file's original bytes.
Result<std::string> decompress(const Entry& entry);

}  // namespace tumbleby::web_assets
