// What the occlusion buffer saves: whole frames of the demo world from a viewpoint where
// the occluders hide most listed objects, with the box test on and with it forced to 0.
//
// The test is forced off at link time (--wrap of IsOccluded), so the frame code measured
// is the game's own. Run from anywhere: the run directory is compiled in (GW_RUN_DIR).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content/resources.h"
#include "core/clock.h"
#include "core/diagnostics.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "game/game.h"
#include "game/player.h"
#include "render/occlusion.h"
#include "render/render.h"
#include "render/visibility.h"
#include "view/view.h"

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

struct Viewpoint {
    const char* name;
    f32 position[3];
    f32 yaw, pitch;
};

static const Viewpoint kViewpoints[] = {
    // In the courtyard west of the house, facing the workshop's outer wall: the house
    // hides most listed objects (the rooms seen through the side window, and every
    // character, door and pickup, which are listed whatever the rooms).
    {"west wall", {-13.0f, 0.0f, 13.0f}, 1.57f, -0.1f},
    // In the library facing the closed door to the hall: the hall's objects and the
    // characters and pickups beyond are hidden by the library's front wall.
    {"library door", {0.0f, 0.0f, 19.0f}, 3.14159f, 0.0f},
};

static void PlaceViewer(const Viewpoint* view) {
    Entity* player = &Entities.records[Player.entity];
    for (i32 k = 0; k < 3; k++) player->position[k] = player->previousPosition[k] = view->position[k];
    player->yaw = player->previousYaw = view->yaw;
    player->pitch = player->previousPitch = view->pitch;
    RenderAlpha = 1.0f;
}

// Arguments: the viewpoint, then 1 for the occlusion test on, 0 for forced off.
static void Frame(benchmark::State& state) {
    const Viewpoint* view = &kViewpoints[state.range(0)];
    OcclusionTestOn = (i32)state.range(1);
    PlaceViewer(view);
    RenderFrame();  // warm the scratch buffers and light caches
    BoxTests = BoxesHidden = 0;
    for (auto _ : state) {
        RenderFrame();
        benchmark::ClobberMemory();
    }
    f64 frames = (f64)state.iterations();
    state.counters["listed"] = (f64)BoxTests / frames;
    state.counters["hidden"] = (f64)BoxesHidden / frames;
    // The work the test takes away, independent of timing noise: the triangles of the
    // listed and of the hidden models.
    f64 triangles = 0, hiddenTriangles = 0;
    for (i32 i = 0; i < DrawList.count; i++) {
        const DrawItem* item = &DrawList.items[i];
        f64 count = (f64)Models.records[Entities.records[item->entity].model].triangleCount;
        triangles += count;
        if (__real__Z10IsOccludedPKf(item->worldBox)) hiddenTriangles += count;
    }
    state.counters["triangles"] = triangles;
    state.counters["hidden_triangles"] = hiddenTriangles;
    state.SetLabel(std::string(view->name) + (OcclusionTestOn ? ", occlusion on" : ", IsOccluded forced to 0"));
}
// The machine is shared: the fastest of the repetitions is the steadiest figure.
static f64 Fastest(const std::vector<f64>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(Frame)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", Fastest);

// The price of the buffer alone at a viewpoint: occluders of every listed object,
// the reduction and clear, and the box tests.
static void OcclusionPasses(benchmark::State& state) {
    OcclusionTestOn = 1;
    PlaceViewer(&kViewpoints[state.range(0)]);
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
BENCHMARK(OcclusionPasses)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ComputeStatistics("min", Fastest);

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
