// The agent's operations on periodic jobs, batch commands, shares, disk-space
// monitors and users over TLS with the real client: every change is on disk
// when the reply comes (read back from the files), misses fail with an
// "Invalid" text, secrets leave only as the placeholder and come back
// unchanged, and path fields over their limit are refused whole.
#include "AgentOpsFixture.h"
#include "SCA_BatchCommand.h"
#include "SCA_BatchCommandList.h"
#include "SCA_BatchHost.h"
#include "SCA_BatchTask.h"
#include "SCA_BatchTaskList.h"
#include "SCA_NetShareList.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonCtrl.h"
#include "SCA_SpaceMonList.h"
#include "TestCaseName.h"

#include <chrono>
#include <functional>
#include <map>

using namespace pelmr_test;

namespace {

// Fixture for tests that compare what the client was told with what was saved. Reloaded and
// ReloadedBatch parse the files into fresh objects on each call, so an assertion on them cannot
// pass on the server's memory alone. Text and HasText flatten a reply into one string, so a secret
// is found at any depth.
class AgentSettings : public AgentOpsFixture {
protected:
    // The user configuration as the file on disk holds it now.
    std::unique_ptr<SCA_DupConfigUser> Reloaded()
    {
        // EXPECT is used because ASSERT macros need a function returning void; a failed load is
        // reported and the object is still returned. The caller owns the result, and any job, user
        // or share pointer taken from it is valid only while it lives.
        auto fresh = std::make_unique<SCA_DupConfigUser>(m_ctrl->GetConfig(), m_ctrl->GetParams());
        EXPECT_TRUE(fresh->Init(m_ctrl->GetConfig(), nullptr));
        SCA_ULONG error = 0;
        EXPECT_TRUE(fresh->LoadConfig(m_ctrl->GetConfig(), &error)) << error;
        return fresh;
    }

    std::unique_ptr<SCA_BatchCommandList> ReloadedBatch()
    {
        // Batch commands are saved apart from the user configuration, so they have their own
        // reader. The path comes from the server's live list, which keeps both sides on the same
        // file.
        auto fresh = std::make_unique<SCA_BatchCommandList>();
        fresh->SetFilePath(m_ctrl->GetBatchCommandList()->GetFilePath());
        EXPECT_TRUE(fresh->Load());
        return fresh;
    }

    // Every field name and value of the tree, one per line.
    static std::string Text(SCA_ConfigObj* obj)
    {
        // A nested object is rendered by recursion inside braces: a field User holding Password
        // with the value x gives "User={Password=x", a line break, "}" and a line break. A field
        // with no value leaves only its name and the equals sign. Values are appended by their
        // length.
        std::string out;
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
            out += f->GetName();
            out += '=';
            if (f->IsConfigObj())
                out += "{" + Text(static_cast<SCA_ConfigObj*>(f)) + "}";
            else if (f->GetValue())
                out.append(f->GetValue(), f->GetValueLength());
            out += '\n';
        }
        return out;
    }

    // Field names are part of the searched string too, so the text looked for should be one that
    // no field name contains.
    static bool HasText(SCA_ConfigObj* obj, const std::string& text)
    {
        return Text(obj).find(text) != std::string::npos;
    }
};

} // namespace

TEST_F(AgentSettings, PeriodicJobsAreSavedAtOnceAndAMissIsInvalid)
{
    auto client = LoggedIn();
    SCA_PeriodicJob job;
    // Only the enabled flag and the time value are set; the rest of the schedule stays at the
    // constructor's defaults, which must give a valid start for the job to be accepted.
    job.SetEnabled(1);
    job.SetTimeValue(3);
    ASSERT_TRUE(client->AddPeriodicJob("nightly", &job));
    SCA_ULONG status = 0;
    // The return value only says that the question was answered; whether the job exists comes back
    // in status, here 1.
    ASSERT_TRUE(client->IsPeriodicJobExists("nightly", &status));
    EXPECT_EQ(status, 1u);

    SCA_PeriodicJob* stored = nullptr;
    SCA_ULONG id = 0;
    {
        auto disk = Reloaded(); // holds the job stored points to
        ASSERT_TRUE(disk->GetPeriodicJobs()->GetJobA("nightly", &stored));
        // The id is copied out because stored points into disk and dangles once this block ends.
        // The later calls address the job by this id.
        id = stored->GetJobId();
        EXPECT_EQ(stored->GetTimeValue(), 3u);
    }

    // Changed: the id stays whatever the object says.
    SCA_PeriodicJob changed;
    ASSERT_TRUE(client->GetPeriodicJob(id, &changed));
    changed.SetTimeValue(7);
    // A false id is planted on purpose. If the server took it from the object, the job would move
    // to id + 40 and the lookup by id in the reloaded file would fail.
    changed.SetJobId(id + 40);
    ASSERT_TRUE(client->SetPeriodicJob(id, &changed));
    {
        auto disk = Reloaded();
        ASSERT_TRUE(disk->GetPeriodicJobs()->GetJobA(id, &stored));
        EXPECT_EQ(stored->GetTimeValue(), 7u);
        EXPECT_EQ(stored->GetJobId(), id);
    }

    // This test has added a single job, so id + 1 names none. The expected texts stop before the
    // number, so the id printed after them is not compared here.
    ReportCatcher catcher;
    EXPECT_FALSE(client->DeletePeriodicJob(id + 1));
    EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::DeletePeriodicJob: invalid periodic job ID - "));
    EXPECT_FALSE(client->SetPeriodicJob(id + 1, &changed));
    EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::SetPeriodicJobObj: invalid periodic job ID - "));
    ASSERT_TRUE(client->DeletePeriodicJob(id));
    // The temporary returned by Reloaded lives until the end of the full expression, so the
    // chained call is valid without a variable to hold it.
    EXPECT_FALSE(Reloaded()->GetPeriodicJobs()->IsJobExists("nightly"));
}

