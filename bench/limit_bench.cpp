// What one core can do at best, beside what the frame does: a kernel of the fill's own
// per-pixel work over the pixels the frame covers, and the memory bandwidth of one core.
//
// Run: build/bench/bench_limit [--size WxH] [--repeat R] PATH...
//   The game is started headless as bench_paths starts it, on one thread. At every pose of a
//   path the frame is drawn and timed; then the pixels it covered (depth not 0) are taken, row
//   by row, as runs of neighbouring pixels, and the kernel shades each run once into buffers
//   of its own: the 1/z stepped along the run from the frame's own values at its ends, u, v
//   and darkness stepped with it (one texel a pixel over a texture of the demo world), then
//   per pixel what the opaque fill does: the depth test, the division, the texel fetch with
//   its masks, the shading row and the three table look-ups, the colour and depth stores,
//   eight pixels at a time with AVX2. No row set-up, no hidden-span scan, no overdraw, no
//   sky: what is left of the frame's work when every covered pixel is shaded exactly once.
//   The kernel is plain (three table gathers and a texel gather per eight pixels, the blend
//   of the colour row), so its time is an upper bound of the limit: a tighter kernel only
//   lowers it, and frame_over_kernel then grows.
//   Bandwidth: one core reading, writing and copying a buffer far larger than the caches.
// Output, one line per path for scripts:
//   limit: path=courtyard size=1920x1080 covered_mpx=.. frame_ms=.. kernel_ms=.. frame_over_kernel=..
// and one line for the memory:
//   bandwidth: read_gbs=.. write_gbs=.. copy_gbs=.. frame_buffers_ms=..
//   (frame_buffers_ms: writing the frame's colour and depth once, and reading the depth once,
//   at those rates.)
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "game/game.h"
#include "game/player.h"
#include "game/state.h"
#include "render/render.h"
#include "render/tables.h"
#include "view/view.h"

#include "eye_path.h"

