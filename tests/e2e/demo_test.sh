#!/usr/bin/env bash
# Demos with the real binary: a short game recorded from an input script and played back
# headless (paced, verified, as a timedemo), bad demos refused with one message and their
# exit code, then in a private X server the same demo played in the window (its last frame
# equal to the headless one), games recorded in the window and verified headless, and the
# build's walkthrough demo drawn in the window, verified frame by frame.
# Usage: demo_test.sh GAME RUN_DIR [XTOOL]
set -u
GAME=$1
RUN_DIR=$2
. "$(dirname "$0")/lib.sh"

# run DIR ARGS...: the game in DIR with arguments; standard output in DIR/out, standard
# error in DIR/err, the exit code in $code. Never more than two minutes.
run() {
    local dir=$1; shift
    (cd "$dir" && exec timeout 120 "$GAME" "$@") >"$dir/out" 2>"$dir/err"
    code=$?
}

expect_code() {  # expect_code CODE DIR: the last run ended with CODE
    if [ "$code" -eq "$1" ]; then return 0; fi
    echo "FAIL: exit code $code, expected $1"; cat "$2/err"; return 1
}

# refused DIR CODE TEXT: the last run ended with CODE and said exactly one line holding TEXT
refused() {
    expect_code "$2" "$1" || return 1
    local lines
    lines=$(wc -l <"$1/err")
    if [ "$lines" -eq 1 ] && grep -qF -- "$3" "$1/err"; then return 0; fi
    echo "FAIL: expected one line with \"$3\", got:"; cat "$1/err"; return 1
}

field() {  # field DIR NAME: a key=value field of the last run's output line
    sed -n "s/.* $2=\([^ ]*\).*/\1/p" "$1/out"
}

headless=$(e2e_run_dir headless)
cat >"$headless/short.txt" <<'EOF'
# A short game: capture the mouse, walk, look round while running, jump, scroll, F5.
wait 0.3
click
hold 0.9 W
turn 0.5 400 -60
hold 0.6 W SHIFT
tap SPACE
wait 0.4
wheel 1
hold 0.3 D
tap F5
wait 0.2
EOF

run "$headless" --headless --script short.txt --record short.dem
check "a script is recorded headless" expect_code 0 "$headless"
check "the recording is a demo" test -s "$headless/short.dem"

run "$headless" --headless --play short.dem --verify
check "paced headless playback matches every tick and frame" expect_code 0 "$headless"
check "and says so" grep -q '^play frames=[0-9]* ticks=[0-9]* verified=yes last_frame=[0-9a-f]\{16\}$' "$headless/out"
frames=$(field "$headless" frames)
last=$(field "$headless" last_frame)
check "the short game has its frames (about 60 a second)" test "${frames:-0}" -gt 200

run "$headless" --headless --timedemo short.dem
check "the timedemo plays it" expect_code 0 "$headless"
check "and prints one machine-readable line" grep -qE \
    '^timedemo frames=[0-9]+ ticks=[0-9]+ total_s=[0-9.]+ ms_median=[0-9.]+ ms_p95=[0-9.]+ ms_max=[0-9.]+ fps=[0-9.]+ verified=no last_frame=[0-9a-f]{16}$' \
    "$headless/out"
check "of every recorded frame" test "$(field "$headless" frames)" = "$frames"
check "ending on the same picture" test "$(field "$headless" last_frame)" = "$last"

# --- bad demos ---------------------------------------------------------------------------
bad=$(e2e_run_dir bad)
head -c 2000 "$headless/short.dem" >"$bad/truncated.dem"
cp "$headless/short.dem" "$bad/flipped.dem"
printf '\x5a' | dd of="$bad/flipped.dem" bs=1 seek=1500 conv=notrunc status=none
cp "$headless/short.dem" "$bad/version.dem"
printf '\x07' | dd of="$bad/version.dem" bs=1 seek=8 conv=notrunc status=none
cp "$headless/settings.ini" "$bad/notademo.dem"

run "$bad" --headless --play truncated.dem
check "a truncated demo is refused" refused "$bad" 3 "truncated.dem: truncated (no end record)"
run "$bad" --headless --timedemo flipped.dem
check "a demo with a flipped byte is refused" refused "$bad" 3 "flipped.dem: damaged (its checksum does not match its contents)"
run "$bad" --headless --play version.dem
check "a demo of another version is refused" refused "$bad" 3 "version.dem: demo format version 7; this game plays version 1"
run "$bad" --headless --play notademo.dem
check "another file is refused" refused "$bad" 3 "notademo.dem: not a Gloamwick demo"
run "$bad" --headless --play missing.dem
check "a missing demo is refused" refused "$bad" 3 "missing.dem: cannot be read"

