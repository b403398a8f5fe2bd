// The demo world loaded once per test binary by the game's own start-up, from the run
// directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/png_file.h"
#include "audio/audio.h"
#include "content/content.h"
#include "core/diagnostics.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "dialogue/dialogue.h"
#include "game/game.h"
#include "game/player.h"
#include "game/state.h"
#include "render/render.h"

// The 37 built-in sound names, in the order start-up loads them.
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

// Writes 16-bit pixels as an 8-bit RGB PNG, to be looked at (our own writer, so the
// Windows build writes them too).
inline void WriteFramePng(const std::string& path, const std::vector<u16>& pixels, i32 width, i32 height) {
    std::vector<u8> rgb((size_t)width * height * 3);
    for (size_t i = 0; i < (size_t)width * height; i++) {
        u16 p = pixels[i];
        u8 c[3] = {(u8)((p >> 10) & 31), (u8)((p >> 5) & 31), (u8)(p & 31)};
        for (i32 k = 0; k < 3; k++) rgb[i * 3 + k] = (u8)((c[k] << 3) | (c[k] >> 2));
    }
    ASSERT_TRUE(WritePngFile(path, width, height, 3, rgb.data())) << path;
}

class DemoWorld : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::filesystem::current_path(GW_RUN_DIR);
        ResetTables();
        ResetDialogueTable();
        loaded = Load();
    }

    // Frees what start-up loaded, so the next suite starts from nothing and nothing leaks.
    static void TearDownTestSuite() {
        FreeLoadedContent();
        ResetDialogueTable();
        for (Font* font : {&SystemFont, &DialogueFont}) {
            free(font->pixels);
            free(font->blendMap);
            *font = {};
        }
        if (DepthBuffer == startupDepth) DepthBuffer = nullptr;
        Assets = RenderAssets{{-1, -1, -1, -1, -1, -1}, -1};  // handed over by start-up
        free(startupDepth);
        startupDepth = nullptr;
        ResetAudio();  // the output start-up opened
    }

    // The game's own start-up, at the size settings.ini asks for.
    static bool Load() {
        LoadSettings("settings.ini");
        static std::vector<u16> pixels;
        pixels.assign((size_t)Settings.screenWidth * (size_t)Settings.screenHeight, 0);
        Framebuffer = pixels.data();
        FramebufferWidth = Settings.screenWidth;
        FramebufferHeight = Settings.screenHeight;
        DepthBuffer = nullptr;
        if (!GameStartup()) return Report(LastErrorText);
        startupDepth = DepthBuffer;
        // The framebuffer is the frame tests' own to set up.
        Framebuffer = nullptr;
        return true;
    }

    static bool Report(const char* what) {
        fprintf(stderr, "failed to load %s\n", what);
        return false;
    }

    void SetUp() override { ASSERT_TRUE(loaded) << "the demo world does not load"; }

    static inline bool loaded = false;
    static inline f32* startupDepth = nullptr;
};
