#include "SCA_ThreadObj.h"

#include "TestSandbox.h"
#include "VectorState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

using pelmr_test::ReportCatcher;

namespace {

// A worker as the engines build them: a manual run event for pausing and a
// stop test between items.
class CountingWorker : public SCA_ThreadObj {
public:
    CountingWorker() { m_status = 1; }
    ~CountingWorker() override
    {
        run.Set();
        Unlock("CountingWorker");
    }

    SCA_ULONG ThreadFunc() override
    {
        for (;;) {
            run.Wait(SCA_INFINITE);
            if (GetStopEvent()->Wait(0) == SCA_WAIT_OK)
                return 7;
            items.fetch_add(1);
            SCA_Sleep(1);
        }
    }

    SCA_Event run{1, 1};
    std::atomic<int> items{0};
};

bool waitUntil(const std::function<bool()>& cond, int ms = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond())
            return true;
        SCA_Sleep(1);
    }
    return cond();
}

} // namespace

TEST(SCA_ThreadObj, StartsRunsAndStopsCooperatively)
{
    CountingWorker w;
    EXPECT_EQ(w.GetThreadStatus(), SCA_STATUS_IDLE);
    SCA_ULONG err = 0;
    ASSERT_EQ(w.Lock(&err), 1);
    EXPECT_EQ(w.IsRunning(), 1);
    EXPECT_EQ(w.GetThreadStatus(), SCA_STATUS_RUNNING);
    EXPECT_TRUE(waitUntil([&] { return w.items.load() > 3; }));
    EXPECT_EQ(w.IsStopRequested(), 0);
    EXPECT_EQ(w.Wait(0), SCA_WAIT_TIMEOUT);

    EXPECT_EQ(w.Unlock(__FILE__), 1);
    EXPECT_EQ(w.IsRunning(), 0);
    EXPECT_EQ(w.IsStopRequested(), 1);
    EXPECT_EQ(w.GetThreadStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(w.GetThreadResult(), 7u);
    EXPECT_EQ(w.Wait(0), SCA_WAIT_OK);
    // A second stop has nothing to do.
    EXPECT_EQ(w.Unlock(__FILE__), 1);
}

TEST(SCA_ThreadObj, PauseHoldsTheWorkerAndContinueResumesIt)
{
    CountingWorker w;
    SCA_ULONG err = 0;
    ASSERT_EQ(w.Lock(&err), 1);
    ASSERT_TRUE(waitUntil([&] { return w.items.load() > 0; }));

    w.run.Reset();
    SCA_Sleep(30); // let the item in progress finish
    int held = w.items.load();
    SCA_Sleep(100);
    EXPECT_EQ(w.items.load(), held);
    EXPECT_EQ(w.IsRunning(), 1);

    w.run.Set();
    EXPECT_TRUE(waitUntil([&] { return w.items.load() > held + 3; }));

    // Stopping a paused worker: the run event is set first, as the engines do.
    w.run.Reset();
    SCA_Sleep(10);
    w.run.Set();
    EXPECT_EQ(w.Unlock(__FILE__), 1);
    EXPECT_EQ(w.IsRunning(), 0);
}

TEST(SCA_ThreadObj, WaitWithoutWaitObjectAnswersZeroAtOnce)
{
    CountingWorker w;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.Wait(5000), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(SCA_ThreadObj, SecondStartWhileRunningIsRefusedAndRestartAfterEndWorks)
{
    CountingWorker w;
    SCA_ULONG err = 0;
    ASSERT_EQ(w.Lock(&err), 1);
    err = 0;
    EXPECT_EQ(w.Lock(&err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EBUSY));
    w.Unlock(__FILE__);

    int before = w.items.load();
    ASSERT_EQ(w.Lock(&err), 1);
    EXPECT_EQ(w.IsStopRequested(), 0); // a start resets the stop event
    EXPECT_TRUE(waitUntil([&] { return w.items.load() > before + 2; }));
    w.Unlock(__FILE__);
}

namespace {

// Ignores the stop request for a while, to show that a slow thread is waited
// for, never killed.
class SlowToStop : public SCA_ThreadObj {
public:
    ~SlowToStop() override { Unlock("SlowToStop"); }
    SCA_ULONG ThreadFunc() override
    {
        while (GetStopEvent()->Wait(5) != SCA_WAIT_OK) {}
        SCA_Sleep(300);
        finished = true;
        return 1;
    }
    std::atomic<bool> finished{false};
};

class StopsItself : public SCA_ThreadObj {
public:
    ~StopsItself() override { Unlock("StopsItself"); }
    SCA_ULONG ThreadFunc() override
    {
        Unlock("StopsItself");
        return IsStopRequested() ? 1 : 0;
    }
};

class Throws : public SCA_ThreadObj {
public:
    ~Throws() override { Unlock("Throws"); }
    SCA_ULONG ThreadFunc() override { throw std::runtime_error("boom"); }
};

class Forgetful : public SCA_ThreadObj {
public:
    SCA_ULONG ThreadFunc() override
    {
        // Touches only the base, which is still alive in the base destructor.
        started.store(true);
        while (GetStopEvent()->Wait(5) != SCA_WAIT_OK) {}
        return 1;
    }
    std::atomic<bool> started{false};
};

// A worker that destroys its own object on its thread. Its storage is kept
// and filled with a pattern when the object is deleted, so any later write
// of the run into the object shows, and so does any use of a pointer read
// from it.
std::atomic<bool> g_selfDeleterExited{false};

struct ExitSignal {
    ~ExitSignal() { g_selfDeleterExited.store(true); }
};

class DeletesItself : public SCA_ThreadObj {
public:
    static constexpr unsigned char kFreed = 0xA5;
    alignas(std::max_align_t) static inline unsigned char storage[512];

    static void* operator new(std::size_t size)
    {
        if (size > sizeof(storage))
            throw std::bad_alloc();
        return storage;
    }
    static void operator delete(void* p) { std::memset(p, kFreed, sizeof(DeletesItself)); }

    SCA_ULONG ThreadFunc() override
    {
        // Made on this thread, destroyed when the thread ends.
        static thread_local ExitSignal exitSignal;
        (void)exitSignal;
        delete this;
        return 7;
    }
};

} // namespace

TEST(SCA_ThreadObj, ThreadThatDeletesItsOwnObjectNeverTouchesItAgain)
{
    auto* w = new DeletesItself;
    SCA_ULONG err = 0;
    ASSERT_EQ(w->Lock(&err), 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!g_selfDeleterExited.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(g_selfDeleterExited.load());
    for (std::size_t i = 0; i < sizeof(DeletesItself); ++i)
        ASSERT_EQ(DeletesItself::storage[i], DeletesItself::kFreed) << "byte " << i << " written after the delete";
}

TEST(SCA_ThreadObj, SlowThreadIsReportedAndWaitedForNotKilled)
{
    ReportCatcher reports;
    SlowToStop w;
    w.SetThreadExitTimeout(50);
    SCA_ULONG err = 0;
    ASSERT_EQ(w.Lock(&err), 1);
    EXPECT_EQ(w.Unlock("caller.cpp"), 1);
    EXPECT_TRUE(w.finished.load());
    EXPECT_EQ(w.IsRunning(), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_WARNING, "SCA_ThreadObj::Unlock"));
    EXPECT_TRUE(reports.HasText("caller.cpp"));
}

TEST(SCA_ThreadObj, UnlockFromTheThreadItselfDoesNotDeadlock)
{
    StopsItself w;
    SCA_ULONG err = 0;
    ASSERT_EQ(w.Lock(&err), 1);
    EXPECT_EQ(w.Wait(5000), SCA_WAIT_OK);
    EXPECT_EQ(w.GetThreadResult(), 1u);
    EXPECT_EQ(w.Unlock(__FILE__), 1);
}

TEST(SCA_ThreadObj, ExceptionInThreadFuncIsReportedAndTheThreadEnds)
{
    ReportCatcher reports;
    Throws w;
    SCA_ULONG err = 0;
    ASSERT_EQ(w.Lock(&err), 1);
    EXPECT_EQ(w.Wait(5000), SCA_WAIT_OK);
    w.Unlock(__FILE__);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "boom"));
    EXPECT_EQ(w.GetThreadResult(), 0u);
}