settings=$(e2e_run_dir settings "FOV=75")
cp "$headless/short.dem" "$settings/"
run "$settings" --headless --timedemo short.dem
check "a demo of other settings is refused" refused "$settings" 3 "short.dem: recorded with other settings (FOV=90; settings.ini gives FOV=75); not played"

world="$E2E_WORK/world"
mkdir -p "$world"
cp "$headless/settings.ini" "$headless/short.dem" "$world/"
cp -rL "$RUN_DIR/gloamwick_data" "$world/gloamwick_data"
printf '\n' >>"$world/gloamwick_data/defs.xml"
run "$world" --headless --play short.dem
check "a demo of another world is refused" refused "$world" 3 "short.dem: recorded on another world"

run "$bad" --timedemo
check "a missing file name is a usage error" expect_code 2 "$bad"
run "$bad" --headless
check "headless with nothing to play is a usage error" expect_code 2 "$bad"
run "$bad" --play a.dem --record b.dem
check "recording while playing is a usage error" expect_code 2 "$bad"

# help DIR: the last run ended with 0, listed the options on standard output, said nothing else
help_listed() {
    expect_code 0 "$1" || return 1
    if [ ! -s "$1/err" ] && grep -q -- '^  --timedemo FILE ' "$1/out" && grep -q -- '^  -h, --help ' "$1/out"; then
        return 0
    fi
    echo "FAIL: expected the option list, got:"; cat "$1/out" "$1/err"; return 1
}
run "$bad" --help
check "--help lists the options" help_listed "$bad"
run "$bad" -h
check "-h lists the options" help_listed "$bad"

# --- recordings never destroy a file ------------------------------------------------------
targets=$(e2e_run_dir targets)
cp "$headless/short.txt" "$targets/"
printf 'wait 0.2\n' >"$targets/tiny.txt"
before=$(cd "$targets" && find -L gloamwick_data settings.ini short.txt -type f | sort | xargs sha1sum | sha1sum)
mkfifo "$targets/pipe.dem"
ln -s gloamwick_data/scene.xml "$targets/scene.dem"
for target in gloamwick_data/scene.xml gloamwick_data/new.dem ../targets/gloamwick_data/defs.xml \
    "$(cd "$targets" && pwd -P)/gloamwick_data/defs.xml" scene.dem settings.ini short.txt pipe.dem; do
    run "$targets" --headless --script tiny.txt --record "$target"
    check "--record $target is refused before the world loads" refused "$targets" 3 "$target: not recorded there: it "
done
printf 'RECORD_DEMO=gloamwick_data/scene.xml\n' >>"$targets/settings.ini"
run "$targets" --headless --script tiny.txt
check "RECORD_DEMO into the world only warns; the game runs" refused "$targets" 0 \
    "gloamwick_data/scene.xml: not recorded there: it lies inside the game's data directory; the game is not recorded"
sed -i '$d' "$targets/settings.ini"
after=$(cd "$targets" && find -L gloamwick_data settings.ini short.txt -type f | sort | xargs sha1sum | sha1sum)
check "the world, the settings and the script are untouched" test "$before" = "$after"

# Two games recording to one name: the second refuses, the first's demo is whole.
printf 'wait 3\n' >"$targets/long.txt"
(cd "$targets" && exec timeout 60 "$GAME" --headless --script long.txt --record two.dem) >/dev/null 2>&1 &
first=$!
for _ in $(seq 100); do [ -e "$targets/two.dem.part" ] && break; sleep 0.05; done
run "$targets" --headless --script long.txt --record two.dem
check "a second game recording to the same file is refused" refused "$targets" 3 \
    "two.dem: not recorded there: another game is recording to it"
wait "$first"
run "$targets" --headless --timedemo two.dem --verify
check "and the first game's demo plays whole" expect_code 0 "$targets"

# A full disk (here a file-size limit): the old demo stays whole, the run says so.
cp "$headless/short.dem" "$targets/kept.dem"
printf 'wait 40\n' >"$targets/forty.txt"
(cd "$targets" && trap '' XFSZ && ulimit -f 32 && exec timeout 60 "$GAME" --headless --script forty.txt --record kept.dem) \
    >"$targets/out" 2>"$targets/err"
