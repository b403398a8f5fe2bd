// What the web backend's files share: the page's own functions (web_library.js) and the
// key table.
#pragma once

#include "platform/platform.h"

extern "C" {
// The canvas: its size on the page (CSS pixels) and the picture's RGBA bytes.
void gw_canvas_size(i32 cssWidth, i32 cssHeight);
void gw_present(const u16* source, const u8* rgba, i32 width, i32 height);
void gw_set_title(const char* title);
// A message over the page ("error", "crash" or "ended"), and in the console.
void gw_show_message(const char* kind, const char* caption, const char* text);
// The canvas's size in CSS pixels as the page lays it out now.
void gw_client_rect(i32* width, i32* height);
void gw_canvas_origin(f64* left, f64* top);
i32 gw_document_hidden(void);
// PNG images the page decoded before start-up, found by their bytes.
i32 gw_png_find(const u8* bytes, i32 size, u32* width, u32* height);
void gw_png_copy(i32 index, u8* rgba);
// Web Audio: a context at the rate whose processor pulls frames from WebAudioFill.
i32 gw_audio_open(i32 sampleRate, i32 channels, i32 frames, u8* scratch);
}

// The virtual-key code and scancode (its USB usage, as SDL numbers it) of a
// KeyboardEvent.code ("KeyW", "ShiftLeft"), or 0 for keys the game has no code for.
// Left and right Shift, Ctrl and Alt give their generic codes; *side is then 1 for the
// left key and 2 for the right one, else 0.
u8 WebVirtualKey(const char* code, i32* side, u8* scancode);
