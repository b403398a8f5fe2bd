// Whole-file reading for the decoders that work on bytes in memory (images, sounds,
// dialogue scripts).
#pragma once

#include "platform/types.h"

// Largest file read whole; larger files fail like unreadable ones.
constexpr u64 kMaxWholeFileSize = 256u << 20;

// Reads the whole file at path into a malloc'd block (the caller frees it; at least one
// byte is allocated, so an empty file gives a valid block of size 0). 1, or 0 when the
// file cannot be opened or read, is too large, or memory runs out (*outOfMemory set then,
// when given).
i32 ReadWholeFile(const char* path, u8** bytes, u64* size, i32* outOfMemory = nullptr);

// Largest count any section of a text data file may declare (points, triangles, bones x
// keys, nodes...). Larger counts fail the header like malformed ones, so a damaged file
// cannot ask for gigabytes before its first data line.
constexpr i32 kMaxSectionCount = 1 << 20;
