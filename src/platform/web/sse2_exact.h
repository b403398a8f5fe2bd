// Put before every file of the web build: emscripten's _mm_cvttps_epi32 converts lane by
// lane through lrint, which made the renderer's spans several times slower than the rest.
// WebAssembly's saturating truncation gives the same four integers in one instruction,
// where the result fits; everything else (too large, too small, NaN) is 0x80000000, as
// cvttps2dq gives it.
#pragma once

#if defined(__SSE2__) && defined(__wasm_simd128__)
#include <emmintrin.h>
#include <wasm_simd128.h>

static __inline__ __m128i __attribute__((__always_inline__, __nodebug__)) GwTruncateToInt4(__m128 a) {
    v128_t truncated = wasm_i32x4_trunc_sat_f32x4((v128_t)a);
    v128_t fits = wasm_f32x4_lt(wasm_f32x4_abs((v128_t)a), wasm_f32x4_splat(2147483648.0f));
    return (__m128i)wasm_v128_bitselect(truncated, wasm_i32x4_splat((int)0x80000000u), fits);
}
#define _mm_cvttps_epi32 GwTruncateToInt4
#endif
