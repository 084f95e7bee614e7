// The task manager's ring, request records and search tasks, on the real
// engine and report store over small trees.
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_InputStats.h"
#include "TaskManagerFixture.h"
#include "TestPrivileges.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pelmr_test {
namespace {

// Holds the task manager's thread at the start of its passes until opened.
class Gate {
public:
    void Close()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_open = false;
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_open = true;
        }
        m_cv.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> g(m_lock);
        // Set under the mutex, which wait() gives up only when it has to block. With the gate
        // open, the flag goes true and false again within one hold, so Waiting() does not report a
        // pass that merely goes through.
        m_waiting = true;
        // The predicate is tested first and again after each wake, so an open gate does not block
        // and a spurious wake does not let a held pass through.
        m_cv.wait(g, [&] { return m_open; });
        m_waiting = false;
    }
    bool Waiting()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_waiting;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_open = true;
    bool m_waiting = false;
};

using TaskManagerRingTest = TaskManagerFixture;

// One record serves three sends: before Start(), while running and after StopAll(). The two
// refusals come from SendCommand itself as 0, so no answer is waited for.
TEST_F(TaskManagerRingTest, RefusesRequestsWhileNotRunning)
{
    SCA_DupTaskDataRef data;
    ASSERT_TRUE(Tm()->GetAgentTaskData(1, &data));
    EXPECT_EQ(Tm()->SendCommand(SCA_DUP_CMD_STOP_ALL, SCA_NONE, data), 0);
    Start();
    EXPECT_EQ(Tm()->SendCommand(SCA_DUP_CMD_STOP_ALL, SCA_NONE, data), 1);
    EXPECT_EQ(data->WaitForAnswer(10000), 1);
    Tm()->StopAll();
    EXPECT_EQ(Tm()->SendCommand(SCA_DUP_CMD_STOP_ALL, SCA_NONE, data), 0);
}

// Fills the ring with 32 requests while the gate keeps the thread from taking them, then checks
// that one more is refused promptly instead of waiting for room.
TEST_F(TaskManagerRingTest, ThirtyThirdCommandFailsAtOnceWhileTheThreadIsBusy)
{
    Gate gate;
    gate.Close();
    Tm()->SetPassHook([&] { gate.Pass(); });
    Start();
    // Sending starts once the thread is known to be held. Before that it could take requests out
    // of the ring, and the 33rd would find room.
    ASSERT_TRUE(WaitFor([&] { return gate.Waiting(); }));
    std::vector<SCA_DupTaskDataRef> sent;
    for (int i = 0; i < 32; ++i) {
        SCA_DupTaskDataRef d;
        ASSERT_TRUE(Tm()->GetAgentTaskData(i, &d));
        ASSERT_EQ(Tm()->SendCommand(SCA_DUP_CMD_STOP_ALL, SCA_NONE, d), 1) << i;
        // Keeping a share of each record allows the waits below. It also keeps the records alive
        // together, which the pointer comparison needs, since a freed address could be used again.
        sent.push_back(d);
    }
    SCA_DupTaskDataRef extra;
    ASSERT_TRUE(Tm()->GetAgentTaskData(99, &extra));
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Tm()->SendCommand(SCA_DUP_CMD_STOP_ALL, SCA_NONE, extra), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    gate.Open();
    for (auto& d : sent)
        EXPECT_EQ(d->WaitForAnswer(20000), 1);
    // Each request had its own record.
    EXPECT_NE(sent[0].get(), sent[1].get());
    // The hook reads this test's gate: the thread ends before it does.
    Tm()->ClearAll();
}

// A caller stops waiting and drops its record while the request is still in the ring. The thread
// gets to the request later, so the record has to outlive the caller's share.
TEST_F(TaskManagerRingTest, LateAnswerToAnAbandonedRequestHarmsNothing)
{
    Gate gate;
    gate.Close();
    Tm()->SetPassHook([&] { gate.Pass(); });
    Start();
    ASSERT_TRUE(WaitFor([&] { return gate.Waiting(); }));
    SCA_DupTaskDataRef abandoned;
    ASSERT_TRUE(Tm()->GetAgentTaskData(3, &abandoned));
    abandoned->SetOutput(std::make_unique<SCA_ConfigObj>("DupResults"));
    ASSERT_EQ(Tm()->SendCommand(SCA_DUP_CMD_GET_RESULTS, 12345, abandoned), 1);
    EXPECT_EQ(abandoned->WaitForAnswer(50), 0);
    // The caller gives up and drops its share; the same agent asks again.
    abandoned.reset();
    SCA_DupTaskDataRef next;
    // If agent 3 were given the abandoned record again, the late answer about task 12345, which
    // does not exist, could be taken for the answer to this request.
    ASSERT_TRUE(Tm()->GetAgentTaskData(3, &next));
    ASSERT_EQ(Tm()->SendCommand(SCA_DUP_CMD_STOP_ALL, SCA_NONE, next), 1);
    gate.Open();
    EXPECT_EQ(next->WaitForAnswer(20000), 1);
    Tm()->ClearAll();
}

