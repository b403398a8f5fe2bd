#!/usr/bin/env bash
# The Windows game under Wine with a window manager, losing the focus: with S held, another
# window taking the focus stops the player, frees the mouse and shows the cursor; back in
# the game the mouse stays free until the click, and after that capture Escape shows the
# cursor again (its show count stayed balanced through the lost capture).
# Usage: wine_focus.sh GAME.EXE RUN_DIR XTOOL   (WINEPREFIX set up by the caller)
set -u
EXE=$1
RUN_DIR=$2
XTOOL=$3
for tool in wine Xvfb xdotool openbox xmessage xwininfo xprop cmp pulseaudio pactl; do
    if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
. "$(dirname "$0")/../e2e/lib.sh"
export WINEDEBUG=-all
OTHER_PID=
focus_cleanup() {
    wineserver -k 2>/dev/null
    if [ -n "$OTHER_PID" ]; then kill "$OTHER_PID" 2>/dev/null; wait "$OTHER_PID" 2>/dev/null; fi
    e2e_cleanup
}
trap focus_cleanup EXIT
# A server of this prefix still running without our display would give the game a desktop
# with no X server behind it.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
e2e_start_x || exit 1
"$XTOOL" cursor 0 >/dev/null 2>&1
if [ $? -eq 2 ]; then echo "SKIP: the X helper was built without XFixes"; exit 77; fi
# The game needs a sound device: a sound server of our own with a null sink.
e2e_start_null_sink || exit 1
e2e_start_window_manager


shot() { "$XTOOL" ppm "$WINDOW" "$1" >/dev/null; }
pointer() { xdotool getmouselocation | sed -n 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p'; }
client_origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                             END { print x, y }'
}
# cursor_shown / cursor_hidden: the cursor on show where the pointer is (up to 2 s).
opaque() { "$XTOOL" cursor 0 | sed -n 's/^cursor .* opaque \([0-9]*\)$/\1/p'; }
cursor_shown() {
    for _ in $(seq 20); do [ "$(opaque)" -gt 0 ] && return 0; sleep 0.1; done
    echo "FAIL: the cursor is hidden"
    return 1
}
cursor_hidden() {
    for _ in $(seq 20); do [ "$(opaque)" -eq 0 ] && return 0; sleep 0.1; done
    echo "FAIL: the cursor is shown ($(opaque) opaque pixels)"
    return 1
}
moving() {
    local a="$E2E_WORK/m1.ppm" b="$E2E_WORK/m2.ppm"
    shot "$a"; sleep 0.3; shot "$b"
    if ! cmp -s "$a" "$b"; then return 0; fi
    echo "FAIL: the picture stands still while S is held"
    return 1
}
stopped() {
    local a="$E2E_WORK/s1.ppm" b="$E2E_WORK/s2.ppm" c="$E2E_WORK/s3.ppm" settled=
    for _ in 1 2 3 4; do
        shot "$a"; sleep 0.25; shot "$b"
        if cmp -s "$a" "$b"; then settled=1; break; fi
    done
    if [ -z "$settled" ]; then echo "FAIL: the player still walks after the focus went"; return 1; fi
    sleep 1.0
    shot "$c"
    if cmp -s "$b" "$c"; then return 0; fi
    echo "FAIL: the picture changed again with the focus elsewhere"
    return 1
}
# pointer_free / pointer_held: moved inside the window, the pointer stays where it went /
# is put back at the centre.
pointer_free() {
    local x y where
    read -r x y < <(client_origin "$WINDOW")
    xdotool mousemove $((x + 600)) $((y + 20))
    sleep 0.3
    where=$(pointer)
    if [ "$where" = "$((x + 600)) $((y + 20))" ]; then return 0; fi
    echo "FAIL: pointer at $where, expected it free at $((x + 600)) $((y + 20))"
    return 1
}
pointer_held() {
    local x y where
    read -r x y < <(client_origin "$WINDOW")
    xdotool mousemove_relative 40 30
    sleep 0.3
    where=$(pointer)
    if [ "$where" = "$((x + 320)) $((y + 240))" ]; then return 0; fi
    echo "FAIL: pointer at $where, not kept at the centre $((x + 320)) $((y + 240))"
    return 1
}
capture() {
    local x y
    read -r x y < <(client_origin "$WINDOW")
    xdotool mousemove $((x + 320)) $((y + 240))
    sleep 0.2
    xdotool mousedown 1; sleep 0.08; xdotool mouseup 1
    sleep 0.5
}
focused_is() {
    for _ in $(seq 30); do
        if [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; then return 0; fi
        sleep 0.1
    done
    echo "FAIL: window $1 did not get the focus (focus: $(xdotool getwindowfocus 2>/dev/null))"
    return 1
}

dir=$(e2e_run_dir wine_focus)
cp "$EXE" "$dir/gloamwick.exe"
E2E_GAME_DIR=$dir
(cd "$dir" && exec wine gloamwick.exe) >"$dir/game.log" 2>&1 &
E2E_GAME_PID=$!
WINDOW=
for _ in $(seq 300); do
    WINDOW=$(xdotool search --name '^Gloamwick' 2>/dev/null | head -n1)
    [ -n "$WINDOW" ] && break
    sleep 0.1
done
if [ -z "$WINDOW" ]; then echo "FAILED: no window"; e2e_report_game; exit 1; fi
e2e_wait_rates "$WINDOW" 1 61 1 41 >/dev/null
xdotool windowactivate "$WINDOW" 2>/dev/null
check "the game has the focus" focused_is "$WINDOW"
capture
check "the click captures the mouse" pointer_held
check "captured, the cursor is hidden" cursor_hidden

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
check "the player stops with S still held" stopped
check "the freed pointer moves freely" pointer_free
check "the cursor over the game is shown" cursor_shown
xdotool keyup s
sleep 0.2

xdotool windowactivate "$WINDOW" 2>/dev/null
check "the game has the focus again" focused_is "$WINDOW"
check "coming back leaves the mouse free" pointer_free
capture
check "the click captures the mouse again" pointer_held
check "captured again, the cursor is hidden" cursor_hidden
xdotool key Escape
sleep 0.3
check "Escape shows the cursor: its count stayed balanced" cursor_shown
check "and frees the mouse" pointer_free
xdotool key Escape
check "Escape with the mouse free quits with 0" e2e_wait_exit 0

echo "wine focus test: $failures failure(s)"
[ "$failures" -eq 0 ]
