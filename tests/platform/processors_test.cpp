// The processors the process may run on follow its affinity mask, not the machine's count.
#include <gtest/gtest.h>

#include "platform/platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace {

#ifdef _WIN32
TEST(Processors, CountTheAffinityMask) {
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    i32 all = 0;
    for (DWORD_PTR m = process; m; m &= m - 1) all++;
    EXPECT_EQ(PlatformUsableProcessors(), all);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process & (~process + 1)));  // the lowest one
    EXPECT_EQ(PlatformUsableProcessors(), 1);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
}
#elif defined(__EMSCRIPTEN__)
// A web page draws on its one thread.
TEST(Processors, OneOnAWebPage) { EXPECT_EQ(PlatformUsableProcessors(), 1); }
#else

TEST(Processors, CountTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const i32 all = CPU_COUNT(&saved);
    EXPECT_EQ(PlatformUsableProcessors(), all);
    // Down to one allowed processor, then two where there are.
    for (i32 wanted = 1; wanted <= 2 && wanted <= all; wanted++) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (i32 cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; cpu++)
            if (CPU_ISSET(cpu, &saved)) CPU_SET(cpu, &some), taken++;
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(PlatformUsableProcessors(), wanted);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}
#endif

}  // namespace
