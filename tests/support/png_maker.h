// PNG bytes for tests that only read the header: a signature, an IHDR of any size with a
// correct CRC, optionally an animation chunk, and an empty IDAT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tumbleby::test_support {

inline std::uint32_t png_crc(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline std::string png_be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

inline std::string png_chunk(std::string_view type, std::string_view data) {
    const std::string typed = std::string(type) + std::string(data);
    return png_be32(static_cast<std::uint32_t>(data.size())) + typed + png_be32(png_crc(typed));
}

inline std::string make_png_header(std::uint32_t width, std::uint32_t height, bool animated = false) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    bytes += png_chunk("IHDR", png_be32(width) + png_be32(height) + std::string("\x08\x06\0\0\0", 5));
    if (animated) bytes += png_chunk("acTL", png_be32(2) + png_be32(0));
    bytes += png_chunk("IDAT", "");
    return bytes;
}

}  // namespace tumbleby::test_support
