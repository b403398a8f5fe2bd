// Whole frames of the fixture scenes compared pixel for pixel with tests/golden.
#include <gtest/gtest.h>

#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "game/messages.h"
#include "game/player.h"
#include "game/state.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "render_fixture.h"
#include "view/hud.h"
#include "view/view.h"

namespace {

// Each case below draws at this size and is compared pixel for pixel, so changing either number
// calls for a new set of stored pictures.
constexpr i32 kWidth = 320;
constexpr i32 kHeight = 240;

void ExpectGolden(const char* name) {
    // An empty string means the frame matches; otherwise the text says what differs and becomes
    // the failure message.
    std::string problem = CompareWithGolden(name);
    EXPECT_TRUE(problem.empty()) << problem;
}

// Each case leaves the shared state as it found it.
class Golden : public ::testing::Test {
  protected:
    // The cases change Settings, GameTime and Player without putting them back themselves, so the
    // next case depends on this call.
    void TearDown() override { RestoreDefaults(); }
};

}  // namespace

// ---- The two rooms: doorway, pane, grate, environment map, lamp ----

TEST_F(Golden, RoomThroughOpenDoor) {
    UseScreen(kWidth, kHeight);
    BuildRoomScene();
    RenderFrame();
    ExpectGolden("room_door");
}

TEST_F(Golden, RoomFilteredAndDithered) {
    UseScreen(kWidth, kHeight);
    BuildRoomScene();
    // The view is that of room_door with just these two settings changed, so a mismatch here alone
    // points at filtering or dithering.
    Settings.textureInterpolation = 1;
    Settings.lightDithering = 1;
    RenderFrame();
    ExpectGolden("room_filtered_dithered");
}

TEST_F(Golden, RoomClosedDoorHidesSecondRoom) {
    UseScreen(kWidth, kHeight);
    RoomScene scene = BuildRoomScene();
    // Both angles are set so that any blend of the previous and the current yaw is 0; with only
    // one set, an interpolated door could stand ajar.
    Entities.records[scene.doorEntity].yaw = Entities.records[scene.doorEntity].previousYaw = 0.0f;
    RenderFrame();
    ExpectGolden("room_door_closed");
}

TEST_F(Golden, RoomTurnedTowardGrateAndBlock) {
    UseScreen(kWidth, kHeight);
    BuildRoomScene();
    PlacePlayer(3.0f, 0.0f, 1.5f, 0.9f, 0.0f);
    RenderFrame();
    ExpectGolden("room_grate_block");
}

TEST_F(Golden, RoomLookingUpAtLampAndPane) {
    UseScreen(kWidth, kHeight);
    BuildRoomScene();
    PlacePlayer(4.0f, 0.0f, 1.5f, -0.35f, -0.35f);
    RenderFrame();
    ExpectGolden("room_lamp_pane");
}

// ---- A skinned character at two times of its animation ----

TEST_F(Golden, SkinnedCharacterAtRest) {
    UseScreen(kWidth, kHeight);
    BuildSkinnedScene();
    GameTime = 0.0f;
    RenderFrame();
    ExpectGolden("skinned_t0");
}

TEST_F(Golden, SkinnedCharacterBent) {
    UseScreen(kWidth, kHeight);
    BuildSkinnedScene();
    // Only the clock differs from the case at rest, so the change of pose comes from GameTime
    // alone.
    GameTime = 0.8f;
    RenderFrame();
    ExpectGolden("skinned_t08");
}

// ---- Text, the message line and the death screen ----

TEST_F(Golden, TextWrapAndCyrillic) {
    UseScreen(kWidth, kHeight);
    Font font;
    BuildPatternFont(&font);
    DrawText(4, 4, "Plain text 0123", -1, &font, 0xFFFF);
    // "Привет, мир" and the two letters outside the main range (Ё, ё).
    DrawText(4, 20, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80 \xD0\x81\xD1\x91", -1,
             &font, 0x7FE0);
    DrawTextWrapped(4, 44, 160, "A rather long sentence that must wrap at word ends only, never inside.", -1,
                    &font, 14, 0x7C1F);
    // The limit of 30 falls inside the word "is", after its first letter. Wrapping still goes by
    // whole words, so a word does not jump to another line while it is being typed.
    DrawTextWrapped(170, 44, 316, "Typed out half way: the rest is measured but not drawn.", 30, &font, 14,
                    0x03FF);
    DrawText(-3, 200, "Clipped at the left", -1, &font, 0xFFFF);
    ExpectGolden("text");
}

TEST_F(Golden, MessageFading) {
    UseScreen(kWidth, kHeight);
    BuildPatternFont(&DialogueFont);
    // The clock is set before ShowMessage so that the message starts at 10; at 12.9 it is 2.9
    // seconds old.
    GameTime = 10.0f;
    ShowMessage("The door is locked.");
    GameTime = 12.9f;
    DrawMessage();
    ExpectGolden("message_fade");
}

TEST_F(Golden, DeathScreen) {
    UseScreen(kWidth, kHeight);
    BuildPatternFont(&DialogueFont);
    BuildRoomScene();
    Player.dead = 1;
    // The mark at 5.0 and the clock at 6.5 catch the screen 1.5 seconds in.
    Player.timeMark = 5.0f;
    GameTime = 6.5f;
    RenderFrame();
    ExpectGolden("death");
}
