// The triangle rasterizer: coverage rules, depth test, sampling, shading, dithering and
// blending.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "content/resources.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "render/bands.h"
#include "render/rasterizer.h"
#include "render/render.h"
#include "render/simd.h"
#include "render/tables.h"
#include "render_fixture.h"

namespace {

constexpr i32 kW = 40;
constexpr i32 kH = 30;

u16 White(i32, i32) { return 0xFFFF; }
// Column in green (x / 2) and blue (x & 1), row in red (y / 2).
u16 Coordinates(i32 x, i32 y) { return (u16)(0x8000 | (y / 2) << 10 | (x / 2) << 5 | (x & 1)); }
u16 Holes(i32 x, i32) { return (x & 1) ? (u16)0x7FFF : (u16)0xFFFF; }
u16 Grey(i32, i32) { return (u16)(0x8000 | 20 << 10 | 20 << 5 | 20); }

class Rasterizer : public ::testing::Test {
  protected:
    void SetUp() override { UseScreen(kW, kH); }
    void TearDown() override { RestoreDefaults(); }
    // The handle first: making the texture may move the table.
    const Texture* Tex(TexelFill fill, i32 size = 64) {
        ResourceHandle h = MakeTexture(size, size, fill);
        return &Textures.records[h];
    }
    u16 Pixel(i32 x, i32 y) const { return Framebuffer[y * kW + x]; }
    f32 Depth(i32 x, i32 y) const { return DepthBuffer[y * kW + x]; }
    void Clear() {
        FillScreen(0);
    }
    std::set<std::pair<i32, i32>> Drawn() const {
        std::set<std::pair<i32, i32>> s;
        for (i32 y = 0; y < kH; y++)
            for (i32 x = 0; x < kW; x++)
                if (Pixel(x, y)) s.insert({x, y});
        return s;
    }
    // A triangle covering the pixel (x, y) and its neighbours with constant attributes.
    void Spot(const Texture* t, i32 x, i32 y, f32 u, f32 v, f32 darkness, u8 blend = 0, f32 z = 1.0f) {
        RasterVertex a = {(f32)x - 1, (f32)y - 1, z, u, v, darkness};
        RasterVertex b = {(f32)x + 3, (f32)y - 1, z, u, v, darkness};
        RasterVertex c = {(f32)x - 1, (f32)y + 3, z, u, v, darkness};
        DrawTriangle(t, 40, blend, &a, &b, &c);
    }
};

u16 Shade(u16 texel, i32 row, i32 tint) {
    return (u16)(0x8000 | TmpR[tint][Dim[row][(texel >> 10) & 31]] << 10 | Dim[row][(texel >> 5) & 31] << 5 |
                 TmpB[tint][Dim[row][texel & 31]]);
}

}  // namespace

// ---- Coverage: rows top inclusive, bottom exclusive; spans inclusive at both ends ----

TEST_F(Rasterizer, TrianglesSharingAHorizontalEdgeDrawItsRowOnce) {
    const Texture* t = Tex(White);
    // The shared edge y = 10.5 runs through the centres of row 10.
    RasterVertex a = {2, 2.5f, 1, 0, 0, 0}, b = {30, 10.5f, 1, 0, 0, 0}, c = {2, 10.5f, 1, 0, 0, 0};
    RasterVertex d = {30, 20.5f, 1, 0, 0, 0};
    DrawTriangle(t, 40, 0, &a, &b, &c);
    auto upper = Drawn();
    Clear();
    DrawTriangle(t, 40, 0, &c, &b, &d);
    auto lower = Drawn();
    i32 upperRow10 = 0, lowerRow10 = 0;
    for (auto& p : upper) upperRow10 += p.second == 10;
    for (auto& p : lower) lowerRow10 += p.second == 10;
    EXPECT_EQ(upperRow10, 0);
    EXPECT_GT(lowerRow10, 0);
    for (auto& p : upper) EXPECT_EQ(lower.count(p), 0u) << p.first << "," << p.second;
}

