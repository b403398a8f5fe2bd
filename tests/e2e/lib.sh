# Shared helpers of the end-to-end tests: a private X server, run directories, the game.
# Sourced by the test scripts; every helper reports failures on standard output.

E2E_WORK=$(mktemp -d)
E2E_XVFB_PID=
E2E_GAME_PID=
E2E_GAME_DIR=

E2E_WM_PID=
E2E_PULSE_PID=
e2e_cleanup() {
    # Whatever state the game was left in, it goes.
    if [ -n "$E2E_GAME_PID" ] && kill -0 "$E2E_GAME_PID" 2>/dev/null; then kill -KILL "$E2E_GAME_PID"; fi
    if [ -n "$E2E_PULSE_PID" ]; then kill "$E2E_PULSE_PID" 2>/dev/null; wait "$E2E_PULSE_PID" 2>/dev/null; fi
    if [ -n "$E2E_WM_PID" ]; then kill "$E2E_WM_PID" 2>/dev/null; wait "$E2E_WM_PID" 2>/dev/null; fi
    if [ -n "$E2E_XVFB_PID" ]; then kill "$E2E_XVFB_PID" 2>/dev/null; wait "$E2E_XVFB_PID" 2>/dev/null; fi
    rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

# The game must never wait for a sound device or a desktop it does not have.
export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY

# Steps of a test script: check NAME COMMAND... runs one step, counts and reports a failure.
failures=0
check() {
    local name=$1; shift
    if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}

# e2e_require XTOOL RUN_DIR TOOL...: skips the script (exit 77) when a tool is not installed,
# the X helper was not built or the demo world is missing.
e2e_require() {
    local xtool=$1 run_dir=$2 tool; shift 2
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
    done
    if [ ! -x "$xtool" ]; then echo "SKIP: the X helper is not built"; exit 77; fi
    if [ ! -d "$run_dir/gloamwick_data" ]; then echo "SKIP: no demo world in $run_dir"; exit 77; fi
}

# Starts Xvfb on a free display number and exports DISPLAY.
e2e_start_x() {
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$E2E_WORK/display" >/dev/null 2>&1 &
    E2E_XVFB_PID=$!
    for _ in $(seq 100); do
        if [ -s "$E2E_WORK/display" ]; then
            export DISPLAY=":$(head -n1 "$E2E_WORK/display")"
            export SDL_VIDEODRIVER=x11
            return 0
        fi
        sleep 0.1
    done
    echo "FAIL: Xvfb did not start"
    return 1
}

# Makes a run directory NAME with settings.ini holding the remaining arguments as lines
# (none: the shipped default file) and the demo world when it has been built.
e2e_run_dir() {
    local name=$1; shift
    local dir="$E2E_WORK/$name"
    mkdir -p "$dir"
    if [ $# -eq 0 ]; then
        cp "$RUN_DIR/settings.ini" "$dir/settings.ini"
    else
        printf '%s\n' "$@" >"$dir/settings.ini"
    fi
    if [ -d "$RUN_DIR/gloamwick_data" ]; then ln -s "$RUN_DIR/gloamwick_data" "$dir/gloamwick_data"; fi
    echo "$dir"
}

# Starts the game in a directory; sets E2E_GAME_PID. A game still running from an
# earlier step is ended first.
e2e_start_game() {
    if [ -n "$E2E_GAME_PID" ] && kill -0 "$E2E_GAME_PID" 2>/dev/null; then
        kill -KILL "$E2E_GAME_PID"
        wait "$E2E_GAME_PID" 2>/dev/null
    fi
    E2E_GAME_DIR=$1
    # A background job starts with Ctrl+C ignored; the game is to get it as from a terminal.
    (cd "$1" && exec env --default-signal=INT "$GAME") >"$1/game.log" 2>&1 &
    E2E_GAME_PID=$!
}

# Says what became of the game after a failed step: its standard error and, when it
# crashed (its crash box then waits on the X server), the debugger's backtrace.
e2e_report_game() {
    [ -n "$E2E_GAME_DIR" ] || return 0
    if [ -s "$E2E_GAME_DIR/game.log" ]; then
        echo "--- game standard error:"
        head -n 20 "$E2E_GAME_DIR/game.log"
    fi
    if [ -f "$E2E_GAME_DIR/crash.dmp" ]; then
        echo "--- the game crashed; backtrace from crash.dmp:"
        (cd "$E2E_GAME_DIR" && timeout 60 lldb --core crash.dmp "$GAME" --batch -o bt 2>&1 |
            grep -E "stop reason|frame #" | head -n 12)
    fi
}

# Prints the game window's id once it exists (up to 15 s).
e2e_find_window() {
    local id
    for _ in $(seq 150); do
        id=$(xdotool search --all --pid "$E2E_GAME_PID" --name '^Gloamwick' 2>/dev/null | head -n1)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}

# Waits up to 20 s for a title "Gloamwick (FPS: f, UPS: u)" with f and u within the given
# inclusive ranges. The counts are whatever one second of a busy machine held, so any one
# title within the ranges will do; on failure the distinct titles seen are listed.
e2e_wait_rates() {
    local window=$1 fpsLow=$2 fpsHigh=$3 upsLow=$4 upsHigh=$5 title= seen= fps ups
    for _ in $(seq 200); do
        title=$(xdotool getwindowname "$window" 2>/dev/null)
        if [[ $title =~ ^Gloamwick\ \(FPS:\ ([0-9]+),\ UPS:\ ([0-9]+)\)$ ]]; then
            fps=${BASH_REMATCH[1]} ups=${BASH_REMATCH[2]}
            if [ "$fps" -ge "$fpsLow" ] && [ "$fps" -le "$fpsHigh" ] &&
                [ "$ups" -ge "$upsLow" ] && [ "$ups" -le "$upsHigh" ]; then return 0; fi
        fi
        case " $seen " in *" [$title] "*) ;; *) seen="$seen [$title]" ;; esac
        sleep 0.1
    done
    echo "FAIL: no title with FPS $fpsLow..$fpsHigh and UPS $upsLow..$upsHigh; seen:$seen"
    e2e_report_game
    return 1
}

