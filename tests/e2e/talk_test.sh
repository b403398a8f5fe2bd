#!/usr/bin/env bash
# The real game in a real X server: walk through the front door to the keeper, E opens the
# dialogue screen (its black bars), the number keys answer, and when the talk ends the
# bars are gone and the mouse is captured again.
# Usage: talk_test.sh GAME RUN_DIR [XTOOL]
set -u
GAME=$1
RUN_DIR=$2
XTOOL=${3:-}
. "$(dirname "$0")/lib.sh"
e2e_require "$XTOOL" "$RUN_DIR" Xvfb xdotool
e2e_start_x || exit 1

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
# A busy machine may show a change a few frames late: both wait up to 1.5 s for it.
bars_shown() {
    for _ in 1 2 3 4 5 6; do
        sleep 0.25
        if [ "$(black_share "$1" 320 640 20 70)" -eq 100 ]; then return 0; fi
    done
    return 1
}
bars_gone() {
    for _ in 1 2 3 4 5 6; do
        sleep 0.25
        if [ "$(black_share "$1" 320 640 20 70)" -lt 100 ]; then return 0; fi
    done
    echo "FAIL: the top of the picture is still black"
    return 1
}
expect_bars() {
    if [ "$(black_share "$1" 320 640 20 70)" -eq 100 ] || bars_shown "$1"; then return 0; fi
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

# Up the path to the front door (it stops the walk) and open it; into the hall, along to
# its west wall (it stops the strafe), a step back to the right and a little ahead, so that
# the keeper (1.4 left of the door, 11.2 ahead) stands in front, a little to the right.
hold w 3.0
tap e
sleep 0.5
hold w 0.6
hold a 1.5
hold d 0.15
xdotool mousemove_relative -- 0 150
sleep 0.1
hold w 0.35
check "the hall is not black before the talk" bars_gone "$window"

# Real time is not exact, so where he stands is not either: when E finds nothing, the
# next try looks about 10 degrees further right, up to 40, then left of straight ahead.
tries=0
for turn in 0 175 175 175 175 -875 -175 -175; do
    for _ in 1 2 3 4 5; do xdotool mousemove_relative -- $((turn / 5)) 0; sleep 0.03; done
    sleep 0.1
    tap e
    tries=$((tries + 1))
    if bars_shown "$window"; then break; fi
done
echo "note: E tried $tries time(s)"
check "E at the keeper opens the dialogue screen" expect_bars "$window"
check "the pointer is free while talking" pointer_free "$window"

# Who are you? / Which keys did you lose? / And the rusty one? / Thank you.: only the
# fourth answer ends the talk, so every one of the four presses must have been taken.
# Answers are taken once the text is typed out: a moment between the presses.
tap 1
sleep 0.8
check "key 1 answers, the talk goes on" expect_bars "$window"
quick_tap 1
sleep 0.8
check "a quick tap of 1 answers too" expect_bars "$window"
tap 1
sleep 0.8
tap 1
check "the last answer ends the talk: the bars are gone" bars_gone "$window"
check "the mouse is captured again" pointer_at_centre "$window"
check "the game still runs" kill -0 "$E2E_GAME_PID"

xdotool key Escape; sleep 0.8; xdotool key Escape
check "Escape twice quits with 0" e2e_wait_exit 0

echo "talk test: $failures failure(s)"
[ "$failures" -eq 0 ]
