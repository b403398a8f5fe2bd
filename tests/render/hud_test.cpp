// The HUD on fixture content: the prompt under the crosshair, the health readout's timing and
// the ring's places and brightness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "game/player.h"
#include "game/state.h"
#include "render/draw2d.h"
#include "render_fixture.h"
#include "view/hud.h"

namespace {

constexpr u16 kBackground = 0x1234;  // bit 15 clear: nothing the HUD draws equals it
constexpr f32 kPi = 3.14159265f;

class Hud : public ::testing::Test {
protected:
    void SetUp() override {
        UseScreen(160, 120);
        BuildPatternFont(&SystemFont);
        BuildPatternFont(&DialogueFont);
        DialogueFont.lineHeight = 16;
        FillScreen(kBackground);
        // At -1 the readout is over even with the clock at 0: its fade of 0.2 seconds would end at
        // -0.8.
        HealthShownUntil = -1.0f;
    }
    void TearDown() override {
        HealthShownUntil = 0.0f;
        RestoreDefaults();
    }

    // This is a copy because the tests then draw the expected picture into the same framebuffer
    // and compare the two.
    std::vector<u16> Screen() {
        return std::vector<u16>(Framebuffer, Framebuffer + (size_t)FramebufferWidth * FramebufferHeight);
    }

    i32 AddTarget(u8 kind) {
        i32 e = AddEntity(0, 0, 0, 0);
        Entities.records[e].interactionKind = kind;
        return e;
    }
};

// What the prompt must look like, drawn here with the 2D operations themselves.
struct PromptCase {
    const char* name;
    // 255 stands for no target at all, while 0 is a target that offers no action.
    u8 kind;
    i32 doorOpen;
    bool crosshair;
    const char* line1;
    const char* line2;  // the item's name in 0xFFF0
};

TEST_F(Hud, ThePromptNamesWhatETouches) {
    ResourceHandle item = AllocateItemDefinition();  // 0: none
    item = AllocateItemDefinition();
    strcpy(ItemDefinitions.records[item].name, "Coin pouch");
    i32 door = AllocateDoor();
    const PromptCase cases[] = {
        {"nothing targeted", 255, 0, false, nullptr, nullptr},
        {"a plain object (kind 0)", kInteractNone, 0, false, nullptr, nullptr},
        {"a character", kInteractTalk, 0, true, "[E] Talk", nullptr},
        {"a closed door", kInteractDoor, 0, true, "[E] Open", nullptr},
        {"an open door", kInteractDoor, 1, true, "[E] Close", nullptr},
        {"a pickup", kInteractTake, 0, true, "[E] Take", "Coin pouch"},
        {"an unknown kind: the crosshair alone", 9, 0, true, nullptr, nullptr},
    };
    const i32 cx = 80, cy = 60;
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        Entities.count = 0;
        Player.useTarget = -1;
        if (c.kind != 255) {
            Player.useTarget = AddTarget(c.kind);
            // Door and item are set whatever the kind, so a prompt that chose its text by which
            // fields are filled would fail: only the pickup may show the item's name.
            Entities.records[Player.useTarget].recordIndex = door;
            Entities.records[Player.useTarget].item = item;
        }
        Doors.records[door].open = c.doorOpen;
        FillScreen(kBackground);
        DrawPrompt();
        // The prompt's picture is kept before the expected one is drawn on a fresh background.
        // Comparing whole screens also catches stray pixels, such as a crosshair with nothing
        // targeted.
        std::vector<u16> drawn = Screen();
        FillScreen(kBackground);
        if (c.crosshair) {
            DrawClippedLine(cx - 6, cy, cx + 6, cy, 0xFFFF);
            DrawClippedLine(cx, cy - 6, cx, cy + 6, 0xFFFF);
        }
        if (c.line1) DrawText(cx + 8, cy + 8, c.line1, -1, &SystemFont, 0xFFFF);
        if (c.line2) DrawText(cx + 8, cy + 16 + 12, c.line2, -1, &SystemFont, 0xFFF0);
        EXPECT_TRUE(drawn == Screen());
    }
}

TEST_F(Hud, ADoorSwingingShutShowsOpenAtOnce) {
    i32 door = AllocateDoor();
    i32 e = AddTarget(kInteractDoor);
    Entities.records[e].recordIndex = door;
    Entities.records[e].yaw = 1.0f;  // still far from shut
    Doors.records[door].open = 0;    // but closing
    Player.useTarget = e;
    DrawPrompt();
    std::vector<u16> drawn = Screen();
    FillScreen(kBackground);
    DrawClippedLine(74, 60, 86, 60, 0xFFFF);
    DrawClippedLine(80, 54, 80, 66, 0xFFFF);
    DrawText(88, 68, "[E] Open", -1, &SystemFont, 0xFFFF);
    EXPECT_TRUE(drawn == Screen());
}

