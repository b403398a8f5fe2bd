// Lines, rectangles, glyphs, text decoding and layout, and the message line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/framebuffer.h"
#include "game/messages.h"
#include "game/state.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "render_fixture.h"
#include "view/hud.h"

namespace {

constexpr i32 kW = 48;
constexpr i32 kH = 32;

class Draw2d : public ::testing::Test {
  protected:
    void SetUp() override {
        UseScreen(kW, kH);
        BuildPatternFont(&font);
    }
    void TearDown() override { RestoreDefaults(); }
    u16 Pixel(i32 x, i32 y) const { return Framebuffer[y * kW + x]; }
    i32 Count(u16 colour) const {
        i32 n = 0;
        for (i32 i = 0; i < kW * kH; i++) n += Framebuffer[i] == colour;
        return n;
    }
    Font font;
};

}  // namespace

// ---- Character decoding ----

TEST(DecodeChar, TwoByteSequencesMapToThe1251Layout) {
    struct { const char* text; u8 code; i32 advance; } cases[] = {
        {"\xD0\x81", 0xA8, 2}, {"\xD1\x91", 0xB8, 2}, {"\xD0\x90", 0xC0, 2}, {"\xD0\xBF", 0xEF, 2},
        {"\xD1\x80", 0xF0, 2}, {"\xD1\x8F", 0xFF, 2}, {"\x80", 0x80, 1},     {"A", 'A', 1},
        {"\x82\x90", 0xC0, 2},  // only the low bit of the first byte counts
        {"\xFF\x9F", 0xFF, 2},
        {"\xD0", 0, 1},         // a lead byte right before the end stops at the end
    };
    for (auto c : cases) {
        i32 p = 0;
        EXPECT_EQ(DecodeChar(c.text, &p), c.code) << c.text;
        EXPECT_EQ(p, c.advance) << c.text;
    }
}

// ---- Text ----

TEST_F(Draw2d, DrawTextStopsAtTheByteLimitOrTheEnd) {
    i32 all = DrawText(0, 0, "abcd", -1, &font, 0xFFFF);
    EXPECT_EQ(all, MeasureText("abcd", -1, &font));
    EXPECT_EQ(DrawText(0, 0, "abcd", 3, &font, 0xFFFF), MeasureText("abc", -1, &font));
    EXPECT_EQ(MeasureText("", -1, &font), 0);
    // A limit inside a two-byte sequence still takes the whole character.
    EXPECT_EQ(MeasureText("a\xD0\x90z", 2, &font), font.glyphs[(u8)'a'].advance + font.glyphs[0xC0].advance);
}

TEST_F(Draw2d, GlyphsAreClippedAtTheEdgesAndOnlyInkIsWritten) {
    const FontGlyph& g = font.glyphs[(u8)'A'];
    BlitGlyph(&font, g.atlasX, g.atlasY, g.width, g.height, -2, -3, 0x1234);
    i32 partly = Count(0x1234);
    EXPECT_GT(partly, 0);
    EXPECT_EQ(Pixel(g.width - 3, 0), 0x1234);  // the right frame column, first visible row
    BlitGlyph(&font, g.atlasX, g.atlasY, g.width, g.height, kW, 0, 0x4321);
    BlitGlyph(&font, g.atlasX, g.atlasY, g.width, g.height, 0, -50, 0x4321);
    EXPECT_EQ(Count(0x4321), 0);
    // The atlas pixels of the glyph's inside that hold a 0 bit stay transparent.
    BlitGlyph(&font, g.atlasX, g.atlasY, g.width, g.height, 10, 10, 0x0F0F);
    i32 ink = 0;
    for (i32 y = 0; y < g.height; y++)
        for (i32 x = 0; x < g.width; x++) ink += (font.pixels[(g.atlasY + y) * font.width + g.atlasX + x] >> 15) & 1;
    EXPECT_EQ(Count(0x0F0F), ink);
    EXPECT_LT(ink, g.width * g.height);
}

