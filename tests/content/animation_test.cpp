// Animation files: bones, keys, the HIERARCHY line, comments among poses, index checks.
#include <string>

#include "content/font.h"
#include "data_dir.h"

namespace {

// Read writes the text under the data directory and parses it back from there, so Write takes a
// path without the gloamwick_data prefix that the reader needs. Each call replaces the same a.txt.
// After a success the test must free the animation before reusing it.
class Animations_ : public DataDir {
  protected:
    i32 Read(const std::string& text, Animation* a) {
        Write("animations/a.txt", text);
        return ReadAnimationFile(a, "gloamwick_data/animations/a.txt");
    }
};

// Three header lines, then for each frame a time line and one pose line per bone. A pose is seven
// numbers, of which the second lands in ty and the seventh in qw. The parent -1 means the bone has
// none.
const char* kSevenLines = "BONES 1\nFRAMES 2\nHIERARCHY -1\n0\n0 0 0 0 0 0 1\n1.5\n0 1 0 0 0 0 1\n";

TEST_F(Animations_, SevenLinesMoveOneBoneDownTheYAxis) {
    Animation a = {};
    ASSERT_EQ(Read(kSevenLines, &a), 1);
    EXPECT_EQ(a.boneCount, 1);
    EXPECT_EQ(a.keyCount, 2);
    EXPECT_EQ(a.parents[0], -1);
    EXPECT_EQ(a.keyTimes[1], 1.5f);
    EXPECT_EQ(a.keys[0].ty, 0.0f);
    EXPECT_EQ(a.keys[1].ty, 1.0f);
    EXPECT_EQ(a.keys[1].qw, 1.0f);
    EXPECT_EQ(a.unsampleable, 0);
    FreeAnimation(&a);
}

TEST_F(Animations_, HierarchyValues) {
    Animation a = {};
    // One frame at time 0 with four equal poses, one for each bone, so the tests below differ only
    // in their HIERARCHY line.
    std::string poses = "0\n0 0 0 0 0 0 1\n0 0 0 0 0 0 1\n0 0 0 0 0 0 1\n0 0 0 0 0 0 1\n";
    ASSERT_EQ(Read("BONES 4\nFRAMES 1\nHIERARCHY -1 0 1 1\n" + poses, &a), 1);
    EXPECT_EQ(a.parents[3], 1);
    FreeAnimation(&a);
    // Two spaces: the empty value reads as 0 and the rest shifts.
    ASSERT_EQ(Read("BONES 4\nFRAMES 1\nHIERARCHY -1  0 1 1\n" + poses, &a), 1);
    // Split at single spaces, the line gives -1, an empty value, 0, 1 and 1. The first four become
    // the parents -1, 0, 0, 1, and the fifth is left over without failing the file.
    EXPECT_EQ(a.parents[1], 0);
    EXPECT_EQ(a.parents[2], 0);
    EXPECT_EQ(a.parents[3], 1);
    FreeAnimation(&a);
}

TEST_F(Animations_, CommentsBeforeTimeLinesOnly) {
    Animation a = {};
    EXPECT_EQ(Read("# c\nBONES 1\n# c\nFRAMES 2\n# c\nHIERARCHY -1\n# c\n0\n0 0 0 0 0 0 1\n# c\n1.5\n0 1 0 0 0 0 1\n", &a), 1);
    FreeAnimation(&a);
    // The same kind of line between two poses of one frame is taken for the second pose, which
    // fails the file.
    EXPECT_EQ(Read("BONES 2\nFRAMES 1\nHIERARCHY -1 0\n0\n0 0 0 0 0 0 1\n# c\n0 0 0 0 0 0 1\n", &a), 0);
}

// Every failure logs one line naming the file and the reason, and leaves nothing allocated.
TEST_F(Animations_, FailuresNameTheFileAndTheReason) {
    // Rows with FRAMES 0 need no time or pose lines, so only the header can fail them. In the last
    // row 65536 times 65536 is 4294967296, which is 0 in 32 bits, so the limit on poses holds only
    // if the product is taken in a wider type.
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"FRAMES 1\n", "no \"BONES n\" line"},
        {"BONES 1\nHIERARCHY -1\n", "no \"FRAMES n\" line after BONES"},
        {"BONES 1\nFRAMES 1\nHIERARCHY\n0\n0 0 0 0 0 0 1\n", "no \"HIERARCHY\" line after FRAMES"},
        {"BONES 1\nFRAMES 1\nHIERARCHYX -1\n0\n0 0 0 0 0 0 1\n", "no \"HIERARCHY\" line after FRAMES"},
        {"BONES 1\nFRAMES 1\nHIERARCHY a\n0\n0 0 0 0 0 0 1\n", "parent of bone 0 is not an integer"},
        {"BONES 1\nFRAMES 1\nHIERARCHY -1\nx\n0 0 0 0 0 0 1\n", "time of frame 0 is not a number"},
        {"BONES 1\nFRAMES 1\nHIERARCHY -1\n0\n0 0 0 0 0 1\n", "pose of bone 0 in frame 0 is not seven numbers"},
        {"BONES 1\nFRAMES 2\nHIERARCHY -1\n0\n0 0 0 0 0 0 1\n", "ends after 1 of 2 frames"},
        {"BONES 2\nFRAMES 1\nHIERARCHY -1 0\n0\n0 0 0 0 0 0 1\n", "frame 0 ends after 1 of 2 poses"},
        // Hardened: fewer values than bones, a parent naming no bone, absurd counts.
        {"BONES 3\nFRAMES 0\nHIERARCHY -1 0\n", "HIERARCHY holds 2 of 3 parents"},
        {"BONES 2\nFRAMES 0\nHIERARCHY -1 2\n", "bone 1 has parent 2 of 2 bones"},
        {"BONES -1\nFRAMES 0\nHIERARCHY \n", "-1 bones and 0 frames (at most 1048576 poses)"},
        {"BONES 65536\nFRAMES 65536\nHIERARCHY -1\n", "65536 bones and 65536 frames (at most 1048576 poses)"},
    };
    for (const Case& c : cases) {
        Animation a = {};
        // The log text is emptied before each read, because the comparison below is with the whole
        // text and must see this case's line alone.
        LastErrorText[0] = 0;
        EXPECT_EQ(Read(c.text, &a), 0) << c.text;
        // A failed read has released its memory and left the pointer null, which is why this loop
        // has no FreeAnimation.
        EXPECT_EQ(a.parents, nullptr) << c.text;
        EXPECT_EQ(Errors(), std::string("Animation file \"gloamwick_data/animations/a.txt\": ") +
                                c.reason + "\n")
            << c.text;
    }
}