TEST_F(Rasterizer, TrianglesSharingAVerticalEdgeThroughCentresBothDrawIt) {
    const Texture* t = Tex(White);
    // The shared edge x = 20.5 passes through the centres of column 20.
    RasterVertex top = {20.5f, 2, 1, 0, 0, 0}, bottom = {20.5f, 28, 1, 0, 0, 0};
    RasterVertex left = {5, 15, 1, 0, 0, 0}, right = {36, 15, 1, 0, 0, 0};
    DrawTriangle(t, 40, 0, &top, &bottom, &left);
    auto a = Drawn();
    Clear();
    DrawTriangle(t, 40, 0, &top, &right, &bottom);
    auto b = Drawn();
    for (i32 y = 3; y < 27; y++) {
        EXPECT_EQ(a.count({20, y}), 1u) << y;
        EXPECT_EQ(b.count({20, y}), 1u) << y;
        EXPECT_EQ(a.count({21, y}), 0u) << y;
        EXPECT_EQ(b.count({19, y}), 0u) << y;
    }
}

TEST_F(Rasterizer, DegenerateAndOffScreenTrianglesDrawNothingOutside) {
    const Texture* t = Tex(White);
    RasterVertex a = {0, 5, 1, 0, 0, 0}, b = {30, 5, 1, 0, 0, 0}, c = {15, 5, 1, 0, 0, 0};
    DrawTriangle(t, 40, 0, &a, &b, &c);
    EXPECT_TRUE(Drawn().empty());
    // Far outside the screen on every side: clamped, no crash, the screen is filled.
    RasterVertex d = {-1e9f, -1e9f, 1, 0, 0, 0}, e = {1e9f, -1e9f, 1, 0, 0, 0}, f = {0, 1e9f, 1, 0, 0, 0};
    DrawTriangle(t, 40, 0, &d, &e, &f);
    EXPECT_EQ(Drawn().size(), (size_t)(kW * kH));
    // Coordinates that are not numbers (broken data) draw nothing rather than run wild.
    Clear();
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    RasterVertex g = {nan, 1, 1, 0, 0, 0}, h = {30, nan, 1, 0, 0, 0}, i = {5, 20, 1, 0, 0, 0};
    DrawTriangle(t, 40, 0, &g, &h, &i);
    EXPECT_TRUE(Drawn().empty());
}

// ---- Depth ----

TEST_F(Rasterizer, EqualDepthIsNotOverwrittenNearerIs) {
    const Texture* t = Tex(White);
    DepthBuffer[5 * kW + 5] = 0.5f;  // w of depth 2
    Spot(t, 5, 5, 0, 0, 0, 0, 2.0f);
    EXPECT_EQ(Pixel(5, 5), 0);
    EXPECT_EQ(Depth(5, 5), 0.5f);
    Spot(t, 5, 5, 0, 0, 0, 0, 1.5f);
    EXPECT_NE(Pixel(5, 5), 0);
    EXPECT_EQ(Depth(5, 5), 1.0f / 1.5f);
}

// ---- Sampling ----

TEST_F(Rasterizer, NegativeUWrapsToColumn48WithAndWithoutFiltering) {
    const Texture* t = Tex(Coordinates);
    Spot(t, 5, 5, -0.25f, 0.0f, 0.0f);
    EXPECT_EQ(Pixel(5, 5), Shade(Coordinates(48, 0), 0, 40));
    // The filtered path wraps to 0.75 as well: at the centre of column 48 it returns it.
    EXPECT_EQ(SampleFiltered(t, -0.25f + 0.5f / 64, 0.5f / 64), Coordinates(48, 0));
}

TEST_F(Rasterizer, FilteredSampleAtATexelCentreIsThatTexel) {
    const Texture* t = Tex(Coordinates);
    for (auto [x, y] : {std::pair{5, 7}, std::pair{0, 0}, std::pair{63, 63}, std::pair{31, 2}})
        EXPECT_EQ(SampleFiltered(t, (x + 0.5f) / 64, (y + 0.5f) / 64), Coordinates(x, y)) << x << "," << y;
}

TEST_F(Rasterizer, FilteredSampleBlendsThreeTexels) {
    // Left half 0, right half 30 in green: halfway between columns 31 and 32, on a row centre.
    const Texture* t = Tex([](i32 x, i32) -> u16 { return (u16)(0x8000 | (x < 32 ? 0 : 30) << 5); });
    EXPECT_EQ((SampleFiltered(t, 32.0f / 64, 0.5f / 64) >> 5) & 31, 15);
}

TEST_F(Rasterizer, TransparentTexelsLeaveColourAndDepthWithOrWithoutFiltering) {
    const Texture* t = Tex(Holes);
    for (i32 filtered = 0; filtered < 2; filtered++) {
        Settings.textureInterpolation = filtered;
        Clear();
        Spot(t, 5, 5, (1 + 0.5f) / 64, 0.5f / 64, 0.0f);  // column 1: transparent
        EXPECT_EQ(Pixel(5, 5), 0);
        EXPECT_EQ(Depth(5, 5), 0.0f);
        EXPECT_EQ(SampleFiltered(t, 1.5f / 64, 0.5f / 64), 0);
    }
}

