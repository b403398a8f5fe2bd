// One step of the main loop: a pass, then the wait unless the hooks keep a virtual clock;
// the quit ends the steps. And the desktops' backends hand no loop over to a host.
#include <gtest/gtest.h>

#include "app/mainloop.h"
#include "app/windowproc.h"
#include "core/settings.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

i32 gVirtual;
i32 gTicks;

const LoopHooks kHooks = {
    .prepare = [] { return 1; },
    .exitCode = [] { return 0; },
    .wrapSteps = [](LoopStep*, LoopStep*) {},
    .passBegins = [](const LoopSchedule*) {},
    .swallowsMessage = [](const PlatformMessage*) { return 0; },
    .passClock = [](f64 measured) { return measured; },
    .holdsInput = [] { return 0; },
    .drawsEveryFrame = [] { return 0; },
    .onVirtualClock = [] { return gVirtual; },
    .finish = [] { return 0; },
};

i32 NoStep(void*) {
    ADD_FAILURE() << "a desktop backend took a step of its own";
    return 0;
}

class MainLoopStepTest : public ::testing::Test {
protected:
    MainLoop loop;
    void SetUp() override {
        HeadlessReset();
        Settings = DefaultSettings();
        gTicks = 0;
        ASSERT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
        MainLoopInit(&loop);
        loop.startup = [] { return 1; };
        loop.tick = [] { gTicks++; };
        loop.render = [] {};
    }
    void TearDown() override {
        PlatformDestroyWindow();
        gVirtual = 0;
    }
};

TEST_F(MainLoopStepTest, APassThenTheWaitUnlessTheClockIsVirtual) {
    struct Case {
        const LoopHooks* hooks;
        i32 virtualClock;
        i32 waits;
    } cases[] = {{nullptr, 0, 2}, {&kHooks, 0, 2}, {&kHooks, 1, 0}};
    for (const Case& c : cases) {
        // A fresh window and loop for each case; the fixture's own TearDown ends the last.
        TearDown();
        SetUp();
        gVirtual = c.virtualClock;
        MainLoopAttach(&loop, c.hooks);
        HeadlessSetSeconds(0.0);
        ASSERT_EQ(MainLoopStep(&loop), 1);  // starts, and waits for what is due next
        HeadlessSetSeconds(0.51);
        ASSERT_EQ(MainLoopStep(&loop), 1);
        EXPECT_EQ(gTicks, 21) << "virtual " << c.virtualClock;  // 0 s to 0.5 s, 40 a second
        EXPECT_EQ(Headless.waitCalls, c.waits) << "virtual " << c.virtualClock;
    }
}

TEST_F(MainLoopStepTest, TheQuitEndsTheStepsWithoutAWait) {
    HeadlessSetSeconds(0.0);
    ASSERT_EQ(MainLoopStep(&loop), 1);
    i32 waits = Headless.waitCalls;
    PlatformPostQuit(0);
    EXPECT_EQ(MainLoopStep(&loop), 0);
    EXPECT_EQ(Headless.waitCalls, waits);
}

TEST(HandOverLoop, DesktopBackendsRunTheLoopInTheCaller) {
    EXPECT_EQ(PlatformHandOverLoop(NoStep, NoStep, nullptr), 0);
}

}  // namespace
