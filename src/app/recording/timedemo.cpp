// The timedemo's timings: every played frame's time, and the report line at the end.
#include "app/recording/recording_internal.h"

#include <math.h>
#include <stdlib.h>

#include "app/recording/recording.h"
#include "platform/platform.h"

namespace recording {

// Stores frame times as the counter's advance since the last stored frame, then reduces them to
// one report line. The report sorts the list in place, so the order of the frames is lost once it
// has run.
void TimedemoFrameDrawn(void) {
    u64 now = PlatformCounter();
    if (S.frameCount == S.frameCapacity) {
        i32 grown = S.frameCapacity ? S.frameCapacity * 2 : 4096;
        f64* times = (f64*)realloc(S.frameSeconds, sizeof(f64) * (size_t)grown);
        // The old block and lastCounter stay as they were, so the next time stored also covers
        // this frame.
        if (!times) return;
        S.frameSeconds = times;
        S.frameCapacity = grown;
    }
    S.frameSeconds[S.frameCount++] = (f64)(now - S.lastCounter) / (f64)PlatformCounterFrequency();
    S.lastCounter = now;
}

namespace {

int CompareSeconds(const void* a, const void* b) {
    f64 x = *(const f64*)a, y = *(const f64*)b;
    // A difference such as 0.001 s would become 0 as an int, hence the comparisons.
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

void PrintTimedemo(void) {
    i32 n = S.frameCount;
    f64 total = (f64)(S.lastCounter - S.startCounter) / (f64)PlatformCounterFrequency();
    f64 median = 0, p95 = 0, worst = 0;
    if (n > 0) {
        qsort(S.frameSeconds, (size_t)n, sizeof(f64), CompareSeconds);
        median = n % 2 ? S.frameSeconds[n / 2] : (S.frameSeconds[n / 2 - 1] + S.frameSeconds[n / 2]) / 2;
        // Nearest rank: for 10 frames, 9.5 rounds up to 10, giving index 9.
        i32 at = (i32)ceil(0.95 * n) - 1;
        p95 = S.frameSeconds[at < 0 ? 0 : at];
        worst = S.frameSeconds[n - 1];
    }
    Print(1,
          "timedemo frames=%u ticks=%u total_s=%.3f ms_median=%.3f ms_p95=%.3f ms_max=%.3f fps=%.1f "
          "verified=%s last_frame=%016llx",
          S.frames, S.ticks, total, median * 1000, p95 * 1000, worst * 1000,
          total > 0 ? S.frames / total : 0.0, DemoCommandLine.verify ? "yes" : "no",
          (unsigned long long)S.lastFrameHash);
}

}  // namespace recording
