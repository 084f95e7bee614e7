#!/bin/sh
# Our search engine (pelmr_bench) and the command-line program (pelimor,
# saving a native report whose sets pelmr_report_groups prints) beside the
# Debian duplicate finders on the benchmark tree: warm cache, physical mode
# (a hard-link set counts once), first on all processors, then pinned to two;
# prints both tables. Both of ours run with the same thread counts.
#
#     bench/run_bench.sh [BENCH_DIR [SHARED_DIR]]
#
# BENCH_DIR defaults to /tmp/dupbench (made with 200,000 files when it has no
# tree), SHARED_DIR to ../shared beside the repository. BUILD_DIR (default
# build) holds the built programs, best configured with
# -DCMAKE_BUILD_TYPE=Release; RUNS (default 3) runs per tool. The machine
# should be otherwise idle: compare the ratios within one run.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
bench_dir=${1:-/tmp/dupbench}
shared=${2:-$repo/../shared}
build=${BUILD_DIR:-$repo/build}
runs=${RUNS:-3}
prog=$build/bench/pelmr_bench
cli=$build/command_line/pelimor
groups=$build/bench/pelmr_report_groups

for p in "$prog" "$cli" "$groups"; do
    [ -x "$p" ] || { echo "run_bench.sh: $p is not built" >&2; exit 1; }
done
[ -d "$bench_dir/tree" ] || python3 "$shared/bench/gen_tree.py" "$bench_dir" --files 200000

# pelimor keeps its configuration in a throwaway data root.
PELMR_HOME=${PELMR_HOME:-$(mktemp -d)}
export PELMR_HOME

# Thread counts as pelmr_bench fits them to a number of processors.
threads() {
    cpus=$1
    if [ "$cpus" -ge 4 ]; then s=2; else s=1; fi
    if [ "$cpus" -gt $((s + 4)) ]; then w=$((cpus - s)); else w=3; fi
    echo "$w $s"
}

run() {
    set -- $(threads "$1") "$2" "$3"
    w=$1 s=$2 pin=$3 tag=$4
    python3 "$shared/bench/bench.py" "$bench_dir" --mode physical --runs "$runs" $pin $tag \
        --ours "pelmr=$prog -w $w -s $s {tree}" \
        --ours "pelimor=$cli -search {tree} -max_set 1000000 -streams $w -scanners $s -save_report {out}" \
        --ours-groups "pelimor=$groups {out}"
}

run "$(nproc)" "" ""
run 2 "--cpus 0,1" "--tag=-2cpu"
python3 "$shared/bench/table.py" "$bench_dir/out/results-warm.json" "$bench_dir/out/results-warm-2cpu.json"
