// The command pages: 20 clients posting edits that save (an input added and
// deleted again) to a configuration of 1,000 commands, each answer against a
// bare SaveConfig of that configuration (bound 1.5x + 5 ms; also its reading
// and writing halves apart), and the status page's 99th percentile meanwhile
// against its idle one (bound 2x), both asked by one client on one kept
// connection every 50 ms, with the part until the answer's first byte;
// "get_jobs_status" with 100 jobs (median bound 5 ms); a rule tree of 500
// rules nested 8 deep: its list page and the top-level Save (bound 20 ms
// each).
#include "WebBench.h"

#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_PeriodicJob.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SPP_Config.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace web_bench {

namespace {

// The status page's times, asked n times (or until stop) by one client, a
// request every 50 ms, the same pace idle and under load: the whole answer
// and the part until its first byte came (the request sent, the server's
// thread woken, the page built); the rest is the page's transfer.
struct PageTimes {
    std::vector<double> total;
    std::vector<double> firstByte;
};

PageTimes StatusTimes(Client& client, int n, const std::atomic<bool>* stop = nullptr)
{
    PageTimes t;
    for (int i = 0; (n < 0 || i < n) && !(stop && stop->load()); ++i) {
        auto t0 = Clock::now();
        client.Get("status");
        t.total.push_back(Ms(Clock::now() - t0));
        t.firstByte.push_back(client.FirstByteMs());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return t;
}

// The mean first-byte time of the slowest hundredth of the answers.
double SlowestFirstByte(const PageTimes& t)
{
    std::vector<size_t> order(t.total.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return t.total[a] > t.total[b]; });
    size_t n = std::max<size_t>(1, order.size() / 100);
    double sum = 0;
    for (size_t i = 0; i < n && i < order.size(); ++i)
        sum += t.firstByte[order[i]];
    return order.empty() ? 0 : sum / double(std::min(n, order.size()));
}

} // namespace

void RunEdits(const fs::path& root, int clients, int seconds)
{
    fs::path home;
    if (!PrepareHome(root / "edits", 1000, &home)) {
        std::fprintf(stderr, "cannot write the configuration for the edits\n");
        return;
    }
    double bareRead = 0, bareWrite = 0;
    double bareKept = 0;
    double bare = BareSaveMs(home, &bareRead, &bareWrite, 30, &bareKept);
    Daemon daemon;
    if (!daemon.Start(home, root / "server-edits.out"))
        return;
    Client watcher(daemon.webPort, "127.0.0.9");
    watcher.Login();
    StatusTimes(watcher, 20);
    PageTimes idle = StatusTimes(watcher, 200);
    double idle99 = Percentile(idle.total, 0.99);
    std::atomic<bool> stop{false};
    PageTimes loaded;
    std::thread watch([&] { loaded = StatusTimes(watcher, -1, &stop); });
    std::mutex lock;
    std::vector<double> edits;
    long failures = 0;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            Client client(daemon.webPort, "127.0.0." + std::to_string(10 + c));
            std::vector<double> ms;
            long failed = 0;
            if (!client.Login()) {
                std::lock_guard<std::mutex> g(lock);
                ++failures;
                return;
            }
            // Each client edits a command of its own among the thousand.
            std::string cid = "cid=" + std::to_string(c * 37 % 1000);
            std::string token = FormToken(client, "command_add_dir?" + cid);
            std::string dir = "/tmp/bench-edit-" + std::to_string(c);
            auto end = Clock::now() + std::chrono::seconds(seconds);
            while (Clock::now() < end) {
                auto t0 = Clock::now();
                if (client.Post("command_add_dir?" + cid, "token=" + token + "&input_dir=" + dir) != 303)
                    ++failed;
                auto t1 = Clock::now();
                if (client.Post("command_delete_dir?" + cid + "&did=1", "token=" + token) != 303)
                    ++failed;
                auto t2 = Clock::now();
                ms.push_back(Ms(t1 - t0));
                ms.push_back(Ms(t2 - t1));
            }
            std::lock_guard<std::mutex> g(lock);
            edits.insert(edits.end(), ms.begin(), ms.end());
            failures += failed;
        });
    for (std::thread& t : threads)
        t.join();
    stop = true;
    watch.join();
    double bound = 1.5 * bare + 5;
    double worst = edits.empty() ? 0 : *std::max_element(edits.begin(), edits.end());
    std::printf("edits: %d clients, %d s, 1,000 commands: %zu saving posts, median %.2f ms, 99th %.2f ms, max %.2f "
                "ms; bare SaveConfig median %.2f ms, bound 1.5x + 5 ms = %.2f ms (%s at the 99th); %ld failed\n",
                clients, seconds, edits.size(), Percentile(edits, 0.5), Percentile(edits, 0.99), worst, bare, bound,
                Percentile(edits, 0.99) <= bound ? "within" : "over", failures);
    double loaded99 = Percentile(loaded.total, 0.99);
    std::printf("bare SaveConfig apart: the reading %.2f ms, writing it to the file %.2f ms (medians); a web "
                "save's reading with the records kept, one command changed: %.2f ms\n",
                bareRead, bareWrite, bareKept);
    std::printf("status page meanwhile: 99th %.2f ms against %.2f ms idle (%.1fx; bound 2x, %s); load average %.1f\n",
                loaded99, idle99, idle99 > 0 ? loaded99 / idle99 : 0.0, loaded99 <= 2 * idle99 ? "within" : "over",
                LoadAverage());
    std::printf("status page until its first byte: idle median %.2f / 99th %.2f ms, loaded median %.2f / 99th %.2f "
                "ms; the slowest hundredth loaded: %.2f ms of it until the first byte (%zu idle, %zu loaded "
                "answers, one every 50 ms)\n",
                Percentile(idle.firstByte, 0.5), Percentile(idle.firstByte, 0.99), Percentile(loaded.firstByte, 0.5),
                Percentile(loaded.firstByte, 0.99), SlowestFirstByte(loaded), idle.total.size(), loaded.total.size());
    std::fflush(stdout);
    daemon.Stop();
}

