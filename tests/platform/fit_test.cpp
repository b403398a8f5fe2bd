// The fit of the picture into a window of any size, and the pointer's way back.
#include <gtest/gtest.h>

#include "platform/common/pixels.h"

namespace {

// A row gives the window and picture sizes and the asked scale; the expected rectangle holds the
// picture's left, top, width and height in window pixels.
struct FitCase {
    const char* name;
    i32 windowWidth, windowHeight, pictureWidth, pictureHeight;
    // In the table this decides the size only when the window is exactly the picture times it:
    // 800x600 at 1.5 fills 1200x900, but 640x480 at 1.5 in 1000x700 falls back to a whole factor
    // of 1.
    f32 scale;
    PictureRect expected;
};

// A larger window takes the biggest whole factor that fits both axes. One too small for factor 1
// shrinks the picture by the tighter axis: 300x4000 gives 300x225, with y at 3775 / 2 rounded down
// to 1887.
TEST(FitPicture, Table) {
    const FitCase cases[] = {
        {"exact at 1", 640, 480, 640, 480, 1.0f, {0, 0, 640, 480}},
        {"exact at 1.5 as asked", 1200, 900, 800, 600, 1.5f, {0, 0, 1200, 900}},
        {"exact at 2 as asked", 640, 480, 320, 240, 2.0f, {0, 0, 640, 480}},
        {"scale 1.5 asked, window resized: whole 1", 1000, 700, 640, 480, 1.5f, {180, 110, 640, 480}},
        {"larger: whole 2 with borders", 1400, 1000, 640, 480, 1.0f, {60, 20, 1280, 960}},
        {"desktop 1920x1200 at 640x480: 2", 1920, 1200, 640, 480, 1.0f, {320, 120, 1280, 960}},
        {"desktop 1920x1080 at 320x240: 4", 1920, 1080, 320, 240, 1.0f, {320, 60, 1280, 960}},
        {"odd border rounds down", 641, 481, 640, 480, 2.0f, {0, 0, 640, 480}},
        {"smaller, width decides", 320, 400, 640, 480, 1.0f, {0, 80, 320, 240}},
        {"smaller, height decides", 600, 240, 640, 480, 1.0f, {140, 0, 320, 240}},
        {"very wide", 4000, 300, 640, 480, 1.0f, {1800, 0, 400, 300}},
        {"very tall", 300, 4000, 640, 480, 1.0f, {0, 1887, 300, 225}},
        {"very wide with room for 1", 5000, 480, 640, 480, 1.0f, {2180, 0, 640, 480}},
        {"one pixel window", 1, 1, 640, 480, 1.0f, {0, 0, 1, 1}},
        {"empty window counts as one", 0, -5, 640, 480, 1.0f, {0, 0, 1, 1}},
    };
    for (const FitCase& c : cases) {
        PictureRect r = FitPicture(c.windowWidth, c.windowHeight, c.pictureWidth, c.pictureHeight, c.scale);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
}

// The picture always lies inside the window; away from the asked size it keeps its aspect
// to within a pixel.
TEST(FitPicture, StaysInsideAndKeepsTheAspect) {
    // The steps reach 1370x1074, so the sweep covers shrinking as well as whole factors 1 and 2.
    for (i32 w = 1; w < 1400; w += 37)
        for (i32 h = 1; h < 1100; h += 29) {
            PictureRect r = FitPicture(w, h, 640, 480, 1.0f);
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            ASSERT_LE(r.x + r.width, w) << w << "x" << h;
            ASSERT_LE(r.y + r.height, h) << w << "x" << h;
            // Cross-multiplied to avoid division: a difference of 640 is one pixel of height. A
            // 1x1 picture gives |480 - 640| = 160 and passes.
            ASSERT_LE(std::abs((i64)r.width * 480 - (i64)r.height * 640), 640) << w << "x" << h;
        }
}

struct PointCase {
    const char* name;
    PictureRect rect;
    i32 pictureWidth, pictureHeight, windowX, windowY, x, y;
};

TEST(WindowToPicture, Table) {
    // The centre of the window pixel is what gets mapped: column 10 of the half-size picture gives
    // 10.5 * 640 / 320 = 21. Points in the border must round down, not toward zero, or the pixel
    // just left of the picture would read as column 0 instead of -1.
    const PointCase cases[] = {
        {"one to one", {0, 0, 640, 480}, 640, 480, 123, 456, 123, 456},
        {"one to one outside", {0, 0, 640, 480}, 640, 480, -3, 700, -3, 700},
        {"whole 2, centred", {60, 20, 1280, 960}, 640, 480, 61, 21, 0, 0},
        {"whole 2, second pixel", {60, 20, 1280, 960}, 640, 480, 62, 23, 1, 1},
        {"whole 2, last pixel", {60, 20, 1280, 960}, 640, 480, 1339, 979, 639, 479},
        {"left border is negative", {60, 20, 1280, 960}, 640, 480, 59, 19, -1, -1},
        {"past the right edge", {60, 20, 1280, 960}, 640, 480, 1340, 980, 640, 480},
        {"stretch 1.5", {0, 0, 1200, 900}, 800, 600, 1199, 899, 799, 599},
        {"stretch 1.5, middle", {0, 0, 1200, 900}, 800, 600, 4, 1, 3, 1},
        {"shrunk by half", {0, 80, 320, 240}, 640, 480, 10, 80, 21, 1},
    };
    for (const PointCase& c : cases) {
        i32 x = 0, y = 0;
        WindowToPicture(&c.rect, c.pictureWidth, c.pictureHeight, c.windowX, c.windowY, &x, &y);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}

// Inside the picture the pointer names the very pixel the stretch shows there.
TEST(WindowToPicture, AgreesWithTheStretch) {
    // A stretch by 1.5, an uneven shrink and a whole factor of 2; the nonzero corners show that
    // the offset is taken off first.
    const PictureRect rects[] = {{7, 3, 960, 720}, {0, 0, 333, 250}, {5, 0, 1280, 960}};
    for (const PictureRect& r : rects)
        for (i32 d = 0; d < r.width; d++) {
            i32 x = 0, y = 0;
            // One loop walks both axes. Each rectangle is wider than it is high, so the remainder
            // still visits every row.
            WindowToPicture(&r, 640, 480, r.x + d, r.y + (d % r.height), &x, &y);
            ASSERT_EQ(x, NearestSource(d, 640, r.width)) << d;
            ASSERT_EQ(y, NearestSource(d % r.height, 480, r.height)) << d;
        }
}

}  // namespace
