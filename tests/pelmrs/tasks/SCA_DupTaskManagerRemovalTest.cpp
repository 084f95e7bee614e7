// Removal tasks of the task manager: chained after a search in execute mode,
// or started for a saved report, on real files.
#include "ImmutableDir.h"
#include "SCA_DupAction.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportManager.h"
#include "TaskManagerFixture.h"
#include "UnseenChange.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace pelmr_test {
namespace {

class RemovalTest : public TaskManagerFixture {
protected:
    // Pairs whose a/ file is an hour older than its b/ twin, so that the
    // oldest is kept and b/ goes.
    fs::path AgedPairs(const std::string& rel, int pairs)
    {
        fs::path root = DupTree(rel, pairs);
        auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (int i = 0; i < pairs; ++i)
            fs::last_write_time(root / "a" / ("f" + std::to_string(i) + ".dat"), old);
        return root;
    }

    SCA_ULONG AddDeleteCommand(const std::string& name, const fs::path& dir, SCA_ULONG actionsMode)
    {
        SCA_ULONG id = AddCommand(name, {dir});
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        SCA_DupCommand* c = Command(id);
        SCA_DupAction* action = nullptr;
        EXPECT_EQ(c->AddAction(&action), 1);
        action->SetOriginalMode(SCA_DUP_ORIGINAL_OLDEST);
        action->SetActionType(SCA_DUP_ACTION_DELETE);
        c->SetActionsMode(actionsMode);
        return id;
    }

    // The names of the files of each set of a stored report, by the name of
    // the set's first file ("f0.dat" ...).
    std::map<std::string, std::set<std::string>> StoredSets(SCA_ULONG reportId)
    {
        std::map<std::string, std::set<std::string>> out;
        SCA_DupReport report(m_ctrl->GetConfig(), User(), nullptr);
        EXPECT_EQ(m_ctrl->GetReportManager()->LoadReport(0, reportId, &report, nullptr), 1);
        for (SCA_DupReport::SetItem& item : *report.GetSetList()) {
            std::set<std::string> names;
            for (SCA_DupFileItem& f : *item.element->GetFileList())
                names.insert(f.element->GetName());
            out[*names.begin()] = names;
        }
        return out;
    }

    SCA_ULONG RemovalTask()
    {
        SCA_ULONG id = SCA_NONE;
        Tm()->VisitTasks([&](const SCA_DupTask* t) {
            if (t->GetType() == SCA_DUP_TASK_PROC)
                id = t->GetTaskId();
        });
        return id;
    }
};

TEST_F(RemovalTest, ExecuteModeKeepsOneFilePerSet)
{
    fs::path root = AgedPairs("tree", 3);
    SCA_ULONG cmd = AddDeleteCommand("clean", root, SCA_DUP_ACTIONS_EXECUTE);
    Start();
    SCA_ULONG search = StartCommand(cmd);
    EXPECT_EQ(WaitDone(search), SCA_STATUS_COMPLETED);
    SCA_ULONG removal = SCA_NONE;
    ASSERT_TRUE(WaitFor([&] { return (removal = RemovalTask()) != SCA_NONE; }, 30000));
    EXPECT_EQ(WaitDone(removal), SCA_STATUS_COMPLETED);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(fs::exists(root / "a" / ("f" + std::to_string(i) + ".dat")));
        EXPECT_FALSE(fs::exists(root / "b" / ("g" + std::to_string(i) + ".dat")));
    }
    EXPECT_EQ(Tm()->GetCompletedTasks(), 2u);
    // Every set was dealt with: none is left in the stored report.
    EXPECT_TRUE(StoredSets(Command(cmd)->GetLastReportId()).empty());
}

