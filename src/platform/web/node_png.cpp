// The web build's tests run under Node.js, where no page decodes images before start-up:
// every PNG is refused, as a broken one would be.
#include "platform/platform.h"

i32 PlatformDecodePng(const u8* bytes, size_t size, u32 maxSide, u8** rgba, u32* width,
                      u32* height) {
    (void)bytes;
    (void)size;
    (void)maxSide;
    (void)rgba;
    (void)width;
    (void)height;
    return 0;
}