// An enabled job whose schedule gives no start is refused with the reason,
// whichever operation carries it; nothing is stored.
struct BadScheduleCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    SCA_ULONG units;
    SCA_ULONG value;
    SCA_ULONG day;
    const char* time;
    // The tail of the expected message; the test puts the operation's name and "periodic job early
    // cannot be scheduled: " in front of it.
    const char* reason;
};

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in
// testing::Test a second time, as AgentSettings already derives from it.
class AgentBadSchedule : public AgentSettings, public testing::WithParamInterface<BadScheduleCase> {
protected:
    // Writes the schedule and the enabled flag but neither name nor id, so it can spoil a new job
    // as well as one loaded from disk. The job must be enabled, since a disabled one is accepted
    // with the same schedule.
    void Fill(SCA_PeriodicJob* job) const
    {
        const BadScheduleCase& c = GetParam();
        job->SetEnabled(1);
        job->SetTimeUnits(c.units);
        job->SetTimeValue(c.value);
        job->SetDayOfWeek(c.day);
        job->SetTimeOfDay(c.time);
    }
};

TEST_P(AgentBadSchedule, IsRefusedWithTheReasonByEveryOperation)
{
    auto client = LoggedIn();
    // The message names the job, so each job in this test is called "early" and one expected
    // reason serves all three operations.
    const std::string reason = std::string("periodic job early cannot be scheduled: ") + GetParam().reason;
    SCA_PeriodicJob job("early");
    Fill(&job);
    {
        ReportCatcher catcher;
        EXPECT_FALSE(client->AddPeriodicJob("early", &job));
        EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::AddPeriodicJobObj: " + reason));
        // Starts at 1 so that the expected 0 must have been written by the call and is not just
        // the initial value.
        SCA_ULONG exists = 1;
        ASSERT_TRUE(client->IsPeriodicJobExists("early", &exists));
        EXPECT_EQ(exists, 0u);
    }

    // A sound job changed into the bad schedule keeps its sound one.
    SCA_PeriodicJob sound("early");
    // Only the flag is set, so the sound schedule is the constructor's default one. The same
    // object later serves as the reference for what must still be on disk.
    sound.SetEnabled(1);
    ASSERT_TRUE(client->AddPeriodicJob("early", &sound));
    SCA_PeriodicJob* stored = nullptr;
    SCA_ULONG id = 0;
    {
        auto disk = Reloaded();
        ASSERT_TRUE(disk->GetPeriodicJobs()->GetJobA("early", &stored));
        id = stored->GetJobId();
    }
    {
        ReportCatcher catcher;
        // The id is that of the stored sound job, so the lookup succeeds and the refusal can only
        // concern the schedule.
        EXPECT_FALSE(client->SetPeriodicJob(id, &job));
        EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::SetPeriodicJobObj: " + reason));
    }

    // The same through the whole user configuration.
    {
        // The configuration is read from disk, one job in it is spoiled, and the whole is sent
        // back. The job is found by id and keeps its stored name, which the message then shows.
        auto config = Reloaded();
        ASSERT_TRUE(config->GetPeriodicJobs()->GetJobA(id, &stored));
        Fill(stored);
        ReportCatcher catcher;
        EXPECT_EQ(client->SetUserConfig(config.get(), SCA_DUP_CFG_ALL), 0);
        EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::SetUserConfig: " + reason));
    }
    // Read after both refused changes. Units and time of day are compared with the sound job, so a
    // schedule stored by either call shows up in the rows that differ from the defaults in one of
    // them.
    auto disk = Reloaded();
    ASSERT_TRUE(disk->GetPeriodicJobs()->GetJobA(id, &stored));
    EXPECT_EQ(stored->GetTimeUnits(), sound.GetTimeUnits());
    EXPECT_STREQ(stored->GetTimeOfDay(), sound.GetTimeOfDay());
    EXPECT_EQ(stored->IsEnabled(), 1);

    // Disabled, the schedule is kept as the user left it.
    job.SetEnabled(0);
    EXPECT_TRUE(client->SetPeriodicJob(id, &job));
}

// Each row breaks one part of the schedule and keeps the others plausible, so the reason points at
// a single cause: 9 is outside the days 1 to 7, "7:30" lacks its leading zero, and a value of 0
// hours leaves no time between two starts.
INSTANTIATE_TEST_SUITE_P(Schedules, AgentBadSchedule,
                         testing::Values(BadScheduleCase{"HourWithoutLeadingZero", SCA_JOB_UNITS_DAYS, 1, 1, "7:30",
                                                         "invalid time of day - 7:30 (HH:MM from 00:00 to 23:59)"},
                                         BadScheduleCase{"HourPastTheDay", SCA_JOB_UNITS_WEEKS, 1, 2, "25:00",
                                                         "invalid time of day - 25:00 (HH:MM from 00:00 to 23:59)"},
                                         BadScheduleCase{"DayOutsideTheWeek", SCA_JOB_UNITS_WEEKS, 1, 9, "06:00",
                                                         "invalid day of the week - 9 (1 Sunday to 7 Saturday)"},
                                         BadScheduleCase{"NoTimeBetweenStarts", SCA_JOB_UNITS_HOURS, 0, 1, "00:00",
                                                         "the time between two starts is 0"},
                                         BadScheduleCase{"UnknownUnits", 7, 1, 1, "00:00", "invalid time units - 7"}),
                         [](const testing::TestParamInfo<BadScheduleCase>& info) {
                             return std::string(info.param.name);
                         });

// A rule that cannot be used (a file name rule without a name matches no
// file and would empty every search; an extension list longer than the
// rule holds would be acted on in part) is refused with the reason by each
// operation that carries a command, wherever it sits, and nothing changes.
struct UnusableRuleCase {
    const char* name;
    const char* where; // "" the command, "removal action 1" its action
    // When true, the rule is put inside a nested rule list, so the check has to descend to find
    // it.
    bool nested;
    bool longExtensions = false; // three extensions of 274 bytes together
};

// Three extensions and two separators: 90 + 1 + 90 + 1 + 92 = 274 bytes, above the 259 named in
// the expected message. No single extension reaches the limit; only the whole list does.
const std::string kLongExtensions = std::string(90, 'A') + ";" + std::string(90, 'B') + ";" + std::string(92, 'C');

