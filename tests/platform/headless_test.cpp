// The headless backend's message order and the default window rules both backends share.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// Drives the headless window backend through a window procedure that records each message it
// receives in gSeen and then hands it to the default procedure. The fixture resets the backend,
// creates one window and empties the record, so a test sees just the messages it caused. Some
// tests poll the queue with PlatformPeekMessage, while others call the default procedure directly
// and read from gSeen what it sent back to the window.
std::vector<u32> gSeen;

i64 RecordingProc(u32 message, u64 wParam, i64 lParam) {
    gSeen.push_back(message);
    // The 3 posted here comes back as Headless.messages.quitCode, which shows that destruction
    // reached this procedure.
    if (message == WM_DESTROY) PlatformPostQuit(3);
    return PlatformDefaultWindowProc(message, wParam, lParam);
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        gSeen.clear();
        ASSERT_EQ(PlatformCreateWindow("t", 8, 6, RecordingProc), 1);
        // WM_CREATE has to arrive during the creation call itself, since no message is pumped
        // before this check.
        ASSERT_EQ(gSeen, std::vector<u32>{WM_CREATE});
        gSeen.clear();
    }
};

// --- queue order --------------------------------------------------------------------------

TEST_F(HeadlessTest, InputFirstThenQuitThenPaint) {
    // The requests are made in the reverse of the expected order, paint, quit, key, so a plain
    // first-in first-out queue would fail.
    PlatformInvalidate();
    PlatformPostQuit(5);
    HeadlessPushMessage(WM_KEYDOWN, 'A', 0);
    PlatformMessage m;
    ASSERT_EQ(PlatformPeekMessage(&m), 1);
    EXPECT_EQ(m.message, (u32)WM_KEYDOWN);
    ASSERT_EQ(PlatformPeekMessage(&m), 1);
    EXPECT_EQ(m.message, (u32)WM_QUIT);
    EXPECT_EQ(m.wParam, 5u);
    ASSERT_EQ(PlatformPeekMessage(&m), 1);
    EXPECT_EQ(m.message, (u32)WM_PAINT);
    EXPECT_EQ(PlatformPeekMessage(&m), 0);
}

TEST_F(HeadlessTest, RepaintRequestsMergeIntoOnePaint) {
    PlatformInvalidate();
    PlatformInvalidate();
    PlatformMessage m;
    ASSERT_EQ(PlatformPeekMessage(&m), 1);
    EXPECT_EQ(PlatformPeekMessage(&m), 0);
}

// --- default window rules -----------------------------------------------------------------

TEST_F(HeadlessTest, CloseCommandGoesThroughCloseToDestroy) {
    // Called directly, not dispatched, so WM_SYSCOMMAND itself is not recorded, only the messages
    // that follow from it.
    PlatformDefaultWindowProc(WM_SYSCOMMAND, SC_CLOSE, 0);
    const std::vector<u32> expected = {WM_CLOSE, WM_DESTROY};
    EXPECT_EQ(gSeen, expected);
    EXPECT_EQ(Headless.windowExists, 0);
    EXPECT_EQ(Headless.messages.quitCode, 3);
}

TEST_F(HeadlessTest, SystemKeysOfferTheMenuOrTheCloseCommand) {
    struct { u32 message; u64 key; std::vector<u32> produced; } cases[] = {
        {WM_SYSKEYUP, VK_MENU, {WM_SYSCOMMAND}},
        {WM_SYSKEYUP, VK_F10, {WM_SYSCOMMAND}},
        {WM_SYSKEYUP, 'W', {}},
        {WM_KEYUP, VK_MENU, {}},
        {WM_SYSKEYDOWN, 'W', {}},
    };
    for (auto& c : cases) {
        gSeen.clear();
        PlatformDefaultWindowProc(c.message, c.key, 0);
        EXPECT_EQ(gSeen, c.produced) << c.message << " " << c.key;
    }
    // The menu command is offered to the window, which passes it back: nothing happens.
    EXPECT_EQ(Headless.windowExists, 1);
}

TEST_F(HeadlessTest, DispatchAfterDestroyReachesNobody) {
    PlatformDestroyWindow();
    // Drops whatever the destruction recorded, so that an empty gSeen afterwards speaks for the
    // dispatch alone.
    gSeen.clear();
    PlatformMessage m = {WM_KEYDOWN, 'A', 0};
    EXPECT_EQ(PlatformDispatchMessage(&m), 0);
    EXPECT_TRUE(gSeen.empty());
}

}  // namespace
