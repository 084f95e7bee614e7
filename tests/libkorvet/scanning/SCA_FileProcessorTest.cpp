#include "SCA_FileProcessor.h"

#include "SCA_FileTask.h"
#include "TestSandbox.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace pelmr_test;

namespace {

struct Calls {
    std::atomic<int> count{0};
    std::atomic<unsigned> workerMask{0};
    std::atomic<bool> stopEventGiven{true};
    SCA_VirtualEvent* expectedStop = nullptr;
    std::atomic<SCA_ULONG> largestBatch{0};
};

int CountingFunction(SCA_ULONG workerId, SCA_FileTask* task, SCA_VirtualEvent* stop, void* userData)
{
    Calls* calls = static_cast<Calls*>(userData);
    if (stop != calls->expectedStop)
        calls->stopEventGiven = false;
    calls->workerMask |= 1u << workerId;
    task->SetCrc(task->GetId() * 3 + 1);
    ++calls->count;
    return 1;
}

void CountingBatch(SCA_ULONG workerId, SCA_FileTask** tasks, SCA_ULONG count, SCA_VirtualEvent* stop, void* userData)
{
    Calls* calls = static_cast<Calls*>(userData);
    SCA_ULONG largest = calls->largestBatch.load();
    while (count > largest && !calls->largestBatch.compare_exchange_weak(largest, count)) {}
    for (SCA_ULONG i = 0; i < count; ++i)
        CountingFunction(workerId, tasks[i], stop, userData);
}

// Waits on the engine's side of the pool for up to two seconds per record.
std::vector<SCA_FileTask*> Collect(SCA_FastDataQueue<SCA_FileTask*>* output, std::size_t count)
{
    std::vector<SCA_FileTask*> got;
    while (got.size() < count) {
        SCA_FileTask* task = nullptr;
        if (!output->Get(&task, 2000))
            break;
        got.push_back(task);
    }
    return got;
}

class FileProcessor : public testing::Test {
protected:
    FileProcessor() : m_input(64), m_output(64), m_run(1, 1)
    {
        for (SCA_ULONG i = 0; i < 64; ++i) {
            m_tasks.emplace_back(new SCA_FileTask(SCA_TASK_CRC));
            m_tasks.back()->SetId(i);
        }
        m_pool.SetInputQueue(&m_input);
        m_pool.SetOutputQueue(&m_output);
        m_calls.expectedStop = m_pool.GetStopEvent();
    }

