// Input scripts: timed lines of keys and mouse turned into window messages.
#include "app/recording/inputscript.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/strings.h"
#include "content/loading.h"
#include "platform/platform.h"

// About the 80 ms people hold a key for, and a whole number of ticks at 40 a second.
static const f64 kTapSeconds = 0.075;
static const f64 kTurnStep = 1.0 / 60.0;
static const size_t kMaxScriptBytes = 1 << 20;
static const i32 kMaxEvents = 1 << 20;
// Any finite duration is taken (the clock is checked against a day after each line);
// the limit only keeps NaN and infinity out.
static const f64 kLongestDuration = 3.5e38;

struct KeyName {
    const char* name;
    u8 key;
};

static const KeyName kKeyNames[] = {
    {"SPACE", VK_SPACE},   {"SHIFT", VK_SHIFT},     {"CTRL", VK_CONTROL},  {"ALT", VK_MENU},
    {"ESCAPE", VK_ESCAPE}, {"ENTER", VK_RETURN},    {"BACKSPACE", VK_BACK}, {"TAB", VK_TAB},
    {"UP", VK_UP},         {"DOWN", VK_DOWN},       {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},
    {"ADD", VK_ADD},       {"LBRACKET", VK_OEM_4},  {"RBRACKET", VK_OEM_6},
};

