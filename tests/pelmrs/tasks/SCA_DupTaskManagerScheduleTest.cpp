// Waiting tasks, periodic jobs and batch commands of the task manager, on the
// real engine and report store over small trees.
#include "SCA_BatchCommandList.h"
#include "SCA_DupAction.h"
#include "SCA_DupConfigUser.h"
#include "SCA_PeriodicJob.h"
#include "SCA_SqlInterface.h"
#include "SCA_SqlManager.h"
#include "SPP_Config.h"
#include "SPP_ReportFormat.h"
#include "TaskManagerFixture.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

namespace pelmr_test {
namespace {

using ScheduleTest = TaskManagerFixture;

// Three searches are submitted back to back with room for one. The pass hook records what becomes
// of them, and once the thread has ended, the order of starts is compared with the order of
// submission.
TEST_F(ScheduleTest, QueuedStartsRunOneAfterAnotherInOrder)
{
    User()->SetMaxActiveTasks(1);
    std::vector<SCA_ULONG> commands;
    // The first search is the longest, so that the others are queued while
    // it runs even on a loaded machine.
    for (int i = 0; i < 3; ++i)
        commands.push_back(
            AddCommand("queued" + std::to_string(i), {BusyTree("q" + std::to_string(i), i == 0 ? 3000 : 600)}));
    // Sampled on the task manager's own thread at every pass, before the
    // pass starts what waits: a task queued behind a running one is seen
    // pending at the next pass at the latest.
    std::mutex lock;
    // The hook writes these on the task manager's thread and the test reads them on its own, so
    // both sides hold the mutex above.
    SCA_ULONG mostRunning = 0;
    std::vector<SCA_ULONG> startOrder;
    std::map<SCA_ULONG, std::vector<SCA_ULONG>> statesSeen;
    Tm()->SetPassHook([&] {
        std::lock_guard<std::mutex> g(lock);
        SCA_ULONG running = 0;
        Tm()->VisitTasks([&](const SCA_DupTask* t) {
            // operator[] makes an empty history for a task seen for the first time. A state is
            // added only when it differs from the last one, so pending, pending, running,
            // completed is kept as pending, running, completed.
            std::vector<SCA_ULONG>& seen = statesSeen[t->GetTaskId()];
            if (seen.empty() || seen.back() != t->GetState())
                seen.push_back(t->GetState());
            // A paused task counts as started as well. Each id goes into startOrder once, at the
            // first pass that finds it running or paused.
            if (t->GetState() == SCA_STATUS_RUNNING || t->GetState() == SCA_STATUS_PAUSED) {
                ++running;
                if (std::find(startOrder.begin(), startOrder.end(), t->GetTaskId()) == startOrder.end())
                    startOrder.push_back(t->GetTaskId());
            }
        });
        mostRunning = std::max(mostRunning, running);
    });
    Start();
    std::vector<SCA_ULONG> tasks;
    for (SCA_ULONG c : commands)
        tasks.push_back(StartCommand(c, 0));
    for (SCA_ULONG t : tasks)
        EXPECT_EQ(WaitDone(t), SCA_STATUS_COMPLETED);
    // The hook reads this test's locals: the thread ends before they do.
    Tm()->ClearAll();
    std::lock_guard<std::mutex> g(lock);
    // Exactly 1 checks two things: the limit held, and the hook did see a search running, for
    // without such a sample the value would still be 0.
    EXPECT_EQ(mostRunning, 1u);
    // The lists match only if some pass caught each task running, so a search has to last long
    // enough to be sampled.
    EXPECT_EQ(startOrder, tasks);
    // The queued ones waited before they ran.
    for (std::size_t i = 1; i < tasks.size(); ++i) {
        const std::vector<SCA_ULONG>& seen = statesSeen[tasks[i]];
        ASSERT_GE(seen.size(), 2u) << "task " << i;
        EXPECT_EQ(seen[0], SCA_STATUS_PENDING) << "task " << i;
        EXPECT_EQ(seen[1], SCA_STATUS_RUNNING) << "task " << i;
    }
}

TEST_F(ScheduleTest, JobWithStartNowStartsWithinASecondAndAHalf)
{
    SCA_ULONG cmd = AddCommand("nightly", {DupTree("tree", 2)});
    Start();
    SCA_PeriodicJob* job = nullptr;
    {
        // The thread is already running here, so the job is filled in under one hold of the config
        // lock; code that takes the same lock cannot meet it half set up.
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        ASSERT_TRUE(User()->GetPeriodicJobs()->AddJobA("job", &job));
        job->AddCommand(cmd);
        job->SetTimeUnits(SCA_JOB_UNITS_HOURS);
        // Far longer than the test lasts, so a task that appears within seconds cannot come from
        // waiting out the interval.
        job->SetTimeValue(24);
        job->SetStartNow(1);
        job->SetEnabled(1);
    }
    // Timed from after the lock is released. The 30-second wait merely bounds a failing run; the
    // requirement is the 1500 milliseconds checked after it.
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return Tm()->GetTaskCount() > 0; }, 30000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    SCA_ULONG taskId = SCA_NONE;
    Tm()->VisitTasks([&](const SCA_DupTask* t) { taskId = t->GetTaskId(); });
    EXPECT_EQ(WaitDone(taskId), SCA_STATUS_COMPLETED);
    // The job holds while its command runs and is released once it settled.
    EXPECT_TRUE(WaitFor([&] {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        return !job->IsRunning();
    }));
    SCA_MutexLock cfg(m_ctrl->GetConfigLock());
    // The flag is used up by the start, 1 above and 0 here, while the job itself stays enabled.
    EXPECT_EQ(job->GetStartNow(), 0);
    EXPECT_EQ(job->IsEnabled(), 1);
    EXPECT_NE(Command(cmd)->GetLastReportId(), SCA_NONE);
}

// One of the job's two commands still exists, yet the missing one is enough to disable the whole
// job, so the command that could run is not started either.
TEST_F(ScheduleTest, JobNamingADeletedCommandIsDisabledAndStartsNothing)
{
    SCA_ULONG kept = AddCommand("kept", {DupTree("tree", 1)});
    SCA_ULONG gone = AddCommand("gone", {DupTree("tree2", 1)});
    SCA_PeriodicJob* job = nullptr;
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        ASSERT_TRUE(User()->GetPeriodicJobs()->AddJobA("job", &job));
        job->AddCommand(kept);
        job->AddCommand(gone);
        job->SetStartNow(1);
        job->SetEnabled(1);
        User()->GetCommandList()->DeleteCommand(gone);
    }
    Start();
    EXPECT_TRUE(WaitFor(
        [&] {
            // Locked afresh for each poll and released in between, so that a thread needing the
            // same lock can get in.
            SCA_MutexLock cfg(m_ctrl->GetConfigLock());
            return !job->IsEnabled();
        },
        30000));
    // The job's commands are checked, and the job disabled, before any of
    // them starts; a disabled job is never started again.
    EXPECT_EQ(Tm()->GetTaskCount(), 0u);
}