// The readout's colour at a time: -1 when nothing is drawn.
i32 HealthColour() {
    FillScreen(kBackground);
    DrawHealth();
    i32 colour = -1;
    // The scan relies on the 160 x 120 screen from SetUp. A mix of colours gives -2, which keeps
    // it apart from the -1 of an empty screen.
    for (i32 i = 0; i < 160 * 120; i++) {
        if (Framebuffer[i] == kBackground) continue;
        if (colour >= 0 && Framebuffer[i] != colour) return -2;  // one colour only
        colour = Framebuffer[i];
    }
    return colour;
}

TEST_F(Hud, TheHealthReadoutHoldsThreeSecondsThenFades) {
    GameTime = 10.0f;
    // Shown once at 10, the readout stays white until 13 and then fades over 0.2 seconds. The
    // expected levels are the time left / 0.2 * 31, cut to a whole number: at 13.1, 0.1 / 0.2 * 31
    // = 15.5 gives 15. At 13.2 level 0 is still drawn; at 13.21 nothing is.
    ShowHealth();
    struct Case {
        f32 time;
        i32 colour;
    } cases[] = {
        // In f32, 13.2 - 13.0 falls just short of 0.2: one level below white.
        {10.0f, 0xFFFF}, {12.0f, 0xFFFF}, {12.99f, 0xFFFF}, {13.0f, FadeColour(30)}, {13.1f, FadeColour(15)},
        {13.19f, FadeColour(1)}, {13.2f, FadeColour(0)}, {13.21f, -1}, {20.0f, -1},
    };
    for (const Case& c : cases) {
        GameTime = c.time;
        EXPECT_EQ(HealthColour(), c.colour) << c.time;
    }
}

TEST_F(Hud, TheHealthReadoutStandsAtTheBottomLeftWithThePlayersHealth) {
    Entities.records[Player.entity].health = 7;
    GameTime = 1.0f;
    ShowHealth();
    DrawHealth();
    std::vector<u16> drawn = Screen();
    FillScreen(kBackground);
    // The text keeps 24 pixels from the left and bottom edges: 120 - 16 - 24 = 80, where 16 is the
    // line height given to DialogueFont in SetUp.
    DrawText(24, 120 - 16 - 24, "Health: 7", -1, &DialogueFont, 0xFFFF);
    EXPECT_TRUE(drawn == Screen());
}

// ---------------------------------------------------------------------------------------
// The ring

struct RingCase {
    const char* name;
    i32 count;
    f32 displayed;
    std::vector<i32> slots;        // in drawing order
    // 0 is the item in front, fully lit, and 1 the one straight behind. At 90 degrees the value is
    // 0.5, at 120 it is 0.5 - 0.5 * -0.5 = 0.75.
    std::vector<f32> darknesses;   // 0.5 - 0.5 cos a
};

TEST_F(Hud, TheRingPlacesEveryItemAndLightsTheOneInFront) {
    // Up to three items share the full circle and come in slot order. With more, slots wrap both
    // ways: with seven items and slot 6 in front, the sides are 5 and 0 and the back is 1. A
    // displayed value of -1 must give the same ring.
    const RingCase cases[] = {
        {"empty", 0, 0.0f, {}, {}},
        {"one item alone in front", 1, 0.0f, {0}, {0.0f}},
        {"two: the other behind", 2, 0.0f, {0, 1}, {0.0f, 1.0f}},
        {"two, second selected", 2, 1.0f, {0, 1}, {1.0f, 0.0f}},
        {"three, 120 degrees apart", 3, 0.0f, {0, 1, 2}, {0.0f, 0.75f, 0.75f}},
        {"three, turning halfway", 3, 0.5f, {0, 1, 2}, {0.25f, 0.25f, 1.0f}},
        // Four or more: front, the neighbours at the sides, the next one behind; far first.
        {"seven at slot 0", 7, 0.0f, {2, 6, 1, 0}, {1.0f, 0.5f, 0.5f, 0.0f}},
        {"seven at slot 6 wraps to 0", 7, 6.0f, {1, 5, 0, 6}, {1.0f, 0.5f, 0.5f, 0.0f}},
        {"seven scrolled below 0", 7, -1.0f, {1, 5, 0, 6}, {1.0f, 0.5f, 0.5f, 0.0f}},
        {"four, turning halfway", 4, 0.5f, {3, 2, 0, 1}, {0.85355f, 0.85355f, 0.14645f, 0.14645f}},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        i32 slots[4];
        f32 angles[4];
        i32 n = RingPlaces(c.count, c.displayed, slots, angles);
        // ASSERT ends the test on a wrong count, before the loop can read past the expected lists.
        ASSERT_EQ(n, (i32)c.slots.size());
        for (i32 k = 0; k < n; k++) {
            EXPECT_EQ(slots[k], c.slots[k]) << k;
            EXPECT_NEAR(0.5f - 0.5f * cosf(angles[k]), c.darknesses[k], 1e-4f) << k;
        }
    }
}

