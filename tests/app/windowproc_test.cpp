// The window procedure's rules over the headless window: keys, system commands, buttons,
// pointer, wheel, framebuffer creation and presentation.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "app/windowproc.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// Calls WindowProc directly with hand-built messages and checks what they leave in the shared
// input globals, the framebuffer and the headless platform's record. The fixture gives a test its
// own window and neutral input, then destroys the window afterwards. Ticks are simulated by
// calling AgeKeyStates by hand, so a test decides which messages fall between two ticks. Settings
// have to be in place before a window is created, because creation takes the framebuffer size from
// them.
const i64 kRepeat = (i64)1 << 30;

// Packs a position as Windows does, x in the low word and y in the high word. The u16 casts stop a
// negative x from spilling its sign bits into y: Point(-5, -7) gives 0xFFF9FFFB.
i64 Point(i32 x, i32 y) { return (i64)(u32)((u32)(u16)(i16)x | ((u32)(u16)(i16)y << 16)); }
// The wheel distance travels in the high word of wParam as a signed 16-bit value, so -120 becomes
// 0xFF880000.
u64 Wheel(i32 units) { return (u64)(u16)(i16)units << 16; }

class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        // The defaults must be restored before the window is created below, since a size left by
        // an earlier test would otherwise decide the framebuffer.
        Settings = DefaultSettings();
        memset(KeyState, 0, sizeof(KeyState));
        memset(KeyUpPending, 0, sizeof(KeyUpPending));
        MouseDeltaX = MouseDeltaY = 0.0f;
        MousePosition[0] = MousePosition[1] = 0;
        MouseWheel = 0.0f;
        MouseCaptured = 0;
        SetInputHeldByDemo(0);
        // Creation returns 1 on success. A fatal failure here makes gtest skip the test body, so
        // no test runs without its window.
        ASSERT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
    }
    void TearDown() override {
        // The demo flag is global and outlives the window, so it is cleared here for whatever test
        // runs next.
        SetInputHeldByDemo(0);
        // Several tests have already closed the window by now, so destroying it a second time has
        // to be harmless.
        PlatformDestroyWindow();
    }
};

// --- keys -----------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    u32 message;
    u64 key;
    i64 lParam;
    // Key states are 0 for up, 1 for pressed since the last tick and 2 for held over a tick;
    // AgeKeyStates turns 1 into 2.
    u8 before;
    u8 after;
};