void RunJobsAndRules(const fs::path& root)
{
    fs::path home;
    if (!PrepareHome(root / "jobs", 1, &home))
        return;
    {
        // 100 jobs and, in the command, 500 rules in lists nested 8 deep.
        setenv("PELMR_HOME", home.c_str(), 1);
        SPP_Config config;
        config.Init("pelmr", nullptr);
        config.LoadConfig(nullptr);
        SCA_DupConfigUser user(&config, nullptr);
        user.Init(&config, nullptr);
        user.LoadConfig(&config);
        for (int i = 0; i < 100; ++i) {
            SCA_PeriodicJob* job = nullptr;
            if (user.GetPeriodicJobs()->AddJobA(("job " + std::to_string(i)).c_str(), &job) && job) {
                job->SetTimeValue(1 + i);
                job->SetTimeUnits(2);
                job->AddCommand(0);
                job->SetEnabled(1);
                job->Reset();
            }
        }
        SCA_DupCommand* command = nullptr;
        user.GetCommand(0u, &command);
        SCA_SearchRuleFactory factory(&user, 1);
        SCA_SearchRuleList* list = command->GetSearchRules();
        int made = 0;
        for (int depth = 0; depth < 8; ++depth) {
            for (int i = 0; i < 62 && made < 500 - (7 - depth); ++i, ++made) {
                SCA_SearchRule* rule = nullptr;
                list->AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, 0xFFFFFFFF, 0xFFFFFFFF);
            }
            if (depth < 7) {
                SCA_SearchRule* nested = nullptr;
                list->AddRule(&factory, SCA_RULE_NESTED, &nested, 0xFFFFFFFF, 0xFFFFFFFF);
                ++made;
                list = static_cast<SCA_SearchRuleList*>(nested);
            }
        }
        user.SaveConfig(nullptr);
    }
    Daemon daemon;
    if (!daemon.Start(home, root / "server-jobs.out"))
        return;
    Client client(daemon.webPort, "127.0.0.9");
    client.Login();
    std::vector<double> jobs, list, save;
    for (int i = 0; i < 200; ++i) {
        auto t0 = Clock::now();
        client.Get("get_jobs_status");
        jobs.push_back(Ms(Clock::now() - t0));
    }
    std::string token = FormToken(client, "edit_command_rules?cid=0");
    for (int i = 0; i < 50; ++i) {
        auto t0 = Clock::now();
        client.Get("edit_command_rules?cid=0");
        auto t1 = Clock::now();
        client.Post("edit_command_rules?cid=0&rid=0", "token=" + token);
        auto t2 = Clock::now();
        list.push_back(Ms(t1 - t0));
        save.push_back(Ms(t2 - t1));
    }
    std::printf("get_jobs_status, 100 jobs: median %.2f ms (bound 5 ms, %s)\n", Percentile(jobs, 0.5),
                Percentile(jobs, 0.5) <= 5 ? "within" : "over");
    std::printf("rule tree of 500 rules 8 deep: list page median %.2f ms, top-level Save median %.2f ms (bound 20 "
                "ms each, %s); load average %.1f\n",
                Percentile(list, 0.5), Percentile(save, 0.5),
                Percentile(list, 0.5) <= 20 && Percentile(save, 0.5) <= 20 ? "within" : "over", LoadAverage());
    std::fflush(stdout);
    daemon.Stop();
}

} // namespace web_bench