class AgentUnusableRule : public AgentSettings, public testing::WithParamInterface<UnusableRuleCase> {
protected:
    // Gives the command the rule at the case's place.
    void AddRule(SCA_DupCommand* command) const
    {
        // The ASSERT macros below leave only this function when they fail. Callers therefore wrap
        // it in ASSERT_NO_FATAL_FAILURE, or they would go on with a command that never got its
        // rule.
        SCA_SearchRuleFactory factory(command->GetUserConfig(), 1);
        SCA_SearchRuleList* list = command->GetSearchRules();
        // An empty place keeps the command's own rule list. Otherwise a new action is added and
        // its select rules are used; it is the command's first action, which is why the expected
        // place reads "removal action 1".
        if (*GetParam().where) {
            SCA_DupAction* action = nullptr;
            ASSERT_TRUE(command->AddAction(&action));
            list = action->GetSelectRules();
        }
        SCA_SearchRule* rule = nullptr;
        // A nested rule is itself a rule list, so list is moved to it and the unusable rule below
        // is added one level deeper. The cast relies on the factory making that type for
        // SCA_RULE_NESTED.
        if (GetParam().nested) {
            ASSERT_TRUE(list->AddRule(&factory, SCA_RULE_NESTED, &rule, SCA_NONE, SCA_NONE));
            list = static_cast<SCA_SearchRuleList*>(rule);
        }
        if (GetParam().longExtensions) {
            ASSERT_TRUE(list->AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE));
            static_cast<SCA_SearchRuleExt*>(rule)->SetExtData(kLongExtensions.c_str());
            return;
        }
        // The rule is left exactly as it was created. Its missing name is what makes it unusable
        // and what the expected text shows as "File Name Equals ''".
        ASSERT_TRUE(list->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
    }
};

TEST_P(AgentUnusableRule, IsRefusedWithTheReasonByEveryOperation)
{
    auto client = LoggedIn();
    SCA_ULONG id = SCA_NONE;
    // The command is stored without rules or actions. That is the state the last checks expect to
    // find again.
    ASSERT_TRUE(client->AddCommand("Rules", &id));
    // Gives "search command 'Rules'" for a rule of the command and "search command 'Rules',
    // removal action 1" for one of its action. Nesting adds nothing, so a nested rule is reported
    // with the same place as a direct one.
    std::string where = std::string("search command 'Rules'") + (*GetParam().where ? ", " : "") + GetParam().where;
    const std::string reason =
        where + (GetParam().longExtensions ? ": the rule \"Extensions Equals '" + kLongExtensions +
                                                 "'\" cannot be used: The extensions take 274 bytes; a rule holds at "
                                                 "most 259"
                                           : std::string(": the rule \"File Name Equals ''\" cannot be used: Enter "
                                                         "the File Name value"));
    {
        // This copy belongs to the test. Adding the rule changes nothing on the server until
        // SetCommand sends it.
        SCA_DupCommand command(User());
        ASSERT_TRUE(client->GetCommand(id, &command));
        ASSERT_NO_FATAL_FAILURE(AddRule(&command));
        ReportCatcher catcher;
        EXPECT_FALSE(client->SetCommand(id, &command));
        EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::SetCommandObj: " + reason));
    }
    // Runs once for the commands alone and once for the whole configuration, as the two wrap the
    // same reason in different texts. The configuration is reloaded in each pass, so the second
    // one does not carry the rule added in the first.
    for (SCA_ULONG flags : {SCA_DUP_CFG_COMMANDS, SCA_DUP_CFG_ALL}) {
        auto config = Reloaded();
        SCA_DupCommand* command = nullptr;
        ASSERT_TRUE(config->GetCommandList()->GetCommand(id, &command));
        ASSERT_NO_FATAL_FAILURE(AddRule(command));
        ReportCatcher catcher;
        EXPECT_EQ(client->SetUserConfig(config.get(), flags), 0);
        EXPECT_TRUE(catcher.HasText(flags == SCA_DUP_CFG_ALL
                                        ? "SCA_PelimorAgent::SetUserConfig: Cannot replace the configuration: the "
                                          "backup's " +
                                              reason + "; nothing is changed."
                                        : "SCA_PelimorAgent::SetUserConfig: Cannot change the commands: " + reason +
                                              "; nothing is changed."));
    }
    // Three changes have been refused by now. The action count matters for the rows that place the
    // rule in an action: a partly stored command would show there even if its own rule list were
    // still empty.
    auto disk = Reloaded();
    SCA_DupCommand* stored = nullptr;
    ASSERT_TRUE(disk->GetCommandList()->GetCommand(id, &stored));
    EXPECT_EQ(stored->GetSearchRules()->GetRuleCount(), 0u);
    EXPECT_EQ(stored->GetActionList()->Count(), 0u);
}

// The rows cross the place (command or action) with the depth (direct or nested) for the nameless
// rule, then try the long extension list at the shallowest and the deepest place.
INSTANTIATE_TEST_SUITE_P(
    Places, AgentUnusableRule,
    testing::Values(UnusableRuleCase{"CommandRule", "", false}, UnusableRuleCase{"NestedCommandRule", "", true},
                    UnusableRuleCase{"ActionRule", "removal action 1", false},
                    UnusableRuleCase{"NestedActionRule", "removal action 1", true},
                    UnusableRuleCase{"LongExtensionList", "", false, true},
                    UnusableRuleCase{"NestedLongExtensionListOfAnAction", "removal action 1", true, true}),
    [](const testing::TestParamInfo<UnusableRuleCase>& info) { return std::string(info.param.name); });

