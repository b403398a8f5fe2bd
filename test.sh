#!/usr/bin/env bash
# Builds and runs every test: the normal build's ctest (unit, golden, scripted play, end
# to end), the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, each
# fuzz target for a bounded time with its seed corpus, the Windows build's tests and game
# under Wine, and the web build's tests under Node.js and its page in headless Chromium.
# Exits non-zero on any failure.
#   GW_JOBS          parallel build and test jobs (default 8)
#   GW_FUZZ_SECONDS  seconds per fuzz target (default 20)
#   GW_SHUFFLE_SEED  the order of the shuffled pass of every test binary (default: random,
#                    printed; give the printed value to repeat an order)
#   GW_WINDOWS       0 skips the Windows build and its tests under Wine (default 1)
#   GW_WEB           0 skips the web build and its tests under Node.js and Chromium (default 1)
set -uo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
ensure_packages "${GW_BUILD_PACKAGES[@]}" "${GW_TEST_PACKAGES[@]}"

JOBS=${GW_JOBS:-8}
# Each test binary also runs whole with its tests shuffled (test_<name>.shuffled in ctest);
# gtest takes the order from this seed, 1 to 99999.
export GTEST_RANDOM_SEED=${GW_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
echo "=== shuffled test order: seed $GTEST_RANDOM_SEED (GW_SHUFFLE_SEED=$GTEST_RANDOM_SEED repeats it)"
FUZZ_SECONDS=${GW_FUZZ_SECONDS:-20}
failed=()

build() {  # build DIR CMAKE-ARGS...
    local dir=$1; shift
    echo "=== building $dir"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >"$dir/configure.log" 2>&1 ||
        { cat "$dir/configure.log"; return 1; }
    if ! cmake --build "$dir" -j"$JOBS" >"$dir/build.log" 2>&1; then
        grep -E "error|Error" "$dir/build.log" | head -n 40
        return 1
    fi
    grep -E "warning:" "$dir/build.log" | sort -u | head -n 20
    return 0
}

# A tracked file that .gitignore names would have its changes hidden from `git status`.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    ignored=$(git ls-files -ci --exclude-per-directory=.gitignore)
    if [ -n "$ignored" ]; then
        echo "tracked files that .gitignore names:"; echo "$ignored"
        failed+=(".gitignore")
    fi
fi

mkdir -p build build-asan build-fuzz
build build || { echo "normal build failed"; exit 1; }
# Sanitizers over the unit tests; the demo world is built too (tests read it), by the
# world builder under the sanitizers. The builder is a one-shot tool that leaves its
# memory to the end, so its leak reports are off; the tests run with leak detection on
# (the game keeps its tables reachable, and tests free whole worlds they load).
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
build build-asan -DGW_SANITIZE=ON -DGW_GAME=OFF -DGW_BENCH=OFF -DGW_DATA=ON || failed+=("asan build")
unset ASAN_OPTIONS UBSAN_OPTIONS
CC=clang CXX=clang++ build build-fuzz -DGW_FUZZ=ON -DGW_GAME=OFF -DGW_BENCH=OFF -DGW_DATA=OFF ||
    failed+=("fuzz build")

# Each fuzz target runs from a scratch copy of its corpus, a few at a time. Any sanitizer
# report ends the run with a crash input in the artifacts (the build makes UB fatal too).
run_fuzzer() {  # run_fuzzer BINARY
    local binary=$1 name=${1##*/fuzz_}
    local work="build-fuzz/work/$name"
    rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
    if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/corpus/"; fi
    if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$binary" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1; then
        echo "fuzz_$name: ok ($(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/log" | grep -o '[0-9]*$' || echo '?') runs)"
        echo ok >"$work/status"
    else
        echo "fuzz_$name: FAILED"; tail -n 40 "$work/log"
        echo failed >"$work/status"
    fi
}
if [ -d build-fuzz/tests/fuzz ]; then
    echo "=== fuzzing, ${FUZZ_SECONDS} s per target"
    for binary in build-fuzz/tests/fuzz/fuzz_*; do
        [ -x "$binary" ] || continue
        while [ "$(jobs -rp | wc -l)" -ge 4 ]; do sleep 0.5; done
        run_fuzzer "$binary" &
    done
    wait
    for status in build-fuzz/work/*/status; do
        [ -f "$status" ] || continue
        grep -q ok "$status" || failed+=("fuzz $(basename "$(dirname "$status")")")
    done
fi

if [ -d build-asan/tests ]; then
    echo "=== unit tests under the sanitizers"
    if (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest -j"$JOBS" --output-on-failure >ctest.log 2>&1); then
        grep -E "tests passed|tests failed" build-asan/ctest.log
    else
        grep -E -A 60 "^[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*" build-asan/ctest.log | head -n 200
        tail -n 20 build-asan/ctest.log
        failed+=("sanitizer tests")
    fi
fi

# --- Windows: the cross-built game and tests under Wine ----------------------------------
# The test binaries built for Windows run once each under Wine, then the Windows game end
# to end (Xvfb, a PulseAudio null sink). Skipped, with a line saying so, when the cross
# compiler or Wine cannot be installed. GW_WINDOWS=0 skips them too.
windows_tests() {
    if [ "${GW_WINDOWS:-1}" = 0 ]; then echo "SKIP: Windows tests (GW_WINDOWS=0)"; return 0; fi
    if ! (ensure_packages "${GW_WINDOWS_PACKAGES[@]}" "${GW_WINDOWS_TEST_PACKAGES[@]}"); then
        echo "SKIP: Windows tests: the mingw-w64 cross compiler or Wine could not be installed"
        return 0
    fi
    GW_JOBS=$JOBS GW_WINDOWS_TESTS=ON GW_HOST_RUN_DIR=build/run ./build-windows.sh ||
        { failed+=("windows build"); return 0; }
    echo "=== Windows debug information (the zip's exe and PDB)"
    bash tests/wine/debug_info.sh build-windows/gloamwick/gloamwick.exe
    local debug=$?
    [ "$debug" -eq 0 ] || [ "$debug" -eq 77 ] || failed+=("windows debug information")
    export WINEPREFIX=$PWD/build-windows/wineprefix
    rm -rf "$WINEPREFIX"
    echo "=== Windows tests under Wine ($(wine --version 2>/dev/null))"
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 ||
        { echo "wineboot failed"; failed+=("wine prefix"); return 0; }
    bash tests/wine/run_tests.sh build-windows/win/tests || failed+=("windows tests under wine")
    echo "=== Windows game under Wine"
    bash tests/wine/wine_e2e.sh "$PWD/build-windows/win/gloamwick.exe" "$PWD/build/run" \
        "$PWD/build/gloamwick" "$PWD/build/tests/gw_xtool" >build-windows/wine_e2e.log 2>&1
    local code=$?
    grep -v "XGetInputFocus" build-windows/wine_e2e.log
    [ "$code" -eq 0 ] || [ "$code" -eq 77 ] || failed+=("windows game under wine")
    wineserver -k 2>/dev/null
    echo "=== Windows game under Wine: focus"
    bash tests/wine/wine_focus.sh "$PWD/build-windows/win/gloamwick.exe" "$PWD/build/run" \
        "$PWD/build/tests/gw_xtool" >build-windows/wine_focus.log 2>&1
    code=$?
    grep -v "XGetInputFocus" build-windows/wine_focus.log
    # The game has once been seen to die of SIGSEGV under Wine as Escape quit it at the end
    # of this script (one run in three, not yet explained): a failure gets one more run,
    # said so here, and fails only when that fails too.
    if [ "$code" -ne 0 ] && [ "$code" -ne 77 ]; then
        echo "=== Windows game under Wine: focus, once more after a failure"
        wineserver -k 2>/dev/null
        bash tests/wine/wine_focus.sh "$PWD/build-windows/win/gloamwick.exe" "$PWD/build/run" \
            "$PWD/build/tests/gw_xtool" >build-windows/wine_focus.log 2>&1
        code=$?
        grep -v "XGetInputFocus" build-windows/wine_focus.log
    fi
    [ "$code" -eq 0 ] || [ "$code" -eq 77 ] || failed+=("windows focus under wine")
    wineserver -k 2>/dev/null
    echo "=== Windows game under Wine: window modes"
    bash tests/wine/wine_modes.sh "$PWD/build-windows/win/gloamwick.exe" "$PWD/build/run" \
        "$PWD/build/tests/gw_xtool" >build-windows/wine_modes.log 2>&1
    code=$?
    grep -v "XGetInputFocus\|^ALSA lib" build-windows/wine_modes.log
    [ "$code" -eq 0 ] || [ "$code" -eq 77 ] || failed+=("windows window modes under wine")
    wineserver -k 2>/dev/null
    unset WINEPREFIX
}
windows_tests

# --- Web: the WebAssembly build's tests under Node.js and the page in headless Chromium ----
# Skipped, with a line saying so, when emscripten or Chromium cannot be installed.
# GW_WEB=0 skips them too.
web_tests() {
    if [ "${GW_WEB:-1}" = 0 ]; then echo "SKIP: web tests (GW_WEB=0)"; return 0; fi
    if ! (ensure_packages "${GW_WEB_PACKAGES[@]}" "${GW_WEB_TEST_PACKAGES[@]}"); then
        echo "SKIP: web tests: emscripten or chromium could not be installed"
        return 0
    fi
    GW_JOBS=$JOBS GW_WEB_TESTS=ON GW_HOST_RUN_DIR=build/run GW_HOST_DEMO=build/demos/walkthrough.dem \
        ./build-web.sh || { failed+=("web build"); return 0; }
    echo "=== web unit tests under Node.js ($(node --version))"
    bash tests/web/run_tests.sh build-web/wasm/tests || failed+=("web tests under node")
    echo "=== web game in headless Chromium"
    python3 tests/web/web_e2e.py build-web/site || failed+=("web game in chromium")
}
web_tests
# ---

if [ ${#failed[@]} -gt 0 ]; then echo "FAILED before the main tests: ${failed[*]}"; fi
echo "=== tests"
(cd build && ctest -j"$JOBS" --output-on-failure)
normal=$?
[ ${#failed[@]} -gt 0 ] && exit 1
exit $normal
