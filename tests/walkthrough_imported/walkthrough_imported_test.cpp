// The demo world exported to one glTF level, imported with gloamwick-import --level into
// a fresh data directory, and the walkthrough's input script played through it (the
// build does all three and records the play): the playback repeats the recording, and
// the game ends where the walkthrough on the built world ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/mainloop.h"
#include "app/recording/demofile.h"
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

#ifdef GW_IMPORTED_DEMO

namespace fs = std::filesystem;

namespace {

class ImportedWalkthrough : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists(GW_IMPORTED_DEMO)) return;
        present = true;
        previous = fs::current_path();
        fs::current_path(GW_IMPORTED_DIR);
        PlayedDemo game = PlayDemoVerified(GW_IMPORTED_DEMO);
        prepared = game.prepared, played = game.played, exitCode = game.exitCode;
    }

    static void TearDownTestSuite() {
        if (present) fs::current_path(previous);
        if (!played) return;
        EndPlayedGame();
    }

    void SetUp() override {
        if (!present) GTEST_SKIP() << "no imported walkthrough: this build does not record it";
        ASSERT_TRUE(prepared) << "the imported walkthrough demo was refused";
        ASSERT_TRUE(played);
    }

    static std::string Value(const char* name) {
        const Variable* v = FindVariable(name, (i32)strlen(name));
        return v ? v->value : "(none)";
    }

    static inline bool present = false, prepared = false, played = false;
    static inline i32 exitCode = -1;
    static inline fs::path previous;
};

// These two read files only; the play is the fixture's, once, for the end state.
TEST(ImportedWorld, CameFromTheImporter) {
    if (!fs::exists(GW_IMPORTED_DEMO)) GTEST_SKIP() << "no imported walkthrough: this build does not record it";
    // Every model but the two characters (which the level names, from the base) was
    // written by the importer, and so were the scene, the BSP tree and the items.
    std::set<std::string> copied;
    for (const auto& entry : fs::directory_iterator(fs::path(GW_IMPORTED_DIR) / "gloamwick_data/models")) {
        std::ifstream in(entry.path());
        std::string first;
        std::getline(in, first);
        if (first.rfind("# imported from", 0) != 0) copied.insert(entry.path().filename().string());
    }
    EXPECT_EQ(copied, (std::set<std::string>{"keeper.mdl", "scholar.mdl"}));
    for (const char* file : {"scene.xml", "world.bsp", "defs.xml"}) {
        std::ifstream in(fs::path(GW_IMPORTED_DIR) / "gloamwick_data" / file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("gloamwick-import"), std::string::npos) << file;
    }
}

// The frame hashes of a demo file, in order.
std::vector<u64> FrameHashes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<u64> hashes;
    DemoReader reader{};
    char error[256] = "";
    if (!DemoOpen(&reader, bytes.data(), bytes.size(), 1, error, sizeof error)) {
        ADD_FAILURE() << path << ": " << error;
        return hashes;
    }
    DemoEvent event{};
    while (DemoNextEvent(&reader, &event) && event.kind != kDemoEnd)
        if (event.kind == kDemoFrame) hashes.push_back(event.hash);
    return hashes;
}

// The import keeps every point, texture coordinate, texture, subset order, placement and
// light of the built world, so the same script draws the same pictures, bit for bit. (The
// state hashes differ: among other things the imported models hold their collider and
// occluder triangles apart from the drawn ones.)
TEST(ImportedWorld, EveryFrameIsTheBuiltWorldsPicture) {
#ifdef GW_WALKTHROUGH_DEMO
    if (!fs::exists(GW_WALKTHROUGH_DEMO) || !fs::exists(GW_IMPORTED_DEMO)) GTEST_SKIP() << "no walkthrough demo of the built world";
    std::vector<u64> built = FrameHashes(GW_WALKTHROUGH_DEMO), imported = FrameHashes(GW_IMPORTED_DEMO);
    ASSERT_EQ(built.size(), imported.size());
    ASSERT_GT(built.size(), 1000u);
    size_t same = 0, first = built.size();
    for (size_t i = 0; i < built.size(); i++) {
        same += built[i] == imported[i];
        if (built[i] != imported[i] && first == built.size()) first = i;
    }
    EXPECT_EQ(same, built.size()) << "frame " << first << " is the first to differ";
#else
    GTEST_SKIP() << "no walkthrough demo of the built world";
#endif
}

TEST_F(ImportedWalkthrough, EndsWhereTheWalkthroughDoes) {
    EXPECT_EQ(exitCode, 0) << "a tick's state or a frame's pixels differ from the recording";

    std::set<std::string> names;
    for (i32 i = 0; i < Player.inventoryCount; i++) {
        EXPECT_EQ(Player.inventory[i].quantity, 1);
        names.insert(ItemDefinitions.records[Player.inventory[i].item].name);
    }
    const std::set<std::string> expected = {"Bottle of wine", "Coin pouch", "Iron key",  "Rusty key",
                                            "Apple",          "Brass key",  "Старая книга"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Player.heldSlot, -1);
    for (i32 i = 0; i < Entities.count; i++)
        if (Entities.inUse[i] && Entities.records[i].interactionKind == kInteractTake)
            ADD_FAILURE() << "a pickup was left lying: entity " << i;

    ASSERT_EQ(Doors.count, 3);
    for (i32 d = 0; d < Doors.count; d++) {
        EXPECT_EQ(Doors.records[d].open, 1) << d;
        EXPECT_EQ(Doors.records[d].locked, 0) << d;
    }

    EXPECT_EQ(Value("keeper_met"), "yes");
    EXPECT_EQ(Value("keys_told"), "yes");
    EXPECT_EQ(Value("visitor"), "Wanderer");
    EXPECT_EQ(Value("scholar_sent"), "yes");
    EXPECT_EQ(Value("book_told"), "yes");
    std::string roll = Value("roll");
    EXPECT_TRUE(roll.size() == 1 && roll[0] >= '1' && roll[0] <= '6') << roll;
    EXPECT_EQ(Conversation.active, 0);

    const Entity& e = Entities.records[Player.entity];
    EXPECT_NEAR(e.position[0], 0.0f, 0.3f);
    EXPECT_NEAR(e.position[1], 0.0f, 1e-3f) << "on the hall's floor";
    EXPECT_GT(e.position[2], 11.5f);
    EXPECT_LT(e.position[2], 13.0f);
    EXPECT_EQ(Player.groundMaterial, 2) << "wood";
    EXPECT_EQ(Player.dead, 0);
    EXPECT_EQ(e.health, e.maximumHealth);
}

}  // namespace

#else

TEST(ImportedWalkthrough, NotBuilt) { GTEST_SKIP() << "this build has no game or no importer"; }

#endif
