#!/usr/bin/env bash
# Window modes in the real game under a private X server (1920 x 1200) with a window
# manager: Alt+Enter fills the screen at the largest whole scale with black borders and
# gives the window back as it was; a resized window shows the picture centred with its
# aspect kept; FULLSCREEN=1 starts fullscreen.
# Usage: modes_test.sh GAME RUN_DIR [XTOOL]
set -u
GAME=$1
RUN_DIR=$2
XTOOL=${3:-}
. "$(dirname "$0")/lib.sh"
e2e_require "$XTOOL" "$RUN_DIR" Xvfb xdotool openbox xprop xwininfo
if [ ! -x "$XTOOL" ]; then echo "SKIP: no X helper"; exit 77; fi
e2e_start_x || exit 1

e2e_start_window_manager

client_size() { xwininfo -id "$1" | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w "x" h }'; }

# size_becomes WINDOW WxH: the client area reaches that size (up to 5 s).
size_becomes() {
    local size=
    for _ in $(seq 50); do
        size=$(client_size "$1")
        if [ "$size" = "$2" ]; then sleep 0.3; return 0; fi
        sleep 0.1
    done
    echo "FAIL: client area $size, expected $2"
    return 1
}

# black WINDOW X Y W H: the whole region is black (an empty region passes).
black() {
    local n
    if [ "$4" -le 0 ] || [ "$5" -le 0 ]; then return 0; fi
    n=$("$XTOOL" count "$1" "$2" "$3" "$4" "$5" 000000 | sed -n 's/^count \([0-9]*\)$/\1/p')
    if [ "${n:-0}" -eq $(($4 * $5)) ]; then return 0; fi
    echo "FAIL: $n of $(($4 * $5)) pixels black at $2,$3 $4x$5"
    return 1
}

# shown WINDOW W H X Y RW RH: the W x H picture fills the region exactly, each pixel by
# the nearest rule, with black all around it in the client area of CW x CH.
shown() {
    local window=$1 pw=$2 ph=$3 x=$4 y=$5 w=$6 h=$7 cw ch report colours mismatched
    read -r cw ch < <(client_size "$window" | tr x ' ')
    report=$("$XTOOL" stretch "$window" "$pw" "$ph" "$x" "$y" "$w" "$h")
    colours=$(echo "$report" | sed -n 's/.* colours \([0-9]*\).*/\1/p')
    mismatched=$(echo "$report" | sed -n 's/.* mismatched \([0-9]*\).*/\1/p')
    if [ "${colours:-0}" -lt 16 ] || [ "${mismatched:-1}" -ne 0 ]; then
        echo "FAIL: $report (the ${pw}x$ph picture at $x,$y as ${w}x$h)"
        return 1
    fi
    black "$window" 0 0 "$cw" "$y" &&
        black "$window" 0 $((y + h)) "$cw" $((ch - y - h)) &&
        black "$window" 0 "$y" "$x" "$h" &&
        black "$window" $((x + w)) "$y" $((cw - x - w)) "$h"
}

alt_enter() {
    xdotool windowfocus "$1"
    sleep 0.2
    xdotool key alt+Return
}

dir=$(e2e_run_dir windowed)
e2e_start_game "$dir"
if ! window=$(e2e_find_window); then echo "FAILED: no window"; cat "$dir/game.log"; exit 1; fi
e2e_wait_rates "$window" 1 61 1 41 >/dev/null
check "the window as asked" size_becomes "$window" 640x480
check "one to one" shown "$window" 640 480 0 0 640 480
alt_enter "$window"
check "Alt+Enter fills the screen" size_becomes "$window" 1920x1200
check "at the whole scale 2, centred on black" shown "$window" 640 480 320 120 1280 960
alt_enter "$window"
check "Alt+Enter again gives the window back" size_becomes "$window" 640x480
check "one to one again" shown "$window" 640 480 0 0 640 480
xdotool windowsize "$window" 1000 700
check "resized larger" size_becomes "$window" 1000x700
check "whole scale 1, centred" shown "$window" 640 480 180 110 640 480
xdotool windowsize "$window" 500 300
check "resized smaller" size_becomes "$window" 500x300
check "shrunk with its aspect kept, centred" shown "$window" 640 480 50 0 400 300
xdotool windowsize "$window" 1300 980
check "resized to room for 2" size_becomes "$window" 1300x980
check "whole scale 2, centred" shown "$window" 640 480 10 10 1280 960
kill "$E2E_GAME_PID" 2>/dev/null
wait "$E2E_GAME_PID" 2>/dev/null

dir=$(e2e_run_dir fullscreen "SCREEN_RESOLUTION=320x240" "FULLSCREEN=1")
e2e_start_game "$dir"
if ! window=$(e2e_find_window); then echo "FAILED: no window"; cat "$dir/game.log"; exit 1; fi
e2e_wait_rates "$window" 1 61 1 41 >/dev/null
check "FULLSCREEN=1 starts fullscreen" size_becomes "$window" 1920x1200
check "at the whole scale 5, centred on black" shown "$window" 320 240 160 0 1600 1200
alt_enter "$window"
check "Alt+Enter gives the window of 320x240" size_becomes "$window" 320x240
kill "$E2E_GAME_PID" 2>/dev/null
wait "$E2E_GAME_PID" 2>/dev/null

# Too large for the screen: made smaller with its aspect kept, frame and all (openbox's is
# 1, 1, 20 and 5 pixels wide), and said so once.
dir=$(e2e_run_dir huge "SCREEN_RESOLUTION=1280x960" "SCREEN_SCALE=2")
e2e_start_game "$dir"
if ! window=$(e2e_find_window); then echo "FAILED: no window"; cat "$dir/game.log"; exit 1; fi
e2e_wait_rates "$window" 1 61 1 41 >/dev/null
check "a window too large is made to fit the screen" size_becomes "$window" 1566x1175
check "at the largest whole scale that fits" shown "$window" 1280 960 143 107 1280 960
check "one line says so" grep -qx "The window of 2560x1920 does not fit the screen; made 1566x1175." "$dir/game.log"
kill "$E2E_GAME_PID" 2>/dev/null
wait "$E2E_GAME_PID" 2>/dev/null

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    e2e_report_game
    exit 1
fi
echo "all window mode checks passed"
