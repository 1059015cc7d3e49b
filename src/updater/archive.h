// Unpacking a downloaded release archive (tar, gzip-compressed). The archive is outside input
// even after its signature checked out, so every entry is judged before anything is written:
// no absolute path, no "..", no link that leads out of the destination, no hard link, device
// or pipe, nothing written through a link, no entry twice, and bounded sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tumbleby::updater {

struct UnpackLimits {
    std::uint64_t max_total_bytes = 1ull << 30;  // of all files, unpacked
    std::size_t max_entries = 20000;
    // When set, every entry lies in this one folder and no link leads out of it.
    std::string top_folder;
};

// Unpacks `archive` (the bytes of a .tar.gz) into `destination`, an empty folder that exists.
// Regular files get mode 0755 when the archive marks them executable, 0644 otherwise; folders
// 0755. On failure the destination may hold part of the archive; the caller removes it.
Status unpack_tar_gz(std::string_view archive, const std::filesystem::path& destination, UnpackLimits limits = {});

}  // namespace tumbleby::updater