TEST_F(TaskManagerRingTest, UnknownCodeIsAnsweredWithFailure)
{
    Start();
    EXPECT_EQ(Request(42, 0), 0);
    EXPECT_EQ(Request(SCA_DUP_CMD_STOP_ALL, SCA_NONE), 1);
}

using SearchTaskTest = TaskManagerFixture;

// Follows one search to what it leaves behind: the report file, the index entry, the command's
// figures, the counters and the answers to later requests. The tree holds three pairs and one file
// of each counts as the duplicate, hence 3 throughout.
TEST_F(SearchTaskTest, SearchSavesReportFileIndexEntryAndLastReportId)
{
    SCA_ULONG cmd = AddCommand("photos", {DupTree("tree", 3)});
    Start();
    SCA_ULONG taskId = StartCommand(cmd);
    ASSERT_NE(taskId, SCA_NONE);
    EXPECT_EQ(WaitDone(taskId), SCA_STATUS_COMPLETED);

    SCA_ULONG reportId = SCA_NONE;
    Tm()->VisitTask(taskId, [&](const SCA_DupTask* t) { reportId = t->GetReportId(); });
    ASSERT_NE(reportId, SCA_NONE);
    char file[SCA_PATH_SIZE];
    m_ctrl->GetReportManager()->BuildReportFileName(reportId, file, sizeof(file));
    EXPECT_TRUE(fs::exists(file));
    SCA_DupReportInfo info;
    ASSERT_EQ(m_ctrl->GetReportManager()->GetReportInfo(0, reportId, &info), 1);
    EXPECT_EQ(info.GetDupFiles(), 3u);
    EXPECT_EQ(Command(cmd)->GetLastReportId(), reportId);
    EXPECT_EQ(Command(cmd)->GetDupFiles(), 3u);
    EXPECT_EQ(Tm()->GetCompletedTasks(), 1u);
    EXPECT_EQ(Tm()->GetRunningTasks(), 0u);

    SCA_DupTaskDataRef data;
    ASSERT_EQ(Request(SCA_DUP_CMD_GET_RESULTS, taskId, &data, 0, std::make_unique<SCA_ConfigObj>("DupResults")), 1);
    EXPECT_STREQ(data->GetOutput()->GetFieldText("Duplicates"), "3");
    ASSERT_EQ(Request(SCA_DUP_CMD_GET_PROCESS_LOG, taskId, &data, 0, std::make_unique<SCA_ConfigObj>("ProcessLog")), 1);
    // Starts at 99 so that the 0 expected below must have been read from the answer.
    SCA_ULONG errors = 99;
    EXPECT_TRUE(data->GetOutput()->GetField("ErrorCount", &errors));
    EXPECT_EQ(errors, 0u);
}

// Every finished search adds its inputs and what it found on disk to the
// user's input statistics.
TEST_F(SearchTaskTest, FinishedSearchesAddTheirInputsToTheStatistics)
{
    fs::path tree = DupTree("tree", 3);
    // Has no twin in the tree, so the totals have to cover files that are not duplicates as well.
    WriteFile("tree/b/odd.bin", std::string(12345, 'o'));
    SCA_UINT64 bytes = 0, files = 0;
    for (const auto& e : fs::recursive_directory_iterator(tree))
        if (e.is_regular_file()) {
            bytes += e.file_size();
            ++files;
        }
    // The two subdirectories are separate inputs, hence 2 input directories per task. The totals
    // above were counted over the whole tree, so they match only while all its files lie in these
    // two.
    SCA_ULONG cmd = AddCommand("stats", {tree / "a", tree / "b"});
    Start();
    // The second start replaces the first task in the task manager, but the statistics keep both
    // runs: two entries with one run's figures each, and totals of twice that.
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(WaitDone(StartCommand(cmd)), SCA_STATUS_COMPLETED);

    SCA_MutexLock cfg(m_ctrl->GetConfigLock());
    SCA_InputStats* stats = User()->GetInputStats();
    EXPECT_EQ(stats->GetTotalTasks(), 2u);
    EXPECT_EQ(stats->GetTotalFiles(), 2 * files);
    EXPECT_EQ(stats->GetTotalSpace(), 2 * bytes);
    ASSERT_EQ(stats->GetTasks()->Count(), 2u);
    for (auto& item : *stats->GetTasks()) {
        EXPECT_EQ(item.element->GetInputDirs(), 2u);
        EXPECT_EQ(item.element->GetInputShares(), 0u);
        EXPECT_EQ(item.element->GetTotalFiles(), files);
        EXPECT_EQ(item.element->GetTotalSpace(), bytes);
    }
    EXPECT_EQ(stats->GetTotalServers(), 0u);
}