// Times and poses that a float cannot hold fail their frame, after a line naming the
// file, the line and the number.
TEST_F(Animations_, NumbersThatAreNotFiniteAreRefusedAndNamed) {
    // Forty nines are just under 1e40 and the other number is 1e39. Both fit a double but exceed
    // the largest float, about 3.4e38, so they become infinite only when narrowed.
    const std::string inf = std::string(40, '9'), e39 = "1" + std::string(39, '0');
    const std::string head = "BONES 1\nFRAMES 1\nHIERARCHY -1\n";
    struct Case {
        std::string text;
        i32 line;
        std::string number;
        const char* reason;
    } cases[] = {
        {head + "nan\n0 0 0 0 0 0 1\n", 4, "nan", "time of frame 0 is not a number"},
        {head + inf + "\n0 0 0 0 0 0 1\n", 4, inf, "time of frame 0 is not a number"},
        {head + "0\n0 0 0 0 0 0 -" + inf + "\n", 5, "-" + inf, "pose of bone 0 in frame 0 is not seven numbers"},
        {head + "0\n0 " + e39 + " 0 0 0 0 1\n", 5, e39, "pose of bone 0 in frame 0 is not seven numbers"},
        {head + "0\n0 0 0 0 0 0 1e39\n", 5, "1e39", "pose of bone 0 in frame 0 is not seven numbers"},
    };
    for (const Case& c : cases) {
        Animation a = {};
        LastErrorText[0] = 0;
        EXPECT_EQ(Read(c.text, &a), 0) << c.text;
        // Two lines are expected in this order: the reason the file failed, then the place and the
        // number exactly as written in the file, minus sign included.
        EXPECT_EQ(Errors(), std::string("Animation file \"gloamwick_data/animations/a.txt\": ") + c.reason +
                                "\ngloamwick_data/animations/a.txt line " + std::to_string(c.line) + ": " +
                                c.number + " is not a finite number\n")
            << c.text;
    }
    // The parents are ParseInt's, which wraps: past 32 bits is a bone index like any other.
    Animation a = {};
    LastErrorText[0] = 0;
    // 4294967295 is one less than 2 to the 32nd and wraps to -1, an accepted parent value, so the
    // file loads.
    EXPECT_EQ(Read("BONES 1\nFRAMES 0\nHIERARCHY 4294967295\n", &a), 1);
    EXPECT_EQ(a.parents[0], -1);
    FreeAnimation(&a);
}

