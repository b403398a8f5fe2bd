#!/usr/bin/env bash
# The player's hands in the real game under a private X server: walking up to the front
# door and pressing E swings it open (the picture through the doorway changes) and the door
# sound reaches the sound output (SDL's disk driver writes it to a file); a quick tap of E
# (xdotool key, no hold) opens it just the same.
# Usage: hands_test.sh GAME RUN_DIR [XTOOL]
set -u
GAME=$1
RUN_DIR=$2
XTOOL=${3:-}
. "$(dirname "$0")/lib.sh"
e2e_require "$XTOOL" "$RUN_DIR" Xvfb xdotool cmp
e2e_start_x || exit 1

hold() {  # hold KEY SECONDS
    xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"
}

# The captured pointer is back at the window's centre (the game puts it there after each
# movement); waits up to 2 s.
centred() {
    local X Y WIDTH HEIGHT SCREEN WINDOW_ID where
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    for _ in $(seq 40); do
        where=$(xdotool getmouselocation | sed -n 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p')
        if [ "$where" = "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))" ]; then return 0; fi
        sleep 0.05
    done
    return 1
}

# Mouse look in steps the captured pointer can make inside the window: N steps of DY
# pixels (positive looks down), each from the centre the game put the pointer back to.
look() {
    local i
    for i in $(seq "$1"); do
        centred || echo "note: the pointer did not come back to the centre"
        xdotool mousemove_relative -- 0 "$2"
        sleep 0.1
    done
    centred
    sleep 0.3
}

shot() { "$XTOOL" ppm "$WINDOW" "$1" >/dev/null; }
# settles_as REF OUT: shots into OUT until one equals REF (a busy machine may present the
# frame late); up to 3 s.
settles_as() {
    for _ in $(seq 15); do
        shot "$2"
        if cmp -s "$1" "$2"; then return 0; fi
        sleep 0.2
    done
    echo "FAIL: $(cmp -l "$1" "$2" | wc -l) bytes differ between $(basename "$1") and $(basename "$2")"
    return 1
}
# changes_from REF OUT MIN: shots into OUT until one differs from REF in MIN bytes or more.
changes_from() {
    local n=0
    for _ in $(seq 15); do
        shot "$2"
        n=$(cmp -l "$1" "$2" 2>/dev/null | wc -l)
        if [ "$n" -ge "$3" ]; then return 0; fi
        sleep 0.2
    done
    echo "FAIL: only $n bytes differ between $(basename "$1") and $(basename "$2") (wanted $3 or more)"
    return 1
}

# audio_size: bytes the disk driver has written so far.
audio_size() { stat -c %s "$AUDIO"; }
# silent FROM TO / sounding FROM TO: the written bytes in [FROM, TO) are all zero / not.
nonzero_bytes() { tail -c +"$(($1 + 1))" "$AUDIO" | head -c "$(($2 - $1))" | tr -d '\000' | wc -c; }
silent() {
    local n; n=$(nonzero_bytes "$1" "$2")
    if [ "$n" -eq 0 ]; then return 0; fi
    echo "FAIL: $n non-zero bytes in the output where nothing should sound"
    return 1
}
sounding() {
    local n; n=$(nonzero_bytes "$1" "$2")
    if [ "$n" -gt 1000 ]; then return 0; fi
    echo "FAIL: only $n non-zero bytes of output after E (from byte $1 to $2)"
    return 1
}

# door STYLE: hold (E held about 80 ms) or quick (xdotool key).
scenario_door() {
    local style=$1 dir
    dir=$(e2e_run_dir "door_$style")
    AUDIO="$dir/audio.raw"
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO" e2e_start_game "$dir"
    if ! WINDOW=$(e2e_find_window); then
        echo "FAILED: no window ($style)"; e2e_report_game; failures=$((failures + 1)); return
    fi
    e2e_wait_rates "$WINDOW" 1 61 1 41 >/dev/null
    xdotool windowfocus "$WINDOW"
    xdotool mousemove --window "$WINDOW" 320 240
    sleep 0.2
    xdotool mousedown 1; sleep 0.08; xdotool mouseup 1  # capture the mouse
    sleep 0.3
    # Up the path until the closed door stops the player, then a step back: the door is
    # within reach of the use ray.
    hold w 2.5
    hold s 0.4
    # Looking steeply down the ray meets the ground short of the door, so the door is not
    # the use target (and does not pulse): the picture stands still.
    look 7 150
    sleep 1.5  # the last footstep has played
    local before="$dir/before.ppm" again="$dir/again.ppm" back="$dir/back.ppm" after="$dir/after.ppm"
    shot "$before"
    sleep 0.5
    check "$style: the picture stands still" settles_as "$before" "$again"
    # Looking up and down again without E gives the same picture back.
    look 7 -150
    look 7 150
    check "$style: looking up and back down gives the same picture" settles_as "$before" "$back"
    # Up at the door, E, and down again: the doorway now shows the hall.
    look 7 -150
    local quiet; quiet=$(audio_size)
    sleep 0.5
    local start; start=$(audio_size)
    check "$style: nothing sounds before E" silent "$quiet" "$start"
    if [ "$style" = quick ]; then xdotool key e; else xdotool keydown e; sleep 0.08; xdotool keyup e; fi
    sleep 1.0
    check "$style: the door sound reaches the output" sounding "$start" "$(audio_size)"
    look 7 150
    check "$style: the picture through the doorway changes" changes_from "$before" "$after" 20000
    xdotool key Escape; sleep 0.3; xdotool key Escape
    check "$style: Escape twice quits with 0" e2e_wait_exit 0
}

scenario_door hold
scenario_door quick

echo "hands test: $failures failure(s)"
[ "$failures" -eq 0 ]
