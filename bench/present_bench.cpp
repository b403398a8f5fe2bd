// The SDL backend's present step, path by path: a 640 x 480 x1r5g5b5 frame shown at
// scale 1, 1.5 and 2 through the window surface (our conversion and stretch), the window
// surface as SDL sets it up by default, SDL's first-choice renderer (what the game used
// to present through) and each of SDL's render drivers with a streaming texture.
// CPU is the whole process's (renderers may draw on threads of their own); an X server
// spends time of its own on top. Runs on SDL's offscreen driver unless SDL_VIDEODRIVER
// says otherwise; for the figures that matter, run it in an X server:
//   xvfb-run -s "-screen 0 1920x1200x24" env SDL_VIDEODRIVER=x11 build/bench/bench_present
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_present.h"

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;

struct Variant {
    std::string name;
    SdlPresentChoice choice;
    f32 scale;
};

i64 QuietWindow(u32 message, u64 wParam, i64 lParam) {
    return message == WM_CREATE ? 0 : PlatformDefaultWindowProc(message, wParam, lParam);
}

const Variant* gOpen;  // the variant whose window is up

// A fresh SDL video and a shown window of the variant's size, or the reason it failed.
std::string Open(const Variant& variant) {
    if (gOpen == &variant) return "";
    if (gOpen) {
        PlatformDestroyWindow();
        SdlQuitVideo();
        gOpen = nullptr;
    }
    if (!PlatformInit()) return PlatformErrorText();
    SdlChoosePresentation(variant.choice);
    i32 width = (i32)((f32)kWidth * variant.scale), height = (i32)((f32)kHeight * variant.scale);
    if (!PlatformCreateWindow("bench", width, height, QuietWindow)) return PlatformErrorText();
    PlatformShowWindow();
    // Let the window be mapped before timing what reaches it.
    for (i32 i = 0; i < 20; i++) {
        PlatformMessage message;
        while (PlatformPeekMessage(&message)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    gOpen = &variant;
    return "";
}

void Present(benchmark::State& state, const Variant* variant) {
    std::string failure = Open(*variant);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    std::vector<u16> frame((size_t)kWidth * kHeight);
    for (i32 i = 0; i < kWidth * kHeight; i++) frame[(size_t)i] = (u16)(i * 2654435761u);
    for (auto _ : state) PlatformPresent(frame.data(), kWidth, kHeight, variant->scale);
    state.SetLabel(SdlPresentDescription());
    state.counters["frames/s"] = benchmark::Counter((f64)state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::vector<Variant> paths = {
        {"surface", {kPresentSurface, nullptr}, 1.0f},
        {"surface_sdl_default", {kPresentSurfaceDefault, nullptr}, 1.0f},
        {"renderer_first_choice", {kPresentRenderer, nullptr}, 1.0f},
    };
    // The driver list is known once SDL's video is up.
    if (PlatformInit()) {
        static std::vector<std::string> drivers;
        for (i32 i = 0; i < SdlRenderDriverCount(); i++) drivers.push_back(SdlRenderDriverName(i));
        for (const std::string& driver : drivers)
            paths.push_back({"renderer_" + driver, {kPresentRenderer, driver.c_str()}, 1.0f});
        SdlQuitVideo();
    }
    static std::vector<Variant> variants;
    for (const Variant& path : paths)
        for (f32 scale : {1.0f, 1.5f, 2.0f}) variants.push_back({path.name, path.choice, scale});
    for (const Variant& variant : variants) {
        char name[96];
        snprintf(name, sizeof name, "Present/%s/scale:%.1f", variant.name.c_str(), (double)variant.scale);
        benchmark::RegisterBenchmark(name, Present, &variant)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
