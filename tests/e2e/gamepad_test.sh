#!/usr/bin/env bash
# The real game in a real X server played with a pad alone: SDL's virtual joystick (the
# test pad, GW_TEST_GAMEPAD_SCRIPT) through SDL's game-controller path. The trigger
# captures the mouse, Back puts the debug text away, the right stick looks straight down
# (nothing there pulses as a use target), the left stick walks up the path, the pad is
# unplugged in the middle of the walk (the player stops) and plugged in again, the walk
# ends at the front door, the right stick looks up and level, X opens the door (its sound
# reaches the output), the stick walks into the hall (the ground below is another), and
# Start twice quits. The
# game was recorded meanwhile: the demo verifies headless, without any pad.
# Usage: gamepad_test.sh GAME RUN_DIR [XTOOL]
set -u
GAME=$1
RUN_DIR=$2
XTOOL=${3:-}
. "$(dirname "$0")/lib.sh"
e2e_require "$XTOOL" "$RUN_DIR" Xvfb xdotool openbox cmp
e2e_start_x || exit 1
e2e_start_window_manager

dir=$(e2e_run_dir gamepad)
AUDIO="$dir/audio.raw"
# Each "say" line lets the steps below follow the script; the waits after them leave time
# for the shots. Full deflection looks at 2.6 (across) and 1.8 (up and down) radians a
# second, so 1.5 s of it puts the pitch at its limit, and 0.87 s brings it back level.
cat >"$dir/pad.txt" <<'EOF'
wait 1.5
axis righttrigger 32767
wait 0.1
axis righttrigger 0
wait 0.3
press back
wait 0.1
release back
wait 0.3
axis righty 32767
wait 1.5
axis righty 0
axis lefty -32767
wait 0.3
unplug
wait 0.3
say unplugged
wait 1.2
plug
wait 0.5
axis lefty -32767
wait 3.0
axis lefty 0
wait 1.5
say at the door, looking down
wait 2.0
axis righty -32767
wait 1.5
axis righty 32767
wait 0.87
axis righty 0
wait 0.5
say pressing x
wait 0.2
press x
wait 0.1
release x
wait 1.5
say opened
axis lefty -32767
wait 1.5
axis lefty 0
axis righty 32767
wait 1.5
axis righty 0
wait 1.5
say in the hall, looking down
wait 2.0
press start
wait 0.1
release start
wait 0.6
press start
wait 0.1
release start
EOF

# said TEXT: the script has reached its "say TEXT" line (waits up to 40 s).
said() {
    for _ in $(seq 400); do
        if grep -qxF "gamepad script: $1" "$dir/game.log"; then return 0; fi
        if ! kill -0 "$E2E_GAME_PID" 2>/dev/null; then break; fi
        sleep 0.1
    done
    echo "FAIL: the script never said \"$1\""
    e2e_report_game
    return 1
}

shot() { "$XTOOL" ppm "$WINDOW" "$1" >/dev/null; }
# settles_as REF OUT: shots into OUT until one equals REF (a busy machine may present late).
settles_as() {
    for _ in $(seq 8); do
        shot "$2"
        if cmp -s "$1" "$2"; then return 0; fi
        sleep 0.1
    done
    echo "FAIL: $(cmp -l "$1" "$2" | wc -l) bytes differ between $(basename "$1") and $(basename "$2")"
    return 1
}
# settles OUT: shots until two in a row are alike (the last one in OUT); up to 2 s.
settles() {
    local previous="$E2E_WORK/previous.ppm"
    shot "$previous"
    for _ in $(seq 10); do
        sleep 0.2
        shot "$1"
        if cmp -s "$previous" "$1"; then return 0; fi
        cp "$1" "$previous"
    done
    echo "FAIL: the picture still changes"
    return 1
}
differs_from() {  # differs_from A B MIN
    local n; n=$(cmp -l "$1" "$2" 2>/dev/null | wc -l)
    if [ "$n" -ge "$3" ]; then return 0; fi
    echo "FAIL: only $n bytes differ between $(basename "$1") and $(basename "$2") (wanted $3 or more)"
    return 1
}
audio_size() { stat -c %s "$AUDIO" 2>/dev/null || echo 0; }
nonzero_bytes() { tail -c +"$(($1 + 1))" "$AUDIO" | head -c "$(($2 - $1))" | tr -d '\000' | wc -c; }
silent() {
    local n; n=$(nonzero_bytes "$1" "$2")
    if [ "$n" -eq 0 ]; then return 0; fi
    echo "FAIL: $n non-zero bytes in the output while the player stands still"
    return 1
}
sounding() {
    local n; n=$(nonzero_bytes "$1" "$2")
    if [ "$n" -gt 1000 ]; then return 0; fi
    echo "FAIL: only $n non-zero bytes of output after X (from byte $1 to $2)"
    return 1
}

export GW_TEST_GAMEPAD_SCRIPT="$dir/pad.txt"
(cd "$dir" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO" exec env --default-signal=INT "$GAME" --record pad.dem) \
    >"$dir/game.log" 2>&1 &
E2E_GAME_PID=$!
E2E_GAME_DIR=$dir
if ! WINDOW=$(e2e_find_window); then
    echo "FAILED: no window"; cat "$dir/game.log"; exit 1
fi
xdotool windowfocus "$WINDOW" 2>/dev/null
check "the test pad is connected through the game-controller path" grep -q '^Gamepad connected: ' "$dir/game.log"

# Unplugged in the middle of the walk: the stick's W is let go, the player slows to a stop
# short of the door (compared with the picture at the door below).
if said "unplugged"; then
    check "unplugged in the middle of the walk, the player stops" settles "$dir/unplugged.ppm"
    check "and the game says the pad went" grep -q '^Gamepad disconnected$' "$dir/game.log"
else
    failures=$((failures + 1))
fi

if said "at the door, looking down"; then
    shot "$dir/door1.ppm"
    quiet=$(audio_size)
    sleep 0.5
    check "at the closed door, looking down, the picture stands still" settles_as "$dir/door1.ppm" "$dir/door2.ppm"
    check "where the unplugged pad left the player was short of the door" differs_from "$dir/unplugged.ppm" "$dir/door1.ppm" 20000
else
    failures=$((failures + 1)); quiet=$(audio_size)
fi

if said "pressing x"; then
    start=$(audio_size)
    check "nothing sounds while the player stands" silent "$quiet" "$start"
    said "opened"
    check "X at the door: the door sound reaches the output" sounding "$start" "$(audio_size)"
else
    failures=$((failures + 1))
fi

if said "in the hall, looking down"; then
    shot "$dir/hall.ppm"
    check "through the opened door the ground below is another" differs_from "$dir/door1.ppm" "$dir/hall.ppm" 20000
else
    failures=$((failures + 1))
fi

check "Start frees the mouse, Start again quits with 0" e2e_wait_exit 0

# The recording holds what the pad did as keys and mouse: it verifies with no pad at all.
unset GW_TEST_GAMEPAD_SCRIPT
(cd "$dir" && exec timeout 120 "$GAME" --headless --play pad.dem --verify) >"$dir/out" 2>"$dir/err"
code=$?
check "the demo recorded with the pad verifies headless, without it" test "$code" -eq 0
check "and says so" grep -q ' verified=yes ' "$dir/out"
if [ "$code" -ne 0 ]; then cat "$dir/out" "$dir/err"; fi

echo "gamepad test: $failures failure(s)"
[ "$failures" -eq 0 ]