# Waits up to 10 s for the game to end; fails unless its exit code is the given one.
e2e_wait_exit() {
    local expected=$1
    for _ in $(seq 100); do
        if ! kill -0 "$E2E_GAME_PID" 2>/dev/null; then
            wait "$E2E_GAME_PID"
            local code=$?
            E2E_GAME_PID=
            if [ "$code" -eq "$expected" ]; then return 0; fi
            echo "FAIL: exit code $code, expected $expected"
            return 1
        fi
        sleep 0.1
    done
    echo "FAIL: the game did not end"
    return 1
}

# e2e_start_window_manager: openbox on the private display, up once it has claimed the
# screen; e2e_cleanup ends it.
e2e_start_window_manager() {
    openbox >"$E2E_WORK/openbox.log" 2>&1 &
    E2E_WM_PID=$!
    for _ in $(seq 50); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then return 0; fi
        sleep 0.1
    done
}

# e2e_start_null_sink: a PulseAudio server of our own whose default sink is the null sink
# gw_null (its monitor can be recorded); e2e_cleanup ends it. 1 when it does not start.
e2e_start_null_sink() {
    PULSE_DIR=$E2E_WORK/pulse
    mkdir -m 700 "$PULSE_DIR"
    export XDG_RUNTIME_DIR=$PULSE_DIR PULSE_RUNTIME_PATH=$PULSE_DIR PULSE_SERVER=unix:$PULSE_DIR/native
    HOME=$PULSE_DIR pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --load="module-null-sink sink_name=gw_null" \
        --load="module-native-protocol-unix socket=$PULSE_DIR/native auth-anonymous=1" \
        >"$E2E_WORK/pulse.log" 2>&1 &
    E2E_PULSE_PID=$!
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl info >/dev/null 2>&1 || { echo "FAIL: PulseAudio did not start"; cat "$E2E_WORK/pulse.log"; return 1; }
    pactl set-default-sink gw_null
}
