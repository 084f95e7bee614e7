// The server's benchmarks, one program: bench_server NAME [ARGUMENTS].
//
// Each benchmark is a source file of this folder named after it, which says
// at its top what it measures; the table below gives each one's arguments,
// their defaults and its usage line. They run the real controller parts
// (configurations, report store, task manager) in a temporary data root, or
// the pelmrs program itself. The machine is shared: the figures are printed
// with the load average they were taken under.
#include "ServerBench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace server_bench;

// The command line after the benchmark's name: its positional arguments,
// then "--name value" options, where the last one given counts.
class Args {
public:
    Args(int argc, char** argv, int positionals) : m_argc(argc), m_argv(argv), m_positionals(positionals) {}

    // The index-th positional argument, null when there is none.
    const char* Positional(int index) const { return 2 + index < m_argc ? m_argv[2 + index] : nullptr; }

    const char* Text(const char* name) const
    {
        const char* value = nullptr;
        for (int i = 2 + m_positionals; i + 1 < m_argc; ++i)
            if (std::strcmp(m_argv[i], name) == 0)
                value = m_argv[i + 1];
        return value;
    }
    int Int(const char* name, int fallback) const
    {
        const char* value = Text(name);
        return value ? std::atoi(value) : fallback;
    }
    long Long(const char* name, long fallback) const
    {
        const char* value = Text(name);
        return value ? std::atol(value) : fallback;
    }
    double Real(const char* name, double fallback) const
    {
        const char* value = Text(name);
        return value ? std::atof(value) : fallback;
    }

private:
    int m_argc;
    char** m_argv;
    int m_positionals;
};

struct Benchmark {
    const char* name;
    // Positional arguments it needs; without them the usage is printed.
    int positionals;
    int (*run)(const Args& args);
    // Null for a benchmark the usage does not list.
    const char* usage;
};

const Benchmark kBenchmarks[] = {
    {"report", 0, [](const Args& a) { return RunReport(a.Long("--files", 1000000), a.Text("--tree")); },
     "report [--files N] [--tree DIR]"},
    {"memory", 1, [](const Args& a) { return RunMemory(a.Positional(0), a.Int("--runs", 10)); },
     "memory TREE [--runs N]"},
    {"start", 0, [](const Args& a) { return RunStart(a.Int("--runs", 5)); }, "start [--runs N]"},
    {"stop", 0, [](const Args& a) { return RunStop(a.Positional(0)); }, "stop [TREE]"},
    {"restart", 0, [](const Args& a) { return RunRestart(a.Int("--runs", 3)); }, "restart [--runs N]"},
    {"attack", 0,
     [](const Args& a) {
         return RunAttack(a.Int("--sockets", 500), a.Int("--files", 100000), a.Int("--flood-seconds", 10),
                          a.Int("--report-mib", 0), a.Int("--floods-only", 0) != 0,
                          a.Text("--shapes") ? a.Text("--shapes") : "");
     },
     nullptr},
    {"idle", 0, [](const Args& a) { return RunIdle(a.Int("--seconds", 60)); }, "idle [--seconds N]"},
    {"status", 0,
     [](const Args& a) { return RunStatus(a.Int("--clients", 20), a.Int("--seconds", 60), a.Text("--tree")); },
     "status [--clients N] [--seconds S] [--tree DIR]"},
    // The status benchmark's server end, which it starts as its child.
    {"status-server", 1, [](const Args& a) { return ServeStatus(std::atol(a.Positional(0))); }, nullptr},
    {"mail", 0, [](const Args& a) { return RunMail(a.Int("--runs", 10)); }, "mail [--runs N]"},
    {"monitors", 0, [](const Args& a) { return RunMonitors(a.Real("--seconds", 20)); }, "monitors [--seconds N]"},
};

void PrintUsage()
{
    const char* lead = "usage: ";
    for (const Benchmark& b : kBenchmarks) {
        if (!b.usage)
            continue;
        std::fprintf(stderr, "%sbench_server %s\n", lead, b.usage);
        lead = "       ";
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The heap policy every program of the system starts with.
    if (!SCA_InitSystem(SCA_NONE))
        return 1;
    // The probes ask for results of a running task on purpose; only errors
    // other than that refusal are shown.
    SCA_SetErrorCallback(
        [](tagSCA_ERROR_DESCR* d, void*) {
            if (d->level >= SCA_LEVEL_ERROR && d->text && !std::strstr(d->text, "is not ready"))
                std::fprintf(stderr, "ERR %s\n", d->text);
            return 1;
        },
        nullptr);
    for (const Benchmark& b : kBenchmarks)
        if (argc >= 2 + b.positionals && std::strcmp(argv[1], b.name) == 0)
            return b.run(Args(argc, argv, b.positionals));
    PrintUsage();
    return 2;
}
