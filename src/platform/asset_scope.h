// Which local files pages may load on the asset scheme: regular files strictly below one of
// a few folders (the data directory's cache/ and library/), judged on the real path, so
// "..", symbolic links and look-alike folder names ("cache-old") cannot reach further.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tumbleby::platform {

enum class AssetRefusal {
    not_found,   // no such file (or not a regular file)
    forbidden,   // outside the allowed folders, or a malformed path
};

struct AssetLookup {
    std::filesystem::path path;  // the real path, when found
    std::optional<AssetRefusal> refusal;
    std::string reason;          // for the log
};

class AssetScope {
public:
    AssetScope() = default;
    explicit AssetScope(std::vector<std::filesystem::path> roots);

    // `url_path` is the percent-encoded path of an asset URL: the absolute file path, either
    // "/" + the encoded path as one segment, or encoded segment by segment.
    AssetLookup resolve(std::string_view url_path) const;

    const std::vector<std::filesystem::path>& roots() const { return folders; }

private:
    std::vector<std::filesystem::path> folders;
};

// Decodes %XX escapes; fails on a malformed escape or an encoded NUL.
Result<std::string> percent_decode(std::string_view text);

// Encodes a file path for an asset URL path: every byte but unreserved ones and "/" as %XX.
std::string percent_encode_path(std::string_view path);

// True when `path` lies strictly below `folder` (both absolute and normalised), compared at a
// separator boundary.
bool is_below(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace tumbleby::platform
