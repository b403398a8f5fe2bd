#!/usr/bin/env bash
# Runs every cross-built test binary once under Wine, its tests in a shuffled order (the
# seed is printed, so a failing order can be repeated with --gtest_random_seed), and
# prints the failing tests of each binary that fails. Exits non-zero on any failure.
# Usage: run_tests.sh TEST-DIR   (WINEPREFIX set up by the caller)
set -u
dir=$1
export WINEDEBUG=-all
failures=0
count=0
for binary in "$dir"/test_*.exe; do
    [ -f "$binary" ] || continue
    count=$((count + 1))
    name=$(basename "$binary" .exe)
    log=$dir/$name.wine.log
    start=$(date +%s)
    (cd "$dir" && timeout 600 wine "./$name.exe" --gtest_shuffle) >"$log" 2>&1
    code=$?
    took=$(($(date +%s) - start))
    summary=$(grep -E '^\[==========\] [0-9]+ tests? from' "$log" | tail -n1 | sed 's/^\[==========\] //')
    seed=$(grep -o 'with a seed of [0-9]*' "$log" | head -n1 | sed 's/with a //')
    if [ "$code" -eq 0 ]; then
        echo "$name.exe under Wine: ok (${summary:-?}, ${seed:-no shuffle seed}, ${took} s)"
    else
        echo "$name.exe under Wine: FAILED with exit code $code ($seed)"
        grep -E '^\[  FAILED  \]|Failure$|^.*: Failure' "$log" | head -n 40
        tail -n 5 "$log"
        failures=$((failures + 1))
    fi
done
[ "$count" -gt 0 ] || { echo "no Windows test binaries in $dir"; exit 1; }
[ "$failures" -eq 0 ]