// The file still loads, with the flag set, when it has no frames, a single frame, or two frames at
// the same time. In each there is no span of time between keys to interpolate over.
TEST_F(Animations_, KeysThatCannotBeSampledAreMarked) {
    struct Case {
        const char* text;
        i32 unsampleable;
    } cases[] = {
        {"BONES 1\nFRAMES 0\nHIERARCHY -1\n", 1},
        {"BONES 1\nFRAMES 1\nHIERARCHY -1\n0.5\n0 0 0 0 0 0 1\n", 1},
        {"BONES 1\nFRAMES 2\nHIERARCHY -1\n0\n0 0 0 0 0 0 1\n0\n0 0 0 0 0 0 1\n", 1},
        {kSevenLines, 0},
    };
    for (const Case& c : cases) {
        Animation a = {};
        ASSERT_EQ(Read(c.text, &a), 1) << c.text;
        EXPECT_EQ(a.unsampleable, c.unsampleable) << c.text;
        FreeAnimation(&a);
    }
}

TEST_F(Animations_, LoadAnimationLooksUpFirstAndNamesAMissingFile) {
    Write("animations/walk.txt", kSevenLines);
    // Slot 0 is taken first, so walk.txt lands in slot 1 and its handle cannot be confused with a
    // zero result.
    ASSERT_EQ(AllocateAnimation(), 0);
    ResourceHandle h = LoadAnimation("walk.txt");
    EXPECT_EQ(h, 1);
    // The second load must return the handle of the first; a new slot would give a different
    // number.
    EXPECT_EQ(LoadAnimation("walk.txt"), h);
    EXPECT_EQ(Errors(), "");
    // A missing file gives -1, since 0 is a valid handle, and the logged path includes the folder
    // that LoadAnimation puts before the name.
    EXPECT_EQ(LoadAnimation("run.txt"), -1);
    EXPECT_EQ(Errors(), "Animation file \"gloamwick_data/animations/run.txt\": cannot be opened\n");
}

// --- BSP --------------------------------------------------------------------------------

class Bsp_ : public DataDir {
  protected:
    BspTree tree = {};
    // The fixture owns the tree, so the tests free nothing themselves. This also runs after failed
    // and empty reads, so FreeBspTree has to accept a tree without nodes.
    void TearDown() override {
        FreeBspTree(&tree);
        DataDir::TearDown();
    }
    i32 Read(const std::string& text) {
        Write("world.bsp", text);
        return ReadBspFile(&tree, "gloamwick_data/world.bsp");
    }
};

TEST_F(Bsp_, FourLinesMakeOneRoot) {
    // A plane line holds the three parts of the normal and then the offset. A node line holds a
    // plane index, the front child and the back child.
    ASSERT_EQ(Read("PLANES 1\nNODES 1\n1 0 0 0\n0 0 0\n"), 1);
    ASSERT_EQ(tree.nodeCount, 1);
    EXPECT_EQ(tree.nodes[0].normal[0], 1.0f);
    EXPECT_EQ(tree.nodes[0].offset, 0.0f);
    // Node 0 is the root and no node's child, so a child of 0 can stand for no child.
    EXPECT_EQ(tree.nodes[0].frontChild, 0);
    EXPECT_EQ(tree.nodes[0].backChild, 0);
}

TEST_F(Bsp_, NodesCopyTheirPlanes) {
    // The nodes name planes out of order: node 0 uses plane 1, with offset -4.5, and nodes 1 and 2
    // use plane 0, with offset 2. A reader that paired them by position would give node 0 the
    // wrong normal.
    ASSERT_EQ(Read("# tree\nPLANES 2\nNODES 3\n1 0 0 2\n0 0 -1 -4.5\n1 1 2\n0 0 0\n0 0 0\n"), 1);
    EXPECT_EQ(tree.nodes[0].normal[2], -1.0f);
    EXPECT_EQ(tree.nodes[0].offset, -4.5f);
    EXPECT_EQ(tree.nodes[0].frontChild, 1);
    EXPECT_EQ(tree.nodes[0].backChild, 2);
    EXPECT_EQ(tree.nodes[2].offset, 2.0f);
}

