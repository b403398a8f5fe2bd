// Golden frames of the demo world: the sky through a hall window, the courtyard, the
// lanterns' coronas (also from the start) and the F6 view of the coarse buffer.
#include <cmath>

#include "demo_frames.h"
#include "render/camera.h"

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

// The two lanterns by the front door stand far enough in front of their glass that the
// flare's one depth test at the projected centre passes from the start view: with
// LIGHT_FLARES=1 both carry a corona there.
TEST_F(DemoFrames, BothLanternCoronasShowFromTheStart) {
    Frame(0.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<u16> plain = pixels;
    Settings.lightFlares = 1;
    Frame(0.0f, 0.0f, 0.0f, 0.0f);
    i32 lanterns = 0;
    for (i32 i = 0; i < StaticLights.count; i++) {
        const Light& light = StaticLights.records[i];
        // The door's lanterns: flare lights in the courtyard just before the house front.
        if (!light.flare || light.position[2] > 6.0f || fabsf(light.position[0]) > 2.0f) continue;
        lanterns++;
        f32 p[3] = {light.position[0], light.position[1], light.position[2]};
        ASSERT_EQ(ProjectPoint(p), 1);
        size_t at = (size_t)p[1] * (size_t)FramebufferWidth + (size_t)p[0];
        EXPECT_NE(pixels[at], plain[at]) << "no corona at the lantern light x = " << light.position[0];
    }
    EXPECT_EQ(lanterns, 2);
    ExpectGolden("flare_demo_start");
}

TEST_F(DemoFrames, CoarseBufferViewFromTheStart) {
    ShowOcclusionBuffer = 1;
    Frame(0.0f, 0.0f, 0.0f, 0.0f);
    ExpectGolden("occlusion_demo_f6");
}