TEST_F(AgentSettings, BatchCommandsAreSavedAtOnceAndAMissIsInvalid)
{
    auto client = LoggedIn();
    SCA_BatchCommand batch;
    batch.SetProcessMode(1);
    ASSERT_TRUE(client->AddBatchCommand("weekly", &batch));
    SCA_BatchCommand* stored = nullptr;
    // stored points into a temporary and dangles after this statement. It is not read until the
    // next GetCommand sets it again.
    ASSERT_TRUE(ReloadedBatch()->GetCommand("weekly", &stored));

    SCA_BatchCommand changed;
    ASSERT_TRUE(client->GetBatchCommand("weekly", &changed));
    SCA_ULONG id = changed.GetCommandId();
    changed.SetProcessMode(2);
    // Like the run state below, the id is the server's to keep: the change must store mode 2 and
    // leave the command under its first id.
    changed.SetCommandId(id + 9);
    changed.SetProcessStatus(SCA_STATUS_RUNNING); // run state is not the client's
    ASSERT_TRUE(client->SetBatchCommand("weekly", &changed));
    {
        auto disk = ReloadedBatch();
        ASSERT_TRUE(disk->GetCommand("weekly", &stored));
        EXPECT_EQ(stored->GetProcessMode(), 2u);
        EXPECT_EQ(stored->GetCommandId(), id);
        EXPECT_NE(stored->GetProcessStatus(), SCA_STATUS_RUNNING);
    }
    // The values start at 9 so that a reported 0 can be told from one never written. The command
    // has not been started, so nothing has been submitted.
    SCA_ULONG session = 9, process = 9, tasks = 9, submitted = 9, completed = 9, errors = 9;
    ASSERT_TRUE(client->GetBatchCommandStatus("weekly", &session, &process, &tasks, &submitted, &completed, &errors));
    EXPECT_EQ(submitted, 0u);

    ReportCatcher catcher;
    EXPECT_FALSE(client->DeleteBatchCommand("monthly"));
    EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::DeleteBatchCommand: Invalid batch command name - monthly"));
    SCA_ConfigObj* taskList = nullptr;
    EXPECT_FALSE(client->StartBatchCommand("monthly", &taskList));
    EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::StartBatchCommand: Invalid batch command name - monthly"));
    EXPECT_FALSE(client->AddBatchCommand("weekly", &batch)); // the name is taken
    ASSERT_TRUE(client->DeleteBatchCommand("weekly"));
    EXPECT_FALSE(ReloadedBatch()->IsCommandExists("weekly"));
}

TEST_F(AgentSettings, BatchCommandRunsFromTheClientToTheEnd)
{
    SCA_ULONG search = AddCommand("search", {Path("unused")});
    SCA_BatchCommand batch;
    batch.SetProcessMode(1);
    // One command on one share of one host makes one task, which is the count expected from the
    // start, from the status and from the task list.
    batch.AddCommand(search, "search");
    SCA_BatchHost* host = nullptr;
    ASSERT_TRUE(batch.AddHost("host0", &host));
    host->AddShare(DupTree("share", 2).c_str());
    auto client = LoggedIn();
    ASSERT_TRUE(client->AddBatchCommand("run", &batch));

    SCA_BatchTaskList started;
    ASSERT_TRUE(client->StartBatchCommand("run", &started));
    EXPECT_EQ(started.Count(), 1u);
    SCA_ULONG session = 0, process = 0, tasks = 0, submitted = 0, completed = 0, errors = 0;
    // The lambda captures by reference, so the values checked below are those of the last poll. A
    // failed status call counts as not finished, and the wait goes on until its limit.
    ASSERT_TRUE(WaitFor(
        [&] {
            return client->GetBatchCommandStatus("run", &session, &process, &tasks, &submitted, &completed, &errors) &&
                   process != SCA_STATUS_RUNNING;
        },
        60000));
    EXPECT_EQ(process, SCA_STATUS_COMPLETED);
    EXPECT_EQ(completed, 1u);
    EXPECT_EQ(errors, 0u);
    // The tasks are asked for again because started holds the list as it was when the run began;
    // the final state of the task is read from a new reply.
    SCA_BatchTaskList listed;
    ASSERT_TRUE(client->GetBatchCommandTasks("run", &listed));
    ASSERT_EQ(listed.Count(), 1u);
    EXPECT_EQ(listed.GetHead()->element->GetProcessStatus(), SCA_STATUS_COMPLETED);
}

