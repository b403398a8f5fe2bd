// Whole-file and text-file reading through the platform's open, read and close.
#include "content/loading.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

// Reads files through the platform layer, either whole into a malloc'd block or through a
// FileReader handed to a callback. ReadWholeFile sizes its block from the stated file size, then
// reads until nothing more comes, doubling the block whenever it fills; bytes and size are set
// only on success. Both text functions keep the file open just while body runs, then close the
// reader before the file. ReadTextFileNamingFailure also passes body a ReadFailure, which Refuse
// fills, and logs its reason.
i32 ReadWholeFile(const char* path, u8** bytes, u64* size, i32* outOfMemory, u64 maxBytes, i32* tooLarge) {
    if (outOfMemory) *outOfMemory = 0;
    if (tooLarge) *tooLarge = 0;
    if (maxBytes > kMaxWholeFileSize) maxBytes = kMaxWholeFileSize;
    i32 file = PlatformOpenFile(path);
    if (file < 0) return 0;
    // Refused by its size before a byte is read; the reading below still stops at the
    // limit should the file grow meanwhile.
    u64 stated = 0;
    if (PlatformFileSize(file, &stated) && stated > maxBytes) {
        if (tooLarge) *tooLarge = 1;
        PlatformCloseFile(file);
        return 0;
    }
    // The spare byte lets the loop meet the end of the file without growing: 10000 bytes get a
    // block of 10001.
    u64 capacity = stated + 1 > 4096 ? stated + 1 : 4096, used = 0;
    // One byte past the limit is enough to detect an oversized file: with maxBytes 100, a block
    // filled to 101 is refused.
    if (capacity > maxBytes + 1) capacity = maxBytes + 1;
    u8* block = (u8*)malloc(capacity);
    if (!block) {
        if (outOfMemory) *outOfMemory = 1;
        PlatformCloseFile(file);
        return 0;
    }
    for (;;) {
        if (used == capacity) {
            if (used > maxBytes) {
                if (tooLarge) *tooLarge = 1;
                free(block);
                PlatformCloseFile(file);
                return 0;
            }
            u64 grown = capacity * 2 > maxBytes + 1 ? maxBytes + 1 : capacity * 2;
            u8* larger = (u8*)realloc(block, grown);
            if (!larger) {
                if (outOfMemory) *outOfMemory = 1;
                free(block);
                PlatformCloseFile(file);
                return 0;
            }
            block = larger;
            capacity = grown;
        }
        u64 room = capacity - used;
        i32 want = room > 0x40000000u ? 0x40000000 : (i32)room;
        i32 got = PlatformReadFile(file, block + used, want);
        if (got <= 0) break;
        used += (u64)got;
    }
    PlatformCloseFile(file);
    if (used > maxBytes) {
        if (tooLarge) *tooLarge = 1;
        free(block);
        return 0;
    }
    *bytes = block;
    *size = used;
    return 1;
}

// The reader borrows path, and it is gone on return, so body must leave its results in context.
i32 ReadTextFile(const char* path, i32 capacity, i32 (*body)(FileReader*, void*), void* context) {
    i32 file = PlatformOpenFile(path);
    if (file < 0) return 0;
    FileReader reader;
    if (!OpenReader(&reader, file, capacity)) {
        PlatformCloseFile(file);
        return 0;
    }
    reader.path = path;
    i32 ok = body(&reader, context);
    CloseReader(&reader);
    PlatformCloseFile(file);
    return ok;
}

// A reason longer than 127 characters is cut to fit, and a later call replaces an earlier reason.
i32 Refuse(ReadFailure* failure, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(failure->reason, sizeof failure->reason, format, args);
    va_end(args);
    return 0;
}

i32 ReadTextFileNamingFailure(const char* kind, const char* path, i32 capacity,
                              i32 (*body)(FileReader*, void*, ReadFailure*), void* context) {
    // The reason starts empty, which is how the log line below knows that body gave none.
    ReadFailure failure = {};
    i32 ok = 0;
    i32 file = PlatformOpenFile(path);
    if (file < 0) {
        Refuse(&failure, "cannot be opened");
    } else {
        FileReader reader;
        if (!OpenReader(&reader, file, capacity)) {
            Refuse(&failure, "out of memory");
        } else {
            reader.path = path;
            ok = body(&reader, context, &failure);
            CloseReader(&reader);
        }
        PlatformCloseFile(file);
    }
    if (!ok) LogError("%s \"%s\": %s", kind, path, failure.reason[0] ? failure.reason : "malformed");
    return ok;
}
