// The vector levels of the span fill draw the same pixels: the AVX2 shading formulas give
// the shading tables for every row, tint and channel, and spans drawn at either level over
// the same buffers leave the same colour, depth and order tags, at span ends of every
// length, with ties of exactly equal depth, holes in the texture and broken values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "content/resources.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "render/rasterizer.h"
#include "render/render.h"
#include "render/simd.h"
#include "render/span.h"
#include "render/tables.h"
#include "render_fixture.h"

namespace {

constexpr i32 kW = 67;  // not a multiple of eight, so rows end inside a group
constexpr i32 kH = 12;

u16 Noise(i32 x, i32 y) { return (u16)(0x8000 | ((u32)(x * 73 + y * 151) * 2654435761u >> 17)); }
// Every third texel transparent.
u16 Holey(i32 x, i32 y) { return (u16)(Noise(x, y) & ((x + y) % 3 ? 0xFFFF : 0x7FFF)); }

class SpanSimd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (BestRenderSimd() < kSimdAvx2) GTEST_SKIP() << "no AVX2 on this processor";
        saved = RenderSimd;
        UseScreen(kW, kH);
        ASSERT_TRUE(PrepareDrawOrder((size_t)kW * kH));
    }
    void TearDown() override {
        RenderSimd = saved;
        SetDrawOrder(-1);
        RestoreDefaults();
    }
    i32 saved = 0;
};

TEST_F(SpanSimd, ShadingFormulasGiveTheTables) {
    for (i32 tint = 0; tint < 64; tint++)
        for (i32 row = 0; row < 64; row++)
            for (i32 c = 0; c < 32; c += 4) {
                u16 texels[8], expected[8], out[8];
                u8 rows[8];
                for (i32 k = 0; k < 8; k++) {
                    // Channel values c..c+3 in turn, each channel different.
                    i32 r = (c + k / 2) & 31, g = (31 - c - k / 2) & 31, b = (c * 7 + k) & 31;
                    texels[k] = (u16)(0x8000 | r << 10 | g << 5 | b);
                    rows[k] = (u8)row;
                    expected[k] = (u16)(ShadedRed[tint][row][r] | ShadedGreen[row][g] | ShadedBlue[tint][row][b]);
                }
                ShadeEightAvx2(texels, rows, (u8)tint, out);
                for (i32 k = 0; k < 8; k++)
                    ASSERT_EQ(out[k], expected[k]) << "tint " << tint << " row " << row << " texel " << texels[k];
            }
}

struct SpanCase {
    const char* name;
    f32 x0, x1;            // span ends in pixels
    f32 w0, w1;            // 1/z at the ends
    f32 u1, v1, d0, d1;    // texture and darkness at the far end (0 at the near one)
    i32 order;             // -1 unordered
    i32 dither;
    i32 holes;
    i32 ties;              // stored depths are the span's own stepped w: 1 every other pixel, 2 all
    i32 blend;             // translucent at blend/64, 0 opaque
};

const SpanCase kCases[] = {
    {"whole row", -5.0f, 80.0f, 1.0f, 0.25f, 7.0f, 3.0f, 0.0f, 1.0f, -1, 0, 0, 0, 0},
    {"one pixel", 10.2f, 10.9f, 0.5f, 0.5f, 1.0f, 1.0f, 0.3f, 0.3f, -1, 0, 0, 0, 0},
    {"seven pixels", 3.4f, 10.4f, 0.5f, 0.4f, 1.0f, 2.0f, 0.1f, 0.6f, 5, 0, 0, 0, 0},
    {"nine pixels, dithered", 20.6f, 29.6f, 0.9f, 0.2f, -3.0f, 2.0f, 0.0f, 0.9f, -1, 1, 0, 0, 0},
    {"to the row's end, holes", 40.3f, 70.0f, 0.3f, 0.9f, 5.0f, -4.0f, 0.2f, 0.4f, 7, 0, 1, 0, 0},
    {"dark beyond the tables", 0.0f, 66.9f, 2.0f, 0.1f, 3.0f, 1.0f, -2.0f, 3.0f, -1, 1, 0, 0, 0},
    {"equal depths, lower order wins", 1.5f, 60.5f, 0.7f, 0.3f, 2.0f, 2.0f, 0.5f, 0.5f, 2, 0, 0, 1, 0},
    {"equal depths, higher order loses", 1.5f, 60.5f, 0.7f, 0.3f, 2.0f, 2.0f, 0.5f, 0.5f, 200, 0, 0, 1, 0},
    {"all equal depths, nearly level", 1.5f, 60.5f, 0.5f, 0.50001f, 2.0f, 2.0f, 0.5f, 0.5f, 2, 0, 0, 2, 0},
    {"texture far off", 0.5f, 66.5f, 1.0e-3f, 2.0e-3f, 1.0e6f, -3.0e7f, 0.0f, 1.0f, 4, 0, 0, 0, 0},
    {"translucent", -5.0f, 80.0f, 1.0f, 0.25f, 7.0f, 3.0f, 0.0f, 1.0f, -1, 0, 0, 0, 20},
    {"translucent to the row's end, holes, dithered", 40.3f, 70.0f, 0.3f, 0.9f, 5.0f, -4.0f, 0.2f, 0.4f, -1, 1, 1, 0, 63},
    {"translucent, five pixels", 30.2f, 34.9f, 0.6f, 0.5f, 1.0f, 1.0f, 0.1f, 0.2f, -1, 0, 1, 0, 1},
};

