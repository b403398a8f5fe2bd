#!/usr/bin/env bash
# The benchmark of the whole game: the walkthrough (data/demos/walkthrough.txt) recorded
# headless and played back as a timedemo, at 640x480 and at 1920x1080, each run several
# times. Prints one timedemo line per run, prefixed with its resolution.
# Usage: bench/timedemo.sh [BUILD_DIR [RUNS]]   (default: build, 3 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
game=$build/gloamwick
[ -x "$game" ] || { echo "no game binary in $build (build it first)"; exit 1; }
[ -d "$build/run/gloamwick_data" ] || { echo "no demo world in $build/run (build it first)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 640x480 1920x1080; do
    dir=$work/$size
    mkdir -p "$dir"
    # The shipped settings at this size; the world of the build.
    grep -v '^SCREEN_RESOLUTION=' "$root/data/settings.ini" >"$dir/settings.ini"
    echo "SCREEN_RESOLUTION=$size" >>"$dir/settings.ini"
    ln -s "$build/run/gloamwick_data" "$dir/gloamwick_data"
    (cd "$dir" && "$game" --headless --script "$root/data/demos/walkthrough.txt" --record walkthrough.dem)
    for _ in $(seq "$runs"); do
        echo "$size $(cd "$dir" && "$game" --headless --timedemo walkthrough.dem)"
    done
done
