// The client centre the mouse rules measure from.
#include "core/input.h"

#include "platform/platform.h"

ClientPoint ClientCentre(void) {
    i32 width = 0, height = 0;
    PlatformGetClientSize(&width, &height);
    ClientPoint centre = {width / 2, height / 2};
    return centre;
}