// Draws the case's span in every row over a prepared frame at one vector level.
struct Frame {
    std::vector<u16> colour, tags;
    std::vector<f32> depth;
};

Frame DrawCase(const SpanCase& c, const Texture* texture, i32 level) {
    RenderSimd = level;
    Settings.lightDithering = c.dither;
    for (i32 i = 0; i < kW * kH; i++) {
        Framebuffer[i] = (u16)(i * 40503u);
        // Empty, far and near pixels mixed, so that the depth test both passes and fails.
        i32 kind = (i * 7) % 5;
        DepthBuffer[i] = kind == 0 ? 0.0f : kind == 1 ? 0.05f : kind == 2 ? 5.0f : (kind == 3 ? 0.45f : 0.6f);
        DrawOrderTags[i] = (u16)(i % 9 * 20);
    }
    for (i32 y = 0; y < kH; y++) {
        EdgePoint a = {c.x0, c.w0, 0.0f, 0.0f, c.d0 * c.w0};
        EdgePoint b = {c.x1, c.w1, c.u1 * c.w1, c.v1 * c.w1, c.d1 * c.w1};
        if (y & 1) std::swap(a, b);  // either order of the ends
        if (c.ties) {
            // The very w the fill steps to: start at the first centre, one addition a pixel.
            const EdgePoint& left = c.x0 < c.x1 ? (y & 1 ? b : a) : (y & 1 ? a : b);
            const EdgePoint& right = &left == &a ? b : a;
            f32 span = right.x - left.x;
            i32 first = (i32)std::ceil(left.x - 0.5f);
            f32 f = ((f32)first + 0.5f - left.x) / span;
            f32 w = left.w + (right.w - left.w) * f, step = (right.w - left.w) / span;
            for (i32 x = first; x <= (i32)std::floor(right.x - 0.5f) && x < kW; x++, w += step)
                if (x >= 0 && (c.ties == 2 || (x + y) % 2)) DepthBuffer[y * kW + x] = w, DrawOrderTags[y * kW + x] = 100;
        }
        SetDrawOrder(c.order);
        DrawSpan(y, texture, 40, (u8)c.blend, &a, &b);
    }
    SetDrawOrder(-1);
    Frame f;
    f.colour.assign(Framebuffer, Framebuffer + kW * kH);
    f.depth.assign(DepthBuffer, DepthBuffer + kW * kH);
    f.tags.assign(DrawOrderTags, DrawOrderTags + kW * kH);
    return f;
}

TEST_F(SpanSimd, SpansAreTheSameAtEveryLevel) {
    const Texture* plain = &Textures.records[MakeTexture(32, 16, Noise)];
    const Texture* holey = &Textures.records[MakeTexture(16, 32, Holey)];
    for (const SpanCase& c : kCases) {
        const Texture* t = c.holes ? holey : plain;
        Frame base = DrawCase(c, t, kSimdBaseline);
        Frame wide = DrawCase(c, t, kSimdAvx2);
        size_t changed = 0;
        for (i32 i = 0; i < kW * kH; i++) changed += base.colour[i] != (u16)(i * 40503u);
        EXPECT_GT(changed, 0u) << c.name << ": nothing drawn";
        EXPECT_EQ(base.colour, wide.colour) << c.name;
        EXPECT_EQ(base.tags, wide.tags) << c.name;
        for (i32 i = 0; i < kW * kH; i++)
            ASSERT_EQ(std::memcmp(&base.depth[i], &wide.depth[i], sizeof(f32)), 0) << c.name << " pixel " << i;
    }
}

