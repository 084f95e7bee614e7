// Disk-space monitoring: conditions and repeat rules as tables, readings on
// a real directory, errors and auto-disable, the status list clients read,
// and a path that never answers holding neither the others nor the stop.
#include "SCA_SpaceMonCtrl.h"
#include "SPP_ConfigUser.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/statvfs.h>

namespace {

using pelmr_test::Sandbox;

// Ten million units make one second, so a unit is 100 nanoseconds.
constexpr SCA_UINT64 kSecond = 10000000ull; // absolute-time units
constexpr SCA_UINT64 kGB = 1024ull * 1024 * 1024;

// One row of the condition table: the action's settings, a reading in bytes and the expected
// answer. In the rows below, type 0 means below and 1 above; units 0 is percent, 1 bytes, 2 KB, 4
// GB and 5 TB.
struct CondCase {
    const char* label;
    SCA_ULONG type, value, units;
    SCA_UINT64 total, free;
    int holds;
};

class SpaceMonCondition : public testing::TestWithParam<CondCase> {};

// Asks the action directly, with no controller, thread or disk involved.
TEST_P(SpaceMonCondition, Holds)
{
    const CondCase& c = GetParam();
    SCA_SpaceMonAction a;
    a.SetCondType(c.type);
    a.SetCondValue(c.value);
    a.SetCondUnits(c.units);
    EXPECT_EQ(a.IsConditionTrue(c.total, c.free), c.holds);
}

// Both comparisons are strict: 9 GB free of 100 GB is 9 %, below 10, while exactly 10 GB is not.
// One KB is 1024 bytes, so 1023 is below it and 1024 is not. 4000000000 TB is about 4.4e21 bytes,
// more than 64 bits can hold; a product that wrapped round would look small and make "above" true.
INSTANTIATE_TEST_SUITE_P(Table, SpaceMonCondition,
                         testing::Values(CondCase{"BelowPercentHolds", 0, 10, 0, 100 * kGB, 9 * kGB, 1},
                                         CondCase{"BelowPercentAtTheValueDoesNot", 0, 10, 0, 100 * kGB, 10 * kGB, 0},
                                         CondCase{"AbovePercent", 1, 10, 0, 100 * kGB, 11 * kGB, 1},
                                         CondCase{"PercentOfNoTotalNeverHolds", 0, 10, 0, 0, 0, 0},
                                         CondCase{"BelowBytes", 0, 1000, 1, 5000, 999, 1},
                                         CondCase{"BelowKB", 0, 1, 2, 5000, 1023, 1},
                                         CondCase{"NotBelowKB", 0, 1, 2, 5000, 1024, 0},
                                         CondCase{"BelowGB", 0, 5, 4, 100 * kGB, 5 * kGB - 1, 1},
                                         CondCase{"AboveTBDoesNotOverflow", 1, 4000000000u, 5, ~0ull, ~0ull, 0},
                                         CondCase{"UnknownUnitsNeverHold", 0, 10, 9, 100, 1, 0}),
                         [](const testing::TestParamInfo<CondCase>& i) { return std::string(i.param.label); });

// A sequence of readings (condition true or false, seconds since start) and
// which of them fire.
struct RepeatCase {
    // A repeat of 0 fires once for as long as the condition holds; 1 fires again after the given
    // time. Time units are 0 for seconds, 1 for minutes, 2 for hours and 3 for days.
    const char* label;
    int repeat;
    SCA_ULONG value, units;
    std::vector<std::pair<int, int>> readings; // holds, seconds
    std::vector<int> fires;
};

class SpaceMonRepeat : public testing::TestWithParam<RepeatCase> {};

TEST_P(SpaceMonRepeat, Fires)
{
    const RepeatCase& c = GetParam();
    SCA_SpaceMonAction a;
    a.SetRepeatAction(c.repeat);
    a.SetRepeatTimeValue(c.value);
    a.SetRepeatTimeUnits(c.units);
    std::vector<int> fires;
    // Starting at 1000 seconds keeps the time of the reading at second 0 different from zero.
    SCA_UINT64 base = 1000 * kSecond;
    for (auto [holds, seconds] : c.readings)
        fires.push_back(a.Update(holds, base + static_cast<SCA_UINT64>(seconds) * kSecond));
    EXPECT_EQ(fires, c.fires);
    // Update returns 1 for a reading that fires and 0 otherwise, so the sum is the number of
    // triggers the action must have counted itself.
    int count = 0;
    for (int f : fires)
        count += f;
    EXPECT_EQ(a.GetTriggerCount(), static_cast<SCA_ULONG>(count));
}

// The repeat time runs from the last firing and its end is included. With ten seconds, the reading
// at 5 is too early, 10 fires, 15 is only five seconds after that and 20 fires again. With two
// minutes, 119 seconds is too early and 120 is enough.
INSTANTIATE_TEST_SUITE_P(
    Table, SpaceMonRepeat,
    testing::Values(RepeatCase{"OnceWhileItHolds", 0, 0, 0, {{1, 0}, {1, 1}, {1, 500}}, {1, 0, 0}},
                    RepeatCase{"AgainAfterItCleared", 0, 0, 0, {{1, 0}, {0, 1}, {1, 2}, {1, 3}}, {1, 0, 1, 0}},
                    RepeatCase{"FalseNeverFires", 1, 0, 0, {{0, 0}, {0, 1}}, {0, 0}},
                    RepeatCase{"EveryReadingWithZeroTime", 1, 0, 0, {{1, 0}, {1, 1}, {1, 2}}, {1, 1, 1}},
                    RepeatCase{
                        "EveryTenSeconds", 1, 10, 0, {{1, 0}, {1, 5}, {1, 10}, {1, 15}, {1, 20}}, {1, 0, 1, 0, 1}},
                    RepeatCase{"EveryTwoMinutes", 1, 2, 1, {{1, 0}, {1, 119}, {1, 120}}, {1, 0, 1}},
                    RepeatCase{"HoursAndClearing", 1, 1, 2, {{1, 0}, {1, 3599}, {0, 3600}, {1, 3601}}, {1, 0, 0, 1}},
                    RepeatCase{"Days", 1, 1, 3, {{1, 0}, {1, 86399}, {1, 86400}}, {1, 0, 1}}),
    [](const testing::TestParamInfo<RepeatCase>& i) { return std::string(i.param.label); });

// The user configuration with nothing to save.
class UserConfig : public SPP_ConfigUser {
public:
    // Overriding these members with fixed answers lets the tests set the warning and error levels
    // on an object built from null pointers.
    UserConfig() : SPP_ConfigUser(nullptr, nullptr) {}
    int SaveConfig(SCA_ULONG*) override { return 1; }
    int InitDefConfig(SPP_Config*) override { return 1; }
    int ValidateShortcuts(SCA_ULONG, int) override { return 1; }
    SCA_ULONG GetCommandCount() override { return 0; }
};

// A controller that counts the commands it is asked to run.
class CountingCtrl : public SCA_SpaceMonCtrl {
public:
    using SCA_SpaceMonCtrl::SCA_SpaceMonCtrl;
    // Counts instead of running a command, so a test can tell how often an action really fired.
    int ExecuteDefaultCommand(SCA_SpaceMon*, SCA_SpaceMonAction*) override
    {
        ++defaults;
        return 1;
    }
    int ExecuteNamedCommand(SCA_SpaceMon*, SCA_SpaceMonAction* a) override
    {
        ++named;
        lastName = a->GetCommandName();
        return 0;
    }
    // Atomic, because the controller's threads raise the counter while the test polls it.
    std::atomic<int> defaults{0};
    std::atomic<int> named{0};
    std::string lastName;
};

class SpaceMonCtrlTest : public Sandbox {
protected:
    // The monitor is enabled and put into the list before a test starts its controller. EXPECT is
    // used since ASSERT returns without a value and cannot stand in a function that returns one.
    SCA_SpaceMon* AddMonitor(const std::string& path, SCA_ULONG frequency = 1)
    {
        auto* m = new SCA_SpaceMon(path.c_str());
        m->SetEnabled(1);
        m->SetFrequency(frequency);
        EXPECT_TRUE(m_list.AddMonitor(m));
        return m;
    }
    static SCA_SpaceMonAction* AddAction(SCA_SpaceMon* m, SCA_ULONG type, SCA_ULONG value, SCA_ULONG units)
    {
        auto* a = new SCA_SpaceMonAction();
        a->SetCondType(type);
        a->SetCondValue(value);
        a->SetCondUnits(units);
        // Turns on the command for this action, which is what the counters of CountingCtrl
        // measure.
        a->SetExecuteCommand(1);
        EXPECT_TRUE(m->AddAction(a));
        return a;
    }
    // Polls until the condition holds or the time is up. The condition is called with the list's
    // mutex held, so it may read monitors and actions that the controller's threads change, but it
    // must not wait for those threads itself.
    template <class F>
    bool WaitFor(F done, int timeoutMs = 20000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            {
                // The lock ends with this block, before the sleep; held any longer, it would keep
                // the controller from the very change being waited for.
                SCA_MutexLock lock(m_list.GetMutex());
                if (done())
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One last look, for a condition that came true during the final sleep.
        SCA_MutexLock lock(m_list.GetMutex());
        return done();
    }

    // Controllers are given pointers to both members. They are locals of the tests and so are gone
    // before the fixture's members are destroyed.
    UserConfig m_user;
    SCA_SpaceMonList m_list;
};

// Free space as df counts it: what is available over what is used plus what
// is available, the superuser's reserve in neither (on this disk the reserve
// is large enough that counting it would read far low). Read between two
// statvfs calls that agree, so no write elsewhere moves it.
TEST_F(SpaceMonCtrlTest, ReadingsCountFreeSpaceAsDfDoes)
{
    struct statvfs before {
    }, after{};
    SCA_UINT64 total = 0, free = 0;
    int error = 0;
    bool steady = false;
    // Tries up to 100 times for a reading with equal block counts on both sides of it.
    for (int i = 0; i < 100 && !steady; ++i) {
        ASSERT_EQ(statvfs(Root().c_str(), &before), 0);
        ASSERT_EQ(SCA_SpaceMonCtrl::ReadDiskSpace(Root().c_str(), &total, &free, &error), 1);
        ASSERT_EQ(statvfs(Root().c_str(), &after), 0);
        // Compares all three counts the expected values are made from.
        steady =
            before.f_blocks == after.f_blocks && before.f_bfree == after.f_bfree && before.f_bavail == after.f_bavail;
    }
    ASSERT_TRUE(steady) << "the file system kept changing";
    // Used space comes from f_bfree, which includes the superuser's reserve, and available space
    // from f_bavail, which does not. With 100 blocks, 20 free and 15 available, used is 80 and the
    // total 95, so the free share is 15 / 95 = 15.8 % and not 15 %.
    const SCA_UINT64 used = static_cast<SCA_UINT64>(after.f_blocks - after.f_bfree) * after.f_frsize;
    const SCA_UINT64 avail = static_cast<SCA_UINT64>(after.f_bavail) * after.f_frsize;
    EXPECT_EQ(free, avail);
    EXPECT_EQ(total, used + avail);

    // The monitor shows the same share (read a moment later: near, not equal).
    m_user.SetDiskSpaceWarning(0);
    SCA_SpaceMon* m = AddMonitor(Root().string());
    CountingCtrl ctrl(nullptr, &m_user, &m_list);
    ctrl.SetTick(20);
    ASSERT_EQ(ctrl.StartProcess(1, 1, 1), 1);
    // Status 1 marks a successful reading; before it the percentage has no meaning yet.
    ASSERT_TRUE(WaitFor([&] { return m->GetStatus() == 1u; }));
    const double dfFree = 100.0 * static_cast<double>(avail) / static_cast<double>(used + avail);
    {
        SCA_MutexLock lock(m_list.GetMutex());
        // One point of tolerance allows for writes by other programs since the figures above were
        // taken.
        EXPECT_NEAR(m->GetFreeSpacePercent(), dfFree, 1.0);
    }
    ctrl.StopAll();
}

TEST_F(SpaceMonCtrlTest, ReadsARealDirectoryAndRunsTheActionOncePerTrigger)
{
    m_user.SetDiskSpaceWarning(101); // any disk is below 101 %: a warning
    SCA_SpaceMon* m = AddMonitor(Root().string());
    // Above 0 bytes holds as soon as one byte is free. Its counterpart, below 0 bytes, cannot hold
    // for an unsigned number, so one reading tests both outcomes.
    SCA_SpaceMonAction* holds = AddAction(m, SCA_SPACEMON_COND_ABOVE, 0, SCA_SPACEMON_UNITS_BYTES);
    SCA_SpaceMonAction* never = AddAction(m, SCA_SPACEMON_COND_BELOW, 0, SCA_SPACEMON_UNITS_BYTES);
    CountingCtrl ctrl(nullptr, &m_user, &m_list);
    ctrl.SetTick(20);
    ASSERT_EQ(ctrl.StartProcess(1, 1, 1), 1);
    // Both parts are waited for, as the reading and the command's run need not be seen at the same
    // moment.
    ASSERT_TRUE(WaitFor([&] { return m->GetStatus() == 1u && ctrl.defaults.load() == 1; }));
    EXPECT_GT(m->GetTotalDiskSpace(), 0u);
    // 4 is the warning level, reached through the limit of 101 set above.
    EXPECT_EQ(m->GetRepStatus(), 4u);
    EXPECT_EQ(holds->IsTriggered(), 1);
    EXPECT_EQ(never->GetTriggerCount(), 0u);
    // The monitoring thread marks the list ready once it has taken the
    // reading in, which may come after the action has already run.
    EXPECT_EQ(m_list.GetReady()->Wait(20000), SCA_WAIT_OK);
    // Further readings (every second) keep the condition: no second run.
    SCA_UINT64 readings = ctrl.GetReadingCount();
    // Two more readings, because one may already have been under way when the count was taken.
    ASSERT_TRUE(WaitFor([&] { return ctrl.GetReadingCount() >= readings + 2; }));
    EXPECT_EQ(ctrl.defaults.load(), 1);
    EXPECT_TRUE(WaitFor([&] { return holds->GetRepStatus() == 1u; }));
    // Re-armed (as after the condition cleared): the next trigger runs again.
    {
        // The controller uses the same action on its own threads, so the change is made under the
        // list's mutex.
        SCA_MutexLock lock(m_list.GetMutex());
        holds->SetTriggered(0);
    }
    // The condition itself never changed; clearing the trigger alone is enough for the next
    // reading to fire.
    EXPECT_TRUE(WaitFor([&] { return ctrl.defaults.load() == 2; }));
    ctrl.StopAll();
    EXPECT_EQ(ctrl.GetProcessStatus(), SCA_STATUS_IDLE);
}

TEST_F(SpaceMonCtrlTest, UnreadablePathCountsErrorsAndDisablesAfterTheMaximum)
{
    // The directory is never created, so the readings of it fail.
    SCA_SpaceMon* m = AddMonitor(Path("missing").string());
    m->SetAutoDisable(1);
    // The second failure reaches the maximum and switches the monitor off.
    m->SetMaxErrorCount(2);
    // Nearly any real disk is below 100 % free, so a failed reading taken for a real one would
    // fire this action.
    AddAction(m, SCA_SPACEMON_COND_BELOW, 100, SCA_SPACEMON_UNITS_PERCENT);
    // Taken before the start, to show below that disabling the monitor raised the number.
    SCA_ULONG changes = m_list.GetMonitorsStatus();
    CountingCtrl ctrl(nullptr, &m_user, &m_list);
    ctrl.SetTick(20);
    ASSERT_EQ(ctrl.StartProcess(1, 1, 1), 1);
    ASSERT_TRUE(WaitFor([&] { return m->IsEnabled() == 0; }));
    // Exactly two: once disabled, the monitor collects no further errors.
    EXPECT_EQ(m->GetErrorCount(), 2u);
    EXPECT_EQ(m->GetStatus(), 0u);
    EXPECT_EQ(m->GetRepStatus(), 5u);
    EXPECT_STREQ(m->GetStatusString(), "Disabled after 2 errors");
    EXPECT_GT(m_list.GetMonitorsStatus(), changes);
    EXPECT_EQ(ctrl.defaults.load(), 0); // a failed reading fires nothing
    ctrl.StopAll();
}

TEST_F(SpaceMonCtrlTest, StalledPathHoldsNeitherTheOthersNorTheStop)
{
    // The hanging call outlives the controller: what it uses is shared.
    struct Gate {
        // The lock guards open, and the condition variable tells the hanging call that it changed.
        // The two counters are atomic since the test reads them without the lock.
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
        std::atomic<int> blocked{0};
        std::atomic<int> returned{0};
    };
    // The function below captures this pointer by value, so the gate lives until the last user
    // lets go, even after the controller is destroyed.
    auto gate = std::make_shared<Gate>();
    std::string stalled = Path("stalled").string();
    SCA_SpaceMon* bad = AddMonitor(stalled);
    SCA_SpaceMon* good = AddMonitor(Root().string());
    // Held by pointer so that the test can destroy the controller at a chosen moment, while the
    // call still hangs.
    auto ctrl = std::make_unique<CountingCtrl>(nullptr, &m_user, &m_list);
    ctrl->SetTick(20);
    ctrl->SetStallTimeout(200);
    // Stands in for the disk reading: the stalled path blocks until the gate opens, and other
    // paths get the real reading. It has to be set before StartProcess.
    ctrl->SetStatFunction([gate, stalled](const char* path, SCA_UINT64* total, SCA_UINT64* free, int* error) {
        if (stalled == path) {
            // Counted before the wait, so the test can see a call that is still hanging.
            ++gate->blocked;
            {
                std::unique_lock<std::mutex> l(gate->lock);
                // The condition is checked again after each wake-up, and a gate that is already
                // open does not block at all.
                gate->opened.wait(l, [&] { return gate->open; });
            }
            ++gate->returned;
            *error = EIO;
            return 0;
        }
        return SCA_SpaceMonCtrl::ReadDiskSpace(path, total, free, error);
    });
    ASSERT_EQ(ctrl->StartProcess(1, 1, 1), 1);
    // The gate is still closed, so this error comes from the controller's own time limit and not
    // from the call's EIO.
    ASSERT_TRUE(WaitFor([&] { return bad->GetErrorCount() >= 1u; }));
    EXPECT_STREQ(bad->GetStatusString(), "Path not responding");
    // The other monitor goes on being read, again and again.
    SCA_UINT64 readings = ctrl->GetReadingCount();
    ASSERT_TRUE(WaitFor([&] { return good->GetStatus() == 1u && ctrl->GetReadingCount() >= readings + 2; }));
    // The stalled path is not asked again while its call hangs.
    EXPECT_EQ(gate->blocked.load(), 1);
    // Measures the stop and the destruction together with the gate still closed. Waiting for the
    // hanging call would never end, as the gate opens only afterwards.
    auto before = std::chrono::steady_clock::now();
    ctrl->StopAll();
    ctrl.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    {
        // Set under the lock, so the change cannot slip in between the waiter's check and its
        // sleep and be missed.
        std::lock_guard<std::mutex> l(gate->lock);
        gate->open = true;
    }
    gate->opened.notify_all();
    // The call left behind ends on its own once the path answers.
    for (int i = 0; i < 2000 && gate->returned.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above waits up to 2000 times 10 ms, 20 seconds, for the call to get past the gate.
    EXPECT_EQ(gate->returned.load(), 1);
}

TEST_F(SpaceMonCtrlTest, StatusListHasTheKeysClientsRead)
{
    // No controller runs here, so the values set by hand stay put and the path need not exist.
    SCA_SpaceMon* m = AddMonitor("/srv/data");
    m->SetStatus(1);
    m->SetRepStatus(4);
    m->SetStatusString("Free space below 20%");
    m->SetTotalDiskSpace(1000);
    m->SetFreeDiskSpace(150);
    m->SetFreeSpacePercent(15.0);
    SCA_ConfigObj status("MonitorsStatus");
    ASSERT_EQ(m_list.BuildStatusList(&status), 1);
    SCA_ConfigObj* c = nullptr;
    // The monitor's number, written as text, is the name of its entry.
    ASSERT_TRUE(status.GetField(std::to_string(m->GetMonitorId()).c_str(), &c));
    // The starting values differ from the expected ones, so a field that is not filled in cannot
    // pass.
    SCA_ULONG id = SCA_NONE, st = 0, rep = 0;
    SCA_LONG enabled = 0;
    SCA_UINT64 total = 0, free = 0;
    double percent = 0;
    char path[64] = {}, text[64] = {};
    EXPECT_TRUE(c->GetField("Id", &id));
    EXPECT_EQ(id, m->GetMonitorId());
    EXPECT_TRUE(c->GetField("Enabled", &enabled));
    EXPECT_EQ(enabled, 1);
    EXPECT_TRUE(c->GetField("Path", path, sizeof(path)));
    EXPECT_STREQ(path, "/srv/data");
    EXPECT_TRUE(c->GetField("Status", &st));
    EXPECT_EQ(st, 1u);
    EXPECT_TRUE(c->GetField("RepStatus", &rep));
    EXPECT_EQ(rep, 4u);
    EXPECT_TRUE(c->GetField("RepString", text, sizeof(text)));
    EXPECT_STREQ(text, "Free space below 20%");
    EXPECT_TRUE(c->GetField("Total", &total));
    EXPECT_EQ(total, 1000u);
    EXPECT_TRUE(c->GetField("Free", &free));
    EXPECT_EQ(free, 150u);
    EXPECT_TRUE(c->GetField("Percent", &percent));
    EXPECT_DOUBLE_EQ(percent, 15.0);
}

TEST_F(SpaceMonCtrlTest, ReportStatusFollowsWarningAndErrorLevels)
{
    m_user.SetDiskSpaceWarning(30);
    m_user.SetDiskSpaceError(10);
    SCA_SpaceMon* m = AddMonitor("/x");
    // Never started: ApplyReading is called directly on the test's thread, which keeps the
    // readings exact.
    CountingCtrl ctrl(nullptr, &m_user, &m_list);
    struct Row {
        SCA_UINT64 free;
        SCA_ULONG rep;
    };
    // Both levels are strict limits. 50 % is normal, 29 is below 30 and a warning, 10 is not below
    // 10 and stays a warning, and 9 is an error.
    for (Row r : {Row{50, 1}, Row{29, 4}, Row{10, 4}, Row{9, 5}}) {
        tagSCA_SPACE_MONITOR reading = {};
        reading.monitorId = m->GetMonitorId();
        reading.valid = 1;
        // With a total of 100 the free bytes are also the percentage.
        reading.total = 100;
        reading.free = r.free;
        std::snprintf(reading.path, sizeof(reading.path), "/x");
        ASSERT_EQ(ctrl.ApplyReading(&reading), 1);
        EXPECT_EQ(m->GetRepStatus(), r.rep) << r.free;
    }
    // A reading for a path the monitor no longer has is dropped.
    tagSCA_SPACE_MONITOR old = {};
    // Number and validity are right, so only the path can make the call return 0.
    old.monitorId = m->GetMonitorId();
    old.valid = 1;
    std::snprintf(old.path, sizeof(old.path), "/y");
    EXPECT_EQ(ctrl.ApplyReading(&old), 0);
}

} // namespace
