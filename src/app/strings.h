// Bounded formatting and scanning, and the number parsers every reader uses.
#pragma once

#include "platform/types.h"

// StringCchPrintf results.
constexpr u32 kStatusOk = 0;
constexpr u32 kStatusInvalidParameter = 0x80070057u;
constexpr u32 kStatusInsufficientBuffer = 0x8007007Au;

// printf into at most size bytes, always terminated when size is valid. Returns
// kStatusOk, kStatusInsufficientBuffer (text cut to size - 1) or kStatusInvalidParameter
// (size 0: nothing written; size > 0x7FFFFFFF: empty text).
i32 FormatBounded(char* destination, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// printf of the whole text; returns its length, or -1 (destination emptied) when it does
// not fit in size bytes or formatting fails.
i32 FormatSecure(char* destination, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// scanf over at most length characters of text (length -1: to the terminator). Each %s
// (and %c, %[) destination is followed by its size in bytes as an int; a string that does
// not fit fails that conversion. Returns the number of destinations assigned, or -1 when
// the input ends before the first conversion.
i32 ScanBounded(const char* text, i32 length, const char* format, ...);

// Decimal number: optional leading '-', digits and points; ends at NUL, tab, LF, CR or
// space, or after length characters (-1: no limit). Returns 1 and writes destination, or
// 0 (destination untouched) on any other character.
i32 ParseFloat(const char* text, i32 length, f32* destination);

// Decimal integer with the same rules, no point; wraps on overflow.
i32 ParseInt(const char* text, i32 length, i32* destination);

// Splits at the first c among the first length bytes: left part and the terminated rest.
// Returns 0 (nothing written) when c is absent or a part does not fit its destination.
i32 SplitAt(const char* text, i32 length, char c, char* left, i32 leftSize, char* right,
            i32 rightSize);

// Removes trailing characters of the set from text[0..length) and terminates it there.
// Returns the new length.
i32 TrimTrailing(const char* set, char* text, i32 length);
