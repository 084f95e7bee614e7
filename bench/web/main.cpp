// The web interface of a real "pelmrs -console" over HTTPS on 127.0.0.1, as
// its browsers load it; one program, a source file per benchmark in this
// folder, each saying at its top what it measures. Prints, with the load average they were taken under:
//   - 20 logged-in clients, each loading the status page and then polling
//     the "commands" feed once a second, with 100 and with 1,000 commands:
//     the polls' median and 99th percentile, and the median of a 1 KiB
//     style sheet fetched by the same clients in the same run (the ratio);
//   - a 1 GiB report file downloaded through "reports/<name>" with a
//     session: MB/s and the server's resident memory growth;
//   - with 200 idle connections open, the time a feed takes to be answered;
//   - the report pages on a 1,000,000-file report (BenchReportShape.h):
//     the results view unfiltered and with a one-category mode-100 filter
//     against the filter pass alone, a 100,000-file set's page (time, and
//     the server's memory growth against the page's size), and a save in
//     each format against the report writer alone, with the status page's
//     99th percentile meanwhile against idle.
//   - the command pages: 20 clients posting edits that save (an input added
//     and deleted again) to a configuration of 1,000 commands, each answer
//     against a bare SaveConfig of that configuration (bound 1.5x + 5 ms;
//     also its reading and writing halves apart), and the status page's
//     99th percentile meanwhile against its idle one (bound 2x), both asked
//     by one client on one kept connection every 50 ms, with the part until
//     the answer's first byte; "get_jobs_status" with 100 jobs (median
//     bound 5 ms); a
//     rule tree of 500 rules nested 8 deep: its list page and the top-level
//     Save (bound 20 ms each).
//   - the settings pages with 1,000 commands: a backup against a bare save
//     of the configuration, a restore against loading, reading and saving
//     it alone; the server's memory around a refused upload of 32 MiB of
//     random bytes; a restart from its page until the web server answers
//     again; the message console holding 500 messages.
//   - the lock-out attacks, each for --seconds (at most 20) against one
//     legitimate client (its own address, logged in, loading the status page
//     back to back): none, slow bodies (64 connections from 4 addresses
//     declaring a 1 MB form and sending a byte a second, reopened when
//     closed), unauthenticated 32 MiB uploads (16 senders from 4
//     addresses), login guessing (16 guessers from 4 addresses): the
//     client's pages served per second and failed, its login, and the
//     server's resident memory and peak meanwhile;
//   - the attacks on the places, each for --seconds (10 to 60) against two
//     clients coming once a second on a new connection, one from an address
//     that logged in before, one from a new address each time: slow readers
//     from 5 IPv4 addresses and from one IPv6 /64, wrong system passwords
//     with a 2 s failure delay from 80 posters on fresh addresses, floods of
//     300 connections a second (and 200), silent or sending one byte, from
//     rotating IPv4 addresses, from one IPv6 /64 and from one IPv6 /48 with
//     a new /64 for each, and floods of connections that end their TLS
//     handshake and then idle, 100, 150 and 300 a second from rotating IPv4
//     addresses, 150 and 300 from many /48s of one IPv6 /24 and from 800
//     link-local addresses of one LAN host: the share of each client's
//     tries served and the server's peak memory, beside the run without an
//     attack;
//   - password guessing from a fresh address for every try (rotating IPv4,
//     one IPv6 /64): the guesses checked, and the share of the owner's logins (from the
//     address it logged in from before) and a newcomer's that were served.
//   - six floods of 1 MiB form bodies on one server (64 senders, 16 s each
//     in a full run): its resident size at rest before, at the end of and
//     after each flood, and after the last (body_floods.cpp).
//
// Usage: bench_web [--seconds N] [--clients N] [--reports-only 1] [--command-pages 1] [--settings-only 1]
//                  [--analysis-only 1] [--save-formats L] [--save-only N] [--lockout-only 1|2]
//                  [--places TEXT] [--body-floods N]
//   --seconds  how long the clients poll, per command count (default 60)
//   --clients  how many clients poll (default 20)
//   --reports-only 1   only the report pages' figures
//   --command-pages 1  only the command pages' figures
//   --settings-only 1  only the settings pages' figures
//   --analysis-only 1  only the hosts analysis over 10,000 index entries
//   --save-formats L   with the report pages, save_report only in the formats of L (e.g. 6,0)
//   --save-only N      only N bare saves of 1,000 commands, their reading and writing apart (to profile)
//   --lockout-only 1   only the lock-out attacks' figures
//   --lockout-only 2   only the attacks on the places
//   --places TEXT      of the attacks on the places, only those whose name holds TEXT
//                      (e.g. "idle-after-handshake"; the run without an attack always comes first)
//   --body-floods N    only the six body floods, N seconds each (10 to 90)
// PELMR_BENCH_SERVER names another pelmrs to start (a kept build to compare).
// Run it under `taskset -c 2-7` on a shared machine. It makes its own data
// root under /tmp (PELMR_HOME), starts pelmrs from the build tree, and
// removes the root at the end.
//
// Each client keeps its own connection (as a browser does) from its own
// loopback source address (127.0.0.x), since the server takes a limited
// number of connections per peer address.
#include "BenchReportIndex.h"
#include "WebBench.h"

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace web_bench;

