// The processors the process may run on, for every backend: the affinity mask on Linux
// (sched_getaffinity) and on Windows (GetProcessAffinityMask); a web page draws on its one
// thread.
#include "platform/platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

i32 PlatformUsableProcessors(void) {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
    i32 count = 0;
    for (; process; process &= process - 1) count++;
    return count;
}
#elif defined(__EMSCRIPTEN__)
i32 PlatformUsableProcessors(void) { return 1; }
#else
#include <sched.h>

i32 PlatformUsableProcessors(void) {
    // A set large enough for any machine this runs on; a larger one cannot be read and
    // counts as unknown.
    cpu_set_t* set = CPU_ALLOC(4096);
    if (!set) return 0;
    const size_t size = CPU_ALLOC_SIZE(4096);
    i32 count = 0;
    if (sched_getaffinity(0, size, set) == 0) count = CPU_COUNT_S(size, set);
    CPU_FREE(set);
    return count;
}
#endif