TEST(SCA_ThreadObj, DestroyingARunningThreadObjectReportsAndJoins)
{
    ReportCatcher reports;
    {
        Forgetful w;
        SCA_ULONG err = 0;
        ASSERT_EQ(w.Lock(&err), 1);
        ASSERT_TRUE(waitUntil([&] { return w.started.load(); }));
    }
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "still running"));
}

#if defined(__x86_64__)
namespace {

using pelmr_test::ComponentsInUse;
using pelmr_test::kUpperHalves;
using pelmr_test::LeaveUpperHalvesInUse;

class VectorStateWorker : public SCA_ThreadObj {
public:
    VectorStateWorker() { m_status = 1; }
    ~VectorStateWorker() override { Unlock("VectorStateWorker"); }
    SCA_ULONG ThreadFunc() override
    {
        inUse = ComponentsInUse();
        return 1;
    }
    std::atomic<unsigned long long> inUse{0};
};

} // namespace

// A worker started from a thread whose AVX upper halves are in use (the GUI
// thread after drawing) starts with them in their initial state: with them
// in use every SSE instruction of the worker pays for them.
TEST(SCA_ThreadObj, WorkerDoesNotInheritItsStartersAvxUpperHalves)
{
    if (!__builtin_cpu_supports("avx"))
        GTEST_SKIP() << "no AVX on this processor";
    LeaveUpperHalvesInUse();
    if (!(ComponentsInUse() & kUpperHalves))
        GTEST_SKIP() << "this processor does not report the state in use";
    // A plain thread shows that the system hands the state on at all.
    LeaveUpperHalvesInUse();
    unsigned long long plain = 0;
    std::thread([&] { plain = ComponentsInUse(); }).join();
    if (!(plain & kUpperHalves))
        GTEST_SKIP() << "a new thread does not start with its starter's vector state here";

    VectorStateWorker w;
    SCA_ULONG err = 0;
    LeaveUpperHalvesInUse();
    ASSERT_EQ(w.Lock(&err), 1);
    ASSERT_EQ(w.Wait(5000), SCA_WAIT_OK);
    EXPECT_EQ(w.inUse.load() & kUpperHalves, 0u) << "components in use: 0x" << std::hex << w.inUse.load();
    EXPECT_NE(w.inUse.load(), 0u); // the reading itself worked
}
#endif
