// Bounded formatting and scanning, and the number parsers every reader uses.
//
// ScanBounded is our own scanner rather than sscanf: it must stop after a given number of
// characters (lines are not always terminated where the caller's length ends) and its %s
// conversions take the destination size, failing a conversion that does not fit.
#include "base/strings.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

i32 FormatBounded(char* destination, size_t size, const char* format, ...) {
    if (size == 0) return (i32)kStatusInvalidParameter;
    if (size > 0x7FFFFFFFu) {
        destination[0] = 0;
        return (i32)kStatusInvalidParameter;
    }
    va_list args;
    va_start(args, format);
    int n = vsnprintf(destination, size, format, args);
    va_end(args);
    if (n < 0) {
        destination[0] = 0;
        return (i32)kStatusInsufficientBuffer;
    }
    if ((size_t)n >= size) return (i32)kStatusInsufficientBuffer;
    return (i32)kStatusOk;
}

i32 FormatSecure(char* destination, size_t size, const char* format, ...) {
    if (size == 0) return -1;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(destination, size, format, args);
    va_end(args);
    if (n < 0 || (size_t)n >= size) {
        destination[0] = 0;
        return -1;
    }
    return n;
}

static bool IsNumberEnd(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The number as the digits build it, step by step in f32. Long enough digit strings (39
// or more) overflow whole or divisor to infinity, and fraction / divisor then gives NaN.
static i32 BuildFloat(const char* text, i32 length, f32* value) {
    i32 i = 0;
    f32 sign = 1.0f;
    if ((length == -1 || length > 0) && text[0] == '-') {
        sign = -1.0f;
        i = 1;
    }
    f32 whole = 0.0f, fraction = 0.0f, divisor = 1.0f;
    bool seenPoint = false;
    for (; length == -1 || i < length; i++) {
        char c = text[i];
        if (IsNumberEnd(c)) break;
        if (c == '.') {
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            if (seenPoint) {
                fraction = fraction * 10.0f + (f32)(c - '0');
                divisor = divisor * 10.0f;
            } else {
                whole = whole * 10.0f + (f32)(c - '0');
            }
        } else {
            return 0;
        }
    }
    *value = (fraction / divisor + whole) * sign;
    return 1;
}

// A result that is not finite fails like a bad character: NaN would slip through every
// range check of the form "v < lo || v > hi", and infinity breaks whatever it reaches.
i32 ParseFloat(const char* text, i32 length, f32* destination) {
    f32 value = 0.0f;
    if (!BuildFloat(text, length, &value) || !std::isfinite(value)) return 0;
    *destination = value;
    return 1;
}

i32 FloatTextIsNotFinite(const char* text, i32 length) {
    f32 value = 0.0f;
    return BuildFloat(text, length, &value) && !std::isfinite(value) ? 1 : 0;
}

i32 ParseInt(const char* text, i32 length, i32* destination) {
    i32 i = 0;
    bool negative = false;
    if ((length == -1 || length > 0) && text[0] == '-') {
        negative = true;
        i = 1;
    }
    u32 value = 0;  // unsigned so that overflow wraps instead of being undefined
    for (; length == -1 || i < length; i++) {
        char c = text[i];
        if (IsNumberEnd(c)) break;
        if (c < '0' || c > '9') return 0;
        value = value * 10u + (u32)(c - '0');
    }
    *destination = (i32)(negative ? 0u - value : value);
    return 1;
}

i32 SplitAt(const char* text, i32 length, char c, char* left, i32 leftSize, char* right,
            i32 rightSize) {
    if (length < 0) return 0;
    const char* found = (const char*)memchr(text, c, (size_t)length);
    if (!found) return 0;
    size_t leftLength = (size_t)(found - text);
    size_t rightLength = strlen(found + 1);
    if (leftSize < 0 || rightSize < 0 || leftLength >= (size_t)leftSize ||
        rightLength >= (size_t)rightSize)
        return 0;
    memcpy(left, text, leftLength);
    left[leftLength] = 0;
    memcpy(right, found + 1, rightLength);
    right[rightLength] = 0;
    return 1;
}

i32 TrimTrailing(const char* set, char* text, i32 length) {
    while (length > 0 && text[length - 1] != 0 && strchr(set, text[length - 1])) length--;
    text[length] = 0;
    return length;
}

// --- ScanBounded -----------------------------------------------------------------------

namespace {

struct ScanInput {
    const char* at;
    const char* end;  // one past the last character that may be read
    bool AtEnd() const { return at >= end || *at == 0; }
};

void SkipSpace(ScanInput& in) {
    while (!in.AtEnd() && isspace((unsigned char)*in.at)) in.at++;
}

// A numeric token: the characters up to white space, the end or the field width, copied
// and terminated so that strtol/strtod can read them. Short tokens live in the inline
// buffer; a longer one (a line may hold 199 characters of digits) goes to the heap, so the
// whole token is read as the standard scan would read it.
struct NumberToken {
    char shortText[96];
    char* text;
    size_t length;
};

// 0 when a long token finds no memory.
i32 CopyToken(const ScanInput& in, i32 width, NumberToken* token) {
    size_t n = 0;
    while (in.at + n < in.end && in.at[n] != 0 && !isspace((unsigned char)in.at[n]) &&
           (width <= 0 || n < (size_t)width))
        n++;
    token->text = token->shortText;
    if (n + 1 > sizeof token->shortText) {
        token->text = (char*)malloc(n + 1);
        if (!token->text) return 0;
    }
    memcpy(token->text, in.at, n);
    token->text[n] = 0;
    token->length = n;
    return 1;
}

void ReleaseToken(NumberToken* token) {
    if (token->text != token->shortText) free(token->text);
}

}  // namespace

// Notes a number the scan refuses for its destination; the scan then stops there.
static void NoteRefusal(NumberRefusal* refusal, const char* token, size_t used, const char* why) {
    if (!refusal) return;
    size_t n = used < sizeof refusal->text - 1 ? used : sizeof refusal->text - 1;
    memcpy(refusal->text, token, n);
    refusal->text[n] = 0;
    refusal->why = why;
}

i32 ScanBounded(const char* text, i32 length, const char* format, ...) {
    va_list args;
    va_start(args, format);
    i32 assigned = ScanBoundedList(nullptr, text, length, format, args);
    va_end(args);
    return assigned;
}

i32 ScanBoundedList(NumberRefusal* refusal, const char* text, i32 length, const char* format,
                    va_list list) {
    if (refusal) *refusal = NumberRefusal{};
    ScanInput in{text, length < 0 ? text + strlen(text) : text + length};
    va_list args;
    va_copy(args, list);
    i32 assigned = 0;
    bool converted = false;  // a conversion (assigned or not) has been attempted with input

    const char* f = format;
    while (*f) {
        if (isspace((unsigned char)*f)) {
            SkipSpace(in);
            f++;
            continue;
        }
        if (*f != '%') {
            if (in.AtEnd()) goto input_failure;
            if (*in.at != *f) goto done;
            in.at++;
            f++;
            continue;
        }
        f++;
        if (*f == '%') {
            SkipSpace(in);
            if (in.AtEnd()) goto input_failure;
            if (*in.at != '%') goto done;
            in.at++;
            f++;
            continue;
        }
        {
            bool suppress = false;
            if (*f == '*') {
                suppress = true;
                f++;
            }
            i32 width = 0;
            while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
            int lengthMod = 0;  // -2 hh, -1 h, 1 l, 2 ll, 3 L
            if (*f == 'h') {
                lengthMod = -1;
                f++;
                if (*f == 'h') {
                    lengthMod = -2;
                    f++;
                }
            } else if (*f == 'l') {
                lengthMod = 1;
                f++;
                if (*f == 'l') {
                    lengthMod = 2;
                    f++;
                }
            } else if (*f == 'L' || *f == 'z' || *f == 'j' || *f == 't') {
                lengthMod = (*f == 'L') ? 3 : 2;
                f++;
            }
            char conv = *f++;
            if (conv == 0) goto done;

            if (conv == 'n') {
                if (!suppress) *va_arg(args, int*) = (int)(in.at - text);
                continue;
            }
            if (conv != 'c') SkipSpace(in);
            if (in.AtEnd()) goto input_failure;
            converted = true;

            switch (conv) {
                case 'd':
                case 'i':
                case 'u':
                case 'x':
                case 'X':
                case 'o': {
                    NumberToken token;
                    if (!CopyToken(in, width, &token)) goto done;
                    int base = conv == 'd' || conv == 'u' ? 10 : conv == 'o' ? 8 : conv == 'i' ? 0 : 16;
                    char* endp = nullptr;
                    long long value;
                    if (conv == 'u' || conv == 'x' || conv == 'X' || conv == 'o') {
                        // strtoull accepts a sign; scanf does too, with wrap-around.
                        value = (long long)strtoull(token.text, &endp, base);
                    } else {
                        value = strtoll(token.text, &endp, base);
                    }
                    size_t used = (size_t)(endp - token.text);
                    // An int that its 32 bits cannot hold is refused, not wrapped: the
                    // readers check indices and counts after the scan, and a wrapped value
                    // could pass those checks as something the file never said.
                    bool intDestination = lengthMod == 0 && (conv == 'd' || conv == 'i');
                    if (used > 0 && intDestination && (value < INT_MIN || value > INT_MAX)) {
                        NoteRefusal(refusal, token.text, used, "does not fit in 32 bits");
                        ReleaseToken(&token);
                        goto done;
                    }
                    ReleaseToken(&token);
                    if (used == 0) goto done;
                    in.at += used;
                    if (!suppress) {
                        void* p = va_arg(args, void*);
                        switch (lengthMod) {
                            case -2: *(signed char*)p = (signed char)value; break;
                            case -1: *(short*)p = (short)value; break;
                            case 1: *(long*)p = (long)value; break;
                            case 2: *(long long*)p = value; break;
                            default: *(int*)p = (int)value; break;
                        }
                        assigned++;
                    }
                    break;
                }
                case 'f':
                case 'F':
                case 'e':
                case 'E':
                case 'g':
                case 'G':
                case 'a':
                case 'A': {
                    NumberToken token;
                    if (!CopyToken(in, width, &token)) goto done;
                    char* endp = nullptr;
                    double value = strtod(token.text, &endp);
                    // Read as float directly: rounding through double could differ in the last bit.
                    f32 single = strtof(token.text, nullptr);
                    size_t used = (size_t)(endp - token.text);
                    // NaN and infinity ("nan", "inf", or digits past the largest float) are
                    // refused like a number that does not parse.
                    bool finite = lengthMod == 1 || lengthMod == 3 ? std::isfinite(value)
                                                                   : std::isfinite(single);
                    if (used > 0 && !finite) {
                        NoteRefusal(refusal, token.text, used, "is not a finite number");
                        ReleaseToken(&token);
                        goto done;
                    }
                    ReleaseToken(&token);
                    if (used == 0) goto done;
                    in.at += used;
                    if (!suppress) {
                        if (lengthMod == 1)
                            *va_arg(args, double*) = value;
                        else if (lengthMod == 3)
                            *va_arg(args, long double*) = value;
                        else
                            *va_arg(args, float*) = single;
                        assigned++;
                    }
                    break;
                }
                case 's':
                case 'c': {
                    char* destination = suppress ? nullptr : va_arg(args, char*);
                    size_t size = suppress ? (size_t)-1 : (size_t)va_arg(args, unsigned int);
                    size_t n = 0;
                    if (conv == 's') {
                        while (!in.AtEnd() && !isspace((unsigned char)*in.at) &&
                               (width <= 0 || n < (size_t)width)) {
                            if (destination) {
                                if (n + 1 >= size) {
                                    // Too long for its destination: the conversion fails.
                                    if (size > 0) destination[0] = 0;
                                    goto done;
                                }
                                destination[n] = *in.at;
                            }
                            n++;
                            in.at++;
                        }
                        if (destination) destination[n] = 0;
                    } else {
                        size_t want = width > 0 ? (size_t)width : 1;
                        if (destination && want > size) {
                            if (size > 0) destination[0] = 0;
                            goto done;
                        }
                        while (n < want && !in.AtEnd()) {
                            if (destination) destination[n] = *in.at;
                            n++;
                            in.at++;
                        }
                        if (n < want) goto done;
                    }
                    if (destination) assigned++;
                    break;
                }
                default:
                    goto done;  // unsupported conversion: stop like a matching failure
            }
        }
    }
done:
    va_end(args);
    return assigned;
input_failure:
    va_end(args);
    return (assigned == 0 && !converted) ? -1 : assigned;
}