// The batch commands index as a client reads it: one child per batch
// command in the server's order, named by the command's id, with its name,
// counts as decimal texts, run state and id.
TEST_F(AgentSettings, BatchCommandsIndexDescribesEveryBatchCommand)
{
    SCA_ULONG search = AddCommand("search", {Path("unused")});
    SCA_ULONG other = AddCommand("other", {Path("unused")});
    // One row describes both the batch command to create and the index entry it must produce. The
    // length of sharesPerHost is the host count and its sum the share count: {3, 0, 2} gives 3
    // hosts and 5 shares, with the middle host empty.
    struct Expected {
        std::string name;
        std::vector<int> sharesPerHost;
        std::vector<SCA_ULONG> commands;
        SCA_ULONG status;
    };
    // Rows are added in this order and expected back in it. The second name holds a UTF-8 letter
    // outside ASCII; its literal is split because the "c" that follows is a hex digit and would be
    // read as part of the escape.
    const std::vector<Expected> table = {
        {"empty", {}, {}, SCA_STATUS_IDLE},
        {"w\xc3\xb6"
         "chentlich",
         {3, 0, 2},
         {search, other},
         SCA_STATUS_IDLE},
        {"ran", {1}, {search}, SCA_STATUS_COMPLETED},
    };
    auto client = LoggedIn();
    for (const Expected& e : table) {
        SCA_BatchCommand batch;
        batch.SetProcessMode(1);
        for (SCA_ULONG c : e.commands)
            batch.AddCommand(c, Command(c)->GetName());
        for (size_t h = 0; h < e.sharesPerHost.size(); ++h) {
            SCA_BatchHost* host = nullptr;
            ASSERT_TRUE(batch.AddHost(("host" + std::to_string(h)).c_str(), &host));
            for (int s = 0; s < e.sharesPerHost[h]; ++s)
                host->AddShare(DupTree(e.name + std::to_string(h) + "_" + std::to_string(s), 1).c_str());
        }
        ASSERT_TRUE(client->AddBatchCommand(e.name.c_str(), &batch));
        // A command deleted in between: ids are no longer positions.
        if (&e == &table[0]) {
            // The deleted command takes an id between the first and the second row, so an index
            // that reported positions instead of ids would fail from the second row on.
            ASSERT_TRUE(client->AddBatchCommand("gone", &batch));
            ASSERT_TRUE(client->DeleteBatchCommand("gone"));
        }
    }
    SCA_BatchTaskList started;
    ASSERT_TRUE(client->StartBatchCommand("ran", &started));
    ASSERT_TRUE(WaitFor(
        [&] {
            // This poll reads the server's own list, not a client reply, so it must hold the
            // configuration lock while the run may be changing the status.
            SCA_MutexLock cfg(m_ctrl->GetConfigLock());
            SCA_BatchCommand* b = nullptr;
            return m_ctrl->GetBatchCommandList()->GetCommand("ran", &b) && b->GetProcessStatus() != SCA_STATUS_RUNNING;
        },
        60000));

    SCA_ConfigObj* reply = nullptr;
    ASSERT_TRUE(client->GetBatchCommandsIndex(&reply));
    // The reply belongs to the caller; the unique_ptr frees it even when an assertion below ends
    // the test.
    std::unique_ptr<SCA_ConfigObj> index(reply);
    // Also shows that the deleted command left no entry. On a mismatch the whole tree is printed.
    ASSERT_EQ(index->GetFieldCount(), table.size()) << Text(index.get());
    SCA_Field* child = index->GetHead();
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        // child advances in step with the table, so the order is checked along with the contents.
        // This must be fatal, as the next lines dereference the pointer.
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(child->IsConfigObj());
        auto* info = static_cast<SCA_ConfigObj*>(child);
        std::vector<std::string> names;
        for (SCA_Field* f = info->GetHead(); f; f = f->GetNext())
            names.push_back(f->GetName());
        // The comparison is exact in names and order, so a field added to the index fails here
        // until the list is extended.
        EXPECT_EQ(names, (std::vector<std::string>{"CommandName", "HostCount", "ShareCount", "CommandCount",
                                                   "ProcessStatus", "CommandId"}));
        SCA_BatchCommand stored;
        ASSERT_TRUE(client->GetBatchCommand(e.name.c_str(), &stored));
        int shares = 0;
        for (int n : e.sharesPerHost)
            shares += n;
        EXPECT_STREQ(info->GetFieldText("CommandName"), e.name.c_str());
        EXPECT_STREQ(info->GetFieldText("HostCount"), std::to_string(e.sharesPerHost.size()).c_str());
        EXPECT_STREQ(info->GetFieldText("ShareCount"), std::to_string(shares).c_str());
        EXPECT_STREQ(info->GetFieldText("CommandCount"), std::to_string(e.commands.size()).c_str());
        SCA_ULONG status = SCA_NONE, id = SCA_NONE;
        EXPECT_TRUE(info->GetField("ProcessStatus", &status));
        EXPECT_EQ(status, e.status);
        EXPECT_TRUE(info->GetField("CommandId", &id));
        EXPECT_EQ(id, stored.GetCommandId());
        // The entry's own name is the id as decimal text and has to agree with its CommandId
        // field.
        EXPECT_STREQ(info->GetName(), std::to_string(id).c_str());
        child = child->GetNext();
    }
}

TEST_F(AgentSettings, UsersAreShownWithThePlaceholderAndKeepTheirPassword)
{
    auto client = LoggedIn();
    SCA_ULONG id = SCA_NONE;
    ASSERT_TRUE(client->AddUser("carol", "carol-secret-3", 2, &id));
    EXPECT_NE(id, SCA_NONE);

    // out is reused for two replies. Each is handed to its own unique_ptr before the next call
    // overwrites the pointer.
    SCA_ConfigObj* out = nullptr;
    ASSERT_TRUE(client->GetUserObj("carol", &out));
    std::unique_ptr<SCA_ConfigObj> user(out);
    EXPECT_STREQ(user->GetFieldText("Password"), "********");
    ASSERT_TRUE(client->GetUserListObj(&out));
    std::unique_ptr<SCA_ConfigObj> list(out);
    // The list covers the other users as well, so the admin password is looked for along with the
    // new one.
    EXPECT_FALSE(HasText(list.get(), "carol-secret-3"));
    EXPECT_FALSE(HasText(list.get(), "admin-secret-1"));

    // Sent back with the placeholder, and with an empty password: kept.
    user->SetField("Permissions", SCA_ULONG(6));
    ASSERT_TRUE(client->SetUserObj("carol", user.get()));
    user->SetField("Password", "");
    ASSERT_TRUE(client->SetUserObj("carol", user.get()));
    {
        auto disk = Reloaded();
        SCA_SppUser* stored = nullptr;
        ASSERT_TRUE(disk->GetUserList()->GetUser("carol", &stored));
        EXPECT_TRUE(stored->CheckPassword("carol-secret-3"));
        EXPECT_EQ(stored->GetPermissions(), 6u);
        EXPECT_EQ(stored->GetUserId(), id);
    }
    // A new password is taken, and the user can log in with it.
    user->SetField("Password", "carol-secret-4");
    ASSERT_TRUE(client->SetUserObj("carol", user.get()));
    LoggedIn("carol", "carol-secret-4");

    ReportCatcher catcher;
    EXPECT_FALSE(client->DeleteUser("dave"));
    EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::DeleteUser: invalid user name - dave"));
    ASSERT_TRUE(client->DeleteUser("carol"));
    EXPECT_FALSE(Reloaded()->GetUserList()->IsUserExists("carol"));
    // Each password used here contains the word "secret", so one search covers them all. It runs
    // over the messages the catcher has collected.
    for (const auto& e : catcher.Entries())
        EXPECT_EQ(e.text.find("secret"), std::string::npos) << e.text;
}

TEST_F(AgentSettings, UserChangesNeedTheUsersRight)
{
    // The viewer's login works but lacks the right to manage users. The refusal must come before
    // the list is touched, so the live configuration is checked for "eve" afterwards.
    auto viewer = LoggedIn("viewer", "viewer-secret-2");
    ReportCatcher catcher;
    SCA_ULONG id = 0;
    EXPECT_FALSE(viewer->AddUser("eve", "x", kAllRights, &id));
    EXPECT_TRUE(catcher.HasText("Permission to 'Manage Users' has been denied."));
    EXPECT_FALSE(User()->GetUserList()->IsUserExists("eve"));
}

