#!/usr/bin/env bash
# A provoked crash of the real binary: crash.dmp is written as a minidump the debugger
# can read (it names the faulting function), also after a stack overflow; the crash text
# reaches the user (standard error without a display) and names where the dump went, also
# when crash.dmp is in the way; two crashes at once leave one whole dump.
# Usage: crash_test.sh GAME RUN_DIR [unused]
set -u
GAME=$1
RUN_DIR=$2
if ! command -v lldb >/dev/null; then echo "SKIP: lldb is not installed"; exit 77; fi
. "$(dirname "$0")/lib.sh"
# No display: the crash box must fall back to standard error instead of waiting.
unset DISPLAY
export SDL_VIDEODRIVER=dummy
export GLOAMWICK_TEST_CRASH=1
TEXT='The game has crashed. Crash dump saved to "crash.dmp".'

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A directory the dump can be written to.
dir=$(e2e_run_dir writable)
(cd "$dir" && exec "$GAME") >"$dir/out.log" 2>"$dir/err.log"
code=$?
[ "$code" -eq 139 ] || fail "expected death by SIGSEGV (139), got exit code $code"
grep -qF "$TEXT" "$dir/err.log" || fail "crash text missing from standard error: $(cat "$dir/err.log")"
if [ -f "$dir/crash.dmp" ]; then
    [ "$(head -c 4 "$dir/crash.dmp")" = "MDMP" ] || fail "crash.dmp does not start with MDMP"
    echo "crash.dmp: $(stat -c %s "$dir/crash.dmp") bytes"
    backtrace=$(cd "$dir" && timeout 120 lldb --core crash.dmp "$GAME" --batch -o "bt" 2>&1)
    if echo "$backtrace" | grep -q "stop reason = signal SIGSEGV" &&
        echo "$backtrace" | grep -q "frame #0: .*GloamwickTestCrash"; then
        echo "ok: the debugger names the faulting function"
    else
        fail "the debugger's backtrace does not name GloamwickTestCrash:"
        echo "$backtrace" | grep -v -e Traceback -e "File \"<string>\"" -e Error: | head -n 30
    fi
else
    fail "no crash.dmp written"
fi

# A stack overflow: only a handler on a stack of its own can write the dump. (The
# debugger's own backtrace recurses through thousands of frames, so ask for the thread.)
dir=$(e2e_run_dir overflow)
(cd "$dir" && GLOAMWICK_TEST_CRASH=stack exec "$GAME") >"$dir/out.log" 2>"$dir/err.log"
code=$?
[ "$code" -eq 139 ] || fail "overflow: expected death by SIGSEGV (139), got $code"
grep -qF "$TEXT" "$dir/err.log" || fail "overflow: crash text missing"
if [ "$(head -c 4 "$dir/crash.dmp" 2>/dev/null)" = "MDMP" ]; then
    threads=$(cd "$dir" && timeout 120 lldb --core crash.dmp "$GAME" --batch -o "thread list" 2>&1)
    if echo "$threads" | grep -q "GloamwickTestOverflow.*stop reason = signal SIGSEGV"; then
        echo "ok: the overflow's dump names the overflowing function"
    else
        fail "overflow: the debugger does not name GloamwickTestOverflow:"
        echo "$threads" | grep -a -v -e Traceback -e "File \"<string>\"" -e Error: | head -n 20
    fi
else
    fail "overflow: no minidump written"
fi

# crash.dmp in the way (a directory of that name): the dump keeps its own name, and the
# text says which.
dir=$(e2e_run_dir blocked)
mkdir "$dir/crash.dmp"
(cd "$dir" && exec "$GAME") >"$dir/out.log" 2>"$dir/err.log"
code=$?
[ "$code" -eq 139 ] || fail "blocked dump: expected death by SIGSEGV (139), got $code"
[ -d "$dir/crash.dmp" ] || fail "blocked dump: the directory in the way was replaced"
own=$(cd "$dir" && ls crash-*.dmp 2>/dev/null | head -n 1)
if [ -n "$own" ] && [ "$(head -c 4 "$dir/$own")" = "MDMP" ]; then
    grep -qF "Crash dump saved to \"$own\"." "$dir/err.log" || fail "blocked dump: the text does not name $own: $(cat "$dir/err.log")"
else
    fail "blocked dump: no dump under its own name"
fi

# A folder that cannot be written: the text says the dump could not be written, and why.
if [ "$(id -u)" -ne 0 ]; then
    dir=$(e2e_run_dir readonly)
    chmod a-w "$dir"
    (cd "$dir" && exec "$GAME") >"$dir/out.log" 2>"$dir/err.log"
    chmod u+w "$dir"
    grep -qF "The game has crashed. The crash dump could not be written: the folder may not be written." "$dir/err.log" ||
        fail "read-only folder: the text does not say the dump could not be written: $(cat "$dir/err.log")"
fi

# Two crashes at once in one folder: one whole dump named crash.dmp, no half one.
dir=$(e2e_run_dir twice)
(cd "$dir" && exec "$GAME") >"$dir/out1.log" 2>&1 &
first=$!
(cd "$dir" && exec "$GAME") >"$dir/out2.log" 2>&1 &
second=$!
wait "$first" "$second"
if [ "$(head -c 4 "$dir/crash.dmp" 2>/dev/null)" = "MDMP" ]; then
    info=$(cd "$dir" && timeout 120 lldb --core crash.dmp "$GAME" --batch -o "bt" 2>&1)
    echo "$info" | grep -q "GloamwickTestCrash" || fail "two crashes: crash.dmp is not a whole dump"
else
    fail "two crashes: no crash.dmp"
fi
ls "$dir" | grep -q '^crash-' && fail "two crashes: a dump was left under its own name: $(ls "$dir")"

echo "crash test: $failures failure(s)"
[ "$failures" -eq 0 ]
