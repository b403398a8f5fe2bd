// Error reporting: standard error, LastErrorText and the start-up error box.
#include "core/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "platform/platform.h"

char LastErrorText[256];

void LogError(const char* format, ...) {
    char message[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0) {
        message[0] = 0;
        n = 0;
    }
    if (n > 255) n = 255;

    char line[258];
    int lineLength = snprintf(line, sizeof line, "%.*s\n", n, message);
    PlatformWriteStderr(line, lineLength);

    // Newest first: the message, a line feed, then whatever was there, cut at 255.
    char combined[256];
    size_t at = (size_t)n;
    memcpy(combined, message, at);
    if (at < 255) combined[at++] = '\n';
    size_t old = strnlen(LastErrorText, 255);
    if (old > 255 - at) old = 255 - at;
    memcpy(combined + at, LastErrorText, old);
    combined[at + old] = 0;
    memcpy(LastErrorText, combined, sizeof LastErrorText);
}

struct ErrorName {
    u32 code;
    const char* text;
};

// Our own short texts for the codes the game reports; each names its code.
static const ErrorName kSystemErrors[] = {
    {0x8007000Eu, "Out of memory (0x8007000E)."},
    {0x80070057u, "Invalid parameter (0x80070057)."},
    {0x80004005u, "Unspecified failure (0x80004005)."},
    {0x80070002u, "File not found (0x80070002)."},
    {0x80070005u, "Access denied (0x80070005)."},
    {0x8007000Du, "Invalid data (0x8007000D)."},
    {0x00000002u, "File not found (0x00000002)."},
    {0x00000005u, "Access denied (0x00000005)."},
    {0x00000008u, "Not enough memory (0x00000008)."},
};

static const ErrorName kWaveOutErrors[] = {
    {1, "Unspecified audio device error (MMSYSERR 1)."},
    {2, "Audio device ID out of range (MMSYSERR 2)."},
    {4, "Audio device already allocated (MMSYSERR 4)."},
    {6, "No audio device driver (MMSYSERR 6)."},
    {7, "Out of memory for the audio device (MMSYSERR 7)."},
    {32, "Unsupported audio format (WAVERR 32)."},
};

void SetSystemErrorText(u32 code) {
    i32 n = 0;
    for (const ErrorName& e : kSystemErrors) {
        if (e.code == code) {
            n = FormatSecure(LastErrorText, sizeof LastErrorText, "%s\r\n", e.text);
            break;
        }
    }
    if (n < 0) n = 0;
    TrimTrailing("\n\r", LastErrorText, n);
}

void SetWaveOutErrorText(u32 code) {
    for (const ErrorName& e : kWaveOutErrors) {
        if (e.code == code) {
            FormatBounded(LastErrorText, sizeof LastErrorText, "%s", e.text);
            return;
        }
    }
    FormatBounded(LastErrorText, sizeof LastErrorText, "Audio device error (%u).", code);
}

void SetLastErrorText(const char* text) {
    FormatBounded(LastErrorText, sizeof LastErrorText, "%s", text);
}

void ShowErrorBox(i32 ownedByWindow, const char* caption, const char* text) {
    // The box may never be seen (no display, a terminal session, a log): its text goes
    // to standard error too, as "caption: text" without the text's trailing line feeds.
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) length--;
    size_t captionLength = strlen(caption);
    PlatformWriteStderr(caption, (i32)captionLength);
    PlatformWriteStderr(": ", 2);
    PlatformWriteStderr(text, (i32)length);
    PlatformWriteStderr("\n", 1);
    PlatformShowErrorBox(ownedByWindow, caption, text);
}