TEST_F(AgentSettings, NetworkSharePasswordsStayOnTheServer)
{
    auto client = LoggedIn();
    SCA_NetShareList shares;
    SCA_NetShareInfo* share = nullptr;
    ASSERT_TRUE(shares.AddShare("//nas/docs", &share));
    share->SetUseCustomLogin(1);
    share->SetUserName("nasuser");
    share->SetPassword("share-secret-5");
    ASSERT_TRUE(client->SetNetShareList(&shares));

    SCA_ConfigObj* out = nullptr;
    ASSERT_TRUE(client->GetNetShareList(&out));
    std::unique_ptr<SCA_ConfigObj> sent(out);
    EXPECT_FALSE(HasText(sent.get(), "share-secret-5"));
    // Finding the placeholder shows that the password field was sent masked. The check above alone
    // would also pass if the share were missing from the reply.
    EXPECT_TRUE(HasText(sent.get(), "********")) << Text(sent.get());

    // The client's copy comes back as it was received, then with an empty
    // password: the stored one stays both times.
    ASSERT_TRUE(client->SetNetShareList(sent.get()));
    // A typed list is used for the second round so that the password can be emptied through the
    // share object. GetShare points share into received, and further down into disk; each list
    // must outlive its use.
    SCA_NetShareList received;
    ASSERT_TRUE(client->GetNetShareList(&received));
    ASSERT_TRUE(received.GetShare("//nas/docs", &share));
    share->SetPassword("");
    ASSERT_TRUE(client->SetNetShareList(&received));
    auto disk = Reloaded();
    ASSERT_TRUE(disk->GetNetShares()->GetShare("//nas/docs", &share));
    EXPECT_STREQ(share->GetPassword(), "share-secret-5");
    EXPECT_STREQ(share->GetUserNameA(), "nasuser");
}

