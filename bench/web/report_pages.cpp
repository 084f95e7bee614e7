// The report pages on a 1,000,000-file report (BenchReportShape.h): the
// results view unfiltered and with a one-category mode-100 filter against
// the filter pass alone, a 100,000-file set's page (time, and the server's
// memory growth against the page's size), and a save in each format against
// the report writer alone, with the status page's 99th percentile meanwhile
// against idle.
#include "WebBench.h"

#include "BenchReportShape.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupFilter.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReporter.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SPP_Config.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace web_bench {

namespace {

// Stores the two reports the pages work on into the data root before the
// server starts: 1,000,000 files in sets of 2 to 4, and one set of 100,000.
bool StoreReports(const fs::path& home, SCA_ULONG* bigId, SCA_ULONG* setId)
{
    // Set before the configuration object is created, since this process and the server must work
    // on the same data root.
    setenv("PELMR_HOME", home.c_str(), 1);
    SPP_Config config;
    SCA_ULONG error = 0;
    if (!config.Init("pelmr", &error) || !config.LoadConfig(&error))
        return false;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_ConfigObj params("Params");
    if (!user.Init(&config, nullptr) || !user.LoadOrCreateConfig(&config))
        return false;
    SCA_DupReportManager store(&config, &user, &params);
    if (!store.Init())
        return false;
    std::size_t bytes = 0;
    std::unique_ptr<SCA_DupReport> big(BuildBenchReport(1000000, &bytes));
    if (!big || !store.AddReportEx(0, big.get(), bigId))
        return false;
    // Built by hand because the bench builder above makes only small sets; here one set holds all
    // the files, so its page is as long as the report allows.
    std::unique_ptr<SCA_DupReport> one(new SCA_DupReport(nullptr, nullptr, nullptr));
    SCA_DupSet* set = nullptr;
    if (!one->AddSet(&set))
        return false;
    set->SetFileSize(4096);
    char name[96];
    for (SCA_ULONG i = 0; i < 100000; ++i) {
        SCA_DupFile* f = nullptr;
        set->AddFile(SCA_NONE, &f);
        std::snprintf(name, sizeof(name), "IMG_%07u copy.jpg", i);
        f->SetName(name);
        f->SetFileSize(4096);
        // Dates rise by one unit per file, so no two files share one.
        f->SetModificationDate(131000000000000000ull + i);
        // The division puts ten files in each folder: files 0 to 9 go to album 00000 and file
        // 99,999 to album 09999, which makes 10,000 distinct paths.
        std::snprintf(name, sizeof(name), "/home/user/photos/album %05u", i / 10);
        f->SetPathId(one->GetPathHash()->GetPathId(name));
    }
    // Counts every file but one, as one copy is not waste: 4096 x 99,999 = 409,595,904 bytes.
    set->SetDiskSpace(4096ull * 99999);
    return store.AddReportEx(0, one.get(), setId) != 0;
}

// The in-process baselines over the stored big report: the one-category
// filter pass alone, and the writer alone per format (seconds).
struct Baselines {
    // Stays 0 when the report cannot be loaded.
    double filter = 0;
    // Format number and seconds, in the order of the formats asked for. The save loop in
    // RunReportPages walks this list, so an empty one means no save is measured.
    std::vector<std::pair<SCA_ULONG, double>> writers;
};

// Opens the data root again and reads the big report back from the store, so the baselines work on
// the same stored data as the server. The caller runs it before starting the server, so the two do
// not compete for the machine.
Baselines MeasureBaselines(const fs::path& home, SCA_ULONG bigId, const std::vector<SCA_ULONG>& formats)
{
    Baselines b;
    setenv("PELMR_HOME", home.c_str(), 1);
    SPP_Config config;
    SCA_ULONG error = 0;
    config.Init("pelmr", &error);
    config.LoadConfig(&error);
    SCA_DupConfigUser user(&config, nullptr);
    SCA_ConfigObj params("Params");
    user.Init(&config, nullptr);
    user.LoadOrCreateConfig(&config);
    SCA_DupReportManager store(&config, &user, &params);
    store.Init();
    SCA_DupReport report(&config, &user, &params);
    if (!store.LoadReport(0, bigId, &report, nullptr))
        return b;
    SCA_SearchRuleList rules;
    SCA_SearchRuleFactory factory(&user, 1);
    SCA_SearchRule* rule = nullptr;
    rules.SetRuleLogic(0);
    // The cast below is unchecked: rule type 6 and SCA_SearchRuleExt must stay a matching pair.
    if (rules.AddRule(&factory, 6, &rule, SCA_NONE, SCA_NONE) && rule)
        static_cast<SCA_SearchRuleExt*>(rule)->SetExtData("JPG");
    rules.Init(&config, &user, &params);
    b.filter = Best(3, [&] {
        // A new filter for each run, built before the clock starts, so only the pass itself is
        // timed.
        SCA_DupFilter filter(&config, &user, &params);
        auto t0 = Clock::now();
        filter.DoFilter(&report, &rules);
        return Ms(Clock::now() - t0) / 1000;
    });
    for (SCA_ULONG format : formats) {
        fs::path out = home / ("baseline." + std::to_string(format));
        SCA_DupReporter reporter(&config, &user, &params);
        auto t0 = Clock::now();
        // The export goes on after StartExport returns, and status 11 is taken as still running.
        // The 5 ms sleep can add about that much to the measured time.
        if (reporter.StartExport(&report, format, 5, out.c_str()))
            while (reporter.GetProcessStatus() == 11)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        b.writers.emplace_back(format, Ms(Clock::now() - t0) / 1000);
        // Removed after timing, so the exports of a million files do not pile up in the data root
        // that the server will use.
        fs::remove(out);
    }
    return b;
}

} // namespace

