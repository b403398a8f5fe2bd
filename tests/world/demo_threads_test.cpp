// Demo-world frames drawn in screen bands by several threads are the single-threaded frames,
// byte for byte: colour and depth, with every rendering switch that changes the span fill,
// with the wire frame (2D lines and the skeletons' circles noted among the triangles) and
// with flares, whatever the depth buffer held before the frame (the bands clear it).
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "demo_world.h"
#include "game/state.h"
#include "render/bands.h"
#include "render/occlusion.h"
#include "render/render.h"
#include "render/simd.h"
#include "render/tables.h"
#include "render/visibility.h"
#include "view/view.h"

namespace {

struct ThreadView {
    const char* name;
    f32 x, y, z;  // eye
    f32 yaw, pitch;  // radians
};

// The courtyard with the sky, and rooms whose translucent and two-sided surfaces, doorways
// and near geometry cross many band edges.
const ThreadView kViews[] = {
    {"courtyard", 0.0f, -1.75f, -2.0f, 0.0f, -0.2f},
    {"courtyard_sky_corner", 0.0f, -1.75f, 0.0f, 0.785f, -0.96f},
    {"hall", 0.0f, -1.75f, 9.0f, 0.3f, 0.05f},
    {"workshop_grate", -5.0f, -1.75f, 9.0f, -1.9f, 0.1f},
    {"kitchen", 3.8f, -1.75f, 7.0f, 0.7f, 0.09f},
    {"library_platform", -2.3f, -2.95f, 19.3f, 2.6f, 0.26f},
    {"keeper", -0.6f, -1.75f, 8.2f, -0.349f, 0.14f},  // a skeleton in the wire frame
};

struct Switches {
    const char* name;
    i32 filtered, lightDither, flares, wireframe;
};

const Switches kSwitches[] = {
    {"defaults", 0, 0, 0, 0},
    {"filtered and dithered", 1, 1, 0, 0},
    {"flares", 0, 0, 1, 0},
    {"wire frame", 0, 0, 0, 1},
};

class DemoThreads : public DemoWorld {
protected:
    void SetUp() override {
        DemoWorld::SetUp();
        saved = Settings;
        savedWireframe = Wireframe;
        for (i32 d = 0; d < Doors.count; d++) {
            Entity& e = Entities.records[Doors.records[d].entity];
            e.yaw = e.previousYaw = Doors.records[d].closedYaw + 1.3962634f;
        }
    }
    void TearDown() override {
        Settings = saved;
        Wireframe = savedWireframe;
        for (i32 d = 0; d < Doors.count; d++) {
            Entity& e = Entities.records[Doors.records[d].entity];
            e.yaw = e.previousYaw = Doors.records[d].closedYaw;
        }
        Framebuffer = nullptr;
        DepthBuffer = startupDepth;
    }

    // One frame at the view with the given thread count; the framebuffer starts from the
    // same noise each time, since pixels nothing draws keep what they held. The depth buffer
    // starts empty, or with near depths that would hide every surface were they kept.
    void Draw(const ThreadView& view, i32 threads, std::vector<u16>* pixels, std::vector<f32>* depth,
              bool staleDepth = false) {
        const i32 width = 640, height = 480;
        pixels->assign((size_t)width * height, 0);
        for (size_t i = 0; i < pixels->size(); i++) (*pixels)[i] = (u16)(i * 2654435761u >> 13);
        depth->assign((size_t)width * height, 0.0f);
        if (staleDepth)
            for (size_t i = 0; i < depth->size(); i++) (*depth)[i] = 1000.0f + (f32)(i * 2654435761u >> 20);
        Framebuffer = pixels->data();
        FramebufferWidth = width;
        FramebufferHeight = height;
        DepthBuffer = depth->data();
        ASSERT_TRUE(InitOcclusion());
        BuildLightTables();
        CurrentFov = 90.0f * 0.017453292f;
        RenderAlpha = 1.0f;
        GameTime = 2.0f;
        WallClock = 1.25;
        Settings.renderThreads = threads;
        Entity& player = Entities.records[Player.entity];
        f32 eye[3] = {view.x, view.y, view.z};
        for (i32 k = 0; k < 3; k++) player.position[k] = player.previousPosition[k] = eye[k];
        player.yaw = player.previousYaw = view.yaw;
        player.pitch = player.previousPitch = view.pitch;
        Player.cameraHeight = Player.previousCameraHeight = 0.0f;
        RenderFrame();
    }

    static void UseSwitches(const Switches& s) {
        Settings.textureInterpolation = s.filtered;
        Settings.lightDithering = s.lightDither;
        Settings.lightFlares = s.flares;
        Wireframe = s.wireframe;
    }

