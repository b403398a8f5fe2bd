// Gamepads through SDL's game controllers, and the test pad: SDL's virtual joystick, driven
// by a timed script, whose events take the very way a real pad's do.
#include "platform/sdl/sdl_gamepad.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr i32 kMaxControllers = 8;

struct OpenController {
    SDL_GameController* controller;
    SDL_JoystickID id;
};

OpenController gControllers[kMaxControllers];

void Say(const char* text) {
    char line[320];
    int n = snprintf(line, sizeof line, "%s\n", text);
    if (n > 0) PlatformWriteStderr(line, n < (int)sizeof line ? n : (int)sizeof line - 1);
}

OpenController* FindController(SDL_JoystickID id) {
    for (OpenController& c : gControllers)
        if (c.controller && c.id == id) return &c;
    return NULL;
}

void OpenDevice(int deviceIndex) {
    if (FindController(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
    for (OpenController& c : gControllers) {
        if (c.controller) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (!controller) return;
        c.controller = controller;
        c.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        char line[200];
        const char* name = SDL_GameControllerName(controller);
        snprintf(line, sizeof line, "Gamepad connected: %s", name ? name : "(no name)");
        Say(line);
        return;
    }
}

// --- the test pad -------------------------------------------------------------------

// The script, one command a line ('#' starts a comment):
//   wait SECONDS           the next commands come that much later
//   press NAME, release NAME   a button (a b x y back guide start leftstick rightstick
//                          leftshoulder rightshoulder up down left right)
//   axis NAME VALUE        leftx lefty rightx righty (-32768..32767, right and down
//                          positive), lefttrigger righttrigger (0..32767)
//   unplug, plug           the pad goes away, and comes back as a new pad
//   say TEXT               TEXT on standard error ("gamepad script: TEXT"), for a test to
//                          follow the script by
// Its clock starts when the game has started and its loop first waits.
enum StepKind : u8 { kStepButton, kStepAxis, kStepUnplug, kStepPlug, kStepSay };

struct Step {
    f64 time;
    u8 kind;
    u8 control;
    i32 value;
    char text[64];
};

constexpr i32 kMaxSteps = 1024;
Step* gSteps;
i32 gStepCount;
i32 gNextStep;
SDL_Joystick* gVirtual;
i32 gClockStarted;
u64 gClockOrigin;

const char* const kButtonNames[kPadButtonCount] = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
    "leftshoulder", "rightshoulder", "up", "down", "left", "right",
};
const char* const kAxisNames[kPadAxisCount] = {"leftx", "lefty", "rightx", "righty", "lefttrigger",
                                               "righttrigger"};

i32 FindName(const char* const* names, i32 count, const char* name) {
    for (i32 i = 0; i < count; i++)
        if (strcmp(names[i], name) == 0) return i;
    return -1;
}

// One line into a step; 0 (and why) for a line that is not one. Blank lines and comments
// give 1 with nothing added.
i32 ParseStep(char* line, f64* time, const char** why) {
    char* hash = strchr(line, '#');
    if (hash) *hash = 0;
    char word[32] = "", name[32] = "";
    double seconds = 0.0;
    int value = 0, used = 0;
    if (sscanf(line, " %31s%n", word, &used) != 1) return 1;
    Step step = {};
    step.time = *time;
    if (strcmp(word, "wait") == 0) {
        if (sscanf(line + used, "%lf", &seconds) != 1 || !(seconds >= 0.0 && seconds <= 3600.0)) {
            *why = "wait needs seconds (0 to 3600)";
            return 0;
        }
        *time += seconds;
        return 1;
    } else if (strcmp(word, "press") == 0 || strcmp(word, "release") == 0) {
        i32 button = sscanf(line + used, "%31s", name) == 1 ? FindName(kButtonNames, kPadButtonCount, name) : -1;
        if (button < 0) {
            *why = "no such button";
            return 0;
        }
        step.kind = kStepButton;
        step.control = (u8)button;
        step.value = word[0] == 'p';
    } else if (strcmp(word, "axis") == 0) {
        i32 axis = sscanf(line + used, "%31s %d", name, &value) == 2 ? FindName(kAxisNames, kPadAxisCount, name) : -1;
        i32 low = axis >= kPadLeftTrigger ? 0 : -32768;
        if (axis < 0 || value < low || value > 32767) {
            *why = "axis needs an axis name and a value in its range";
            return 0;
        }
        step.kind = kStepAxis;
        step.control = (u8)axis;
        step.value = value;
    } else if (strcmp(word, "unplug") == 0) {
        step.kind = kStepUnplug;
    } else if (strcmp(word, "plug") == 0) {
        step.kind = kStepPlug;
    } else if (strcmp(word, "say") == 0) {
        step.kind = kStepSay;
        const char* text = line + used;
        while (*text == ' ' || *text == '\t') text++;
        snprintf(step.text, sizeof step.text, "%s", text);
        size_t n = strlen(step.text);
        while (n > 0 && (step.text[n - 1] == '\n' || step.text[n - 1] == '\r' || step.text[n - 1] == ' ')) step.text[--n] = 0;
    } else {
        *why = "unknown command";
        return 0;
    }
    if (gStepCount == kMaxSteps) {
        *why = "too many commands";
        return 0;
    }
    gSteps[gStepCount++] = step;
    return 1;
}

void LoadScript(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) {
        char line[300];
        snprintf(line, sizeof line, "GW_TEST_GAMEPAD_SCRIPT: %s cannot be read; no test pad", path);
        Say(line);
        return;
    }
    gSteps = (Step*)calloc(kMaxSteps, sizeof(Step));
    if (!gSteps) {
        fclose(file);
        return;
    }
    char line[256];
    f64 time = 0.0;
    i32 number = 0;
    while (fgets(line, sizeof line, file)) {
        number++;
        const char* why = "";
        if (!ParseStep(line, &time, &why)) {
            char text[320];
            snprintf(text, sizeof text, "%s line %d: %s; ignored", path, number, why);
            Say(text);
        }
    }
    fclose(file);
}

