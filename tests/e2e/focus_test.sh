#!/usr/bin/env bash
# Losing the focus in the real game under a private X server with a window manager: with S
# held, another window taking the focus stops the player (the picture, debug text and all,
# stands still), the freed pointer is at the window's centre (also after Escape), coming back does not capture
# the mouse until the click; minimised, the title counts no frames while the ticks go on.
# Usage: focus_test.sh GAME RUN_DIR [XTOOL]
set -u
GAME=$1
RUN_DIR=$2
XTOOL=${3:-}
. "$(dirname "$0")/lib.sh"
e2e_require "$XTOOL" "$RUN_DIR" Xvfb xdotool openbox xmessage xwininfo xprop cmp
e2e_start_x || exit 1

OTHER_PID=
focus_cleanup() {
    if [ -n "$OTHER_PID" ]; then kill "$OTHER_PID" 2>/dev/null; wait "$OTHER_PID" 2>/dev/null; fi
    e2e_cleanup
}
trap focus_cleanup EXIT

e2e_start_window_manager

shot() { "$XTOOL" ppm "$WINDOW" "$1" >/dev/null; }

pointer() { xdotool getmouselocation | sed -n 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p'; }
# client_origin WINDOW: the client area's top left corner on the screen (the window
# manager's frame is around it).
client_origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                             END { print x, y }'
}
# cursor_shown: the cursor on show where the pointer is has visible pixels (up to 2 s);
# passes when the X helper cannot tell (built without XFixes).
cursor_shown() {
    local n
    for _ in $(seq 20); do
        n=$("$XTOOL" cursor 0 2>/dev/null | sed -n 's/^cursor .* opaque \([0-9]*\)$/\1/p')
        if [ -z "$n" ] || [ "$n" -gt 0 ]; then return 0; fi
        sleep 0.1
    done
    echo "FAIL: the cursor is hidden"
    return 1
}
centre_of() {
    local x y w h
    read -r x y < <(client_origin "$1")
    w=$(xwininfo -id "$1" | awk '/^ *Width:/ { print $NF }')
    h=$(xwininfo -id "$1" | awk '/^ *Height:/ { print $NF }')
    echo "$((x + w / 2)) $((y + h / 2))"
}

