// The settings read once from settings.ini, the demo to record among them.
#pragma once

#include "base/types.h"

struct GameSettings {
    i32 fps;                    // FPS, default 60
    i32 ups;                    // UPS, default 40
    i32 screenWidth;            // SCREEN_RESOLUTION "WxH", default 640 x 480
    i32 screenHeight;
    f32 screenScale;            // SCREEN_SCALE, default 1.0
    f32 mouseSensitivityX;      // MOUSE_SENSITIVITY_X, default 1.0
    f32 mouseSensitivityY;      // MOUSE_SENSITIVITY_Y, default 1.0
    f32 gamepadSensitivity;     // GAMEPAD_SENSITIVITY, default 1.0: the right stick's turn
    i32 audioSampleRate;        // AUDIO_FORMAT "%dHz %dbit %dch", default 44100, 16, 2
    i32 audioBits;
    i32 audioChannels;
    i32 audioBufferSize;        // AUDIO_BUFFER "%dx%d": bytes per buffer, default 8192
    i32 audioBufferCount;       //   and number of buffers, default 4
    f32 audioVolume;            // AUDIO_VOLUME, default 1.0
    f32 fov;                    // FOV in degrees, default 90
    i32 textureInterpolation;   // TEXTURE_INTERPOLATION, default 0 (F10 toggles)
    i32 textureDithering;       // TEXTURE_DITHERING, default 0 (F11 toggles and reloads)
    i32 lightFlares;            // LIGHT_FLARES, default 0
    i32 lightDithering;         // LIGHT_DITHERING, default 0 (F9 toggles)
    i32 enableHeadBobbing;      // ENABLE_HEAD_BOBBING, default 0
    i32 fullscreen;             // FULLSCREEN, default 0: 1 starts borderless at the desktop's size
    i32 renderThreads;          // RENDER_THREADS: 0 as many as pay (see RenderThreadCount), 1 single-threaded, N threads
    char recordDemo[100];       // RECORD_DEMO: a demo file to record every game into;
                                // empty (the default) records nothing
    i32 recordDemoTooLong;      // RECORD_DEMO was given but did not fit: nothing recorded
};

// The settings file, in the directory the game runs from.
constexpr char kSettingsFile[] = "settings.ini";

// The values in use. Holds the defaults until LoadSettings runs.
extern GameSettings Settings;

// The defaults of every setting.
GameSettings DefaultSettings(void);

// Reads the file (missing or unreadable means all defaults) and sets every setting. A
// value that parses but would stall or exhaust the machine (FPS or UPS above 1000, FOV
// outside (0, 180), a resolution side above 8192) counts as unparsable: default. A leading
// UTF-8 byte-order mark is skipped. Every line that cannot be used (not KEY=VALUE, a key or
// value too long, an unknown key, a value refused) gets one line on standard error naming
// the file, the line number and the line; comments ('#' or ';' first) and blank lines are
// quiet. Always returns 1.
i32 LoadSettings(const char* fileName);
