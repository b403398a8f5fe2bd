// The demo world loaded once per test binary with the game's own readers, in the order
// game start-up loads them, from the run directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "content/content.h"
#include "dialogue/script.h"
#include "game/player.h"
#include "game/state.h"

inline const char* kSoundNames[] = {
    "door_opening.wav",    "door_closing.wav",    "door_locked.wav",     "door_unlock.wav",
    "pl_step_stone01.wav", "pl_step_stone02.wav", "pl_step_stone03.wav", "pl_step_stone04.wav",
    "pl_step_ground01.wav", "pl_step_ground02.wav", "pl_step_ground03.wav", "pl_step_ground04.wav",
    "pl_step_wood01.wav",  "pl_step_wood02.wav",  "pl_step_wood03.wav",  "pl_step_wood04.wav",
    "pl_step_metal01.wav", "pl_step_metal02.wav", "pl_step_metal03.wav", "pl_step_metal04.wav",
    "pl_step_carpet01.wav", "pl_step_carpet02.wav", "pl_step_carpet03.wav", "pl_step_carpet04.wav",
    "pl_step_ceramic01.wav", "pl_step_ceramic02.wav", "pl_step_ceramic03.wav", "pl_step_ceramic04.wav",
    "pl_land_stone01.wav", "pl_land_ground01.wav", "pl_land_wood01.wav",  "pl_land_metal01.wav",
    "pl_land_carpet01.wav", "pl_land_ceramic01.wav", "pl_hurt01.wav",      "pl_death01.wav",
    "pl_mantle01.wav"};

// The content steps of game start-up, in its order, run from the run directory.
class DemoWorld : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::filesystem::current_path(GW_RUN_DIR);
        ResetTables();
        ResetDialogueTable();
        loaded = Load();
    }

    static bool Load() {
        if (!CreatePlayer()) return false;
        if (!LoadFont(&SystemFont, "gloamwick_data/fonts/font_system.fnt")) return Report("font_system.fnt");
        if (!LoadFont(&DialogueFont, "gloamwick_data/fonts/font_dialogue.fnt")) return Report("font_dialogue.fnt");
        FallbackTexture = AllocateTexture();
        if (FallbackTexture < 0) return false;
        Texture* fallback = &Textures.records[FallbackTexture];
        if (!MakeCheckerTexture(fallback, 64, 64, 8, 0x8000, 0xF81F)) return false;
        fallback->flags = 16;
        RegisterName(kKindTexture, "fallback", FallbackTexture);
        char name[32];
        for (i32 i = 0; i < 6; i++) {
            snprintf(name, sizeof name, "sky_night%02d.png", i + 1);
            SkyTextures[i] = LoadTexture(name);
            if (SkyTextures[i] < 0) return Report(name);
        }
        CoronaTexture = LoadTexture("corona@a.png");
        if (CoronaTexture < 0) return Report("corona@a.png");
        if (AllocateModel() != 0 || AllocateAnimation() != 0) return false;
        for (const char* sound : kSoundNames)
            if (LoadSound(sound) < 0) return Report(sound);
        if (AllocateItemDefinition() != 0) return false;
        if (!LoadDefinitions("gloamwick_data/defs.xml")) return Report("defs.xml");
        if (!LoadScene("gloamwick_data/scene.xml")) return Report("scene.xml");
        portalsLinked = LinkPortals();
        LinkDoorsToPortals();
        return true;
    }

    static bool Report(const char* what) {
        fprintf(stderr, "failed to load %s\n", what);
        return false;
    }

    void SetUp() override { ASSERT_TRUE(loaded) << "the demo world does not load"; }

    static inline bool loaded = false;
    static inline i32 portalsLinked = 0;
};