// Works in a fixed order: store the reports, time the baselines, start the server, then measure
// the view, the filter, the large set and the saves. saveFormats is a comma-separated list of
// format numbers, and empty means all of them.
void RunReportPages(const fs::path& root, const std::string& saveFormats)
{
    fs::path home;
    SCA_ULONG bigId = 0, setId = 0;
    // StoreReports needs the home that PrepareHome fills in, so the order of the two calls
    // matters.
    if (!PrepareHome(root, 0, &home) || !StoreReports(home, &bigId, &setId)) {
        std::printf("report pages: cannot store the reports\n");
        return;
    }
    std::vector<SCA_ULONG> formats{6, 0, 14, 9, 1, 2, 5, 3};
    if (!saveFormats.empty()) {
        std::set<SCA_ULONG> chosen;
        std::stringstream list(saveFormats);
        for (std::string one; std::getline(list, one, ',');)
            chosen.insert(static_cast<SCA_ULONG>(std::strtoul(one.c_str(), nullptr, 10)));
        // Keeps the built-in order and ignores unknown numbers: "3,77,6" leaves 6, then 3. An
        // entry that is not a number reads as 0 and so selects format 0.
        std::erase_if(formats, [&](SCA_ULONG f) { return !chosen.count(f); });
    }
    Baselines base = MeasureBaselines(home, bigId, formats);
    std::printf("baselines: filter pass %.3f s;", base.filter);
    for (const auto& [format, alone] : base.writers)
        std::printf(" writer %u %.2f s;", format, alone);
    std::printf("\n");
    Daemon daemon;
    if (!daemon.Start(home, root / "server-reports.out"))
        return;
    Client client(daemon.webPort, "127.0.0.201");
    client.SetTimeout(600);
    if (!client.Login()) {
        std::printf("report pages: login refused\n");
        daemon.Stop();
        return;
    }
    std::string view = "view_report?rid=" + std::to_string(bigId) + "&rm=0";
    std::string body;
    client.Get(view, &body); // loads the report into the store
    double plain = Best(3, [&] {
        // Emptied outside the timed part, so the rows counted below can only come from the last
        // run.
        body.clear();
        auto t0 = Clock::now();
        client.Get(view, &body);
        return Ms(Clock::now() - t0) / 1000;
    });
    std::size_t rows = 0;
    // Takes each link to a set page as one row. Searching on from at + 1 steps past the match,
    // without which the loop would find the same link forever.
    for (std::size_t at = body.find("view_dup_set?"); at != std::string::npos; at = body.find("view_dup_set?", at + 1))
        ++rows;
    std::printf("view_report, 1,000,000 files unfiltered: %.3f s, %zu rows\n", plain, rows);
    // One token serves all the filter posts below, so it has to stay valid over several
    // submissions.
    std::string token = FormToken(client, view);
    double filtered = Best(3, [&] {
        body.clear();
        auto t0 = Clock::now();
        client.Post(view, "token=" + token + "&submit_mode=0&filter_mode=100&filters=JPG%20Files", &body);
        return Ms(Clock::now() - t0) / 1000;
    });
    rows = 0;
    for (std::size_t at = body.find("view_dup_set?"); at != std::string::npos; at = body.find("view_dup_set?", at + 1))
        ++rows;
    // Shows whether the server really applied the filter; without it a quick unfiltered answer
    // could pass for a good time. It is only printed and does not stop the run.
    bool active = body.find(" - Filter Active</div>") != std::string::npos;
    // The limit is the smaller of two: a pass of 0.9 s allows 1.1 s, while a pass of 1.4 s allows
    // 1.5 s, not 1.6 s.
    std::printf("view_report, mode-100 filter of one category: %.3f s (filter %s), %zu rows; the filter pass alone "
                "%.3f s: limit %.3f s (pass + 0.2 s, at most 1.5 s): %s\n",
                filtered, active ? "active" : "NOT active", rows, base.filter, std::min(1.5, base.filter + 0.2),
                filtered <= std::min(1.5, base.filter + 0.2) ? "within" : "OVER");
    client.Post(view, "token=" + token + "&submit_mode=1&filter_mode=100", &body);

    std::string setPage = "view_dup_set?rid=" + std::to_string(setId) + "&rm=0&id=0";
    // Opens the report first, so that loading it is not counted in the set page's time or memory
    // growth.
    client.Get("view_report?rid=" + std::to_string(setId) + "&rm=0", &body);
    long rssBefore = StatusKb(daemon.pid, "VmRSS");
    long long pageBytes = 0;
    auto t0 = Clock::now();
    client.Get(setPage, nullptr, &pageBytes);
    double setSeconds = Ms(Clock::now() - t0) / 1000;
    long hwm = StatusKb(daemon.pid, "VmHWM");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long rssAfter = StatusKb(daemon.pid, "VmRSS");
    // The memory limit follows the page: 20,000,000 bytes give 29,296 kB for one and a half pages,
    // plus 8,192 kB, so 37,488 kB.
    std::printf("view_dup_set, 100,000 files: %.3f s, %lld bytes; server RSS %ld -> %ld kB (peak %ld kB, growth "
                "%ld kB; limit 1.5 x page + 8 MB = %lld kB)\n",
                setSeconds, pageBytes, rssBefore, rssAfter, hwm, hwm - rssBefore, pageBytes * 3 / 2 / 1024 + 8 * 1024);

    // A user saves from the report's own view, which has it loaded.
    client.Get("view_report?rid=" + std::to_string(bigId) + "&rm=0", &body);
    std::string save = "save_report?rid=" + std::to_string(bigId) + "&rm=0";
    std::string saveToken = FormToken(client, save);
    // Runs on its own thread with its own client and login, so it never shares the connection that
    // posts the saves. It samples the status page with 50 ms pauses until stop is set, and stop
    // must outlive the thread.
    auto statusP99 = [&](std::atomic<bool>* stop) {
        Client poller(daemon.webPort, "127.0.0.202");
        poller.Login();
        std::vector<double> ms;
        std::string page;
        while (!stop->load()) {
            auto s0 = Clock::now();
            poller.Get("status", &page);
            ms.push_back(Ms(Clock::now() - s0));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Percentile(ms, 0.99);
    };
    std::atomic<bool> idleStop{false};
    double idleP99 = 0;
    std::thread idle([&] { idleP99 = statusP99(&idleStop); });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    idleStop = true;
    // idleP99 is a plain double written by the thread, so it may be read only after the join.
    // Three seconds with 50 ms pauses give at most about 60 samples, so the 99th percentile lies
    // close to the slowest one.
    idle.join();
    for (const auto& [format, alone] : base.writers) {
        std::atomic<bool> stop{false};
        double busyP99 = 0;
        std::thread busy([&] { busyP99 = statusP99(&stop); });
        std::string head;
        auto s0 = Clock::now();
        client.Post(save, "token=" + saveToken + "&report_title=bench&report_format=" + std::to_string(format), &body,
                    &head);
        std::smatch m;
        std::string state = "none";
        // The answer's head names the task that does the save. Without such a link the state stays
        // "none", nothing is polled, and the time covers the post alone.
        if (std::regex_search(head, m, std::regex("wtask\\?wt=([0-9]+)"))) {
            std::string wt = m[1];
            for (;;) {
                body.clear();
                client.Get("wtask_status?wt=" + wt, &body);
                std::smatch st;
                state = std::regex_search(body, st, std::regex("status='([0-9]+)'")) ? std::string(st[1]) : "none";
                // States 10 and 11 count as unfinished. Any other state ends the wait, and so does
                // a page without a status, so a lost task cannot keep the loop going.
                if (state != "11" && state != "10")
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        // Taken before the poller is stopped, so waiting for its last request does not count as
        // save time.
        double seconds = Ms(Clock::now() - s0) / 1000;
        stop = true;
        busy.join();
        // Ten percent over the writer plus a fixed 0.2 s, which matters most for quick formats: a
        // writer of 2.0 s allows 2.4 s.
        double limit = alone * 1.1 + 0.2;
        std::printf("save_report format %2u: %.2f s (status %s), writer alone %.2f s, limit %.2f s: %s; status page "
                    "99th %.1f ms, idle %.1f ms: %s\n",
                    format, seconds, state.c_str(), alone, limit, seconds <= limit ? "within" : "OVER", busyP99,
                    idleP99, busyP99 <= 2 * idleP99 ? "within 2x" : "OVER 2x");
        std::fflush(stdout);
    }
    daemon.Stop();
}

} // namespace web_bench
