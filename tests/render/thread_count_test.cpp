// The thread count of the banded passes: RENDER_THREADS as given whatever the frame, and 0
// one per usable processor, fewer for a small frame.
#include <gtest/gtest.h>

#include "core/framebuffer.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "render/bands.h"

namespace {

struct ThreadCount : ::testing::Test {
    i32 savedWidth = FramebufferWidth, savedHeight = FramebufferHeight, savedThreads = Settings.renderThreads;
    void TearDown() override {
        FramebufferWidth = savedWidth, FramebufferHeight = savedHeight;
        Settings.renderThreads = savedThreads;
    }
};

TEST_F(ThreadCount, FollowsTheSettingAndForAutoTheProcessorsAndTheFrame) {
    const i32 usable = PlatformUsableProcessors();
    ASSERT_GT(usable, 0);
    const i32 cores = usable < kMaxRenderThreads ? usable : kMaxRenderThreads;
    const struct {
        i32 setting, width, height, expected;
    } cases[] = {
        {3, 8, 8, 3},              // as given, even for a tiny frame
        {12, 3840, 2160, 12},
        {0, 3840, 2160, cores},    // as many as the process may use
        {0, 1920, 1080, cores},
        {0, 8, 8, 1},              // too small for a second thread
        {0, 0, 0, 1},
        {0, 256, 256, 1},
        {0, 640, 480, cores < 4 ? cores : 4},
        {0, 512, 512, cores < 3 ? cores : 3},
    };
    for (const auto& c : cases) {
        Settings.renderThreads = c.setting;
        FramebufferWidth = c.width, FramebufferHeight = c.height;
        EXPECT_EQ(RenderThreadCount(), c.expected) << c.setting << " at " << c.width << "x" << c.height;
    }
}

}  // namespace
