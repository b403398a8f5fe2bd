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
};

struct SettingsList {
    SettingPair* pairs;
    i32 count;
    i32 capacity;
    i32 recordDemoTooLong;  // a RECORD_DEMO line whose value did not fit
};

constexpr i32 kListStep = 8;

// Values that parse but would stall or exhaust the machine count as unparsable: a rate
// above this spends every pass scheduling ticks or skipping frames, and a framebuffer side
// above kMaxScreenSide asks for gigabytes of pixels and depth.
constexpr i32 kMaxRate = 1000;
constexpr i32 kMaxScreenSide = 8192;
// Yaw is never wrapped, so a huge sensitivity runs it to infinity within a few hundred
// pixels of mouse movement and the picture never comes back; a thousand times the default
// (a radian per pixel) is already far past any usable turn.
constexpr f32 kMaxMouseSensitivity = 1000.0f;

// Reads every KEY=VALUE line; 1 when at least one pair was read.
i32 ReadSettingsList(const char* fileName, SettingsList* list) {
    *list = {};
    i32 file = PlatformOpenFile(fileName);
    if (file < 0) return 0;
    FileReader reader;
    i32 ok = OpenReader(&reader, file, kReaderCapacitySettings);
    if (ok) {
        list->pairs = (SettingPair*)malloc(sizeof(SettingPair) * kListStep);
        list->capacity = kListStep;
        ok = list->pairs != nullptr;
    }
    char line[kLineCapacity];
    while (ok && ReadLine(&reader, line, sizeof line) > 0) {
        SettingPair pair = {};  // zero tail: SplitAt below looks past the terminator
        if (!SplitAt(line, (i32)strlen(line), '=', pair.key, sizeof pair.key, pair.value,
                     sizeof pair.value)) {
            // A value that does not fit is dropped like any line that does not parse; for
            // the demo to record, the start says so.
            if (strncmp(line, "RECORD_DEMO=", 12) == 0) list->recordDemoTooLong = 1;
            continue;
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
        list->recordDemoTooLong = tooLong;
        return 0;
    }
    SettingPair* shrunk = (SettingPair*)realloc(list->pairs, sizeof(SettingPair) * (size_t)list->count);
    if (shrunk) list->pairs = shrunk;
    return 1;
}

// The first occurrence of key wins.
const char* FindValue(const SettingsList* list, const char* key) {
    for (i32 i = 0; i < list->count; i++)
        if (strcmp(list->pairs[i].key, key) == 0) return list->pairs[i].value;
    return nullptr;
}

void SetInt(const SettingsList* list, const char* key, i32* out, i32 fallback) {
    const char* v = FindValue(list, key);
    if (!v || !ParseInt(v, 100, out)) *out = fallback;
}

// Settings are silent, with one exception: a number too large for a float (39 digits or
// more) would otherwise vanish into the default unnoticed, so that gets one line on
// standard error naming the key and the value.
void Complain(const char* fileName, const char* key, const char* value, const char* why) {
    char line[300];
    FormatBounded(line, sizeof line, "%s: %s=%s %s; the default is used\n", fileName, key, value, why);
    PlatformWriteStderr(line, (i32)strlen(line));
}

// limit > 0: a value of larger magnitude is refused too, with its line.
void SetFloat(const char* fileName, const SettingsList* list, const char* key, f32* out,
              f32 fallback, f32 limit = 0.0f) {
    const char* v = FindValue(list, key);
    if (!v || !ParseFloat(v, 100, out)) {
        *out = fallback;
        if (v && FloatTextIsNotFinite(v, 100)) Complain(fileName, key, v, "is not a finite number");
    } else if (limit > 0.0f && !(*out >= -limit && *out <= limit)) {
        *out = fallback;
        Complain(fileName, key, v, "is out of range");
    }
}

}  // namespace

i32 LoadSettings(const char* fileName) {
    SettingsList list;
    ReadSettingsList(fileName, &list);
    const GameSettings d = DefaultSettings();
    GameSettings& s = Settings;

    SetInt(&list, "FPS", &s.fps, d.fps);
    if (s.fps > kMaxRate) s.fps = d.fps;
    SetInt(&list, "UPS", &s.ups, d.ups);
    if (s.ups > kMaxRate) s.ups = d.ups;

    // Several numbers in one value: any part failing gives them all their defaults.
    const char* v = FindValue(&list, "SCREEN_RESOLUTION");
    char width[10], height[10];
    if (!(v && SplitAt(v, 100, 'x', width, sizeof width, height, sizeof height) &&
          ParseInt(width, 10, &s.screenWidth) && ParseInt(height, 10, &s.screenHeight) &&
          s.screenWidth <= kMaxScreenSide && s.screenHeight <= kMaxScreenSide)) {
        s.screenWidth = d.screenWidth;
        s.screenHeight = d.screenHeight;
    }

    SetFloat(fileName, &list, "SCREEN_SCALE", &s.screenScale, d.screenScale);
    SetFloat(fileName, &list, "MOUSE_SENSITIVITY_X", &s.mouseSensitivityX, d.mouseSensitivityX,
             kMaxMouseSensitivity);
    SetFloat(fileName, &list, "MOUSE_SENSITIVITY_Y", &s.mouseSensitivityY, d.mouseSensitivityY,
             kMaxMouseSensitivity);

    v = FindValue(&list, "AUDIO_FORMAT");
    if (!(v && ScanBounded(v, 100, "%dHz %dbit %dch", &s.audioSampleRate, &s.audioBits,
                           &s.audioChannels) == 3)) {
        s.audioSampleRate = d.audioSampleRate;
        s.audioBits = d.audioBits;
        s.audioChannels = d.audioChannels;
    }
    v = FindValue(&list, "AUDIO_BUFFER");
    if (!(v && ScanBounded(v, 100, "%dx%d", &s.audioBufferSize, &s.audioBufferCount) == 2)) {
        s.audioBufferSize = d.audioBufferSize;
        s.audioBufferCount = d.audioBufferCount;
    }

    SetFloat(fileName, &list, "AUDIO_VOLUME", &s.audioVolume, d.audioVolume);
    SetFloat(fileName, &list, "FOV", &s.fov, d.fov);
    // A view of 0 or 180 degrees or more has no finite projection.
    if (!(s.fov > 0.0f && s.fov < 180.0f)) s.fov = d.fov;
    SetInt(&list, "TEXTURE_INTERPOLATION", &s.textureInterpolation, d.textureInterpolation);
    SetInt(&list, "TEXTURE_DITHERING", &s.textureDithering, d.textureDithering);
    SetInt(&list, "LIGHT_FLARES", &s.lightFlares, d.lightFlares);
    SetInt(&list, "LIGHT_DITHERING", &s.lightDithering, d.lightDithering);
    SetInt(&list, "ENABLE_HEAD_BOBBING", &s.enableHeadBobbing, d.enableHeadBobbing);
    SetInt(&list, "RENDER_THREADS", &s.renderThreads, d.renderThreads);
    if (s.renderThreads < 0) s.renderThreads = d.renderThreads;

    // A file name, byte for byte like every value.
    v = FindValue(&list, "RECORD_DEMO");
    memcpy(s.recordDemo, v ? v : "", v ? strlen(v) + 1 : 1);
    s.recordDemoTooLong = !v && list.recordDemoTooLong;

    free(list.pairs);
    return 1;
}
