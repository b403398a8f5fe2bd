// Presentation's colour conversion and nearest stretch, against their plain definitions.
#include <gtest/gtest.h>

#include <vector>

#include "platform/common/pixels.h"

namespace {

u32 Expand(u32 v) { return (v << 3) | (v >> 2); }

u32 Reference(u16 p) {
    return (Expand((p >> 10) & 31) << 16) | (Expand((p >> 5) & 31) << 8) | Expand(p & 31);
}

// --- conversion ---------------------------------------------------------------------

TEST(PixelConversion, NamedColours) {
    struct { u16 pixel; u32 expected; } cases[] = {
        {0x0000, 0x000000}, {0x7FFF, 0xFFFFFF}, {0xFFFF, 0xFFFFFF}, {0x8000, 0x000000},
        {0x7C00, 0xFF0000}, {0x03E0, 0x00FF00}, {0x001F, 0x0000FF}, {0x0020, 0x000800},
        {0x0100, 0x004200}, {0x4210, 0x848484},
    };
    for (auto& c : cases) {
        u32 out = 0;
        ConvertPixels(&c.pixel, &out, 1);
        EXPECT_EQ(out, c.expected) << std::hex << c.pixel;
    }
}

TEST(PixelConversion, EveryPixelValueMatchesTheFieldExpansion) {
    static u16 source[65536];
    static u32 converted[65536];
    for (u32 i = 0; i < 65536; i++) source[i] = (u16)i;
    ConvertPixels(source, converted, 65536);
    for (u32 i = 0; i < 65536; i++) ASSERT_EQ(converted[i], Reference((u16)i)) << std::hex << i;
}

// Counts that are not a multiple of the eight-pixel step, from unaligned starts, convert
// every pixel and write nothing past the end.
TEST(PixelConversion, AnyCountAndStart) {
    u16 source[40];
    for (i32 i = 0; i < 40; i++) source[i] = (u16)(0x1234 * (i + 1));
    for (i32 start : {0, 1, 3}) {
        for (i32 count : {0, 1, 7, 8, 9, 15, 17, 33}) {
            u32 out[40];
            for (u32& o : out) o = 0xDEADBEEF;
            ConvertPixels(source + start, out, count);
            for (i32 i = 0; i < count; i++) ASSERT_EQ(out[i], Reference(source[start + i])) << count;
            for (i32 i = count; i < 40; i++) ASSERT_EQ(out[i], 0xDEADBEEFu) << count;
        }
    }
}

// --- nearest stretch ----------------------------------------------------------------

TEST(NearestStretch, SourceIndexIsTheNearestCentre) {
    struct { i32 d, source, dest, expected; } cases[] = {
        {0, 640, 640, 0},   {639, 640, 640, 639},  // one to one
        {0, 640, 1280, 0},  {1, 640, 1280, 0},     {2, 640, 1280, 1}, {1279, 640, 1280, 639},
        {0, 2, 3, 0},       {1, 2, 3, 1},          {2, 2, 3, 1},  // 1.5: centres 1/3, 1, 5/3
        {0, 800, 1200, 0},  {1199, 800, 1200, 799},
        {0, 4, 2, 1},       {1, 4, 2, 3},          // shrinking takes the centre pixel
        {65535, 65536, 65536, 65535},
    };
    for (auto& c : cases)
        EXPECT_EQ(NearestSource(c.d, c.source, c.dest), c.expected)
            << c.d << " of " << c.dest << " from " << c.source;
}

struct StretchCase {
    i32 sourceWidth, sourceHeight, width, height, clipWidth, clipHeight;
    u32 orMask;
};

// Every destination pixel is the converted source pixel NearestSource names on each
// axis; nothing outside the clip, and nothing in the pitch's padding, is written.
TEST(NearestStretch, MatchesThePerPixelDefinition) {
    const StretchCase cases[] = {
        {640, 480, 640, 480, 640, 480, 0},            // scale 1
        {640, 480, 960, 720, 960, 720, 0},            // 1.5
        {320, 240, 640, 480, 640, 480, 0},            // 2
        {7, 5, 21, 15, 21, 15, 0},                    // 3, odd sizes
        {9, 6, 13, 11, 13, 11, 0xFF000000u},          // uneven factors, alpha set
        {16, 16, 32, 32, 20, 9, 0},                   // clipped
        {16, 16, 16, 16, 5, 16, 0},                   // clipped one to one
        {8, 8, 4, 4, 4, 4, 0},                        // shrunk
    };
    StretchScratch scratch = {};
    for (const StretchCase& c : cases) {
        std::vector<u16> source((size_t)c.sourceWidth * c.sourceHeight);
        for (size_t i = 0; i < source.size(); i++) source[i] = (u16)(i * 2654435761u >> 7);
        const i32 pad = 3;  // pixels of padding at the end of each row
        const i32 stride = c.clipWidth + pad;
        std::vector<u32> out((size_t)stride * (c.clipHeight + 1), 0xDEADBEEF);
        StretchTarget target = {out.data(), stride * 4, c.width, c.height, c.clipWidth, c.clipHeight, c.orMask};
        ASSERT_EQ(ConvertStretched(&scratch, source.data(), c.sourceWidth, c.sourceHeight, &target), 1);
        for (i32 y = 0; y < c.clipHeight + 1; y++) {
            for (i32 x = 0; x < stride; x++) {
                u32 got = out[(size_t)y * stride + x];
                if (y < c.clipHeight && x < c.clipWidth) {
                    i32 sx = NearestSource(x, c.sourceWidth, c.width);
                    i32 sy = NearestSource(y, c.sourceHeight, c.height);
                    u32 expected = Reference(source[(size_t)sy * c.sourceWidth + sx]) | c.orMask;
                    ASSERT_EQ(got, expected) << c.width << "x" << c.height << " at " << x << "," << y;
                } else {
                    ASSERT_EQ(got, 0xDEADBEEFu) << c.width << "x" << c.height << " wrote " << x << "," << y;
                }
            }
        }
    }
    FreeStretchScratch(&scratch);
    EXPECT_EQ(scratch.columns, nullptr);
}

// An integer factor gives k x k blocks of one colour: what the window test looks for.
TEST(NearestStretch, IntegerFactorsMakeWholeBlocks) {
    const i32 w = 10, h = 6;
    u16 source[w * h];
    for (i32 i = 0; i < w * h; i++) source[i] = (u16)(i * 977);
    StretchScratch scratch = {};
    for (i32 k : {2, 3}) {
        std::vector<u32> out((size_t)w * k * h * k);
        StretchTarget target = {out.data(), w * k * 4, w * k, h * k, w * k, h * k, 0};
        ASSERT_EQ(ConvertStretched(&scratch, source, w, h, &target), 1);
        for (i32 y = 0; y < h * k; y++)
            for (i32 x = 0; x < w * k; x++)
                ASSERT_EQ(out[(size_t)y * w * k + x], Reference(source[(y / k) * w + x / k])) << k;
    }
    FreeStretchScratch(&scratch);
}

}  // namespace