TEST_F(SearchTaskTest, SearchWithoutDuplicatesSavesNoReport)
{
    // 3 and 4 bytes: files of different size cannot be duplicates, so the search completes with
    // nothing to report.
    WriteFile("single/a.txt", "one");
    WriteFile("single/b.txt", "two!");
    SCA_ULONG cmd = AddCommand("single", {Path("single")});
    Start();
    SCA_ULONG taskId = StartCommand(cmd);
    EXPECT_EQ(WaitDone(taskId), SCA_STATUS_COMPLETED);
    EXPECT_EQ(Command(cmd)->GetLastReportId(), SCA_NONE);
    EXPECT_EQ(m_ctrl->GetReportManager()->GetReportCount(), 0u);
}

TEST_F(SearchTaskTest, NewStartOfAFinishedCommandReplacesItsTask)
{
    SCA_ULONG cmd = AddCommand("again", {DupTree("tree", 1)});
    Start();
    SCA_ULONG first = StartCommand(cmd);
    // A start while the first task still runs would be answered with that same task, so it has to
    // end before the command is started again.
    WaitDone(first);
    SCA_ULONG second = StartCommand(cmd);
    EXPECT_GT(second, first);
    WaitDone(second);
    EXPECT_EQ(StateOf(first), SCA_NONE);
    EXPECT_TRUE(WaitFor([&] { return Tm()->GetTaskCount() == 1; }));
}

TEST_F(SearchTaskTest, StartOfAMissingCommandFails)
{
    Start();
    EXPECT_EQ(Request(SCA_DUP_CMD_START_SCAN, 777), 0);
}

// Finished searches whose results and report must still be served.
class FinishedSearchTest : public TaskManagerFixture {
protected:
    // Results (code 5) and whole report (code 6) of a finished search: 0
    // when both were served with the search's figures, else the number of
    // the first check that failed (one case runs in a child process).
    int Served(SCA_ULONG taskId, SCA_ULONG pairs)
    {
        SCA_DupTaskDataRef data;
        if (Request(SCA_DUP_CMD_GET_RESULTS, taskId, &data, 0, std::make_unique<SCA_ConfigObj>("DupResults")) != 1)
            return 11;
        const char* duplicates = data->GetOutput()->GetFieldText("Duplicates");
        if (!duplicates || std::to_string(pairs) != duplicates)
            return 12;
        if (Request(SCA_DUP_CMD_GET_REPORT, taskId, &data, 0, std::make_unique<SCA_ConfigObj>("DupReport")) != 1)
            return 13;
        // Rebuilt from the answer in a report object of its own, so the figures checked are those
        // that were sent. Each pair is one set with one duplicate: 2 pairs give 2 files and 2
        // sets.
        SCA_DupReport report(m_ctrl->GetConfig(), User(), m_ctrl->GetParams());
        if (!report.Load(data->GetOutput(), nullptr))
            return 14;
        if (report.GetDupFiles() != pairs)
            return 15;
        if (report.GetDupSetCount() != pairs)
            return 16;
        return 0;
    }
};

