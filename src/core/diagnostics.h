// Error reporting: standard error, LastErrorText and the start-up error box.
#pragma once

#include "base/types.h"

// Every logged message, newest first, one per line, at most 255 characters.
extern char LastErrorText[256];

// E_OUTOFMEMORY, the code the loaders report after a failed allocation.
constexpr u32 kErrorOutOfMemory = 0x8007000Eu;

// Formats a message, writes it with a line feed to standard error and puts it, with a
// line feed, in front of LastErrorText (the oldest text is cut at 255 characters).
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces LastErrorText with a short text naming a system or HRESULT code, for example
// "Out of memory (0x8007000E)."; codes we have no text for leave it empty.
void SetSystemErrorText(u32 code);

// Replaces LastErrorText with the audio device's text for its error code.
void SetWaveOutErrorText(u32 code);

// Replaces LastErrorText with a given text (cut to 255 characters).
void SetLastErrorText(const char* text);

// Writes "caption: text" to standard error, then shows a modal error box (ownedByWindow:
// the game window owns it) and waits for it.
void ShowErrorBox(i32 ownedByWindow, const char* caption, const char* text);
