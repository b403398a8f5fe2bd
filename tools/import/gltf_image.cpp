// The images of a glTF file decoded by libpng and libjpeg rather than by the decoder
// tinygltf carries: the decoding and its size limit are then ours, and libpng is what the
// game itself reads PNGs with. Anything refused leaves the material its colour alone (the
// caller warns).
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include "gltf_internal.h"

namespace gltfimport {

namespace {

// A cursor over a PNG held in memory. `at` counts the bytes already handed to libpng and does not
// pass `size`, so size - at cannot wrap round.
struct PngSource {
    const u8* bytes;
    size_t size, at;
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
    PngSource* s = (PngSource*)png_get_io_ptr(png);
    // Compared by subtraction, since at + length could overflow. png_error does not return, so a
    // short file stops here and the memcpy stays within the buffer.
    if (length > s->size - s->at) png_error(png, "the image ends early");
    memcpy(out, s->bytes + s->at, length);
    s->at += length;
}

void PngQuiet(png_structp, png_const_charp) {}

// libpng requires that its error handler does not return. This one keeps the message in the
// caller's string and jumps to the setjmp in DecodePng, which frees the structs and returns false.
void PngFail(png_structp png, png_const_charp message) {
    std::string* why = (std::string*)png_get_error_ptr(png);
    if (why) *why = message;
    png_longjmp(png, 1);
}

bool DecodePng(const u8* bytes, size_t size, i32* width, i32* height, std::vector<u8>* rgba, std::string* why) {
    if (png_sig_cmp(bytes, 0, 8)) return *why = "not a PNG", false;
    PngSource source{bytes, size, 8};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, why, PngFail, PngQuiet);
    if (!png) return *why = "out of memory", false;
    png_infop info = png_create_info_struct(png);
    // Kept out of the registers setjmp does not restore; the row list is made before the
    // jump point, so that a jump back skips no destructor.
    std::vector<u8>* volatile pixels = rgba;
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        pixels->clear();
        return false;
    }
    // Set before png_read_info, so an oversized header is refused before any pixels are allocated.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_read_fn(png, &source, PngRead);
    // The source starts at byte 8, past the signature already checked. Without this call libpng
    // would look for a signature where the first chunk begins.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    int type = png_get_color_type(png, info);
    // From here every kind of PNG is brought to 8-bit RGBA: palettes and low bit depths are
    // expanded, 16-bit samples cut to 8, grey spread over three channels and 0xFF added where
    // there is no alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below lie w * 4 bytes apart, so rows of another length would overwrite each
    // other or the end of the buffer.
    if (png_get_rowbytes(png, info) != (size_t)w * 4) png_error(png, "unexpected row layout");
    pixels->assign((size_t)w * h * 4, 0);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; y++) rows[y] = pixels->data() + (size_t)y * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    *width = (i32)w;
    *height = (i32)h;
    return true;
}

// `manager` has to stay the first member: libjpeg knows only its address, and JpegFail casts that
// back to the whole struct to reach `jump` and `message`.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's standard handler would end the process. This one formats the message and jumps back
// into DecodeJpeg.
void JpegFail(j_common_ptr jpeg) {
    JpegError* e = (JpegError*)jpeg->err;
    e->manager.format_message(jpeg, e->message);
    longjmp(e->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

bool DecodeJpeg(const u8* bytes, size_t size, i32* width, i32* height, std::vector<u8>* rgba, std::string* why) {
    jpeg_decompress_struct jpeg;
    JpegError error;
    error.message[0] = 0;
    jpeg.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegQuiet;
    std::vector<u8>* volatile pixels = rgba;
    std::string* volatile reason = why;
    // Made before the setjmp, so that a jump back skips no destructor.
    std::vector<u8> row;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&jpeg);
        pixels->clear();
        *reason = error.message;
        return false;
    }
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, bytes, (unsigned long)size);
    jpeg_read_header(&jpeg, TRUE);
    // Tested between the header and jpeg_start_decompress, before memory is taken for the size the
    // file claims.
    if (jpeg.image_width > (JDIMENSION)kMaxImageSide || jpeg.image_height > (JDIMENSION)kMaxImageSide) {
        jpeg_destroy_decompress(&jpeg);
        return *why = Format("is larger than %d on a side", kMaxImageSide), false;
    }
    jpeg.out_color_space = JCS_RGB;
    jpeg_start_decompress(&jpeg);
    JDIMENSION w = jpeg.output_width, h = jpeg.output_height;
    row.resize((size_t)w * 3);
    // Filled with 0xFF so that alpha is already opaque; the loop below copies just the three
    // colour bytes of each pixel.
    pixels->assign((size_t)w * h * 4, 0xFF);
    while (jpeg.output_scanline < h) {
        JDIMENSION y = jpeg.output_scanline;
        JSAMPROW out = row.data();
        if (jpeg_read_scanlines(&jpeg, &out, 1) != 1) break;
        for (JDIMENSION x = 0; x < w; x++) memcpy(&(*pixels)[((size_t)y * w + x) * 4], &row[x * 3], 3);
    }
    jpeg_finish_decompress(&jpeg);
    jpeg_destroy_decompress(&jpeg);
    *width = (i32)w;
    *height = (i32)h;
    return true;
}

}  // namespace

// The format is told by the leading bytes, not by a file name or declared type. Each length test
// comes before the bytes it covers are read.
bool DecodeImageRgba(const u8* bytes, size_t size, i32* width, i32* height, std::vector<u8>* rgba, std::string* why) {
    rgba->clear();
    if (size >= 8 && !png_sig_cmp(bytes, 0, 8)) return DecodePng(bytes, size, width, height, rgba, why);
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return DecodeJpeg(bytes, size, width, height, rgba, why);
    return *why = "is neither PNG nor JPEG", false;
}

}  // namespace gltfimport