    SCA_FastDataQueue<SCA_FileTask*> m_input;
    SCA_FastDataQueue<SCA_FileTask*> m_output;
    SCA_Event m_run;
    std::vector<std::unique_ptr<SCA_FileTask>> m_tasks;
    SCA_FileProcessor m_pool;
    Calls m_calls;
};

TEST_F(FileProcessor, EveryTaskIsWorkedOnceAndGivenBack)
{
    m_pool.SetWorkerCount(3);
    ASSERT_TRUE(m_pool.StartProcess(&m_run, &CountingFunction, &m_calls));
    EXPECT_EQ(m_pool.GetProcessStatus(), SCA_STATUS_RUNNING);
    EXPECT_EQ(m_pool.GetWorkers()->Count(), 3u);
    EXPECT_EQ(m_pool.GetWorkersStatus(), SCA_STATUS_RUNNING);
    // Several rounds, as the engine cycles its records.
    for (int round = 0; round < 20; ++round) {
        for (auto& t : m_tasks)
            ASSERT_TRUE(m_input.Put(t.get()));
        std::vector<SCA_FileTask*> got = Collect(&m_output, m_tasks.size());
        ASSERT_EQ(got.size(), m_tasks.size());
        std::set<SCA_FileTask*> distinct(got.begin(), got.end());
        EXPECT_EQ(distinct.size(), m_tasks.size());
    }
    for (auto& t : m_tasks)
        EXPECT_EQ(t->GetCrc(), t->GetId() * 3 + 1);
    EXPECT_EQ(m_calls.count.load(), 20 * 64);
    EXPECT_EQ(m_calls.workerMask.load() & ~7u, 0u);
    EXPECT_TRUE(m_calls.stopEventGiven.load());

    EXPECT_EQ(m_pool.StopAll(), 1);
    EXPECT_EQ(m_pool.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(m_pool.GetTaskCount(), 20u * 64u);
    EXPECT_EQ(m_pool.GetWorkers()->Count(), 0u);
    // Stopped, it can run again.
    ASSERT_TRUE(m_pool.StartProcess(&m_run, &CountingFunction, &m_calls));
    ASSERT_TRUE(m_input.Put(m_tasks[0].get()));
    EXPECT_EQ(Collect(&m_output, 1).size(), 1u);
}

TEST_F(FileProcessor, BatchFunctionTakesSeveralTasksAndEachOnce)
{
    // Tasks put in all at once: a worker takes its share of them together
    // (never more than a batch), and every task is still worked once and
    // given back.
    m_pool.SetWorkerCount(3);
    m_pool.SetBatchFunction(&CountingBatch);
    ASSERT_TRUE(m_pool.StartProcess(&m_run, &CountingFunction, &m_calls));
    std::vector<SCA_FileTask*> all;
    for (auto& t : m_tasks)
        all.push_back(t.get());
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(m_input.PutMany(all.data(), static_cast<SCA_ULONG>(all.size())), all.size());
        std::vector<SCA_FileTask*> got = Collect(&m_output, m_tasks.size());
        ASSERT_EQ(got.size(), m_tasks.size());
        EXPECT_EQ(std::set<SCA_FileTask*>(got.begin(), got.end()).size(), m_tasks.size());
    }
    EXPECT_EQ(m_calls.count.load(), 20 * 64);
    EXPECT_EQ(m_pool.StopAll(), 1);
    EXPECT_EQ(m_pool.GetTaskCount(), 20u * 64u);
    EXPECT_GT(m_calls.largestBatch.load(), 1u);
    EXPECT_LE(m_calls.largestBatch.load(), SCA_FILEPROC_BATCH);
}

// The workers are busy waiting for work when the pause comes (polling the
// empty ring, not waiting on the run event): tasks put in right after the
// reset returned must still wait for the run to go on. Several rounds, since
// a worker caught between its run check and its take is a matter of timing.
TEST_F(FileProcessor, ResetRunEventHoldsTheWorkers)
{
    m_pool.SetWorkerCount(2);
    ASSERT_TRUE(m_pool.StartProcess(&m_run, &CountingFunction, &m_calls));
    for (int round = 1; round <= 3; ++round) {
        m_run.Reset();
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(m_input.Put(m_tasks[i].get()));
        SCA_FileTask* task = nullptr;
        EXPECT_FALSE(m_output.Get(&task, 300)) << "round " << round;
        EXPECT_EQ(m_calls.count.load(), 8 * (round - 1)) << "round " << round;
        m_run.Set();
        EXPECT_EQ(Collect(&m_output, 8).size(), 8u);
        EXPECT_EQ(m_calls.count.load(), 8 * round);
    }
}

// A stop during a pause ends the workers, and no task is lost: those a
// worker holds come out of the output queue, the others stay in the input.
TEST_F(FileProcessor, StopsWhilePausedAndKeepsEveryTask)
{
    m_pool.SetWorkerCount(4);
    ASSERT_TRUE(m_pool.StartProcess(&m_run, &CountingFunction, &m_calls));
    m_run.Reset();
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m_input.Put(m_tasks[i].get()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_pool.StopAll(), 1);
    EXPECT_EQ(m_pool.GetProcessStatus(), SCA_STATUS_COMPLETED);
    std::set<SCA_FileTask*> seen;
    for (auto* queue : {&m_input, &m_output}) {
        SCA_FileTask* task = nullptr;
        while (queue->Get(&task, 0))
            EXPECT_TRUE(seen.insert(task).second);
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen.count(nullptr), 0u);
}

TEST_F(FileProcessor, RefusesToStartWithoutQueuesOrFunction)
{
    SCA_FileProcessor bare;
    EXPECT_FALSE(bare.StartProcess(&m_run, &CountingFunction, &m_calls));
    EXPECT_FALSE(m_pool.StartProcess(&m_run, nullptr, &m_calls));
    ASSERT_TRUE(m_pool.StartProcess(nullptr, &CountingFunction, &m_calls));
    EXPECT_FALSE(m_pool.StartProcess(nullptr, &CountingFunction, &m_calls)); // already running
    EXPECT_EQ(m_pool.GetWorkers()->Count(), 1u); // a count of 0 still gives one worker
}

} // namespace
