// The demo world loaded once per test binary by the game's own start-up, from the run
// directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/diagnostics.h"
#include "app/framebuffer.h"
#include "app/settings.h"
#include "content/content.h"
#include "dialogue/script.h"
#include "game/game.h"
#include "game/player.h"
#include "game/state.h"
#include "render/render.h"

class DemoWorld : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::filesystem::current_path(GW_RUN_DIR);
        ResetTables();
        ResetDialogueTable();
        loaded = Load();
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
};
