// The message line's text and expiry, set by the doors, the pickups and the texture reload.
#include "game/messages.h"

#include <cstring>

#include "core/clock.h"

namespace {

char MessageText[100];
f32 Expiry;

}  // namespace

void ShowMessage(const char* text) {
    size_t length = strnlen(text, sizeof(MessageText) - 1);
    memcpy(MessageText, text, length);
    MessageText[length] = 0;
    Expiry = GameTime + 3.0f;
}

const char* CurrentMessage(void) { return MessageText; }

f32 MessageExpiry(void) { return Expiry; }
