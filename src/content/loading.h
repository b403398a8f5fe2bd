// Helpers shared by the loaders: whole-file reading, text files through a FileReader,
// the section-count limit, and storing a freshly read record in its table under its name.
#pragma once

#include "base/types.h"
#include "content/resources.h"
#include "core/diagnostics.h"
#include "core/textreader.h"

// Largest file read whole; larger files fail like unreadable ones.
constexpr u64 kMaxWholeFileSize = 256u << 20;

// Reads the whole file at path into a malloc'd block (the caller frees it; at least one
// byte is allocated, so an empty file gives a valid block of size 0). 1, or 0 when the
// file cannot be opened or read, holds more than maxBytes (at most kMaxWholeFileSize;
// *tooLarge set then, when given, and refused by its size before it is read), or memory
// runs out (*outOfMemory set then, when given).
i32 ReadWholeFile(const char* path, u8** bytes, u64* size, i32* outOfMemory = nullptr,
                  u64 maxBytes = kMaxWholeFileSize, i32* tooLarge = nullptr);

// Largest count any section of a text data file may declare (points, triangles, bones x
// keys, nodes...). Larger counts fail the header like malformed ones, so a damaged file
// cannot ask for gigabytes before its first data line.
constexpr i32 kMaxSectionCount = 1 << 20;

// Opens path, reads it through a FileReader of the given capacity with body(reader,
// context), then closes everything. body's result, or 0 when the file cannot be opened or
// the buffer allocated.
i32 ReadTextFile(const char* path, i32 capacity, i32 (*body)(FileReader*, void*), void* context);

// Why a text data file was refused, filled by its reader for the one line that names it.
struct ReadFailure {
    char reason[128];
};

// Formats failure's reason (printf-style). Returns 0, so that a reader can return it.
i32 Refuse(ReadFailure* failure, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ReadTextFile for the readers whose callers report only their own file: on failure logs
// one line "<kind> \"<path>\": <reason>" ("cannot be opened" when the file is missing or
// not a regular file, "malformed" when body gave no reason) and returns 0.
i32 ReadTextFileNamingFailure(const char* kind, const char* path, i32 capacity,
                              i32 (*body)(FileReader*, void*, ReadFailure*), void* context);

// The load of the looked-up kinds (models, animations, dialogues): the registered handle
// when the name is known; else read "gloamwick_data/<subdirectory>/<name>" into a scratch
// record, take a slot, move the record there and register the name. -1 when the name
// leaves the data directory or the file cannot be read (then "Failed to load <word>
// \"<path>\"" when failureWord is given), or when the slot or the name cannot be had (the
// record is then freed and its slot given back).
template <typename T>
ResourceHandle LoadNamedRecord(SlotTable<T>* table, ResourceKind kind, const char* subdirectory,
                               const char* name, i32 (*read)(T*, const char*),
                               void (*freeRecord)(T*), const char* failureWord) {
    ResourceHandle found = FindByName(kind, name);
    if (found >= 0) return found;
    char path[kPathCapacity];
    BuildDataPath(path, subdirectory, name);
    T scratch = {};
    if (!NameStaysInDataDirectory(name) || !read(&scratch, path)) {
        if (failureWord) LogError("Failed to load %s \"%s\"", failureWord, path);
        return -1;
    }
    ResourceHandle slot = TakeSlot(table);
    if (slot < 0) {
        freeRecord(&scratch);
        return -1;
    }
    table->records[slot] = scratch;
    if (!RegisterName(kind, name, slot)) {
        freeRecord(&table->records[slot]);
        ReleaseSlot(table, slot);
        return -1;
    }
    return slot;
}