TEST_F(RemovalTest, FileThatCannotBeRemovedEndsTheRemovalWithErrors)
{
    fs::path root = AgedPairs("tree", 3);
    SCA_ULONG cmd = AddDeleteCommand("select", root, SCA_DUP_ACTIONS_SELECT);
    Start();
    SCA_ULONG search = StartCommand(cmd);
    EXPECT_EQ(WaitDone(search), SCA_STATUS_COMPLETED);
    // Select mode only selects: no removal follows the search (a removal
    // is made before the search shows its end).
    EXPECT_EQ(RemovalTask(), SCA_NONE);
    SCA_ULONG reportId = Command(cmd)->GetLastReportId();
    ASSERT_NE(reportId, SCA_NONE);
    ASSERT_EQ(StoredSets(reportId).size(), 3u);

    // One duplicate changed since the search: it must not be removed.
    WriteFile("tree/b/g0.dat", "changed since the search");
    SCA_DupTaskDataRef data;
    ASSERT_EQ(Request(SCA_DUP_CMD_CREATE_PROC, reportId, &data), 1);
    SCA_ULONG removal = data->GetTaskId();
    EXPECT_EQ(WaitDone(removal), SCA_STATUS_COMPLETED_ERRORS);
    EXPECT_TRUE(fs::exists(root / "b" / "g0.dat"));
    EXPECT_FALSE(fs::exists(root / "b" / "g1.dat"));
    EXPECT_FALSE(fs::exists(root / "b" / "g2.dat"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fs::exists(root / "a" / ("f" + std::to_string(i) + ".dat")));
    EXPECT_EQ(Tm()->GetCompletedTasks(), 2u);
    EXPECT_EQ(Tm()->GetErrorTasks(), 0u);
    // Only the set whose removal failed stays, with both its files; the
    // others left the stored report with their removed duplicates.
    using Sets = std::map<std::string, std::set<std::string>>;
    EXPECT_EQ(StoredSets(reportId), (Sets{{"f0.dat", {"f0.dat", "g0.dat"}}}));
}

// A removal that acted on part of a set leaves the set in the stored report
// with the files it did not act on, and the counts follow them: the report
// and its index entry say what the disk holds.
TEST_F(RemovalTest, PartlyActedSetKeepsOnlyTheFilesLeft)
{
    fs::path root = AgedPairs("tree", 1);
    const std::string content = ReadFile(root / "b" / "g0.dat");
    WriteFile("tree/c/h0.dat", content);
    SCA_ULONG cmd = AddDeleteCommand("select", root, SCA_DUP_ACTIONS_SELECT);
    Start();
    ASSERT_EQ(WaitDone(StartCommand(cmd)), SCA_STATUS_COMPLETED);
    SCA_ULONG reportId = Command(cmd)->GetLastReportId();
    ASSERT_NE(reportId, SCA_NONE);
    if (!SetImmutable(root / "c", true))
        GTEST_SKIP() << "a directory cannot be made immutable here";
    SCA_DupTaskDataRef data;
    ASSERT_EQ(Request(SCA_DUP_CMD_CREATE_PROC, reportId, &data), 1);
    EXPECT_EQ(WaitDone(data->GetTaskId()), SCA_STATUS_COMPLETED_ERRORS);
    ASSERT_TRUE(SetImmutable(root / "c", false));
    EXPECT_FALSE(fs::exists(root / "b" / "g0.dat"));
    EXPECT_EQ(ReadFile(root / "c" / "h0.dat"), content);

    using Sets = std::map<std::string, std::set<std::string>>;
    EXPECT_EQ(StoredSets(reportId), (Sets{{"f0.dat", {"f0.dat", "h0.dat"}}}));
    SCA_DupReport report(m_ctrl->GetConfig(), User(), nullptr);
    ASSERT_EQ(m_ctrl->GetReportManager()->LoadReport(0, reportId, &report, nullptr), 1);
    EXPECT_EQ(report.GetDupFiles(), 1u);
    EXPECT_EQ(report.GetDiskSpace(), content.size());
    ASSERT_EQ(report.GetDupSetCount(), 1u);
    EXPECT_EQ(report.GetSetList()->GetHead()->element->GetDiskSpace(), 2 * content.size());
    SCA_DupReportInfo entry;
    ASSERT_EQ(m_ctrl->GetReportManager()->GetReportInfo(0, reportId, &entry), 1);
    EXPECT_EQ(entry.GetDupSets(), 1u);
    EXPECT_EQ(entry.GetDupFiles(), 1u);
    EXPECT_EQ(entry.GetDiskSpace(), content.size());
}

// The removals an execute-mode search starts count in the search's status
// and error count, and its process log lists them after its own.
TEST_F(RemovalTest, RemovalErrorsCountInTheSearchThatStartedIt)
{
    fs::path root = AgedPairs("tree", 2);
    SCA_ULONG cmd = AddDeleteCommand("clean", root, SCA_DUP_ACTIONS_EXECUTE);
    if (!SetImmutable(root / "b", true))
        GTEST_SKIP() << "a directory cannot be made immutable here";
    Start();
    SCA_ULONG search = StartCommand(cmd);
    WaitDone(search);
    SCA_ULONG removal = SCA_NONE;
    bool found = WaitFor([&] { return (removal = RemovalTask()) != SCA_NONE; }, 5000);
    SCA_ULONG removalEnd = found ? WaitDone(removal) : SCA_NONE;
    SetImmutable(root / "b", false);
    ASSERT_TRUE(found);
    EXPECT_EQ(removalEnd, SCA_STATUS_COMPLETED_ERRORS);
    EXPECT_TRUE(fs::exists(root / "b" / "g0.dat"));

    SCA_ULONG state = 0, errors = 0, linked = SCA_NONE;
    ASSERT_TRUE(Tm()->VisitTask(search, [&](const SCA_DupTask* t) {
        state = t->GetState();
        errors = t->GetRemovalErrors();
        linked = t->GetRemovalTaskId();
    }));
    EXPECT_EQ(state, SCA_STATUS_COMPLETED_ERRORS);
    EXPECT_EQ(errors, 2u);
    EXPECT_EQ(linked, removal);

    SCA_DupTaskDataRef data;
    ASSERT_EQ(Request(SCA_DUP_CMD_GET_PROCESS_LOG, search, &data, 1, std::make_unique<SCA_ConfigObj>("ProcessLog")), 1);
    SCA_ULONG logged = 0, operations = 0;
    ASSERT_TRUE(data->GetOutput()->GetField("ErrorCount", &logged));
    for (SCA_Field* f = data->GetOutput()->GetHead(); f; f = f->GetNext())
        operations += f->IsConfigObj() ? 1 : 0;
    EXPECT_EQ(logged, 2u);
    EXPECT_GE(operations, 2u);
}

// The removal a search starts is part of its command's work: while it runs
// the command reads running, a repeated start answers with the search, and
// a stop of the search's task reaches the removal.
TEST_F(RemovalTest, CommandRunsUntilItsRemovalEndsAndItsStopReachesTheRemoval)
{
    fs::path root = AgedPairs("tree", 3);
    SCA_ULONG cmd = AddDeleteCommand("clean", root, SCA_DUP_ACTIONS_EXECUTE);
    // The thread is held at the start of the first pass that finds the
    // removal: the removal shows running until the thread finishes it.
    std::mutex lock;
    std::condition_variable cv;
    bool held = false, released = false;
    auto release = [&] {
        std::lock_guard<std::mutex> g(lock);
        released = true;
        cv.notify_all();
    };
    struct Release {
        std::function<void()> run;
        ~Release() { run(); }
    } releaseAtEnd{release};
    Tm()->SetPassHook([&] {
        bool removal = false;
        Tm()->VisitTasks([&](const SCA_DupTask* t) { removal = removal || t->GetType() == SCA_DUP_TASK_PROC; });
        std::unique_lock<std::mutex> g(lock);
        if (!removal || released)
            return;
        held = true;
        cv.notify_all();
        cv.wait(g, [&] { return released; });
    });
    Start();
    SCA_ULONG search = StartCommand(cmd);
    {
        std::unique_lock<std::mutex> g(lock);
        ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(60), [&] { return held; }));
    }
    SCA_ULONG removal = RemovalTask();
    ASSERT_NE(removal, SCA_NONE);
    SCA_ULONG own = SCA_NONE, work = SCA_NONE;
    ASSERT_TRUE(Tm()->VisitTask(search, [&](const SCA_DupTask* t) {
        own = t->GetState();
        work = t->GetWorkState();
    }));
    EXPECT_EQ(own, SCA_STATUS_COMPLETED);
    EXPECT_EQ(work, SCA_STATUS_RUNNING);

    SCA_DupTaskDataRef start, stop;
    ASSERT_TRUE(Tm()->GetAgentTaskData(1, &start));
    ASSERT_TRUE(Tm()->GetAgentTaskData(2, &stop));
    start->SetStartMode(1);
    ASSERT_EQ(Tm()->SendCommand(SCA_DUP_CMD_START_SCAN, cmd, start), 1);
    ASSERT_EQ(Tm()->SendCommand(SCA_DUP_CMD_STOP_TASK, search, stop), 1);
    release();
    ASSERT_EQ(start->WaitForAnswer(20000), 1);
    EXPECT_EQ(start->GetTaskId(), search);
    ASSERT_EQ(stop->WaitForAnswer(20000), 1);
    EXPECT_EQ(WaitDone(removal), SCA_STATUS_CANCELED);
    EXPECT_EQ(Tm()->GetTaskCount(), 2u);
    ASSERT_TRUE(Tm()->VisitTask(search, [&](const SCA_DupTask* t) { work = t->GetWorkState(); }));
    EXPECT_EQ(work, SCA_STATUS_COMPLETED);
}

