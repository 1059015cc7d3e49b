/*
 * Finds a photo's orientation by walking the JPEG's segments up to the first Exif one, then
 * searching that segment's TIFF directory for tag 0x0112. JPEG lengths are big-endian, while the
 * TIFF part names its own byte order. Bounds are checked before the bytes are read, and malformed
 * or missing data yields 1.
 */
#include <cstdint>

#include "image/image.h"

namespace tumbleby::image {

namespace {

class Reader {
public:
    Reader(std::string_view bytes, bool little) : bytes(bytes), little(little) {}
    // Subtracts rather than adding at + count, so a huge offset cannot wrap round and pass. The
    // readers below do no checks of their own; call this first.
    bool has(std::size_t at, std::size_t count) const { return at <= bytes.size() && count <= bytes.size() - at; }
    std::uint32_t u16(std::size_t at) const {
        const auto a = static_cast<std::uint8_t>(bytes[at]), b = static_cast<std::uint8_t>(bytes[at + 1]);
        return little ? (a | (b << 8)) : ((a << 8) | b);
    }
    std::uint32_t u32(std::size_t at) const {
        const std::uint32_t first = u16(at), second = u16(at + 2);
        return little ? (first | (second << 16)) : ((first << 16) | second);
    }

private:
    std::string_view bytes;
    bool little;
};

int orientation_in_tiff(std::string_view tiff) {
    if (tiff.size() < 8) return 1;
    const bool little = tiff.substr(0, 2) == "II";
    if (!little && tiff.substr(0, 2) != "MM") return 1;
    const Reader read(tiff, little);
    const std::size_t ifd = read.u32(4);
    if (!read.has(ifd, 2)) return 1;
    const std::uint32_t count = read.u16(ifd);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Entries are 12 bytes each and follow the 2-byte count: with ifd at 8 they start at 10,
        // 22, 34.
        const std::size_t entry = ifd + 2 + std::size_t{i} * 12;
        if (!read.has(entry, 12)) return 1;
        if (read.u16(entry) != 0x0112) continue;
        const std::uint32_t value = read.u16(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

}  // namespace

int exif_orientation(std::string_view jpeg) {
    const Reader read(jpeg, false);
    if (jpeg.size() < 4 || read.u16(0) != 0xFFD8) return 1;
    std::size_t at = 2;
    while (read.has(at, 4)) {
        if (static_cast<std::uint8_t>(jpeg[at]) != 0xFF) return 1;
        const std::uint32_t marker = static_cast<std::uint8_t>(jpeg[at + 1]);
        if (marker == 0xDA || marker == 0xD9) return 1;  // image data begins: no more metadata
        // The length counts its own two bytes but not the marker's: length 16 at offset 2 puts the
        // next segment at 20.
        const std::size_t length = read.u16(at + 2);
        if (length < 2 || !read.has(at + 2, length)) return 1;
        const std::string_view segment = jpeg.substr(at + 4, length - 2);
        if (marker == 0xE1 && segment.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
            return orientation_in_tiff(segment.substr(6));
        }
        at += 2 + length;
    }
    return 1;
}

}  // namespace tumbleby::image
