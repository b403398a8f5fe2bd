#!/usr/bin/env bash
# The real game in a real X server: the rates in the title, the client size from the
# settings, the presented picture, quitting by Escape, by the close request, by Alt+F4 and
# by SIGTERM, each with exit 0, and failed starts: their reason on standard error, and
# SIGTERM or Ctrl+C ending the process while the error box waits.
# Usage: window_test.sh GAME RUN_DIR [XTOOL]
set -u
GAME=$1
RUN_DIR=$2
XTOOL=${3:-}
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
. "$(dirname "$0")/lib.sh"
e2e_start_x || exit 1

client_size() {
    xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: *//p'
}

# picture WINDOW W H: the window shows a picture (at least 16 colours) that is a W x H
# frame stretched to the window with nearest sampling (one to one when the sizes agree).
picture() {
    if [ ! -x "$XTOOL" ]; then echo "note: no X helper built; picture not checked"; return 0; fi
    local report colours mismatched
    report=$("$XTOOL" stretch "$1" "$2" "$3")
    colours=$(echo "$report" | sed -n 's/.* colours \([0-9]*\).*/\1/p')
    mismatched=$(echo "$report" | sed -n 's/.* mismatched \([0-9]*\).*/\1/p')
    if [ "${colours:-0}" -ge 16 ] && [ "${mismatched:-1}" -eq 0 ]; then return 0; fi
    echo "FAIL: $report (expected 16 or more colours, each pixel of the $2x$3 frame shown whole)"
    return 1
}

expect_size() {
    local size
    size=$(client_size "$1")
    if [ "$size" = "$2" ]; then return 0; fi
    echo "FAIL: client area $size, expected $2"
    return 1
}

press_escape() {
    xdotool windowfocus "$1"
    sleep 0.2
    xdotool key Escape
}

hold() {  # hold KEY-OR-BUTTON: pressed about as long as a person taps, across a few ticks
    if [ "$1" = click ]; then xdotool mousedown 1; sleep 0.08; xdotool mouseup 1
    else xdotool keydown "$1"; sleep 0.08; xdotool keyup "$1"; fi
    sleep 0.3
}