// ---- Shading, dithering, blending ----

TEST_F(Rasterizer, DarknessZeroKeepsGreenDarknessOneIsBlackForEveryTint) {
    const Texture* t = Tex(Grey);
    Spot(t, 5, 5, 0, 0, 0.0f);
    EXPECT_EQ((Pixel(5, 5) >> 5) & 31, 20);
    EXPECT_EQ(Pixel(5, 5) >> 15, 1);
    for (u8 tint : {0, 31, 40, 63}) {
        Clear();
        RasterVertex a = {4, 4, 1, 0, 0, 1}, b = {8, 4, 1, 0, 0, 1}, c = {4, 8, 1, 0, 0, 1};
        DrawTriangle(t, tint, 0, &a, &b, &c);
        EXPECT_EQ(Pixel(5, 5), 0x8000) << (int)tint;
    }
}

TEST_F(Rasterizer, DarknessOutsideZeroToOneIsClampedToTheTableRows) {
    const Texture* t = Tex(Grey);
    Spot(t, 5, 5, 0, 0, 3.0f);
    EXPECT_EQ(Pixel(5, 5), Shade(Grey(0, 0), 63, 40));
    Clear();
    Spot(t, 5, 5, 0, 0, -2.0f);
    EXPECT_EQ(Pixel(5, 5), Shade(Grey(0, 0), 0, 40));
}

TEST_F(Rasterizer, LightDitherLeavesPixelZeroZeroAndOffsetsZeroThreeMost) {
    const Texture* t = Tex(Grey);
    Settings.lightDithering = 1;
    RasterVertex a = {-1, -1, 1, 0, 0, 0.5f}, b = {10, -1, 1, 0, 0, 0.5f}, c = {-1, 10, 1, 0, 0, 0.5f};
    DrawTriangle(t, 40, 0, &a, &b, &c);
    EXPECT_EQ(Pixel(0, 0), Shade(Grey(0, 0), 31, 40));  // 0.5 * 63 = 31.5
    // 0.5 + 15/512 = 0.5293 gives row 33.
    EXPECT_EQ(LightDitherMatrix[3][0] * 0.03125f, 15.0f / 512);
    EXPECT_EQ(Pixel(0, 3), Shade(Grey(0, 0), 33, 40));
}

TEST_F(Rasterizer, BlendLevel56OverBlackRoundsAndKeepsDepth) {
    const Texture* t = Tex(Grey);
    FillScreen(0x8000);
    Spot(t, 5, 5, 0, 0, 0.0f, 56, 1.0f);
    u16 src = Shade(Grey(0, 0), 0, 40);
    u16 expected = (u16)(0x8000 | ((56 * ((src >> 10) & 31) + 32) >> 6) << 10 |
                         ((56 * ((src >> 5) & 31) + 32) >> 6) << 5 | ((56 * (src & 31) + 32) >> 6));
    EXPECT_EQ(Pixel(5, 5), expected);
    EXPECT_EQ(Depth(5, 5), 0.0f);
    // An opaque surface behind the translucent one still draws over it.
    Spot(t, 5, 5, 0, 0, 0.0f, 0, 5.0f);
    EXPECT_EQ(Pixel(5, 5), src);
}

// A blend level past the tables' 64 rows draws as the last row (as a tint past them does),
// at every vector level, instead of reading beyond them.
TEST_F(Rasterizer, BlendLevelsPastTheTablesDrawAsLevel63) {
    const Texture* t = Tex(Grey);
    const i32 saved = RenderSimd;
    for (i32 level : {(i32)kSimdBaseline, BestRenderSimd()}) {
        RenderSimd = level;
        u16 pixels[2];
        for (i32 k = 0; k < 2; k++) {
            FillScreen(0x8000 | 9 << 10 | 20 << 5 | 3);
            Spot(t, 5, 5, 0, 0, 0.2f, k ? 200 : 63, 1.0f);
            pixels[k] = Pixel(5, 5);
        }
        EXPECT_NE(pixels[0], (u16)(0x8000 | 9 << 10 | 20 << 5 | 3)) << "level " << level;
        EXPECT_EQ(pixels[1], pixels[0]) << "level " << level;
    }
    RenderSimd = saved;
}

