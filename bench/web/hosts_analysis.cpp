// The hosts analysis page over an index of 10,000 entries against the copy
// AddReportView alone makes of the same index in this process.
#include "WebBench.h"

#include "BenchReportIndex.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportView.h"
#include "SCA_DupReportViewTable.h"
#include "SPP_Config.h"

#include <cstdio>
#include <cstdlib>

namespace web_bench {

// The hosts analysis page over an index of 10,000 entries (100 hosts x 10
// inputs, ten reports each), against the copy AddReportView alone makes
// of the same index in this process.
void RunHostsAnalysis(const fs::path& root)
{
    fs::path home;
    if (!PrepareHome(root, 1, &home)) {
        std::printf("hosts analysis: cannot write the configuration\n");
        return;
    }
    double alone = 0;
    {
        setenv("PELMR_HOME", home.c_str(), 1);
        SPP_Config config;
        SCA_ULONG error = 0;
        config.Init("pelmr", &error);
        config.LoadConfig(&error);
        SCA_DupConfigUser user(&config, nullptr);
        user.Init(&config, nullptr);
        user.LoadOrCreateConfig(&config);
        SCA_DupReportManager store(&config, &user, nullptr);
        store.Init();
        FillBenchReportIndex(store.GetReportIndex(), 10000);
        if (!store.GetReportIndex()->Save()) {
            std::printf("hosts analysis: cannot save the index\n");
            return;
        }
        SCA_DupReportViewTable views(&store);
        alone = Best(5, [&] {
            SCA_DupReportView* view = nullptr;
            auto t0 = Clock::now();
            views.AddReportView(0, 0, 0, 0, "", &view);
            double ms = Ms(Clock::now() - t0);
            if (view)
                views.DeleteReportView(view->GetViewId());
            return ms;
        });
    }
    Daemon daemon;
    if (!daemon.Start(home, root / "server-analysis.out"))
        return;
    Client client(daemon.webPort, "127.0.0.203");
    client.SetTimeout(600);
    if (!client.Login()) {
        std::printf("hosts analysis: login refused\n");
        daemon.Stop();
        return;
    }
    std::string token = FormToken(client, "view_reports?rm=0");
    std::string body;
    std::size_t hosts = 0;
    double page = Best(5, [&] {
        body.clear();
        auto t0 = Clock::now();
        client.Post("analyze_reports", "token=" + token + "&reports_mode=0&filter_active=0&reports_analysis_type=0",
                    &body);
        return Ms(Clock::now() - t0);
    });
    for (std::size_t at = body.find("name='selected_hosts'"); at != std::string::npos;
         at = body.find("name='selected_hosts'", at + 1))
        ++hosts;
    const double limit = 3 * alone + 100;
    std::printf("hosts analysis over 10,000 index entries: the page %.1f ms (%zu host rows, %zu bytes), "
                "AddReportView alone %.1f ms: limit 3 x + 100 ms = %.1f ms: %s\n",
                page, hosts, body.size(), alone, limit, page <= limit ? "within" : "OVER");
    daemon.Stop();
}

} // namespace web_bench