code=$?
check "a recording that cannot be written ends with 5" expect_code 5 "$targets"
check "and says so when it fails" grep -qF "kept.dem: recording failed (the disk may be full); the file is left as it was" "$targets/err"
check "the old demo is left whole" cmp -s "$headless/short.dem" "$targets/kept.dem"
check "and no half demo beside it" test ! -e "$targets/kept.dem.part"

# A playback stopped before its end does not exit 0.
(cd "$headless" && exec "$GAME" --headless --play short.dem) >"$headless/out" 2>"$headless/err" &
player=$!
sleep 1
kill -TERM "$player"
wait "$player"
code=$?
check "a playback stopped by SIGTERM exits 6" expect_code 6 "$headless"

# --- the real window -------------------------------------------------------------------
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "note: $tool is not installed; the window part is skipped"
        echo "demo test: $failures failure(s)"
        [ "$failures" -eq 0 ] && exit 77
        exit 1
    fi
done
e2e_start_x || exit 1

window=$(e2e_run_dir window)
cp "$headless/short.dem" "$window/"
run "$window" --play short.dem --verify
check "paced playback in the window matches every frame" expect_code 0 "$window"
check "and ends on the headless run's last frame" test "$(field "$window" last_frame)" = "$last"
run "$window" --timedemo short.dem
check "the timedemo in the window too" test "$(field "$window" last_frame)" = "$last"

# record_in_window DIR ARGS...: a game played with xdotool and quit with Escape twice.
record_in_window() {
    local dir=$1; shift
    (cd "$dir" && exec "$GAME" "$@") >"$dir/game.log" 2>&1 &
    E2E_GAME_PID=$!
    E2E_GAME_DIR=$dir
    local id
    id=$(e2e_find_window) || { echo "FAIL: no window"; return 1; }
    e2e_wait_rates "$id" 1 61 1 41 >/dev/null  # running
    xdotool windowfocus "$id"
    xdotool mousemove --window "$id" 100 100
    sleep 0.2
    # Held about 80 ms, as people press them, so a tick sees each one.
    xdotool mousedown 1; sleep 0.08; xdotool mouseup 1
    sleep 0.2
    xdotool keydown w; sleep 0.5; xdotool keyup w
    xdotool mousemove_relative 60 10; sleep 0.1; xdotool mousemove_relative -- -20 5
    xdotool keydown space; sleep 0.08; xdotool keyup space
    sleep 0.3
    # The first Escape frees the mouse; the second, a quick tap, quits at once.
    xdotool keydown Escape; sleep 0.08; xdotool keyup Escape
    sleep 0.3
    xdotool key Escape
    if e2e_wait_exit 0; then return 0; fi
    kill -KILL "$E2E_GAME_PID" 2>/dev/null
    wait "$E2E_GAME_PID" 2>/dev/null
    E2E_GAME_PID=
    return 1
}

recorded=$(e2e_run_dir recorded)
check "a game in the window is recorded with --record" record_in_window "$recorded" --record game.dem
run "$recorded" --headless --play game.dem --verify
check "and plays back headless frame for frame" expect_code 0 "$recorded"
check "having run ticks and frames" test "$(field "$recorded" ticks)" -gt 40

keyed=$(e2e_run_dir keyed "RECORD_DEMO=keyed.dem")
check "RECORD_DEMO in settings.ini records as well" record_in_window "$keyed"
run "$keyed" --headless --timedemo keyed.dem --verify
check "and that demo verifies too" expect_code 0 "$keyed"

# The walkthrough the build recorded headless, every frame drawn in the window and
# checked against its recording.
walkthrough="$(dirname "$GAME")/demos/walkthrough.dem"
if [ -f "$walkthrough" ]; then
    walk=$(e2e_run_dir walkthrough)
    cp "$walkthrough" "$walk/"
    run "$walk" --timedemo walkthrough.dem --verify
    check "the walkthrough in the window equals its headless recording frame for frame" expect_code 0 "$walk"
    check "and says so" grep -q ' verified=yes ' "$walk/out"
else
    echo "note: no walkthrough demo in this build"
fi

echo "demo test: $failures failure(s)"
[ "$failures" -eq 0 ]