namespace {

f64 Median(std::vector<f64> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

f64 Now(void) { return std::chrono::duration<f64>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A run of covered pixels of one row, with the frame's 1/z at its ends.
struct Run {
    i32 y, x0, x1;
    f32 w0, w1;
};

void CoveredRuns(std::vector<Run>* runs) {
    runs->clear();
    const i32 width = FramebufferWidth;
    for (i32 y = 0; y < FramebufferHeight; y++) {
        const f32* row = DepthBuffer + (size_t)y * (size_t)width;
        for (i32 x = 0; x < width;) {
            if (row[x] == 0.0f) {
                x++;
                continue;
            }
            i32 end = x;
            while (end < width && row[end] != 0.0f) end++;
            runs->push_back({y, x, end, row[x], row[end - 1]});
            x = end;
        }
    }
}

__attribute__((target("avx2"))) __m256i FloorToInt8(__m256 x) {
    __m256i i = _mm256_cvttps_epi32(x);
    __m256 up = _mm256_cmp_ps(_mm256_cvtepi32_ps(i), x, _CMP_GT_OQ);
    return _mm256_add_epi32(i, _mm256_castps_si256(up));
}

// Shades every run once into colour and depth (cleared by the caller), the opaque fill's
// per-pixel work eight pixels at a time.
__attribute__((target("avx2"))) void ShadeRuns(const std::vector<Run>& runs, const Texture* texture, u16* colour,
                                               f32* depth) {
    const i32 width = FramebufferWidth;
    const __m256 texW = _mm256_set1_ps(texture->widthF), texH = _mm256_set1_ps(texture->heightF);
    const __m256i maskW = _mm256_set1_epi32(texture->widthMask), maskH = _mm256_set1_epi32(texture->heightMask);
    const __m128i shift = _mm_cvtsi32_si128(texture->widthShift);
    const u16* texels = texture->pixels;
    const u16* red = &ShadedRed[40][0][0];
    const u16* green = &ShadedGreen[0][0];
    const u16* blue = &ShadedBlue[40][0][0];
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps(), rows = _mm256_set1_ps(63.0f);
    const __m256i lastRow = _mm256_set1_epi32(63), channel = _mm256_set1_epi32(31), bit15 = _mm256_set1_epi32(0x8000);
    const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    for (const Run& r : runs) {
        const i32 n = r.x1 - r.x0;
        // u, v and darkness times 1/z are screen-linear, as along a span of one triangle:
        // stepped from their values at the run's ends, one texel a pixel along the row and the
        // texture's rows down the screen.
        const f32 last = n > 1 ? (f32)(n - 1) : 1.0f;
        const f32 u0 = (f32)r.x0 / texture->widthF, u1 = (f32)(r.x1 - 1) / texture->widthF;
        const f32 v = (f32)r.y / texture->heightF;
        const f32 sw = (r.w1 - r.w0) / last, su = (u1 * r.w1 - u0 * r.w0) / last;
        const f32 sv = (v * r.w1 - v * r.w0) / last, sd = (0.25f * r.w1 - 0.25f * r.w0) / last;
        __m256 w = _mm256_add_ps(_mm256_set1_ps(r.w0), _mm256_mul_ps(lane, _mm256_set1_ps(sw)));
        __m256 uw = _mm256_add_ps(_mm256_set1_ps(u0 * r.w0), _mm256_mul_ps(lane, _mm256_set1_ps(su)));
        __m256 vw = _mm256_add_ps(_mm256_set1_ps(v * r.w0), _mm256_mul_ps(lane, _mm256_set1_ps(sv)));
        __m256 dw = _mm256_add_ps(_mm256_set1_ps(0.25f * r.w0), _mm256_mul_ps(lane, _mm256_set1_ps(sd)));
        const __m256 stepW = _mm256_set1_ps(8.0f * sw), stepU = _mm256_set1_ps(8.0f * su);
        const __m256 stepV = _mm256_set1_ps(8.0f * sv), stepD = _mm256_set1_ps(8.0f * sd);
        u16* c = colour + (size_t)r.y * (size_t)width;
        f32* d = depth + (size_t)r.y * (size_t)width;
        for (i32 x = r.x0; x < r.x1; x += 8) {
            const i32 valid = r.x1 - x < 8 ? r.x1 - x : 8;
            const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(valid), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            const __m256 stored = valid == 8 ? _mm256_loadu_ps(d + x) : _mm256_maskload_ps(d + x, inside);
            __m256 draw = _mm256_and_ps(_mm256_cmp_ps(stored, w, _CMP_NGE_UQ), _mm256_castsi256_ps(inside));
            if (_mm256_movemask_ps(draw)) {
                const __m256 z = _mm256_div_ps(one, w);
                __m256i column = _mm256_and_si256(FloorToInt8(_mm256_mul_ps(_mm256_mul_ps(uw, z), texW)), maskW);
                __m256i row = _mm256_and_si256(FloorToInt8(_mm256_mul_ps(_mm256_mul_ps(vw, z), texH)), maskH);
                __m256i index = _mm256_or_si256(_mm256_sll_epi32(row, shift), column);
                __m256i texel = _mm256_and_si256(
                    _mm256_i32gather_epi32((const int*)texels, index, 2), _mm256_set1_epi32(0xFFFF));
                __m256 s = _mm256_mul_ps(_mm256_mul_ps(dw, z), rows);
                __m256i shade = _mm256_blendv_epi8(lastRow, _mm256_cvttps_epi32(s),
                                                   _mm256_castps_si256(_mm256_cmp_ps(s, rows, _CMP_LT_OQ)));
                shade = _mm256_and_si256(shade, _mm256_castps_si256(_mm256_cmp_ps(s, zero, _CMP_GT_OQ)));
                __m256i base = _mm256_slli_epi32(shade, 5);
                __m256i ri = _mm256_add_epi32(base, _mm256_and_si256(_mm256_srli_epi32(texel, 10), channel));
                __m256i gi = _mm256_add_epi32(base, _mm256_and_si256(_mm256_srli_epi32(texel, 5), channel));
                __m256i bi = _mm256_add_epi32(base, _mm256_and_si256(texel, channel));
                __m256i rgb = _mm256_or_si256(
                    _mm256_or_si256(_mm256_i32gather_epi32((const int*)red, ri, 2), _mm256_i32gather_epi32((const int*)green, gi, 2)),
                    _mm256_i32gather_epi32((const int*)blue, bi, 2));
                __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(texel, bit15), bit15);
                draw = _mm256_and_ps(draw, _mm256_castsi256_ps(opaque));
                // The colours packed to 16 bits and blended over the row where drawn.
                const __m256i keep = _mm256_castps_si256(draw);
                __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(rgb, rgb), 0x08);
                __m256i keep16 = _mm256_permute4x64_epi64(_mm256_packs_epi32(keep, keep), 0x08);
                if (valid == 8) {
                    _mm256_storeu_ps(d + x, _mm256_blendv_ps(stored, w, draw));
                    __m128i old = _mm_loadu_si128((const __m128i*)(c + x));
                    _mm_storeu_si128((__m128i*)(c + x), _mm_blendv_epi8(old, _mm256_castsi256_si128(packed),
                                                                         _mm256_castsi256_si128(keep16)));
                } else {
                    _mm256_maskstore_ps(d + x, keep, w);
                    alignas(16) u16 lanes[8];
                    _mm_store_si128((__m128i*)lanes, _mm256_castsi256_si128(packed));
                    const i32 mask = _mm256_movemask_ps(draw);
                    for (i32 k = 0; k < valid; k++)
                        if (mask >> k & 1) c[x + k] = lanes[k];
                }
            }
            w = _mm256_add_ps(w, stepW);
            uw = _mm256_add_ps(uw, stepU);
            vw = _mm256_add_ps(vw, stepV);
            dw = _mm256_add_ps(dw, stepD);
        }
    }
}

// One core's rates over a buffer far larger than the caches, best of a few passes, GB/s.
__attribute__((target("avx2"))) void Bandwidth(f64* read, f64* write, f64* copy) {
    const size_t bytes = (size_t)512 << 20;
    u8* a = (u8*)aligned_alloc(64, bytes);
    u8* b = (u8*)aligned_alloc(64, bytes);
    memset(a, 1, bytes);
    memset(b, 2, bytes);
    *read = *write = *copy = 0.0;
    volatile i32 sink = 0;
    for (i32 pass = 0; pass < 4; pass++) {
        f64 t = Now();
        __m256i sum = _mm256_setzero_si256();
        for (size_t i = 0; i < bytes; i += 128)
            sum = _mm256_add_epi32(sum, _mm256_add_epi32(_mm256_load_si256((const __m256i*)(a + i)),
                                                         _mm256_add_epi32(_mm256_load_si256((const __m256i*)(a + i + 32)),
                                                                          _mm256_add_epi32(_mm256_load_si256((const __m256i*)(a + i + 64)),
                                                                                           _mm256_load_si256((const __m256i*)(a + i + 96))))));
        sink = sink + _mm256_extract_epi32(sum, 0);
        *read = std::max(*read, (f64)bytes / (Now() - t) / 1e9);
        t = Now();
        memset(b, pass, bytes);
        *write = std::max(*write, (f64)bytes / (Now() - t) / 1e9);
        sink = sink + b[(size_t)pass * 4096];  // so that the stores are not left out
        t = Now();
        memcpy(b, a, bytes);
        *copy = std::max(*copy, 2.0 * (f64)bytes / (Now() - t) / 1e9);  // read and written
    }
    free(a);
    free(b);
}

int Usage(void) {
    fprintf(stderr, "usage: bench_limit [--size WxH] [--repeat R] PATH...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    i32 width = 1920, height = 1080, repeat = 5;
    std::vector<std::string> paths;
    for (i32 i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--size") && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 8 || height < 8) return Usage();
        } else if (!strcmp(argv[i], "--repeat") && i + 1 < argc) {
            repeat = std::max(1, atoi(argv[++i]));
        } else if (argv[i][0] == '-') {
            return Usage();
        } else {
            paths.push_back(std::filesystem::absolute(argv[i]).string());
        }
    }
    if (paths.empty()) return Usage();
    if (!__builtin_cpu_supports("avx2")) {
        fprintf(stderr, "the kernel needs AVX2\n");
        return 1;
    }
    std::error_code error;
    std::filesystem::current_path(GW_RUN_DIR, error);
    if (error) {
        fprintf(stderr, "cannot enter %s\n", GW_RUN_DIR);
        return 1;
    }
    LoadSettings("settings.ini");
    Settings.screenWidth = width, Settings.screenHeight = height;
    Settings.renderThreads = 1;
    std::vector<u16> pixels((size_t)width * (size_t)height);
    Framebuffer = pixels.data();
    FramebufferWidth = width;
    FramebufferHeight = height;
    if (!GameStartup()) {
        fprintf(stderr, "start-up failed\n");
        return 1;
    }
    for (i32 d = 0; d < Doors.count; d++) {
        Entity& e = Entities.records[Doors.records[d].entity];
        e.yaw = e.previousYaw = Doors.records[d].closedYaw + 1.3962634f;
    }
    RenderAlpha = 1.0f;
    MouseCaptured = 0;
    ShowDebugInfo = 0;
    // The texture: the demo world's first of at least 64 x 64 texels.
    const Texture* texture = nullptr;
    for (i32 i = 0; i < Textures.count && !texture; i++)
        if (Textures.records[i].pixels && Textures.records[i].widthShift >= 6 && Textures.records[i].heightMask >= 63)
            texture = &Textures.records[i];
    if (!texture) {
        fprintf(stderr, "no texture of 64 x 64 or more\n");
        return 1;
    }
    std::vector<u16> colour(pixels.size());
    std::vector<f32> depth(pixels.size());
    std::vector<Run> runs;
    for (const std::string& file : paths) {
        std::vector<EyePose> poses;
        if (!ReadPath(file.c_str(), &poses)) {
            fprintf(stderr, "cannot read a path from %s\n", file.c_str());
            return 1;
        }
        for (const EyePose& p : poses) PlaceEye(p), RenderFrame();
        std::vector<f64> frameMs, kernelMs;
        f64 covered = 0.0;
        for (const EyePose& p : poses) {
            PlaceEye(p);
            std::vector<f64> frames, kernels;
            for (i32 r = 0; r < repeat; r++) {
                f64 t = Now();
                RenderFrame();
                frames.push_back((Now() - t) * 1000.0);
            }
            CoveredRuns(&runs);
            for (const Run& r : runs) covered += r.x1 - r.x0;
            for (i32 r = 0; r < repeat; r++) {
                memset(depth.data(), 0, depth.size() * sizeof(f32));
                f64 t = Now();
                ShadeRuns(runs, texture, colour.data(), depth.data());
                kernels.push_back((Now() - t) * 1000.0);
            }
            frameMs.push_back(Median(frames));
            kernelMs.push_back(Median(kernels));
        }
        const f64 frame = Median(frameMs), kernel = Median(kernelMs);
        printf("limit: path=%s size=%dx%d covered_mpx=%.3f frame_ms=%.3f kernel_ms=%.3f frame_over_kernel=%.2f\n",
               std::filesystem::path(file).stem().c_str(), width, height, covered / (f64)poses.size() / 1e6, frame,
               kernel, frame / kernel);
        fflush(stdout);
    }
    f64 read, write, copy;
    Bandwidth(&read, &write, &copy);
    const f64 px = (f64)width * (f64)height;
    const f64 buffersMs = (px * (2.0 + 4.0) / write + px * 4.0 / read) / 1e6;
    printf("bandwidth: read_gbs=%.1f write_gbs=%.1f copy_gbs=%.1f frame_buffers_ms=%.3f\n", read, write, copy, buffersMs);
    return 0;
}
