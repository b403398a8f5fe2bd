// String helpers: bounded formatting and scanning, the number parsers and the split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "base/strings.h"

// --- ParseFloat ---------------------------------------------------------------------------

struct FloatCase {
    // Read up to its terminator when length is -1, otherwise only its first length characters:
    // "2.5x" with length 3 parses, because the x is never looked at.
    const char* text;
    i32 length;
    // Expected return value. When it is 0, value below is not used, since the output must then
    // keep what it held before the call.
    i32 ok;
    f32 value;
};

// A space, tab or carriage return ends the number successfully, so "1.5 2.5" gives 1.5 and " 7"
// gives 0, the number having ended before its first digit. Other stray characters, such as a
// comma, plus sign or exponent letter, fail the whole parse. A second point does not fail: in
// "3.1.4" the digits 1 and 4 both count as fraction, giving 3.14.
TEST(ParseFloat, Cases) {
    const FloatCase cases[] = {
        {"2.5", 3, 1, 2.5f},     {"-.5", -1, 1, -0.5f},    {"2,5", -1, 0, 0},
        {" 7", -1, 1, 0.0f},     {"12", -1, 1, 12.0f},      {"12.", -1, 1, 12.0f},
        {".5", -1, 1, 0.5f},     {"-0.25", -1, 1, -0.25f},  {"3.1.4", -1, 1, 3.14f},
        {"", -1, 1, 0.0f},       {"-", -1, 1, -0.0f},       {"1e3", -1, 0, 0},
        {"+1", -1, 0, 0},        {"0x10", -1, 0, 0},        {"1.5 2.5", -1, 1, 1.5f},
        {"2.5x", 3, 1, 2.5f},    {"1.5\t", -1, 1, 1.5f},    {"9\r\n", -1, 1, 9.0f},
    };
    for (const FloatCase& c : cases) {
        // No row expects 123, so finding it afterwards shows that a failed parse left the output
        // alone.
        f32 value = 123.0f;
        EXPECT_EQ(ParseFloat(c.text, c.length, &value), c.ok) << c.text;
        if (c.ok)
            EXPECT_FLOAT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, 123.0f) << "failure must not write: " << c.text;
    }
}

TEST(ParseFloat, StepByStepSinglePrecision) {
    // Accumulated in f32 one digit at a time, then fraction / divisor + whole.
    f32 value = 0;
    // Compared with EXPECT_EQ, not EXPECT_FLOAT_EQ: the bits must match, so the order of the f32
    // operations is part of what is tested.
    ASSERT_EQ(ParseFloat("0.1", -1, &value), 1);
    // For "0.1" the fraction digits give 1, the divisor is 10, the whole part is 0 and the sign
    // factor is 1.
    f32 expected = (1.0f / 10.0f + 0.0f) * 1.0f;
    EXPECT_EQ(value, expected);
}

