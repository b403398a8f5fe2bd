#!/usr/bin/env bash
# The data checker through the real binary: the shipped world checks clean (exit 0, nothing
# on standard output), a copy without one sound exits 1 naming it, then the count.
# Usage: check_test.sh GAME RUN_DIR
set -u
GAME=$1
RUN_DIR=$2
[ -d "$RUN_DIR/gloamwick_data" ] || { echo "SKIP: no data in $RUN_DIR"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

out=$(cd "$RUN_DIR" && "$GAME" --check-data 2>/dev/null); rc=$?
[ "$rc" = 0 ] && [ -z "$out" ] || { echo "FAIL: shipped world: exit $rc, said: $out"; fail=1; }

# -L: the run folder may hold a link to the shipped data, which must stay whole.
cp -rL "$RUN_DIR/gloamwick_data" "$dir/broken"
rm "$dir/broken/sounds/door_locked.wav"
out=$(cd "$dir" && "$GAME" --check-data broken 2>/dev/null); rc=$?
expected='broken/sounds/door_locked.wav: File not found (0x80070002).; Failed to load sound "broken/sounds/door_locked.wav"
1 problem in broken'
[ "$rc" = 1 ] && [ "$out" = "$expected" ] || { echo "FAIL: broken copy: exit $rc, said: $out"; fail=1; }

[ "$fail" = 0 ] && echo "PASS"
exit $fail