// A removal started for a saved report knows only the sizes and times the
// report holds: a duplicate rewritten with its time put back, or an original
// swapped for another file of the same size and time, is found by comparing
// the files' bytes, and that set stays whole while the others go.
class RemovalUnseenChangeTest : public RemovalTest, public testing::WithParamInterface<UnseenChange> {};

TEST_P(RemovalUnseenChangeTest, TheChangedSetStaysWhole)
{
    fs::path root = AgedPairs("tree", 3);
    SCA_ULONG cmd = AddDeleteCommand("select", root, SCA_DUP_ACTIONS_SELECT);
    Start();
    EXPECT_EQ(WaitDone(StartCommand(cmd)), SCA_STATUS_COMPLETED);
    SCA_ULONG reportId = Command(cmd)->GetLastReportId();
    ASSERT_NE(reportId, SCA_NONE);

    const fs::path org = root / "a" / "f0.dat", dup = root / "b" / "g0.dat";
    MakeUnseenChange(GetParam(), org, dup, ReadFile(dup));
    const std::string orgBefore = ReadFile(org), dupBefore = ReadFile(dup);
    SCA_DupTaskDataRef data;
    ASSERT_EQ(Request(SCA_DUP_CMD_CREATE_PROC, reportId, &data), 1);
    EXPECT_EQ(WaitDone(data->GetTaskId()), SCA_STATUS_COMPLETED_ERRORS);
    EXPECT_TRUE(ReadFile(org) == orgBefore);
    ASSERT_TRUE(fs::exists(dup));
    EXPECT_TRUE(ReadFile(dup) == dupBefore);
    EXPECT_FALSE(fs::exists(root / "b" / "g1.dat"));
    EXPECT_FALSE(fs::exists(root / "b" / "g2.dat"));
}

