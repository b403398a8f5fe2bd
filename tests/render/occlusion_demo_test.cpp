// Golden frames of the demo world: the sky through a hall window, the courtyard, the
// lanterns' coronas and the F6 view of the coarse buffer.
#include "demo_frames.h"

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
