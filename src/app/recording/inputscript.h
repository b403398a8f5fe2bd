// Input scripts: a player's keys and mouse written down as timed lines, turned into the
// window messages a real keyboard and mouse would have sent.
//
// One command per line; '#' starts a comment; words are separated by blanks. A clock
// starts at 0 and the commands that take time move it on:
//   wait SECONDS                nothing happens for that long
//   down KEY... / up KEY...     the keys go down / come up now
//   tap KEY...                  down now, up after 0.075 s (moves the clock by 0.075)
//   hold SECONDS KEY...         down now, up after SECONDS (moves the clock by SECONDS)
//   look DX DY                  one pointer movement of DX, DY pixels (right, down positive)
//   turn SECONDS DX DY          the same movement spread evenly over SECONDS, one
//                               movement per 1/60 s (moves the clock)
//   click [left|right|middle]   the button down now, up after 0.075 s (default left)
//   wheel NOTCHES               the wheel turned (forward positive; fractions allowed)
// Keys: A-Z, 0-9, SPACE, SHIFT, CTRL, ALT, ESCAPE, ENTER, BACKSPACE, TAB, UP, DOWN, LEFT,
// RIGHT, F1-F12, ADD (keypad +), LBRACKET ([), RBRACKET (]). The script ends at the clock
// after its last line. Times are taken to the microsecond, and an event falls in the first
// pass of the main loop at or after it (within a microsecond), so a script whose times are
// whole ticks runs every key for a fixed number of ticks whatever came before.
#pragma once

#include "base/types.h"

// One message at a time. Pointer movements carry their offset from the client centre,
// made into a position when the message is sent.
struct ScriptEvent {
    f64 time;       // seconds from the start
    u32 message;
    u64 wParam;
    i32 moveX;      // WM_MOUSEMOVE: offset from the centre
    i32 moveY;
    i32 order;      // place in the script, which decides among events of one time
};

struct InputScript {
    ScriptEvent* events;  // in time order
    i32 count;
    i32 capacity;
    i32 next;             // the first event not yet sent
    f64 endTime;
};

// Reads a script from text. 1, or 0 with "line N: what is wrong" in error (nothing kept).
i32 ParseInputScript(InputScript* script, const char* text, size_t size, char* error,
                     size_t errorSize);

// Reads a script file (at most 1 MiB). 1, or 0 with the reason in error.
i32 LoadInputScript(InputScript* script, const char* path, char* error, size_t errorSize);

void FreeInputScript(InputScript* script);
