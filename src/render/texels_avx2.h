// The texel load the AVX2 loops share. For files built with -mavx2 (*_avx2.cpp) only; the
// function has internal linkage, so no copy of it built for AVX2 can stand in for code
// elsewhere.
#pragma once

#include <immintrin.h>

#include "platform/types.h"

// The texels at eight indices into one texture, one load each, as 16-bit lanes in order.
static inline __m128i LoadTexels8(const u16* texels, __m256i index) {
    __m128i lo = _mm256_castsi256_si128(index), hi = _mm256_extracti128_si256(index, 1);
    __m128i words = _mm_cvtsi32_si128(texels[_mm_cvtsi128_si32(lo)]);
    words = _mm_insert_epi16(words, texels[_mm_extract_epi32(lo, 1)], 1);
    words = _mm_insert_epi16(words, texels[_mm_extract_epi32(lo, 2)], 2);
    words = _mm_insert_epi16(words, texels[_mm_extract_epi32(lo, 3)], 3);
    words = _mm_insert_epi16(words, texels[_mm_cvtsi128_si32(hi)], 4);
    words = _mm_insert_epi16(words, texels[_mm_extract_epi32(hi, 1)], 5);
    words = _mm_insert_epi16(words, texels[_mm_extract_epi32(hi, 2)], 6);
    return _mm_insert_epi16(words, texels[_mm_extract_epi32(hi, 3)], 7);
}
