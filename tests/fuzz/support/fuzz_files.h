// Helpers shared by the fuzz targets: the input as a file the readers can open.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Writes data to a scratch file private to this process and target (tag names the
// target) and returns its path, or nullptr when the file cannot be written.
const char* FuzzWriteFile(const char* tag, const uint8_t* data, size_t size);