// Step by step in f32, 39 or more digits overflow: the whole part or the divisor becomes
// infinity and the fraction NaN. Such a result is refused like a bad character, so no
// reader ever sees NaN or infinity; FloatTextIsNotFinite tells these apart.
TEST(ParseFloat, ResultsThatAreNotFiniteAreRefused) {
    // Forty ones pass the f32 maximum of about 3.4e38 as a fraction, and so does the divisor 1e40,
    // so the division is infinity by infinity.
    const std::string nan = "0." + std::string(40, '1');
    const std::string inf = std::string(40, '9');
    // Ten times e38 below: the pair brackets the largest f32, so one more zero turns an accepted
    // number into a refused one.
    const std::string e39 = "1" + std::string(39, '0');
    const std::string e38 = "1" + std::string(38, '0');  // 1e38 is still a float
    const struct {
        std::string text;
        i32 ok;
        // Expected from FloatTextIsNotFinite. It can be 0 when ok is 0: "1x" followed by forty
        // nines fails at the x, before the digits that would overflow. Digits after a space do not
        // count either, but those before it do.
        i32 notFinite;
    } cases[] = {
        {nan, 0, 1},          {inf, 0, 1},        {"-" + inf, 0, 1},      {e39, 0, 1},
        {"-" + e39, 0, 1},    {e38, 1, 0},        {"0." + std::string(38, '1'), 1, 0},
        {"1x" + inf, 0, 0},   {"2.5", 1, 0},      {inf + " 1", 0, 1},
    };
    for (const auto& c : cases) {
        f32 value = 123.0f;
        EXPECT_EQ(ParseFloat(c.text.c_str(), -1, &value), c.ok) << c.text;
        if (c.ok)
            EXPECT_TRUE(std::isfinite(value)) << c.text;
        else
            EXPECT_EQ(value, 123.0f) << "failure must not write: " << c.text;
        EXPECT_EQ(FloatTextIsNotFinite(c.text.c_str(), -1), c.notFinite) << c.text;
    }
    // The length still ends the number: the first 38 digits are a float.
    f32 value = 0;
    EXPECT_EQ(ParseFloat(inf.c_str(), 38, &value), 1);
    // Thirty-eight nines lie just below 1e38. The tolerant comparison leaves room for the rounding
    // gathered over 38 single-precision steps.
    EXPECT_FLOAT_EQ(value, 1e38f);
}

// --- ParseInt -----------------------------------------------------------------------------

struct IntCase {
    const char* text;
    i32 length;
    i32 ok;
    // Expected result after reduction to 32 bits; used only when ok is 1.
    i32 value;
};

// Space ends the number as in ParseFloat, but here a point is a bad character. Overflow wraps
// instead of failing: 4294967297 is 2^32 + 1 and gives 1, and -2147483649 comes round to
// 2147483647. ScanBounded differs, refusing such numbers.
TEST(ParseInt, Cases) {
    const IntCase cases[] = {
        {"640x", 3, 1, 640},  {"640x", -1, 0, 0},  {"-12", -1, 1, -12},  {"", -1, 1, 0},
        {"60 fps", -1, 1, 60}, {"60fps", -1, 0, 0}, {"1.5", -1, 0, 0},    {" 60", -1, 1, 0},
        {"+5", -1, 0, 0},      {"4294967297", -1, 1, 1},  // wraps in 32 bits
        {"2147483647", -1, 1, 2147483647},    {"-2147483648", -1, 1, (i32)0x80000000u},
        {"2147483648", -1, 1, (i32)0x80000000u}, {"-2147483649", -1, 1, 2147483647},
    };
    for (const IntCase& c : cases) {
        i32 value = 777;
        EXPECT_EQ(ParseInt(c.text, c.length, &value), c.ok) << c.text;
        // One comparison covers both outcomes: the parsed value on success, the untouched 777 on
        // failure.
        EXPECT_EQ(value, c.ok ? c.value : 777) << c.text;
    }
}

// --- SplitAt ------------------------------------------------------------------------------

TEST(SplitAt, SplitsAtFirstSeparatorWithoutTrimming) {
    char left[10], right[10];
    ASSERT_EQ(SplitAt("640x480", 7, 'x', left, 10, right, 10), 1);
    EXPECT_STREQ(left, "640");
    EXPECT_STREQ(right, "480");

    // The first '=' is at index 2, so the left part keeps its trailing space and the second '='
    // stays inside the right part.
    ASSERT_EQ(SplitAt("a = b=c", 7, '=', left, 10, right, 10), 1);
    EXPECT_STREQ(left, "a ");
    EXPECT_STREQ(right, " b=c");
}

