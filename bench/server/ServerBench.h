// What several of the server's benchmarks share: timing and samples, the
// controller's parts in this process, the pelmrs program in a child process,
// and a process's CPU and wake-up counters. The benchmarks themselves are
// declared at the end, one per source file of this folder.
#pragma once

#include "SCA_PelimorCtrl.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <sys/types.h>
#include <vector>

class SCA_SpaceMonList;

namespace server_bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d);

// The machine's load average over the last minute, printed with the figures.
double LoadAverage();

// A new directory named prefix and six random characters; empty on a failure.
fs::path MakeTempRoot(const char* prefix);

struct Samples {
    std::vector<double> ms;
    double Percentile(double p)
    {
        if (ms.empty())
            return 0;
        std::sort(ms.begin(), ms.end());
        size_t i = std::min(ms.size() - 1, size_t(p * double(ms.size() - 1) + 0.5));
        return ms[i];
    }
    double Max() { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// The controller's parts (configurations, report store, task manager) in
// this process, in a data root under the given directory.
struct Server {
    fs::path home;
    SCA_PelimorCtrl* ctrl = nullptr;

    bool Open(const fs::path& root);
    // A command searching dir; its id.
    SCA_ULONG AddCommand(const fs::path& dir, SCA_ULONG maxSets);
    // Starts a search of the command; its task id, SCA_NONE on a failure.
    SCA_ULONG Start(SCA_ULONG commandId);
    // 0 running, 1 finishing, 2 done.
    int Phase(SCA_ULONG taskId);
};

// Opens the server's parts in a new root under /tmp; that root, or empty
// when there is none or the parts cannot start (which it prints).
fs::path OpenInTempRoot(Server* server);

// The end of a benchmark that worked in root: the machine's load printed,
// the server's parts (where there are any) ended, and root removed. 0, the
// program's exit code.
int Finish(const fs::path& root, Server* server = nullptr);

// A tree of files/2 pairs of equal small files, 500 pairs a directory.
int MakePairs(const fs::path& tree, long files);

// --- The pelmrs program.

// A loopback port free at the moment of the call.
int FreePort();
bool PortAnswers(int port);
// Service mode, as systemd starts it, in the data root home, its web
// server on a free port of its own (LastWebPort).
pid_t StartServer(const fs::path& home, int port);
// The web server's port of the server StartServer started last.
int LastWebPort();
// SIGTERM to exit; the milliseconds it took.
double StopServerProcess(pid_t pid);

// Connects with the real client (its own data root, so a new certificate is
// pinned each time) until the TLS handshake succeeds; then logs in. The time
// to the connection and to the login (negative when the server did not
// accept it).
struct FirstContact {
    double connectMs = -1;
    double loginMs = -1;
};

FirstContact WaitForFirstContact(Clock::time_point t0, int port, const fs::path& clientHome);

// The controller's body on a thread of this process, as the console runs it.
struct InProcessServer {
    SCA_PelimorCtrl ctrl;
    std::future<int> run;

    bool Start(const fs::path& home);
};

// CPU ticks and context switches (the thread's wake-ups) of a process.
struct ProcessCounters {
    double cpuSeconds = 0;
    long switches = 0;
};

ProcessCounters ReadCounters(pid_t pid);

// Adds count enabled monitors of new directories under root, read each
// second, whose one action never fires (free space below 0 bytes): only
// their readings cost.
void AddReadingMonitors(SCA_SpaceMonList* list, const fs::path& root, int count);

// --- The benchmarks; each returns the program's exit code.

int RunReport(long files, const char* keptTree);
int RunMemory(const fs::path& tree, int runs);
int RunStart(int runs);
int RunStop(const char* tree);
int RunRestart(int runs);
int RunAttack(int sockets, long files, int floodSeconds, int reportMiB, bool floodsOnly, const std::string& shapes);
// Part of the attack benchmark: floods of new connections, places held by
// logins, the largest requests of the densest entries; the share of a
// legitimate client's tries served under each, for `seconds` each.
void RunPlaceAttacks(pid_t pid, int port, const fs::path& clientHome, int seconds);
// The new-connection floods of RunPlaceAttacks alone, with the control (no
// flood) first and the insider (one account's greeted connections from many
// addresses) last; shapes, when not empty, keeps only those whose
// description holds it.
void RunFloodAttacks(pid_t pid, int port, const fs::path& clientHome, int seconds, const std::string& shapes);
// Part of the attack benchmark (attack_logins.cpp): guessing at the control
// port from many hosts, for the given seconds per kind of host.
void RunLoginGuessing(int seconds);
int RunIdle(int seconds);
int RunStatus(int clients, int seconds, const char* tree);
// The server end of the status benchmark, run by it as a child process.
int ServeStatus(long commands);
int RunMail(int runs);
int RunMonitors(double seconds);

} // namespace server_bench
