// Importing the user's own files into the data directory's library folder: one image,
// animation or video, or a numbered sequence of still frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "types/stored_records.h"

namespace tumbleby {
class App;
class Core;
class Clock;
}  // namespace tumbleby

namespace tumbleby::assets {

inline constexpr std::uint64_t kImportFileLimit = 26'214'400;
inline constexpr std::uint64_t kFramesTotalLimit = 104'857'600;
inline constexpr std::size_t kMaxFrames = 60;
inline constexpr std::size_t kAssetNameLength = 60;
// Pixels of an imported picture at most: 4 bytes each within the photo decoder's 512 MiB.
inline constexpr std::uint64_t kImportPixelLimit = 512ull * 1024 * 1024 / 4;

inline constexpr std::string_view kSingleFileExtensions[] = {"gif", "png", "apng", "webp", "webm", "mp4", "jpg", "jpeg"};
inline constexpr std::string_view kFrameExtensions[] = {"png", "webp", "gif", "jpg", "jpeg"};

struct CheckedFile {
    std::string bytes;  // as read, or the PNG of a converted photo
    std::string kind;   // "png" for a converted photo
};

// The checks every imported file passes, in order; the first failure is the result.
Result<CheckedFile> check_import_file(const std::filesystem::path& path, std::span<const std::string_view> allowed);

// Width and height from the header of `kind` content; 0 where they cannot be read.
std::pair<std::uint32_t, std::uint32_t> image_dimensions(std::string_view bytes, std::string_view kind);

// Trimmed, without control characters, at most 60 characters; "My character" when empty.
std::string sanitize_asset_name(std::string_view name);

// The library folder of a data directory.
std::filesystem::path library_dir(const std::filesystem::path& data_dir);

// The bodies of the two import commands (blocking work): store the file(s), put the record at
// the front of the library list, ask for a save of "library", answer the record.
Result<LocalAsset> import_local_file(Core& core, const Clock& clock, const std::string& path,
                                     const std::optional<std::string>& name);
Result<LocalAsset> import_local_frames(Core& core, const Clock& clock, const std::vector<std::string>& paths,
                                       const std::string& name, double fps);

void insert_local_asset_front(Core& core, LocalAsset asset);

}  // namespace tumbleby::assets