TEST_F(Bsp_, FailuresLeaveTheTreeEmptyAndNameTheReason) {
    // Plane and child indices must lie from 0 to one below their count, so with one plane and one
    // node the index 1 is refused for both. A child of -1 is refused as well, unlike a parent of
    // -1 in an animation.
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"NODES 1\n", "no \"PLANES n\" line"},
        {"PLANES 1\n1 0 0 0\n", "no \"NODES n\" line after PLANES"},
        {"PLANES 1\nNODES 2\n1 0 0 0\n0 0 0\n", "ends after 1 of 2 nodes"},
        {"PLANES 2\nNODES 0\n1 0 0 0\n", "ends after 1 of 2 planes"},
        {"PLANES 1\nNODES 1\n1 0 0\n0 0 0\n", "plane 0 is not four numbers"},
        {"PLANES 1\nNODES 1\n1 0 0 0\n0 0\n", "node 0 is not three integers"},
        {"PLANES 1\nNODES 1\n1 0 0 0\n1 0 0\n", "node 0 names plane 1 of 1"},
        {"PLANES 1\nNODES 1\n1 0 0 0\n0 1 0\n", "node 0 has children 1 and 0 of 1 nodes"},
        {"PLANES 1\nNODES 2\n1 0 0 0\n0 -1 0\n0 0 0\n", "node 0 has children -1 and 0 of 2 nodes"},
        {"PLANES -1\nNODES 0\n", "-1 planes and 0 nodes (at most 1048576 each)"},
    };
    for (const Case& c : cases) {
        LastErrorText[0] = 0;
        EXPECT_EQ(Read(c.text), 0) << c.text;
        EXPECT_EQ(tree.nodeCount, 0) << c.text;
        EXPECT_EQ(tree.nodes, nullptr) << c.text;
        EXPECT_EQ(Errors(), std::string("BSP file \"gloamwick_data/world.bsp\": ") + c.reason + "\n")
            << c.text;
    }
    // Numbers their fields cannot hold: refused, and named on a line of their own.
    const std::string inf = std::string(40, '9'), e39 = "1" + std::string(39, '0');
    const struct {
        std::string text;
        const char* reason;
        const char* named;
    } refused[] = {
        {"PLANES 1\nNODES 1\n1 0 0 " + inf + "\n0 0 0\n", "plane 0 is not four numbers",
         "line 3: 9999999999999999999999999999999999999999 is not a finite number"},
        {"PLANES 1\nNODES 1\n-" + inf + " 0 0 0\n0 0 0\n", "plane 0 is not four numbers",
         "line 3: -9999999999999999999999999999999999999999 is not a finite number"},
        {"PLANES 1\nNODES 1\n1 NaN 0 0\n0 0 0\n", "plane 0 is not four numbers",
         "line 3: NaN is not a finite number"},
        {"PLANES 1\nNODES 1\n1 0 " + e39 + " 0\n0 0 0\n", "plane 0 is not four numbers",
         "line 3: 1000000000000000000000000000000000000000 is not a finite number"},
        {"PLANES 1\nNODES 1\n1 0 0 0\n4294967296 0 0\n", "node 0 is not three integers",
         "line 4: 4294967296 does not fit in 32 bits"},
        {"PLANES 1\nNODES 1\n1 0 0 0\n0 2147483648 0\n", "node 0 is not three integers",
         "line 4: 2147483648 does not fit in 32 bits"},
        {"PLANES 1\nNODES 1\n1 0 0 0\n0 0 -2147483649\n", "node 0 is not three integers",
         "line 4: -2147483649 does not fit in 32 bits"},
    };
    for (const auto& c : refused) {
        LastErrorText[0] = 0;
        EXPECT_EQ(Read(c.text), 0) << c.text;
        EXPECT_EQ(tree.nodes, nullptr) << c.text;
        EXPECT_EQ(Errors(), std::string("BSP file \"gloamwick_data/world.bsp\": ") + c.reason +
                                "\ngloamwick_data/world.bsp " + c.named + "\n")
            << c.text;
    }
    LastErrorText[0] = 0;
    EXPECT_EQ(ReadBspFile(&tree, "gloamwick_data/none.bsp"), 0);
    EXPECT_EQ(Errors(), "BSP file \"gloamwick_data/none.bsp\": cannot be opened\n");
    LastErrorText[0] = 0;
    // No planes and no nodes is a valid, empty tree: the read succeeds and logs nothing.
    EXPECT_EQ(Read("PLANES 0\nNODES 0\n"), 1);
    EXPECT_EQ(Errors(), "");
}