TEST_F(AgentSettings, EnablingAllMonitorsCountsThemAndRaisesTheChangeCounter)
{
    auto client = LoggedIn();
    for (const char* dir : {"a", "b"}) {
        fs::create_directories(Path(dir));
        SCA_SpaceMon mon;
        mon.SetPath(Path(dir).c_str());
        mon.SetEnabled(1);
        ASSERT_TRUE(client->AddSpaceMonitor(&mon));
    }
    // The counter is compared with its value at this point, since adding the monitors may already
    // have raised it.
    SCA_ULONG before = User()->GetSpaceMonitors()->GetMonitorsStatus();
    SCA_ULONG count = 0;
    // Two monitors are switched off by one call, so count is 2 while the change counter rises by
    // 1: it counts calls that change something, not monitors.
    ASSERT_TRUE(client->EnableAllSpaceMonitors(0, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(User()->GetSpaceMonitors()->GetMonitorsStatus(), before + 1);
    {
        auto disk = Reloaded();
        ASSERT_EQ(disk->GetSpaceMonitors()->Count(), 2u);
        for (auto& item : *disk->GetSpaceMonitors())
            EXPECT_EQ(item.element->IsEnabled(), 0);
    }
    SCA_ULONG id = User()->GetSpaceMonitors()->GetHead()->id;
    ASSERT_TRUE(client->EnableSpaceMonitor(id, 1));
    EXPECT_EQ(User()->GetSpaceMonitors()->GetMonitorsStatus(), before + 2);
    // An unknown monitor changes nothing.
    ASSERT_TRUE(client->EnableSpaceMonitor(id + 100, 1));
    EXPECT_EQ(User()->GetSpaceMonitors()->GetMonitorsStatus(), before + 2);

    ReportCatcher catcher;
    EXPECT_FALSE(client->DeleteSpaceMonitor(id + 100));
    EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::DeleteSpaceMonitor: invalid monitor id - "));
    ASSERT_TRUE(client->DeleteSpaceMonitor(id));
    EXPECT_EQ(Reloaded()->GetSpaceMonitors()->Count(), 1u);
}

// A path longer than a monitor holds is refused whole, added or given to a
// monitor: cut to the record's size it would watch another directory.
TEST_F(AgentSettings, AMonitorPathLongerThanAMonitorHoldsIsRefusedNotCut)
{
    auto client = LoggedIn();
    fs::create_directories(Path("kept"));
    SCA_SpaceMon kept;
    kept.SetPath(Path("kept").c_str());
    ASSERT_TRUE(client->AddSpaceMonitor(&kept));
    const SCA_ULONG id = User()->GetSpaceMonitors()->GetHead()->id;

    std::string longPath = Path("x");
    // Assumes that the test's own path is shorter than the target length; resize then pads it. A
    // longer one would be cut and no longer lie under the test directory.
    longPath.resize(SCA_NAME_SIZE + 40, 'a');
    SCA_ConfigObj sent("SpaceMon");
    // Starting from a serialized monitor keeps the other fields valid, so only the path can cause
    // the refusal. The field is deleted before it is added so that the object does not carry two
    // paths.
    ASSERT_TRUE(kept.Serialize(&sent, 0));
    ASSERT_TRUE(sent.DeleteField("Path"));
    ASSERT_TRUE(sent.AddField("Path", longPath.c_str()));
    ReportCatcher catcher;
    EXPECT_FALSE(client->AddSpaceMonitorObj(&sent));
    EXPECT_FALSE(client->SetSpaceMonitorObj(id, &sent));
    EXPECT_TRUE(catcher.HasText("the path to watch is longer than a monitor holds - "));
    auto disk = Reloaded();
    // The two checks cover the two calls: a count of 1 shows that nothing was added, and the path
    // that the existing monitor was not changed.
    ASSERT_EQ(disk->GetSpaceMonitors()->Count(), 1u);
    EXPECT_EQ(std::string(disk->GetSpaceMonitors()->GetHead()->element->GetPath()), Path("kept"));

    // The longest path a monitor holds is taken whole.
    std::string longest = Path("y");
    // One less than the record's size leaves room for the terminating null, which makes this the
    // longest path that fits.
    longest.resize(SCA_NAME_SIZE - 1, 'b');
    ASSERT_TRUE(sent.DeleteField("Path"));
    ASSERT_TRUE(sent.AddField("Path", longest.c_str()));
    EXPECT_TRUE(client->SetSpaceMonitorObj(id, &sent));
    EXPECT_EQ(std::string(Reloaded()->GetSpaceMonitors()->GetHead()->element->GetPath()), longest);
}

// The server's monitoring thread reads the monitors while clients switch them
// on and off and read their readings back: each answer is the state the last
// change left (and the thread run sees every access ordered).
TEST_F(AgentSettings, MonitorsSwitchedAndReadWhileTheServerReadsThemKeepTheLastChange)
{
    auto client = LoggedIn();
    for (const char* dir : {"a", "b", "c", "d"}) {
        fs::create_directories(Path(dir));
        SCA_SpaceMon mon;
        mon.SetPath(Path(dir).c_str());
        mon.SetEnabled(1);
        mon.SetFrequency(1);
        ASSERT_TRUE(client->AddSpaceMonitor(&mon));
    }
    SCA_SpaceMonCtrl* ctrl = m_ctrl->GetSpaceMonCtrl();
    ASSERT_TRUE(ctrl->StartProcess(1, 1, 1));
    // The first monitor is the one for directory "a", as the path check in the loop confirms. It
    // is the only one switched off and on singly.
    const SCA_ULONG id = User()->GetSpaceMonitors()->GetHead()->id;
    // Until the three monitors left on have been read a few times over.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int enabled = 1;
    SCA_ULONG changes = 0;
    while (ctrl->GetReadingCount() < 12 && std::chrono::steady_clock::now() < end) {
        // The flag flips on each pass, but passes 0, 8, 16 and so on switch all four monitors on
        // and set it back to 1. Passes 1 to 7 give 0, 1, 0, 1, 0, 1, 0 for the first monitor.
        enabled = !enabled;
        if (changes++ % 8 == 0) {
            SCA_ULONG count = 0;
            ASSERT_TRUE(client->EnableAllSpaceMonitors(1, &count));
            // The count is 4 even when the monitors are already on, as on the first pass: it tells
            // how many were addressed, not how many changed.
            ASSERT_EQ(count, 4u);
            enabled = 1;
        } else {
            ASSERT_TRUE(client->EnableSpaceMonitor(id, enabled));
        }
        SCA_SpaceMon shown;
        ASSERT_TRUE(client->GetSpaceMonitor(id, 1, &shown));
        // This client is the only one making changes, so the state read back must be the one it
        // set just before, whatever the monitoring thread is reading meanwhile.
        ASSERT_EQ(shown.IsEnabled(), enabled);
        ASSERT_STREQ(shown.GetPath(), Path("a").c_str());
    }
    // Tells a loop that got its readings from one that ran out of time.
    EXPECT_GE(ctrl->GetReadingCount(), 12u);
    ctrl->StopAll();
}

TEST_F(AgentSettings, DrivesAnswerAStatusAndNoLetters)
{
    auto client = LoggedIn();
    // Both start at values the checks reject, so the first call must write a status of 0 and an
    // error code other than 0. The operation itself succeeds: the failure to connect is reported
    // in the answer.
    SCA_ULONG status = 9, code = 0;
    ASSERT_TRUE(client->ConnectNetworkDrive("", "//nas/docs", "", "", &status, &code));
    EXPECT_EQ(status, 0u);
    EXPECT_NE(code, 0u);
    ASSERT_TRUE(client->DisconnectNetworkDrive("//nas/docs", 1, &status, &code));
    EXPECT_EQ(status, 0u);
    EXPECT_NE(code, 0u);
    SCA_ConfigObj* letters = nullptr;
    ASSERT_TRUE(client->GetAvailableDiskLetters(&letters));
    // An empty object is still a reply that the caller has to free.
    EXPECT_EQ(letters->GetFieldCount(), 0u);
    delete letters;
}

struct LongPath {
    std::string what;
    // Returns the client's own result: 1 when the agent answered the request, 0 when it was
    // refused.
    std::function<int(SCA_PelimorInterface&, const std::string&)> call;
};

class AgentLongPaths : public AgentSettings, public testing::WithParamInterface<LongPath> {};

TEST_P(AgentLongPaths, OverTheLimitIsRefusedWhole)
{
    auto client = LoggedIn();
    // With the terminating null, SCA_PATH_SIZE - 1 characters fill a path field exactly; one more
    // no longer fits. The pair pins the limit from both sides.
    std::string fits(SCA_PATH_SIZE - 1, 'p');
    std::string over(SCA_PATH_SIZE, 'p');
    fits[0] = over[0] = '/';
    // The result is 1 although no drive is connected, because a failed connection is reported
    // through the status and code, which the cases ignore.
    EXPECT_EQ(GetParam().call(*client, fits), 1);
    EXPECT_EQ(GetParam().call(*client, over), 0);
}

// The descriptions contain a space, which a test name may not, so CaseName makes the name from
// them. Each row fills one field with the long path and leaves the other short.
INSTANTIATE_TEST_SUITE_P(Fields, AgentLongPaths,
                         testing::Values(LongPath{"ConnectNetworkDrive RemoteName",
                                                  [](SCA_PelimorInterface& c, const std::string& p) {
                                                      SCA_ULONG s = 0, e = 0;
                                                      return c.ConnectNetworkDrive("", p.c_str(), "", "", &s, &e);
                                                  }},
                                         LongPath{"ConnectNetworkDrive LocalName",
                                                  [](SCA_PelimorInterface& c, const std::string& p) {
                                                      SCA_ULONG s = 0, e = 0;
                                                      return c.ConnectNetworkDrive(p.c_str(), "//nas/docs", "", "", &s,
                                                                                   &e);
                                                  }}),
                         [](const testing::TestParamInfo<LongPath>& i) { return CaseName(i.param.what); });

// A record asked for by an id or a name no list holds: every operation that
// looks one up refuses with its own text naming the key, and the lists stay
// as they were (nothing is saved for a miss).
struct Miss {
    std::string what;
    std::function<int(SCA_PelimorInterface&)> call;
    // The text the report must contain, including the key asked for, so a message about another
    // record does not pass.
    std::string text;
};

class AgentMisses : public AgentSettings, public testing::WithParamInterface<Miss> {
protected:
    // Every configuration file of the data root, by name.
    std::map<std::string, std::string> ConfigFiles() const
    {
        // The map orders the files by name, as the directory is listed in no particular order.
        // Comparing two of these maps shows a file added, removed or altered.
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(Home()))
            if (e.path().extension() == ".conf")
                files[e.path().filename().string()] = ReadFile(e.path());
        return files;
    }
};

TEST_P(AgentMisses, AreRefusedWithTheirTextAndChangeNothing)
{
    auto client = LoggedIn();
    // A saved list first, so that a save on a miss would show.
    SCA_ULONG id = 0;
    ASSERT_TRUE(client->AddUser("carol", "carol-secret-3", 2, &id));
    SCA_BatchCommand batch;
    ASSERT_TRUE(client->AddBatchCommand("weekly", &batch));
    auto before = ConfigFiles();
    // Both files have to be in the snapshot. Without this check a wrong directory would give two
    // empty maps, which compare equal and prove nothing.
    ASSERT_TRUE(before.count("user.conf") && before.count("batch_commands.conf"));
    ReportCatcher catcher;
    EXPECT_EQ(GetParam().call(*client), 0);
    EXPECT_TRUE(catcher.HasText(GetParam().text));
    EXPECT_EQ(ConfigFiles(), before);
}

// The id 4040 and the names "monthly" and "dave" are never added, while "weekly" and "carol" are,
// so the lists searched for a name are not empty. The command operations share one text without an
// operation name; the other rows expect the operation's name in front.
INSTANTIATE_TEST_SUITE_P(
    Operations, AgentMisses,
    testing::Values(Miss{"GetPeriodicJobObj",
                         [](SCA_PelimorInterface& c) {
                             SCA_ConfigObj* out = nullptr;
                             return c.GetPeriodicJobObj(4040, &out);
                         },
                         "SCA_PelimorAgent::GetPeriodicJobObj: invalid periodic job ID - 4040"},
                    Miss{"GetBatchCommandObj",
                         [](SCA_PelimorInterface& c) {
                             SCA_ConfigObj* out = nullptr;
                             return c.GetBatchCommandObj("monthly", &out);
                         },
                         "SCA_PelimorAgent::GetBatchCommandObj: invalid batch command name - monthly"},
                    Miss{"SetBatchCommandObj",
                         [](SCA_PelimorInterface& c) {
                             // The object is empty apart from its name, so the refusal must come
                             // from the lookup, before its contents matter.
                             SCA_ConfigObj given("BatchCommand");
                             return c.SetBatchCommandObj("monthly", &given);
                         },
                         "SCA_PelimorAgent::SetBatchCommandObj: invalid batch command name - monthly"},
                    Miss{"StopBatchCommand", [](SCA_PelimorInterface& c) { return c.StopBatchCommand("monthly"); },
                         "SCA_PelimorAgent::StopBatchCommand: Invalid batch command name - monthly"},
                    Miss{"GetBatchCommandTasks",
                         [](SCA_PelimorInterface& c) {
                             SCA_ConfigObj* out = nullptr;
                             return c.GetBatchCommandTasks("monthly", &out);
                         },
                         "SCA_PelimorAgent::GetBatchCommandTasks: Invalid batch command name - monthly"},
                    // The status operation answers under the tasks operation's name.
                    Miss{"GetBatchCommandStatus",
                         [](SCA_PelimorInterface& c) {
                             // The six outputs of the status operation are needed only to make the
                             // call; their values are not looked at after a miss.
                             SCA_ULONG v[6] = {};
                             return c.GetBatchCommandStatus("monthly", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
                         },
                         "SCA_PelimorAgent::GetBatchCommandTasks: Invalid batch command name - monthly"},
                    Miss{"GetSpaceMonitorObj",
                         [](SCA_PelimorInterface& c) {
                             SCA_ConfigObj* out = nullptr;
                             return c.GetSpaceMonitorObj(4040, 0, &out);
                         },
                         "SCA_PelimorAgent::GetSpaceMonitorObj: invalid monitor id - 4040"},
                    Miss{"SetSpaceMonitorObj",
                         [](SCA_PelimorInterface& c) {
                             SCA_ConfigObj given("SpaceMon");
                             return c.SetSpaceMonitorObj(4040, &given);
                         },
                         "SCA_PelimorAgent::SetSpaceMonitorObj: invalid monitor id - 4040"},
                    Miss{"GetUserObj",
                         [](SCA_PelimorInterface& c) {
                             SCA_ConfigObj* out = nullptr;
                             return c.GetUserObj("dave", &out);
                         },
                         "SCA_PelimorAgent::GetUserObj: invalid user name - dave"},
                    // The setter answers under the getter's name.
                    Miss{"SetUserObj",
                         [](SCA_PelimorInterface& c) {
                             SCA_ConfigObj given("User");
                             return c.SetUserObj("dave", &given);
                         },
                         "SCA_PelimorAgent::GetUserObj: invalid user name - dave"},
                    Miss{"GetCommandObj",
                         [](SCA_PelimorInterface& c) {
                             SCA_ConfigObj* out = nullptr;
                             return c.GetCommandObj(4040, &out);
                         },
                         "Invalid command ID - 4040"},
                    Miss{"SetCommandObj",
                         [](SCA_PelimorInterface& c) {
                             SCA_ConfigObj given("Command");
                             return c.SetCommandObj(4040, &given);
                         },
                         "Invalid command ID - 4040"},
                    Miss{"MoveCommandUp", [](SCA_PelimorInterface& c) { return c.MoveCommandUp(4040); },
                         "Invalid command ID - 4040"},
                    Miss{"MoveCommandDown", [](SCA_PelimorInterface& c) { return c.MoveCommandDown(4040); },
                         "Invalid command ID - 4040"}),
    [](const testing::TestParamInfo<Miss>& i) { return CaseName(i.param.what); });
