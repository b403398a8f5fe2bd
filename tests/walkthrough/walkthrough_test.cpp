// The walkthrough demo, recorded by the build from data/demos/walkthrough.txt, played
// back headless on the demo world with every tick's state and frame's pixels verified,
// and the game where the README's walkthrough leaves it: everything collected, every
// door open, both conversations told through, the player back in the hall.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "app/mainloop.h"
#include "app/recording/recording.h"
#include "app/windowproc.h"
#include "audio/audio.h"
#include "content/content.h"
#include "core/diagnostics.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "dialogue/dialogue.h"
#include "game/player.h"
#include "game/state.h"
#include "platform/headless/headless.h"
#include "render/render.h"
#include "../support/played_game.h"

namespace {

class Walkthrough : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(GW_WALKTHROUGH_DEMO)) return;
        present = true;
        // The process is as fresh as the recording game's was: every table and record in
        // its starting state (the state hash covers them from the first tick).
        std::filesystem::current_path(GW_RUN_DIR);
        PlayedDemo game = PlayDemoVerified(GW_WALKTHROUGH_DEMO);
        prepared = game.prepared, played = game.played, exitCode = game.exitCode;
    }

    static void TearDownTestSuite() {
        if (!played) return;
        EndPlayedGame();
    }

    void SetUp() override {
        if (!present) GTEST_SKIP() << "no walkthrough demo: this build does not record it (no game binary)";
        ASSERT_TRUE(prepared) << "the walkthrough demo was refused";
        ASSERT_TRUE(played);
    }

    static std::string Value(const char* name) {
        const Variable* v = FindVariable(name, (i32)strlen(name));
        return v ? v->value : "(none)";
    }

    static inline bool present = false;
    static inline bool prepared = false;
    static inline bool played = false;
    static inline i32 exitCode = -1;
};

// One test: the whole demo is played once (about a minute), then every part of the end
// state is checked.
TEST_F(Walkthrough, PlaysBackExactlyAndEndsWhereTheWalkthroughDoes) {
    // The playback itself.
    EXPECT_EQ(exitCode, 0) << "a tick's state or a frame's pixels differ from the recording";

    // Everything on the way is collected.
    std::set<std::string> names;
    for (i32 i = 0; i < Player.inventoryCount; i++) {
        EXPECT_EQ(Player.inventory[i].quantity, 1);
        names.insert(ItemDefinitions.records[Player.inventory[i].item].name);
    }
    const std::set<std::string> expected = {"Bottle of wine", "Coin pouch", "Iron key",  "Rusty key",
                                            "Apple",          "Brass key",  "Старая книга"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Player.heldSlot, -1) << "the brass key went back when it opened its door";
    for (i32 i = 0; i < Entities.count; i++)
        if (Entities.inUse[i] && Entities.records[i].interactionKind == kInteractTake)
            ADD_FAILURE() << "a pickup was left lying: entity " << i;

    // Every door is unlocked and open.
    ASSERT_EQ(Doors.count, 3);
    for (i32 d = 0; d < Doors.count; d++) {
        EXPECT_EQ(Doors.records[d].open, 1) << d;
        EXPECT_EQ(Doors.records[d].locked, 0) << d;
    }

    // Both conversations left what they share.
    EXPECT_EQ(Value("keeper_met"), "yes");
    EXPECT_EQ(Value("keys_told"), "yes");
    EXPECT_EQ(Value("visitor"), "Wanderer");
    EXPECT_EQ(Value("scholar_sent"), "yes");
    EXPECT_EQ(Value("book_told"), "yes");
    std::string roll = Value("roll");
    EXPECT_TRUE(roll.size() == 1 && roll[0] >= '1' && roll[0] <= '6') << roll;
    EXPECT_EQ(Conversation.active, 0) << "the last talk has ended";
    EXPECT_EQ(MouseCaptured, 1) << "and took the mouse back";

    // It ends in the hall by the keeper, alive and unhurt.
    const Entity& e = Entities.records[Player.entity];
    EXPECT_NEAR(e.position[0], 0.0f, 0.3f);
    EXPECT_NEAR(e.position[1], 0.0f, 1e-3f) << "on the hall's floor";
    EXPECT_GT(e.position[2], 11.5f);
    EXPECT_LT(e.position[2], 13.0f);
    EXPECT_EQ(Player.groundMaterial, 2) << "wood";
    EXPECT_EQ(Player.dead, 0);
    EXPECT_EQ(e.health, e.maximumHealth) << "nothing on the way hurt";
    EXPECT_EQ(Player.crouched, 0);
}

}  // namespace
