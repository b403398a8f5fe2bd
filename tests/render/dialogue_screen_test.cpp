// The dialogue screen: bar heights through the phases, the typed-out text, the answer
// rows and the pointer, the highlight band, and golden frames with the game's dialogue
// font (Cyrillic included).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../dialogue/script_fixture.h"
#include "content/font.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "dialogue/dialogue.h"
#include "game/state.h"
#include "render_fixture.h"
#include "view/dialogue_screen.h"

namespace {

// The top bit is set and the colour is not 0, so a run of black pixels counted from an edge ends
// exactly where a bar does.
constexpr u16 kBackground = 0x8000 | (6 << 10) | (9 << 5) | 14;
// Both the band behind the selected answer and the text of the unselected ones have this colour,
// so a search for it finds the answers whichever is selected.
constexpr u16 kBand = 0x4148;

// Every glyph a solid box 5 wide and lineHeight - 4 high, advancing 6; the space too.
void BuildBoxFont(Font* font, i32 lineHeight) {
    *font = {};
    // The atlas below is 16 rows high and each glyph takes lineHeight - 4 of them, so lineHeight
    // must stay between 5 and 20.
    font->lineHeight = lineHeight;
    font->width = font->height = 16;
    font->pixels = (u16*)FixtureAlloc(sizeof(u16) * 16 * 16);
    for (i32 i = 0; i < 16 * 16; i++) font->pixels[i] = 0x8000;
    // All glyphs share the same corner of the solid atlas. With 5 columns of ink and an advance of
    // 6, n glyphs on a line put exactly n * 5 coloured pixels in a row, which is how the tests
    // count characters.
    for (FontGlyph& g : font->glyphs) g = {0, 0, 5, (u8)(lineHeight - 4), 0, 0, 6};
}


class DialogueScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDialogueTable();
        ResetVariables();
        ResetConversation();
    }
    void TearDown() override {
        ResetDialogueTable();
        ResetVariables();
        ResetConversation();
        // The pointer position is global and the tests below move it.
        MousePosition[0] = MousePosition[1] = 0;
        RestoreDefaults();
    }

    // A screen filled with the background and a conversation in the showing phase at
    // time t of it.
    void Show(i32 width, i32 height, i32 lineHeight, const std::string& source, f32 t) {
        UseScreen(width, height);
        FillScreen(kBackground);
        BuildBoxFont(&DialogueFont, lineHeight);
        // ASSERT macros need a function returning void, and a failure here leaves only this
        // helper, not the test that called it.
        ASSERT_EQ(StartConversation(AddScript(source)), 1);
        // The phase is set by hand, so no test has to run through the opening first. Its start at
        // 10 makes t the difference to GameTime, and t may be negative.
        Conversation.phase = kPhaseShowing;
        Conversation.phaseStart = 10.0f;
        GameTime = 10.0f + t;
        // With no mouse movement, drawing leaves Conversation.selected alone, so a test can set it
        // by hand after this call.
        MouseDeltaX = MouseDeltaY = 0.0f;
    }

    // Rows are stored one after another from the top. There is no bounds check: callers keep x and
    // y inside the screen.
    u16 Pixel(i32 x, i32 y) const { return Framebuffer[y * FramebufferWidth + x]; }

    // Rows from the top (or bottom) of column x that hold colour, without a break.
    i32 RunFromTop(i32 x, u16 colour) const {
        // A column that is colour all the way down gives FramebufferHeight, and a different first
        // pixel gives 0.
        i32 n = 0;
        while (n < FramebufferHeight && Pixel(x, n) == colour) n++;
        return n;
    }
    i32 RunFromBottom(i32 x, u16 colour) const {
        i32 n = 0;
        while (n < FramebufferHeight && Pixel(x, FramebufferHeight - 1 - n) == colour) n++;
        return n;
    }
    i32 CountInRow(i32 y, u16 colour) const {
        i32 n = 0;
        for (i32 x = 0; x < FramebufferWidth; x++) n += Pixel(x, y) == colour;
        return n;
    }
    // The result counts from the top of the screen, not from the starting row; -1 means that no
    // row from there down holds the colour.
    i32 FirstRowWith(u16 colour, i32 from) const {
        for (i32 y = from; y < FramebufferHeight; y++)
            if (CountInRow(y, colour)) return y;
        return -1;
    }
};

const char kThreeAnswers[] = "\"Hello.\"\n> \"One\":\n> \"Two\":\n> \"Three\":\n";

}  // namespace

// ---------------------------------------------------------------------------------------
// Bars