TEST_F(WindowProcTest, KeyMessagesSetKeyState) {
    const KeyCase cases[] = {
        {"key-down presses", WM_KEYDOWN, 'W', 0, 0, 1},
        {"system key-down presses (F10)", WM_SYSKEYDOWN, VK_F10, 0, 0, 1},
        {"system key-down presses (Alt)", WM_SYSKEYDOWN, VK_MENU, 0, 0, 1},
        {"auto-repeat leaves a held key held", WM_KEYDOWN, 'W', kRepeat, 2, 2},
        {"auto-repeat does not press an up key", WM_KEYDOWN, 'W', kRepeat, 0, 0},
        {"fresh key-down re-presses a held key", WM_KEYDOWN, 'W', 0, 2, 1},
        {"key-up releases", WM_KEYUP, 'W', 0, 2, 0},
        {"system key-up releases", WM_SYSKEYUP, VK_MENU, 0, 2, 0},
        {"Escape with the mouse captured only marks the key", WM_KEYDOWN, VK_ESCAPE, 0, 0, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Escape closes the window while the mouse is free, so its row needs the mouse captured or
        // the window check below would fail.
        MouseCaptured = c.key == VK_ESCAPE;
        KeyState[c.key] = c.before;
        // The key-down rows differ by the repeat flag in lParam: without it a state of 2 goes back
        // to 1, with it the state stays whatever it was, including 0.
        WindowProc(c.message, c.key, c.lParam);
        EXPECT_EQ(KeyState[c.key], c.after);
        EXPECT_EQ(Headless.windowExists, 1);
        MouseCaptured = 0;
    }
}

// kRepeat is bit 30 of lParam, which Windows sets on a key-down when the key was already down
// before the message.
TEST_F(WindowProcTest, AutoRepeatReturnsAtOnceWithoutDefaultHandling) {
    // An F4 repeat with Alt held would close the window if it reached the default.
    EXPECT_EQ(WindowProc(WM_SYSKEYDOWN, VK_F4, kRepeat), 0);
    EXPECT_EQ(Headless.windowExists, 1);
}

// Code 255 marks the limit: the last entry of the 256 read by these tests is left alone, and 300
// would index past them.
TEST_F(WindowProcTest, CodesOf255AndAboveAreIgnored) {
    WindowProc(WM_KEYDOWN, 255, 0);
    WindowProc(WM_KEYDOWN, 300, 0);
    EXPECT_EQ(KeyState[255], 0);
    // 7 is not one of the key states, so finding it unchanged shows that the key-up wrote nothing,
    // not even a 0.
    KeyState[255] = 7;
    WindowProc(WM_KEYUP, 255, 0);
    EXPECT_EQ(KeyState[255], 7);
}

// Escape is recorded as pressed as well as closing the window, and the quit carries exit code 0.
TEST_F(WindowProcTest, EscapeWithTheMouseFreeClosesTheWindow) {
    WindowProc(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(KeyState[VK_ESCAPE], 1);
    EXPECT_EQ(Headless.windowExists, 0);
    EXPECT_EQ(Headless.messages.quitPosted, 1);
    EXPECT_EQ(Headless.messages.quitCode, 0);
}

TEST_F(WindowProcTest, EscapeCapturedThenFreedThenAgainQuits) {
    MouseCaptured = 1;
    WindowProc(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Headless.windowExists, 1);
    // The tick frees the mouse; the key comes up and goes down again.
    MouseCaptured = 0;
    // No tick has run since the press, so this release is held back. The next key-down has no
    // repeat flag and counts as a fresh press, this time with the mouse free.
    WindowProc(WM_KEYUP, VK_ESCAPE, 0);
    WindowProc(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Headless.windowExists, 0);
}

// --- system commands ----------------------------------------------------------------

TEST_F(WindowProcTest, KeyboardMenuIsSwallowedAndOtherCommandsAreNot) {
    EXPECT_EQ(WindowProc(WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
    // Windows uses the low four bits of a system command for itself, so the procedure has to mask
    // them off before comparing: 0xF105 must still count as SC_KEYMENU, 0xF100.
    EXPECT_EQ(WindowProc(WM_SYSCOMMAND, SC_KEYMENU | 0x5, 0), 0);
    EXPECT_EQ(Headless.windowExists, 1);
    // Releasing Alt or F10 alone produces the keyboard menu: it must change nothing.
    WindowProc(WM_SYSKEYDOWN, VK_MENU, 0);
    WindowProc(WM_SYSKEYUP, VK_MENU, 0);
    WindowProc(WM_SYSKEYDOWN, VK_F10, 0);
    WindowProc(WM_SYSKEYUP, VK_F10, 0);
    EXPECT_EQ(Headless.windowExists, 1);
    // Swallowing must be limited to the keyboard menu. A close command still has to reach the
    // default handling, which ends in the window's destruction and a posted quit.
    WindowProc(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(Headless.windowExists, 0);
    EXPECT_EQ(Headless.messages.quitPosted, 1);
}

// The F4 press carries no repeat flag, so it passes on to the default handling, which closes the
// window. This is why system key-downs must be recorded and still handed on.
TEST_F(WindowProcTest, AltF4ClosesTheGame) {
    WindowProc(WM_SYSKEYDOWN, VK_MENU, 0);
    WindowProc(WM_SYSKEYDOWN, VK_F4, 0);
    EXPECT_EQ(Headless.windowExists, 0);
    EXPECT_EQ(Headless.messages.quitPosted, 1);
}

TEST_F(WindowProcTest, CloseMessageDestroysTheWindow) {
    WindowProc(WM_CLOSE, 0, 0);
    EXPECT_EQ(Headless.windowExists, 0);
    EXPECT_EQ(Headless.messages.quitPosted, 1);
}

// --- mouse buttons and wheel --------------------------------------------------------

TEST_F(WindowProcTest, ButtonsUseTheirVirtualKeys) {
    struct { u32 down, up; u8 key; } cases[] = {
        {WM_LBUTTONDOWN, WM_LBUTTONUP, VK_LBUTTON},
        {WM_RBUTTONDOWN, WM_RBUTTONUP, VK_RBUTTON},
        {WM_MBUTTONDOWN, WM_MBUTTONUP, VK_MBUTTON},
    };
    for (auto& c : cases) {
        // wParam is 0 here, so the key has to be chosen from the message itself.
        EXPECT_EQ(WindowProc(c.down, 0, Point(5, 5)), 0);
        EXPECT_EQ(KeyState[c.key], 1);
        // The tick matters: a button released while its state is still 1 would keep that 1 until
        // the next tick, whereas from 2 it drops to 0 at once.
        AgeKeyStates();
        EXPECT_EQ(KeyState[c.key], 2);
        EXPECT_EQ(WindowProc(c.up, 0, Point(5, 5)), 0);
        EXPECT_EQ(KeyState[c.key], 0);
    }
}

// --- losing the focus -------------------------------------------------------------------

struct FocusCase {
    const char* name;
    u32 message;
    u64 wParam;
};

// For WM_ACTIVATE the low word is the activation state and the high word says whether the window
// is minimised. The minimise row is therefore 0x10000, and comparing the whole value with
// WA_INACTIVE would miss it.
const FocusCase kFocusLosses[] = {
    {"keyboard focus lost", WM_KILLFOCUS, 0},
    {"deactivated", WM_ACTIVATE, WA_INACTIVE},
    {"deactivated by a minimise", WM_ACTIVATE, WA_INACTIVE | (1u << 16)},
    {"mode cancelled", WM_CANCELMODE, 0},
    {"capture taken by the system", WM_CAPTURECHANGED, 0},
};

TEST_F(WindowProcTest, LosingTheFocusReleasesEverythingHeldAsKeyUpsWould) {
    for (const FocusCase& c : kFocusLosses) {
        SCOPED_TRACE(c.name);
        // The rows share one window, so both arrays are cleared to keep a state or a delayed
        // release from reaching the next row.
        memset(KeyState, 0, sizeof(KeyState));
        memset(KeyUpPending, 0, sizeof(KeyUpPending));
        WindowProc(WM_KEYDOWN, 'W', 0);  // held over a tick
        WindowProc(WM_LBUTTONDOWN, 0, Point(5, 5));
        WindowProc(WM_SYSKEYDOWN, VK_MENU, 0);  // the Alt of Alt+Tab
        AgeKeyStates();
        WindowProc(WM_KEYDOWN, 'S', 0);  // a tap no tick has seen yet
        WindowProc(WM_RBUTTONDOWN, 0, Point(5, 5));
        WindowProc(c.message, c.wParam, 0);
        // Escape gets marked below although MouseCaptured is 0, so the mark must not go through
        // the key-down path, which would close the window.
        EXPECT_EQ(Headless.windowExists, 1);
        // The next tick: held keys are up, the unseen presses are seen once, and so is an
        // Escape that frees the mouse.
        std::string next;
        for (u8 key : {(u8)'W', (u8)VK_LBUTTON, (u8)VK_MENU, (u8)'S', (u8)VK_RBUTTON, (u8)VK_ESCAPE})
            next += (char)('0' + KeyState[key]);
        // W, the left button and Alt were aged to 2 and drop to 0 at once. S and the right button
        // were still at 1 and stay there for one tick, and Escape is added at 1.
        EXPECT_EQ(next, "000111");
        // One tick must clear the three remaining presses. Without a pending release they would
        // age to 2 and stay held, with no key-up coming to a window that has lost the focus.
        AgeKeyStates();
        for (i32 key = 0; key < 256; key++) ASSERT_EQ(KeyState[key], 0) << key;
    }
}

TEST_F(WindowProcTest, LosingTheFocusFreesTheMouseOnce) {
    for (const FocusCase& c : kFocusLosses) {
        SCOPED_TRACE(c.name);
        // A new window and a reset record make the call counters below start from zero for each
        // row.
        PlatformDestroyWindow();
        HeadlessReset();
        ASSERT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
        PlatformCaptureMouse();
        // Moves the cursor away from the centre, so that finding it at 320, 240 afterwards proves
        // it was put back.
        PlatformSetCursorPos(3, 4);
        MouseCaptured = 1;
        WindowProc(c.message, c.wParam, 0);
        EXPECT_EQ(Headless.mouseCaptured, 0);
        EXPECT_EQ(Headless.releaseCalls, 1);
        EXPECT_EQ(Headless.cursorX, 320);
        EXPECT_EQ(Headless.cursorY, 240);
        // Windows sends several of these for one switch: the mouse is freed once, and
        // nothing captures it again but the game's click.
        for (const FocusCase& again : kFocusLosses) WindowProc(again.message, again.wParam, 0);
        EXPECT_EQ(Headless.releaseCalls, 1);
        // The one capture is the test's own call above; the messages added none.
        EXPECT_EQ(Headless.captureCalls, 1);
    }
}

// Both values have a non-zero low word, so neither is a deactivation. A held key and a captured
// mouse are set up first, so that a wrong release would show.
TEST_F(WindowProcTest, ActivationAndFocusGainedChangeNothing) {
    PlatformCaptureMouse();
    WindowProc(WM_KEYDOWN, 'W', 0);
    AgeKeyStates();
    WindowProc(WM_ACTIVATE, 1, 0);  // active
    WindowProc(WM_ACTIVATE, 2, 0);  // active by a click
    EXPECT_EQ(KeyState['W'], 2);
    EXPECT_EQ(KeyState[VK_ESCAPE], 0);
    EXPECT_EQ(Headless.mouseCaptured, 1);
    EXPECT_EQ(Headless.releaseCalls, 0);
}

TEST_F(WindowProcTest, WhileADemoPlaysItsInputStaysAsItIs) {
    SetInputHeldByDemo(1);
    PlatformCaptureMouse();
    KeyState['W'] = 2;
    KeyState['S'] = 1;
    // During a demo the loss still frees the real mouse, but it must not touch key states,
    // schedule a release or mark Escape, as those belong to the playback.
    WindowProc(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(KeyState['W'], 2);
    EXPECT_EQ(KeyState['S'], 1);
    EXPECT_EQ(KeyUpPending['S'], 0);
    EXPECT_EQ(KeyState[VK_ESCAPE], 0);
    EXPECT_EQ(Headless.mouseCaptured, 0);
}

// --- taps shorter than a tick ---------------------------------------------------------

// What the ticks see of a key: the messages before each tick (d down, u up, r auto-repeat,
// '|' a tick, which reads the state and then ages it).
struct TapCase {
    const char* name;
    u32 down, up;
    u64 key;
    const char* script;
    const char* seen;  // the state each tick read, one digit per tick
};

// Follows a release that arrives before a tick has read the press. In "dud||u|" the second press
// cancels the delayed release, so the ticks read 1, then 2 after ageing, and 0 once the last
// release arrives: "120".
TEST_F(WindowProcTest, ATapBetweenTwoTicksIsSeenOnce) {
    const TapCase cases[] = {
        {"quick tap", WM_KEYDOWN, WM_KEYUP, 'E', "du||", "10"},
        {"held over two ticks", WM_KEYDOWN, WM_KEYUP, 'E', "d||u|", "120"},
        {"two taps before one tick count once", WM_KEYDOWN, WM_KEYUP, 'E', "dudu||", "10"},
        {"tapped, then pressed again and held", WM_KEYDOWN, WM_KEYUP, 'E', "dud||u|", "120"},
        {"auto-repeat after a tap changes nothing", WM_KEYDOWN, WM_KEYUP, 'E', "dur||", "10"},
        {"system key (F10)", WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F10, "du||", "10"},
        {"quick click", WM_LBUTTONDOWN, WM_LBUTTONUP, VK_LBUTTON, "du||", "10"},
        {"quick right click", WM_RBUTTONDOWN, WM_RBUTTONUP, VK_RBUTTON, "du||", "10"},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        memset(KeyState, 0, sizeof(KeyState));
        std::string seen;
        for (const char* p = c.script; *p; p++) {
            // A button message does not carry a key code in wParam, so the key is used just to
            // look up the state.
            bool button = c.down == WM_LBUTTONDOWN || c.down == WM_RBUTTONDOWN;
            u64 wParam = button ? 0 : c.key;
            if (*p == 'd') WindowProc(c.down, wParam, 0);
            if (*p == 'u') WindowProc(c.up, wParam, 0);
            if (*p == 'r') WindowProc(c.down, wParam, kRepeat);
            if (*p == '|') {
                // The state is read before ageing, as the game would see it. Ageing first would
                // apply the delayed release and lose the tap.
                seen += (char)('0' + KeyState[c.key]);
                AgeKeyStates();
            }
        }
        EXPECT_EQ(seen, c.seen);
    }
}

TEST_F(WindowProcTest, WheelCountsNotchesOf120) {
    struct { i32 units; f32 total; } cases[] = {
        {120, 1.0f}, {60, 1.5f}, {-120, 0.5f}, {-240, -1.5f},
    };
    // The total runs on from row to row and keeps fractions: 1, then 1 + 0.5 = 1.5, then 0.5, then
    // 0.5 - 2 = -1.5.
    for (auto& c : cases) {
        WindowProc(WM_MOUSEWHEEL, Wheel(c.units), 0);
        EXPECT_FLOAT_EQ(MouseWheel, c.total) << c.units;
    }
}

// --- pointer ----------------------------------------------------------------------------

TEST_F(WindowProcTest, ClientCentreTruncates) {
    ClientPoint c = ClientCentre();
    EXPECT_EQ(c.x, 320);
    EXPECT_EQ(c.y, 240);
    // Odd sizes show the rounding: 801 / 2 gives 400 and 601 / 2 gives 300.
    Headless.clientWidth = 801;
    Headless.clientHeight = 601;
    c = ClientCentre();
    EXPECT_EQ(c.x, 400);
    EXPECT_EQ(c.y, 300);
}

TEST_F(WindowProcTest, PointerAtTheCentreAddsNothing) {
    WindowProc(WM_MOUSEMOVE, 0, Point(320, 240));
    EXPECT_EQ(MouseDeltaX, 0.0f);
    EXPECT_EQ(MouseDeltaY, 0.0f);
    EXPECT_EQ(MousePosition[0], 320);
    EXPECT_EQ(MousePosition[1], 240);
}

// Each message adds the centre minus the pointer, not the distance from the previous position. The
// rows add (-10, 0), (0, -10) and (20, 10), which gives the running totals listed.
TEST_F(WindowProcTest, MovementRightAndDownIsNegative) {
    struct { i32 x, y; f32 dx, dy; } moves[] = {
        {330, 240, -10.0f, 0.0f},   // 10 right
        {320, 250, -10.0f, -10.0f}, // 10 down
        {300, 230, 10.0f, 0.0f},    // 20 left, 10 up
    };
    for (auto& m : moves) {
        WindowProc(WM_MOUSEMOVE, 0, Point(m.x, m.y));
        EXPECT_EQ(MouseDeltaX, m.dx);
        EXPECT_EQ(MouseDeltaY, m.dy);
    }
    // Free mouse: the cursor is never moved.
    EXPECT_EQ(Headless.setCursorCalls, 0);
}

// With the cursor back at the centre, the next message measures new movement alone instead of
// counting the same offset again.
TEST_F(WindowProcTest, CapturedMovementPutsTheCursorBackAtTheCentre) {
    MouseCaptured = 1;
    WindowProc(WM_MOUSEMOVE, 0, Point(330, 240));
    EXPECT_EQ(MouseDeltaX, -10.0f);
    EXPECT_EQ(Headless.setCursorCalls, 1);
    EXPECT_EQ(Headless.cursorX, 320);
    EXPECT_EQ(Headless.cursorY, 240);
}

// Read as unsigned, -5 would turn into 65531. Read as signed, the movement is 320 + 5 = 325 and
// 240 + 7 = 247.
TEST_F(WindowProcTest, PositionsAreSigned16Bit) {
    WindowProc(WM_MOUSEMOVE, 0, Point(-5, -7));
    EXPECT_EQ(MousePosition[0], -5);
    EXPECT_EQ(MousePosition[1], -7);
    EXPECT_EQ(MouseDeltaX, 325.0f);
    EXPECT_EQ(MouseDeltaY, 247.0f);
}

// --- framebuffer and presentation ----------------------------------------------------

TEST_F(WindowProcTest, CreationMakesAZeroedFramebufferOfTheSettingsSize) {
    ASSERT_NE(Framebuffer, nullptr);
    EXPECT_EQ(FramebufferWidth, 640);
    EXPECT_EQ(FramebufferHeight, 480);
    for (i32 i = 0; i < 640 * 480; i++) ASSERT_EQ(Framebuffer[i], 0) << i;
}

TEST_F(WindowProcTest, OddWidthsWork) {
    PlatformDestroyWindow();
    Settings.screenWidth = 321;
    Settings.screenHeight = 3;
    ASSERT_EQ(PlatformCreateWindow("Gloamwick", 321, 3, WindowProc), 1);
    // Rows are packed at 321 pixels with no padding, so this is index 962 of 963. Rounding rows up
    // to an even width would move the pixel.
    Framebuffer[2 * 321 + 320] = 0x7FFF;  // last pixel of the last row
    WindowProc(WM_PAINT, 0, 0);
    ASSERT_EQ(Headless.presentedWidth, 321);
    EXPECT_EQ(Headless.presented[2 * 321 + 320], 0x7FFF);
}

TEST_F(WindowProcTest, UnusableSizesRefuseTheWindow) {
    PlatformDestroyWindow();
    const i32 sizes[][2] = {{0, 480}, {640, 0}, {-640, 480}, {640, -1}};
    for (auto& s : sizes) {
        Settings.screenWidth = s[0];
        Settings.screenHeight = s[1];
        // The call itself asks for a valid 640 by 480. The refusal comes from Settings alone, and
        // it must leave no window behind.
        EXPECT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 0) << s[0] << "x" << s[1];
        EXPECT_EQ(Headless.windowExists, 0);
    }
}

TEST_F(WindowProcTest, PaintPresentsAtTheScale) {
    const f32 scales[] = {1.0f, 2.0f, 1.5f};
    for (f32 scale : scales) {
        Settings.screenScale = scale;
        // The presented size stays 640 by 480 at each scale, because pixels are handed over
        // unscaled with the scale beside them.
        Framebuffer[7] = 0x1234;
        EXPECT_EQ(WindowProc(WM_PAINT, 0, 0), 0);
        EXPECT_EQ(Headless.presentedScale, scale);
        EXPECT_EQ(Headless.presentedWidth, 640);
        EXPECT_EQ(Headless.presentedHeight, 480);
        EXPECT_EQ(Headless.presented[7], 0x1234);
    }
}

TEST_F(WindowProcTest, DestroyPostsQuitAndStopsPresentation) {
    PlatformDestroyWindow();
    EXPECT_EQ(Headless.messages.quitPosted, 1);
    EXPECT_EQ(Headless.messages.quitCode, 0);
    i32 before = Headless.presentCount;
    // A paint that arrives after destruction must be ignored, so the count has to stay as it was.
    WindowProc(WM_PAINT, 0, 0);
    EXPECT_EQ(Headless.presentCount, before);
}

}  // namespace

// The position is kept in Framebuffer pixels by the presentation's fit; movement is not.
TEST_F(WindowProcTest, PointerIsMappedToTheFramebufferAtAnyWindowSize) {
    struct { f32 scale; i32 clientWidth, clientHeight, x, y, fx, fy; } cases[] = {
        {1.0f, 640, 480, 100, 200, 100, 200},   // as asked: one to one
        {2.0f, 1280, 960, 201, 401, 100, 200},  // as asked at 2
        {1.0f, 1400, 1000, 260, 420, 100, 200}, // resized: whole 2, borders 60 and 20
        {1.0f, 1400, 1000, 10, 10, -25, -5},    // on the border: outside the picture
        {1.0f, 320, 400, 50, 179, 101, 199},    // smaller: halved, centred vertically
    };
    for (auto& c : cases) {
        Settings.screenScale = c.scale;
        Headless.clientWidth = c.clientWidth;
        Headless.clientHeight = c.clientHeight;
        // Movement adds up between messages and has to be cleared for each row, while the position
        // is simply overwritten.
        MouseDeltaX = MouseDeltaY = 0.0f;
        WindowProc(WM_MOUSEMOVE, 0, Point(c.x, c.y));
        EXPECT_EQ(MousePosition[0], c.fx) << c.clientWidth << "x" << c.clientHeight;
        EXPECT_EQ(MousePosition[1], c.fy) << c.clientWidth << "x" << c.clientHeight;
        // Movement stays in window pixels: at 1400 wide, 700 - 260 = 440, whatever the scale of
        // the picture.
        EXPECT_EQ(MouseDeltaX, (f32)(c.clientWidth / 2 - c.x));
        EXPECT_EQ(MouseDeltaY, (f32)(c.clientHeight / 2 - c.y));
    }
}