    GameSettings saved;
    i32 savedWireframe;
};

TEST_F(DemoThreads, BandedFramesEqualTheSingleThreadedFrame) {
    for (const Switches& s : kSwitches) {
        UseSwitches(s);
        for (const ThreadView& view : kViews) {
            std::vector<u16> single, banded;
            std::vector<f32> singleDepth, bandedDepth;
            Draw(view, 1, &single, &singleDepth);
            size_t drawn = 0;
            for (u16 p : single) drawn += (p & 0x8000) != 0;
            EXPECT_GT(drawn, single.size() * 3 / 4) << view.name << ": the frame is not drawn";
            // 0: one thread per core, as the game starts by default.
            for (i32 threads : {1, 2, 3, 8, 0}) {
                // Each from a stale depth buffer, the reference from an empty one.
                Draw(view, threads, &banded, &bandedDepth, true);
                if (threads > 0) {
                    EXPECT_EQ(RenderThreadCount(), threads);
                }
                EXPECT_TRUE(banded == single) << view.name << ", " << s.name << ", " << threads << " threads";
                EXPECT_EQ(memcmp(bandedDepth.data(), singleDepth.data(), sizeof(f32) * singleDepth.size()), 0)
                    << view.name << ", " << s.name << ", " << threads << " threads";
            }
        }
    }
}

// The occluders noted through the frame and filled in bands of rows by any number of threads
// give the coarse buffer of filling them at once into a clear raster, and leave the raster
// clear, whatever the DepthBuffer held before.
TEST_F(DemoThreads, NotedOccludersGiveTheCoarseBufferOfFillingThemAtOnce) {
    const size_t rasterFloats = (size_t)(640 / 2) * (480 / 2);
    size_t covered = 0, cellsSeen = 0;
    for (const ThreadView& view : kViews) {
        std::vector<u16> pixels;
        std::vector<f32> depth;
        Draw(view, 1, &pixels, &depth);  // the view's camera and draw list
        const size_t cells = (size_t)OcclusionCoarseWidth * (size_t)OcclusionCoarseHeight;
        std::fill(depth.begin(), depth.begin() + (long)rasterFloats, 0.0f);
        for (i32 i = 0; i < DrawList.count; i++)
            DrawOccluders(Entities.records[DrawList.items[i].entity].model, &DrawList.items[i].pose);
        BuildOcclusionBuffer();
        std::vector<f32> expected(OcclusionCoarse, OcclusionCoarse + cells);
        for (f32 v : expected) covered += v != 0.0f;
        cellsSeen += cells;
        for (i32 threads : {1, 2, 3, 8}) {
            Settings.renderThreads = threads;
            for (size_t i = 0; i < depth.size(); i++) depth[i] = 1000.0f + (f32)(i * 2654435761u >> 20);
            std::fill(OcclusionCoarse, OcclusionCoarse + cells, -1.0f);
            const std::vector<f32> stale = depth;
            NoteOccluders();
            for (i32 i = 0; i < DrawList.count; i++)
                DrawOccluders(Entities.records[DrawList.items[i].entity].model, &DrawList.items[i].pose);
            EXPECT_TRUE(depth == stale) << view.name << ": noting drew into the raster";
            BuildOcclusionBuffer();
            EXPECT_TRUE(std::vector<f32>(OcclusionCoarse, OcclusionCoarse + cells) == expected)
                << view.name << ", " << threads << " threads";
            for (size_t i = 0; i < rasterFloats; i++)
                ASSERT_EQ(depth[i], 0.0f) << view.name << ", " << threads << " threads, float " << i;
            EXPECT_EQ(memcmp(depth.data() + rasterFloats, stale.data() + rasterFloats,
                             sizeof(f32) * (depth.size() - rasterFloats)),
                      0)
                << view.name << ": floats past the raster were touched";
        }
    }
    // Walls fill a good part of the views, so that the comparison means something.
    EXPECT_GT(covered, cellsSeen / 4) << "too few occluded cells to compare";
}

// The count a banded pass uses: RENDER_THREADS as given, 0 one per core within the cap.
TEST_F(DemoThreads, ThreadCountFollowsTheSetting) {
    const struct {
        i32 setting, lowest, highest;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {8, 8, 8}, {0, 1, kMaxRenderThreads}, {1000, 64, 64}};
    for (const auto& c : cases) {
        Settings.renderThreads = c.setting;
        EXPECT_GE(RenderThreadCount(), c.lowest) << c.setting;
        EXPECT_LE(RenderThreadCount(), c.highest) << c.setting;
    }
}

// Every vector level draws the frames of the baseline level, byte for byte, single-threaded
// and in bands, with each switch that changes the span fill.
TEST_F(DemoThreads, VectorLevelsDrawTheBaselineFrames) {
    if (BestRenderSimd() < kSimdAvx2) GTEST_SKIP() << "no AVX2 on this processor";
    const i32 savedSimd = RenderSimd;
    for (const Switches& s : kSwitches) {
        UseSwitches(s);
        for (const ThreadView& view : kViews) {
            for (i32 threads : {1, 3}) {
                std::vector<u16> base, wide;
                std::vector<f32> baseDepth, wideDepth;
                RenderSimd = kSimdBaseline;
                Draw(view, threads, &base, &baseDepth);
                RenderSimd = kSimdAvx2;
                Draw(view, threads, &wide, &wideDepth);
                EXPECT_TRUE(wide == base) << view.name << ", " << s.name << ", " << threads << " threads";
                EXPECT_EQ(memcmp(wideDepth.data(), baseDepth.data(), sizeof(f32) * baseDepth.size()), 0)
                    << view.name << ", " << s.name << ", " << threads << " threads";
            }
        }
    }
    RenderSimd = savedSimd;
}

}  // namespace
