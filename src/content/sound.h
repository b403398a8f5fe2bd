// WAV decoding: 8-bit unsigned or 16-bit signed PCM, one or two channels, any rate, kept
// raw; and loading through the sound table.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "content/records.h"

// Decodes a whole file into record. 1, or 0 with a message for the unsupported formats
// ("Unsupported number of audio channels", "Unsupported audio depth: %d-bit") and the data
// freed.
i32 DecodeSound(Sound* record, const char* path);
i32 DecodeSoundBytes(Sound* record, const u8* bytes, size_t size);

// Reads "gloamwick_data/sounds/<name>" into a new slot (no lookup first) and registers the
// name. The handle, or -1 ("Failed to load sound \"<path>\"").
ResourceHandle LoadSound(const char* name);
