// The thread count of the banded passes: RENDER_THREADS as given whatever the frame, and 0
// at most one per usable processor, fewer for a small frame or a game waiting for its frames.
#include <gtest/gtest.h>

#include "core/framebuffer.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "base/workers.h"
#include "render/bands.h"

namespace {

struct ThreadCount : ::testing::Test {
    i32 savedWidth = FramebufferWidth, savedHeight = FramebufferHeight, savedThreads = Settings.renderThreads;
    void TearDown() override {
        FramebufferWidth = savedWidth, FramebufferHeight = savedHeight;
        Settings.renderThreads = savedThreads;
    }
};

// The most RENDER_THREADS=0 may use at this frame size.
i32 MostAuto(i32 width, i32 height) {
    const i32 usable = PlatformUsableProcessors();
    i32 most = usable < kMaxRenderThreads ? usable : kMaxRenderThreads;
    const i64 fit = (i64)width * height / kPixelsPerRenderThread;
    if (most > fit) most = (i32)fit;
    return most < 1 ? 1 : most;
}

TEST_F(ThreadCount, FollowsTheSettingAndForAutoTheProcessorsAndTheFrame) {
    ASSERT_GT(PlatformUsableProcessors(), 0);
    const struct {
        i32 setting, width, height, most;
    } cases[] = {
        {3, 8, 8, 3},  // as given, even for a tiny frame
        {12, 3840, 2160, 12},
        {1000, 64, 64, kMaxWorkers},
        {0, 3840, 2160, MostAuto(3840, 2160)},  // at most one per usable processor
        {0, 1920, 1080, MostAuto(1920, 1080)},
        {0, 640, 480, MostAuto(640, 480)},  // at most four
        {0, 8, 8, 1},  // too small for a second thread
        {0, 0, 0, 1},
    };
    EXPECT_LE(MostAuto(640, 480), 4);
    for (const auto& c : cases) {
        Settings.renderThreads = c.setting;
        FramebufferWidth = c.width, FramebufferHeight = c.height;
        const i32 count = RenderThreadCount();
        if (c.setting > 0) {
            EXPECT_EQ(count, c.most) << c.setting << " at " << c.width << "x" << c.height;
        } else {
            EXPECT_GE(count, 1) << c.width << "x" << c.height;
            EXPECT_LE(count, c.most) << c.width << "x" << c.height;
        }
    }
}

// Busy nearly all the time between frames: every thread; for most of it: one more; for
// less than half of that share: one fewer, down to one; in between as it was.
TEST_F(ThreadCount, AdaptsToTheShareOfTheFrameIntervalSpentDrawing) {
    const struct {
        i32 current, most;
        f64 busy, period;
        i32 expected;
    } cases[] = {
        {4, 15, 0.010, 0.010, 15}, {1, 15, 0.009, 0.010, 15}, {4, 15, 0.011, 0.016, 5},
        {15, 15, 0.011, 0.016, 15}, {4, 15, 0.003, 0.016, 3}, {1, 15, 0.001, 0.016, 1},
        {4, 15, 0.006, 0.016, 4},  {0, 15, 0.006, 0.016, 15}, {20, 6, 0.006, 0.016, 6},
        {3, 15, 0.0, 0.0, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdaptRenderThreads(c.current, c.most, c.busy, c.period), c.expected)
            << c.current << " of " << c.most << ", " << c.busy << " s of " << c.period;
}

// A game waiting for its frames comes down to one thread; frames back to back take all.
TEST_F(ThreadCount, AutoComesDownWhileIdleAndBackUpUnderLoad) {
    Settings.renderThreads = 0;
    FramebufferWidth = 3840, FramebufferHeight = 2160;
    const i32 most = MostAuto(3840, 2160);
    u64 t = 1000000;
    for (i32 i = 0; i < 40; i++, t += 16) NoteSceneTimes(t, t + 1, 1000);  // 1 ms of 16
    EXPECT_EQ(RenderThreadCount(), 1);
    NoteSceneTimes(t, t + 5, 1000), t += 5;  // back to back
    NoteSceneTimes(t, t + 5, 1000), t += 5;
    EXPECT_EQ(RenderThreadCount(), most);
    Settings.renderThreads = 2;  // a set count is not adapted
    for (i32 i = 0; i < 40; i++, t += 16) NoteSceneTimes(t, t + 1, 1000);
    EXPECT_EQ(RenderThreadCount(), 2);
    Settings.renderThreads = 0;
    EXPECT_EQ(RenderThreadCount(), most);
}

}  // namespace
