// The server's disk-space monitor actions through the real task manager: the
// default command made at the first trigger and rerun at the next, a named
// command, and a missing one.
#include "SCA_DupSpaceMonCtrl.h"
#include "SCA_SearchRuleList.h"
#include "SmtpSink.h"
#include "TaskManagerFixture.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using pelmr_test::ReportCatcher;

// The tests put monitors into the user's list, let the monitor thread take its readings, and watch
// the action's status and the task manager's counts. Since that thread works on the same list, the
// helpers take its mutex.
class DupSpaceMonCtrlTest : public pelmr_test::TaskManagerFixture {
protected:
    SCA_DupSpaceMonCtrl* Mon() { return m_ctrl->GetSpaceMonCtrl(); }
    SCA_SpaceMonList* List() { return User()->GetSpaceMonitors(); }

    // A monitor on dir whose action always holds (free space above 0 bytes).
    SCA_SpaceMonAction* AddMonitor(const fs::path& dir, SCA_ULONG commandType, const char* commandName = "")
    {
        // The monitor is filled in and given its action before it is listed, so the thread cannot
        // meet it half made. The tests do not delete either object; the returned pointer is for
        // the status and rearm helpers.
        auto* m = new SCA_SpaceMon(dir.c_str());
        m->SetEnabled(1);
        m->SetFrequency(1);
        auto* a = new SCA_SpaceMonAction();
        a->SetCondType(SCA_SPACEMON_COND_ABOVE);
        a->SetCondValue(0);
        a->SetCondUnits(SCA_SPACEMON_UNITS_BYTES);
        a->SetExecuteCommand(1);
        a->SetCommandType(commandType);
        a->SetCommandName(commandName);
        EXPECT_TRUE(m->AddAction(a));
        SCA_MutexLock lock(List()->GetMutex());
        EXPECT_TRUE(List()->AddMonitor(m));
        return a;
    }

    // In these tests the status becomes 1 once the command has been started and 5 when its name is
    // not found.
    SCA_ULONG ActionStatus(SCA_SpaceMonAction* a)
    {
        SCA_MutexLock lock(List()->GetMutex());
        return a->GetRepStatus();
    }
    // Clears both the status and the trigger mark under one lock, so no reading can fall between
    // them. The condition still holds, so the next reading triggers again.
    void Rearm(SCA_SpaceMonAction* a)
    {
        SCA_MutexLock lock(List()->GetMutex());
        a->SetRepStatus(SCA_STATUS_IDLE);
        a->SetTriggered(0);
    }
};

TEST_F(DupSpaceMonCtrlTest, DefaultCommandIsMadeAtTheFirstTriggerAndRerunAtTheNext)
{
    fs::path dir = DupTree("watched", 2);
    Start();
    SCA_SpaceMonAction* a = AddMonitor(dir, SCA_SPACEMON_COMMAND_DEFAULT);
    // A short tick, set before the start, keeps the waits for further readings brief.
    Mon()->SetTick(20);
    ASSERT_EQ(m_ctrl->StartSpaceMonitors(), 1);
    ASSERT_TRUE(WaitFor([&] { return ActionStatus(a) == 1u; }));
    // Waited for separately, as the action's status can change before the task it started has
    // finished.
    ASSERT_TRUE(WaitFor([&] { return Tm()->GetCompletedTasks() == 1u; }));

    std::string name = "Disk Space Monitor - " + dir.string();
    SCA_DupCommand* c = nullptr;
    {
        // The lock covers the lookup and the reads through c, and the block ends it before the
        // waits below, during which other threads may need the configuration.
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        ASSERT_TRUE(User()->GetCommandList()->GetCommand(name.c_str(), &c));
        EXPECT_STREQ(c->GetReportTitle(), ("Disk Space Monitor Report - " + dir.string()).c_str());
        EXPECT_EQ(c->GetSendReport(), 0);
        EXPECT_EQ(c->GetSearchRules()->GetRuleCount(), 2u);
    }
    // Taken after the first run, so it already includes the command made by the trigger; a second
    // one made at the rerun would show as a higher count.
    SCA_ULONG commands = User()->GetCommandList()->Count();
    // Still true at the next readings: not run again.
    SCA_UINT64 readings = Mon()->GetReadingCount();
    // Two more readings and not one: the first may already have been under way when the count was
    // taken, the second surely began afterwards.
    ASSERT_TRUE(WaitFor([&] { return Mon()->GetReadingCount() >= readings + 2; }));
    EXPECT_EQ(Tm()->GetCompletedTasks(), 1u);

    Rearm(a); // the next trigger
    ASSERT_TRUE(WaitFor([&] { return ActionStatus(a) == 1u && Tm()->GetCompletedTasks() == 2u; }));
    EXPECT_EQ(User()->GetCommandList()->Count(), commands) << "the same command is rerun";
    m_ctrl->StopSpaceMonitors();
}