// Triangles, whose rows the AVX2 level sets up eight at a time and fills four at a time:
// slivers, a one-row triangle, triangles with an odd number of rows, one reaching far past
// both sides of the screen, one ending in every column near the right side, one with a
// broken corner, ties with an earlier triangle of a higher order, translucent ones over
// them, holes in the texture, dithering, all over the same prepared buffers at either level.
TEST_F(SpanSimd, TrianglesAreTheSameAtEveryLevel) {
    const Texture* plain = &Textures.records[MakeTexture(32, 16, Noise)];
    const Texture* holey = &Textures.records[MakeTexture(16, 32, Holey)];
    struct Corner {
        f32 x, y, z, u, v, d;
    };
    const Corner kTriangles[][3] = {
        {{-3.0f, -2.0f, 1.0f, 0.0f, 0.0f, 0.0f}, {70.0f, 1.3f, 3.0f, 5.0f, 0.0f, 0.6f}, {20.0f, 13.7f, 2.0f, 1.0f, 4.0f, 1.0f}},
        {{5.5f, 2.2f, 1.5f, 0.0f, 0.0f, 0.2f}, {60.1f, 2.6f, 1.5f, 3.0f, 0.0f, 0.2f}, {30.0f, 3.1f, 1.5f, 1.0f, 1.0f, 0.2f}},
        {{1.0f, 0.5f, 2.0f, 0.0f, 0.0f, 0.0f}, {2.0f, 11.5f, 2.0f, 0.0f, 3.0f, 0.5f}, {66.9f, 6.5f, 8.0f, 9.0f, 1.0f, 0.9f}},
        {{40.0f, 4.6f, 0.5f, 0.0f, 0.0f, 0.0f}, {47.0f, 9.4f, 0.6f, 1.0f, 1.0f, 0.3f}, {33.0f, 8.1f, 0.4f, 0.0f, 1.0f, 0.7f}},
        {{-4.0e5f, 0.2f, 0.9f, 0.0f, 0.0f, 0.1f}, {4.0e5f, 5.9f, 0.9f, 9.0f, 0.0f, 0.4f}, {10.0f, 11.8f, 0.7f, 2.0f, 3.0f, 0.8f}},
        {{12.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}, {NAN, 4.0f, 1.0f, 1.0f, 0.0f, 0.0f}, {25.0f, 10.0f, 1.0f, 0.0f, 1.0f, 0.0f}},
        {{60.0f, 0.5f, 0.3f, 0.0f, 0.0f, 0.0f}, {66.2f, 11.0f, 0.3f, 2.0f, 1.0f, 0.5f}, {58.0f, 11.5f, 0.3f, 0.0f, 2.0f, 0.2f}},
    };
    constexpr i32 kCount = (i32)(sizeof(kTriangles) / sizeof(kTriangles[0]));
    // Also on a screen wide enough for rows longer than the fill's chunks and for rows of
    // one triangle to end chunks apart, and on one tall enough for more rows than a batch.
    for (i32 shape = 0; shape < 3; shape++)
    for (i32 dither = 0; dither < 2; dither++) {
        const i32 wide = shape == 1, tall = shape == 2;
        const i32 width = wide ? 9 * kW : kW, height = tall ? 3 * kH : kH;
        UseScreen(width, height);
        ASSERT_TRUE(PrepareDrawOrder((size_t)width * height));
        plain = &Textures.records[MakeTexture(32, 16, Noise)];
        holey = &Textures.records[MakeTexture(16, 32, Holey)];
        std::vector<u16> colour[2], tags[2];
        std::vector<f32> depth[2];
        for (i32 level = 0; level < 2; level++) {
            RenderSimd = level ? kSimdAvx2 : kSimdBaseline;
            Settings.lightDithering = dither;
            FillScreen(0x1234);
            for (i32 i = 0; i < width * height; i++) DrawOrderTags[i] = 0;
            // The second pass ties with the first; the third is translucent over both.
            for (i32 pass = 0; pass < 3; pass++)
                for (i32 n = 0; n < kCount; n++) {
                    RasterVertex r[3];
                    for (i32 k = 0; k < 3; k++) {
                        const Corner& c = kTriangles[n][k];
                        // Wide: stretched, and leaning so that the rows start far apart.
                        r[k] = {wide ? c.x * 9.0f + c.y * 20.0f : c.x, tall ? c.y * 3.0f : c.y, c.z, c.u, c.v, c.d};
                    }
                    if (pass == 2) {
                        // Nearer, so that the depth test passes where it failed before.
                        for (RasterVertex& v : r) v.z *= 0.8f;
                        SetDrawOrder(-1);
                    } else {
                        SetDrawOrder(pass ? 10 - n : 20 + n);
                    }
                    DrawTriangle(n & 1 ? holey : plain, 40, pass == 2 ? (u8)(10 + 8 * n) : 0, &r[0], &r[1], &r[2]);
                }
            SetDrawOrder(-1);
            colour[level].assign(Framebuffer, Framebuffer + width * height);
            depth[level].assign(DepthBuffer, DepthBuffer + width * height);
            tags[level].assign(DrawOrderTags, DrawOrderTags + width * height);
        }
        size_t drawn = 0;
        for (u16 p : colour[0]) drawn += p != 0x1234;
        EXPECT_GT(drawn, (size_t)(width * height / 3)) << "too little drawn to compare";
        EXPECT_EQ(colour[0], colour[1]) << "shape " << shape << ", dither " << dither;
        EXPECT_EQ(tags[0], tags[1]) << "shape " << shape << ", dither " << dither;
        EXPECT_EQ(std::memcmp(depth[0].data(), depth[1].data(), sizeof(f32) * depth[0].size()), 0);
    }
}

