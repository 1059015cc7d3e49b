/*
 * Decodes a JPEG into tightly packed RGBA, or reads just its declared size. Both entry points
 * install the error handlers, arm setjmp and only then call read_header, since libjpeg calls from
 * there on may jump back. Decoding checks the pixel buffer against the memory limit before
 * allocating it, then reads one row at a time. The libjpeg object is destroyed on the success,
 * refusal and error paths alike.
 */
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "image/image.h"

namespace tumbleby::image {

namespace {

struct ErrorManager {
    // First, so that on_error can cast info->err back to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Drops warnings and traces, so damage that libjpeg can work round does not stop the decoding.
void on_message(j_common_ptr, int) {}

void route_errors(jpeg_decompress_struct& info, ErrorManager& errors) {
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_error;
    errors.base.emit_message = on_message;
}

// May longjmp to the caller's setjmp, which is still active while this runs.
void read_header(jpeg_decompress_struct& info, std::string_view bytes, std::size_t memory_limit) {
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = static_cast<long>(memory_limit);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
}

}  // namespace

// libjpeg reports failures by longjmp, so nothing with a destructor may live between setjmp and
// the calls that can fail; the pixels go into a buffer made before.
Result<Rgba> decode_jpeg(std::string_view bytes, std::size_t memory_limit) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    route_errors(info, errors);
    Rgba picture;
    bool too_large = false;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return make_error(errors.message);
    }
    read_header(info, bytes, memory_limit);
    // Set after the header, whose reading fills in default output settings, and before the output
    // dimensions are calculated.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&info);
    // Widened to 64 bits before multiplying: 12,000 x 12,000 needs 576,000,000 bytes, above the
    // default limit of 536,870,912.
    const std::uint64_t needed = std::uint64_t{info.output_width} * info.output_height * 4;
    if (needed > memory_limit) {
        too_large = true;
    } else {
        picture.width = info.output_width;
        picture.height = info.output_height;
        picture.pixels.resize(needed);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW target = picture.pixels.data() + std::size_t{info.output_scanline} * picture.width * 4;
            // libjpeg advances output_scanline, which moves target to the next row.
            jpeg_read_scanlines(&info, &target, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    if (too_large) return make_error("picture needs more memory than allowed");
    return picture;
}

Result<PictureSize> read_jpeg_size(std::string_view bytes, std::size_t memory_limit) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    route_errors(info, errors);
    PictureSize size;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return make_error(errors.message);
    }
    read_header(info, bytes, memory_limit);
    size.width = info.image_width;
    size.height = info.image_height;
    jpeg_destroy_decompress(&info);
    return size;
}

}  // namespace tumbleby::image
