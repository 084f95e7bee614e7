/*
 * Drives the semaphore, event and mutex through timed waits, which answer SCA_WAIT_OK or
 * SCA_WAIT_TIMEOUT. A timeout of 0 polls the state, so it can be checked without a second thread.
 * Other threads appear only for mutex ownership and cross-thread wake-ups, and are joined before
 * their results are read.
 */
#include "SCA_Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

TEST(SCA_Sync, WaitsAnswerOneOrFifteen)
{
    SCA_Semaphore sem(1, 2);
    ASSERT_EQ(sem.GetStatus(), 1u);
    EXPECT_EQ(sem.Wait(0), SCA_WAIT_OK);
    EXPECT_EQ(sem.Wait(0), SCA_WAIT_TIMEOUT);
    EXPECT_EQ(sem.Release(), 1);
    EXPECT_EQ(sem.Release(), 1);
    EXPECT_EQ(sem.Release(), 0) << "release beyond the maximum count";
    EXPECT_EQ(sem.GetCount(), 2u);

    SCA_Event manual(1, 1);
    EXPECT_EQ(manual.Wait(0), SCA_WAIT_OK);
    EXPECT_EQ(manual.Wait(0), SCA_WAIT_OK) << "a manual event stays signalled";
    manual.Reset();
    EXPECT_EQ(manual.Wait(0), SCA_WAIT_TIMEOUT);

    SCA_Event automatic(0, 0);
    EXPECT_EQ(automatic.Wait(0), SCA_WAIT_TIMEOUT);
    automatic.Set();
    EXPECT_EQ(automatic.Wait(0), SCA_WAIT_OK);
    EXPECT_EQ(automatic.Wait(0), SCA_WAIT_TIMEOUT) << "an automatic event resets itself";

    SCA_Mutex mutex;
    EXPECT_EQ(mutex.Lock(SCA_INFINITE), SCA_WAIT_OK);
    EXPECT_EQ(mutex.Lock(0), SCA_WAIT_OK) << "the owner may lock again";
    std::atomic<SCA_ULONG> other{0};
    std::thread t([&] { other = mutex.Lock(20); });
    t.join();
    EXPECT_EQ(other.load(), SCA_WAIT_TIMEOUT);
    // Two locks by the owner need two unlocks; after one, t2 would still time out.
    mutex.Unlock();
    mutex.Unlock();
    std::thread t2([&] {
        other = mutex.Lock(20);
        mutex.Unlock();
    });
    t2.join();
    EXPECT_EQ(other.load(), SCA_WAIT_OK);
}

TEST(SCA_Sync, TimedWaitLastsAboutTheTimeOut)
{
    SCA_Event ev(0, 0);
    auto start = Clock::now();
    EXPECT_EQ(ev.Wait(100), SCA_WAIT_TIMEOUT);
    // Leaves 5 ms of slack under the 100 ms, so only a clearly early return fails.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(95));
}

TEST(SCA_Sync, SetWakesWaiterOnAnotherThread)
{
    SCA_Event ev(0, 0);
    std::atomic<SCA_ULONG> got{0};
    std::thread waiter([&] { got = ev.Wait(5000); });
    // Gives the waiter time to block; a Set that came first would stay pending for it.
    SCA_Sleep(20);
    ev.Set();
    waiter.join();
    EXPECT_EQ(got.load(), SCA_WAIT_OK);
}

} // namespace
