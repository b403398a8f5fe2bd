#!/usr/bin/env bash
# The real game in a real X server: walk through the front door to the keeper, E opens the
# dialogue screen (its black bars), the number keys answer, and when the talk ends the
# bars are gone and the mouse is captured again.
# Usage: talk_test.sh GAME RUN_DIR [XTOOL]
set -u
GAME=$1
RUN_DIR=$2
XTOOL=${3:-}
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
if [ ! -x "$XTOOL" ]; then echo "SKIP: the X helper is not built"; exit 77; fi
if [ ! -d "$RUN_DIR/gloamwick_data" ]; then echo "SKIP: the demo world is not built"; exit 77; fi
. "$(dirname "$0")/lib.sh"
e2e_start_x || exit 1

failures=0
check() {  # check NAME COMMAND...: runs one step, counts and reports a failure
    local name=$1; shift
    if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}

hold() {  # hold KEY SECONDS: held down that long, then a moment for the ticks
    xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"
    sleep 0.15
}
tap() { hold "$1" 0.08; }         # the way people press a key
quick_tap() { xdotool key "$1"; sleep 0.15; }  # down and up at once

# The share (percent) of pure black pixels in the rectangle X0..X1 x Y0..Y1 (ends
# excluded) of the window's picture.
black_share() {
    local window=$1 x0=$2 x1=$3 y0=$4 y1=$5 ppm="$E2E_WORK/shot.ppm"
    "$XTOOL" ppm "$window" "$ppm" || { echo 0; return; }
    local header width
    header=$(head -n 3 "$ppm" | wc -c)
    width=$(sed -n 2p "$ppm" | cut -d' ' -f1)
    od -An -v -tu1 -j "$header" "$ppm" | awk -v w="$width" -v x0="$x0" -v x1="$x1" -v y0="$y0" -v y1="$y1" '
        { for (i = 1; i <= NF; i++) {
              p = int(n / 3); c = n % 3; n++
              x = p % w; y = int(p / w)
              if (x < x0 || x >= x1 || y < y0 || y >= y1) continue
              if (c == 0) { total++; dark = 1 }
              if ($i != 0) dark = 0
              if (c == 2 && dark) black++
          } }
        END { print (total ? int(black * 100 / total) : 0) }'
}

# The top bar covers the upper 72 rows at 480; the right half is clear of the debug text.
bars_shown() { [ "$(black_share "$1" 320 640 20 70)" -eq 100 ]; }
bars_gone() {
    local share
    share=$(black_share "$1" 320 640 20 70)
    if [ "$share" -lt 100 ]; then return 0; fi
    echo "FAIL: the top of the picture is still black"
    return 1
}
expect_bars() {
    if bars_shown "$1"; then return 0; fi
    echo "FAIL: no black bar at the top of the picture ($(black_share "$1" 320 640 20 70)% black)"
    e2e_report_game
    return 1
}

pointer_at_centre() {
    local X Y WIDTH HEIGHT SCREEN WINDOW where
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove_relative 40 30
    sleep 0.3
    where=$(xdotool getmouselocation | sed -n 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p')
    if [ "$where" = "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))" ]; then return 0; fi
    echo "FAIL: pointer at $where, not kept at the centre"
    return 1
}
pointer_free() {
    local X Y WIDTH HEIGHT SCREEN WINDOW where
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --window "$1" 600 20
    sleep 0.3
    where=$(xdotool getmouselocation | sed -n 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p')
    if [ "$where" = "$((X + 600)) $((Y + 20))" ]; then return 0; fi
    echo "FAIL: pointer at $where, expected it free at $((X + 600)) $((Y + 20))"
    return 1
}

dir=$(e2e_run_dir talk)
e2e_start_game "$dir"
if ! window=$(e2e_find_window); then
    echo "FAILED: no window"; cat "$dir/game.log"; exit 1
fi
e2e_wait_rates "$window" 1 1000 1 1000 >/dev/null  # running
xdotool windowfocus "$window"
xdotool mousemove --window "$window" 50 50
sleep 0.2
xdotool mousedown 1; sleep 0.2; xdotool mouseup 1; sleep 0.3   # capture the mouse

# Up the path to the front door and open it; into the hall, along to its west wall, back
# a step to stand in line with the keeper (1.4 left of the door, 11.2 ahead), a look a
# little down, and on until his body stops the walk.
hold w 3.0
tap e
sleep 0.5
hold w 0.4
hold a 1.5
hold d 0.25
xdotool mousemove_relative -- 0 150
sleep 0.1
hold w 2.0
check "the hall is not black before the talk" bars_gone "$window"

# Real time is not exact, so the player may stand a little beside him: when E finds
# nothing, the next try looks about 10 degrees further left, then back to the right.
for turn in 0 -175 -175 -175 700 175 175; do
    xdotool mousemove_relative -- "$turn" 0
    sleep 0.1
    tap e
    sleep 0.4
    if bars_shown "$window"; then break; fi
done
check "E at the keeper opens the dialogue screen" expect_bars "$window"
check "the pointer is free while talking" pointer_free "$window"

# Who are you? / Which keys did you lose? / And the rusty one? / Thank you.: only the
# fourth answer ends the talk, so every one of the four presses must have been taken.
tap 1
sleep 0.4
check "key 1 answers, the talk goes on" expect_bars "$window"
quick_tap 1
sleep 0.4
check "a quick tap of 1 answers too" expect_bars "$window"
tap 1
sleep 0.4
tap 1
sleep 0.6
check "the last answer ends the talk: the bars are gone" bars_gone "$window"
check "the mouse is captured again" pointer_at_centre "$window"
check "the game still runs" kill -0 "$E2E_GAME_PID"

xdotool key Escape; sleep 0.3; xdotool key Escape
check "Escape twice quits with 0" e2e_wait_exit 0

echo "talk test: $failures failure(s)"
[ "$failures" -eq 0 ]