// Wherever the glyph lands, even partly left of or above the screen or at pens near the
// ends of the i32 range, the pixels are those of blitting it pixel by pixel with a check.
TEST_F(Draw2d, GlyphsAnywhereDrawExactlyTheirPixelsOnTheScreen) {
    const FontGlyph& g = font.glyphs[(u8)'A'];
    const i32 big = 0x7FFFFFFF;
    const struct {
        i32 dx, dy;
    } cases[] = {{-3, 0},  {-3, 5},  {-1, -2},   {kW - 2, kH - 3}, {-g.width, 0}, {-big - 1, 0},
                 {big, 0}, {0, big}, {0, -big - 1}, {-big - 1, -big - 1}, {5, 5}};
    for (const auto& c : cases) {
        for (i32 i = 0; i < kW * kH; i++) Framebuffer[i] = 0;
        BlitGlyph(&font, g.atlasX, g.atlasY, g.width, g.height, c.dx, c.dy, 0x1234);
        i32 expected = 0;
        for (i32 y = 0; y < kH; y++)
            for (i32 x = 0; x < kW; x++) {
                const i64 gx = (i64)x - c.dx, gy = (i64)y - c.dy;
                const bool ink = gx >= 0 && gy >= 0 && gx < g.width && gy < g.height &&
                                 (font.pixels[(g.atlasY + gy) * font.width + g.atlasX + gx] & 0x8000);
                expected += ink;
                ASSERT_EQ(Pixel(x, y), ink ? 0x1234 : 0) << c.dx << ", " << c.dy << " at " << x << ", " << y;
            }
        EXPECT_EQ(Count(0x1234), expected) << c.dx << ", " << c.dy;
    }
}

TEST_F(Draw2d, WrappedTextBreaksBetweenWordsOnly) {
    i32 word = MeasureText("aaaa", -1, &font);
    i32 space = font.glyphs[(u8)' '].advance;
    // Two words fit on a line of exactly their width plus the space; the third goes down.
    i32 right = 2 * word + space;
    EXPECT_EQ(DrawTextWrapped(0, 0, right, "aaaa aaaa aaaa", -1, &font, 10, 0xFFFF), 10);
    // A word wider than the line starts one line lower even at the left edge.
    EXPECT_EQ(DrawTextWrapped(0, 0, word - 1, "aaaa", -1, &font, 10, 0xFFFF), 10);
    // A newline is an ordinary glyph: no break.
    EXPECT_EQ(DrawTextWrapped(0, 0, 1000, "aa\naa", -1, &font, 10, 0xFFFF), 0);
    // The word being typed out is measured whole: it moves down before it is complete.
    EXPECT_EQ(DrawTextWrapped(0, 0, right, "aaaa aaaa aaaa", 11, &font, 10, 0xFFFF), 10);
}

// ---- Lines and rectangles ----

TEST(ClipLine, CasesAgainstABox) {
    struct {
        i32 in[4];
        i32 result;
        i32 out[4];
    } cases[] = {
        {{1, 1, 8, 5}, 1, {1, 1, 8, 5}},       // inside: unchanged
        {{-3, 0, -3, 9}, 0, {-3, 0, -3, 9}},   // vertical, left of the box
        {{-5, 2, 15, 2}, 1, {0, 2, 9, 2}},     // horizontal through both sides
        {{5, -10, 5, 20}, 1, {5, 0, 5, 9}},    // vertical through top and bottom
        {{-2, -2, 12, 12}, 1, {0, 0, 9, 9}},   // diagonal corner to corner
        {{0, 0, 20, 10}, 1, {0, 0, 9, 5}},     // t1 = 0.45: 0.45 * 10 = 4.5 rounds away to 5
        {{20, 20, 30, 25}, 0, {20, 20, 30, 25}},
    };
    for (auto& c : cases) {
        i32 x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
        EXPECT_EQ(ClipLine(&x0, &y0, &x1, &y1, 0, 0, 9, 9), c.result) << c.in[0] << "," << c.in[1];
        EXPECT_EQ(x0, c.out[0]);
        EXPECT_EQ(y0, c.out[1]);
        EXPECT_EQ(x1, c.out[2]);
        EXPECT_EQ(y1, c.out[3]);
    }
}

TEST_F(Draw2d, ALineToItselfPlotsOnePointWithTheLargestDepth) {
    DrawLine(7, 9, 7, 9, 0x7C00);
    EXPECT_EQ(Count(0x7C00), 1);
    EXPECT_EQ(Pixel(7, 9), 0x7C00);
    EXPECT_EQ(DepthBuffer[9 * kW + 7], 3.4028235e38f);
    DrawLine(0, 0, 10, 4, 0x03E0);
    EXPECT_EQ(Count(0x03E0), 11);
    EXPECT_EQ(Pixel(10, 4), 0x03E0);
    DrawClippedLine(-100, 31, 100, 31, 0x001F);
    EXPECT_EQ(Count(0x001F), kW);
}