// A job read from the configuration that no start can be worked out for is
// disabled, and the log names it and says why.
TEST_F(ScheduleTest, JobThatCannotBeScheduledIsLoggedWithItsNameAndReason)
{
    SCA_ULONG kept = AddCommand("kept", {DupTree("tree", 1)});
    SCA_PeriodicJob* job = nullptr;
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        ASSERT_TRUE(User()->GetPeriodicJobs()->AddJobA("morning scan", &job));
        job->AddCommand(kept);
        job->SetTimeUnits(SCA_JOB_UNITS_DAYS);
        job->SetTimeValue(1);
        // The hour has one digit where the expected message asks for HH:MM. Unit, value and
        // command are in order, so this text is what makes the job unschedulable.
        job->SetTimeOfDay("7:30");
        job->SetEnabled(1);
    }
    ReportCatcher catcher;
    Start();
    EXPECT_TRUE(WaitFor(
        [&] {
            SCA_MutexLock cfg(m_ctrl->GetConfigLock());
            return !job->IsEnabled();
        },
        30000));
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_WARNING, "Periodic job morning scan cannot be scheduled and is disabled: "
                                               "invalid time of day - 7:30 (HH:MM from 00:00 to 23:59)"));
    EXPECT_EQ(Tm()->GetTaskCount(), 0u);
}

