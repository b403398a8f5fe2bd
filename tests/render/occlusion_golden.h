// Golden-image comparison of the Framebuffer: PNG files under tests/golden, compared
// pixel-exactly in 5-5-5 colour; a mismatch writes the actual and a difference image.
#pragma once

#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/framebuffer.h"

// 8-bit RGB of the Framebuffer, each 5-bit channel widened so that it narrows back exactly.
inline std::vector<u8> FramebufferRgb(void) {
    std::vector<u8> rgb((size_t)FramebufferWidth * FramebufferHeight * 3);
    for (size_t i = 0; i < (size_t)FramebufferWidth * FramebufferHeight; i++) {
        u16 p = Framebuffer[i];
        i32 c[3] = {p >> 10 & 31, p >> 5 & 31, p & 31};
        // Copying the top bits into the low three spans the whole byte range: 31 becomes 255 and
        // 16 becomes 132, and a shift right by 3 gives back 31 and 16. Bit 15 of the pixel is not
        // carried over, so a difference in it alone goes unnoticed.
        for (i32 k = 0; k < 3; k++) rgb[i * 3 + k] = (u8)(c[k] << 3 | c[k] >> 2);
    }
    return rgb;
}

inline bool WriteRgbPng(const std::string& path, i32 width, i32 height, const std::vector<u8>& rgb) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that rows are tightly packed, as FramebufferRgb lays them
    // out.
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

inline bool ReadRgbPng(const std::string& path, i32* width, i32* height, std::vector<u8>* rgb) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set after the header is read, since that call fills in the file's own format. libpng then
    // converts to RGB, and PNG_IMAGE_SIZE below counts three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) return false;
    *width = (i32)image.width;
    *height = (i32)image.height;
    return true;
}

// Empty when the Framebuffer matches tests/golden/<name>.png, else what went wrong. With
// GW_UPDATE_GOLDEN=1 in the environment the golden is (re)written instead.
inline std::string CompareWithGolden(const char* name) {
    std::string golden = std::string(GW_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    std::vector<u8> actual = FramebufferRgb();
    const char* update = getenv("GW_UPDATE_GOLDEN");
    if (update && update[0] == '1') {
        if (!WriteRgbPng(golden, FramebufferWidth, FramebufferHeight, actual)) return "cannot write " + golden;
        return "";
    }
    i32 w = 0, h = 0;
    std::vector<u8> expected;
    std::string actualPath = std::string(name) + ".actual.png";
    // Any failure to read the golden ends here, and the frame is kept for inspection.
    if (!ReadRgbPng(golden, &w, &h, &expected)) {
        WriteRgbPng(actualPath, FramebufferWidth, FramebufferHeight, actual);
        return "missing golden " + golden + " (actual written to " + actualPath + ")";
    }
    // Must precede the loop, which indexes both images with the same offset.
    if (w != FramebufferWidth || h != FramebufferHeight) return "golden " + golden + " has another size";
    std::vector<u8> diff(actual.size(), 0);
    i32 differing = 0;
    for (size_t i = 0; i < actual.size(); i += 3) {
        bool same = true;
        // Only the upper five bits count, so 132 and 135 both compare as 16.
        for (i32 k = 0; k < 3; k++) same &= (actual[i + k] >> 3) == (expected[i + k] >> 3);
        if (!same) {
            differing++;
            diff[i] = 255;
        } else {
            // Matching pixels become a dim cyan copy of the green channel, at most 63, against
            // which the full red of differing ones stands out.
            diff[i + 1] = diff[i + 2] = (u8)(actual[i + 1] / 4);
        }
    }
    if (differing == 0) return "";
    std::string diffPath = std::string(name) + ".diff.png";
    WriteRgbPng(actualPath, w, h, actual);
    WriteRgbPng(diffPath, w, h, diff);
    return std::to_string(differing) + " pixels differ from " + golden + "; see " + actualPath + " and " +
           diffPath + " in the test directory";
}
