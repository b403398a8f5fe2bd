// Buffered reading of the text data files: bytes, lines, content lines and section headers.
//
// Line rules: a line ends at a line feed (consumed, not stored); a carriage return just
// before it is dropped; a longer line comes back in pieces of capacity - 1 characters.
// ReadLine returns 0 both at the end of the file and for an empty line ended by a bare
// line feed, so such a line ends every file for the line-based readers. Comment lines
// start with '#' in the first column; blank lines hold nothing at all.
#pragma once

#include "base/types.h"

struct FileReader {
    i32 file;       // open handle (the caller opens and closes it)
    i32 position;   // next unread byte in buffer; -1 before the first read
    i32 length;     // valid bytes in buffer (its capacity right after opening)
    u8* buffer;     // capacity bytes on the heap
    i32 capacity;   // size of buffer, the most one refill reads
    const char* path;  // the file's name for messages; null when the caller gives none
    i32 lineNumber;    // the file line of the last line read, from 1 (0 before the first)
    i32 midLine;       // 1 when the last line read was cut: the next piece is the same line
};

// Buffer capacities of the readers.
constexpr i32 kReaderCapacityText = 4096;      // models, animations, BSP, fonts
constexpr i32 kReaderCapacityXml = 1024;
constexpr i32 kReaderCapacitySettings = 512;
constexpr i32 kLineCapacity = 200;             // callers' line buffers: 199 characters

// Fills the record and allocates the buffer. 1, or 0 when the buffer cannot be allocated.
i32 OpenReader(FileReader* reader, i32 file, i32 capacity);

// Frees the buffer; the caller then closes the file.
void CloseReader(FileReader* reader);

// Copies size x count bytes. 1 when all were delivered (also when size x count < 1), 0
// when the file ended first (the bytes already copied stay in destination).
i32 ReadBytes(FileReader* reader, void* destination, i32 size, i32 count);

// Reads one line into destination (terminated); returns the bytes stored, counting a
// dropped trailing carriage return.
i32 ReadLine(FileReader* reader, char* destination, i32 capacity);

// ScanBounded over a whole line of the file. When the scan refuses a number that its
// destination cannot hold (NaN, infinity, an int past 32 bits), logs one line naming it,
// "<path> line <n>: <number> is not a finite number" (or "does not fit in 32 bits"),
// before the reader reports its own failure. Returns ScanBounded's count.
i32 ScanLine(const FileReader* reader, const char* line, const char* format, ...);

// The next line that is neither empty nor a comment: 1, or 0 at the end of the file.
i32 ReadContentLine(FileReader* reader, char* line, i32 capacity);

// The next content line must start with keyword (given with its trailing space, e.g.
// "SUBSETS ") followed by a decimal count. 1 with the count stored, or 0.
i32 ReadSectionHeader(FileReader* reader, char* line, i32 capacity, const char* keyword,
                      i32* count);
