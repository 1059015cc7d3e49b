// Still pictures in memory and the photo conversion built from them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tumbleby::image {

// 8-bit RGBA, rows top to bottom, no padding.
struct Rgba {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

inline constexpr std::size_t kJpegMemoryLimit = 536'870'912;
inline constexpr std::uint32_t kPhotoLongestSide = 1024;

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size a JPEG or PNG file declares, from its header alone; the JPEG reader refuses
// headers whose reading would need more than `memory_limit`.
Result<PictureSize> read_jpeg_size(std::string_view bytes, std::size_t memory_limit = kJpegMemoryLimit);
Result<PictureSize> read_png_size(std::string_view bytes);

// Decodes JPEG bytes; refuses pictures whose decoding would need more than `memory_limit`.
Result<Rgba> decode_jpeg(std::string_view bytes, std::size_t memory_limit = kJpegMemoryLimit);

// The EXIF orientation (1 to 8) recorded in JPEG bytes; 1 when none is recorded.
int exif_orientation(std::string_view jpeg);

// The picture turned and mirrored so that orientation `orientation` reads upright.
Rgba apply_orientation(const Rgba& picture, int orientation);

// Scaled to `width` x `height` with a Lanczos filter of window 3.
Rgba resize_lanczos3(const Rgba& picture, std::uint32_t width, std::uint32_t height);

// The size that fits inside `longest` x `longest` with the aspect ratio kept; unchanged when
// the longer side is not above `longest`.
std::pair<std::uint32_t, std::uint32_t> fit_inside(std::uint32_t width, std::uint32_t height, std::uint32_t longest);

Result<std::string> encode_png(const Rgba& picture);

// A photo turned upright, at most 1,024 pixels on its longer side, as 8-bit RGBA PNG.
Result<std::string> jpeg_to_png(std::string_view bytes);

}  // namespace tumbleby::image
