// Ends a game a test has started and played through its main loop, so that the next test
// of the binary starts from nothing: the window, everything loaded, the dialogue and its
// variables, the sound, the fonts, the depth buffer, the command line and the settings.
#pragma once

#include <cstdlib>

#include "app/recording/recording.h"
#include "audio/audio.h"
#include "content/content.h"
#include "core/settings.h"
#include "dialogue/dialogue.h"
#include "platform/platform.h"
#include "render/render.h"

inline void EndPlayedGame() {
    PlatformDestroyWindow();
    FreeLoadedContent();
    ResetDialogueTable();
    ResetVariables();
    ResetConversation();
    ResetAudio();
    for (Font* font : {&SystemFont, &DialogueFont}) {
        free(font->pixels);
        free(font->blendMap);
        *font = {};
    }
    free(DepthBuffer);
    DepthBuffer = nullptr;
    DemoCommandLine = DemoOptions{};
    Settings = DefaultSettings();
}
