// Bounded formatting and scanning, and the number parsers every reader uses.
#pragma once

#include <cstdarg>

#include "base/types.h"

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
// Unlike the standard scan, a %d or %i into an int refuses a value outside the 32-bit
// integers, and a float conversion refuses NaN and infinity (also "1e39" into a float):
// the scan stops there as at a matching failure.
i32 ScanBounded(const char* text, i32 length, const char* format, ...);

// The number a scan refused for its destination, as written (cut to fit), and why
// ("is not a finite number", "does not fit in 32 bits"); empty text when none was.
struct NumberRefusal {
    char text[48];
    const char* why;
};

// ScanBounded over a va_list, telling which number it refused (refusal may be null).
i32 ScanBoundedList(NumberRefusal* refusal, const char* text, i32 length, const char* format,
                    va_list args);

// Decimal number: optional leading '-', digits and points; ends at NUL, tab, LF, CR or
// space, or after length characters (-1: no limit). Returns 1 and writes destination, or
// 0 (destination untouched) on any other character, and also when the digits build a
// value that is not finite (39 or more of them overflow f32 step by step).
i32 ParseFloat(const char* text, i32 length, f32* destination);

// 1 when ParseFloat refuses the text only because its value is not finite.
i32 FloatTextIsNotFinite(const char* text, i32 length);

// Decimal integer with the same rules, no point; wraps on overflow.
i32 ParseInt(const char* text, i32 length, i32* destination);

// Splits at the first c among the first length bytes: left part and the terminated rest.
// Returns 0 (nothing written) when c is absent or a part does not fit its destination.
i32 SplitAt(const char* text, i32 length, char c, char* left, i32 leftSize, char* right,
            i32 rightSize);

// Removes trailing characters of the set from text[0..length) and terminates it there.
// Returns the new length.
i32 TrimTrailing(const char* set, char* text, i32 length);