# moving: two shots 0.3 s apart differ (the player walks).
moving() {
    local a="$E2E_WORK/m1.ppm" b="$E2E_WORK/m2.ppm"
    shot "$a"; sleep 0.3; shot "$b"
    if ! cmp -s "$a" "$b"; then return 0; fi
    echo "FAIL: the picture stands still while S is held"
    return 1
}
# stopped: within a second of the focus loss the picture settles, and then stays as it is
# for another second, while W is still held down.
stopped() {
    local a="$E2E_WORK/s1.ppm" b="$E2E_WORK/s2.ppm" c="$E2E_WORK/s3.ppm" settled=
    for _ in 1 2 3 4; do
        shot "$a"; sleep 0.25; shot "$b"
        if cmp -s "$a" "$b"; then settled=1; break; fi
    done
    if [ -z "$settled" ]; then cp "$a" "$b" /tmp/focus_dbg/; echo "FAIL: the player still walks after the focus went"; return 1; fi
    sleep 1.0
    shot "$c"
    if cmp -s "$b" "$c"; then return 0; fi
    cp "$b" "$c" /tmp/focus_dbg/ 2>/dev/null
    echo "FAIL: the picture changed again ($(cmp -l "$b" "$c" | wc -l) bytes) with the focus elsewhere"
    return 1
}
freed_at_centre() {
    local want where
    want=$(centre_of "$WINDOW")
    for _ in $(seq 20); do
        where=$(pointer)
        if [ "$where" = "$want" ]; then return 0; fi
        sleep 0.05
    done
    echo "FAIL: the freed pointer is at $where, not at the window's centre $want"
    return 1
}
# The pointer goes where it is moved inside the window: the mouse is not captured.
pointer_free() {
    local x y where
    read -r x y < <(client_origin "$1")
    xdotool mousemove $((x + 600)) $((y + 20))
    sleep 0.3
    where=$(pointer)
    if [ "$where" = "$((x + 600)) $((y + 20))" ]; then return 0; fi
    echo "FAIL: pointer at $where, expected it free at $((x + 600)) $((y + 20))"
    return 1
}
# The pointer is kept at the centre however it is moved: the mouse is captured.
pointer_held() {
    local want where
    want=$(centre_of "$1")
    xdotool mousemove_relative 40 30
    sleep 0.3
    where=$(pointer)
    if [ "$where" = "$want" ]; then return 0; fi
    echo "FAIL: pointer at $where, not kept at the centre $want"
    return 1
}
capture() {
    xdotool mousemove --window "$WINDOW" 320 240
    sleep 0.2
    xdotool mousedown 1; sleep 0.08; xdotool mouseup 1
    sleep 0.3
}
focused_is() {
    for _ in $(seq 30); do
        if [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; then return 0; fi
        sleep 0.1
    done
    echo "FAIL: window $1 did not get the focus (focus: $(xdotool getwindowfocus 2>/dev/null))"
    return 1
}

dir=$(e2e_run_dir focus)
e2e_start_game "$dir"
if ! WINDOW=$(e2e_find_window); then
    echo "FAILED: no window"; e2e_report_game; exit 1
fi
e2e_wait_rates "$WINDOW" 1 61 1 41 >/dev/null
xdotool windowactivate "$WINDOW" 2>/dev/null
check "the game has the focus" focused_is "$WINDOW"
capture
check "the click captures the mouse" pointer_held "$WINDOW"
# A little up the path, then looking steeply down (the door, a use target that pulses, is
# then out of sight): the picture stands still unless the player moves. Then S held down,
# back down the path, and another window takes the focus (a new one, as the window manager
# focuses new windows) while S stays down.
xdotool keydown w; sleep 1.5; xdotool keyup w
for _ in $(seq 7); do xdotool mousemove_relative -- 0 150; sleep 0.1; done
sleep 0.5
xdotool keydown s
sleep 0.2
check "S held walks" moving
xmessage -geometry 200x80+10+10 "elsewhere" &
OTHER_PID=$!
OTHER=
for _ in $(seq 50); do
    OTHER=$(xdotool search --onlyvisible --classname '^xmessage$' 2>/dev/null | head -n1)
    [ -n "$OTHER" ] && break
    sleep 0.1
done
[ -n "$OTHER" ] && xdotool windowactivate "$OTHER" 2>/dev/null
check "the other window has the focus" focused_is "$OTHER"
check "the freed pointer is at the window's centre" freed_at_centre
check "the freed pointer moves freely" pointer_free "$WINDOW"
check "the cursor over the game is shown" cursor_shown
check "the player stops with S still held" stopped
xdotool keyup s
sleep 0.2

# Back to the game: the mouse stays free until the click captures it.
xdotool windowactivate "$WINDOW" 2>/dev/null
check "the game has the focus again" focused_is "$WINDOW"
check "coming back leaves the mouse free" pointer_free "$WINDOW"
capture
check "the click captures the mouse again" pointer_held "$WINDOW"
# Freed by Escape after looking around: at the centre too, not where the motion since the
# capture would have taken it.
for _ in $(seq 6); do xdotool mousemove_relative -- 120 -90; sleep 0.1; done
xdotool key Escape
check "the pointer Escape frees is at the window's centre" freed_at_centre
check "and moves freely" pointer_free "$WINDOW"
check "and the cursor is shown" cursor_shown

# Minimised: no frames, the ticks go on (the title counts both once a second); restored,
# the frames come back.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$E2E_GAME_PID/stat"; }
xdotool windowminimize "$WINDOW"
check "minimised, no frame is drawn and the ticks go on" e2e_wait_rates "$WINDOW" 0 0 35 41
before=$(cpu_ticks)
sleep 2
echo "note: $(($(cpu_ticks) - before)) clock ticks of CPU in 2 s minimised (at $(getconf CLK_TCK) per second)"
xdotool windowactivate "$WINDOW" 2>/dev/null
check "restored, the frames come back" e2e_wait_rates "$WINDOW" 30 61 35 41
check "the game still runs" kill -0 "$E2E_GAME_PID"

xdotool windowactivate "$WINDOW" 2>/dev/null
sleep 0.2
xdotool key Escape
check "Escape with the mouse free quits with 0" e2e_wait_exit 0

echo "focus test: $failures failure(s)"
[ "$failures" -eq 0 ]