// ---- Ordered drawing: any drawing order gives the picture of drawing by order ----

namespace {

u16 Red(i32, i32) { return (u16)(0x8000 | 31 << 10); }
u16 Green(i32, i32) { return (u16)(0x8000 | 31 << 5); }

struct Layer {
    TexelFill fill;
    f32 z;
    i32 order;
};

// A screen-filling quad of one texture at one depth, with a darkness slope along x.
void Quad(const Texture* t, f32 z) {
    RasterVertex a = {-2, -2, z, 0, 0, 0.1f}, b = {kW + 2.0f, -2, z, 1, 0, 0.6f};
    RasterVertex c = {kW + 2.0f, kH + 2.0f, z, 1, 1, 0.6f}, d = {-2, kH + 2.0f, z, 0, 1, 0.1f};
    DrawTriangle(t, 40, 0, &a, &b, &c);
    DrawTriangle(t, 40, 0, &a, &c, &d);
}

}  // namespace

TEST_F(Rasterizer, OrderedDrawingInAnyOrderGivesThePictureOfOrder) {
    // Red and green at exactly the same depth (red listed first wins), the holed white one
    // nearer but letting both through every other column, grey behind all.
    const Layer layers[] = {{Red, 2.0f, 0}, {Green, 2.0f, 1}, {Holes, 1.5f, 2}, {Grey, 3.0f, 3}};
    const i32 n = 4;
    ResourceHandle textures[n];
    for (i32 k = 0; k < n; k++) textures[k] = MakeTexture(4, 4, layers[k].fill);
    ASSERT_TRUE(PrepareDrawOrder((size_t)kW * kH));
    for (i32 variant = 0; variant < 4; variant++) {
        Settings.textureInterpolation = variant & 1;
        Settings.lightDithering = variant >> 1;
        Clear();
        for (i32 k = 0; k < n; k++) Quad(&Textures.records[textures[k]], layers[k].z);
        std::vector<u16> expected(Framebuffer, Framebuffer + kW * kH);
        std::vector<f32> expectedDepth(DepthBuffer, DepthBuffer + kW * kH);
        // Column 12 lies under a hole: the red quad, listed first, wins the tie with green.
        ASSERT_GT(Pixel(12, 5) >> 10 & 31, 0);
        ASSERT_EQ(Pixel(12, 5) >> 5 & 31, 0);
        i32 sequence[] = {0, 1, 2, 3};
        do {
            Clear();
            for (i32 k = 0; k < n; k++) {
                SetDrawOrder(layers[sequence[k]].order);
                Quad(&Textures.records[textures[sequence[k]]], layers[sequence[k]].z);
            }
            SetDrawOrder(-1);
            EXPECT_TRUE(std::vector<u16>(Framebuffer, Framebuffer + kW * kH) == expected)
                << "variant " << variant << ", drawn " << sequence[0] << sequence[1] << sequence[2] << sequence[3];
            EXPECT_TRUE(std::vector<f32>(DepthBuffer, DepthBuffer + kW * kH) == expectedDepth);
        } while (std::next_permutation(sequence, sequence + n));
    }
}

namespace {

void Triangle(const Texture* t, RasterVertex a, RasterVertex b, RasterVertex c) { DrawTriangle(t, 40, 0, &a, &b, &c); }

// Three models. Model 0: a red quad at depth 2, then a green triangle whose left edge runs
// through the pixel centres of column 10 at depth 2 (so its 1/z there is exactly the red
// one's) and which comes nearer to the right. Model 1: a holed white quad, nearest, noted
// after them. Model 2: grey behind everything. With order set, each model draws under its
// own tag.
void DrawThreeModels(const Texture* red, const Texture* green, const Texture* holes, const Texture* grey,
                     i32 ordered) {
    if (ordered) SetDrawOrder(0);
    Triangle(red, {2, 2, 2, 0, 0, 0.2f}, {20, 2, 2, 1, 0, 0.2f}, {20, 28, 2, 1, 1, 0.2f});
    Triangle(red, {2, 2, 2, 0, 0, 0.2f}, {20, 28, 2, 1, 1, 0.2f}, {2, 28, 2, 0, 1, 0.2f});
    Triangle(green, {10.5f, 1, 2, 0, 0, 0.3f}, {30, 15, 1, 1, 0, 0.3f}, {10.5f, 29, 2, 0, 1, 0.3f});
    if (ordered) SetDrawOrder(1);
    Triangle(holes, {-2, 10, 1.5f, 0, 0, 0}, {kW + 2.0f, 10, 1.5f, 1, 0, 0}, {kW + 2.0f, 20, 1.5f, 1, 1, 0});
    Triangle(holes, {-2, 10, 1.5f, 0, 0, 0}, {kW + 2.0f, 20, 1.5f, 1, 1, 0}, {-2, 20, 1.5f, 0, 1, 0});
    if (ordered) SetDrawOrder(2);
    Quad(grey, 3.0f);
    if (ordered) SetDrawOrder(-1);
}

}  // namespace

