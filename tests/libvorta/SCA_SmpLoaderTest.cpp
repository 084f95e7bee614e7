// The worker pool: every task runs once, a full queue refuses after its
// time-out with error 15, a stopped pool refuses with error 0, and the
// callbacks really run on several threads at once.
#include "SCA_SmpLoader.h"
#include "SCA_Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// What the callbacks of one test leave behind. The counters are atomic; seen and threads are
// changed under lock, and the test reads them after StopAll.
struct Tally {
    std::atomic<int> calls{0};
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::mutex lock;
    std::multiset<long> seen;
    std::set<std::thread::id> threads;
    SCA_Event* gate = nullptr; // held shut to keep workers busy
};

// The task callback: notes how many run at once, stays busy for a while, then records its task and
// thread.
void Count(tagSCA_SMP_TASK* task, void* user)
{
    auto* t = static_cast<Tally*>(user);
    int now = ++t->running;
    int most = t->mostAtOnce.load();
    // Raises the maximum without a lock. A failed exchange reloads most: with now = 3, if another
    // worker has just stored 2 the loop tries again, and if it stored 4 the loop ends.
    while (now > most && !t->mostAtOnce.compare_exchange_weak(most, now)) {}
    // The pause makes callbacks overlap; without it one worker might drain the queue alone and
    // mostAtOnce stay at 1.
    if (t->gate)
        t->gate->Wait(SCA_INFINITE);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    {
        std::lock_guard<std::mutex> g(t->lock);
        // The data pointer is a plain number in disguise and is not followed. A multiset keeps
        // duplicates, so a task run twice would show.
        t->seen.insert(reinterpret_cast<long>(task->data));
        t->threads.insert(std::this_thread::get_id());
    }
    --t->running;
    ++t->calls;
}

TEST(SmpLoaderTest, EveryTaskRunsOnceOnSeveralThreads)
{
    Tally tally;
    SCA_SmpLoader pool(4);
    ASSERT_EQ(pool.Start(&Count, &tally), 1);
    EXPECT_EQ(pool.GetProcessStatus(), SCA_STATUS_RUNNING);
    for (long i = 1; i <= 200; ++i) {
        SCA_ULONG error = 99;
        // 200 tasks can outrun the workers, so a full queue is retried; any other error ends the
        // test.
        while (!pool.AddTask(reinterpret_cast<void*>(i), 100, &error))
            ASSERT_EQ(error, SCA_SMP_ERR_FULL);
    }
    // Waits for the last task before stopping, so the counts do not depend on what StopAll does
    // with queued ones.
    while (pool.GetCompletedTasks() < pool.GetSubmittedTasks())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(pool.GetSubmittedTasks(), 200u);
    EXPECT_EQ(pool.GetCompletedTasks(), 200u);
    pool.StopAll();
    EXPECT_EQ(pool.GetProcessStatus(), SCA_STATUS_IDLE);
    std::multiset<long> expected;
    for (long i = 1; i <= 200; ++i)
        expected.insert(i);
    EXPECT_EQ(tally.seen, expected);
    EXPECT_GT(tally.mostAtOnce.load(), 1);
    // An upper bound, since a worker may happen to get no task.
    EXPECT_LE(tally.threads.size(), 4u);
}

TEST(SmpLoaderTest, FullQueueRefusesWithFifteenAfterTheTimeout)
{
    Tally tally;
    // Declared before the pool and so destroyed after it, as workers wait on it. One Set must let
    // all held tasks through, so the event has to stay set.
    SCA_Event gate(1, 0);
    tally.gate = &gate;
    SCA_SmpLoader pool(2, 3);
    ASSERT_EQ(pool.Start(&Count, &tally), 1);
    // Two tasks held by the workers and three queued fill every record.
    int accepted = 0;
    SCA_ULONG error = 0;
    // 2 running + 3 queued = 5 accepted; the sixth waits its 50 ms and is refused.
    while (pool.AddTask(reinterpret_cast<void*>(1), 50, &error))
        ++accepted;
    EXPECT_EQ(accepted, 5);
    EXPECT_EQ(error, SCA_SMP_ERR_FULL);
    gate.Set();
    while (pool.GetCompletedTasks() < pool.GetSubmittedTasks())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Once the records are free again the same pool takes new work.
    EXPECT_EQ(pool.AddTask(reinterpret_cast<void*>(2), 50, &error), 1);
    pool.StopAll();
}

TEST(SmpLoaderTest, StoppedPoolRefusesWithZero)
{
    // The test ends with the pool started again and a task handed in; being declared first, tally
    // outlives the pool.
    Tally tally;
    SCA_SmpLoader pool(2);
    // Preset to 99 because the expected code is itself 0; an untouched variable would otherwise
    // pass.
    SCA_ULONG error = 99;
    EXPECT_EQ(pool.AddTask(nullptr, 10, &error), 0);
    EXPECT_EQ(error, SCA_SMP_ERR_NOT_RUNNING);
    ASSERT_EQ(pool.Start(&Count, &tally), 1);
    // A second Start on a running pool is refused.
    EXPECT_EQ(pool.Start(&Count, &tally), 0);
    pool.StopAll();
    error = 99;
    EXPECT_EQ(pool.AddTask(nullptr, 10, &error), 0);
    EXPECT_EQ(error, SCA_SMP_ERR_NOT_RUNNING);
    // A stopped pool starts again.
    ASSERT_EQ(pool.Start(&Count, &tally), 1);
    EXPECT_EQ(pool.AddTask(reinterpret_cast<void*>(3), 100, &error), 1);
}

} // namespace
