#!/usr/bin/env bash
# Runs the whole test suite through CTest (build first with ./setup.sh).
#
# The report database tests run against SQLite and against PostgreSQL. Unless
# PELMR_PG_DSN already names a server, a throwaway PostgreSQL server is
# started for the run on 127.0.0.1 and removed afterwards.
#
# PELMR_BUILD_DIR names another configured build directory to build and test
# (tests/sanitize.sh uses it for its sanitizer builds). PELMR_BUILD_JOBS
# (default: the processors) bounds the compilers, PELMR_TEST_JOBS the tests
# run at once (default: two more than the processors, since many tests spend
# their time waiting on servers and child programs).
#
# First, in seconds: every include follows the declared layers of the
# libraries and of their folders (tests/layer-check.py), and every C++ file
# is laid out as .clang-format says (tests/format-check.sh). The sanitizer
# runs (PELMR_BUILD_DIR set) test the same tree and leave them out.
set -euo pipefail
cd "$(dirname "$0")"
root="$(pwd)"
if [ -z "${PELMR_BUILD_DIR:-}" ]; then
    tests/layer-check.py
    tests/format-check.sh
fi
build="${PELMR_BUILD_DIR:-build}"
cmake --build "$build" -j "${PELMR_BUILD_JOBS:-$(nproc)}"

if [ -z "${PELMR_PG_DSN:-}" ]; then
    if pg_env="$("$root/tests/pg/start-postgres.sh")"; then
        eval "$pg_env"
        export PELMR_PG_DSN
        trap '"$root/tests/pg/stop-postgres.sh" "$PELMR_PG_DIR"' EXIT
    else
        echo "test.sh: no PostgreSQL server could be started; its tests are skipped (and fail under CI)" >&2
    fi
fi

cd "$build"
ctest --output-on-failure -j "${PELMR_TEST_JOBS:-$(( $(nproc) + 2 ))}" "$@"