TEST_F(DialogueScreen, BarsThroughThePhases) {
    // At height 480 the full bars are 72 rows (0.15 of it) and 120 rows (0.25). The closing takes
    // 0.2 s and shrinks both in step: at 0.15 s a quarter is left, 72 / 4 = 18 and 120 / 4 = 30.
    struct Case {
        i32 phase;
        f32 t;  // seconds into the phase
        i32 top, bottom;
    } cases[] = {
        {kPhaseOpening, 0.0f, 72, 120},  // the opening takes no time
        {kPhaseShowing, 0.0f, 72, 120},
        {kPhaseClosing, 0.0f, 72, 120},
        {kPhaseClosing, 0.1f, 36, 60},  // halfway through the closing
        {kPhaseClosing, 0.15f, 18, 30},
        {kPhaseClosing, 0.2f, 0, 0},
        {kPhaseClosing, 5.0f, 0, 0},
    };
    for (const Case& c : cases) {
        Show(640, 480, 14, kThreeAnswers, 0.0f);
        Conversation.phase = c.phase;
        // From time 0, so that the fractions are exact.
        Conversation.phaseStart = 0.0f;
        GameTime = c.t;
        DrawDialogueScreen();
        // Column 630 is right of anything the text could reach.
        EXPECT_EQ(RunFromTop(630, 0), c.top) << "phase " << c.phase << " at " << c.t;
        EXPECT_EQ(RunFromBottom(630, 0), c.bottom) << "phase " << c.phase << " at " << c.t;
        // The row just under the bar must be untouched picture, so the run ended because the bar
        // did and not at some other drawing.
        EXPECT_EQ(Pixel(630, c.top), kBackground);
        EXPECT_EQ(RunFromTop(0, 0), c.top) << "the bars span the width";
    }
}