pointer_at() {  # pointer_at X Y: the pointer's screen position
    local where
    where=$(xdotool getmouselocation | sed -n 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p')
    if [ "$where" = "$1 $2" ]; then return 0; fi
    echo "FAIL: pointer at $where, expected $1 $2"
    return 1
}

still_running() { kill -0 "$E2E_GAME_PID" 2>/dev/null || { echo "FAIL: the game ended"; return 1; }; }

# scenario NAME SETTINGS-LINES...: starts the game with those settings (none: the shipped
# file) and runs the function scenario_NAME with the window id.
scenario() {
    local name=$1; shift
    local dir window
    dir=$(e2e_run_dir "$name" "$@")
    e2e_start_game "$dir"
    if window=$(e2e_find_window); then
        "scenario_$name" "$window"
    else
        echo "FAILED: no window ($name)"; cat "$dir/game.log"; failures=$((failures + 1))
    fi
}

# Default settings: 60 frames and 40 ticks a second, 640 x 480; Escape quits.
scenario_defaults() {
    check "default rates in the title" e2e_wait_rates "$1" 55 61 39 41
    check "default client area" expect_size "$1" "640x480"
    check "the frame is presented" picture "$1" 640 480
    press_escape "$1"
    check "Escape with the mouse free quits with 0" e2e_wait_exit 0
}

# Lower rates; the window's close request quits.
scenario_rates() {
    check "FPS=30 UPS=20 in the title" e2e_wait_rates "$1" 27 31 19 21
    if [ -x "$XTOOL" ]; then
        "$XTOOL" close "$1"
        check "closing the window quits with 0" e2e_wait_exit 0
    else
        echo "note: no X helper built; quitting with Escape"
        press_escape "$1"
        check "Escape quits with 0" e2e_wait_exit 0
    fi
}

# A scaled window: 800 x 600 at 1.5 is a 1200 x 900 client area, each frame pixel one or
# two window pixels wide and high; Alt+F4 quits.
scenario_scaled() {
    check "scaled client area" expect_size "$1" "1200x900"
    e2e_wait_rates "$1" 1 61 1 41 >/dev/null
    check "the 1.5 stretch samples the nearest pixel" picture "$1" 800 600
    xdotool windowfocus "$1"
    sleep 0.2
    xdotool key alt+F4
    check "Alt+F4 quits with 0" e2e_wait_exit 0
}

# Stretched by 2: every framebuffer pixel is a 2 x 2 square on the screen.
scenario_stretched() {
    check "stretched client area" expect_size "$1" "640x480"
    e2e_wait_rates "$1" 55 61 39 41 >/dev/null
    check "the stretch samples the nearest pixel" picture "$1" 320 240
}

# Capture: a click (held across a tick) captures the mouse, which then stays at the
# centre; the first Escape only frees the mouse, the second quits.
scenario_capture() {
    e2e_wait_rates "$1" 55 61 39 41 >/dev/null
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool windowfocus "$1"
    xdotool mousemove --window "$1" 50 50
    sleep 0.2
    hold click
    xdotool mousemove_relative 40 30
    sleep 0.3
    check "the captured pointer is kept at the centre" pointer_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    hold Escape
    check "Escape with the mouse captured does not quit" still_running
    hold Escape
    check "a second Escape quits with 0" e2e_wait_exit 0
}

# A termination request (kill, Ctrl+C) while playing closes the game like its window.
scenario_terminate() {
    e2e_wait_rates "$1" 1 61 1 41 >/dev/null
    kill -TERM "$E2E_GAME_PID"
    check "SIGTERM while playing quits with 0" e2e_wait_exit 0
}

# Waits up to 15 s for the error box (without the X helper: for the text on standard
# error, and a little longer).
find_error_box() {
    for _ in $(seq 150); do
        if [ -x "$XTOOL" ]; then
            "$XTOOL" named "Initialization error" >/dev/null && return 0
        elif grep -q "Initialization error" "$E2E_GAME_DIR/game.log" 2>/dev/null; then
            sleep 1
            return 0
        fi
        sleep 0.1
    done
    return 1
}

stderr_has() {  # stderr_has PATTERN: a line of the game's standard error matches (grep -E)
    for _ in $(seq 150); do
        grep -qE -- "$1" "$E2E_GAME_DIR/game.log" && return 0
        sleep 0.1
    done
    echo "FAIL: no line of standard error matches \"$1\":"
    head -n 10 "$E2E_GAME_DIR/game.log"
    return 1
}

# failed_start NAME SIGNAL PATTERN DIR: the game started in DIR fails; standard error names
# the reason (a line matching PATTERN after the box's caption), the box shows, and SIGNAL
# ends the process while the box waits (the process dies of the signal).
failed_start() {
    local name=$1 signal=$2 pattern=$3 dir=$4 code
    e2e_start_game "$dir"
    check "$name: the reason is on standard error" stderr_has "^Initialization error: $pattern"
    if ! find_error_box; then
        echo "FAILED: no error box ($name)"; e2e_report_game; failures=$((failures + 1)); return
    fi
    kill "-$signal" "$E2E_GAME_PID"
    code=$((128 + $(kill -l "$signal")))
    check "$name: SIG$signal ends the process while the box is up" e2e_wait_exit "$code"
    [ -x "$XTOOL" ] && check "$name: the box goes with it" box_gone
}

# The box belongs to the game: nothing of it stays on the screen once the game has ended.
box_gone() {
    for _ in $(seq 50); do
        "$XTOOL" named "Initialization error" >/dev/null || return 0
        sleep 0.1
    done
    echo "FAIL: the error box is still on the screen"
    return 1
}

scenario defaults
scenario rates "FPS=30" "UPS=20"
scenario scaled "SCREEN_RESOLUTION=800x600" "SCREEN_SCALE=1.5"
scenario stretched "SCREEN_RESOLUTION=320x240" "SCREEN_SCALE=2"
scenario capture
scenario terminate

# The demo world missing: game start-up fails on its first file, with the game window up,
# and says first where it looked for the data and how to start the game.
dir=$(e2e_run_dir no_world)
rm -f "$dir/gloamwick_data"
failed_start "missing world" TERM "No data folder at $(cd "$dir" && pwd -P)/gloamwick_data: run the game from" "$dir"
check "missing world: the font's message follows" stderr_has '^Font file "gloamwick_data/fonts/font_system\.fnt": cannot be opened$'
# A window that cannot be made (far too large): the start fails before the window exists.
failed_start "window refused" INT "Failed to create window" "$(e2e_run_dir huge "SCREEN_SCALE=1000")"

echo "window test: $failures failure(s)"
[ "$failures" -eq 0 ]