int main(int argc, char** argv)
{
    int seconds = 60;
    int clients = 20;
    int reportsOnly = 0;
    int commandPagesOnly = 0;
    int settingsOnly = 0;
    int analysisOnly = 0;
    int saveOnly = 0;
    int lockoutOnly = 0;
    int floodSeconds = 0;
    // The save_report formats to measure, comma-separated ("" for all).
    std::string saveFormats;
    // The attacks on the places to run, by a part of their name ("" for all).
    std::string places;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--command-pages") == 0)
            commandPagesOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--settings-only") == 0)
            settingsOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--reports-only") == 0)
            reportsOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--analysis-only") == 0)
            analysisOnly = reportsOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--save-formats") == 0)
            saveFormats = argv[i + 1];
        else if (std::strcmp(argv[i], "--save-only") == 0)
            saveOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--lockout-only") == 0)
            lockoutOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--body-floods") == 0)
            floodSeconds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--places") == 0)
            places = argv[i + 1];
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--clients") == 0)
            clients = std::clamp(std::atoi(argv[i + 1]), 1, 200);
    }
    signal(SIGPIPE, SIG_IGN);
    // A line per figure as soon as it is taken, also when the run is cut.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    char pattern[] = "/tmp/bench-web-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    fs::path root = pattern;
    int rc = 0;
    if (saveOnly > 0) {
        fs::path home;
        rc = PrepareHome(root / "saves", 1000, &home) ? 0 : 1;
        double read = 0, write = 0, keptRead = 0;
        double bare = rc ? -1 : BareSaveMs(home, &read, &write, saveOnly, &keptRead);
        std::printf("bare SaveConfig, 1,000 commands, %d saves: median %.2f ms; the reading %.2f ms, writing it to "
                    "the file %.2f ms (medians); a web save's reading with the records kept, one command changed: "
                    "%.2f ms; load average %.1f\n",
                    saveOnly, bare, read, write, keptRead, LoadAverage());
        std::error_code ec;
        fs::remove_all(root, ec);
        curl_global_cleanup();
        return rc;
    }
    if (floodSeconds > 0) {
        RunBodyFloods(root, floodSeconds);
        std::error_code ec;
        fs::remove_all(root, ec);
        curl_global_cleanup();
        return 0;
    }
    if (lockoutOnly) {
        if (lockoutOnly != 2)
            RunLockout(root, seconds);
        RunPlaceAttacks(root, seconds, places);
        std::error_code ec;
        fs::remove_all(root, ec);
        curl_global_cleanup();
        return 0;
    }
    for (long commands : {100L, 1000L}) {
        if (reportsOnly || commandPagesOnly)
            break;
        if (settingsOnly && commands != 1000)
            continue;
        fs::path home;
        if (!PrepareHome(root, commands, &home)) {
            std::fprintf(stderr, "cannot write the configuration for %ld commands\n", commands);
            rc = 1;
            break;
        }
        Daemon daemon;
        if (!daemon.Start(home, root / ("server-" + std::to_string(commands) + ".out"))) {
            rc = 1;
            break;
        }
        if (!settingsOnly)
            RunPolls(daemon, commands, clients, seconds);
        if (commands == 1000)
            RunSettings(root, home, daemon);
        if (commands == 100) {
            std::printf("task manager held: not measured; its pass hook (SetPassHook) is a call inside the "
                        "server's own process and no client or control-port request can hold it\n");
            std::fflush(stdout);
            RunDownload(home, daemon);
            RunIdle(daemon);
        }
        daemon.Stop();
    }
    if (rc == 0 && !commandPagesOnly && !settingsOnly && !analysisOnly)
        RunReportPages(root, saveFormats);
    if (rc == 0 && !commandPagesOnly && !settingsOnly)
        RunHostsAnalysis(root);
    if (rc == 0 && !reportsOnly && !settingsOnly) {
        RunEdits(root, clients, seconds);
        RunJobsAndRules(root);
    }
    if (rc == 0 && !reportsOnly && !settingsOnly && !commandPagesOnly) {
        RunLockout(root, seconds);
        RunPlaceAttacks(root, seconds);
        RunBodyFloods(root, 16);
    }
    std::printf("taken on a shared, loaded machine: load average %.1f\n", LoadAverage());
    std::error_code ec;
    fs::remove_all(root, ec);
    curl_global_cleanup();
    return rc;
}
