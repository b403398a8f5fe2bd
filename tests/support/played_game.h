// A recorded game played headless through the real main loop, as `--play DEMO --verify
// --timedemo --headless` plays it, and the end of such a game, so that the next test of the
// binary starts from nothing.
#pragma once

#include <cstdlib>

#include "app/mainloop.h"
#include "app/recording/recording.h"
#include "app/windowproc.h"
#include "audio/audio.h"
#include "content/content.h"
#include "core/settings.h"
#include "dialogue/dialogue.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/render.h"

struct PlayedDemo {
    bool prepared = false;  // the demo was taken (its header, settings and world)
    bool played = false;    // and played to its end
    i32 exitCode = -1;      // what the game's exit would be: 0 when every tick and frame matched
};

// Plays the demo at `path` in the current folder's world with its settings.ini, from a
// fresh headless backend. The timedemo line goes to standard output.
inline PlayedDemo PlayDemoVerified(const char* path) {
    PlayedDemo result;
    HeadlessReset();
    LoadSettings("settings.ini");
    DemoCommandLine = DemoOptions{};
    DemoCommandLine.playPath = path;
    DemoCommandLine.timedemo = 1;
    DemoCommandLine.verify = 1;
    DemoCommandLine.headless = 1;
    result.prepared = DemoPrepare() == 1;
    if (!result.prepared) return result;
    if (!PlatformCreateWindow("Gloamwick", Settings.screenWidth, Settings.screenHeight, WindowProc)) return result;
    MainLoop loop;
    MainLoopInit(&loop);
    MainLoopAttach(&loop, DemoLoopHooks());
    while (MainLoopPass(&loop)) {
    }
    result.exitCode = DemoFinish();
    result.played = true;
    return result;
}

// Ends a game played so: the window, everything loaded, the dialogue and its variables, the
// sound, the fonts, the depth buffer, the command line and the settings.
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