TEST_F(DupSpaceMonCtrlTest, NamedCommandRunsAndAMissingOneIsReported)
{
    fs::path dir = DupTree("named", 1);
    AddCommand("Watched", {dir});
    Start();
    SCA_SpaceMonAction* ok = AddMonitor(dir, SCA_SPACEMON_COMMAND_NAMED, "Watched");
    ReportCatcher reports;
    // Differs from the existing "Watched" only in its first letter, so a lookup that ignored case
    // would run the command instead of failing.
    SCA_SpaceMonAction* missing = AddMonitor(Root(), SCA_SPACEMON_COMMAND_NAMED, "watched"); // names are exact
    Mon()->SetTick(20);
    ASSERT_EQ(m_ctrl->StartSpaceMonitors(), 1);
    ASSERT_TRUE(WaitFor([&] { return ActionStatus(ok) == 1u && ActionStatus(missing) == 5u; }));
    ASSERT_TRUE(WaitFor([&] { return Tm()->GetCompletedTasks() == 1u; }));
    m_ctrl->StopSpaceMonitors();
    EXPECT_TRUE(reports.Has(5, "Invalid command name - watched"));
    // The failed lookup must not have added a command under the missing name.
    EXPECT_EQ(User()->GetCommandList()->Count(), 1u);
}

// Start() is left out on purpose. The monitor and its action are plain locals that never enter the
// list, and the command is executed by a direct call, with no monitor thread involved.
TEST_F(DupSpaceMonCtrlTest, TaskManagerNotRunningFailsTheStart)
{
    fs::path dir = DupTree("idle", 1);
    SCA_SpaceMon mon(dir.c_str());
    SCA_SpaceMonAction action;
    action.SetSendEmail(1);
    action.SetEmailAddress("ops@example.org");
    action.SetEmailFormat(2);
    ReportCatcher reports;
    // Bounds how long the call waits for a start that cannot come.
    Mon()->SetStartWait(500);
    EXPECT_EQ(Mon()->ExecuteDefaultCommand(&mon, &action), 0);
    EXPECT_TRUE(reports.Has(5, "Cannot Start Command: Disk Space Monitor - " + dir.string()));
    // The command was made anyway, with the action's mail settings.
    SCA_DupCommand* c = nullptr;
    ASSERT_TRUE(User()->GetCommandList()->GetCommand(("Disk Space Monitor - " + dir.string()).c_str(), &c));
    EXPECT_EQ(c->GetSendReport(), 1);
    EXPECT_STREQ(c->GetSendReportAddress(), "ops@example.org");
    EXPECT_EQ(c->GetSendReportFormat(), 2u);
}

TEST_F(DupSpaceMonCtrlTest, MailActionReachesTheMailServerOncePerTrigger)
{
    fs::path out = Path("mail");
    fs::create_directories(out);
    pelmr_test::SmtpSink sink({"--out", out.string()});
    ASSERT_NE(sink.Port(), 0u);
    User()->SetEnableEmail(1);
    User()->SetEmailServer("127.0.0.1");
    User()->SetEmailServerPort(static_cast<SCA_USHORT>(sink.Port()));
    User()->SetEmailAddress("pelmrs@example.org");
    fs::path dir = DupTree("mailed", 1);
    Start();
    SCA_SpaceMonAction* a = AddMonitor(dir, SCA_SPACEMON_COMMAND_DEFAULT);
    {
        // AddMonitor has switched the command on; here the action is turned into a mail-only one
        // before the monitors start, so that the first trigger already sees the final settings.
        SCA_MutexLock lock(List()->GetMutex());
        a->SetExecuteCommand(0);
        a->SetSendEmail(1);
        a->SetEmailAddress("ops@example.org");
    }
    Mon()->SetTick(20);
    ASSERT_EQ(m_ctrl->StartSpaceMonitors(), 1);
    ASSERT_TRUE(pelmr_test::SmtpWaitMessage(out, 1));
    std::string headers = pelmr_test::SmtpReadAll(out / "msg-1" / "headers.txt");
    EXPECT_NE(headers.find("Subject: Pelimor Disk Space Monitor: " + dir.string()), std::string::npos) << headers;
    EXPECT_NE(headers.find("ops@example.org"), std::string::npos) << headers;
    std::string body = pelmr_test::SmtpReadAll(out / "msg-1" / "part-1.data");
    // An HTML mail whose lines stand apart, and which says which condition
    // fired.
    EXPECT_NE(headers.find("text/html"), std::string::npos) << headers;
    EXPECT_NE(body.find("<p>Path: " + dir.string() + "</p>"), std::string::npos) << body;
    EXPECT_NE(body.find("<p>Condition met: free disk space above 0 bytes</p>"), std::string::npos) << body;
    EXPECT_NE(body.find("<p>Free space: "), std::string::npos) << body;

    // Still true at the next readings: no second mail until the next trigger.
    SCA_UINT64 readings = Mon()->GetReadingCount();
    ASSERT_TRUE(WaitFor([&] { return Mon()->GetReadingCount() >= readings + 2; }));
    // Meaningful only after the two further readings above, which had the chance to send a second
    // mail.
    EXPECT_FALSE(fs::exists(out / "msg-2"));
    // A new trigger is the only change made here, so the arrival of message 2 shows that mails
    // follow triggers and not readings.
    Rearm(a);
    ASSERT_TRUE(pelmr_test::SmtpWaitMessage(out, 2));
    m_ctrl->StopSpaceMonitors();
    EXPECT_EQ(Tm()->GetCompletedTasks(), 0u) << "a mail action runs no search";
}

} // namespace
