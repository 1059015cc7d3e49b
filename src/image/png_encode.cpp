/*
 * Encodes with two calls to libpng's simplified API: the first, without a buffer, only reports the
 * size needed, and the second writes into a string of that size.
 */
#include <png.h>

#include "image/image.h"

namespace tumbleby::image {

Result<std::string> encode_png(const Rgba& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr)) {
        return make_error(image.message);
    }
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.pixels.data(), 0, nullptr)) {
        return make_error(image.message);
    }
    // size now holds the bytes actually written.
    out.resize(size);
    return out;
}

}  // namespace tumbleby::image