TEST_F(Rasterizer, BandsDrawingNearestFirstGiveThePictureOfNotedOrder) {
    const Texture* red = Tex(Red, 4);
    const Texture* green = Tex(Green, 4);
    const Texture* holes = Tex(Holes, 4);
    const Texture* grey = Tex(Grey, 4);
    ASSERT_TRUE(PrepareDrawOrder((size_t)kW * kH));
    for (i32 variant = 0; variant < 4; variant++) {
        Settings.textureInterpolation = variant & 1;
        Settings.lightDithering = variant >> 1;
        Clear();
        DrawThreeModels(red, green, holes, grey, 0);
        std::vector<u16> expected(Framebuffer, Framebuffer + kW * kH);
        // Column 10 outside the holed band: the tie of the red quad and the green triangle
        // of one model, which the red one, noted first, wins; further right the green one.
        ASSERT_EQ(Pixel(10, 5) >> 5 & 31, 0) << "variant " << variant;
        ASSERT_GT(Pixel(14, 5) >> 5 & 31, 0);
        for (i32 threads : {1, 3}) {
            Settings.renderThreads = threads;
            for (i32 refusal = 0; refusal < 3; refusal++) {
                Clear();
                BeginBands();
                ClearDepthInBands();
                const BandMark mark = MarkBands();
                DrawThreeModels(red, green, holes, grey, 1);
                // Refused: a triangle drawn without an order among them, or a flush since
                // the mark; then everything is drawn as noted.
                if (refusal == 1) Triangle(grey, {0, 0, 9, 0, 0, 0}, {1, 0, 9, 0, 0, 0}, {0, 1, 9, 0, 0, 0});
                if (refusal == 2) FlushBands();
                EXPECT_EQ(DrawNotedTrianglesNearestFirst(mark), refusal == 0) << "refusal " << refusal;
                FinishBands();
                EXPECT_TRUE(std::vector<u16>(Framebuffer, Framebuffer + kW * kH) == expected)
                    << "variant " << variant << ", " << threads << " threads, refusal " << refusal;
            }
        }
    }
}

TEST_F(Rasterizer, ManyNotedTrianglesDrawInNotedOrderOnAnyNumberOfThreads) {
    // Enough triangles that the bands' lists are made on the workers, overlapping at one depth
    // so that the first noted of each pixel must win, as drawn in order; some of them tall
    // enough to cross bands, and a blended one now and then.
    const Texture* colours[3] = {Tex(Red, 4), Tex(Green, 4), Tex(Grey, 4)};
    auto noteAll = [&] {
        u32 seed = 12345;
        auto next = [&seed](i32 range) {
            seed = seed * 1103515245u + 12345u;
            return (i32)((seed >> 16) % (u32)range);
        };
        for (i32 i = 0; i < 6000; i++) {
            const f32 x = (f32)next(kW), y = (f32)next(kH), h = (f32)(1 + next(i % 7 == 0 ? kH : 4));
            RasterVertex a = {x - 1, y - 1, 2, 0, 0, 0.1f}, b = {x + 3, y - 1, 2, 1, 0, 0.1f}, c = {x, y + h, 2, 0, 1, 0.1f};
            DrawTriangle(colours[i % 3], 40, i % 11 == 0 ? 40 : 0, &a, &b, &c);
        }
    };
    std::vector<u16> pictures[3];
    const i32 counts[3] = {1, 3, 8};
    for (i32 k = 0; k < 3; k++) {
        Settings.renderThreads = counts[k];
        Clear();
        BeginBands();
        ClearDepthInBands();
        noteAll();
        FinishBands();
        pictures[k].assign(Framebuffer, Framebuffer + kW * kH);
    }
    std::set<u16> seen(pictures[0].begin(), pictures[0].end());
    EXPECT_GE(seen.size(), 3u);
    EXPECT_TRUE(pictures[1] == pictures[0]);
    EXPECT_TRUE(pictures[2] == pictures[0]);
}
