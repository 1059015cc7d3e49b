// JPEG bytes for tests: a picture in four coloured quarters, optionally with an EXIF
// orientation, encoded with libjpeg.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace tumbleby::test_support {

// Top-left red, top-right green, bottom-left blue, bottom-right white.
inline std::string make_quartered_jpeg(unsigned width, unsigned height, int orientation = 0) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler exits the process on an error, so a zero width or height ends the test
    // program.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer itself and sets the final pointer and size when compression
    // finishes, so both are read only after that and the memory is freed here.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Still lossy, so decoded colours are close to the pure ones but need not equal them.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::string row(std::size_t{width} * 3, '\0');
    while (info.next_scanline < height) {
        // Odd sizes give the extra row or column to the bottom or right: height 5 has rows 0 and 1
        // on top.
        const bool bottom = info.next_scanline >= height / 2;
        for (unsigned x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const std::uint8_t r = (!bottom && !right) || (bottom && right) ? 255 : 0;
            const std::uint8_t g = (!bottom && right) || (bottom && right) ? 255 : 0;
            const std::uint8_t b = bottom ? 255 : 0;
            row[x * 3] = char(r), row[x * 3 + 1] = char(g), row[x * 3 + 2] = char(b);
        }
        JSAMPROW line = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    if (orientation == 0) return bytes;
    // APP1 "Exif", big-endian TIFF with one IFD entry: 0x0112 SHORT 1 = orientation.
    std::string tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += std::string("\0\x01", 2);
    tiff += std::string("\x01\x12\0\x03\0\0\0\x01", 8);
    // A SHORT sits at the start of its four-byte value field: orientation 6 becomes 00 06 00 00.
    tiff += char(0), tiff += char(orientation), tiff += std::string(2, '\0');
    // A next-directory offset of zero ends the list.
    tiff += std::string(4, '\0');
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // The length counts its own two bytes but not the marker: 6 + 26 + 2 = 34, written 00 22.
    const std::size_t length = payload.size() + 2;
    std::string segment = "\xFF\xE1";
    segment += char(length >> 8), segment += char(length & 0xFF);
    // The segment goes right after the two-byte start-of-image marker, ahead of everything libjpeg
    // wrote.
    return bytes.substr(0, 2) + segment + payload + bytes.substr(2);
}

}  // namespace tumbleby::test_support
