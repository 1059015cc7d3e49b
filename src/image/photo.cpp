/*
 * Chains decoding, turning, scaling and PNG encoding; a decoding failure gets a readable prefix,
 * while an encoder error is passed on as it is.
 */
#include "image/image.h"

namespace tumbleby::image {

Result<std::string> jpeg_to_png(std::string_view bytes) {
    auto decoded = decode_jpeg(bytes);
    if (!decoded) return make_error("Couldn't read the photo: " + decoded.error());
    Rgba upright = apply_orientation(*decoded, exif_orientation(bytes));
    const auto [width, height] = fit_inside(upright.width, upright.height, kPhotoLongestSide);
    if (width != upright.width || height != upright.height) upright = resize_lanczos3(upright, width, height);
    return encode_png(upright);
}

}  // namespace tumbleby::image
