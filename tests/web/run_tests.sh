#!/usr/bin/env bash
# Runs each test binary of the web build (test_*.js) once under Node.js, leaving out the
# tests node_skips.txt names (with its reasons). Prints one line per binary; exits
# non-zero when any binary fails.
# Usage: run_tests.sh TESTS_DIR
set -u
dir=$(cd "$1" && pwd)
skips=$(dirname "$0")/node_skips.txt
failed=0
for test in "$dir"/test_*.js; do
    name=$(basename "$test" .js)
    patterns=$(awk -v n="$name" '$1 == n { print $2 }' "$skips" | paste -sd: -)
    filter=${patterns:+--gtest_filter=-$patterns}
    log=$dir/$name.log
    # Node's fetch cannot read the module's own file path; its file reader can.
    if (cd "$dir" && node --no-experimental-fetch "$test" $filter >"$log" 2>&1); then
        echo "$name: ok ($(grep -E '^\[  PASSED  \]' "$log" | head -n 1 | sed 's/.*PASSED  \] //')${patterns:+, $(echo "$patterns" | tr ':' '\n' | wc -l) patterns left out})"
    else
        echo "$name: FAILED"
        grep -E "^\[  FAILED  \]|Aborted|RuntimeError" "$log" | head -n 20
        failed=1
    fi
done
exit $failed
