// Presentation of the x1r5g5b5 framebuffer in the SDL window. The game writes its own
// conversion and nearest stretch into the window surface: on X11 that surface is shared
// memory the server copies from, so a frame costs one pass over the pixels and no
// OpenGL (which on machines without a GPU is a slow software rasterizer). The renderer
// path, a streaming texture, stays for drivers without a window surface.
#include "platform/sdl/sdl_present.h"

#include <SDL2/SDL.h>
#include <stdio.h>
#include <string.h>

#include "platform/common/pixels.h"

static SdlPresentChoice gChoice = {kPresentSurface, NULL};

static SDL_Window* gWindow;
static i32 gPath;  // the path in use for gWindow
static char gDescription[96];

// Surface path.
static StretchScratch gScratch;

// Renderer path.
static SDL_Renderer* gRenderer;
static SDL_Texture* gTexture;
static i32 gTextureWidth;
static i32 gTextureHeight;

void SdlChoosePresentation(SdlPresentChoice choice) { gChoice = choice; }

void SdlQuitVideo(void) { SDL_Quit(); }

i32 SdlRenderDriverCount(void) { return SDL_GetNumRenderDrivers(); }

const char* SdlRenderDriverName(i32 index) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(index, &info) != 0) return "";
    return info.name;
}

const char* SdlPresentDescription(void) { return gDescription; }

static i32 FindRenderDriver(const char* name) {
    if (!name) return -1;
    for (i32 i = 0; i < SDL_GetNumRenderDrivers(); i++)
        if (strcmp(SdlRenderDriverName(i), name) == 0) return i;
    return -2;
}

static i32 OpenRenderer(SDL_Window* window, const char* driver) {
    i32 index = FindRenderDriver(driver);
    if (index == -2) {
        SDL_SetError("no render driver named %s", driver);
        return 0;
    }
    // No vsync: the main loop paces itself and must never wait in a present.
    gRenderer = SDL_CreateRenderer(window, index, 0);
    if (!gRenderer && index < 0) gRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!gRenderer) return 0;
    SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, 255);
    SDL_RendererInfo info;
    const char* name = SDL_GetRendererInfo(gRenderer, &info) == 0 ? info.name : "?";
    snprintf(gDescription, sizeof gDescription, "renderer %s", name);
    gPath = kPresentRenderer;
    return 1;
}

static i32 OpenSurface(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return 0;
    snprintf(gDescription, sizeof gDescription, "%s (%s, %s)",
             gChoice.path == kPresentSurface ? "surface" : "surface, SDL's default",
             SDL_GetCurrentVideoDriver(), SDL_GetPixelFormatName(surface->format->format));
    gPath = gChoice.path;
    return 1;
}

i32 SdlPresentOpen(SDL_Window* window) {
    gWindow = window;
    // SDL reads this once, at the first window surface after its video starts (the
    // software renderer draws into that surface too).
    if (gChoice.path == kPresentSurfaceDefault)
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    else
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (gChoice.path == kPresentRenderer) return OpenRenderer(window, gChoice.renderDriver);
    if (OpenSurface(window)) return 1;
    // A video driver without window surfaces (some Wayland set-ups): SDL's renderer.
    return OpenRenderer(window, NULL);
}

void SdlPresentClose(void) {
    if (gTexture) SDL_DestroyTexture(gTexture);
    if (gRenderer) SDL_DestroyRenderer(gRenderer);
    gTexture = NULL;
    gRenderer = NULL;
    gTextureWidth = 0;
    gTextureHeight = 0;
    gWindow = NULL;
    FreeStretchScratch(&gScratch);
    gDescription[0] = 0;
}

// Everything of the surface around the picture is black.
static void ClearOutside(SDL_Surface* surface, const PictureRect* r) {
    i32 right = r->x + r->width, below = r->y + r->height;
    SDL_Rect bands[4] = {
        {0, 0, surface->w, r->y},
        {0, below, surface->w, surface->h - below},
        {0, r->y, r->x, r->height},
        {right, r->y, surface->w - right, r->height},
    };
    for (const SDL_Rect& band : bands)
        if (band.w > 0 && band.h > 0) SDL_FillRect(surface, &band, 0);
}

static void PresentToSurface(const u16* pixels, i32 width, i32 height, f32 scale) {
    SDL_Surface* surface = SDL_GetWindowSurface(gWindow);
    if (!surface) return;
    PictureRect r = FitPicture(surface->w, surface->h, width, height, scale);
    u32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        // Only the part that fits the surface is written; the stretch keeps its geometry.
        u8* corner = (u8*)surface->pixels + (size_t)r.y * (size_t)surface->pitch + (size_t)r.x * 4;
        StretchTarget target = {(u32*)corner, surface->pitch, r.width, r.height,
                                surface->w - r.x, surface->h - r.y,
                                format == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0u};
        ConvertStretched(&gScratch, pixels, width, height, &target);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        // Any other surface format: SDL converts and stretches, nearest sampling.
        SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
            (void*)pixels, width, height, 16, width * (i32)sizeof(u16), SDL_PIXELFORMAT_XRGB1555);
        if (!frame) return;
        SDL_Rect destination = {r.x, r.y, r.width, r.height};
        if (r.width == width && r.height == height)
            SDL_BlitSurface(frame, NULL, surface, &destination);
        else
            SDL_BlitScaled(frame, NULL, surface, &destination);
        SDL_FreeSurface(frame);
    }
    ClearOutside(surface, &r);
    SDL_UpdateWindowSurface(gWindow);
}

static i32 EnsureTexture(i32 width, i32 height) {
    if (gTexture && gTextureWidth == width && gTextureHeight == height) return 1;
    if (gTexture) SDL_DestroyTexture(gTexture);
    gTexture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!gTexture) return 0;
    SDL_SetTextureScaleMode(gTexture, SDL_ScaleModeNearest);
    gTextureWidth = width;
    gTextureHeight = height;
    return 1;
}

static void PresentWithRenderer(const u16* pixels, i32 width, i32 height, f32 scale) {
    if (!EnsureTexture(width, height)) return;
    // Every renderer takes XRGB8888; SDL's own conversion from XRGB1555 is slower.
    void* target = NULL;
    int pitch = 0;
    if (SDL_LockTexture(gTexture, NULL, &target, &pitch) != 0) return;
    StretchTarget texture = {(u32*)target, pitch, width, height, width, height, 0};
    ConvertStretched(&gScratch, pixels, width, height, &texture);
    SDL_UnlockTexture(gTexture);
    i32 outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(gRenderer, &outputWidth, &outputHeight);
    PictureRect r = FitPicture(outputWidth, outputHeight, width, height, scale);
    SDL_Rect destination = {r.x, r.y, r.width, r.height};
    SDL_RenderClear(gRenderer);
    SDL_RenderCopy(gRenderer, gTexture, NULL, &destination);
    SDL_RenderPresent(gRenderer);
}

void SdlPresentFrame(const u16* pixels, i32 width, i32 height, f32 scale) {
    if (!gWindow || !pixels || width < 1 || height < 1) return;
    if (gPath == kPresentRenderer)
        PresentWithRenderer(pixels, width, height, scale);
    else
        PresentToSurface(pixels, width, height, scale);
}