class BatchTest : public TaskManagerFixture {
protected:
    // Mode 1 over two hosts with 3 and 2 local directories as their shares.
    SCA_ULONG AddBatch(SCA_ULONG searchCommand)
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        SCA_BatchCommand* batch = nullptr;
        EXPECT_TRUE(m_ctrl->GetBatchCommandList()->AddCommand("nightly batch", &batch));
        batch->SetProcessMode(1);
        batch->AddCommand(searchCommand, Command(searchCommand)->GetName());
        // 3 + 2 shares make five tasks, the count behind the numbers 0 to 4 and the 5u checks of
        // the restart test.
        const int shares[] = {3, 2};
        for (int h = 0; h < 2; ++h) {
            SCA_BatchHost* host = nullptr;
            batch->AddHost(("host" + std::to_string(h)).c_str(), &host);
            for (int s = 0; s < shares[h]; ++s)
                host->AddShare(DupTree("h" + std::to_string(h) + "s" + std::to_string(s), 2).c_str());
        }
        // Writes out the batch before it has run. The restart test reads back a completed status
        // and five tasks, so the list has to be saved again after this.
        m_ctrl->GetBatchCommandList()->Save();
        return batch->GetCommandId();
    }

    // Takes no lock: the caller holds the config lock while it uses the pointer. Callers
    // dereference the result directly, so the id has to be that of a batch already added.
    SCA_BatchCommand* Batch(SCA_ULONG id)
    {
        SCA_BatchCommand* b = nullptr;
        m_ctrl->GetBatchCommandList()->GetCommand(id, &b);
        return b;
    }

    SCA_ULONG BatchStatus(SCA_ULONG id)
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        return Batch(id)->GetProcessStatus();
    }

    // Process commands are told from ordinary ones by the " (" in their names, so a command called
    // "search" is not counted. A test that uses this must keep " (" out of its own command names.
    int ProcessCommandsLeft()
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        int n = 0;
        for (auto& item : *User()->GetCommandList())
            if (std::string(item.element->GetName()).find(" (") != std::string::npos)
                ++n;
        return n;
    }
};