// The hidden-span wall in lanes is the scalar one bit for bit: ends of every sign and size,
// infinities and NaN, span lengths either side of the longest that gets a wall.
TEST_F(SpanSimd, HiddenSpanWallsAreTheSameInLanes) {
    const f32 kEnds[] = {0.0f, -0.0f, 1.0e-40f, 0.5f, 1.0f, -1.0f, 123.456f, 1.0e37f, 9.9e37f, 3.4e38f,
                         INFINITY, -INFINITY, NAN};
    const i32 kLengths[] = {1, 7, 8, 1000, 16384, 16385};
    std::vector<f32> wa, wb;
    std::vector<i32> n;
    for (f32 a : kEnds)
        for (f32 b : kEnds)
            for (i32 length : kLengths) wa.push_back(a), wb.push_back(b), n.push_back(length);
    while (wa.size() % 8) wa.push_back(1.0f), wb.push_back(2.0f), n.push_back(3);
    size_t walls = 0;
    for (size_t i = 0; i < wa.size(); i += 8) {
        f32 lanes[8];
        SpanWallsAvx2(&wa[i], &wb[i], &n[i], lanes);
        for (size_t k = 0; k < 8; k++) {
            const f32 scalar = SpanWallOf(wa[i + k], wb[i + k], n[i + k]);
            walls += scalar != 0.0f;
            ASSERT_EQ(std::memcmp(&scalar, &lanes[k], sizeof(f32)), 0)
                << "ends " << wa[i + k] << ", " << wb[i + k] << " over " << n[i + k] << ": " << scalar << " against " << lanes[k];
        }
    }
    EXPECT_GT(walls, wa.size() / 4) << "most of these spans should get a wall";
}

// The test that drops hidden spans must allow for the rounding of the stepped w: here every
// addition rounds up (the step is 0.6 of a unit in the last place), so the last pixel's w
// lies 24 units above the straight line between the ends. Every other pixel is hidden
// behind a near depth; the last one holds exactly its stepped w with a higher order tag,
// so the span must still be drawn there (an ordered tie), at both levels.
TEST_F(SpanSimd, HiddenSpansAllowForTheRoundingOfTheSteps) {
    const Texture* plain = &Textures.records[MakeTexture(32, 16, Noise)];
    const f32 unit = 1.0f / 8388608.0f;
    EdgePoint a = {0.5f, 1.0f, 0.0f, 0.0f, 0.0f};
    EdgePoint b = {60.5f, 1.0f + 60.0f * 0.6f * unit, 0.0f, 0.0f, 0.0f};
    f32 step = (b.w - a.w) / (b.x - a.x), w = a.w;
    for (i32 x = 0; x < 60; x++) w += step;
    ASSERT_GT(w, b.w + 10.0f * unit) << "the steps should run above the line";
    for (i32 level : {(i32)kSimdBaseline, (i32)kSimdAvx2}) {
        RenderSimd = level;
        for (i32 x = 0; x < kW; x++) DepthBuffer[x] = 5.0f, DrawOrderTags[x] = 100;
        DepthBuffer[60] = w;
        SetDrawOrder(3);
        DrawSpan(0, plain, 40, 0, &a, &b);
        SetDrawOrder(-1);
        EXPECT_EQ(DrawOrderTags[60], 3) << "level " << level;
        EXPECT_EQ(DrawOrderTags[59], 100) << "level " << level;
    }
}

