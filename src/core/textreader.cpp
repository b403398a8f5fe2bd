// Buffered reading of the text data files: bytes, lines, content lines and section headers.
#include "core/textreader.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "base/strings.h"
#include "core/diagnostics.h"
#include "platform/platform.h"

i32 OpenReader(FileReader* reader, i32 file, i32 capacity) {
    reader->file = file;
    // The -1 makes the first Refill read from the file even though length already equals capacity
    // and would otherwise pass for unread bytes.
    reader->position = -1;
    reader->length = capacity;
    reader->capacity = capacity;
    reader->path = nullptr;
    reader->lineNumber = 0;
    reader->midLine = 0;
    reader->buffer = capacity > 0 ? (u8*)malloc((size_t)capacity) : nullptr;
    return reader->buffer ? 1 : 0;
}

void CloseReader(FileReader* reader) {
    free(reader->buffer);
    reader->buffer = nullptr;
}

// Makes at least one byte available; 0 when the file has ended or a read failed.
static i32 Refill(FileReader* reader) {
    // Once the file has ended, position stays at length (or at -1 if nothing was ever read), so a
    // later call tries the read again and returns 0 again.
    if (reader->position != -1 && reader->position < reader->length) return 1;
    i32 got = PlatformReadFile(reader->file, reader->buffer, reader->capacity);
    if (got <= 0) return 0;
    reader->position = 0;
    reader->length = got;
    return 1;
}

i32 ReadBytes(FileReader* reader, void* destination, i32 size, i32 count) {
    // Multiplied in 64 bits, since size times count can exceed an i32.
    i64 total = (i64)size * (i64)count;
    if (total < 1) return 1;
    u8* out = (u8*)destination;
    while (total > 0) {
        if (!Refill(reader)) return 0;
        i64 available = reader->length - reader->position;
        // A request may span refills: with a 512-byte buffer, 700 bytes are copied as 512 and then
        // 188.
        i64 take = available < total ? available : total;
        memcpy(out, reader->buffer + reader->position, (size_t)take);
        out += take;
        reader->position += (i32)take;
        total -= take;
    }
    return 1;
}

i32 ReadLine(FileReader* reader, char* destination, i32 capacity) {
    if (capacity - 1 < 1) {
        if (capacity > 0) destination[0] = 0;
        return 0;
    }
    i32 stored = 0;
    // Only the first piece of a line advances the number: with capacity 200, a line of 450
    // characters comes back as 199, 199 and 52 under one number.
    if (!reader->midLine) reader->lineNumber++;
    reader->midLine = 1;
    while (stored < capacity - 1) {
        if (!Refill(reader)) {
            reader->midLine = 0;
            break;
        }
        u8 c = reader->buffer[reader->position++];
        if (c == '\n') {
            reader->midLine = 0;
            break;
        }
        destination[stored++] = (char)c;
    }
    destination[stored] = 0;
    // stored still counts the dropped carriage return, so an empty line ended by "\r\n" returns 1
    // and is not taken for the end of the file.
    if (stored > 0 && destination[stored - 1] == '\r') destination[stored - 1] = 0;
    return stored;
}

i32 ScanLine(const FileReader* reader, const char* line, const char* format, ...) {
    NumberRefusal refusal;
    va_list args;
    va_start(args, format);
    i32 assigned = ScanBoundedList(&refusal, line, -1, format, args);
    va_end(args);
    if (refusal.text[0])
        LogError("%s line %d: %s %s", reader->path ? reader->path : "data file",
                 reader->lineNumber, refusal.text, refusal.why);
    return assigned;
}

i32 ReadContentLine(FileReader* reader, char* line, i32 capacity) {
    for (;;) {
        // Tests the count, not the text: a "\r\n" blank line gives 1 with empty text and is
        // skipped below.
        if (ReadLine(reader, line, capacity) == 0) return 0;
        if (line[0] != 0 && line[0] != '#') return 1;
    }
}

i32 ReadSectionHeader(FileReader* reader, char* line, i32 capacity, const char* keyword,
                      i32* count) {
    if (!ReadContentLine(reader, line, capacity)) return 0;
    size_t k = strlen(keyword);
    if (strncmp(line, keyword, k) != 0) return 0;
    i32 value = 0;
    // For "SUBSETS 12" with keyword "SUBSETS ", k is 8 and "12" is parsed. On failure *count is
    // untouched, but the line has been consumed.
    if (!ParseInt(line + k, -1, &value)) return 0;
    *count = value;
    return 1;
}
