// What the AVX2 loops share: a lane select and the texel load. For files built with -mavx2
// (*_avx2.cpp) only; the functions have internal linkage, so no copy of them built for AVX2
// can stand in for code elsewhere.
#pragma once

#include <immintrin.h>

#include "base/types.h"

// yes where mask is set, no elsewhere.
static inline __m256 Select8(__m256 mask, __m256 yes, __m256 no) { return _mm256_blendv_ps(no, yes, mask); }

// The texels at eight indices into one texture, one load each, as 16-bit lanes in order.
// The indices leave the vector two at a time (they are not negative, so each half of a
// 64-bit lane is one index).
static inline __m128i LoadTexels8(const u16* texels, __m256i index) {
    __m128i lo = _mm256_castsi256_si128(index), hi = _mm256_extracti128_si256(index, 1);
    const u64 i01 = (u64)_mm_cvtsi128_si64(lo), i23 = (u64)_mm_extract_epi64(lo, 1);
    const u64 i45 = (u64)_mm_cvtsi128_si64(hi), i67 = (u64)_mm_extract_epi64(hi, 1);
    __m128i words = _mm_cvtsi32_si128(texels[(u32)i01]);
    words = _mm_insert_epi16(words, texels[i01 >> 32], 1);
    words = _mm_insert_epi16(words, texels[(u32)i23], 2);
    words = _mm_insert_epi16(words, texels[i23 >> 32], 3);
    words = _mm_insert_epi16(words, texels[(u32)i45], 4);
    words = _mm_insert_epi16(words, texels[i45 >> 32], 5);
    words = _mm_insert_epi16(words, texels[(u32)i67], 6);
    return _mm_insert_epi16(words, texels[i67 >> 32], 7);
}
