#!/bin/sh
# Our renderer against Mesa's llvmpipe on the same demo world and camera paths, in one run,
# the configurations interleaved so that load changes on a shared machine hit all of them.
#
# Usage: bench/compare_llvmpipe.sh BUILD_DIR LLVMPIPE_BENCH [REPEATS] [THREADS...]
#   BUILD_DIR       our build (holds bench/bench_paths and run/gloamwick_data)
#   LLVMPIPE_BENCH  the peer's llvmpipe_bench program
#   REPEATS         rounds of every configuration (default 3)
#   THREADS         our RENDER_THREADS values to run (default "1 0")
# Every round runs, at 640x480 and at 1920x1080: ours at each thread count, llvmpipe with
# LP_NUM_THREADS=1 and with its default of one thread per CPU. GW_BEFORE_BUILD names an
# earlier build of ours to run too, at the same thread counts, labelled "before". Each line
# printed is one path, size and configuration of one round; the summary at the end gives
# for each the median over the rounds of the per-round median and p95.
set -eu
BUILD=$(realpath "$1")
LP=$(realpath "$2")
REPEATS=${3:-3}
shift 2
[ $# -gt 0 ] && shift
THREADS=${*:-"1 0"}
HERE=$(dirname "$(realpath "$0")")
PATHS="$HERE/paths/courtyard.txt $HERE/paths/walk.txt $HERE/paths/turn.txt"
DATA="$BUILD/run/gloamwick_data"
OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT

echo "load before: $(cat /proc/loadavg)"
for round in $(seq "$REPEATS"); do
    for size in 640x480 1920x1080; do
        for t in $THREADS; do
            "$BUILD/bench/bench_paths" --size "$size" --threads "$t" $PATHS |
                sed "s/^result: /ours round=$round /" | tee -a "$OUT"
            if [ -n "${GW_BEFORE_BUILD:-}" ]; then
                "$GW_BEFORE_BUILD/bench/bench_paths" --size "$size" --threads "$t" $PATHS |
                    sed "s/^result: /before round=$round /" | tee -a "$OUT"
            fi
        done
        for lpt in 1 default; do
            for p in $PATHS; do
                name=$(basename "$p" .txt)
                if [ "$lpt" = default ]; then
                    text=$(env -u LP_NUM_THREADS "$LP" "$DATA" --size "$size" --path "$p")
                else
                    text=$(LP_NUM_THREADS=$lpt "$LP" "$DATA" --size "$size" --path "$p")
                fi
                # The p95 is only on the human-readable line.
                p95=$(echo "$text" | sed -n 's/.*p95 \([0-9.]*\).*/\1/p')
                echo "$text" | grep '^result:' |
                    sed "s/^result: /llvmpipe round=$round path=$name p95_ms=$p95 /" | tee -a "$OUT"
            done
        done
    done
done
echo "load after: $(cat /proc/loadavg)"

echo
echo "summary: median over $REPEATS rounds (renderer, threads, path, size, median ms, p95 ms)"
awk '
function field(name,   i, kv) {
    for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
    return ""
}
{
    threads = ($1 == "llvmpipe") ? field("lp_num_threads") : field("threads")
    key = $1 " threads=" threads " path=" field("path") " size=" field("size")
    n[key]++
    med[key, n[key]] = field("median_ms")
    p95[key, n[key]] = field("p95_ms")
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
}
function middle(arr, key, count,   i, j, v, t) {
    for (i = 1; i <= count; i++) v[i] = arr[key, i] + 0
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return v[int((count + 1) / 2)]
}
END {
    for (k = 1; k <= keys; k++) {
        key = order[k]
        line = sprintf("%s median_ms=%.2f", key, middle(med, key, n[key]))
        if (p95[key, 1] != "") line = line sprintf(" p95_ms=%.2f", middle(p95, key, n[key]))
        print line
    }
}' "$OUT"
