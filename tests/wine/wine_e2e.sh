#!/usr/bin/env bash
# The Windows game under Wine, in a private X server and with a PulseAudio null sink as
# its sound device: the rates in the title, the start frame equal to the Linux build's,
# footsteps on the sink, mouse capture, Escape and the close request quitting with 0, and
# a provoked crash (also a stack overflow) writing crash.dmp with an exception stream and
# showing the "Crash" box; the picture at half scale, a start from another folder, a
# refusal shown in a box to a user without a console, demos under Cyrillic and accented
# names, and the exe's resources.
# Usage: wine_e2e.sh GAME.EXE RUN_DIR LINUX_GAME XTOOL   (WINEPREFIX set up by the caller)
set -u
EXE=$1
RUN_DIR=$2
LINUX_GAME=$3
XTOOL=$4
for tool in wine Xvfb xdotool pulseaudio pactl parec sox; do
    if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
. "$(dirname "$0")/../e2e/lib.sh"
export WINEDEBUG=-all
wine_cleanup() {
    wineserver -k 2>/dev/null
    e2e_cleanup
}
trap wine_cleanup EXIT
# A server of this prefix still running from earlier programs started without our display
# (wineboot, the unit tests) would give the game a desktop with no X server behind it.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
e2e_start_x || exit 1

# A sound server of our own: a null sink whose monitor we can record.
e2e_start_null_sink || exit 1

failures=0
check() {  # check NAME COMMAND...: runs one step, counts and reports a failure
    local name=$1; shift
    if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}

# The exe's manifest and version resource, read from the file.
bash "$(dirname "$0")/resources.sh" "$EXE"
case $? in 0) echo "ok: the manifest and the version resource" ;; 77) ;; *) failures=$((failures + 1)) ;; esac

# wine_dir NAME SETTINGS-LINES...: a run directory laid out as the Windows zip is.
wine_dir() {
    local dir
    dir=$(e2e_run_dir "$@")
    cp "$EXE" "$dir/gloamwick.exe"
    echo "$dir"
}

# start_wine DIR [VAR=VALUE...]: starts the game there; sets E2E_GAME_PID.
start_wine() {
    local dir=$1; shift
    E2E_GAME_DIR=$dir
    (cd "$dir" && exec env "$@" wine gloamwick.exe) >"$dir/game.log" 2>&1 &
    E2E_GAME_PID=$!
}

# find_window PATTERN [SECONDS]: prints the id of the window whose title matches.
find_window() {
    local id
    for _ in $(seq $((${2:-20} * 10))); do
        id=$(xdotool search --name "$1" 2>/dev/null | head -n1)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}

hold() {  # hold KEY-OR-BUTTON [SECONDS]: pressed as a person does (about 80 ms by default)
    local seconds=${2:-0.08}
    if [ "$1" = click ]; then xdotool mousedown 1; sleep "$seconds"; xdotool mouseup 1
    else xdotool keydown "$1"; sleep "$seconds"; xdotool keyup "$1"; fi
    sleep 0.3
}

