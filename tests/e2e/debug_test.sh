#!/usr/bin/env bash
# The debug views in the real game in a real X server: F1 takes the debug text away from the
# top left corner (and brings it back), F4 adds the magenta portal lines. Keys are tapped the
# way people tap them, held about 80 ms, and once quicker than a tick.
# Usage: debug_test.sh GAME RUN_DIR XTOOL
set -u
GAME=$1
RUN_DIR=$2
XTOOL=${3:-}
. "$(dirname "$0")/lib.sh"
e2e_require "$XTOOL" "$RUN_DIR" Xvfb xdotool
e2e_start_x || exit 1

tap() {  # tap KEY: down for about 80 ms, then a pause for the frames after it
    xdotool keydown "$1"; sleep 0.08; xdotool keyup "$1"
    sleep 0.4
}

count() {  # count WINDOW X Y W H RRGGBB: pixels near that colour in the rectangle
    "$XTOOL" count "$@" | sed -n 's/^count \([0-9]*\)$/\1/p'
}

# The panel's white text in the top left corner, where the night sky has only a few stars.
panel_white() { count "$1" 0 0 260 330 ffffff; }
# The portal colour 0xF81F, widened from 5 bits.
magenta() { count "$1" 0 0 640 480 f700ff; }

at_least() {  # at_least WHAT VALUE MINIMUM
    if [ "${2:-0}" -ge "$3" ]; then return 0; fi
    echo "FAIL: $1 is ${2:-none}, expected at least $3"
    return 1
}
at_most() {  # at_most WHAT VALUE MAXIMUM
    if [ -n "$2" ] && [ "$2" -le "$3" ]; then return 0; fi
    echo "FAIL: $1 is ${2:-none}, expected at most $3"
    return 1
}

dir=$(e2e_run_dir debug)
e2e_start_game "$dir"
if ! window=$(e2e_find_window); then
    echo "FAILED: no window"; cat "$dir/game.log"; exit 1
fi
e2e_wait_rates "$window" 1 61 1 41 >/dev/null  # running
xdotool windowfocus "$window"
sleep 0.3

shown=$(panel_white "$window")
check "the debug text is on at the start" at_least "white in the top left corner" "$shown" 600
tap F1
hidden=$(panel_white "$window")
check "F1 takes the debug text away" at_most "white in the top left corner after F1" "$hidden" $((shown / 10))
tap F1
again=$(panel_white "$window")
check "a second F1 brings it back" at_least "white in the top left corner after F1 twice" "$again" $((shown * 9 / 10))

# A quick tap, shorter than a tick, counts as well.
xdotool key --delay 0 F1; sleep 0.4
quick=$(panel_white "$window")
check "a quick F1 tap takes the debug text away" at_most "white in the top left corner after a quick F1" "$quick" $((shown / 10))
xdotool key --delay 0 F1; sleep 0.4

before=$(magenta "$window")
check "no portal lines before F4" at_most "magenta pixels" "$before" 10
tap F4
after=$(magenta "$window")
check "F4 draws the portal lines" at_least "magenta pixels after F4" "$after" 200
tap F4
off=$(magenta "$window")
check "a second F4 takes them away" at_most "magenta pixels after F4 twice" "$off" 10

xdotool key Escape
check "Escape quits with 0" e2e_wait_exit 0

echo "debug test: $failures failure(s)"
[ "$failures" -eq 0 ]
