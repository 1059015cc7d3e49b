/*
 * Picks a MIME type by cutting the extension off the path, lower-casing it and scanning a fixed
 * table; the file itself is never opened.
 */
#include "platform/mime_types.h"

#include <array>
#include <string>
#include <utility>

namespace tumbleby::platform {

std::string_view mime_type_for_path(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
        {"apng", "image/apng"},
        {"gif", "image/gif"},
        {"jpeg", "image/jpeg"},
        {"jpg", "image/jpeg"},
        {"json", "application/json"},
        {"mov", "video/quicktime"},
        {"mp4", "video/mp4"},
        {"png", "image/png"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain; charset=utf-8"},
        {"webm", "video/webm"},
        {"webp", "image/webp"},
        {"avif", "image/avif"},
        {"bmp", "image/bmp"},
    }};
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "/a.b/clip" the dot is at 2 and the
    // slash at 4, so there is no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "application/octet-stream";
    std::string extension(path.substr(dot + 1));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [known, type] : kTypes) {
        // The view refers to a string literal, so it stays valid after the call.
        if (known == extension) return type;
    }
    return "application/octet-stream";
}

}  // namespace tumbleby::platform
