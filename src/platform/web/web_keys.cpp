// KeyboardEvent.code to virtual keys: position-based, so W A S D stay put on every layout.
#include <string.h>

#include "platform/web/web_internal.h"

namespace {

// One row for a key whose codes can't be computed from its name. The left and right Shift, Ctrl
// and Alt rows share a vk, so side is what tells them apart.
struct KeyName {
    const char* code;
    u8 vk;
    u8 usage;
    u8 side;
};

// Digit0 and Numpad0 need rows because their usages, 39 and 98, follow those of the 9 keys, while
// the computed ranges start at 1.
const KeyName kKeys[] = {
    {"Digit0", '0', 39, 0},       {"Enter", VK_RETURN, 40, 0},     {"NumpadEnter", VK_RETURN, 88, 0},
    {"Escape", VK_ESCAPE, 41, 0}, {"Backspace", VK_BACK, 42, 0},   {"Tab", VK_TAB, 43, 0},
    {"Space", VK_SPACE, 44, 0},   {"Minus", 0xBD, 45, 0},          {"Equal", 0xBB, 46, 0},
    {"BracketLeft", VK_OEM_4, 47, 0}, {"BracketRight", VK_OEM_6, 48, 0}, {"Backslash", 0xDC, 49, 0},
    {"Semicolon", 0xBA, 51, 0},   {"Quote", 0xDE, 52, 0},          {"Backquote", 0xC0, 53, 0},
    {"Comma", 0xBC, 54, 0},       {"Period", 0xBE, 55, 0},         {"Slash", 0xBF, 56, 0},
    {"CapsLock", 0x14, 57, 0},    {"PrintScreen", 0x2C, 70, 0},    {"ScrollLock", 0x91, 71, 0},
    {"Pause", 0x13, 72, 0},       {"Insert", 0x2D, 73, 0},         {"Home", 0x24, 74, 0},
    {"PageUp", 0x21, 75, 0},      {"Delete", 0x2E, 76, 0},         {"End", 0x23, 77, 0},
    {"PageDown", 0x22, 78, 0},    {"ArrowRight", VK_RIGHT, 79, 0}, {"ArrowLeft", VK_LEFT, 80, 0},
    {"ArrowDown", VK_DOWN, 81, 0}, {"ArrowUp", VK_UP, 82, 0},      {"NumLock", 0x90, 83, 0},
    {"NumpadDivide", 0x6F, 84, 0}, {"NumpadMultiply", 0x6A, 85, 0}, {"NumpadSubtract", VK_SUBTRACT, 86, 0},
    {"NumpadAdd", VK_ADD, 87, 0}, {"Numpad0", 0x60, 98, 0},        {"NumpadDecimal", 0x6E, 99, 0},
    {"MetaLeft", 0x5B, 227, 0},   {"MetaRight", 0x5C, 231, 0},     {"ContextMenu", 0x5D, 101, 0},
    {"ShiftLeft", VK_SHIFT, 225, 1}, {"ShiftRight", VK_SHIFT, 229, 2},
    {"ControlLeft", VK_CONTROL, 224, 1}, {"ControlRight", VK_CONTROL, 228, 2},
    {"AltLeft", VK_MENU, 226, 1}, {"AltRight", VK_MENU, 230, 2},
};

// "F1".."F12", "Numpad1".."Numpad9": a prefix and a number.
i32 NumberAfter(const char* code, const char* prefix, i32 low, i32 high) {
    size_t n = strlen(prefix);
    // The first digit must be 1 to 9, so "F", "F0" and "NumpadAdd" give 0 here and go on to the
    // table.
    if (strncmp(code, prefix, n) != 0 || code[n] < '1' || code[n] > '9') return 0;
    i32 value = 0;
    for (const char* c = code + n; *c; c++) {
        // Testing value before the multiplication keeps it at 1009 or less, so a long run of
        // digits can't overflow.
        if (*c < '0' || *c > '9' || value > 100) return 0;
        value = value * 10 + (*c - '0');
    }
    // 0 can mean no match because both callers pass a low of 1; "F13" yields 13, above 12, and so
    // 0.
    return value >= low && value <= high ? value : 0;
}

}  // namespace

u8 WebVirtualKey(const char* code, i32* side, u8* scancode) {
    *side = 0;
    *scancode = 0;
    if (!code) return 0;
    // The tests run left to right and stop at the terminator, so a short code isn't read past its
    // end. "KeyW" gives scancode 4 + 22 = 26.
    if (strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == 0) {
        *scancode = (u8)(4 + (code[3] - 'A'));
        return (u8)code[3];
    }
    if (strncmp(code, "Digit", 5) == 0 && code[5] >= '1' && code[5] <= '9' && code[6] == 0) {
        *scancode = (u8)(30 + (code[5] - '1'));
        return (u8)code[5];
    }
    if (i32 f = NumberAfter(code, "F", 1, 12)) {
        *scancode = (u8)(58 + f - 1);
        return (u8)(VK_F1 + f - 1);
    }
    // "Numpad7" gives scancode 89 + 6 = 95 and key 0x61 + 6 = 0x67.
    if (i32 k = NumberAfter(code, "Numpad", 1, 9)) {
        *scancode = (u8)(89 + k - 1);
        return (u8)(0x61 + k - 1);
    }
    // Only a table match can set side to anything but 0.
    for (const KeyName& key : kKeys)
        if (strcmp(code, key.code) == 0) {
            *side = key.side;
            *scancode = key.usage;
            return key.vk;
        }
    return 0;
}