// A search that could not read some files still has its results and report.
TEST_F(FinishedSearchTest, ResultsAndReportOfASearchWithUnreadableFiles)
{
    fs::path tree = DupTree("tree", 2);
    // This file and its twin hold the same 700 bytes. If both could be read they would make a
    // third pair; since one cannot, the number of pairs expected below stays at 2.
    WriteFile("tree/locked.dat", std::string(700, 'L'));
    WriteFile("tree/twin.dat", std::string(700, 'L'));
    SCA_ULONG command = AddCommand("unreadable", {tree});
    // Opens the whole tree to the unprivileged child. The file to be locked is closed after the
    // loop, which would otherwise open it again.
    for (const auto& e : fs::recursive_directory_iterator(Root()))
        fs::permissions(e.path(), e.is_directory() ? fs::perms::all : fs::perms(0666));
    fs::permissions(Root(), fs::perms::all);
    fs::permissions(tree / "locked.dat", fs::perms::none);
    // Root can read files whatever their mode, so the search runs without privileges. The outcome
    // comes back as a number: 1 for a failed start, 2 for a wrong final state, 11 to 16 from
    // Served, 0 when all checks passed.
    int rc = RunUnprivileged([&] {
        if (!Tm()->StartProcess())
            return 1;
        SCA_ULONG task = StartCommand(command);
        if (WaitDone(task, 120000) != SCA_STATUS_COMPLETED_ERRORS)
            return 2;
        int served = Served(task, 2);
        Tm()->StopAll();
        return served;
    });
    EXPECT_EQ(rc, 0);
}

// No engine ends a search with changes today; a task relabelled so on the
// task manager's own thread is served like a completed one.
TEST_F(FinishedSearchTest, ResultsAndReportOfASearchCompletedWithChanges)
{
    SCA_ULONG command = AddCommand("changes", {DupTree("tree", 3)});
    // The test hands the task id to the hook through this flag and the hook reports back through
    // the next one. Both are atomic because the two sides run on different threads.
    std::atomic<SCA_ULONG> relabel{SCA_NONE};
    std::atomic<bool> relabelled{false};
    Tm()->SetPassHook([&] {
        SCA_ULONG id = relabel.load();
        if (id == SCA_NONE || relabelled.load())
            return;
        Tm()->VisitTask(
            id, [](const SCA_DupTask* t) { const_cast<SCA_DupTask*>(t)->SetState(SCA_STATUS_COMPLETED_CHANGES); });
        // Set whether or not the visit found the task; the state check after the wait shows if the
        // new state was really applied.
        relabelled = true;
    });
    Start();
    SCA_ULONG task = StartCommand(command);
    ASSERT_EQ(WaitDone(task), SCA_STATUS_COMPLETED);
    relabel = task;
    ASSERT_TRUE(WaitFor([&] { return relabelled.load(); }));
    ASSERT_EQ(StateOf(task), SCA_STATUS_COMPLETED_CHANGES);
    EXPECT_EQ(Served(task, 3), 0);
    // The hook reads this test's flags: the thread ends before they do.
    Tm()->ClearAll();
}

// Requests on a task in a given state. The busy search is paused right
// after its start (both requests wait in the ring together), so it stays
// running for as long as the case needs.
struct StateCase {
    std::string name;
    std::string prepare; // "paused", "pending", "completed"
    SCA_ULONG code;
    int expected;
    SCA_ULONG stateAfter; // SCA_NONE: the task is gone
};

class TaskStateRequestTest : public TaskManagerFixture, public testing::WithParamInterface<StateCase> {};

TEST_P(TaskStateRequestTest, AnswersByState)
{
    const StateCase& c = GetParam();
    // The single slot, held by the paused search, is what keeps the small one pending in the
    // "pending" cases.
    User()->SetMaxActiveTasks(1);
    SCA_ULONG busy = AddCommand("busy", {BusyTree("busy")});
    SCA_ULONG small = AddCommand("small", {DupTree("small", 1)});
    Start();
    SCA_DupTaskDataRef start, pause;
    ASSERT_TRUE(Tm()->GetAgentTaskData(1, &start));
    ASSERT_TRUE(Tm()->GetAgentTaskData(1, &pause));
    start->SetStartMode(1);
    ASSERT_EQ(Tm()->SendCommand(SCA_DUP_CMD_START_SCAN, busy, start), 1);
    // The task's id is not known before the start is answered, so the pause is sent with 0; the
    // state check below confirms that it reached the busy search.
    ASSERT_EQ(Tm()->SendCommand(SCA_DUP_CMD_PAUSE_TASK, 0, pause), 1);
    ASSERT_EQ(start->WaitForAnswer(20000), 1);
    ASSERT_EQ(pause->WaitForAnswer(20000), 1);
    SCA_ULONG busyTask = start->GetTaskId();
    ASSERT_EQ(StateOf(busyTask), SCA_STATUS_PAUSED);

    SCA_ULONG target = busyTask;
    if (c.prepare == "pending") {
        target = StartCommand(small, 0);
        ASSERT_EQ(StateOf(target), SCA_STATUS_PENDING);
    } else if (c.prepare == "completed") {
        ASSERT_EQ(Request(SCA_DUP_CMD_RESUME_TASK, busyTask), 1);
        ASSERT_EQ(WaitDone(busyTask), SCA_STATUS_COMPLETED);
    }
    EXPECT_EQ(Request(c.code, target), c.expected);
    if (c.stateAfter == SCA_NONE)
        EXPECT_TRUE(WaitFor([&] { return StateOf(target) == SCA_NONE; }));
    else
        EXPECT_TRUE(WaitFor([&] { return StateOf(target) == c.stateAfter; })) << StateOf(target);
}

