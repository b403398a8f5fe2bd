// What the occlusion buffer saves: whole frames of the demo world from a viewpoint where
// the occluders hide most listed objects, with the box test on and with it forced to 0.
//
// The test is forced off at link time (--wrap of IsOccluded), so the frame code measured
// is the game's own. Run from anywhere: the run directory is compiled in (GW_RUN_DIR).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/clock.h"
#include "app/diagnostics.h"
#include "app/framebuffer.h"
#include "app/settings.h"
#include "content/resources.h"
#include "game/game.h"
#include "game/player.h"
#include "render/occlusion.h"
#include "render/render.h"
#include "render/visibility.h"

static i32 OcclusionTestOn = 1;
static i64 BoxTests;
static i64 BoxesHidden;

// The linker sends the frame's calls of IsOccluded here (-Wl,--wrap=_Z10IsOccludedPKf).
extern "C" i32 __real__Z10IsOccludedPKf(const f32* box);
extern "C" i32 __wrap__Z10IsOccludedPKf(const f32* box) {
    BoxTests++;
    i32 hidden = OcclusionTestOn ? __real__Z10IsOccludedPKf(box) : 0;
    BoxesHidden += hidden;
    return hidden;
}

// In the courtyard west of the house, facing its west wall with the south-west corner in
// view: the wall hides the rooms' objects and every character, door and pickup (listed
// whatever the rooms), while sky and courtyard still show past the corner.
static const f32 kViewpoint[3] = {-13.0f, 0.0f, 8.0f};
static const f32 kViewYaw = 1.57f;
static const f32 kViewPitch = -0.1f;

static void PlaceViewer(void) {
    Entity* player = &Entities.records[Player.entity];
    for (i32 k = 0; k < 3; k++) player->position[k] = player->previousPosition[k] = kViewpoint[k];
    player->yaw = player->previousYaw = kViewYaw;
    player->pitch = player->previousPitch = kViewPitch;
    RenderAlpha = 1.0f;
}

static void Frame(benchmark::State& state) {
    OcclusionTestOn = (i32)state.range(0);
    PlaceViewer();
    RenderFrame();  // warm the scratch buffers and light caches
    BoxTests = BoxesHidden = 0;
    for (auto _ : state) {
        RenderFrame();
        benchmark::ClobberMemory();
    }
    f64 frames = (f64)state.iterations();
    state.counters["listed"] = (f64)BoxTests / frames;
    state.counters["hidden"] = (f64)BoxesHidden / frames;
    state.SetLabel(OcclusionTestOn ? "occlusion on" : "IsOccluded forced to 0");
}
BENCHMARK(Frame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The price of the buffer alone at the same viewpoint: occluders of every listed object,
// the reduction and clear, and the box tests.
static void OcclusionPasses(benchmark::State& state) {
    OcclusionTestOn = 1;
    PlaceViewer();
    RenderFrame();  // leaves this frame's camera and DrawList in place
    for (auto _ : state) {
        for (i32 i = 0; i < DrawList.count; i++)
            DrawOccluders(Entities.records[DrawList.items[i].entity].model, &DrawList.items[i].pose);
        BuildOcclusionBuffer();
        i32 hidden = 0;
        for (i32 i = 0; i < DrawList.count; i++) hidden += IsOccluded(DrawList.items[i].worldBox);
        benchmark::DoNotOptimize(hidden);
    }
}
BENCHMARK(OcclusionPasses)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    std::error_code error;
    std::filesystem::current_path(GW_RUN_DIR, error);
    if (error) {
        fprintf(stderr, "cannot enter %s\n", GW_RUN_DIR);
        return 1;
    }
    LoadSettings("settings.ini");
    std::vector<u16> pixels((size_t)Settings.screenWidth * (size_t)Settings.screenHeight);
    Framebuffer = pixels.data();
    FramebufferWidth = Settings.screenWidth;
    FramebufferHeight = Settings.screenHeight;
    if (!GameStartup()) {
        fprintf(stderr, "start-up failed:\n%s\n", LastErrorText);
        return 1;
    }
    if (Entities.count < 2) {
        fprintf(stderr, "the world in %s/gloamwick_data has no objects to test\n", GW_RUN_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
