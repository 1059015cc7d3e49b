/*
 * Turns, measures and scales RGBA pictures. apply_orientation copies each pixel to its upright
 * place, fit_inside works out a target size, and resize_lanczos3 scales with pixman, converting to
 * premultiplied words and back. The input picture is left alone and a new one is returned.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include <pixman.h>

#include "image/image.h"

namespace tumbleby::image {

Rgba apply_orientation(const Rgba& picture, int orientation) {
    if (orientation < 2 || orientation > 8) return picture;
    // Orientations 5 to 8 exchange rows and columns, so the output takes the source's height as
    // its width.
    const bool swaps = orientation >= 5;
    Rgba out;
    out.width = swaps ? picture.height : picture.width;
    out.height = swaps ? picture.width : picture.height;
    out.pixels.resize(picture.pixels.size());
    const std::uint32_t w = picture.width, h = picture.height;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t tx = x, ty = y;
            switch (orientation) {
                case 2: tx = w - 1 - x; break;
                case 3: tx = w - 1 - x; ty = h - 1 - y; break;
                case 4: ty = h - 1 - y; break;
                case 5: tx = y; ty = x; break;
                // A clockwise quarter turn: in a 3 x 2 picture the top-left pixel goes to tx 1, ty
                // 0, the top-right of the 2 x 3 result.
                case 6: tx = h - 1 - y; ty = x; break;
                case 7: tx = h - 1 - y; ty = w - 1 - x; break;
                case 8: tx = y; ty = w - 1 - x; break;
            }
            std::memcpy(&out.pixels[(std::size_t{ty} * out.width + tx) * 4], &picture.pixels[(std::size_t{y} * w + x) * 4], 4);
        }
    }
    return out;
}

std::pair<std::uint32_t, std::uint32_t> fit_inside(std::uint32_t width, std::uint32_t height, std::uint32_t longest) {
    // Zero sides leave here too, before the divisions below.
    if (std::max(width, height) <= longest || width == 0 || height == 0) return {width, height};
    const double scale = std::min(double(longest) / width, double(longest) / height);
    const auto side = [scale](std::uint32_t v) {
        // At least one pixel: 5000 x 2 into 1024 has scale 0.2048, and the short side's 0.41 would
        // round to 0.
        return static_cast<std::uint32_t>(std::max(1.0, std::round(v * scale)));
    };
    return {side(width), side(height)};
}

// pixman works on premultiplied 32-bit pixels; a photo has no transparency, but the
// conversion keeps alpha correct all the same.
Rgba resize_lanczos3(const Rgba& picture, std::uint32_t width, std::uint32_t height) {
    const auto to_pixman = [](const Rgba& rgba) {
        std::vector<std::uint32_t> words(std::size_t{rgba.width} * rgba.height);
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::uint8_t* p = &rgba.pixels[i * 4];
            const std::uint32_t a = p[3];
            // Rounds to the nearest: 255 at alpha 128 becomes 128. At alpha 255 the colour is
            // unchanged.
            const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            words[i] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
        return words;
    };
    std::vector<std::uint32_t> source = to_pixman(picture);
    std::vector<std::uint32_t> target(std::size_t{width} * height);
    // pixman borrows these buffers, so both vectors must outlive the images. Strides are in bytes.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(picture.width), int(picture.height), source.data(), int(picture.width * 4));
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(width), int(height), target.data(), int(width * 4));
    pixman_transform_t transform;
    // The transform maps target to source, hence source over target: 4000 down to 1000 gives 4.0.
    // The filter below is built for the same ratios.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(picture.width) / width),
                                pixman_double_to_fixed(double(picture.height) / height));
    pixman_image_set_transform(src, &transform);
    int n_params = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n_params, pixman_double_to_fixed(double(picture.width) / width), pixman_double_to_fixed(double(picture.height) / height),
        PIXMAN_KERNEL_LANCZOS3, PIXMAN_KERNEL_LANCZOS3, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n_params);
    // Samples beyond the border repeat the edge pixel; otherwise transparent black would bleed
    // into the edges.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    // pixman_image_set_filter has made its own copy.
    std::free(params);
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, int(width), int(height));
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Rgba out{width, height, std::vector<std::uint8_t>(target.size() * 4)};
    for (std::size_t i = 0; i < target.size(); ++i) {
        const std::uint32_t word = target[i];
        const std::uint32_t a = word >> 24;
        // Lanczos overshoot can push a colour above its alpha, so the result is capped: 130 at
        // alpha 128 gives 259, then 255. Zero alpha has no colour to recover and would divide by
        // zero.
        const auto un = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
        out.pixels[i * 4] = std::uint8_t(un((word >> 16) & 0xFF));
        out.pixels[i * 4 + 1] = std::uint8_t(un((word >> 8) & 0xFF));
        out.pixels[i * 4 + 2] = std::uint8_t(un(word & 0xFF));
        out.pixels[i * 4 + 3] = std::uint8_t(a);
    }
    return out;
}

}  // namespace tumbleby::image