TEST_F(Hud, ScrollingSevenTurnsTheRingThroughEveryItem) {
    // A quarter turn per slot: every slot comes to the front in turn, and a model keeps its
    // angle continuous while it stays on the ring.
    for (i32 step = 0; step <= 14 * 8; step++) {
        // Eighths are exact in f32, so a whole slot is hit exactly. The steps run to 14.0, two
        // rounds of seven: 8.0 must bring slot 1 to the front.
        f32 displayed = (f32)step / 8.0f;
        i32 slots[4];
        f32 angles[4];
        ASSERT_EQ(RingPlaces(7, displayed, slots, angles), 4);
        // Between slots no model stands at angle 0, so front stays -1 and is compared only at
        // whole slots.
        i32 front = -1;
        for (i32 k = 0; k < 4; k++) {
            if (fabsf(angles[k]) < 1e-5f) front = slots[k];
            EXPECT_LE(fabsf(angles[k]), kPi + 1e-5f);
        }
        if (step % 8 == 0) {
            EXPECT_EQ(front, (step / 8) % 7) << displayed;
        }
    }
}

TEST_F(Hud, AnEmptyBarShowsTheEmptyCaptionAndAnEmptyFrame) {
    UseScreen(320, 240);
    BuildPatternFont(&DialogueFont);
    FillScreen(kBackground);
    HealthShownUntil = -1.0f;
    Player.inventoryShown = 1;
    DrawInventory();
    // The box is centred across the screen and ends 32 above its bottom: (320 - 100) / 2 = 110 and
    // 240 - 100 - 32 = 108.
    EXPECT_EQ(InventoryBarBox.size, 100.0f);
    EXPECT_EQ(InventoryBarBox.left, 110.0f);
    EXPECT_EQ(InventoryBarBox.top, 108.0f);
    std::vector<u16> drawn = Screen();
    FillScreen(kBackground);
    const i32 x0 = 110, y0 = 108;
    DrawRectOutline(x0, y0, x0 + 100, y0 + 100, 0xD1CE);
    DrawRectOutline(x0 + 1, y0 + 1, x0 + 99, y0 + 99, 0x9884);
    // These are offsets from the box's top left corner: two strokes of length 8 for each corner,
    // set 4 in from the frame.
    const i32 brackets[8][4] = {
        {4, 4, 12, 4},   {4, 4, 4, 12},   {88, 4, 96, 4},   {96, 4, 96, 12},
        {4, 96, 12, 96}, {4, 88, 4, 96},  {88, 96, 96, 96}, {96, 88, 96, 96},
    };
    for (const auto& b : brackets) DrawLine(x0 + b[0], y0 + b[1], x0 + b[2], y0 + b[3], 0xFFFF);
    DrawText(160 - MeasureText("<Empty>", -1, &DialogueFont) / 2, y0 - 12 - 8, "<Empty>", -1, &DialogueFont, 0xFFFF);
    EXPECT_TRUE(drawn == Screen());
}

TEST_F(Hud, ABarTooBigForTheScreenIsClippedToIt) {
    // 120 high: the box's top would stand at -12. (Under the sanitizers a write outside the
    // picture fails the test.)
    Player.inventoryShown = 1;
    DrawInventory();
    EXPECT_EQ(InventoryBarBox.top, -12.0f);
    // Column 30 is (160 - 100) / 2. Row 0 lies 12 rows below the hidden top edge, and the bottom
    // edge is at -12 + 100 = 88, with the inner frame one pixel inside it.
    EXPECT_EQ(Framebuffer[0 * 160 + 30], 0xD1CE) << "the outer frame's left side, from the top row";
    EXPECT_EQ(Framebuffer[88 * 160 + 30], 0xD1CE) << "its bottom corner";
    EXPECT_EQ(Framebuffer[87 * 160 + 31], 0x9884) << "the inner frame";
    // Now the box is larger than the screen both ways: it spans -20 to 80 over a width of 60, so
    // both sides are cut.
    UseScreen(60, 40);
    Player.inventoryShown = 1;
    DrawInventory();
    EXPECT_EQ(InventoryBarBox.left, -20.0f);
}

}  // namespace
