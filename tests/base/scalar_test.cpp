// The clamps: bounds inclusive, and the two float clamps' different answers for a NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/scalar.h"

namespace {

// Compares floats by representation, because == calls -0.0f and 0.0f equal though their sign bits
// differ. Copying with memcpy avoids the undefined behaviour of reading a float through a u32
// pointer.
u32 Bits(f32 v) {
    u32 b;
    memcpy(&b, &v, sizeof b);
    return b;
}

const f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
const f32 kInf = std::numeric_limits<f32>::infinity();

TEST(Clamps, FloatClampsAgreeBitForBitButForNaN) {
    // Negative zero must keep its sign, and the smallest denormal and the largest float below 1
    // must pass unrounded.
    const f32 cases[][2] = {{-1.0f, 0.0f}, {-0.0f, -0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f},
                            {1.0f, 1.0f}, {1.5f, 1.0f}, {-kInf, 0.0f}, {kInf, 1.0f},
                            {1e-45f, 1e-45f}, {0.99999994f, 0.99999994f}};
    for (const auto& c : cases) {
        EXPECT_EQ(Bits(ClampF(c[0], 0.0f, 1.0f)), Bits(c[1])) << c[0];
        EXPECT_EQ(Bits(Clamp01KeepNaN(c[0])), Bits(c[1])) << c[0];
    }
    EXPECT_EQ(ClampF(kNaN, 0.0f, 1.0f), 0.0f);
    // A lower bound other than 0 shows that ClampF answers a NaN with its lower bound, not with a
    // fixed zero.
    EXPECT_EQ(ClampF(kNaN, -1.0e9f, 1.0e9f), -1.0e9f);
    EXPECT_TRUE(std::isnan(Clamp01KeepNaN(kNaN)));
}

TEST(Clamps, IntegerClampKeepsBothBounds) {
    // Covers the limits of i32 itself and a range of one value, 3 to 3.
    const struct {
        i32 v, lo, hi, expected;
    } cases[] = {{-5, 0, 9, 0}, {0, 0, 9, 0}, {4, 0, 9, 4}, {9, 0, 9, 9}, {10, 0, 9, 9},
                 {-40000, -32768, 32767, -32768}, {40000, -32768, 32767, 32767},
                 {-32768, -32768, 32767, -32768}, {32767, -32768, 32767, 32767},
                 {INT32_MIN, -1, 1, -1}, {INT32_MAX, -1, 1, 1}, {3, 3, 3, 3}};
    for (const auto& c : cases) EXPECT_EQ(ClampInt(c.v, c.lo, c.hi), c.expected) << c.v << " in " << c.lo << ".." << c.hi;
}

}  // namespace
