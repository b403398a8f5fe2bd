// How the SDL backend puts frames in its window: our own conversion and nearest stretch
// written into the window surface, or a streaming texture drawn by one of SDL's renderers.
#pragma once

#include "base/types.h"

struct SDL_Window;

enum : i32 {
    // The window surface written directly, shown with SDL_UpdateWindowSurface. SDL is
    // told not to put a renderer behind the surface, so no OpenGL is involved.
    kPresentSurface = 0,
    // The window surface as SDL sets it up by default (which may be a texture of one of
    // its renderers); kept only so the two can be compared.
    kPresentSurfaceDefault = 1,
    // A streaming texture and SDL's renderer (renderDriver names it; null: SDL's choice).
    kPresentRenderer = 2,
};

struct SdlPresentChoice {
    i32 path;
    const char* renderDriver;
};

// The path windows created from now on use. The default, and the game's, is
// kPresentSurface. The surface setting is read by SDL once per video initialisation, so
// switching between the two surface paths needs SdlQuitVideo and PlatformInit between.
void SdlChoosePresentation(SdlPresentChoice choice);

// Ends SDL's video (and everything else of SDL); PlatformInit starts it again.
void SdlQuitVideo(void);

// SDL's render drivers, for trying each.
i32 SdlRenderDriverCount(void);
const char* SdlRenderDriverName(i32 index);

// A short description of what the current window presents through, for example
// "surface (x11, RGB888)" or "renderer opengl".
const char* SdlPresentDescription(void);

// Backend internals: set up and tear down presentation for a new window (1, or 0 with
// the SDL reason logged), and show one frame.
i32 SdlPresentOpen(SDL_Window* window);
void SdlPresentClose(void);
void SdlPresentFrame(const u16* pixels, i32 width, i32 height, f32 scale);
