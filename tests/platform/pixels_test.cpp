// Presentation's colour conversion, against the field-by-field definition.
#include <gtest/gtest.h>

#include "platform/common/pixels.h"

namespace {

u32 Expand(u32 v) { return (v << 3) | (v >> 2); }

u32 Reference(u16 p) {
    return (Expand((p >> 10) & 31) << 16) | (Expand((p >> 5) & 31) << 8) | Expand(p & 31);
}

TEST(PixelConversion, NamedColours) {
    PixelTables tables;
    BuildPixelTables(&tables);
    struct { u16 pixel; u32 expected; } cases[] = {
        {0x0000, 0x000000}, {0x7FFF, 0xFFFFFF}, {0xFFFF, 0xFFFFFF}, {0x8000, 0x000000},
        {0x7C00, 0xFF0000}, {0x03E0, 0x00FF00}, {0x001F, 0x0000FF}, {0x0020, 0x000800},
        {0x0100, 0x004200}, {0x4210, 0x848484},
    };
    for (auto& c : cases) {
        u32 out = 0;
        ConvertPixels(&tables, &c.pixel, &out, 1);
        EXPECT_EQ(out, c.expected) << std::hex << c.pixel;
    }
}

TEST(PixelConversion, EveryPixelValueMatchesTheFieldExpansion) {
    PixelTables tables;
    BuildPixelTables(&tables);
    static u16 source[65536];
    static u32 converted[65536];
    for (u32 i = 0; i < 65536; i++) source[i] = (u16)i;
    ConvertPixels(&tables, source, converted, 65536);
    for (u32 i = 0; i < 65536; i++) ASSERT_EQ(converted[i], Reference((u16)i)) << std::hex << i;
}

}  // namespace
