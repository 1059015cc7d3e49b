// Photo conversion: orientation, fitting, Lanczos scaling and PNG output, checked by decoding
// the PNG again.
#include <gtest/gtest.h>

#include <png.h>

#include "image/image.h"
#include "support/jpeg_maker.h"

namespace tumbleby::image {
namespace {

// Turns the converter's PNG back into pixels with libpng and judges the picture by the colours
// near its four corners, which is enough to recognise every turn and mirroring of a picture
// quartered into red, green, blue and white. decode_png gives an empty picture when libpng refuses
// the bytes, so a size check fails first. corner needs a picture at least three pixels wide and
// high.
Rgba decode_png(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Rgba out;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return {};
    return out;
}

// The colour near a corner, as 'r', 'g', 'b' or 'w' for the quartered test picture.
char corner(const Rgba& picture, bool right, bool bottom) {
    // Samples two pixels in from the edge: for a width of 40, x is 2 on the left and 37 on the
    // right.
    const std::uint32_t x = right ? picture.width - 3 : 2;
    const std::uint32_t y = bottom ? picture.height - 3 : 2;
    const std::uint8_t* p = &picture.pixels[(std::size_t{y} * picture.width + x) * 4];
    // The halfway threshold absorbs the colour drift of JPEG compression. White has to be tested
    // first, since it passes the red test too.
    const bool r = p[0] > 128, g = p[1] > 128, b = p[2] > 128;
    if (r && g && b) return 'w';
    if (r) return 'r';
    if (g) return 'g';
    if (b) return 'b';
    return '?';
}

TEST(Photo, OrientationTurnsThePictureUpright) {
    struct Case {
        int orientation;
        std::uint32_t width, height;
        std::string corners;  // top-left, top-right, bottom-left, bottom-right
    };
    // Orientations 5 to 8 swap the sides, and 0, which is no valid value, behaves like 1. For 6
    // the stored rows "rg" and "bw" turn a quarter clockwise: the left column, read upwards,
    // becomes the top row "br", and the right column becomes "wg".
    const std::vector<Case> cases = {
        {0, 40, 20, "rgbw"}, {1, 40, 20, "rgbw"}, {2, 40, 20, "grwb"}, {3, 40, 20, "wbgr"},
        {4, 40, 20, "bwrg"}, {5, 20, 40, "rbgw"}, {6, 20, 40, "brwg"}, {7, 20, 40, "wgbr"},
        {8, 20, 40, "gwrb"},
    };
    for (const auto& c : cases) {
        const std::string jpeg = test_support::make_quartered_jpeg(40, 20, c.orientation);
        auto png = jpeg_to_png(jpeg);
        ASSERT_TRUE(png) << c.orientation;
        const Rgba picture = decode_png(*png);
        EXPECT_EQ(picture.width, c.width) << c.orientation;
        EXPECT_EQ(picture.height, c.height) << c.orientation;
        const std::string seen{corner(picture, false, false), corner(picture, true, false), corner(picture, false, true),
                               corner(picture, true, true)};
        EXPECT_EQ(seen, c.corners) << c.orientation;
    }
}

TEST(Photo, FittingKeepsTheAspectRatioWithinTheLongestSide) {
    struct Case {
        std::uint32_t w, h, fit_w, fit_h;
    };
    // A picture that already fits is not enlarged. The shorter side is rounded, 1000 * 1024 / 2049
    // = 499.8 giving 500, and is kept at 1 or more: 5000 by 1 would otherwise end with no height.
    const std::vector<Case> cases = {
        {4000, 3000, 1024, 768}, {3000, 4000, 768, 1024}, {1024, 1024, 1024, 1024}, {1024, 10, 1024, 10},
        {1025, 1025, 1024, 1024}, {5000, 1, 1024, 1}, {2049, 1000, 1024, 500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_inside(c.w, c.h, 1024), std::pair(c.fit_w, c.fit_h)) << c.w << "x" << c.h;
    }
}

TEST(Photo, ALargePortraitPhotoIsStoredUprightAndScaledDown) {
    // Orientation 6 makes this 1536 by 2048 upright, and halving brings the longer side to 1024.
    const std::string jpeg = test_support::make_quartered_jpeg(2048, 1536, 6);
    auto png = jpeg_to_png(jpeg);
    ASSERT_TRUE(png);
    const Rgba picture = decode_png(*png);
    EXPECT_EQ(picture.width, 768u);
    EXPECT_EQ(picture.height, 1024u);
    EXPECT_EQ(corner(picture, false, false), 'b');
    EXPECT_EQ(corner(picture, true, true), 'g');
    EXPECT_EQ(picture.pixels[3], 255);  // opaque
}

TEST(Photo, BrokenOrOversizedJpegsGiveTheDecodersError) {
    auto broken = jpeg_to_png(std::string("\xFF\xD8\xFF\xE0garbage", 11));
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("Couldn't read the photo: ")) << broken.error();
    EXPECT_GT(broken.error().size(), std::string("Couldn't read the photo: ").size());

    const std::string jpeg = test_support::make_quartered_jpeg(200, 200);
    // The limit counts decoded bytes at four a pixel and is inclusive: 160000 passes, 159999 does
    // not.
    EXPECT_TRUE(decode_jpeg(jpeg, 200 * 200 * 4));
    EXPECT_FALSE(decode_jpeg(jpeg, 200 * 200 * 4 - 1));
}

TEST(Photo, ExifOrientationIgnoresDamagedMetadata) {
    std::string jpeg = test_support::make_quartered_jpeg(8, 8, 6);
    EXPECT_EQ(exif_orientation(jpeg), 6);
    EXPECT_EQ(exif_orientation(jpeg.substr(0, 20)), 1);  // cut inside the segment
    EXPECT_EQ(exif_orientation("not a jpeg"), 1);
    // 9 lies outside the valid range of 1 to 8, so it falls back to 1, as unreadable metadata
    // does.
    EXPECT_EQ(exif_orientation(test_support::make_quartered_jpeg(8, 8, 9)), 1);
}

}  // namespace
}  // namespace tumbleby::image
