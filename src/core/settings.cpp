// The settings read once from settings.ini, the demo to record among them.
#include "core/settings.h"

#include <cstdlib>
#include <cstring>

#include "base/strings.h"
#include "core/textreader.h"
#include "platform/platform.h"

GameSettings Settings = DefaultSettings();

GameSettings DefaultSettings(void) {
    GameSettings s = {};
    s.fps = 60;
    s.ups = 40;
    s.screenWidth = 640;
    s.screenHeight = 480;
    s.screenScale = 1.0f;
    s.mouseSensitivityX = 1.0f;
    s.mouseSensitivityY = 1.0f;
    s.gamepadSensitivity = 1.0f;
    s.audioSampleRate = 44100;
    s.audioBits = 16;
    s.audioChannels = 2;
    s.audioBufferSize = 8192;
    s.audioBufferCount = 4;
    s.audioVolume = 1.0f;
    s.fov = 90.0f;
    s.renderThreads = 0;
    return s;
}

namespace {

struct SettingPair {
    char key[100];
    char value[100];
    i32 line;  // its line in the file, for what is said about it
};

struct SettingsList {
    const char* fileName;
    SettingPair* pairs;
    i32 count;
    i32 capacity;
    i32 recordDemoTooLong;  // a RECORD_DEMO line whose value did not fit
};

constexpr i32 kListStep = 8;

// Every key a line may set; any other key is a typing mistake worth a line.
const char* const kKnownKeys[] = {
    "FPS", "UPS", "SCREEN_RESOLUTION", "SCREEN_SCALE", "MOUSE_SENSITIVITY_X",
    "MOUSE_SENSITIVITY_Y", "AUDIO_FORMAT", "AUDIO_BUFFER", "AUDIO_VOLUME", "FOV",
    "TEXTURE_INTERPOLATION", "TEXTURE_DITHERING", "LIGHT_FLARES", "LIGHT_DITHERING",
    "ENABLE_HEAD_BOBBING", "RENDER_THREADS", "RECORD_DEMO", "FULLSCREEN", "GAMEPAD_SENSITIVITY",
};

// Values that parse but would stall or exhaust the machine count as unparsable: a rate
// above this spends every pass scheduling ticks or skipping frames, and a framebuffer side
// above kMaxScreenSide asks for gigabytes of pixels and depth.
constexpr i32 kMaxRate = 1000;
constexpr i32 kMaxScreenSide = 8192;
// Yaw is never wrapped, so a huge sensitivity runs it to infinity within a few hundred
// pixels of mouse movement and the picture never comes back; a thousand times the default
// (a radian per pixel) is already far past any usable turn.
constexpr f32 kMaxMouseSensitivity = 1000.0f;

// A line the game cannot use would otherwise vanish into a default unnoticed (FPS = 30
// looks right and does nothing), so each one gets a line on standard error: the file, the
// line number, the line as it stands and what became of it. The file is read once, so
// each is said once per start.
void Complain(const char* fileName, i32 lineNumber, const char* line, const char* why) {
    char text[400];
    FormatBounded(text, sizeof text, "%s line %d: \"%s\": %s\n", fileName, lineNumber, line, why);
    PlatformWriteStderr(text, (i32)strlen(text));
}

i32 IsKnownKey(const char* key) {
    for (const char* known : kKnownKeys)
        if (strcmp(known, key) == 0) return 1;
    return 0;
}

// Nothing but spaces and tabs, or a comment: nothing to say about it.
i32 IsQuietLine(const char* line) {
    if (line[0] == '#' || line[0] == ';') return 1;
    for (const char* c = line; *c; c++)
        if (*c != ' ' && *c != '\t') return 0;
    return 1;
}

// Reads every KEY=VALUE line; 1 when at least one pair was read.
i32 ReadSettingsList(const char* fileName, SettingsList* list) {
    *list = {};
    list->fileName = fileName;
    i32 file = PlatformOpenFile(fileName);
    if (file < 0) return 0;
    FileReader reader;
    i32 ok = OpenReader(&reader, file, kReaderCapacitySettings);
    if (ok) {
        list->pairs = (SettingPair*)malloc(sizeof(SettingPair) * kListStep);
        list->capacity = kListStep;
        ok = list->pairs != nullptr;
    }
    char buffer[kLineCapacity];
    for (;;) {
        if (!ok) break;
        // A piece after a cut is the rest of a line already judged by its first piece.
        i32 continuation = reader.midLine;
        if (ReadLine(&reader, buffer, sizeof buffer) <= 0) break;
        char* line = buffer;
        // Editors on Windows like to start a UTF-8 file with a byte-order mark; it is not
        // part of the first key.
        if (reader.lineNumber == 1 && !continuation && memcmp(line, "\xEF\xBB\xBF", 3) == 0)
            line += 3;
        i32 quiet = continuation || IsQuietLine(line);
        SettingPair pair = {};  // zero tail: SplitAt below looks past the terminator
        pair.line = reader.lineNumber;
        if (!SplitAt(line, (i32)strlen(line), '=', pair.key, sizeof pair.key, pair.value,
                     sizeof pair.value)) {
            // A value that does not fit is dropped like any line that does not parse; for
            // the demo to record, the start says so itself.
            if (strncmp(line, "RECORD_DEMO=", 12) == 0) {
                list->recordDemoTooLong = 1;
            } else if (!quiet) {
                Complain(fileName, reader.lineNumber, line,
                         strchr(line, '=') ? "a key or value of 100 characters or more; ignored"
                                           : "not KEY=VALUE; ignored");
            }
            continue;
        }
        if (!quiet && !IsKnownKey(pair.key)) {
            char why[160];
            FormatBounded(why, sizeof why, "\"%s\" is not a known key; ignored", pair.key);
            Complain(fileName, reader.lineNumber, line, why);
        }
        if (list->count == list->capacity) {
            SettingPair* grown = (SettingPair*)realloc(
                list->pairs, sizeof(SettingPair) * (size_t)(list->capacity + kListStep));
            if (!grown) {
                ok = 0;
                break;
            }
            list->pairs = grown;
            list->capacity += kListStep;
        }
        list->pairs[list->count++] = pair;
    }
    if (reader.buffer) CloseReader(&reader);
    PlatformCloseFile(file);
    if (!ok || list->count == 0) {
        free(list->pairs);
        i32 tooLong = list->recordDemoTooLong;
        *list = {};
        list->fileName = fileName;
        list->recordDemoTooLong = tooLong;
        return 0;
    }
    SettingPair* shrunk = (SettingPair*)realloc(list->pairs, sizeof(SettingPair) * (size_t)list->count);
    if (shrunk) list->pairs = shrunk;
    return 1;
}

// The first occurrence of key wins.
const SettingPair* FindPair(const SettingsList* list, const char* key) {
    for (i32 i = 0; i < list->count; i++)
        if (strcmp(list->pairs[i].key, key) == 0) return &list->pairs[i];
    return nullptr;
}

const char* FindValue(const SettingsList* list, const char* key) {
    const SettingPair* pair = FindPair(list, key);
    return pair ? pair->value : nullptr;
}

// A key that is present but whose value the game does not use: its line, said once.
void Refused(const SettingsList* list, const char* key, const char* why) {
    const SettingPair* pair = FindPair(list, key);
    if (!pair) return;
    char line[kLineCapacity + 1];
    FormatBounded(line, sizeof line, "%s=%s", pair->key, pair->value);
    char text[96];
    FormatBounded(text, sizeof text, "%s; the default is used", why);
    Complain(list->fileName, pair->line, line, text);
}

constexpr char kDoesNotParse[] = "the value does not parse";
constexpr char kOutOfRange[] = "the value is out of range";

// The value parsed, or the fallback with a line for a value that is there but refused.
// accepted: whether a parsed value may be used.
void SetInt(const SettingsList* list, const char* key, i32* out, i32 fallback,
            i32 (*accepted)(i32) = nullptr) {
    const char* v = FindValue(list, key);
    if (!v) {
        *out = fallback;
    } else if (!ParseInt(v, 100, out)) {
        *out = fallback;
        Refused(list, key, kDoesNotParse);
    } else if (accepted && !accepted(*out)) {
        *out = fallback;
        Refused(list, key, kOutOfRange);
    }
}

// limit > 0: a value of larger magnitude is refused too.
void SetFloat(const SettingsList* list, const char* key, f32* out, f32 fallback,
              f32 limit = 0.0f) {
    const char* v = FindValue(list, key);
    if (!v) {
        *out = fallback;
    } else if (!ParseFloat(v, 100, out)) {
        *out = fallback;
        Refused(list, key, FloatTextIsNotFinite(v, 100) ? "the value is not a finite number"
                                                        : kDoesNotParse);
    } else if (limit > 0.0f && !(*out >= -limit && *out <= limit)) {
        *out = fallback;
        Refused(list, key, kOutOfRange);
    }
}

i32 RateAccepted(i32 rate) { return rate <= kMaxRate; }
i32 CountAccepted(i32 count) { return count >= 0; }

}  // namespace

