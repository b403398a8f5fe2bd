// Whole frames of the demo world timed along camera paths: the game is started headless as
// it starts (settings.ini, a framebuffer of the asked size, GameStartup), then RenderFrame
// is timed at every pose of each path file.
//
// Run: build/bench/bench_paths [--size WxH] [--threads N] [--repeat R] [--png DIR] [--settings FILE] [--hashes] [--simd baseline|avx2] [--wireframe] PATH...
//   A path file holds one eye pose a line, "x y z yaw pitch" (world units, radians); lines
//   starting with '#' and blank lines are skipped. Every path is drawn once untimed (light
//   caches, scratch buffers), then R times timed (default 1); the figures are over all
//   timed frames; best_mean_ms is the mean over the poses of each pose's fastest frame,
//   steadier than the median on a busy machine for comparing two builds. --threads sets
//   RENDER_THREADS (default: the value settings.ini gives).
//   --png writes the last frame of each path to DIR/<path>_<size>.png to be looked at.
//   --settings FILE reads FILE instead of the run directory's settings.ini (the switches
//   TEXTURE_INTERPOLATION, LIGHT_DITHERING, LIGHT_FLARES).
//   --hashes prints a hash of every timed frame's pixels ("hash: PATH INDEX HEX"), so that
//   two builds can be shown to draw the same pictures along the paths; the F1 text panel,
//   which shows the build date, is then switched off.
//   --simd chooses the vector loops (default: the best the processor has; avx2 falls back
//   to the baseline where the processor lacks it).
//   --wireframe turns on the F2 view (the edges of every world triangle and the skeletons
//   drawn among the models), whose 2D lines fall inside the banded pass.
// Output, one line per path for scripts:
//   result: path=walk size=640x480 threads=1 frames=329 median_ms=.. p95_ms=.. mean_ms=.. mpx_per_s=..
// The doors stand open (the walk passes through them); time and lights stay at start-up.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "content/resources.h"
#include "core/clock.h"
#include "core/diagnostics.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "game/game.h"
#include "game/player.h"
#include "game/state.h"
#include "render/render.h"
#include "render/simd.h"
#include "view/view.h"

#include "eye_path.h"