# peak FILE: the largest absolute sample of a raw 16-bit stereo 44100 Hz recording, 0 to 1.
peak() { sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p'; }

# record FILE SECONDS: the sink's monitor for that long.
record() {
    parec --device=gw_null.monitor --format=s16le --rate=44100 --channels=2 --raw >"$1" &
    local pid=$!
    sleep "$2"
    kill "$pid"; wait "$pid" 2>/dev/null
}

silent() {
    local p; p=$(peak "$1")
    awk -v p="${p:-1}" 'BEGIN { exit !(p + 0 == 0) }' || { echo "FAIL: peak $p, expected silence"; return 1; }
}
audible() {
    local p; p=$(peak "$1")
    awk -v p="${p:-0}" 'BEGIN { exit !(p + 0 > 0.01) }' || { echo "FAIL: peak ${p:-none}, expected sound"; return 1; }
}

pointer_at() {
    local where
    where=$(xdotool getmouselocation | sed -n 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p')
    if [ "$where" = "$1 $2" ]; then return 0; fi
    echo "FAIL: pointer at $where, expected $1 $2"
    return 1
}

still_running() { kill -0 "$E2E_GAME_PID" 2>/dev/null || { echo "FAIL: the game ended"; return 1; }; }

# --- Default settings: rates, footsteps on the sink, capture, Escape -------------------
dir=$(wine_dir defaults)
start_wine "$dir"
# The first program of the prefix on this display also starts Wine's desktop process.
started=$(date +%s)
if window=$(find_window "^Gloamwick" 60); then
    echo "the first window appeared after $(($(date +%s) - started)) s"
    check "default rates in the title" e2e_wait_rates "$window" 55 61 39 41
    xdotool windowfocus "$window"
    sleep 0.3
    record "$E2E_WORK/idle.raw" 0.6
    check "standing still is silent" silent "$E2E_WORK/idle.raw"
    record "$E2E_WORK/walk.raw" 2.0 &
    recorder=$!
    sleep 0.2
    hold w 1.5
    wait "$recorder"
    check "walking is heard on the sound device" audible "$E2E_WORK/walk.raw"

    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" 50 50
    sleep 0.2
    hold click
    xdotool mousemove_relative 40 30
    sleep 0.3
    check "the captured pointer is kept at the centre" pointer_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    hold Escape
    check "Escape with the mouse captured does not quit" still_running
    hold Escape
    check "a second Escape quits with 0" e2e_wait_exit 0
else
    echo "FAILED: no window (defaults)"; cat "$dir/game.log"; failures=$((failures + 1))
    echo "windows on the display:"; xwininfo -root -tree 2>/dev/null | grep '"' | head -n 10
fi

# --- The close request quits with 0 -----------------------------------------------------
dir=$(wine_dir close)
start_wine "$dir"
if window=$(find_window '^Gloamwick \(FPS' 30); then
    "$XTOOL" close "$window"
    check "closing the window quits with 0" e2e_wait_exit 0
else
    echo "FAILED: no window (close)"; cat "$dir/game.log"; failures=$((failures + 1))
fi

# --- The start frame equals the Linux build's --------------------------------------------
# One frame and one tick a second: the first frame stays up for a second after the title
# first shows the rates, and both builds draw it from the same state.
capture() {  # capture OUT.ppm: the first frame of the game just started
    local window
    window=$(find_window '^Gloamwick \(FPS' 30) || { echo "FAIL: no window for the picture"; return 1; }
    "$XTOOL" ppm "$window" "$1"
}
dir=$(wine_dir picture FPS=1 UPS=1)
start_wine "$dir"
capture "$E2E_WORK/wine.ppm"
wineserver -k 2>/dev/null; wait "$E2E_GAME_PID" 2>/dev/null; E2E_GAME_PID=
dir=$(e2e_run_dir picture_linux FPS=1 UPS=1)
GAME=$LINUX_GAME
e2e_start_game "$dir"
capture "$E2E_WORK/linux.ppm"
kill -KILL "$E2E_GAME_PID"; wait "$E2E_GAME_PID" 2>/dev/null; E2E_GAME_PID=
same_picture() {
    [ -s "$E2E_WORK/wine.ppm" ] && [ -s "$E2E_WORK/linux.ppm" ] || { echo "FAIL: a picture is missing"; return 1; }
    if cmp -s "$E2E_WORK/wine.ppm" "$E2E_WORK/linux.ppm"; then return 0; fi
    echo "FAIL: $(cmp -l "$E2E_WORK/wine.ppm" "$E2E_WORK/linux.ppm" | wc -l) bytes differ (headers: $(head -c 16 "$E2E_WORK/wine.ppm" | tr '\n' ' ') / $(head -c 16 "$E2E_WORK/linux.ppm" | tr '\n' ' '))"
    return 1
}
check "the Windows start frame equals the Linux one" same_picture

# --- At half scale too: whole pixels dropped, none blended ------------------------------
dir=$(wine_dir picture_half FPS=1 UPS=1 SCREEN_SCALE=0.5)
start_wine "$dir"
capture "$E2E_WORK/wine.ppm"
wineserver -k 2>/dev/null; wait "$E2E_GAME_PID" 2>/dev/null; E2E_GAME_PID=
dir=$(e2e_run_dir picture_half_linux FPS=1 UPS=1 SCREEN_SCALE=0.5)
e2e_start_game "$dir"
capture "$E2E_WORK/linux.ppm"
kill -KILL "$E2E_GAME_PID"; wait "$E2E_GAME_PID" 2>/dev/null; E2E_GAME_PID=
check "the Windows frame at SCREEN_SCALE=0.5 equals the Linux one" same_picture

# --- Started from another folder, the game finds its data beside the exe ----------------
dir=$(wine_dir elsewhere_game)
mkdir -p "$E2E_WORK/elsewhere"
E2E_GAME_DIR=$dir
(cd "$E2E_WORK/elsewhere" && exec wine "$dir/gloamwick.exe") >"$dir/game.log" 2>&1 &
E2E_GAME_PID=$!
if window=$(find_window '^Gloamwick \(FPS' 30); then
    "$XTOOL" close "$window"
    check "started from another folder, the game runs and quits with 0" e2e_wait_exit 0
else
    echo "FAILED: no window (started from another folder)"; cat "$dir/game.log"; failures=$((failures + 1))
fi
# Nothing of a failed step stays up for the next ones.
wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; E2E_GAME_PID=

# --- A refusal reaches a user without a console -----------------------------------------
# start gives the game neither standard handles nor a console, as Explorer does; Wine's
# own trace of the box (on its terminal, which the game cannot see) gives the text.
refusal_box() {
    local dir box
    dir=$(wine_dir refusal)
    E2E_GAME_DIR=$dir
    (cd "$dir" && WINEDEBUG=trace+msgbox exec wine start /wait gloamwick.exe --play missing.dem) \
        >"$dir/game.log" 2>&1 &
    E2E_GAME_PID=$!
    for _ in $(seq 300); do box=$("$XTOOL" named Gloamwick) && break; sleep 0.1; done
    box=$(echo "$box" | head -n1)
    [ -n "$box" ] || { echo "FAIL: no box named Gloamwick"; cat "$dir/game.log"; return 1; }
    grep -q 'missing\.dem: cannot be read' "$dir/game.log" ||
        { echo "FAIL: the box does not say why"; cat "$dir/game.log"; return 1; }
    xdotool key --window "$box" Return
    e2e_wait_exit 3
}
check "a refusal without a console is shown in a box" refusal_box
wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; E2E_GAME_PID=

# From cmd in a terminal (Wine's console), the refusal is written there instead.
refusal_console() {
    local dir
    dir=$(wine_dir refusal_console)
    (cd "$dir" && script -qc 'wine cmd /c "gloamwick.exe --play missing.dem"' /dev/null) \
        >"$dir/console.log" 2>&1
    grep -q 'missing\.dem: cannot be read' "$dir/console.log" ||
        { echo "FAIL: nothing on the console"; cat -A "$dir/console.log"; return 1; }
    if "$XTOOL" named Gloamwick >/dev/null; then echo "FAIL: a box as well"; return 1; fi
}
if command -v script >/dev/null; then
    check "a refusal started from a console is written there" refusal_console
fi

# --- Names in any script: the command line and RECORD_DEMO in UTF-16 / UTF-8 -----------
# A short recorded game under names the ANSI code page cannot hold: given on the command
# line (Cyrillic), and in settings.ini (café.dem, UTF-8); each is played back verified.
names_script() {
    cat >"$1/short.txt" <<'SCRIPT'
wait 0.3
click
hold 0.5 W
turn 0.3 200 -30
wait 0.3
SCRIPT
}
# wine_run DIR ARGS...: the game there, headless, to its end; exit code in $code.
wine_run() {
    local dir=$1; shift
    (cd "$dir" && LC_ALL=C.UTF-8 exec timeout 120 wine gloamwick.exe "$@") >"$dir/run.log" 2>&1
    code=$?
}
cyrillic_demo() {
    local dir
    dir=$(wine_dir names_cyrillic)
    names_script "$dir"
    wine_run "$dir" --headless --script short.txt --record "Демо.dem"
    [ "$code" -eq 0 ] || { echo "FAIL: recording ended with $code"; cat "$dir/run.log"; return 1; }
    [ -s "$dir/Демо.dem" ] || { echo "FAIL: no Демо.dem; the folder has: $(ls "$dir")"; return 1; }
    wine_run "$dir" --headless --play "Демо.dem" --verify
    [ "$code" -eq 0 ] || { echo "FAIL: playing Демо.dem ended with $code"; cat "$dir/run.log"; return 1; }
}
check "a demo with a Cyrillic name is recorded and verifies" cyrillic_demo
cafe_demo() {
    local dir
    dir=$(wine_dir names_cafe "RECORD_DEMO=café.dem")
    names_script "$dir"
    wine_run "$dir" --headless --script short.txt
    [ "$code" -eq 0 ] || { echo "FAIL: recording ended with $code"; cat "$dir/run.log"; return 1; }
    [ -s "$dir/café.dem" ] || { echo "FAIL: no café.dem; the folder has: $(ls "$dir")"; return 1; }
    wine_run "$dir" --headless --play "café.dem" --verify
    [ "$code" -eq 0 ] || { echo "FAIL: playing café.dem ended with $code"; cat "$dir/run.log"; return 1; }
}
check "RECORD_DEMO=café.dem records under that name, and it verifies" cafe_demo
wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; E2E_GAME_PID=

# --- A provoked crash ------------------------------------------------------------------
u32() { od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }
# exception_code DUMP: the exception code in a minidump's exception stream, in hex.
exception_code() {
    local dump=$1 streams directory i type rva
    [ "$(head -c 4 "$dump")" = "MDMP" ] || return 1
    streams=$(u32 "$dump" 8)
    directory=$(u32 "$dump" 12)
    for ((i = 0; i < streams; i++)); do
        type=$(u32 "$dump" $((directory + 12 * i)))
        if [ "$type" -eq 6 ]; then
            rva=$(u32 "$dump" $((directory + 12 * i + 8)))
            printf '%08X\n' "$(u32 "$dump" $((rva + 8)))"
            return 0
        fi
    done
    return 1
}
TEXT='The game has crashed. Crash dump saved to "crash.dmp".'
crash_case() {  # crash_case NAME TRIGGER EXPECTED-CODE
    local dir box code
    dir=$(wine_dir "$1")
    start_wine "$dir" GLOAMWICK_TEST_CRASH="$2"
    if ! box=$(find_window '^Crash$' 90); then
        echo "FAIL: $1: no Crash box"; cat "$dir/game.log"; return 1
    fi
    code=$(exception_code "$dir/crash.dmp") || { echo "FAIL: $1: crash.dmp is no minidump with an exception stream"; return 1; }
    [ "$code" = "$3" ] || { echo "FAIL: $1: exception code $code, expected $3"; return 1; }
    echo "$1: crash.dmp $(stat -c %s "$dir/crash.dmp") bytes, exception $code"
    grep -qF "$TEXT" "$dir/game.log" || { echo "FAIL: $1: crash text missing from standard error"; return 1; }
    xdotool key --window "$box" Return
    for _ in $(seq 100); do kill -0 "$E2E_GAME_PID" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$E2E_GAME_PID" 2>/dev/null; then echo "FAIL: $1: the game did not end after the box"; return 1; fi
    wait "$E2E_GAME_PID"; code=$?; E2E_GAME_PID=
    [ "$code" -ne 0 ] || { echo "FAIL: $1: a crash ended with exit code 0"; return 1; }
}
check "a crash writes crash.dmp and shows the box" crash_case crash 1 C0000005
check "a stack overflow writes crash.dmp and shows the box" crash_case overflow stack C00000FD

echo "wine e2e: $failures failure(s)"
[ "$failures" -eq 0 ]
