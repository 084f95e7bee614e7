#!/usr/bin/env bash
# The test suite under the sanitizers (build first with ./setup.sh).
#
#   tests/sanitize.sh [address]   what CI runs after ./test.sh: one clang
#                                 build in build-asan/ with -DSANITIZE=
#                                 "address;undefined" and the fuzz targets
#                                 (-DFUZZ=ON), the Qt parts left out; the
#                                 whole suite under it (a report stops the
#                                 test and fails it; each test program
#                                 runs as a few shards, see TEST_SHARDS in
#                                 tests/CMakeLists.txt, so choose tests with
#                                 GTEST_FILTER; the browser runs are left
#                                 out unless it names them), then every
#                                 fuzz target
#                                 on its seed corpus, side by side, in
#                                 PELMR_FUZZ_SECONDS seconds in all
#                                 (default 120; tests/fuzz/run.sh --total)
#   tests/sanitize.sh thread      the threaded suites (engine, hashing and
#                                 its rings, actions, classifier, threads
#                                 and queues, the progress objects polled
#                                 while their jobs write, the pelimor runs,
#                                 the Qt dialogs that follow workers, every
#                                 suite of the server's task manager,
#                                 the web server's connections, sessions, stop
#                                 and page pool, the agents' list locks, the pelmrs
#                                 program started in console and in service
#                                 mode) built with -DSANITIZE=
#                                 thread in build-tsan/
#
# Further arguments go to ctest, e.g. tests/sanitize.sh thread -R DupReport
# (in the address run, GTEST_FILTER=DupReport* tests/sanitize.sh).
# PELMR_BUILD_JOBS (default: the processors) bounds the compilers;
# PELMR_TEST_JOBS the tests run at once (default: the processors; the
# instrumented servers and programs of the address run's shards keep them
# busy, and more shards at once only make each slower: twice as many took a
# third longer and half as much again of the processors' time).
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
    cmake --build "$dir" -j "${PELMR_BUILD_JOBS:-$(nproc)}"
}

# The suite and the fuzz targets share one instrumented build. The Qt parts
# stay out of it: their tests run in ./test.sh, and what they drive is the
# core that the other tests run here under the sanitizers.
# Line tables are all a sanitizer report needs, and -O1 is what the
# sanitizers are made for; clang compiles an instrumented unit so in a third
# to a half of the time gcc takes at -O2 -g.
# Each test program runs as shards of its tests (a process's start-up under
# the sanitizers costs more than most tests); four shards a processor keep
# the processors busy while shards wait.
address_shards() {
    local n=$(( $(nproc) * 4 ))
    [ "$n" -ge 8 ] || n=8
    echo "$n"
}

configure_address() {
    local dir="build-asan" light_flags="-O1 -gline-tables-only -DNDEBUG"
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_FLAGS_RELWITHDEBINFO="$light_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$light_flags" \
            -DSANITIZE="address;undefined" -DFUZZ=ON -DBUILD_GUI=OFF -DBUILD_BENCH=OFF \
            -DTEST_SHARDS="$(address_shards)" >/dev/null
    elif ! grep -q '^FUZZ:BOOL=ON' "$dir/CMakeCache.txt"; then
        echo "sanitize.sh: $dir/ was configured without the fuzz targets (an older gcc build); remove it" >&2
        exit 1
    else
        cmake -S . -B "$dir" -DTEST_SHARDS="$(address_shards)" >/dev/null
    fi
    cmake --build "$dir" -j "${PELMR_BUILD_JOBS:-$(nproc)}"
}

case "$mode" in
address)
    # The leak check does not follow the dynamic TLS of libraries loaded
    # and unloaded at run time (Samba's modules, loaded by a share listing):
    # its walk of their blocks at exit reads freed entries and ends the
    # program with "Tracer caught signal 11". Memory held only through such
    # TLS is not ours to find leaks in.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:intercept_tls_get_addr=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
    step "address and undefined build" configure_address
    # The browser runs stay out unless GTEST_FILTER asks for them: their
    # requests are the ones the HTTP tests make here, and a headless
    # chromium beside each instrumented server is most of this run's
    # processor time on a small machine (./test.sh runs them).
    step "suite under address and undefined" env PELMR_BUILD_DIR=build-asan \
        GTEST_FILTER="${GTEST_FILTER:--*Browser*}" \
        PELMR_TEST_JOBS="${PELMR_TEST_JOBS:-$(nproc)}" ./test.sh "$@"
    step "fuzz runs" env PELMR_FUZZ_BUILD="$root/build-asan" tests/fuzz/run.sh --total "${PELMR_FUZZ_SECONDS:-120}"
    ;;
thread)
    # Only our code is instrumented. Qt's thread pool (painting, image
    # conversion), Pango's font-matching thread and GLib hand data between
    # their own threads under futex-based locks the sanitizer cannot see, so
    # the memory and allocator calls those libraries make are not tracked
    # (ignore_noninstrumented_modules); every access our own code makes,
    # including its calls into libc, still is. A test that runs a program
    # through QProcess forks the threaded test program; the child only execs
    # (die_after_fork=0). The pelmrs runs (Pelmrs) start the instrumented
    # server as its own process under these options: a race in its start,
    # its signal wait or its stop ends it with the sanitizer's exit code and
    # the report on its output, which fails the test that started it.
    # Reports about libraries we do not build that are no fault of ours are
    # left out by tests/tsan.supp, each with its reason.
    tsan_options="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0"
    tsan_options+=":suppressions=$root/tests/tsan.supp:print_suppressions=0"
    export TSAN_OPTIONS="${TSAN_OPTIONS:-$tsan_options}"
    step "thread build" configure build-tsan thread
    threaded='Web|Http|AgentMisses|AgentGate|DupManager|DupReportConcurrentSave|FileProcessor|FileScanner|IoRing|Hash|Action|Classif|ThreadObj|ProgressObj|JobProgress|SCA_Sync|SCA_ReportTest|Queue|ProcessLog|Pelimor|korvetgui|TaskManager|SearchTask|TaskState|Schedule|BatchTest|BatchSettle|FinishedSearch|RemovalTest|RemovalReport|RemovalUnseenChange|PageAllocator|Agent|AgentReports|AgentRefused|AgentSettings|AgentLongPaths|ControllerRun|DebugLog|NotificationModes|TaskLogs|SearchErrors|SmtpClient|SpaceMon|SystemMonitor|NetShare|DupReportLoader|DupTest|Scout|Pelmrs|ResultsWindow|FiveClients|WebCommandsThread|pelmrc_|SwitchedToFullSpeed'
    step "threaded suites under thread" env PELMR_BUILD_DIR=build-tsan ./test.sh -R "$threaded" "$@"
    ;;
*)
    echo "usage: tests/sanitize.sh [address|thread] [ctest arguments]" >&2
    exit 2
    ;;
esac
