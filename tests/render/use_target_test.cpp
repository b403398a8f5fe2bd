// The entity under the crosshair drawn with its pulsing light, whatever the lighting.
#include <gtest/gtest.h>

#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "game/player.h"
#include "game/state.h"
#include "render/render.h"
#include "render_fixture.h"
#include "view/view.h"

namespace {

// A white square 3 ahead of the eye, filling the middle of the picture.
i32 AddSquare(ResourceHandle texture) {
    ModelBuilder b;
    b.UseTexture(texture);
    const f32 corners[4][3] = {{-1, -1, 3}, {1, -1, 3}, {1, 1, 3}, {-1, 1, 3}};
    const f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const f32 facing[3] = {0, 0, -1};
    b.Quad(corners, uv, facing);
    i32 e = AddEntity(b.Finish(), 0, 0, 0);
    AddUnassignedObject(e);
    return e;
}

u16 White(i32, i32) { return 0xFFFF; }

// The centre pixel of a frame of a square at a fixed darkness, or pulsing as the target.
u16 CentreOfSquare(f32 fixedDarkness, bool target, f32 sinceTarget, i32 lighting) {
    UseScreen(32, 32);
    PlacePlayer(0, 1.75f, 0, 0, 0);
    LightingEnabled = lighting;
    ResourceHandle texture =
        target ? MakeTexture(8, 8, White) : MakeTexture(8, 8, White, kTextureFixedLight, 0, fixedDarkness);
    i32 square = AddSquare(texture);
    Player.useTarget = target ? square : -1;
    Player.useTargetSince = 5.0f;
    GameTime = 5.0f + sinceTarget;
    RenderFrame();
    return Framebuffer[16 * 32 + 16];
}

TEST(UseTargetPulse, RunsFromPointFourToPointEightAndBackInOnePointSixSeconds) {
    struct Case {
        f32 since;
        f32 darkness;
    } cases[] = {{0.0f, 0.4f}, {0.4f, 0.6f}, {0.8f, 0.8f}, {1.2f, 0.6f}, {1.6f, 0.4f}, {2.0f, 0.6f}};
    for (i32 lighting : {1, 0}) {
        for (const Case& c : cases) {
            u16 expected = CentreOfSquare(c.darkness, false, 0.0f, lighting);
            EXPECT_EQ(CentreOfSquare(0.0f, true, c.since, lighting), expected)
                << c.since << " s after it became the target, lighting " << lighting;
        }
    }
    // The pulse is visible: a dark and a light phase differ.
    EXPECT_NE(CentreOfSquare(0.0f, true, 0.0f, 1), CentreOfSquare(0.0f, true, 0.8f, 1));
    RestoreDefaults();
    Player.useTarget = -1;
}

}  // namespace
