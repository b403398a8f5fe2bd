#!/bin/bash
# The CPU the real game uses standing still at its frame cap, in a private X server: for
# each RENDER_THREADS value and size, the game is started, left 3 s to settle, then its
# processor time (user + system, all threads, from /proc) is read over 10 s.
#
#   bench/idle_cpu.sh [BUILD_DIR] [SIZE...]     (THREADS="1 0" by default; CPUS=list for taskset)
#
# One line per run: "idle: size=640x480 threads=0 cpu_percent=12.3" (100 = one core).
set -euo pipefail
build=${1:-build}
shift || true
sizes=${*:-"640x480 1920x1080"}
threads=${THREADS:-"1 0"}
game="$build/gloamwick"
[ -x "$game" ] || { echo "no $game" >&2; exit 2; }
game=$(cd "$(dirname "$game")" && pwd)/gloamwick
data=$(cd "$build/run" && pwd)/gloamwick_data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY
ticks=$(getconf CLK_TCK)
for size in $sizes; do
    for t in $threads; do
        dir="$work/$size-$t"
        mkdir -p "$dir"
        ln -s "$data" "$dir/gloamwick_data"
        printf 'FPS=60\nSCREEN_RESOLUTION=%s\nRENDER_THREADS=%s\n' "$size" "$t" > "$dir/settings.ini"
        (cd "$dir" && exec xvfb-run -a -s "-screen 0 3840x2400x24" ${CPUS:+taskset -c $CPUS} "$game" > "$dir/log" 2>&1) &
        runner=$!
        sleep 3
        pid=$(pgrep -P "$runner" -f "$game" || true)
        [ -n "$pid" ] || pid=$(pgrep -f "^$game" | head -1 || true)
        if [ -z "$pid" ]; then echo "idle: size=$size threads=$t failed to start"; cat "$dir/log"; continue; fi
        read_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
        before=$(read_ticks)
        sleep 10
        after=$(read_ticks)
        kill "$pid" 2>/dev/null || true
        wait "$runner" 2>/dev/null || true
        echo "idle: size=$size threads=$t cpu_percent=$(awk -v a="$before" -v b="$after" -v t="$ticks" 'BEGIN { printf "%.1f", (b - a) / t / 10 * 100 }')"
    done
done