// Five shares run under a limit of two. The checks cover the answer to the start, the limit as the
// hook samples it, the settled counts, and the batch as a new list loads it from disk.
TEST_F(BatchTest, ModeOneRunsOneTaskPerShareWithinTheLimitAndSurvivesARestart)
{
    User()->SetMaxBatchTasks(2);
    // This directory is not created here: the batch gives each search a share as its input in
    // place of the command's own.
    SCA_ULONG search = AddCommand("search", {Path("unused")});
    SCA_ULONG batchId = AddBatch(search);
    std::mutex lock;
    SCA_ULONG mostActive = 0;
    Tm()->SetPassHook([&] {
        // The config lock is taken first and the test's mutex second. The test body takes no
        // config lock while it holds the mutex, so the two orders cannot cross and deadlock.
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        SCA_ULONG active = 0;
        for (auto& item : *Batch(batchId)->GetTaskList())
            if (item.element->GetProcessStatus() == SCA_STATUS_RUNNING)
                ++active;
        std::lock_guard<std::mutex> g(lock);
        mostActive = std::max(mostActive, active);
    });
    Start();
    SCA_DupTaskDataRef data;
    ASSERT_TRUE(Tm()->GetAgentTaskData(5, &data));
    // The answer to a batch start is written into this object, so it is attached before the
    // request goes out.
    data->SetTaskList(std::make_unique<SCA_ConfigObj>("TaskList"));
    ASSERT_EQ(Tm()->StartBatchCommand(batchId, data), 1);
    ASSERT_EQ(data->WaitForAnswer(20000), 1);
    SCA_BatchTaskList listed;
    ASSERT_TRUE(listed.Deserialize(data->GetTaskList()));
    std::vector<SCA_ULONG> numbers;
    for (auto& item : listed)
        numbers.push_back(item.element->GetBatchTaskId());
    // Numbers run on from one host to the next: 3 shares and 2 shares give 0 to 4, with no new
    // count for the second host.
    EXPECT_EQ(numbers, (std::vector<SCA_ULONG>{0, 1, 2, 3, 4}));

    // A running batch is not started again.
    EXPECT_EQ(Request(SCA_DUP_CMD_START_BATCH, batchId), 0);

    ASSERT_TRUE(WaitFor([&] { return BatchStatus(batchId) != SCA_STATUS_RUNNING; }, 60000));
    EXPECT_EQ(BatchStatus(batchId), SCA_STATUS_COMPLETED);
    {
        std::lock_guard<std::mutex> g(lock);
        // The upper bound would also hold if the hook had seen no running task at all, with
        // mostActive still 0; the lower bound rules that out.
        EXPECT_LE(mostActive, 2u);
        EXPECT_GE(mostActive, 1u);
    }
    EXPECT_EQ(ProcessCommandsLeft(), 0);
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        EXPECT_EQ(Batch(batchId)->GetCompletedTasks(), 5u);
        EXPECT_EQ(Batch(batchId)->GetErrorTasks(), 0u);
        for (auto& item : *Batch(batchId)->GetTaskList()) {
            EXPECT_EQ(item.element->GetProcessStatus(), SCA_STATUS_COMPLETED);
            EXPECT_NE(item.element->GetReportId(), SCA_NONE);
        }
    }
    // A restart reads the batch command back from the data root. The task
    // manager's thread ends first: its hook reads the controller and this
    // test's locals.
    Tm()->ClearAll();
    // With the controller gone, what the new list returns comes from disk and not from the
    // controller's memory.
    m_ctrl.reset();
    SCA_BatchCommandList reloaded;
    ASSERT_EQ(reloaded.Load(), 1);
    SCA_BatchCommand* again = nullptr;
    ASSERT_TRUE(reloaded.GetCommand("nightly batch", &again));
    EXPECT_EQ(again->GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(again->GetHostList()->Count(), 2u);
    EXPECT_EQ(again->GetTaskList()->Count(), 5u);
}

// One share of two cannot be reached. The batch still ends, with COMPLETED_ERRORS, one error and
// no process command left behind.
TEST_F(BatchTest, UnmountedNetworkShareFailsItsBatchTask)
{
    SCA_ULONG search = AddCommand("search", {Path("unused")});
    SCA_ULONG batchId = SCA_NONE;
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        SCA_BatchCommand* batch = nullptr;
        ASSERT_TRUE(m_ctrl->GetBatchCommandList()->AddCommand("shares", &batch));
        batch->SetProcessMode(1);
        batch->AddCommand(search, "search");
        SCA_BatchHost* host = nullptr;
        batch->AddHost("nosuchhost", &host);
        host->AddShare("//nosuchhost/docs");
        host->AddShare(DupTree("local", 1).c_str());
        batchId = batch->GetCommandId();
    }
    Start();
    ASSERT_EQ(Request(SCA_DUP_CMD_START_BATCH, batchId), 1);
    // This relies on the batch being RUNNING once the start is answered; a status still IDLE would
    // end the wait at once.
    ASSERT_TRUE(WaitFor([&] { return BatchStatus(batchId) != SCA_STATUS_RUNNING; }, 30000));
    EXPECT_EQ(BatchStatus(batchId), SCA_STATUS_COMPLETED_ERRORS);
    EXPECT_EQ(ProcessCommandsLeft(), 0);
    SCA_MutexLock cfg(m_ctrl->GetConfigLock());
    EXPECT_EQ(Batch(batchId)->GetErrorTasks(), 1u);
}