i32 LoadSettings(const char* fileName) {
    SettingsList list;
    ReadSettingsList(fileName, &list);
    const GameSettings d = DefaultSettings();
    GameSettings& s = Settings;

    SetInt(&list, "FPS", &s.fps, d.fps, RateAccepted);
    SetInt(&list, "UPS", &s.ups, d.ups, RateAccepted);

    // Several numbers in one value: any part failing gives them all their defaults.
    const char* v = FindValue(&list, "SCREEN_RESOLUTION");
    char width[10], height[10];
    if (!(v && SplitAt(v, 100, 'x', width, sizeof width, height, sizeof height) &&
          ParseInt(width, 10, &s.screenWidth) && ParseInt(height, 10, &s.screenHeight))) {
        s.screenWidth = d.screenWidth;
        s.screenHeight = d.screenHeight;
        Refused(&list, "SCREEN_RESOLUTION", kDoesNotParse);
    } else if (s.screenWidth > kMaxScreenSide || s.screenHeight > kMaxScreenSide) {
        s.screenWidth = d.screenWidth;
        s.screenHeight = d.screenHeight;
        Refused(&list, "SCREEN_RESOLUTION", kOutOfRange);
    }

    SetFloat(&list, "SCREEN_SCALE", &s.screenScale, d.screenScale);
    SetFloat(&list, "MOUSE_SENSITIVITY_X", &s.mouseSensitivityX, d.mouseSensitivityX,
             kMaxMouseSensitivity);
    SetFloat(&list, "MOUSE_SENSITIVITY_Y", &s.mouseSensitivityY, d.mouseSensitivityY,
             kMaxMouseSensitivity);
    // The same bound: a thousand times the fastest turn is a blur already.
    SetFloat(&list, "GAMEPAD_SENSITIVITY", &s.gamepadSensitivity, d.gamepadSensitivity,
             kMaxMouseSensitivity);

    v = FindValue(&list, "AUDIO_FORMAT");
    if (!(v && ScanBounded(v, 100, "%dHz %dbit %dch", &s.audioSampleRate, &s.audioBits,
                           &s.audioChannels) == 3)) {
        s.audioSampleRate = d.audioSampleRate;
        s.audioBits = d.audioBits;
        s.audioChannels = d.audioChannels;
        Refused(&list, "AUDIO_FORMAT", kDoesNotParse);
    }
    v = FindValue(&list, "AUDIO_BUFFER");
    if (!(v && ScanBounded(v, 100, "%dx%d", &s.audioBufferSize, &s.audioBufferCount) == 2)) {
        s.audioBufferSize = d.audioBufferSize;
        s.audioBufferCount = d.audioBufferCount;
        Refused(&list, "AUDIO_BUFFER", kDoesNotParse);
    }

    SetFloat(&list, "AUDIO_VOLUME", &s.audioVolume, d.audioVolume);
    SetFloat(&list, "FOV", &s.fov, d.fov);
    // A view of 0 or 180 degrees or more has no finite projection.
    if (!(s.fov > 0.0f && s.fov < 180.0f)) {
        s.fov = d.fov;
        Refused(&list, "FOV", kOutOfRange);
    }
    SetInt(&list, "TEXTURE_INTERPOLATION", &s.textureInterpolation, d.textureInterpolation);
    SetInt(&list, "TEXTURE_DITHERING", &s.textureDithering, d.textureDithering);
    SetInt(&list, "LIGHT_FLARES", &s.lightFlares, d.lightFlares);
    SetInt(&list, "LIGHT_DITHERING", &s.lightDithering, d.lightDithering);
    SetInt(&list, "ENABLE_HEAD_BOBBING", &s.enableHeadBobbing, d.enableHeadBobbing);
    SetInt(&list, "FULLSCREEN", &s.fullscreen, d.fullscreen);
    // No negative count: one per core.
    SetInt(&list, "RENDER_THREADS", &s.renderThreads, d.renderThreads, CountAccepted);

    // A file name, byte for byte like every value.
    v = FindValue(&list, "RECORD_DEMO");
    memcpy(s.recordDemo, v ? v : "", v ? strlen(v) + 1 : 1);
    s.recordDemoTooLong = !v && list.recordDemoTooLong;

    free(list.pairs);
    return 1;
}