// A line drawn in row ranges (as the bands of a frame draw it) is the line drawn whole,
// colour and depth, for every slope and direction.
TEST_F(Draw2d, LinesDrawnInRowRangesAreTheWholeLine) {
    const struct {
        i32 x0, y0, x1, y1;
    } lines[] = {{0, 0, 47, 31}, {47, 31, 0, 0}, {3, 30, 40, 1}, {40, 1, 3, 30}, {5, 0, 6, 31},
                 {6, 31, 5, 0},  {0, 9, 47, 9},  {47, 9, 0, 9},  {7, 7, 7, 7},   {20, 3, 24, 28}};
    const size_t pixels = (size_t)kW * kH;
    for (const auto& l : lines) {
        for (size_t i = 0; i < pixels; i++) Framebuffer[i] = 0, DepthBuffer[i] = 0.0f;
        DrawLine(l.x0, l.y0, l.x1, l.y1, 0x7C00);
        const std::vector<u16> whole(Framebuffer, Framebuffer + pixels);
        const std::vector<f32> wholeDepth(DepthBuffer, DepthBuffer + pixels);
        EXPECT_GE(Count(0x7C00), 1);
        for (i32 rows : {1, 3, 8, 13}) {
            for (size_t i = 0; i < pixels; i++) Framebuffer[i] = 0, DepthBuffer[i] = 0.0f;
            for (i32 y = kH; y > -rows; y -= rows) DrawLineRows(l.x0, l.y0, l.x1, l.y1, 0x7C00, y - rows, y);
            EXPECT_TRUE(std::vector<u16>(Framebuffer, Framebuffer + pixels) == whole)
                << l.x0 << "," << l.y0 << " - " << l.x1 << "," << l.y1 << " in " << rows << "-row ranges";
            EXPECT_TRUE(std::vector<f32>(DepthBuffer, DepthBuffer + pixels) == wholeDepth)
                << l.x0 << "," << l.y0 << " - " << l.x1 << "," << l.y1 << " in " << rows << "-row ranges";
        }
    }
}

TEST_F(Draw2d, RectanglesAndTheClampedFill) {
    FillRectClipped(40, 20, 100, 100, 0x1111);
    // Clamped to W - 1 and H - 1 and then exclusive: the last column and row stay empty.
    EXPECT_EQ(Pixel(kW - 2, kH - 2), 0x1111);
    EXPECT_EQ(Pixel(kW - 1, 25), 0);
    EXPECT_EQ(Pixel(45, kH - 1), 0);
    EXPECT_EQ(Count(0x1111), (kW - 1 - 40) * (kH - 1 - 20));
    FillRect(2, 2, 2, 8, 0x2222);
    EXPECT_EQ(Count(0x2222), 0);
    DrawRectOutline(2, 2, 6, 5, 0x3333);
    EXPECT_EQ(Count(0x3333), 5 * 2 + 2 * 2);
    EXPECT_EQ(Pixel(6, 5), 0x3333);
    EXPECT_EQ(Pixel(4, 3), 0);
}

// ---- The message line ----

TEST_F(Draw2d, TheMessageIsWhiteThenFadesThenGoes) {
    BuildPatternFont(&DialogueFont);
    GameTime = 10.0f;
    ShowMessage("a");
    struct { f32 time; i32 shown; u16 colour; } cases[] = {
        {10.0f, 1, 0xFFFF}, {12.79f, 1, 0xFFFF}, {12.9f, 1, FadeColour(15)}, {13.0f, 1, FadeColour(0)}, {13.01f, 0, 0},
    };
    for (auto c : cases) {
        FillScreen(0);
        GameTime = c.time;
        DrawMessage();
        i32 drawn = 0;
        for (i32 i = 0; i < kW * kH; i++) drawn += Framebuffer[i] != 0;
        EXPECT_EQ(drawn > 0, c.shown == 1) << c.time;
        if (c.shown) {
            EXPECT_EQ(Pixel(24, 24 + DialogueFont.glyphs[(u8)'a'].yOffset), c.colour) << c.time;
        }
    }
    EXPECT_EQ(FadeColour(15), 0x8000 + 15 * 0x0421);
}

TEST_F(Draw2d, ALongMessageKeepsItsFirst99Bytes) {
    BuildPatternFont(&DialogueFont);
    // Every 'b' advances nothing, so bytes 99 ('c') and 100 ('d') land side by side on screen.
    DialogueFont.glyphs[(u8)'b'].advance = 0;
    std::string text(150, 'b');
    text[98] = 'c';
    text[99] = 'd';
    auto render = [&](auto draw) {
        FillScreen(0);
        draw();
        return std::vector<u16>(Framebuffer, Framebuffer + kW * kH);
    };
    GameTime = 0.0f;
    ShowMessage(text.c_str());
    auto shown = render([] { DrawMessage(); });
    auto first99 = render([&] { DrawText(24, 24, text.c_str(), 99, &DialogueFont, 0xFFFF); });
    auto first100 = render([&] { DrawText(24, 24, text.c_str(), 100, &DialogueFont, 0xFFFF); });
    EXPECT_EQ(shown, first99);
    EXPECT_NE(shown, first100);
}