TEST_F(BatchTest, BatchWithoutKnownSearchCommandSubmitsNothing)
{
    SCA_ULONG batchId = SCA_NONE;
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        SCA_BatchCommand* batch = nullptr;
        ASSERT_TRUE(m_ctrl->GetBatchCommandList()->AddCommand("empty", &batch));
        batch->AddCommand(55, "no such command");
        SCA_BatchHost* host = nullptr;
        batch->AddHost("h", &host);
        host->AddShare("/tmp");
        batchId = batch->GetCommandId();
    }
    Start();
    EXPECT_EQ(Request(SCA_DUP_CMD_START_BATCH, batchId), 1);
    // The start of a batch with no usable search is still answered with 1, so it is this status,
    // and not the answer, that shows nothing was set going.
    EXPECT_EQ(BatchStatus(batchId), SCA_STATUS_IDLE);
    // Stopping a batch that does not run changes nothing.
    EXPECT_EQ(Request(SCA_DUP_CMD_STOP_BATCH, batchId), 1);
    EXPECT_EQ(BatchStatus(batchId), SCA_STATUS_IDLE);
}

// A batch whose searches did not all succeed: a search that failed (its
// directory is missing, 0) or was aborted (its input cannot be read as a
// directory, 24) counts as an error when the batch settles.
struct SettleCase {
    const char* name;
    std::vector<std::string> shares; // "good", "missing", "file"
    // One state per share, in the order of the shares.
    std::vector<SCA_ULONG> taskStates;
    SCA_ULONG errors;
    SCA_ULONG batchStatus;
};

class BatchSettleTest : public BatchTest, public testing::WithParamInterface<SettleCase> {};

TEST_P(BatchSettleTest, CountsFailedAndAbortedSearchesAsErrors)
{
    const SettleCase& c = GetParam();
    SCA_ULONG search = AddCommand("search", {Path("unused")});
    SCA_ULONG batchId = SCA_NONE;
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        SCA_BatchCommand* batch = nullptr;
        ASSERT_TRUE(m_ctrl->GetBatchCommandList()->AddCommand("mixed", &batch));
        batch->SetProcessMode(1);
        batch->AddCommand(search, "search");
        SCA_BatchHost* host = nullptr;
        batch->AddHost("h", &host);
        for (size_t i = 0; i < c.shares.size(); ++i) {
            std::string rel = "share" + std::to_string(i);
            // A missing share is a path at which nothing is created. Text other than "good" and
            // "missing" falls through to the last branch and becomes an ordinary file given as a
            // directory.
            if (c.shares[i] == "good")
                host->AddShare(DupTree(rel, 1).c_str());
            else if (c.shares[i] == "missing")
                host->AddShare(Path(rel).c_str());
            else
                host->AddShare(WriteFile(rel, "not a directory").c_str());
        }
        batchId = batch->GetCommandId();
    }
    Start();
    ASSERT_EQ(Request(SCA_DUP_CMD_START_BATCH, batchId), 1);
    ASSERT_TRUE(WaitFor([&] { return BatchStatus(batchId) != SCA_STATUS_RUNNING; }, 30000));
    EXPECT_EQ(BatchStatus(batchId), c.batchStatus);
    EXPECT_EQ(ProcessCommandsLeft(), 0);
    SCA_MutexLock cfg(m_ctrl->GetConfigLock());
    SCA_BatchCommand* batch = Batch(batchId);
    EXPECT_EQ(batch->GetSubmittedTasks(), c.shares.size());
    // Completed means ended, whatever the outcome. With the shares "missing" and "file", both
    // searches count here and both count again as errors, 2 and 2.
    EXPECT_EQ(batch->GetCompletedTasks(), c.shares.size());
    EXPECT_EQ(batch->GetErrorTasks(), c.errors);
    std::vector<SCA_ULONG> states;
    for (auto& item : *batch->GetTaskList())
        states.push_back(item.element->GetProcessStatus());
    EXPECT_EQ(states, c.taskStates);
}

