// Letter keys by position in the Windows backend: the scan codes of the US layout's rows.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/platform.h"
#include "platform/win32/win32_keys.h"

TEST(Win32Keys, LettersFollowTheirPlaceNotTheLayout) {
    struct Case {
        u8 given;      // what the layout calls the key
        u32 scan;      // where the key is
        i32 extended;
        u8 read;       // what the game reads
    } cases[] = {
        {'Z', 0x11, 0, 'W'},         // AZERTY: the key printed Z sits where W is
        {'Q', 0x1E, 0, 'A'},         // AZERTY: Q where A is
        {'A', 0x10, 0, 'Q'},
        {'W', 0x2C, 0, 'Z'},
        {'Y', 0x2C, 0, 'Z'},         // QWERTZ: Y where Z is
        {'Z', 0x15, 0, 'Y'},
        {'S', 0x1F, 0, 'S'},         // QWERTY: unchanged
        {0xBA, 0x1A, 0, VK_OEM_4},   // QWERTZ: Ü where [ is
        {0xBB, 0x1B, 0, VK_OEM_6},
        {'M', 0x27, 0, 'M'},         // AZERTY: M after L, where the US layout has no letter
        {VK_SPACE, 0x39, 0, VK_SPACE},
        {'1', 0x02, 0, '1'},
        {VK_RETURN, 0x1C, 1, VK_RETURN},  // the numeric pad's Enter
        {VK_UP, 0x48, 1, VK_UP},
        {VK_CONTROL, 0x1D, 1, VK_CONTROL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionalVirtualKey(c.given, c.scan, c.extended), c.read) << std::hex << c.scan;
}
#endif
