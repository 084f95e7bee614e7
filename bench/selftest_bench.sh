#!/bin/sh
# The self-test's learning step (pelimor -test TREE -stop_test "Test Dir
# Scout": its own walk and SHA-256 of every non-empty regular file) against
# sha256sum of every regular file of the tree, and the search of the same
# tree by the same program (pelimor -search) for the memory comparison: wall
# time and peak resident size of each, warm cache, on the 200,000-file tree
# of ../shared/bench and a 20,000-file tree for the growth with the file
# count.
#
#     bench/selftest_bench.sh [BENCH_DIR [SMALL_DIR [SHARED_DIR]]]
#
# BENCH_DIR defaults to /tmp/dupbench (made with 200,000 files when it has no
# tree), SMALL_DIR to /tmp/dupbench20k (20,000 files). BUILD_DIR (default
# build) holds pelimor; RUNS (default 3) runs per measure, the median is
# printed. The machine should be otherwise idle: compare the ratios.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
big=${1:-/tmp/dupbench}
small=${2:-/tmp/dupbench20k}
shared=${3:-$repo/../shared}
build=${BUILD_DIR:-$repo/build}
runs=${RUNS:-3}
cli=$build/command_line/pelimor
[ -x "$cli" ] || { echo "selftest_bench.sh: $cli is not built" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "selftest_bench.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
[ -d "$big/tree" ] || python3 "$shared/bench/gen_tree.py" "$big" --files 200000
[ -d "$small/tree" ] || python3 "$shared/bench/gen_tree.py" "$small" --files 20000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"
PELMR_HOME=$work/data HOME=$work/home TMPDIR=$work/tmp
export PELMR_HOME HOME TMPDIR

# measure NAME COMMAND...: the median wall time (s) and peak RSS (MB) of RUNS runs.
measure() {
    name=$1
    shift
    : > "$work/runs"
    i=0
    while [ $i -lt "$runs" ]; do
        /usr/bin/time -f '%e %M' -o "$work/one" "$@" > /dev/null 2> "$work/err" < /dev/null || {
            echo "selftest_bench.sh: $name failed:" >&2
            cat "$work/err" >&2
            exit 1
        }
        cat "$work/one" >> "$work/runs"
        i=$((i + 1))
    done
    sort -n "$work/runs" | awk -v name="$name" '{ t[NR] = $1; m[NR] = $2 }
        END { mid = int((NR + 1) / 2); printf "%s %.2f %.1f\n", name, t[mid], m[mid] / 1024 }'
}

hash_all() {
    find "$1" -type f -print0 | xargs -0 sha256sum
}

results=$work/results
: > "$results"
for tree in "$small/tree" "$big/tree"; do
    files=$(find "$tree" -type f | wc -l)
    # One unmeasured pass warms the page cache for every tool alike.
    hash_all "$tree" > /dev/null
    learn=$(measure learn "$cli" -test "$tree" -stop_test "Test Dir Scout")
    sums=$(measure sha256sum sh -c 'find "$1" -type f -print0 | xargs -0 sha256sum' sh "$tree")
    search=$(measure search "$cli" -search "$tree" -no_results)
    echo "$files $learn $sums $search" >> "$results"
done

echo "Self-test learning step against sha256sum of every regular file (warm cache, medians of $runs)"
echo
printf '%9s | %10s %10s %7s | %12s %12s %12s %7s\n' files "learn s" "sha256sum s" ratio "learn MB" "sha256sum MB" "search MB" ratio
awk '{ printf "%9d | %10.2f %10.2f %7.2f | %12.1f %12.1f %12.1f %7.2f\n", $1, $3, $6, $3 / ($6 > 0 ? $6 : 1), $4, $7, $10, $4 / ($10 > 0 ? $10 : 1) }' "$results"
echo
awk 'NR == 1 { f1 = $1; t1 = $3 } NR == 2 { printf "Growth: %.1f times the files, %.1f times the learning time\n", $1 / f1, $3 / (t1 > 0 ? t1 : 1) }' "$results"
echo "Targets: learning at most 1.5 times sha256sum, growing linearly; peak memory at most 1.5 times the search's."
