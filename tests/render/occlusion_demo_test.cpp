// Golden frames of the demo world: the sky through a hall window, the courtyard, the
// lanterns' coronas and the F6 view of the coarse buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../demo/demo_world.h"
#include "app/clock.h"
#include "app/framebuffer.h"
#include "app/settings.h"
#include "game/player.h"
#include "game/state.h"
#include "render/render.h"
#include "render_fixture.h"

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
        ShowDebugInfo = 0;
        ShowOcclusionBuffer = 0;
        Settings.lightFlares = 0;
        GameTime = 0.0f;
        WallClock = 0.0;
        RenderAlpha = 1.0f;
        // At GameTime 0 a readout ending at 0 would still be drawn (in black).
        HealthShownUntil = -1.0f;
    }
    void TearDown() override { Framebuffer = nullptr; }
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

TEST_F(DemoFrames, SkyThroughTheHallWindow) {
    // Close to the east window of the hall, looking out and a little up over the courtyard
    // wall.
    Frame(2.0f, 7.3f, 3.14159f, -0.2f);
    ExpectGolden("sky_demo_hall_window");
}

TEST_F(DemoFrames, CourtyardFromTheStart) {
    Frame(0.0f, 0.0f, 0.0f, 0.0f);
    ExpectGolden("sky_demo_courtyard");
}

TEST_F(DemoFrames, LanternCoronas) {
    Settings.lightFlares = 1;
    Frame(-2.5f, 2.0f, 0.5f, -0.2f);
    ExpectGolden("flare_demo_lanterns");
}

TEST_F(DemoFrames, CoarseBufferViewFromTheStart) {
    ShowOcclusionBuffer = 1;
    Frame(0.0f, 0.0f, 0.0f, 0.0f);
    ExpectGolden("occlusion_demo_f6");
}