// --- Fonts ------------------------------------------------------------------------------

class Fonts_ : public DataDir {
  protected:
    Font font = {};
    // The base class sets up first, then the atlas that the font texts name is written. It must
    // exist before any Read, since LoadFont fails when the image cannot be read.
    void SetUp() override {
        DataDir::SetUp();
        WriteFlatPng("fonts/atlas.png", 64, 32, 255, 255, 255, 255);
    }
    // The font's two buffers are released with plain free, which ignores null, so this also holds
    // after a load that failed. A test that frees them itself must load again or clear the font
    // before it ends.
    void TearDown() override {
        free(font.pixels);
        free(font.blendMap);
        DataDir::TearDown();
    }
    i32 Read(const std::string& text) {
        Write("fonts/f.fnt", text);
        return LoadFont(&font, "gloamwick_data/fonts/f.fnt");
    }
};

TEST_F(Fonts_, GlyphLineSetsEveryField) {
    // A glyph line gives the character code, then atlas x and y, width, height, x and y offset,
    // and the advance. Here the values mostly differ, so swapped fields would show.
    ASSERT_EQ(Read("IMAGE atlas.png\nSIZE 14\n65 16 0 8 12 0 2 9\n# comment\n66 0 0 8 12 1 0 7\n"), 1);
    EXPECT_EQ(font.lineHeight, 14);
    EXPECT_EQ(font.width, 64);
    // The width as a power of two: 64 is 1 shifted left by 6.
    EXPECT_EQ(font.widthShift, 6);
    ASSERT_NE(font.blendMap, nullptr);
    const FontGlyph& g = font.glyphs[65];
    EXPECT_EQ(g.atlasX, 16);
    EXPECT_EQ(g.atlasY, 0);
    EXPECT_EQ(g.width, 8);
    EXPECT_EQ(g.height, 12);
    EXPECT_EQ(g.xOffset, 0);
    EXPECT_EQ(g.yOffset, 2);
    EXPECT_EQ(g.advance, 9);
    EXPECT_EQ(font.glyphs[66].xOffset, 1);
    // Code 67 has no line in the file, so its glyph stays zeroed.
    EXPECT_EQ(font.glyphs[67].advance, 0);
}

TEST_F(Fonts_, NoGlyphLinesAndLaterLinesReplace) {
    ASSERT_EQ(Read("IMAGE atlas.png\nSIZE 0\n"), 1);
    for (const FontGlyph& g : font.glyphs) EXPECT_EQ(g.advance, 0);
    // The same font is loaded again below, so the buffers of the first load go first or they would
    // leak.
    free(font.pixels);
    free(font.blendMap);
    ASSERT_EQ(Read("IMAGE atlas.png\nSIZE 9\n65 0 0 1 1 0 0 3\n65 0 0 1 1 0 0 4\n"), 1);
    EXPECT_EQ(font.glyphs[65].advance, 4);
}

TEST_F(Fonts_, LineHeightsFromZeroToTheLargestLoad) {
    for (i32 size : {0, 1, kLargestLineHeight}) {
        // On the first pass both pointers are null and free does nothing. Clearing the font
        // afterwards drops the freed pointers, so TearDown cannot free them a second time if a
        // load fails.
        free(font.pixels);
        free(font.blendMap);
        font = {};
        ASSERT_EQ(Read("IMAGE atlas.png\nSIZE " + std::to_string(size) + "\n65 0 0 1 1 0 0 3\n"), 1) << size;
        EXPECT_EQ(font.lineHeight, size);
        EXPECT_EQ(font.glyphs[65].advance, 3) << size;
    }
    // Pins the constant, because the expected messages in the failure test spell out 4096.
    EXPECT_EQ(kLargestLineHeight, 4096);
}