namespace {

void WritePng(const std::string& path) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, FramebufferWidth, FramebufferHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<u8> row((size_t)FramebufferWidth * 3);
    for (i32 y = 0; y < FramebufferHeight; y++) {
        for (i32 x = 0; x < FramebufferWidth; x++) {
            u16 p = Framebuffer[(size_t)y * FramebufferWidth + x];
            u8 c[3] = {(u8)((p >> 10) & 31), (u8)((p >> 5) & 31), (u8)(p & 31)};
            for (i32 k = 0; k < 3; k++) row[(size_t)x * 3 + k] = (u8)((c[k] << 3) | (c[k] >> 2));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
}

f64 Percentile(std::vector<f64> v, f64 q) {
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(q * (f64)(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

int Usage(void) {
    fprintf(stderr, "usage: bench_paths [--size WxH] [--threads N] [--repeat R] [--png DIR] [--settings FILE] [--hashes] [--simd baseline|avx2] [--wireframe] PATH...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    i32 width = 0, height = 0, threads = -1, repeat = 1;
    std::string pngDir;
    bool hashes = false, wireframe = false;
    std::string settingsFile = "settings.ini";
    std::vector<std::string> paths;
    for (i32 i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--size") && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 8 || height < 8) return Usage();
        } else if (!strcmp(argv[i], "--threads") && i + 1 < argc) {
            threads = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--repeat") && i + 1 < argc) {
            repeat = std::max(1, atoi(argv[++i]));
        } else if (!strcmp(argv[i], "--png") && i + 1 < argc) {
            pngDir = std::filesystem::absolute(argv[++i]).string();
        } else if (!strcmp(argv[i], "--settings") && i + 1 < argc) {
            settingsFile = std::filesystem::absolute(argv[++i]).string();
        } else if (!strcmp(argv[i], "--hashes")) {
            hashes = true;
        } else if (!strcmp(argv[i], "--wireframe")) {
            wireframe = true;
        } else if (!strcmp(argv[i], "--simd") && i + 1 < argc) {
            i++;
            if (!strcmp(argv[i], "baseline"))
                RenderSimd = kSimdBaseline;
            else if (!strcmp(argv[i], "avx2"))
                RenderSimd = BestRenderSimd();
            else
                return Usage();
        } else if (argv[i][0] == '-') {
            return Usage();
        } else {
            paths.push_back(std::filesystem::absolute(argv[i]).string());
        }
    }
    if (paths.empty()) return Usage();

    std::error_code error;
    std::filesystem::current_path(GW_RUN_DIR, error);
    if (error) {
        fprintf(stderr, "cannot enter %s\n", GW_RUN_DIR);
        return 1;
    }
    LoadSettings(settingsFile.c_str());
    if (width > 0) Settings.screenWidth = width, Settings.screenHeight = height;
    if (threads >= 0) Settings.renderThreads = threads;
    std::vector<u16> pixels((size_t)Settings.screenWidth * (size_t)Settings.screenHeight);
    Framebuffer = pixels.data();
    FramebufferWidth = Settings.screenWidth;
    FramebufferHeight = Settings.screenHeight;
    if (!GameStartup()) {
        fprintf(stderr, "start-up failed:\n%s\n", LastErrorText);
        return 1;
    }
    for (i32 d = 0; d < Doors.count; d++) {
        Entity& e = Entities.records[Doors.records[d].entity];
        e.yaw = e.previousYaw = Doors.records[d].closedYaw + 1.3962634f;
    }
    RenderAlpha = 1.0f;
    MouseCaptured = 0;
    if (hashes) ShowDebugInfo = 0;
    if (wireframe) Wireframe = 1;

    const f64 megapixels = (f64)FramebufferWidth * (f64)FramebufferHeight / 1.0e6;
    for (const std::string& file : paths) {
        std::vector<EyePose> poses;
        if (!ReadPath(file.c_str(), &poses)) {
            fprintf(stderr, "cannot read a path from %s\n", file.c_str());
            return 1;
        }
        for (const EyePose& p : poses) PlaceEye(p), RenderFrame();
        std::vector<f64> ms, best(poses.size(), 1e300);
        f64 total = 0.0;
        for (i32 r = 0; r < repeat; r++) {
            for (size_t pose = 0; pose < poses.size(); pose++) {
                PlaceEye(poses[pose]);
                auto start = std::chrono::steady_clock::now();
                RenderFrame();
                f64 t = std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - start).count();
                ms.push_back(t);
                best[pose] = std::min(best[pose], t);
                total += t;
                if (hashes && r == 0) {
                    u64 h = 14695981039346656037ull;  // FNV-1a over the pixels
                    for (size_t i = 0; i < pixels.size(); i++) h = (h ^ pixels[i]) * 1099511628211ull;
                    printf("hash: %s %zu %016llx\n", std::filesystem::path(file).stem().c_str(), ms.size() - 1,
                           (unsigned long long)h);
                }
            }
        }
        std::string name = std::filesystem::path(file).stem().string();
        if (!pngDir.empty())
            WritePng((std::filesystem::path(pngDir) / (name + "_" + std::to_string(FramebufferWidth) + "x" +
                                                       std::to_string(FramebufferHeight) + ".png"))
                         .string());
        printf("result: path=%s size=%dx%d threads=%d simd=%s wireframe=%d frames=%zu median_ms=%.3f p95_ms=%.3f mean_ms=%.3f "
               "mpx_per_s=%.1f best_mean_ms=%.3f\n",
               name.c_str(), FramebufferWidth, FramebufferHeight, Settings.renderThreads,
               RenderSimd == kSimdAvx2 ? "avx2" : "baseline", Wireframe, ms.size(),
               Percentile(ms, 0.5), Percentile(ms, 0.95), total / (f64)ms.size(),
               megapixels * (f64)ms.size() / (total / 1000.0),
               std::accumulate(best.begin(), best.end(), 0.0) / (f64)best.size());
        fflush(stdout);
    }
    return 0;
}
