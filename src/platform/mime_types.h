// The MIME type of a local media file, by its extension (the asset scheme serves only media
// the library imports or caches).
#pragma once

#include <string_view>

namespace tumbleby::platform {

// "application/octet-stream" for an unknown extension. Extensions compare without case.
std::string_view mime_type_for_path(std::string_view path);

}  // namespace tumbleby::platform
