// Golden frames of a small walled courtyard: the sky through a window, the coronas of the
// lights beyond it, and the F6 view of the coarse buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/clock.h"
#include "core/settings.h"
#include "game/player.h"
#include "game/state.h"
#include "occlusion_fixture.h"
#include "render/render.h"
#include "view/view.h"

namespace {

u32 Hash(u32 x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

u16 Rgb(i32 r, i32 g, i32 b) { return (u16)(0x8000 | r << 10 | g << 5 | b); }

// Deep blue, lighter toward each face's lower edge, a tint per face so that the seams show,
// and scattered stars.
template <i32 F>
u16 SkyTexel(i32 x, i32 y) {
    u32 h = Hash((u32)(F * 4096 + y * 32 + x));
    if (h % 23 == 0) return Rgb(26, 26, 22 + (i32)(h >> 8) % 10);
    return Rgb(1 + F, 2 + y / 8, 8 + y / 4);
}

u16 BrickTexel(i32 x, i32 y) {
    bool mortar = y % 8 == 0 || (x + (y / 8) * 8) % 16 == 0;
    return mortar ? Rgb(12, 11, 10) : Rgb(20, 9, 6 + (x * y) % 3);
}

u16 StoneTexel(i32 x, i32 y) { return Rgb(14 + (x + y) % 3, 14, 15); }

void ExpectGolden(const char* name) {
    std::string problem = CompareWithGolden(name);
    EXPECT_TRUE(problem.empty()) << problem;
}

}  // namespace

// A 160 x 120 screen, fully lit; the player's eye at the origin looks a little up and to
// the right at a wall six units ahead with a window in it. Beyond the wall: a tower seen
// through the window, a crate wholly hidden by the wall, one flare light in the window
// and one behind the wall.
class Courtyard : public ::testing::Test {
  protected:
    void SetUp() override {
        UseScreen(160, 120);
        LightingEnabled = 0;
        PlacePlayer(0, 1.75f, 0, 0.2f, -0.25f);
        const TexelFill faces[6] = {SkyTexel<0>, SkyTexel<1>, SkyTexel<2>, SkyTexel<3>, SkyTexel<4>, SkyTexel<5>};
        for (i32 f = 0; f < 6; f++) Assets.skyTextures[f] = MakeTexture(32, 32, faces[f]);

        Assets.coronaTexture = MakeTexture(32, 32, [](i32, i32) { return Rgb(31, 27, 16); }, kTextureBlendMap);
        Texture* corona = &Textures.records[Assets.coronaTexture];
        corona->blendMap = (u8*)FixtureAlloc(32 * 32);
        for (i32 y = 0; y < 32; y++)
            for (i32 x = 0; x < 32; x++) {
                f32 d = sqrtf((f32)((x - 16) * (x - 16) + (y - 16) * (y - 16)));
                corona->blendMap[y * 32 + x] = (u8)(d >= 15.75f ? 0 : (i32)(63.0f * (1.0f - d / 16.0f)));
            }

        // The wall, its window from x -1.5 to 1.5 and y -3.5 to -0.5.
        ModelBuilder wall, tower, crate;
        wall.UseTexture(MakeTexture(16, 16, BrickTexel));
        AddWall(&wall, -12, -8, -1.5f, 3, 6);
        AddWall(&wall, 1.5f, -8, 12, 3, 6);
        AddWall(&wall, -1.5f, -8, 1.5f, -3.5f, 6);
        AddWall(&wall, -1.5f, -0.5f, 1.5f, 3, 6);
        AddUnassignedObject(AddEntity(FinishOccluder(&wall, true), 0, 0, 0));
        ResourceHandle stone = MakeTexture(8, 8, StoneTexel);
        tower.UseTexture(stone);
        AddWall(&tower, -1, -9, 1, 3, 0);
        AddUnassignedObject(AddEntity(FinishOccluder(&tower, true), 1.8f, 0, 16));
        crate.UseTexture(stone);
        AddWall(&crate, -1, -1, 1, 1, 0);
        AddUnassignedObject(AddEntity(FinishOccluder(&crate, true), -5, 0, 10));

        i32 inWindow = AddLight(0.9f, -2.8f, 14, 0.1f, 1, 0);
        i32 behindWall = AddLight(-5, -2, 14, 0.1f, 1, 0);
        StaticLights.records[inWindow].flare = StaticLights.records[behindWall].flare = 1;
    }
    void TearDown() override {
        ResetTables();
        RestoreDefaults();
    }
};

TEST_F(Courtyard, SkyThroughTheWindow) {
    RenderFrame();
    ExpectGolden("occlusion_courtyard_sky");
}

TEST_F(Courtyard, FlaresOfTheLightsBeyondTheWindow) {
    Settings.lightFlares = 1;
    RenderFrame();
    ExpectGolden("flare_courtyard");
}

TEST_F(Courtyard, CoarseBufferView) {
    ShowOcclusionBuffer = 1;
    RenderFrame();
    ExpectGolden("occlusion_courtyard_f6");
}

// With nothing in the way, looking into an upper corner of the sky cube: three faces meet
// at the centre of the screen.
TEST_F(Courtyard, SkyCubeCorner) {
    UnassignedObjects.count = 0;
    Entities.records[Player.entity].yaw = 0.7853982f;
    Entities.records[Player.entity].pitch = -0.6154797f;
    RenderFrame();
    ExpectGolden("sky_cube_corner");
}