TEST(SplitAt, Failures) {
    // The old contents let the last two checks prove that a failed split writes neither buffer,
    // even when one of the parts would have fitted.
    char left[10] = "keep", right[10] = "keep";
    // Ten characters need eleven bytes with the terminator, so a buffer of 10 takes parts of at
    // most 9.
    EXPECT_EQ(SplitAt("0123456789x1", 12, 'x', left, 10, right, 10), 0);  // left of 10 chars
    EXPECT_EQ(SplitAt("1x0123456789", 12, 'x', left, 10, right, 10), 0);  // right of 10 chars
    EXPECT_EQ(SplitAt("640480", 6, 'x', left, 10, right, 10), 0);
    EXPECT_EQ(SplitAt("640x480", 3, 'x', left, 10, right, 10), 0);  // separator past n
    EXPECT_STREQ(left, "keep");
    EXPECT_STREQ(right, "keep");
}

// --- TrimTrailing ---------------------------------------------------------------------------

TEST(TrimTrailing, RemovesOnlyCharactersOfTheSet) {
    char text[32] = "Out of memory.\r\n";
    // The first argument is a set, not a suffix: its order differs from the text's "\r\n", yet
    // both characters go. The return is the new length, 16 - 2 = 14.
    EXPECT_EQ(TrimTrailing("\n\r", text, (i32)strlen(text)), 14);
    EXPECT_STREQ(text, "Out of memory.");
    char inner[32] = "a\nb ";
    // The last character is a space, which is not in the set, so trimming stops at once and the
    // inner line feed stays.
    EXPECT_EQ(TrimTrailing("\n\r", inner, 4), 4);
    EXPECT_STREQ(inner, "a\nb ");
    char all[8] = "\n\n";
    EXPECT_EQ(TrimTrailing("\n", all, 2), 0);
    EXPECT_STREQ(all, "");
}

// --- FormatBounded / FormatSecure -------------------------------------------------------------

TEST(FormatBounded, CutsAndReportsStatus) {
    char text[16];
    // Size counts the terminator: 5 bytes keep "abcd", and the status reports the cut.
    EXPECT_EQ((u32)FormatBounded(text, 5, "%s", "abcdefg"), kStatusInsufficientBuffer);
    EXPECT_STREQ(text, "abcd");
    EXPECT_EQ((u32)FormatBounded(text, sizeof text, "%d-%d", 4, 2), kStatusOk);
    EXPECT_STREQ(text, "4-2");
    strcpy(text, "untouched");
    EXPECT_EQ((u32)FormatBounded(text, 0, "%s", "x"), kStatusInvalidParameter);
    EXPECT_STREQ(text, "untouched");
    // Both bad sizes give the same status but treat the buffer differently: size 0 leaves it
    // untouched, while a size past the signed 32-bit range still empties it.
    EXPECT_EQ((u32)FormatBounded(text, 0x80000000u, "%s", "x"), kStatusInvalidParameter);
    EXPECT_STREQ(text, "");
}

TEST(FormatSecure, WholeTextOrNothing) {
    char text[8];
    EXPECT_EQ(FormatSecure(text, sizeof text, "%s", "abc"), 3);
    EXPECT_STREQ(text, "abc");
    // Eight characters need nine bytes. Where FormatBounded would keep the cut text, this empties
    // the buffer and returns -1; seven characters fill it exactly.
    EXPECT_EQ(FormatSecure(text, sizeof text, "%s", "abcdefgh"), -1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(FormatSecure(text, sizeof text, "%s", "abcdefg"), 7);
}

// --- ScanBounded ------------------------------------------------------------------------------

TEST(ScanBounded, NumbersAndStringsWithSizes) {
    char name[100];
    i32 a = 0, b = 0;
    // Each %s takes two arguments, the buffer and then its size, while %d takes only a pointer.
    // The return counts conversions stored, so the size adds nothing to it.
    EXPECT_EQ(ScanBounded("door.txt 3 -4", -1, "%s %d %d", name, 100, &a, &b), 3);
    EXPECT_STREQ(name, "door.txt");
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, -4);

    f32 x = 0, y = 0, z = 0;
    // Exponents are read here, so 3e1 is 30, whereas ParseFloat refuses "1e3".
    EXPECT_EQ(ScanBounded("1.5 -2 3e1", -1, "%f %f %f", &x, &y, &z), 3);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(z, 30.0f);

    i32 rate = 0, bits = 0, channels = 0;
    // The length may exceed the text, since the terminator also ends the scan. The units are
    // literals that must match but are not counted.
    EXPECT_EQ(ScanBounded("22050Hz 8bit 1ch", 100, "%dHz %dbit %dch", &rate, &bits, &channels), 3);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(channels, 1);
}