// One bad search out of two gives COMPLETED_ERRORS; when both go wrong, as in the third case, the
// batch is FAILED.
INSTANTIATE_TEST_SUITE_P(Outcomes, BatchSettleTest,
                         testing::Values(SettleCase{"SearchFailed",
                                                    {"good", "missing"},
                                                    {SCA_STATUS_COMPLETED, SCA_STATUS_FAILED},
                                                    1,
                                                    SCA_STATUS_COMPLETED_ERRORS},
                                         SettleCase{"SearchAborted",
                                                    {"good", "file"},
                                                    {SCA_STATUS_COMPLETED, SCA_STATUS_ABORTED},
                                                    1,
                                                    SCA_STATUS_COMPLETED_ERRORS},
                                         SettleCase{"EverySearchFailedOrAborted",
                                                    {"missing", "file"},
                                                    {SCA_STATUS_FAILED, SCA_STATUS_ABORTED},
                                                    2,
                                                    SCA_STATUS_FAILED}),
                         [](const testing::TestParamInfo<SettleCase>& info) { return std::string(info.param.name); });

TEST_F(BatchTest, StopCancelsTheBatchAndRemovesItsProcessCommands)
{
    // A limit of one keeps the second share waiting behind the first, so the stop meets one search
    // under way and one not yet begun, and both tasks have to end as canceled.
    User()->SetMaxBatchTasks(1);
    SCA_ULONG search = AddCommand("search", {Path("unused")});
    SCA_ULONG batchId = SCA_NONE;
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        SCA_BatchCommand* batch = nullptr;
        ASSERT_TRUE(m_ctrl->GetBatchCommandList()->AddCommand("busy", &batch));
        batch->SetProcessMode(1);
        batch->AddCommand(search, "search");
        SCA_BatchHost* host = nullptr;
        batch->AddHost("h", &host);
        host->AddShare(BusyTree("busy1").c_str());
        host->AddShare(BusyTree("busy2").c_str());
        batchId = batch->GetCommandId();
    }
    Start();
    ASSERT_EQ(Request(SCA_DUP_CMD_START_BATCH, batchId), 1);
    // Exactly one process command means that the first search has been set up and the second has
    // not.
    ASSERT_TRUE(WaitFor([&] { return ProcessCommandsLeft() == 1; }, 30000));
    ASSERT_EQ(Request(SCA_DUP_CMD_STOP_BATCH, batchId), 1);
    // Status and commands are read straight after the answer, so the stop has to have settled them
    // before it is answered. The tasks may take longer, hence the wait for them.
    EXPECT_EQ(BatchStatus(batchId), SCA_STATUS_CANCELED);
    EXPECT_EQ(ProcessCommandsLeft(), 0);
    EXPECT_TRUE(WaitFor([&] { return Tm()->GetTaskCount() == 0; }));
    SCA_MutexLock cfg(m_ctrl->GetConfigLock());
    for (auto& item : *Batch(batchId)->GetTaskList())
        EXPECT_EQ(item.element->GetProcessStatus(), SCA_STATUS_CANCELED);
}

