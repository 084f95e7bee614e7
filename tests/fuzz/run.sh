#!/usr/bin/env bash
# Runs every fuzz target (or those named) on its seed corpus and fails on any
# crash, leak, sanitizer report, time-out or oversized allocation, printing
# the target, the input that did it and the report.
#
#   tests/fuzz/run.sh SECONDS [TARGET...]          each target for SECONDS,
#                                                  e.g. tests/fuzz/run.sh 30
#   tests/fuzz/run.sh --total SECONDS [TARGET...]  all of them in about
#                                                  SECONDS of wall time
#
# With --total the targets run side by side, one per processor, and share
# the time evenly (each at least 10 s), so that a new target makes the others
# shorter rather than the run longer; what CI runs (tests/sanitize.sh).
#
# The targets are built first into build-fuzz/ (clang, -DFUZZ=ON) unless
# PELMR_FUZZ_BUILD names another build directory. What a run learns is kept
# in <build>/fuzz-work/<target>/ and read again by the next run; the seeds in
# tests/fuzz/corpus/ are only read. PELMR_FUZZ_JOBS targets run at a time
# (default 1, or the processors with --total).
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$(pwd)"

total=0
if [ "${1:-}" = "--total" ]; then
    total=1
    shift
fi
if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
    echo "usage: tests/fuzz/run.sh [--total] SECONDS [TARGET...]" >&2
    exit 2
fi
seconds="$1"
shift
build="${PELMR_FUZZ_BUILD:-$root/build-fuzz}"
if [ "$total" -eq 1 ]; then
    jobs="${PELMR_FUZZ_JOBS:-$(nproc)}"
else
    jobs="${PELMR_FUZZ_JOBS:-1}"
fi
build_jobs="${PELMR_BUILD_JOBS:-$(nproc)}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DFUZZ=ON -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$build_jobs" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for dir in "$root"/tests/fuzz/corpus/*/; do
        targets+=("fuzz_$(basename "$dir")")
    done
fi
if [ "$total" -eq 1 ]; then
    # The targets run in rounds of one per job; the rounds share the time.
    rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
    seconds=$(( seconds / rounds ))
    if [ "$seconds" -lt 10 ]; then seconds=10; fi
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One target: runs it and prints one summary line; the log on failure.
run_one() {
    local target="$1" name="${1#fuzz_}"
    local bin="$build/tests/fuzz/$target" seeds="$root/tests/fuzz/corpus/$name"
    local work="$build/fuzz-work/$name" out="$build/fuzz-out/$name"
    if [ ! -x "$bin" ] || [ ! -d "$seeds" ]; then
        echo "FAIL $target: no such target or no seed corpus" >&2
        return 1
    fi
    mkdir -p "$work" "$out"
    rm -f "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-* "$out"/slow-unit-*
    local log="$out/log"
    local status=0
    "$bin" "$work" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
        -artifact_prefix="$out/" -print_final_stats=1 >"$log" 2>&1 || status=$?
    local execs rate cov ft
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
    cov="$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)"
    ft="$( (grep -o 'ft: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)"
    if [ "$status" -ne 0 ]; then
        local input
        input="$(ls "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-* 2>/dev/null | head -1 || true)"
        {
            echo "FAIL $target (exit $status) input: ${input:-none}"
            grep -n -A40 -m1 -E 'ERROR: |runtime error:|==ERROR|ALARM|out-of-memory|malloc\(' "$log" || tail -60 "$log"
        } >&2
        return 1
    fi
    printf '%-20s %4ss  execs %-10s exec/s %-7s cov %-6s ft %s\n' "$target" "$seconds" "${execs:-?}" "${rate:-?}" \
        "${cov:-?}" "${ft:-?}"
}

failed=0
pids=()
for target in "${targets[@]}"; do
    run_one "$target" &
    pids+=("$!")
    if [ ${#pids[@]} -ge "$jobs" ]; then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
if [ "$failed" -ne 0 ]; then
    echo "tests/fuzz/run.sh: a fuzz target failed (logs in $build/fuzz-out/)" >&2
    exit 1
fi
