// The letter and bracket positions of the US layout by scan code (set 1), as the Linux
// backend reads every key by its SDL scancode.
#include "platform/win32/win32_keys.h"

#include "platform/platform.h"

namespace {

// Scan codes 0x10 to 0x32: the three letter rows, with the brackets after P.
const char kRows[] = {
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '[', ']', 0,   0,       // 0x10-0x1D
    'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 0,   0,   0,   0,   0,       // 0x1E-0x2B
    'Z', 'X', 'C', 'V', 'B', 'N', 'M',                                         // 0x2C-0x32
};

}  // namespace

u8 PositionalVirtualKey(u8 virtualKey, u32 scanCode, i32 extended) {
    // An extended key shares a scan code with a letter only on the numeric pad's side.
    if (extended || scanCode < 0x10 || scanCode >= 0x10 + sizeof kRows) return virtualKey;
    char c = kRows[scanCode - 0x10];
    if (c == '[') return VK_OEM_4;
    if (c == ']') return VK_OEM_6;
    return c ? (u8)c : virtualKey;
}
