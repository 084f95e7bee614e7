// bench_server start [--runs N]
//
// The pelmrs program from exec to its first TLS connection (and login, where
// the server answers it): a first start, and one over 1,000 commands and
// 1,000 indexed reports.
#include "ServerBench.h"

#include "BenchReportShape.h"
#include "SCA_DupCommand.h"
#include "SCA_DupReport.h"
#include "SPP_Product.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace server_bench {

namespace {

// A data root holding commands and indexed reports, made as the server
// would make them.
bool FillDataRoot(const fs::path& home, int commands, int reports)
{
    // Must come before the configuration is set up: the home directory is passed to it in no other
    // way. The variable stays set in this process afterwards.
    setenv("PELMR_HOME", home.c_str(), 1);
    SPP_Config config(SPP_PRODUCT_SERVER);
    SCA_ULONG err = 0;
    if (!config.Init("pelmr", &err) || !config.LoadConfig(&err))
        return false;
    SCA_DupConfigUser user(&config, nullptr);
    if (!user.Init(&config, nullptr) || !user.LoadOrCreateConfig(&config, &err))
        return false;
    for (int i = 0; i < commands; ++i) {
        SCA_DupCommand command(&user);
        command.SetName(("command " + std::to_string(i)).c_str());
        command.AddInputDir(("/srv/data/" + std::to_string(i)).c_str());
        SCA_ULONG id = SCA_NONE;
        if (!user.GetCommandList()->AddCommand(&command, &id))
            return false;
    }
    // Twice the number of reports about to be added, 2000 for 1000, so that the limit on report
    // files is not reached while filling.
    user.SetMaxReportFiles(SCA_ULONG(reports) * 2);
    // The measured server is another process and sees only what is on disk, so the commands have
    // to be saved, not just added to the list in memory.
    if (!user.SaveConfig(&err))
        return false;
    SCA_DupReportManager manager(&config, &user, nullptr);
    if (!manager.Init())
        return false;
    for (int i = 0; i < reports; ++i) {
        std::size_t bytes = 0;
        SCA_DupReport* report = BuildBenchReport(10, &bytes);
        SCA_ULONG id = SCA_NONE;
        // If no report could be built, AddReport is not called. The report still belongs to this
        // function after the call and is deleted on success and failure alike.
        bool ok = report && manager.AddReport(nullptr, report, &id, nullptr);
        delete report;
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// Each run starts the server twice, first on an empty home and then on the filled one, so both
// kinds meet similar machine conditions. The filled home is prepared once, outside the timed part,
// and serves all runs.
int RunStart(int runs)
{
    fs::path root = fs::temp_directory_path() / ("bench_server_start_" + std::to_string(getpid()));
    fs::create_directories(root);
    fs::path filled = root / "filled";
    auto prepStart = Clock::now();
    if (!FillDataRoot(filled, 1000, 1000)) {
        std::printf("cannot prepare the data root with 1,000 commands and reports\n");
        return 1;
    }
    std::printf("prepared 1,000 commands and 1,000 indexed reports in %.1f s\n", Ms(Clock::now() - prepStart) / 1000);
    Samples first, full, firstLogin, fullLogin;
    for (int run = 0; run < runs; ++run) {
        for (int kind = 0; kind < 2; ++kind) {
            // A first start needs a directory no server has used, hence one per run; the filled
            // home is the same each time.
            fs::path home = kind == 0 ? root / ("first" + std::to_string(run)) : filled;
            int port = FreePort();
            // Taken before the process is created, so that creating it and loading the program
            // count as well.
            auto t0 = Clock::now();
            pid_t pid = StartServer(home, port);
            // The number gives each start a client directory of its own: run 3 uses client6 for
            // the first start and client7 for the filled one.
            FirstContact c = WaitForFirstContact(t0, port, root / ("client" + std::to_string(run * 2 + kind)));
            // The server is stopped before the next one starts, so that two never share the filled
            // home or compete for the processor.
            StopServerProcess(pid);
            (kind == 0 ? first : full).ms.push_back(c.connectMs);
            // A negative time means there was no login. It is left out, so the login figures can
            // rest on fewer samples than the connection figures.
            if (c.loginMs >= 0)
                (kind == 0 ? firstLogin : fullLogin).ms.push_back(c.loginMs);
        }
    }
    std::printf("exec to first TLS connection, first start: median %.0f ms, max %.0f ms (target 1000 ms)\n",
                first.Percentile(0.5), first.Max());
    std::printf("exec to first TLS connection, 1,000 commands + 1,000 reports: median %.0f ms, max %.0f ms (target "
                "1500 ms)\n",
                full.Percentile(0.5), full.Max());
    if (firstLogin.ms.empty())
        std::printf("login: the server did not accept the login, so the figures end at the TLS connection\n");
    else
        std::printf("exec to first login: first start median %.0f ms; filled median %.0f ms\n",
                    firstLogin.Percentile(0.5), fullLogin.Percentile(0.5));
    return Finish(root);
}

} // namespace server_bench
