#!/bin/bash
# Frame hashes along the bench paths, at every size, thread count and vector level that
# matter, against a list recorded from a known-good build: a change to the renderer that
# is meant to keep every pixel runs this before it is committed.
#
#   bench/frame_hashes.sh [BUILD_DIR] [--record FILE | --check FILE]   (BENCH_PATHS=binary to use another)
#
# Without an option the hashes are written to standard output, one line per frame:
# "SIZE PATH INDEX HASH" (the same for every thread count and vector level, or the line
# names the run that differs). --record writes them to FILE; --check compares with FILE and
# exits 1 on any difference. Runs three at a time. bench/frame_hashes.txt holds the list
# recorded before the renderer's threading work (the demo world of that day).
set -euo pipefail
build=${1:-build}
mode=${2:-}
file=${3:-}
bench=${BENCH_PATHS:-"$build/bench/bench_paths"}
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$bench" ] || { echo "no $bench (configure with -DGW_BENCH=ON)" >&2; exit 2; }
sizes=${HASH_SIZES:-"640x480 1920x1080 3840x2160 333x251"}
threads=${HASH_THREADS:-"1 2 3 8 15"}
simds=${HASH_SIMD:-"baseline avx2"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=()
for size in $sizes; do for t in $threads; do for simd in $simds; do
    jobs+=("$size $t $simd")
done; done; done
printf '%s\n' "${jobs[@]}" | xargs -P 3 -L 1 bash -c '
    "$0" --hashes --size "$1" --threads "$2" --simd "$3" "'"$here"'/paths/courtyard.txt" \
        "'"$here"'/paths/turn.txt" "'"$here"'/paths/walk.txt" |
        awk -v s="$1" "/^hash:/ { print s, \$2, \$3, \$4 }" > "'"$work"'/$1-$2-$3"
' "$bench"
# One list: the first run's, with any run that differs from it named.
first="$work/$(echo "${jobs[0]}" | tr ' ' '-')"
out="$work/all"
: > "$out"
for size in $sizes; do
    ref="$work/$size-$(echo $threads | cut -d' ' -f1)-$(echo $simds | cut -d' ' -f1)"
    cat "$ref" >> "$out"
    for t in $threads; do for simd in $simds; do
        run="$work/$size-$t-$simd"
        if ! cmp -s "$ref" "$run"; then
            diff "$ref" "$run" | grep '^>' | sed "s/^> /differs threads=$t simd=$simd: /" >> "$out" || true
            [ -s "$run" ] || echo "differs threads=$t simd=$simd: $size no frames" >> "$out"
        fi
    done; done
done
case "$mode" in
    --record) cp "$out" "$file"; echo "recorded $(wc -l < "$file") lines in $file" ;;
    --check)
        if cmp -s "$out" "$file"; then
            echo "frame hashes: all $(wc -l < "$file") the same ($sizes; threads $threads; $simds)"
        else
            echo "frame hashes DIFFER:" >&2
            diff "$file" "$out" | head -20 >&2
            exit 1
        fi ;;
    *) cat "$out" ;;
esac
