#!/bin/sh
# pelimor against a running server: wall time and peak resident size of
#   - "-server_execute_command" of a server command over the benchmark tree,
#     beside a local "pelimor -search" of the same tree (both with the
#     default thread counts of a new command);
#   - "-server_export_reports" and "-server_import_reports" of 1 and of 20
#     reports of that tree, beside "-validate_report" of one report file.
# The server is "pelmrs -console" on 127.0.0.1 (a free port it picks) in a
# throwaway data root; pelimor has its own. Warm cache, medians of RUNS.
#
#     bench/cli_server_bench.sh [BENCH_DIR [SHARED_DIR]]
#
# BENCH_DIR defaults to /tmp/dupbench (made with SHARED_DIR/bench/gen_tree.py,
# FILES files, default 200,000, when it has no tree). BUILD_DIR (default
# build) holds the programs; RUNS (default 3) runs per measure. Compare the
# ratios of one run: the machine is shared.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-/tmp/dupbench}
shared=${2:-$repo/../shared}
[ -d "$shared/bench" ] || shared=/work/shared
build=${BUILD_DIR:-$repo/build}
runs=${RUNS:-3}
files=${FILES:-200000}
cli=$build/command_line/pelimor
srv=$build/pelmrs/pelmrs
for p in "$cli" "$srv"; do
    [ -x "$p" ] || { echo "cli_server_bench.sh: $p is not built" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "cli_server_bench.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
[ -d "$bench/tree" ] || python3 "$shared/bench/gen_tree.py" "$bench" --files "$files"
tree=$bench/tree

work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then
        kill -TERM "$server_pid" 2> /dev/null || true
        wait "$server_pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
mkdir -p "$work/home" "$work/tmp" "$work/client" "$work/server"
HOME=$work/home TMPDIR=$work/tmp
export HOME TMPDIR

# The server in its own data root; port 0 lets it take a free one, which its
# start line names.
PELMR_HOME=$work/server "$srv" -console -control_port 0 > "$work/server.log" 2>&1 < /dev/null &
server_pid=$!
port=
i=0
while [ $i -lt 600 ]; do
    port=$(sed -n 's/.* Started on - .*:\([0-9][0-9]*\).*/\1/p' "$work/server.log" | head -n 1)
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2> /dev/null || { echo "cli_server_bench.sh: pelmrs ended:" >&2; cat "$work/server.log" >&2; exit 1; }
    sleep 0.1
    i=$((i + 1))
done
[ -n "$port" ] || { echo "cli_server_bench.sh: pelmrs did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
PELMR_HOME=$work/client
export PELMR_HOME
conn="-host 127.0.0.1 -port $port"

# once NAME COMMAND...: one run; its wall time (s) and peak RSS (KB) appended to $work/runs.
once() {
    name=$1
    shift
    /usr/bin/time -f '%e %M' -o "$work/one" "$@" > "$work/out" 2>&1 < /dev/null || {
        echo "cli_server_bench.sh: $name failed:" >&2
        tail -n 20 "$work/out" >&2
        exit 1
    }
    cat "$work/one" >> "$work/runs"
}

# median: "seconds MB" of the runs in $work/runs.
median() {
    sort -n "$work/runs" | awk '{ t[NR] = $1; m[NR] = $2 }
        END { mid = int((NR + 1) / 2); printf "%.2f %.1f\n", t[mid], m[mid] / 1024 }'
}

# measure NAME COMMAND...: RUNS runs, the median printed as "seconds MB".
measure() {
    name=$1
    shift
    : > "$work/runs"
    n=0
    while [ $n -lt "$runs" ]; do
        once "$name" "$@"
        n=$((n + 1))
    done
    median
}

# measure_with_setup NAME SETUP COMMAND...: as measure, SETUP (a shell
# command, untimed) before each run.
measure_with_setup() {
    name=$1
    setup=$2
    shift 2
    : > "$work/runs"
    n=0
    while [ $n -lt "$runs" ]; do
        sh -c "$setup" > /dev/null 2>&1 || { echo "cli_server_bench.sh: setup of $name failed" >&2; exit 1; }
        once "$name" "$@"
        n=$((n + 1))
    done
    median
}

# One unmeasured pass warms the page cache for both searches alike.
find "$tree" -type f -print0 | xargs -0 cat > /dev/null 2>&1 || true
nfiles=$(find "$tree" -type f | wc -l)

echo "pelimor against pelmrs on 127.0.0.1:$port; tree $tree ($nfiles files); medians of $runs runs"
echo

# --- Execute against a local search. ---------------------------------------
local_search=$(measure search "$cli" -search "$tree" -no_results)
execute=
if "$cli" -server_add_command "Bench Search" "$tree" $conn > "$work/add.out" 2>&1 < /dev/null &&
    grep -q "command added" "$work/add.out"; then
    execute=$(measure execute "$cli" -server_execute_command "Bench Search" $conn)
else
    echo "-server_execute_command is not measured: this pelimor cannot add a server command:"
    sed -n '3,$p' "$work/add.out"
    echo
fi

# --- Export and import of 1 and of 20 reports. -------------------------------
mkdir -p "$work/one_in" "$work/twenty_in"
"$cli" -search "$tree" -no_results -host benchhost -label benchlabel00 -save_report "$work/one_in/r00.bkr" \
    > "$work/search.out" 2>&1 < /dev/null || { echo "cli_server_bench.sh: the report search failed" >&2; cat "$work/search.out" >&2; exit 1; }
# Twenty reports of the same search, each under a label of its own (same
# length, so nothing else of the file changes).
k=0
while [ $k -lt 20 ]; do
    label=$(printf 'benchlabel%02d' $k)
    sed "s/benchlabel00/$label/g" "$work/one_in/r00.bkr" > "$work/twenty_in/r$k.bkr"
    k=$((k + 1))
done
report_mb=$(du -k "$work/one_in/r00.bkr" | awk '{ printf "%.1f", $1 / 1024 }')
validate=$(measure validate "$cli" -validate_report "$work/one_in/r00.bkr")

# Each import run starts from an empty server; each export run from the
# reports of the count on the server.
clear_all="'$cli' -server_delete_all_reports $conn"
import1=$(measure_with_setup import1 "$clear_all" "$cli" -server_import_reports -reports_dir "$work/one_in" $conn)
mkdir -p "$work/out1"
export1=$(measure export1 "$cli" -server_export_reports -reports_dir "$work/out1" $conn)
import20=$(measure_with_setup import20 "$clear_all" "$cli" -server_import_reports -reports_dir "$work/twenty_in" $conn)
mkdir -p "$work/out20"
export20=$(measure export20 "$cli" -server_export_reports -reports_dir "$work/out20" $conn)
exported=$(ls "$work/out20" | wc -l)

printf '%-34s %10s %10s\n' "measure" "seconds" "peak MB"
row() { printf '%-34s %10s %10s\n' "$1" $2; }
row "local search (pelimor -search)" "$local_search"
[ -n "$execute" ] && row "-server_execute_command" "$execute"
row "-validate_report (one report)" "$validate"
row "-server_import_reports, 1 report" "$import1"
row "-server_import_reports, 20 reports" "$import20"
row "-server_export_reports, 1 report" "$export1"
row "-server_export_reports, 20 reports" "$export20"
echo
echo "Report file: $report_mb MB; reports exported in the 20-report run: $exported"
echo "$local_search|$execute|$validate|$import1|$import20|$export1|$export20" | awk -F'|' '
    function t(s) { split(s, a, " "); return a[1] } function m(s) { split(s, a, " "); return a[2] }
    function r(x, y) { return y > 0 ? x / y : 0 }
    {
        if ($2 != "") printf "execute / local search time:           %.2f (target <= 1.5)\n", r(t($2), t($1))
        printf "import: peak memory 20 / 1 reports:     %.2f (target <= 1.25)\n", r(m($5), m($4))
        printf "export: peak memory 20 / 1 reports:     %.2f (target <= 1.25)\n", r(m($7), m($6))
        printf "import: time per report / validate:     %.2f (target <= 3)\n", r(t($5) / 20, t($3))
        printf "export: time per report / validate:     %.2f (target <= 3)\n", r(t($7) / 20, t($3))
    }'
