#include "SCA_ProcessLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Workers of a run add errors while a status display polls the count; the
// count a poller sees only grows, and none is lost (run under -DSANITIZE=thread
// to check the polling itself).
TEST(ProcessLog, CountsErrorsOfSeveralWorkersWhileAPollerReadsIt)
{
    SCA_ProcessLog log;
    constexpr int kWorkers = 4;
    constexpr int kErrorsEach = 300;
    std::atomic<bool> done{false};
    std::atomic<bool> wentBack{false};
    std::thread poller([&] {
        SCA_ULONG last = 0;
        while (!done.load()) {
            SCA_ULONG now = log.GetErrorCount();
            if (now < last)
                wentBack = true;
            last = now;
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&log, w] {
            for (int i = 0; i < kErrorsEach; ++i)
                log.AddError(("/data/file" + std::to_string(w) + "_" + std::to_string(i)).c_str(), "Cannot Read File");
        });
    for (auto& t : workers)
        t.join();
    done = true;
    poller.join();
    EXPECT_FALSE(wentBack.load());
    EXPECT_EQ(log.GetErrorCount(), SCA_ULONG(kWorkers * kErrorsEach));
    EXPECT_EQ(log.GetOperationList()->Count(), SCA_ULONG(kWorkers * kErrorsEach));
    log.ClearAll();
    EXPECT_EQ(log.GetErrorCount(), 0u);
}

} // namespace