INSTANTIATE_TEST_SUITE_P(Changes, RemovalUnseenChangeTest,
                         testing::Values(UnseenChange::DuplicateRewrittenTimeKept,
                                         UnseenChange::OriginalSwappedSameSizeAndTime),
                         [](const testing::TestParamInfo<UnseenChange>& info) {
                             return std::string(UnseenChangeName(info.param));
                         });

TEST_F(RemovalTest, StoppedSearchSavesItsReportButRemovesNothing)
{
    fs::path busy = BusyTree("busy");
    SCA_ULONG cmd = AddDeleteCommand("clean", busy, SCA_DUP_ACTIONS_EXECUTE);
    Start();
    SCA_DupTaskDataRef start, pause;
    Tm()->GetAgentTaskData(1, &start);
    Tm()->GetAgentTaskData(1, &pause);
    start->SetStartMode(1);
    ASSERT_EQ(Tm()->SendCommand(SCA_DUP_CMD_START_SCAN, cmd, start), 1);
    ASSERT_EQ(Tm()->SendCommand(SCA_DUP_CMD_PAUSE_TASK, 0, pause), 1);
    ASSERT_EQ(start->WaitForAnswer(20000), 1);
    // The stop follows the resume at once: on an idle machine the whole
    // busy tree is searched within a few hundred milliseconds, and a search
    // that completes would rightly go on to its removal.
    ASSERT_EQ(Request(SCA_DUP_CMD_RESUME_TASK, start->GetTaskId()), 1);
    ASSERT_EQ(Request(SCA_DUP_CMD_STOP_TASK, start->GetTaskId()), 1);
    EXPECT_EQ(WaitDone(start->GetTaskId()), SCA_STATUS_CANCELED);
    // A removal is made before the search shows its end: none was.
    EXPECT_EQ(RemovalTask(), SCA_NONE);
    size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(busy))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3000u);
}

TEST_F(RemovalTest, RemovalOfAMissingReportFails)
{
    Start();
    EXPECT_EQ(Request(SCA_DUP_CMD_CREATE_PROC, 4711), 0);
    EXPECT_EQ(Tm()->GetTaskCount(), 0u);
}

} // namespace
} // namespace pelmr_test