// The virtual-key code of a key name, 0 when there is none.
static u8 KeyCode(const char* name) {
    size_t n = strlen(name);
    if (n == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return (u8)name[0];
    if ((n == 2 || n == 3) && name[0] == 'F') {
        i32 f = 0;
        if (ParseInt(name + 1, (i32)n - 1, &f) && f >= 1 && f <= 12) return (u8)(VK_F1 + f - 1);
    }
    for (const KeyName& k : kKeyNames)
        if (strcmp(k.name, name) == 0) return k.key;
    return 0;
}

namespace {

struct Parser {
    InputScript* script;
    f64 clock;
    i32 line;
    char* error;
    size_t errorSize;
    i32 failed;

    void Fail(const char* what, const char* word) {
        if (failed) return;
        failed = 1;
        FormatBounded(error, errorSize, "line %d: %s%s%s", line, what, word ? " " : "",
                      word ? word : "");
    }

    void Add(f64 time, u32 message, u64 wParam, i32 moveX = 0, i32 moveY = 0) {
        if (failed) return;
        InputScript* s = script;
        if (s->count == kMaxEvents) return Fail("too many events", nullptr);
        if (s->count == s->capacity) {
            i32 grown = s->capacity ? s->capacity * 2 : 256;
            ScriptEvent* events = (ScriptEvent*)realloc(s->events, sizeof(ScriptEvent) * (size_t)grown);
            if (!events) return Fail("out of memory", nullptr);
            s->events = events;
            s->capacity = grown;
        }
        s->events[s->count] = ScriptEvent{time, message, wParam, moveX, moveY, s->count};
        s->count++;
    }

    void Key(f64 time, const char* name, i32 down) {
        u8 key = KeyCode(name);
        if (!key) return Fail("unknown key", name);
        // Alt comes as a system key, as the window system sends it.
        u32 message = key == VK_MENU ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        Add(time, message, key);
    }
};

// A number as written, to the microsecond: the float the parser gives is rounded back to
// its decimals, so that times added up line by line fall on the ticks they name.
i32 Number(const char* word, f64* value) {
    f32 v = 0;
    if (!word || !ParseFloat(word, -1, &v)) return 0;
    *value = round((f64)v * 1e6) / 1e6;
    return 1;
}

// A number within [lo, hi]. Written so that NaN fails too, and checked before any
// conversion to an integer, which is undefined outside the integer's range.
i32 NumberIn(const char* word, f64 lo, f64 hi, f64* value) {
    f64 v = 0;
    if (!Number(word, &v) || !(v >= lo && v <= hi)) return 0;
    *value = v;
    return 1;
}

// A whole number within [lo, hi] (lo and hi inside the i32 range).
i32 WholeIn(const char* word, f64 lo, f64 hi, i32* value) {
    f64 v = 0;
    if (!NumberIn(word, lo, hi, &v) || v != floor(v)) return 0;
    *value = (i32)v;
    return 1;
}

}  // namespace

static i32 CompareEvents(const void* a, const void* b) {
    const ScriptEvent* x = (const ScriptEvent*)a;
    const ScriptEvent* y = (const ScriptEvent*)b;
    if (x->time != y->time) return x->time < y->time ? -1 : 1;
    return x->order - y->order;
}

i32 ParseInputScript(InputScript* script, const char* text, size_t size, char* error,
                     size_t errorSize) {
    *script = InputScript{};
    Parser p = {script, 0.0, 0, error, errorSize, 0};
    size_t at = 0;
    char line[256];
    while (at < size && !p.failed) {
        p.line++;
        size_t end = at;
        while (end < size && text[end] != '\n') end++;
        size_t length = end - at;
        if (length >= sizeof line) {
            p.Fail("too long", nullptr);
            break;
        }
        memcpy(line, text + at, length);
        line[length] = 0;
        at = end + 1;
        char* hash = strchr(line, '#');
        if (hash) *hash = 0;
        char* words[16];
        i32 count = 0;
        for (char* w = strtok(line, " \t\r"); w; w = strtok(nullptr, " \t\r")) {
            if (count == 16) {
                p.Fail("too many words", nullptr);
                break;
            }
            words[count++] = w;
        }
        if (count == 0 || p.failed) continue;
        const char* verb = words[0];
        f64 a = 0, b = 0, c = 0;
        // A refused number is named after the message; a wrong word count names nothing.
        if (strcmp(verb, "wait") == 0) {
            if (count != 2)
                p.Fail("wait needs a duration", nullptr);
            else if (!NumberIn(words[1], 0, kLongestDuration, &a))
                p.Fail("wait needs a duration", words[1]);
            p.clock += a;
        } else if (strcmp(verb, "down") == 0 || strcmp(verb, "up") == 0) {
            if (count < 2) p.Fail("no key", nullptr);
            for (i32 i = 1; i < count; i++) p.Key(p.clock, words[i], verb[0] == 'd');
        } else if (strcmp(verb, "tap") == 0 || strcmp(verb, "hold") == 0) {
            i32 first = verb[0] == 'h' ? 2 : 1;
            a = kTapSeconds;
            if (first == 2 && count < 2)
                p.Fail("hold needs a duration", nullptr);
            else if (first == 2 && !NumberIn(words[1], 0, kLongestDuration, &a))
                p.Fail("hold needs a duration", words[1]);
            if (count <= first) p.Fail("no key", nullptr);
            for (i32 i = first; i < count; i++) p.Key(p.clock, words[i], 1);
            for (i32 i = first; i < count; i++) p.Key(p.clock + a, words[i], 0);
            p.clock += a;
        } else if (strcmp(verb, "look") == 0) {
            i32 dx = 0, dy = 0;
            if (count != 3)
                p.Fail("look needs whole pixels DX DY (at most 10000)", nullptr);
            else if (!WholeIn(words[1], -10000, 10000, &dx))
                p.Fail("look needs whole pixels DX DY (at most 10000)", words[1]);
            else if (!WholeIn(words[2], -10000, 10000, &dy))
                p.Fail("look needs whole pixels DX DY (at most 10000)", words[2]);
            else
                p.Add(p.clock, WM_MOUSEMOVE, 0, dx, dy);
        } else if (strcmp(verb, "turn") == 0) {
            // a > 0: at least one step; a <= 3600 and |b|, |c| <= 1e6 keep the step count
            // and the pixel sums below well inside i32.
            const char* bad = count != 4                                     ? nullptr
                              : !NumberIn(words[1], 0, 3600, &a) || !(a > 0) ? words[1]
                              : !NumberIn(words[2], -1e6, 1e6, &b)           ? words[2]
                              : !NumberIn(words[3], -1e6, 1e6, &c)           ? words[3]
                                                                             : nullptr;
            if (count != 4 || bad) {
                p.Fail("turn needs SECONDS DX DY", bad);
                continue;
            }
            // Whole pixels per step, the rounding carried on, so the sum is exact.
            i32 steps = (i32)(a / kTurnStep + 0.5);
            if (steps < 1) steps = 1;
            i32 doneX = 0, doneY = 0;
            for (i32 i = 1; i <= steps && !p.failed; i++) {
                i32 x = (i32)(b * i / steps + (b < 0 ? -0.5 : 0.5));
                i32 y = (i32)(c * i / steps + (c < 0 ? -0.5 : 0.5));
                if (x != doneX || y != doneY) p.Add(p.clock + a * (i - 1) / steps, WM_MOUSEMOVE, 0, x - doneX, y - doneY);
                doneX = x;
                doneY = y;
            }
            p.clock += a;
        } else if (strcmp(verb, "click") == 0) {
            const char* which = count > 1 ? words[1] : "left";
            u32 down = 0;
            if (strcmp(which, "left") == 0) down = WM_LBUTTONDOWN;
            if (strcmp(which, "right") == 0) down = WM_RBUTTONDOWN;
            if (strcmp(which, "middle") == 0) down = WM_MBUTTONDOWN;
            if (!down || count > 2) {
                p.Fail("unknown button", which);
                continue;
            }
            // Each button's up message follows its down message.
            p.Add(p.clock, down, 0);
            p.Add(p.clock + kTapSeconds, down + 1, 0);
            p.clock += kTapSeconds;
        } else if (strcmp(verb, "wheel") == 0) {
            if (count != 2 || !NumberIn(words[1], -100, 100, &a)) {
                p.Fail("wheel needs notches", count == 2 ? words[1] : nullptr);
                continue;
            }
            i32 units = (i32)(a * 120 + (a < 0 ? -0.5 : 0.5));
            p.Add(p.clock, WM_MOUSEWHEEL, (u64)(u16)(i16)units << 16);
        } else {
            p.Fail("unknown command", verb);
        }
        if (p.clock > 86400) p.Fail("runs past a day", nullptr);
    }
    if (p.failed) {
        FreeInputScript(script);
        return 0;
    }
    if (script->count > 1)
        qsort(script->events, (size_t)script->count, sizeof(ScriptEvent), CompareEvents);
    script->endTime = p.clock;
    return 1;
}

i32 LoadInputScript(InputScript* script, const char* path, char* error, size_t errorSize) {
    *script = InputScript{};
    u8* bytes = nullptr;
    u64 size = 0;
    if (!ReadWholeFile(path, &bytes, &size, nullptr, kMaxScriptBytes)) {
        free(bytes);
        FormatBounded(error, errorSize, "cannot be read (missing, unreadable or over 1 MiB)");
        return 0;
    }
    i32 ok = ParseInputScript(script, (const char*)bytes, (size_t)size, error, errorSize);
    free(bytes);
    return ok;
}

void FreeInputScript(InputScript* script) {
    free(script->events);
    *script = InputScript{};
}
