// 64-bit hashes for telling data apart (demo frames, game state, data files, demo files).
// Neither is cryptographic: they catch accidents and corruption, not forgery.
#pragma once

#include "base/types.h"

// One-shot hash of a block, eight bytes at a time (fast enough for a whole frame per
// frame). The same bytes and seed always give the same value on every platform.
u64 HashBytes(const void* data, size_t size, u64 seed);

// FNV-1a over bytes, continued from state (start with kFnvOffset): the result does not
// depend on how the bytes are split between calls.
constexpr u64 kFnvOffset = 0xCBF29CE484222325ull;
u64 Fnv1a(u64 state, const void* data, size_t size);