// Showing divides the time by 0.25 s and closing by 0.2 s, so 0.125 gives 0.5 and 0.05 gives 0.25.
// Times before the start or past the end clamp to 0 and 1, while the opening stores 1 at whatever
// time.
TEST_F(DialogueScreen, ProgressIsClampedAndStored) {
    struct Case {
        i32 phase;
        f32 t;
        f32 progress;
    } cases[] = {
        {kPhaseShowing, -1.0f, 0.0f}, {kPhaseShowing, 0.125f, 0.5f}, {kPhaseShowing, 9.0f, 1.0f},
        {kPhaseClosing, 0.05f, 0.25f}, {kPhaseOpening, 0.0f, 1.0f},   {kPhaseOpening, -3.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Show(320, 240, 14, kThreeAnswers, 0.0f);
        Conversation.phase = c.phase;
        Conversation.phaseStart = 0.0f;
        GameTime = c.t;
        DrawDialogueScreen();
        EXPECT_FLOAT_EQ(Conversation.progress, c.progress) << c.phase << " " << c.t;
    }
}

TEST_F(DialogueScreen, TheClosingShowsOnlyTheBars) {
    Show(640, 480, 14, "> \"Bye\":\n    \"Not shown.\"\n", 0.0f);
    ChooseOption(0);
    ASSERT_EQ(Conversation.phase, kPhaseClosing);
    // At the first instant of the closing the bars still have their full height, so text or
    // answers would have room to appear if they were drawn.
    GameTime = Conversation.phaseStart;
    DrawDialogueScreen();
    EXPECT_EQ(FirstRowWith(0xFFFF, 0), -1) << "no text";
    EXPECT_EQ(FirstRowWith(kBand, 0), -1) << "no answers";
}

// ---------------------------------------------------------------------------------------
// Text and answers

TEST_F(DialogueScreen, TheTextIsTypedOutThenTheAnswersFollow) {
    // Forty glyphs at an advance of 6 take 240 pixels and stay on one line. They are typed over
    // 0.25 s, so 0.0625 s shows a quarter of them, 10, or 50 white pixels in a row. The answers
    // wait until the last glyph is out.
    const std::string forty(40, 'x');
    struct Case {
        f32 t;
        i32 glyphs;
        bool answers;
    } cases[] = {{0.0f, 0, false}, {0.0625f, 10, false}, {0.125f, 20, false}, {0.25f, 40, true}, {1.0f, 40, true}};
    for (const Case& c : cases) {
        Show(640, 480, 14, "\"" + forty + "\"\n> \"One\":\n> \"Two\":\n", c.t);
        DrawDialogueScreen();
        // The bottom bar starts at 480 - 120 = 360 and the text 12 rows below that.
        EXPECT_EQ(CountInRow(372, 0xFFFF), c.glyphs * 5) << "at " << c.t;
        EXPECT_EQ(CountInRow(371, 0xFFFF), 0) << "the first line is drawn at 372";
        EXPECT_EQ(FirstRowWith(kBand, 380) != -1, c.answers) << "at " << c.t;
    }
}

TEST_F(DialogueScreen, AnswerRowsAndThePointer) {
    // Height 517 puts the single text line at 517 - 129 + 12 = 400.
    Show(640, 517, 14, kThreeAnswers, 1.0f);
    DrawDialogueScreen();
    EXPECT_EQ(FirstRowWith(0xFFFF, 0), 400);
    for (i32 k = 0; k < 3; k++) {
        // The answers start 21 rows below the text line, one and a half line heights, and follow
        // each other every 14 rows.
        EXPECT_EQ(Pixel(12, 421 + 14 * k), kBand) << "answer " << k << " starts at " << 421 + 14 * k;
        EXPECT_EQ(Pixel(12, 421 + 14 * k - 1), 0) << "answer " << k;
    }
    // Answer k holds rows 421 + 14k to 435 + 14k. Neighbours share a row and the upper one wins
    // it, so 435 is still answer 0, and 463 is the last row of answer 2. The steps build on each
    // other: the still pointer at 300 keeps the 2 chosen at 463.
    struct Step {
        i32 y;
        bool moved;
        i32 selected;
        i32 pointerChoice;
    } steps[] = {
        {435, true, 0, 1},    // the first row that holds it: rows include both ends
        {436, true, 1, 1},
        {463, true, 2, 1},
        {300, false, 2, 1},   // a still pointer leaves the selection
        {464, true, -1, 1},   // below the last answer
        {420, true, -1, 1},   // above the first
        {421, true, 0, 1},
    };
    for (const Step& s : steps) {
        MousePosition[1] = s.y;
        MouseDeltaY = s.moved ? -3.0f : 0.0f;
        DrawDialogueScreen();
        EXPECT_EQ(Conversation.selected, s.selected) << "pointer at " << s.y;
        EXPECT_EQ(Conversation.pointerChoice, s.pointerChoice) << "pointer at " << s.y;
    }
    // Below the answers, then S: the first answer.
    MousePosition[1] = 500;
    MouseDeltaY = -1.0f;
    DrawDialogueScreen();
    EXPECT_EQ(Conversation.selected, -1);
    // From no selection, one press moves to the first answer. The key is released right after the
    // update so that it does not count as held later.
    KeyState[(u8)'S'] = 1;
    UpdateConversation();
    KeyState[(u8)'S'] = 0;
    EXPECT_EQ(Conversation.selected, 0);
    // Zero marks the selection as made by keys, and the next check depends on it.
    EXPECT_EQ(Conversation.pointerChoice, 0);
    // With the mouse moved but away from the answers, a selection made by keys stays.
    MouseDeltaX = 2.0f;
    // MouseDeltaY is still -1 and the pointer still at 500. The same kind of movement cleared the
    // selection at 464, when pointerChoice was 1; with 0 it survives.
    DrawDialogueScreen();
    EXPECT_EQ(Conversation.selected, 0);
}

TEST_F(DialogueScreen, ThePointerIsMeasuredInPicturePixels) {
    Show(640, 517, 14, kThreeAnswers, 1.0f);
    // Row 450 lies only in answer 2. Halved to 225 or doubled to 900 by the scale, it would miss
    // all the answers and give -1.
    Settings.screenScale = 2.0f;
    MousePosition[1] = 450;  // already in picture pixels, whatever the scale
    MouseDeltaY = -1.0f;
    DrawDialogueScreen();
    EXPECT_EQ(Conversation.selected, 2);
}

TEST_F(DialogueScreen, TheHighlightBandStopsShortOfTheRightEdge) {
    Show(320, 240, 14, kThreeAnswers, 1.0f);
    Conversation.selected = 1;
    DrawDialogueScreen();
    // The first answer is unselected, so the first row found is the top of its text; one line
    // height further down is the top of the band.
    i32 row = FirstRowWith(kBand, 0) + 14;  // the second answer's first row
    EXPECT_EQ(Pixel(318, row), kBand);
    EXPECT_EQ(Pixel(319, row), 0) << "the last column is left to the bar";
    EXPECT_EQ(Pixel(0, row), kBand);
    // The box glyphs begin on the band's first row, so this one row shows both the band and the
    // white text.
    EXPECT_GT(CountInRow(row, 0xFFFF), 0) << "the selected answer is white";
    EXPECT_EQ(CountInRow(row - 14, 0xFFFF), 0) << "the others are not";
}

TEST_F(DialogueScreen, AnAnswerWithoutQuotesShowsOnlyItsNumber) {
    Show(320, 240, 14, "\"Hello.\"\n> no quotes:\n> \"Yes\":\n", 1.0f);
    Conversation.selected = 0;
    DrawDialogueScreen();
    i32 row = FirstRowWith(kBand, 0);
    // The box font inks the space too, so the three characters of the label give 15 pixels.
    EXPECT_EQ(CountInRow(row, 0xFFFF), 3 * 5) << "the label '1. ' alone";
}

// ---------------------------------------------------------------------------------------
// Golden frames with the game's dialogue font

namespace {

class DialogueGolden : public DialogueScreen {
protected:
    static void SetUpTestSuite() {
        std::filesystem::path previous = std::filesystem::current_path();
        // The font path is relative to the run directory. The working directory belongs to the
        // whole process, so it is put back as soon as the font is loaded.
        std::filesystem::current_path(GW_RUN_DIR);
        loaded = LoadFont(&font, "gloamwick_data/fonts/font_dialogue.fnt");
        std::filesystem::current_path(previous);
    }
    static void TearDownTestSuite() {
        // The suite owns both blocks. Clearing the struct afterwards leaves no pointers to freed
        // memory.
        free(font.pixels);
        free(font.blendMap);
        font = {};
    }

    // The conversation over a patterned picture at 640 x 480, the game's size.
    void Frame(const std::string& source, i32 phase, f32 t, i32 selected) {
        ASSERT_TRUE(loaded) << "the demo world's dialogue font";
        UseScreen(640, 480);
        // Squares of 40 pixels alternate between two dark greys, and the low five bits also take a
        // ramp from 0 in the top row to 479 * 31 / 480 = 30 in the last. A bar that is off by a
        // few rows or lets the picture through changes the frame.
        for (i32 y = 0; y < 480; y++)
            for (i32 x = 0; x < 640; x++)
                Framebuffer[y * 640 + x] = (u16)(0x8000 | ((x / 40 + y / 40) % 2 ? 0x1CE7 : 0x0C63) | (y * 31 / 480));
        // This copies the pointers, not the pixels, so DialogueFont only borrows them from the
        // suite's font.
        DialogueFont = font;
        ASSERT_EQ(StartConversation(AddScript(source)), 1);
        Conversation.phase = phase;
        Conversation.phaseStart = 10.0f;
        GameTime = 10.0f + t;
        Conversation.selected = selected;
        DrawDialogueScreen();
        // Drop the borrowed pointers before the test's clean-up runs; later tests still need the
        // pixels.
        DialogueFont = {};
    }

    static void ExpectGolden(const char* name) {
        // Only the name is passed, so Frame must have drawn the picture first. An empty string
        // means a match; otherwise it is the text of the failure.
        std::string problem = CompareWithGolden(name);
        EXPECT_TRUE(problem.empty()) << problem;
    }

    static inline Font font;
    static inline bool loaded = false;
};

const char kKeeper[] =
    "\"Evening, stranger. The lamps are lit, but the house is asleep.\"\n"
    "\"I keep the keys of this house. Or I did, until I lost two of them.\"\n"
    "> \"Who are you?\":\n"
    "    \"Only the keeper.\"\n"
    "> \"Roll the bones with me?\":\n"
    "> \"Goodbye.\":\n";

}  // namespace

TEST_F(DialogueGolden, Opening) {
    // The opening counts as complete from its first instant, so the bars already have their full
    // height here.
    Frame(kKeeper, kPhaseOpening, 0.0f, -1);
    ExpectGolden("dialogue_opening");
}

TEST_F(DialogueGolden, HalfTyped) {
    Frame(kKeeper, kPhaseShowing, 0.125f, -1);
    ExpectGolden("dialogue_half_typed");
}

TEST_F(DialogueGolden, CompleteWithAnswers) {
    // The end of the typing, 0.25 s, is the earliest time at which the answers appear.
    Frame(kKeeper, kPhaseShowing, 0.25f, -1);
    ExpectGolden("dialogue_answers");
}

TEST_F(DialogueGolden, AnswerHighlighted) {
    // Past the end of the typing progress stays at 1, and index 1 is the middle answer.
    Frame(kKeeper, kPhaseShowing, 0.3f, 1);
    ExpectGolden("dialogue_highlight");
}

TEST_F(DialogueGolden, CyrillicLine) {
    // "Старая книга лежит на столе. Ёлка, ёж." and an answer "Спасибо."
    Frame("\"\xD0\xA1\xD1\x82\xD0\xB0\xD1\x80\xD0\xB0\xD1\x8F \xD0\xBA\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0 "
          "\xD0\xBB\xD0\xB5\xD0\xB6\xD0\xB8\xD1\x82 \xD0\xBD\xD0\xB0 \xD1\x81\xD1\x82\xD0\xBE\xD0\xBB\xD0\xB5. "
          "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0, \xD1\x91\xD0\xB6.\"\n"
          "> \"\xD0\xA1\xD0\xBF\xD0\xB0\xD1\x81\xD0\xB8\xD0\xB1\xD0\xBE.\":\n",
          kPhaseShowing, 1.0f, 0);
    // The line holds both forms of the letter that lies outside the run of the alphabet: D0 81
    // decodes to 0xA8 and D1 91 to 0xB8, while the other letters fall in 0xC0 to 0xFF.
    ExpectGolden("dialogue_cyrillic");
}