// An answer of 1 does not always mean a change: stopping a completed task and pausing a paused one
// are both accepted and leave the state as it was. ResumePaused waits for the whole busy search to
// run to its end.
INSTANTIATE_TEST_SUITE_P(
    States, TaskStateRequestTest,
    testing::Values(StateCase{"PausePaused", "paused", SCA_DUP_CMD_PAUSE_TASK, 1, SCA_STATUS_PAUSED},
                    StateCase{"ResumePaused", "paused", SCA_DUP_CMD_RESUME_TASK, 1, SCA_STATUS_COMPLETED},
                    StateCase{"StopPaused", "paused", SCA_DUP_CMD_STOP_TASK, 1, SCA_STATUS_CANCELED},
                    StateCase{"DeletePaused", "paused", SCA_DUP_CMD_DELETE_TASK, 1, SCA_NONE},
                    StateCase{"ResultsOfPaused", "paused", SCA_DUP_CMD_GET_RESULTS, 0, SCA_STATUS_PAUSED},
                    StateCase{"LogOfPaused", "paused", SCA_DUP_CMD_GET_PROCESS_LOG, 0, SCA_STATUS_PAUSED},
                    StateCase{"PausePending", "pending", SCA_DUP_CMD_PAUSE_TASK, 0, SCA_STATUS_PENDING},
                    StateCase{"StopPending", "pending", SCA_DUP_CMD_STOP_TASK, 1, SCA_STATUS_CANCELED},
                    StateCase{"DeletePending", "pending", SCA_DUP_CMD_DELETE_TASK, 1, SCA_NONE},
                    StateCase{"ResumeCompleted", "completed", SCA_DUP_CMD_RESUME_TASK, 0, SCA_STATUS_COMPLETED},
                    StateCase{"StopCompleted", "completed", SCA_DUP_CMD_STOP_TASK, 1, SCA_STATUS_COMPLETED},
                    StateCase{"DeleteCompleted", "completed", SCA_DUP_CMD_DELETE_TASK, 1, SCA_NONE}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// A start for a command whose task is paused or pending makes no new task: it resumes the one or
// starts the other, and answers with the same id.
TEST_F(SearchTaskTest, RepeatedStartAnswersWithTheTaskServingTheCommand)
{
    User()->SetMaxActiveTasks(1);
    SCA_ULONG busy = AddCommand("busy", {BusyTree("busy")});
    SCA_ULONG small = AddCommand("small", {DupTree("small", 1)});
    Start();
    SCA_DupTaskDataRef start, pause;
    Tm()->GetAgentTaskData(1, &start);
    Tm()->GetAgentTaskData(1, &pause);
    start->SetStartMode(1);
    ASSERT_EQ(Tm()->SendCommand(SCA_DUP_CMD_START_SCAN, busy, start), 1);
    ASSERT_EQ(Tm()->SendCommand(SCA_DUP_CMD_PAUSE_TASK, 0, pause), 1);
    ASSERT_EQ(start->WaitForAnswer(20000), 1);
    SCA_ULONG busyTask = start->GetTaskId();
    // Paused: resumed, same id.
    EXPECT_EQ(StartCommand(busy), busyTask);
    EXPECT_EQ(StateOf(busyTask), SCA_STATUS_RUNNING);
    // Paused again, so that it holds the single slot and the small search has to wait.
    ASSERT_EQ(Request(SCA_DUP_CMD_PAUSE_TASK, busyTask), 1);
    // Pending behind the paused one: a second start starts it at once.
    SCA_ULONG pending = StartCommand(small, 0);
    ASSERT_EQ(StateOf(pending), SCA_STATUS_PENDING);
    EXPECT_EQ(StartCommand(small, 0), pending);
    // The small search may already have ended by now, so the check is that it no longer waits, not
    // that it is running.
    EXPECT_NE(StateOf(pending), SCA_STATUS_PENDING);
    ASSERT_EQ(Request(SCA_DUP_CMD_STOP_ALL, SCA_NONE), 1);
}

} // namespace
} // namespace pelmr_test
