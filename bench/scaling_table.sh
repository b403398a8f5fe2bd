#!/bin/bash
# The thread-scaling table: whole demo-world frames along the three bench paths at 1, 2, 4,
# 8 and all threads, each run pinned with taskset to that many of the processors the
# script may use (the first ones of its affinity mask), the rounds interleaved so that load
# changes on a shared machine hit every configuration.
#
#   bench/scaling_table.sh BUILD_DIR [REPEATS] [SIZE...]
#     REPEATS  rounds of every configuration (default 3)
#     SIZE     frame sizes (default 640x480 1920x1080 3840x2160)
#   GW_BEFORE_BUILD names an earlier build to run too, in the same rounds, labelled "before".
#   THREADS overrides the thread counts (default "1 2 4 8 N", N all usable processors).
# The table gives, for each build, path and size, the median over the rounds of each
# round's median frame, and beside it the speed-up over one thread of the same build. Then,
# when the build has bench_limit, the single-core limit: each path's one-thread frame beside
# a kernel of the fill's per-pixel work over the pixels it covers, and one core's bandwidth.
set -euo pipefail
build=$(realpath "$1")
repeats=${2:-3}
shift; [ $# -gt 0 ] && shift
sizes=${*:-"640x480 1920x1080 3840x2160"}
here=$(dirname "$(realpath "$0")")
paths="$here/paths/courtyard.txt $here/paths/walk.txt $here/paths/turn.txt"
cpus=($(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }'))
all=${#cpus[@]}
threads=${THREADS:-"1 2 4 8 $all"}
builds="ours=$build"
[ -n "${GW_BEFORE_BUILD:-}" ] && builds="$builds before=$(realpath "$GW_BEFORE_BUILD")"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

echo "load before: $(cat /proc/loadavg)"
for round in $(seq "$repeats"); do
    for size in $sizes; do
        for t in $threads; do
            [ "$t" -le "$all" ] || continue
            list=$(IFS=,; echo "${cpus[*]:0:$t}")
            for b in $builds; do
                name=${b%%=*} dir=${b#*=}
                taskset -c "$list" "$dir/bench/bench_paths" --size "$size" --threads "$t" $paths |
                    sed "s/^result: /$name round=$round /" >> "$out"
            done
        done
    done
    echo "round $round done: load $(cut -d' ' -f1-3 /proc/loadavg)"
done
echo "load after: $(cat /proc/loadavg)"
echo
echo "median frame over $repeats rounds, ms (speed-up over one thread)"
awk '
function field(name,   i, kv) {
    for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
    return ""
}
{
    row = $1 " " field("path") " " field("size"); t = field("threads")
    n[row, t]++; v[row, t, n[row, t]] = field("median_ms") + 0
    if (!(row in seen)) { seen[row] = 1; rows[++nrows] = row }
    if (!(t in tseen)) { tseen[t] = 1; ts[++nts] = t }
}
function middle(row, t,   i, j, c, a, x) {
    c = n[row, t]
    for (i = 1; i <= c; i++) a[i] = v[row, t, i]
    for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (a[j] < a[i]) { x = a[i]; a[i] = a[j]; a[j] = x }
    return a[int((c + 1) / 2)]
}
END {
    header = sprintf("%-34s", "build path size")
    for (k = 1; k <= nts; k++) header = header sprintf("  %16s", ts[k] " thr")
    print header
    for (r = 1; r <= nrows; r++) {
        row = rows[r]; line = sprintf("%-34s", row); one = middle(row, ts[1])
        for (k = 1; k <= nts; k++) {
            m = middle(row, ts[k])
            line = line sprintf("  %8.2f (%4.1fx)", m, one / m)
        }
        print line
    }
}' "$out"

# The single-core limit beside the table: the fill's per-pixel work over the pixels each
# path's frames cover, shaded once each, and one core's memory bandwidth, on the first
# processor (bench_limit; skipped when the build has none).
if [ -x "$build/bench/bench_limit" ]; then
    echo
    echo "single-core limit (one thread, pinned to processor ${cpus[0]}): frame against the kernel"
    for size in $sizes; do
        taskset -c "${cpus[0]}" "$build/bench/bench_limit" --size "$size" $paths | grep -v '^bandwidth:' || true
    done
    first=${sizes%% *}
    echo "bandwidth at $first (frame_buffers_ms: that size's colour and depth written once, the depth read once):"
    taskset -c "${cpus[0]}" "$build/bench/bench_limit" --size "$first" --repeat 1 "$here/paths/courtyard.txt" | grep '^bandwidth:' || true
    echo "load after the limit: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
