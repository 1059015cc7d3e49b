// What a file holds, told by its first bytes, and where it lives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tumbleby::assets {

// "gif", "png", "apng" (a PNG with an animation chunk before its image data), "webp", "webm",
// "mp4" or "jpg"; none for anything else.
std::optional<std::string> sniff_media_kind(std::string_view bytes);

// The same, and "svg" for text whose first 2,048 bytes, lower-cased and without a leading
// byte-order mark or white space, begin with "<" and hold "<svg". Remote files are told apart
// by this one.
std::optional<std::string> sniff_file_type(std::string_view bytes);

// True for a path on a network file system (NFS, SMB/CIFS, AFS and the like) or written as
// a network path ("//host/share", "\\host\share"), judged by the nearest existing folder.
bool is_network_share_path(std::string_view path);

}  // namespace tumbleby::assets
