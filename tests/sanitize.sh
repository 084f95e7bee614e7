#!/usr/bin/env bash
# The test suite under the sanitizers (build first with ./setup.sh).
#
#   tests/sanitize.sh [address]   what CI runs after ./test.sh: the whole suite
#                                 built with -DSANITIZE="address;undefined" in
#                                 build-asan/ (a report stops the test and fails
#                                 it), then every fuzz target for
#                                 PELMR_FUZZ_SECONDS seconds (default 30)
#   tests/sanitize.sh thread      the threaded suites (engine, hashing,
#                                 actions, classifier, threads and queues,
#                                 the pelimor runs, the Qt dialogs that
#                                 follow workers, the server's task manager)
#                                 built with -DSANITIZE=thread in build-tsan/
#
# Further arguments go to ctest, e.g. tests/sanitize.sh address -R DupReport.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
mode="${1:-address}"
[ $# -gt 0 ] && shift

step() {
    local name="$1" start=$SECONDS
    shift
    "$@"
    echo "sanitize.sh: $name took $((SECONDS - start)) s" >&2
}

configure() {
    local dir="$1" sanitize="$2"
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE="$sanitize" \
            -DBUILD_BENCH=OFF >/dev/null
    fi
    cmake --build "$dir" -j "$(nproc)"
}

case "$mode" in
address)
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
    step "address and undefined build" configure build-asan "address;undefined"
    step "suite under address and undefined" env PELMR_BUILD_DIR=build-asan ./test.sh "$@"
    step "fuzz runs" tests/fuzz/run.sh "${PELMR_FUZZ_SECONDS:-30}"
    ;;
thread)
    export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
    step "thread build" configure build-tsan thread
    threaded='DupManager|DupReportConcurrentSave|FileProcessor|FileScanner|Hash|Action|Classif|ThreadObj|SCA_Sync|Queue|ProcessLog|Pelimor|korvetgui|TaskManager|SearchTask|TaskState|Schedule|BatchTest|RemovalTest|Agent|AgentReports|AgentRefused|AgentSettings|AgentLongPaths|ControllerRun|DebugLog|NotificationModes|TaskLogs|SearchErrors|SmtpClient|SpaceMon|SystemMonitor|NetShare|DupReportLoader|DupTest|Scout'
    step "threaded suites under thread" env PELMR_BUILD_DIR=build-tsan ./test.sh -R "$threaded" "$@"
    ;;
*)
    echo "usage: tests/sanitize.sh [address|thread] [ctest arguments]" >&2
    exit 2
    ;;
esac
