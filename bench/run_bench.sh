#!/bin/sh
# Our search engine (pelmr_bench) beside the Debian duplicate finders on the
# benchmark tree: warm cache, physical mode (a hard-link set counts once),
# first on all processors, then pinned to two; prints both tables.
#
#     bench/run_bench.sh [BENCH_DIR [SHARED_DIR]]
#
# BENCH_DIR defaults to /tmp/dupbench (made with 200,000 files when it has no
# tree), SHARED_DIR to ../shared beside the repository. BUILD_DIR (default
# build) holds the built programs; RUNS (default 3) runs per tool.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
bench_dir=${1:-/tmp/dupbench}
shared=${2:-$repo/../shared}
build=${BUILD_DIR:-$repo/build}
runs=${RUNS:-3}
prog=$build/bench/pelmr_bench

[ -x "$prog" ] || { echo "run_bench.sh: $prog is not built" >&2; exit 1; }
[ -d "$bench_dir/tree" ] || python3 "$shared/bench/gen_tree.py" "$bench_dir" --files 200000

python3 "$shared/bench/bench.py" "$bench_dir" --mode physical --runs "$runs" --ours "$prog {tree}"
python3 "$shared/bench/bench.py" "$bench_dir" --mode physical --runs "$runs" --cpus 0,1 --tag=-2cpu \
    --ours "$prog {tree}"
python3 "$shared/bench/table.py" "$bench_dir/out/results-warm.json" "$bench_dir/out/results-warm-2cpu.json"
