// Fill rate of the triangle rasterizer at 640 x 480 and whole frames of the fixture room.
// Run: build/bench/bench_render. The pixels/s counters are the figures to compare.
#include <benchmark/benchmark.h>

#include "content/resources.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "game/state.h"
#include "occlusion_fixture.h"
#include "render/rasterizer.h"
#include "render/render.h"
#include "render/simd.h"
#include "render/sky.h"
#include "render_fixture.h"
#include "view/view.h"

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;

u16 Pattern(i32 x, i32 y) { return (u16)(0x8000 | ((x * 5) & 31) << 10 | ((y * 3) & 31) << 5 | ((x ^ y) & 31)); }

// Two triangles covering the whole screen, textured with perspective (the far side at twice
// the depth) and a darkness gradient; the depth buffer is cleared before each pass so that
// every pixel passes the test and is shaded.
void FullScreenQuads(benchmark::State& state, u8 blend, i32 filtered) {
    UseScreen(kWidth, kHeight);
    ResourceHandle h = MakeTexture(64, 64, Pattern);
    const Texture* texture = &Textures.records[h];
    Settings.textureInterpolation = filtered;
    const f32 w = (f32)kWidth, hgt = (f32)kHeight;
    RasterVertex a = {0, 0, 1.0f, 0, 0, 0.0f};
    RasterVertex b = {w, 0, 2.0f, 6, 0, 0.5f};
    RasterVertex c = {w, hgt, 2.0f, 6, 5, 0.7f};
    RasterVertex d = {0, hgt, 1.0f, 0, 5, 0.2f};
    const size_t pixels = (size_t)kWidth * (size_t)kHeight;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < pixels; i++) DepthBuffer[i] = 0.0f;
        state.ResumeTiming();
        DrawTriangle(texture, 40, blend, &a, &b, &c);
        DrawTriangle(texture, 40, blend, &a, &c, &d);
        benchmark::DoNotOptimize(Framebuffer[pixels / 2]);
    }
    state.counters["pixels/s"] =
        benchmark::Counter((f64)pixels * (f64)state.iterations(), benchmark::Counter::kIsRate);
}

// Argument: the vector level (0 baseline, 1 AVX2 where the processor has it).
void BM_FillOpaque(benchmark::State& state) {
    const i32 saved = RenderSimd;
    RenderSimd = state.range(0) ? BestRenderSimd() : kSimdBaseline;
    FullScreenQuads(state, 0, 0);
    RenderSimd = saved;
}
void BM_FillOpaqueFiltered(benchmark::State& state) { FullScreenQuads(state, 0, 1); }
void BM_FillTranslucent(benchmark::State& state) { FullScreenQuads(state, 32, 0); }
void BM_FillTranslucentFiltered(benchmark::State& state) { FullScreenQuads(state, 32, 1); }

void BM_RenderFrameRoom(benchmark::State& state) {
    UseScreen(kWidth, kHeight);
    BuildRoomScene();
    for (auto _ : state) RenderFrame();
    state.counters["frames/s"] = benchmark::Counter((f64)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["pixels/s"] = benchmark::Counter((f64)kWidth * kHeight * (f64)state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

// The same frame with the debug text (in the fixture font) and then with every debug view
// on as well: wireframe and skeletons, colliders and contacts, areas and portals, tables.
void DebugViewsFrame(benchmark::State& state, i32 everyView) {
    UseScreen(kWidth, kHeight);
    BuildPatternFont(&SystemFont);
    BuildRoomScene();
    ShowDebugInfo = 1;
    if (everyView) Wireframe = ShowColliders = ShowAreasAndPortals = ShowLuts = 1;
    for (auto _ : state) RenderFrame();
    state.counters["frames/s"] = benchmark::Counter((f64)state.iterations(), benchmark::Counter::kIsRate);
    RestoreDefaults();
}
void BM_RenderFrameRoomDebugText(benchmark::State& state) { DebugViewsFrame(state, 0); }
void BM_RenderFrameRoomEveryDebugView(benchmark::State& state) { DebugViewsFrame(state, 1); }

// The sky over a 1920 x 1080 screen at the level of the first argument, after the models
// (emptyOnly, the second argument): they cover the screen below a wavy horizon, so that
// block rows are wholly sky, wholly model or mixed.
void BM_Sky(benchmark::State& state) {
    const i32 w = 1920, h = 1080;
    UseScreen(w, h);
    for (i32 f = 0; f < 6; f++) Assets.skyTextures[f] = MakeTexture(512, 512, Pattern);
    AimCamera(0, 0, 0, 0.7f, -0.3f);
    i32 emptyOnly = (i32)state.range(1);
    for (i32 y = 0; y < h; y++)
        for (i32 x = 0; x < w; x++)
            DepthAt(x, y) = emptyOnly && y > h / 2 + (i32)(120.0f * sinf((f32)x * 0.01f)) ? 0.5f : 0.0f;
    i32 saved = RenderSimd;
    if (state.range(0) > BestRenderSimd()) {
        state.SkipWithError("level not available");
        return;
    }
    RenderSimd = (i32)state.range(0);
    for (auto _ : state) {
        DrawSkyRows(0, h, emptyOnly);
        benchmark::DoNotOptimize(Framebuffer[w * 8]);
    }
    RenderSimd = saved;
    state.counters["pixels/s"] = benchmark::Counter((f64)w * h * (f64)state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_FillOpaque)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillOpaqueFiltered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTranslucent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTranslucentFiltered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrameRoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrameRoomDebugText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrameRoomEveryDebugView)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Sky)->ArgsProduct({{kSimdBaseline, kSimdAvx2}, {0, 1}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
