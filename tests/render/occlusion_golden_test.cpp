// Golden frames of a small walled courtyard: the sky through a window, the coronas of the
// lights beyond it, and the F6 view of the coarse buffer.
#include <gtest/gtest.h>

#include <functional>

#include "app/clock.h"
#include "app/settings.h"
#include "game/player.h"
#include "game/state.h"
#include "occlusion_fixture.h"
#include "occlusion_golden.h"
#include "render/tables.h"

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

}  // namespace

// A 160 x 120 screen; the player at the origin looks a little up and to the right at a wall
// six units ahead with a window in it. Beyond the wall: a tower seen through the window, a
// crate wholly hidden by the wall, one flare light in the window and one behind the wall.
class Courtyard : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetTables();
        BuildLightTables();
        screen.Open(160, 120);
        AllocateModel();
        Player = {};
        Player.entity = AllocateEntity();
        Entities.records[Player.entity].yaw = Entities.records[Player.entity].previousYaw = 0.2f;
        Entities.records[Player.entity].pitch = Entities.records[Player.entity].previousPitch = -0.25f;
        CurrentFov = 1.5707964f;
        RenderAlpha = 1;
        LightingEnabled = 0;

        for (i32 f = 0; f < 6; f++) {
            SkyTextures[f] = MakeTexture(32, 32, [f](i32 x, i32 y) {
                // Deep blue, a little lighter toward each face's lower edge, with a tint per
                // face so the seams show, and scattered stars.
                u32 h = Hash((u32)(f * 4096 + y * 32 + x));
                if (h % 23 == 0) return Rgb(26, 26, 22 + (i32)(h >> 8) % 10);
                return Rgb(1 + f, 2 + y / 8, 8 + y / 4);
            });
        }
        CoronaTexture = MakeTexture(32, 32, [](i32, i32) { return Rgb(31, 27, 16); });
        Texture* corona = &Textures.records[CoronaTexture];
        blendMaps.emplace_back(32 * 32);
        corona->blendMap = blendMaps.back().data();
        for (i32 y = 0; y < 32; y++)
            for (i32 x = 0; x < 32; x++) {
                f32 d = sqrtf((f32)((x - 16) * (x - 16) + (y - 16) * (y - 16)));
                corona->blendMap[y * 32 + x] = (u8)(d >= 15.75f ? 0 : (i32)(63.0f * (1.0f - d / 16.0f)));
            }

        ResourceHandle brick = MakeTexture(16, 16, [](i32 x, i32 y) {
            bool mortar = y % 8 == 0 || (x + (y / 8) * 8) % 16 == 0;
            return mortar ? Rgb(12, 11, 10) : Rgb(20, 9, 6 + (x * y) % 3);
        });
        ResourceHandle stone = MakeTexture(8, 8, [](i32 x, i32 y) { return Rgb(14 + (x + y) % 3, 14, 15); });

        // The wall, its window from x -1.5 to 1.5 and y -3.5 to -0.5.
        wall.AddQuad(-12, -8, -1.5f, 3, 6);
        wall.AddQuad(1.5f, -8, 12, 3, 6);
        wall.AddQuad(-1.5f, -8, 1.5f, -3.5f, 6);
        wall.AddQuad(-1.5f, -0.5f, 1.5f, 3, 6);
        Place(wall, brick, 0, 0, 0);
        tower.AddQuad(-1, -9, 1, 3, 0);
        Place(tower, stone, 1.8f, 0, 16);
        crate.AddQuad(-1, -1, 1, 1, 0);
        Place(crate, stone, -5, 0, 10);

        AddFlareLight(0.9f, -2.8f, 14);   // in the window
        AddFlareLight(-5, -2, 14);        // behind the wall: hidden by the depth test
    }
    void TearDown() override {
        screen.Close();
        Settings = DefaultSettings();
        ShowOcclusionBuffer = 0;
        LightingEnabled = 1;
        for (ResourceHandle& h : SkyTextures) h = -1;
        CoronaTexture = -1;
        Player = {};
        ResetTables();
    }
    ResourceHandle MakeTexture(i32 w, i32 h, std::function<u16(i32, i32)> texel) {
        pixelStore.emplace_back((size_t)w * h);
        for (i32 y = 0; y < h; y++)
            for (i32 x = 0; x < w; x++) pixelStore.back()[(size_t)y * w + x] = texel(x, y);
        ResourceHandle handle = AllocateTexture();
        Texture* t = &Textures.records[handle];
        t->width = w;
        t->height = h;
        t->widthF = (f32)w;
        t->heightF = (f32)h;
        t->widthMask = w - 1;
        t->heightMask = h - 1;
        t->widthShift = __builtin_ctz((u32)w);
        t->pixels = pixelStore.back().data();
        t->flags = kTextureTwoSided;
        return handle;
    }
    void Place(OccluderModel& model, ResourceHandle texture, f32 x, f32 y, f32 z) {
        model.Register(texture);
        // Texture coordinates from the position, one repeat per unit.
        for (i32 i = 0; i < (i32)model.positions.size() / 3; i++) {
            model.uvs[i * 2] = model.positions[i * 3] * 0.5f;
            model.uvs[i * 2 + 1] = model.positions[i * 3 + 1] * 0.5f;
        }
        i32 e = AllocateEntity();
        Entity* entity = &Entities.records[e];
        entity->model = model.handle;
        entity->position[0] = entity->previousPosition[0] = x;
        entity->position[1] = entity->previousPosition[1] = y;
        entity->position[2] = entity->previousPosition[2] = z;
        AddUnassignedObject(e);
    }
    void AddFlareLight(f32 x, f32 y, f32 z) {
        i32 index = AddStaticLight();
        Light* light = &StaticLights.records[index];
        light->position[0] = x;
        light->position[1] = y;
        light->position[2] = z;
        light->radius = 0.1f;
        light->flare = 1;
    }
    TestScreen screen;
    OccluderModel wall, tower, crate;
    std::vector<std::vector<u16>> pixelStore;
    std::vector<std::vector<u8>> blendMaps;
};

TEST_F(Courtyard, SkyThroughTheWindow) {
    RenderFrame();
    EXPECT_EQ(CompareWithGolden("occlusion_courtyard_sky"), "");
}

TEST_F(Courtyard, FlaresOfTheLightsBeyondTheWindow) {
    Settings.lightFlares = 1;
    RenderFrame();
    EXPECT_EQ(CompareWithGolden("flare_courtyard"), "");
}

TEST_F(Courtyard, CoarseBufferView) {
    ShowOcclusionBuffer = 1;
    RenderFrame();
    EXPECT_EQ(CompareWithGolden("occlusion_courtyard_f6"), "");
}

// With nothing in the way, looking into an upper corner of the sky cube: three faces meet
// at the centre of the screen.
TEST_F(Courtyard, SkyCubeCorner) {
    UnassignedObjects.count = 0;
    Entities.records[Player.entity].yaw = 0.7853982f;
    Entities.records[Player.entity].pitch = -0.6154797f;
    RenderFrame();
    EXPECT_EQ(CompareWithGolden("sky_cube_corner"), "");
}
