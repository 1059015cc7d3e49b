/*
 * Reads only the declared dimensions of a JPEG or PNG, without decoding pixels. On the JPEG side
 * libjpeg's fatal errors return to the setjmp point through longjmp, with the text kept in
 * HeaderErrors; on the PNG side libpng's simplified API returns failure directly. Both release the
 * library's state before returning a size or an error.
 */
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include "image/image.h"

namespace tumbleby::image {

namespace {

struct HeaderErrors {
    // Must stay the first member: libjpeg holds a pointer to it, which on_header_error casts back
    // to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void on_header_error(j_common_ptr info) {
    auto* errors = reinterpret_cast<HeaderErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    // libjpeg requires that error_exit does not return, hence the jump.
    std::longjmp(errors->jump, 1);
}

void on_header_message(j_common_ptr, int) {}

}  // namespace

// As in decode_jpeg: nothing with a destructor between setjmp and the calls that can fail.
Result<PictureSize> read_jpeg_size(std::string_view bytes, std::size_t memory_limit) {
    jpeg_decompress_struct info{};
    HeaderErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_header_error;
    errors.base.emit_message = on_header_message;
    PictureSize size;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return make_error(errors.message);
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = static_cast<long>(memory_limit);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    size.width = info.image_width;
    size.height = info.image_height;
    jpeg_destroy_decompress(&info);
    return size;
}

Result<PictureSize> read_png_size(std::string_view bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::string message = image.message;
        png_image_free(&image);
        return make_error(message);
    }
    const PictureSize size{image.width, image.height};
    // The read stops after the header; freeing the image abandons the rest.
    png_image_free(&image);
    return size;
}

}  // namespace tumbleby::image