// A triangle is dropped from a band only when no span of it could draw: here one pixel
// holds exactly the w the triangle writes there (an ordered tie the triangle must win) and
// every other pixel a depth far nearer (or that pixel holds a NaN, which any w is drawn
// over). The tie is put at the pixel of the largest w, and at
// the triangle's leftmost and rightmost pixels, for triangles of even and uneven depth,
// slivers and triangles that run off the screen's sides, at both levels.
TEST_F(SpanSimd, HiddenTrianglesAllowForTheirNearestAndOutermostPixels) {
    const Texture* plain = &Textures.records[MakeTexture(32, 16, Noise)];
    const RasterVertex kTriangles[][3] = {
        {{3.2f, 0.4f, 2.0f, 0.0f, 0.0f, 0.0f}, {60.7f, 1.1f, 2.0f, 1.0f, 0.0f, 0.0f}, {30.1f, 11.6f, 2.0f, 0.0f, 1.0f, 0.0f}},
        {{-9.0f, 2.5f, 0.5f, 0.0f, 0.0f, 0.0f}, {80.0f, 5.5f, 4.0f, 1.0f, 0.0f, 0.0f}, {20.0f, 10.5f, 1.5f, 0.0f, 1.0f, 0.0f}},
        {{0.6f, 0.6f, 3.0f, 0.0f, 0.0f, 0.0f}, {66.4f, 0.9f, 0.7f, 1.0f, 0.0f, 0.0f}, {1.1f, 11.9f, 1.2f, 0.0f, 1.0f, 0.0f}},
        {{10.5f, 0.2f, 1.0f, 0.0f, 0.0f, 0.0f}, {12.5f, 11.8f, 1.1f, 1.0f, 0.0f, 0.0f}, {11.2f, 6.0f, 0.9f, 0.0f, 1.0f, 0.0f}},
    };
    const size_t pixels = (size_t)kW * kH;
    for (i32 level : {(i32)kSimdBaseline, (i32)kSimdAvx2}) {
        RenderSimd = level;
        for (const auto& t : kTriangles) {
            // What the triangle writes over an empty screen.
            for (size_t i = 0; i < pixels; i++) DepthBuffer[i] = 0.0f, DrawOrderTags[i] = 0;
            SetDrawOrder(50);
            DrawTriangle(plain, 40, 0, &t[0], &t[1], &t[2]);
            std::vector<f32> written(DepthBuffer, DepthBuffer + pixels);
            i32 nearest = -1, leftmost = -1, rightmost = -1;
            for (i32 i = 0; i < (i32)pixels; i++) {
                if (DrawOrderTags[i] != 50) continue;
                if (nearest < 0 || written[i] > written[nearest]) nearest = i;
                if (leftmost < 0 || i % kW < leftmost % kW) leftmost = i;
                if (rightmost < 0 || i % kW > rightmost % kW) rightmost = i;
            }
            ASSERT_GE(nearest, 0) << "the triangle should cover pixels";
            for (i32 tie : {nearest, leftmost, rightmost})
                for (f32 stored : {written[tie], NAN}) {
                    for (size_t i = 0; i < pixels; i++) DepthBuffer[i] = 3.0e38f, DrawOrderTags[i] = 100;
                    DepthBuffer[tie] = stored;
                    SetDrawOrder(3);
                    DrawTriangle(plain, 40, 0, &t[0], &t[1], &t[2]);
                    EXPECT_EQ(DrawOrderTags[tie], 3)
                        << "level " << level << ", stored " << stored << " at " << tie % kW << "," << tie / kW;
                }
            SetDrawOrder(-1);
        }
    }
}

}  // namespace
