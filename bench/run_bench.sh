#!/bin/sh
# Our search engine (pelmr_bench) and the command-line program (pelimor,
# saving a native report whose sets pelmr_report_groups prints) beside the
# Debian duplicate finders on the benchmark tree: warm cache, physical mode
# (a hard-link set counts once), first on all processors, then pinned to two;
# prints both tables. Both of ours run with the same thread counts.
#
#     bench/run_bench.sh [--cold] [--tree DIR] [BENCH_DIR [SHARED_DIR]]
#
# BENCH_DIR defaults to /tmp/dupbench (made with 200,000 files when it has no
# tree), SHARED_DIR to ../shared beside the repository. BUILD_DIR (default
# build) holds the built programs, best configured with
# -DCMAKE_BUILD_TYPE=Release; RUNS (default 3) runs per tool. The machine
# should be otherwise idle: compare the ratios within one run.
#
# --cold adds a run on all processors from a cold cache: the page cache is
# dropped before every run of every tool (needs root; it slows everything
# else on the machine for a while). --tree DIR adds a warm run on all
# processors over a tree of your choice, e.g. /usr (needs root: the tree is
# bind-mounted at BENCH_DIR/other-NAME/tree for the run and only read); its
# ground truth is computed once into BENCH_DIR/other-NAME/out/oracle.json,
# which takes a while for a big tree.
set -eu
cold=0
other=
while [ $# -gt 0 ]; do
    case $1 in
    --cold) cold=1; shift ;;
    --tree) [ $# -ge 2 ] || { echo "run_bench.sh: --tree needs a directory" >&2; exit 2; }
            other=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "usage: run_bench.sh [--cold] [--tree DIR] [BENCH_DIR [SHARED_DIR]]" >&2; exit 2 ;;
    *) break ;;
    esac
done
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
if [ "$cold" = 1 ] && [ "$(id -u)" != 0 ]; then
    echo "run_bench.sh: --cold drops the page cache and needs root" >&2
    exit 1
fi
if [ -n "$other" ] && [ ! -d "$other" ]; then
    echo "run_bench.sh: $other is not a directory" >&2
    exit 1
fi
if [ -n "$other" ] && [ "$(id -u)" != 0 ]; then
    echo "run_bench.sh: --tree mounts the tree for the tools and needs root" >&2
    exit 1
fi
[ -d "$bench_dir/tree" ] || python3 "$shared/bench/gen_tree.py" "$bench_dir" --files 200000

# pelimor keeps its configuration in a throwaway data root. Its report file
# carries the format's extension: pelimor replaces only such a file, so every
# run saves (a refused save would list every set on the console instead).
PELMR_HOME=${PELMR_HOME:-$(mktemp -d)}
export PELMR_HOME

# Thread counts as pelmr_bench fits them to a number of processors.
threads() {
    cpus=$1
    if [ "$cpus" -ge 4 ]; then s=2; else s=1; fi
    if [ "$cpus" -gt $((s + 4)) ]; then w=$((cpus - s)); else w=3; fi
    echo "$w $s"
}

# run CPUS DIR [bench.py options]
run() {
    cpus=$1 dir=$2
    shift 2
    set -- $(threads "$cpus") "$@"
    w=$1 s=$2
    shift 2
    python3 "$shared/bench/bench.py" "$dir" --mode physical --runs "$runs" "$@" \
        --ours "pelmr=$prog -w $w -s $s {tree}" \
        --ours "pelimor=$cli -search {tree} -max_set 1000000 -streams $w -scanners $s -save_report {out}.bkr" \
        --ours-groups "pelimor=$groups {out}.bkr"
}

tables="$bench_dir/out/results-warm.json $bench_dir/out/results-warm-2cpu.json"
run "$(nproc)" "$bench_dir"
run 2 "$bench_dir" --cpus 0,1 --tag=-2cpu
if [ "$cold" = 1 ]; then
    run "$(nproc)" "$bench_dir" --cold
    tables="$tables $bench_dir/out/results-cold.json"
fi
if [ -n "$other" ]; then
    # bench.py searches BENCH_DIR/tree, where the chosen tree is mounted
    # (a bind mount, as root) for the run: the tools and the warm-up walk
    # must see a directory there, not a link.
    abs=$(cd "$other" && pwd)
    name=$(basename "$abs")
    [ "$name" != / ] || name=root
    odir=$bench_dir/other-$name
    mkdir -p "$odir/tree"
    mountpoint -q "$odir/tree" || mount --bind "$abs" "$odir/tree"
    trap 'umount "$odir/tree" 2>/dev/null || true' EXIT
    run "$(nproc)" "$odir"
    tables="$tables $odir/out/results-warm.json"
fi
python3 "$shared/bench/table.py" $tables
