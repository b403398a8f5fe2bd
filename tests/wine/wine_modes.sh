#!/usr/bin/env bash
# Window modes of the Windows game under Wine, in a private X server (1920 x 1200) with a
# window manager: Alt+Enter makes a popup covering the screen, the picture at the largest
# whole scale with black borders, and gives the window back as it was; a resized window
# shows the picture centred with its aspect kept; FULLSCREEN=1 starts so; a window too
# large for the work area is made smaller, with one line on standard error; mouse look
# reads the raw mouse while captured.
# Usage: wine_modes.sh GAME.EXE RUN_DIR XTOOL   (WINEPREFIX set up by the caller)
set -u
EXE=$1
RUN_DIR=$2
XTOOL=$3
for tool in wine Xvfb xdotool openbox xwininfo pulseaudio pactl; do
    if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
if [ ! -x "$XTOOL" ]; then echo "SKIP: no X helper"; exit 77; fi
. "$(dirname "$0")/../e2e/lib.sh"
export WINEDEBUG=-all
wine_cleanup() {
    wineserver -k 2>/dev/null
    e2e_cleanup
}
trap wine_cleanup EXIT
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
e2e_start_x || exit 1
e2e_start_window_manager
# A sound device for wave-out: a null sink of our own.
e2e_start_null_sink || exit 1

wine_dir() {  # wine_dir NAME SETTINGS-LINES...: a run directory laid out as the zip is
    local dir
    dir=$(e2e_run_dir "$@")
    cp "$EXE" "$dir/gloamwick.exe"
    echo "$dir"
}

start_wine() {  # start_wine DIR: sets E2E_GAME_PID
    E2E_GAME_DIR=$1
    (cd "$1" && exec wine gloamwick.exe) >"$1/game.log" 2>&1 &
    E2E_GAME_PID=$!
}

stop_wine() {
    wineserver -k 2>/dev/null
    wait "$E2E_GAME_PID" 2>/dev/null
    E2E_GAME_PID=
    wineserver -w 2>/dev/null
}

# The game's own X window (Wine's is the window with the title), once it shows the rates.
game_window() {
    local id
    for _ in $(seq 300); do
        id=$(xdotool search --name '^Gloamwick \(FPS' 2>/dev/null | head -n1)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}

client_size() { xwininfo -id "$1" | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w "x" h }'; }

size_becomes() {  # size_becomes WINDOW WxH: the client area reaches that size (up to 10 s)
    local size=
    for _ in $(seq 100); do
        size=$(client_size "$1")
        if [ "$size" = "$2" ]; then sleep 0.5; return 0; fi
        sleep 0.1
    done
    echo "FAIL: client area $size, expected $2"
    return 1
}

black() {  # black WINDOW X Y W H: the whole region is black (an empty region passes)
    local n
    if [ "$4" -le 0 ] || [ "$5" -le 0 ]; then return 0; fi
    n=$("$XTOOL" count "$1" "$2" "$3" "$4" "$5" 000000 | sed -n 's/^count \([0-9]*\)$/\1/p')
    if [ "${n:-0}" -eq $(($4 * $5)) ]; then return 0; fi
    echo "FAIL: $n of $(($4 * $5)) pixels black at $2,$3 $4x$5"
    return 1
}

# shown WINDOW W H X Y RW RH: the W x H picture fills the region exactly, each pixel by the
# nearest rule, with black all around it in the client area.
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
    sleep 0.3
    xdotool key alt+Return
}

# One frame and one tick a second keep the picture still while it is read.
dir=$(wine_dir windowed FPS=1 UPS=1)
start_wine "$dir"
if window=$(game_window); then
    check "the window as asked" size_becomes "$window" 640x480
    check "one to one" shown "$window" 640 480 0 0 640 480
    alt_enter "$window"
    check "Alt+Enter covers the screen" size_becomes "$window" 1920x1200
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
else
    echo "FAILED: no window (windowed)"; cat "$dir/game.log"; failures=$((failures + 1))
fi
stop_wine

dir=$(wine_dir fullscreen FPS=1 UPS=1 SCREEN_RESOLUTION=320x240 FULLSCREEN=1)
start_wine "$dir"
if window=$(game_window); then
    check "FULLSCREEN=1 starts covering the screen" size_becomes "$window" 1920x1200
    check "at the whole scale 5, centred on black" shown "$window" 320 240 160 0 1600 1200
    alt_enter "$window"
    check "Alt+Enter gives the window of 320x240" size_becomes "$window" 320x240
    check "shown" grep -q "Map State: IsViewable" <(xwininfo -id "$window")
else
    echo "FAILED: no window (fullscreen)"; cat "$dir/game.log"; failures=$((failures + 1))
fi
stop_wine

# Too large for the work area: made smaller with its aspect kept, and said so once.
dir=$(wine_dir huge FPS=1 UPS=1 SCREEN_RESOLUTION=1280x960 SCREEN_SCALE=2)
start_wine "$dir"
if window=$(game_window); then
    made=$(client_size "$window")
    w=${made%x*}; h=${made#*x}
    fits() {
        [ "$w" -le 1920 ] && [ "$h" -le 1200 ] && [ "$w" -ge 1500 ] &&
            [ $((w * 3)) -le $((h * 4 + 4)) ] && [ $((w * 3)) -ge $((h * 4 - 4)) ] ||
            { echo "FAIL: made $made"; return 1; }
    }
    check "a window too large is made to fit the work area" fits
    check "one line says so" grep -qx "The window of 2560x1920 does not fit the screen; made ${made}." \
        <(tr -d '\r' <"$dir/game.log")
else
    echo "FAILED: no window (huge)"; cat "$dir/game.log"; failures=$((failures + 1))
fi
stop_wine

# Mouse look from the mouse's raw reports: registered at the capture, read as the mouse
# moves (Wine's trace shows the calls), and the view turns; the release unregisters them.
dir=$(wine_dir raw)
E2E_GAME_DIR=$dir
(cd "$dir" && WINEDEBUG=trace+rawinput exec wine gloamwick.exe) >"$dir/game.log" 2>&1 &
E2E_GAME_PID=$!
if window=$(game_window); then
    xdotool windowfocus "$window"
    sleep 0.3
    xdotool mousemove --window "$window" 100 100
    sleep 0.2
    xdotool mousedown 1; sleep 0.08; xdotool mouseup 1
    sleep 0.5
    "$XTOOL" ppm "$window" "$dir/before.ppm"
    for _ in 1 2 3 4 5; do xdotool mousemove_relative 40 0; sleep 0.05; done
    sleep 0.5
    "$XTOOL" ppm "$window" "$dir/after.ppm"
    xdotool keydown Escape; sleep 0.08; xdotool keyup Escape
    sleep 0.5
    registered() { grep -q "page 0x1, usage 0x2, flags 0, target 0x" "$dir/game.log"; }
    read_reports() { grep -q "GetRawInputData" "$dir/game.log"; }
    turned() { ! cmp -s "$dir/before.ppm" "$dir/after.ppm"; }
    unregistered() {
        grep -q "page 0x1, usage 0x2, flags 0x1," "$dir/game.log" && return 0
        echo "FAIL: the registrations were:"; grep "page 0x1, usage 0x2" "$dir/game.log"
        return 1
    }
    check "the capture registers the raw mouse" registered
    check "the moving mouse's raw reports are read" read_reports
    check "and turn the view" turned
    check "the release unregisters the raw mouse" unregistered
else
    echo "FAILED: no window (raw)"; cat "$dir/game.log"; failures=$((failures + 1))
fi
stop_wine

echo "wine window modes: $failures failure(s)"
[ "$failures" -eq 0 ]