// SDL takes a trigger's raw value over the whole signed range; at rest it is the least.
Sint16 RawAxis(u8 axis, i32 value) {
    if (axis >= kPadLeftTrigger) value = value * 2 - 32768;
    return (Sint16)(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

void Plug(void) {
    if (gVirtual) return;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = kPadAxisCount;
    desc.nbuttons = kPadButtonCount;
    // Every button and axis in SDL's own order, so that the mapping made for it is the
    // identity.
    desc.button_mask = (1u << kPadButtonCount) - 1;
    desc.axis_mask = (1u << kPadAxisCount) - 1;
    desc.name = "Gloamwick test pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0 || !(gVirtual = SDL_JoystickOpen(index))) {
        char line[300];
        snprintf(line, sizeof line, "The test pad could not be attached: %s", SDL_GetError());
        Say(line);
        return;
    }
    SDL_JoystickSetVirtualAxis(gVirtual, kPadLeftTrigger, RawAxis(kPadLeftTrigger, 0));
    SDL_JoystickSetVirtualAxis(gVirtual, kPadRightTrigger, RawAxis(kPadRightTrigger, 0));
}

void Unplug(void) {
    if (!gVirtual) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(gVirtual);
    SDL_JoystickClose(gVirtual);
    gVirtual = NULL;
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

}  // namespace

void SdlGamepadInit(void) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        char line[300];
        snprintf(line, sizeof line, "Gamepads are not available: %s", SDL_GetError());
        Say(line);
        return;
    }
    const char* script = getenv("GW_TEST_GAMEPAD_SCRIPT");
    if (!script || !script[0]) return;
    LoadScript(script);
    Plug();
}

i32 SdlGamepadTranslate(const SDL_Event* event, PlatformMessage* message) {
    switch (event->type) {
    case SDL_CONTROLLERDEVICEADDED:
        OpenDevice(event->cdevice.which);
        return 0;
    case SDL_CONTROLLERDEVICEREMOVED: {
        OpenController* c = FindController(event->cdevice.which);
        if (!c) return 0;
        SDL_GameControllerClose(c->controller);
        c->controller = NULL;
        Say("Gamepad disconnected");
        *message = PlatformMessage{WM_GAMEPAD_REMOVED, (u64)(u32)event->cdevice.which << 8, 0};
        return 1;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // The buttons past the d-pad (paddles, touchpad, share) do nothing in the game.
        if (!FindController(event->cbutton.which) || event->cbutton.button >= kPadButtonCount) return 0;
        *message = PlatformMessage{
            event->type == SDL_CONTROLLERBUTTONDOWN ? (u32)WM_GAMEPAD_BUTTONDOWN : (u32)WM_GAMEPAD_BUTTONUP,
            ((u64)(u32)event->cbutton.which << 8) | event->cbutton.button, 0};
        return 1;
    case SDL_CONTROLLERAXISMOTION:
        if (!FindController(event->caxis.which) || event->caxis.axis >= kPadAxisCount) return 0;
        *message = PlatformMessage{WM_GAMEPAD_AXIS, ((u64)(u32)event->caxis.which << 8) | event->caxis.axis,
                                   (i64)event->caxis.value};
        return 1;
    default:
        return 0;
    }
}

void SdlGamepadLoopWaits(void) {
    if (gClockStarted || !gSteps) return;
    gClockStarted = 1;
    gClockOrigin = SDL_GetPerformanceCounter();
}

void SdlGamepadPump(void) {
    if (!gClockStarted) return;
    f64 now = (f64)(SDL_GetPerformanceCounter() - gClockOrigin) / (f64)SDL_GetPerformanceFrequency();
    // SDL reads the values set here at its next update, so a control is set only once per
    // update: a press and its release due together go one update apart, as a real pad's
    // would, and neither is lost.
    u32 touched = 0;
    while (gNextStep < gStepCount && gSteps[gNextStep].time <= now) {
        const Step& s = gSteps[gNextStep];
        u32 bit = s.kind == kStepButton ? 1u << s.control
                : s.kind == kStepAxis   ? 1u << (16 + s.control)
                                        : 1u << 31;
        if (touched & bit) break;
        touched |= bit;
        gNextStep++;
        if (s.kind == kStepButton && gVirtual) SDL_JoystickSetVirtualButton(gVirtual, s.control, (Uint8)s.value);
        if (s.kind == kStepAxis && gVirtual) SDL_JoystickSetVirtualAxis(gVirtual, s.control, RawAxis(s.control, s.value));
        if (s.kind == kStepUnplug) Unplug();
        if (s.kind == kStepPlug) Plug();
        if (s.kind == kStepSay) {
            char line[100];
            snprintf(line, sizeof line, "gamepad script: %s", s.text);
            Say(line);
        }
    }
}
