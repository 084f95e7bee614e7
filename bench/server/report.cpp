// bench_server report [--files N] [--tree DIR]
//
// How the task manager answers while the finish of a large search runs,
// against the bare save of its report: results requests and status reads
// timed during the finish. With --tree, the tree is written there once and
// kept for later runs.
#include "ServerBench.h"

#include "SCA_DupReport.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace server_bench {

// The calling thread watches the search and publishes its phase, while one thread requests results
// and another reads the status. Both keep only the samples that lie wholly inside the finish.
// Afterwards the saved report is loaded and saved once more on its own, which gives the time the
// finish is judged against.
int RunReport(long files, const char* keptTree)
{
    fs::path root = MakeTempRoot("/tmp/bench-server-");
    if (root.empty())
        return 1;
    fs::path tree = keptTree ? fs::path(keptTree) : root / "tree";
    std::printf("bench_server report: %ld files in %ld duplicate pairs under %s\n", files, files / 2, tree.c_str());
    // A kept tree gets its mark (beside it, so that the search does not see
    // it) once it is written whole; a directory without the mark is never
    // written into.
    fs::path mark = tree.string() + ".written-" + std::to_string(files);
    // The file count is part of the mark's name, so a tree is reused only for the same count. A
    // tree /data/t written for 1000 files has the mark /data/t.written-1000; a run asking for 2000
    // files finds no mark of its own and stops instead of mixing the two.
    if (!keptTree || !fs::exists(mark)) {
        if (keptTree && fs::exists(tree)) {
            std::printf("%s exists without %s: name a new directory\n", tree.c_str(), mark.c_str());
            return 1;
        }
        auto t0 = Clock::now();
        // The mark is created only after MakePairs succeeds. A run broken off halfway therefore
        // leaves a directory without a mark, which the check above refuses next time.
        if (!MakePairs(tree, files) || (keptTree && !std::ofstream(mark))) {
            std::printf("cannot write the tree\n");
            return 1;
        }
        std::printf("tree written in %.1f s\n", Ms(Clock::now() - t0) / 1000);
    } else {
        std::printf("tree kept from an earlier run\n");
    }

    Server server;
    if (!server.Open(root)) {
        std::printf("cannot start the server parts\n");
        return 1;
    }
    SCA_DupTaskManager* tm = server.ctrl->GetTaskManager();
    SCA_ULONG cmd = server.AddCommand(tree, SCA_ULONG(files));
    auto searchStart = Clock::now();
    SCA_ULONG taskId = server.Start(cmd);
    if (taskId == SCA_NONE) {
        std::printf("cannot start the search\n");
        return 1;
    }

    // 0 while the search runs, 1 during its finish, 2 once it is done. Only the watching loop
    // below writes it; the two threads just read it.
    std::atomic<int> phase{0};
    std::atomic<bool> quit{false};
    // Each of the two is filled by one thread alone and read only after that thread is joined, so
    // neither needs a lock.
    Samples requests, status;
    std::thread requester([&] {
        while (!quit) {
            // The phase is read before and after the request, and the time counts only if both
            // reads give 1. A request begun during the search and answered during the finish has 0
            // here and is dropped, as is one that outlasts the finish.
            int before = phase.load();
            SCA_DupTaskDataRef data;
            tm->GetAgentTaskData(2, &data);
            data->SetOutput(std::make_unique<SCA_ConfigObj>("DupResults"));
            auto t = Clock::now();
            // When the task manager turns the request down there is no answer to wait for, and the
            // sample holds the time of the call alone.
            if (tm->GetTaskResults(taskId, data))
                data->WaitForAnswer(10000);
            double ms = Ms(Clock::now() - t);
            if (before == 1 && phase.load() == 1)
                requests.ms.push_back(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::thread poller([&] {
        while (!quit) {
            int before = phase.load();
            auto t = Clock::now();
            // What the status of the server reads: counts and every task.
            SCA_ULONG states = 0;
            // The sum is not reported; what counts is the time taken to visit the tasks and fetch
            // the counts.
            tm->VisitTasks([&](const SCA_DupTask* task) { states += task->GetState(); });
            states += tm->GetRunningTasks() + tm->GetPendingTasks() + tm->GetCompletedTasks();
            double ms = Ms(Clock::now() - t);
            if (before == 1 && phase.load() == 1)
                status.ms.push_back(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    Clock::time_point finishStart{}, finishEnd{};
    for (;;) {
        int p = server.Phase(taskId);
        // Tests for 1 or more, not exactly 1, because a short finish can pass between two looks.
        // If the phase jumps from 0 to 2, start and end are taken in the same pass and the finish
        // comes out near 0 ms.
        if (p >= 1 && phase.load() == 0) {
            finishStart = Clock::now();
            phase = 1;
        }
        if (p == 2) {
            finishEnd = Clock::now();
            if (phase.load() == 0)
                finishStart = finishEnd;
            // Set before the threads are told to quit, so that a request still under way is not
            // counted as part of the finish.
            phase = 2;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    quit = true;
    // A thread looks at quit only between rounds, so the join can last as long as the request
    // under way. The samples must not be read before both joins.
    requester.join();
    poller.join();

    // Stays SCA_NONE if the visit sets no report id, and the check below then ends the run.
    SCA_ULONG reportId = SCA_NONE;
    tm->VisitTask(taskId, [&](const SCA_DupTask* t) { reportId = t->GetReportId(); });
    double finishMs = Ms(finishEnd - finishStart);
    std::printf("search %.1f s, of which the finish (sets, report saved and indexed) %.0f ms\n",
                Ms(finishEnd - searchStart) / 1000, finishMs);

    SCA_DupReport report(server.ctrl->GetConfig(), server.ctrl->GetUserConfig(), server.ctrl->GetParams());
    if (reportId == SCA_NONE || !server.ctrl->GetReportManager()->LoadReport(0, reportId, &report, nullptr)) {
        std::printf("no report was saved\n");
        return 1;
    }
    std::string bare = (root / "bare.bkr").string();
    SCA_ULONG err = 0;
    // The clock starts after the report is loaded, so only the save is timed.
    auto s0 = Clock::now();
    report.Save(bare.c_str(), nullptr, &err);
    double bareMs = Ms(Clock::now() - s0);
    // With a bare save of 400 ms the limit is 1800 ms: a finish of 1500 ms meets it, one of 1900
    // ms does not.
    std::printf("report: %lu sets; bare save %.0f ms; finish limit 2 x bare + 1 s = %.0f ms -> %s\n",
                (unsigned long)report.GetDupSetCount(), bareMs, 2 * bareMs + 1000,
                finishMs <= 2 * bareMs + 1000 ? "met" : "NOT met");
    // Judged by the maximum, as the target holds for every request; the status reads below are
    // judged by their p99.
    std::printf("requests during the finish: %zu, p99 %.1f ms, max %.1f ms (target: every one within 5000 ms) -> %s\n",
                requests.ms.size(), requests.Percentile(0.99), requests.Max(),
                requests.Max() <= 5000 ? "met" : "NOT met");
    std::printf("status reads during the finish: %zu, p99 %.2f ms, max %.2f ms (target: p99 within 50 ms) -> %s\n",
                status.ms.size(), status.Percentile(0.99), status.Max(),
                status.Percentile(0.99) <= 50 ? "met" : "NOT met");
    return Finish(root, &server);
}

} // namespace server_bench