// A batch stopped while its search's report save waits on an SQLite
// database another connection keeps locked: the search's command deletes
// the newer copy of each pair (Execute Actions), and the removal that would
// follow the save never starts, for the batch, its task and its process
// command have gone. Every copy is still there once the save has ended.
TEST_F(BatchTest, StopWhileTheSearchSavesItsReportStartsNoRemovalAfterIt)
{
    const std::string source = "Driver=SQLite3;Database=" + Path("held.db").string();
    {
        // Opens the database once before it is locked, since SQLite keeps other connections from
        // writing during an exclusive transaction. The block ends these objects before the holder
        // connects.
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_SqlManager catalogue(&config, &user, nullptr);
        char error[1024] = {};
        ASSERT_TRUE(catalogue.Connect(source.c_str(), nullptr, nullptr, error, sizeof(error))) << error;
    }
    fs::path tree = DupTree("pairs", 2);
    // Puts the files in "a" one hour back, so f0 is the oldest of its pair and g0 in "b" is the
    // newer copy that the action would delete.
    for (int i = 0; i < 2; ++i)
        fs::last_write_time(tree / "a" / ("f" + std::to_string(i) + ".dat"),
                            fs::file_time_type::clock::now() - std::chrono::hours(1));
    SCA_ULONG search = AddCommand("search", {Path("unused")});
    SCA_ULONG batchId = SCA_NONE;
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        User()->SetEnableOdbc(1);
        User()->SetOdbcDataSource(source.c_str());
        SCA_DupCommand* c = Command(search);
        c->SetSaveReport(1);
        c->SetSaveReportFormat(SPP_REPORT_SQL);
        c->SetSaveReportMode(5);
        c->SetSaveReportFile("");
        SCA_DupAction* action = nullptr;
        ASSERT_EQ(c->AddAction(&action), 1);
        // The delete action and the execute mode together make a removal due after the save;
        // without them the files would survive anyway and the checks at the end would show
        // nothing.
        action->SetOriginalMode(SCA_DUP_ORIGINAL_OLDEST);
        action->SetActionType(SCA_DUP_ACTION_DELETE);
        c->SetActionsMode(SCA_DUP_ACTIONS_EXECUTE);
        SCA_BatchCommand* batch = nullptr;
        ASSERT_TRUE(m_ctrl->GetBatchCommandList()->AddCommand("held", &batch));
        batch->SetProcessMode(1);
        batch->AddCommand(search, "search");
        SCA_BatchHost* host = nullptr;
        batch->AddHost("h", &host);
        host->AddShare(tree.c_str());
        batchId = batch->GetCommandId();
    }
    SCA_SqlInterface holder;
    char error[1024] = {};
    ASSERT_TRUE(holder.Connect(source.c_str(), nullptr, nullptr, error, sizeof(error))) << error;
    SCA_ULONG st = 0;
    ASSERT_TRUE(holder.CreateSqlStatement(&st));
    // Begun before Start() and not ended by the test, so the save meets the lock whenever it
    // starts and cannot succeed by waiting.
    ASSERT_TRUE(holder.ExecuteSqlStatement(st, "BEGIN EXCLUSIVE;"));
    Start();
    ASSERT_EQ(Request(SCA_DUP_CMD_START_BATCH, batchId), 1);
    SCA_ULONG searchId = SCA_NONE;
    // True while the search is in its finishing step and has not ended it. The batch has one
    // share, so the loop meets one task, whose id stays in searchId for the checks after the stop.
    // If that task is not found, finishing stays false.
    auto saving = [&] {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        for (auto& item : *Batch(batchId)->GetTaskList())
            searchId = item.element->GetProcessTaskId();
        bool finishing = false;
        if (searchId != SCA_NONE)
            Tm()->VisitTask(searchId,
                            [&](const SCA_DupTask* t) { finishing = t->IsFinishing() && !t->IsFinishDone(); });
        return finishing;
    };
    ASSERT_TRUE(WaitFor(saving, 60000)) << "the search never reached its save";
    ASSERT_EQ(Request(SCA_DUP_CMD_STOP_BATCH, batchId), 1);
    EXPECT_EQ(BatchStatus(batchId), SCA_STATUS_CANCELED);
    // The save gives up on the lock within its own bound and the search
    // goes then; a removal, had one started, would be a task of its own,
    // made before the search went.
    EXPECT_TRUE(WaitFor([&] { return !Tm()->VisitTask(searchId, [](const SCA_DupTask*) {}); }, 120000));
    EXPECT_EQ(Tm()->GetTaskCount(), 0u);
    // All four files have to remain: f0 and f1 in "a", g0 and g1 in "b". A removal would have
    // taken g0 and g1.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(fs::exists(tree / "a" / ("f" + std::to_string(i) + ".dat"))) << i;
        EXPECT_TRUE(fs::exists(tree / "b" / ("g" + std::to_string(i) + ".dat"))) << i;
    }
}

} // namespace
} // namespace pelmr_test
