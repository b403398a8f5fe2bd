// The demo world through the game's own start-up for golden frames: the shared fixture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../world/demo_world.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "game/player.h"
#include "game/state.h"
#include "render/models.h"
#include "render/render.h"
#include "render_fixture.h"
#include "view/view.h"

// The demo world through the game's own start-up, at the size settings.ini asks for; one
// frame from each viewpoint with the game clock stopped and the debug text off.
class DemoFrames : public DemoWorld {
  protected:
    static void SetUpTestSuite() {
        previous = std::filesystem::current_path();
        DemoWorld::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        DemoWorld::TearDownTestSuite();
        std::filesystem::current_path(previous);
        // Leave the shared state as the fixture tests expect it.
        UseScreen(8, 8);
    }
    void SetUp() override {
        DemoWorld::SetUp();
        pixels.assign((size_t)Settings.screenWidth * (size_t)Settings.screenHeight, 0);
        Framebuffer = pixels.data();
        // Whatever a test before left switched, these frames start as the game does.
        LoadSettings("settings.ini");
        LightingEnabled = 1, Wireframe = 0, ShowColliders = 0, ShowAreasAndPortals = 0;
        ShowLuts = 0, VisibilityUpdate = 1;
        ShowDebugInfo = 0;
        ShowOcclusionBuffer = 0;
        Settings.lightFlares = 0;
        GameTime = 0.0f;
        WallClock = 0.0;
        RenderAlpha = 1.0f;
        // At GameTime 0 a readout ending at 0 would still be drawn (in black).
        HealthShownUntil = -1.0f;
        // Static light is cached at an entity's first drawing (in an animated pose): each
        // frame starts from none, whatever ran before it.
        ResetLightCache();
    }
    void TearDown() override {
        HealthShownUntil = 0.0f;
        Framebuffer = nullptr;
    }
    void Frame(f32 x, f32 z, f32 yaw, f32 pitch) {
        PlacePlayer(x, 0.0f, z, yaw, pitch);
        RenderFrame();
    }
    static void ExpectGolden(const char* name) {
        std::string problem = CompareWithGolden(name);
        EXPECT_TRUE(problem.empty()) << problem;
    }
    static inline std::filesystem::path previous;
    std::vector<u16> pixels;
};