TEST_F(Fonts_, FailuresNameTheFileAndTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"IMAGE atlas.png\nSIZE 14\n65 0 0 8 12 0 2\n", "glyph line 1 is not eight integers"},
        {"IMAGE atlas.png\nSIZE 14\n# c\n65 0 0 8 12 0 2 9\n66 0 0\n", "glyph line 2 is not eight integers"},
        {"IMAGE atlas.png\n65 0 0 8 12 0 2 9\n", "no \"SIZE n\" line after IMAGE"},
        {"SIZE 14\n", "no \"IMAGE name\" line first"},
        {"", "no \"IMAGE name\" line first"},
        {"IMAGE none.png\nSIZE 14\n", "atlas \"gloamwick_data/fonts/none.png\" cannot be read as an image"},
        {"IMAGE ../fonts/atlas.png\nSIZE 14\n", "atlas \"../fonts/atlas.png\" leaves the data directory"},
        // Hardened: codes outside 0..255.
        {"IMAGE atlas.png\nSIZE 14\n256 0 0 8 12 0 2 9\n", "glyph line 1 has code 256 (not 0 to 255)"},
        {"IMAGE atlas.png\nSIZE 14\n-1 0 0 8 12 0 2 9\n", "glyph line 1 has code -1 (not 0 to 255)"},
        // ...and advances too large for the pen sums of text layout.
        {"IMAGE atlas.png\nSIZE 14\n65 0 0 8 12 0 2 65536\n", "glyph 65 has advance 65536 (beyond 65535)"},
        {"IMAGE atlas.png\nSIZE 14\n65 0 0 8 12 0 2 -65536\n", "glyph 65 has advance -65536 (beyond 65535)"},
        // ...and line heights that would overflow the rows of text placed by them.
        {"IMAGE atlas.png\nSIZE -1\n", "SIZE -1 is not 0 to 4096"},
        {"IMAGE atlas.png\nSIZE -2147483648\n", "SIZE -2147483648 is not 0 to 4096"},
        {"IMAGE atlas.png\nSIZE 1000000000\n", "SIZE 1000000000 is not 0 to 4096"},
        {"IMAGE atlas.png\nSIZE 4097\n65 0 0 8 12 0 2 9\n", "SIZE 4097 is not 0 to 4096"},
    };
    for (const Case& c : cases) {
        // A fresh font for each case, kept apart from the fixture's. It is never freed here
        // because a failed load must leave its pixels null, also when the atlas was readable and
        // only a later line was wrong.
        Font f = {};
        Write("fonts/f.fnt", c.text);
        LastErrorText[0] = 0;
        EXPECT_EQ(LoadFont(&f, "gloamwick_data/fonts/f.fnt"), 0) << c.text;
        EXPECT_EQ(f.pixels, nullptr) << c.text;
        EXPECT_EQ(Errors(), std::string("Font file \"gloamwick_data/fonts/f.fnt\": ") + c.reason + "\n")
            << c.text;
    }
    LastErrorText[0] = 0;
    Font f = {};
    EXPECT_EQ(LoadFont(&f, "gloamwick_data/fonts/none.fnt"), 0);
    EXPECT_EQ(Errors(), "Font file \"gloamwick_data/fonts/none.fnt\": cannot be opened\n");
}

// A glyph number past 32 bits is refused by the scan, not wrapped into its field.
TEST_F(Fonts_, GlyphNumbersPast32BitsFailTheFont) {
    // Wrapped to 32 bits, the first number would become 0, a perfectly good atlas position, and
    // the font would load with wrong data. The second would become 2147483647 and the third
    // -2147483648.
    const char* lines[] = {"65 4294967296 0 8 12 0 2 9\n", "65 0 0 8 12 0 2 -2147483649\n",
                           "2147483648 0 0 8 12 0 2 9\n"};
    for (const char* line : lines) {
        LastErrorText[0] = 0;
        EXPECT_EQ(Read(std::string("IMAGE atlas.png\nSIZE 14\n") + line), 0) << line;
        EXPECT_EQ(Errors(), "Font file \"gloamwick_data/fonts/f.fnt\": glyph line 1 is not eight integers\n")
            << line;
        // Returns the shared font to its empty state, so each line starts alike and TearDown finds
        // no stale pointers.
        free(font.pixels);
        free(font.blendMap);
        font = {};
    }
    // The first line again with 0 in place of 4294967296: it loads, so the size of the number
    // alone caused the refusal.
    EXPECT_EQ(Read("IMAGE atlas.png\nSIZE 14\n65 0 0 8 12 0 2 9\n"), 1);
}

}  // namespace
