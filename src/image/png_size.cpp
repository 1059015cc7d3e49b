/*
 * Reads a PNG's declared width and height from its header through libpng's simplified API, then
 * frees the image without decoding any pixels.
 */
#include <png.h>

#include "image/image.h"

namespace tumbleby::image {

Result<PictureSize> read_png_size(std::string_view bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::string message = image.message;
        png_image_free(&image);
        return make_error(message);
    }
    const PictureSize size{image.width, image.height};
    png_image_free(&image);
    return size;
}

}  // namespace tumbleby::image