TEST(ScanBounded, StopsAtLengthAndAtMismatch) {
    i32 a = -1, b = -1;
    EXPECT_EQ(ScanBounded("8192x4", 4, "%dx%d", &a, &b), 1);  // the x lies past the length
    EXPECT_EQ(a, 8192);
    // Literals are case-sensitive: the capital X stops the scan after the first number.
    EXPECT_EQ(ScanBounded("8192X4", -1, "%dx%d", &a, &b), 1);
    EXPECT_EQ(ScanBounded("abc", -1, "%d", &a), 0);
    // Input that runs out before the first conversion gives -1, blanks included; a character that
    // does not match gives 0. Once a number is stored, running out returns the count so far.
    EXPECT_EQ(ScanBounded("", -1, "%d", &a), -1);
    EXPECT_EQ(ScanBounded("   ", -1, "%d %d", &a, &b), -1);
    EXPECT_EQ(ScanBounded("5", -1, "%d %d", &a, &b), 1);
}

// A number token is read whole however long it is, as the standard scan reads it: a data
// line may hold 199 characters of one token.
TEST(ScanBounded, LongNumberTokensAreReadWhole) {
    // The significant digits come after the zeros, so a token cut short at 79 characters would
    // read as 0 and fail the check.
    const std::string zeros79(79, '0');
    struct Case {
        std::string text;
        const char* format;
        i32 expected;
    } cases[] = {
        {zeros79 + "7", "%d", 7},
        {std::string(198, '0') + "9", "%d", 9},
        {"-" + zeros79 + "12", "%d", -12},
        {zeros79 + "42x5", "%dx", 42},   // the token ends where the digits do
        {zeros79 + "ff", "%x", 255},
    };
    for (const Case& c : cases) {
        i32 value = -1;
        EXPECT_EQ(ScanBounded(c.text.c_str(), (i32)c.text.size(), c.format, &value), 1) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
    // Floats too, and the length still bounds the token.
    const std::string longFloat = zeros79 + "2.5" + std::string(100, '0');
    f32 x = 0;
    EXPECT_EQ(ScanBounded(longFloat.c_str(), (i32)longFloat.size(), "%f", &x), 1);
    EXPECT_EQ(x, 2.5f);
    // 82 characters in all. A length of 81 leaves the zeros and "34"; a width of 80 leaves the
    // zeros and "3".
    const std::string cut = zeros79 + "345";
    i32 a = -1;
    EXPECT_EQ(ScanBounded(cut.c_str(), 81, "%d", &a), 1);
    EXPECT_EQ(a, 34);
    // A field width still limits what is read.
    EXPECT_EQ(ScanBounded(cut.c_str(), -1, "%80d", &a), 1);
    EXPECT_EQ(a, 3);
}

// Unlike the standard scan, a number its destination cannot hold stops the scan like a
// matching failure, and ScanBoundedList says which one and why.
static i32 ScanNaming(NumberRefusal* refusal, const char* text, const char* format, ...) {
    // ScanBoundedList takes a va_list, so this wrapper lets the test pass plain pointers as it
    // does to ScanBounded. The text is read to its terminator.
    va_list args;
    va_start(args, format);
    i32 n = ScanBoundedList(refusal, text, -1, format, args);
    va_end(args);
    return n;
}

TEST(ScanBounded, NumbersTheirDestinationCannotHoldAreRefused) {
    const std::string inf = std::string(40, '9');
    const std::string e39 = "1" + std::string(39, '0');
    const char* notFinite = "is not a finite number";
    const char* tooWide = "does not fit in 32 bits";
    const struct {
        std::string text;
        // A row must use one kind of conversion throughout, because the loop looks only at the
        // first to choose the float or the integer destinations.
        const char* format;
        // Numbers stored before the refused one. Nothing after it is read: "1 nan 2" gives 1.
        i32 assigned;
        std::string refused;  // the number as named; "" when none is refused
        const char* why;
    } cases[] = {
        {"1 nan 2", "%f %f %f", 1, "nan", notFinite},
        {"inf 1", "%f %f", 0, "inf", notFinite},
        {"1 -infinity", "%f %f", 1, "-infinity", notFinite},
        {"1e39", "%f", 0, "1e39", notFinite},
        {e39 + " 1", "%f %f", 0, e39, notFinite},
        {"-" + inf, "%f", 0, "-" + inf, notFinite},
        {"0." + std::string(40, '1'), "%f", 1, "", nullptr},  // strtof reads it finely
        {"3.4e38", "%f", 1, "", nullptr},
        {"2147483647 -2147483648", "%d %d", 2, "", nullptr},
        {"7 2147483648", "%d %d", 1, "2147483648", tooWide},
        {"-2147483649 7", "%d %d", 0, "-2147483649", tooWide},
        {"4294967297", "%d", 0, "4294967297", tooWide},
        {"1 " + inf, "%d %d", 1, inf, tooWide},
        {std::string(60, '9'), "%d", 0, std::string(47, '9'), tooWide},  // named cut to fit
    };
    for (const auto& c : cases) {
        // Zeroed so that the finite check below also holds for destinations the scan never
        // reached.
        f32 f[3] = {};
        i32 d[2] = {};
        NumberRefusal refusal;
        bool floats = c.format[1] == 'f';
        // Rows with fewer conversions leave the surplus pointers unused, which a variadic call
        // allows.
        i32 n = floats ? ScanNaming(&refusal, c.text.c_str(), c.format, &f[0], &f[1], &f[2])
                       : ScanNaming(&refusal, c.text.c_str(), c.format, &d[0], &d[1]);
        EXPECT_EQ(n, c.assigned) << c.text;
        EXPECT_EQ(floats ? ScanBounded(c.text.c_str(), -1, c.format, &f[0], &f[1], &f[2])
                         : ScanBounded(c.text.c_str(), -1, c.format, &d[0], &d[1]),
                  c.assigned)
            << c.text;
        for (f32 v : f) EXPECT_TRUE(std::isfinite(v)) << c.text;
        // Checked for rows without a refusal too, where the name must be empty. A long number is
        // named by its first 47 characters.
        EXPECT_EQ(std::string(refusal.text), c.refused) << c.text;
        if (c.why) {
            EXPECT_STREQ(refusal.why, c.why) << c.text;
        }
    }
}

TEST(ScanBounded, StringTooLongForItsDestinationFails) {
    char small[4] = "xyz";
    i32 n = 0;
    // "abcd" needs five bytes. The failed string empties the buffer, is not counted and ends the
    // scan before the 5; "abc" then fits exactly.
    EXPECT_EQ(ScanBounded("abcd 5", -1, "%s %d", small, 4, &n), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(ScanBounded("abc 5", -1, "%s %d", small, 4, &n), 2);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(n, 5);
}

TEST(ScanBounded, PrefixedKeywordLine) {
    char image[100];
    EXPECT_EQ(ScanBounded("IMAGE font.png", -1, "IMAGE %s", image, 100), 1);
    EXPECT_STREQ(image, "font.png");
    EXPECT_EQ(ScanBounded("IMAG font.png", -1, "IMAGE %s", image, 100), 0);
    // A directive of white space matches none too, as in every scanf.
    EXPECT_EQ(ScanBounded("IMAGES font.png", -1, "IMAGE %s", image, 100), 1);
    // After the literal IMAGE the S is next; the space in the format matches nothing, and %s takes
    // the S up to the blank.
    EXPECT_STREQ(image, "S");
}
