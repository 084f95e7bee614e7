// The agent's changes when the user configuration cannot be saved (no file can
// be made in the data root): each is refused, and none is kept in the
// server's memory, where a later save would write it; once the data root
// takes files again the same change is saved.
#include "AgentOpsFixture.h"
#include "ImmutableDir.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SppUserList.h"
#include "SCA_Sync.h"
#include "SCA_UserConfigFile.h"
#include "UserConfigLists.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace pelmr_test;

namespace {

// One row of the parameter table. The test calls change twice with the same ids, first while no
// file can be made and then once it can, so a change must be repeatable and must really alter what
// Held reads.
struct RefusedSaveCase {
    // Doubles as the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores. Only the pointer is kept, hence the string literals.
    const char* name;
    // The change; 1 when the server accepted it.
    std::function<int(SCA_PelimorInterface* client, SCA_ULONG one, SCA_ULONG two, SCA_ULONG job)> change;
};

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of the
// struct; without it a failing case is printed as raw bytes.
void PrintTo(const RefusedSaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class AgentRefusedSave : public AgentOpsFixture, public testing::WithParamInterface<RefusedSaveCase> {
protected:
    // The user and product configurations as the server holds them.
    std::unique_ptr<SCA_ConfigObj> Held(SCA_PelimorInterface* client)
    {
        // Both stay null if their call fails. The checks are EXPECT and not ASSERT because ASSERT
        // returns without a value, which does not compile in a function that returns one.
        SCA_ConfigObj* held = nullptr;
        SCA_ConfigObj* product = nullptr;
        EXPECT_TRUE(client->GetUserConfig(&held));
        EXPECT_TRUE(client->GetProductConfig(&product));
        // An empty tree stands in when nothing was returned, so callers can use the result without
        // a null check; the failed EXPECT has already marked the test as failed.
        std::unique_ptr<SCA_ConfigObj> both(held ? held : new SCA_ConfigObj("UserConfig"));
        // The product tree is hung below the user tree, so a single IsEqualTree covers both, and a
        // change to the product configuration alone, as in the SetProductConfig case, shows up
        // too.
        if (product)
            both->AddField(product);
        return both;
    }
};

// Fills the server with something for each change to act on, takes a snapshot, blocks the data
// root and expects the change to fail with the snapshot still matching; then it unblocks the root
// and expects the same call to succeed and the snapshot to differ.
TEST_P(AgentRefusedSave, IsRefusedAndNotKept)
{
    auto client = LoggedIn();
    SCA_ULONG one = SCA_NONE, two = SCA_NONE;
    // Two commands are needed so that moving the second up or the first down has a neighbour to
    // pass.
    ASSERT_TRUE(client->AddCommand("One", &one) && client->AddCommand("Two", &two));
    // The user that the DeleteUser case removes by name; the id is not used further.
    SCA_ULONG userId = 0;
    ASSERT_TRUE(client->AddUser("carol", "carol-secret-3", 1, &userId));
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        ASSERT_TRUE(client->GetUserConfig(&config, &user));
        // The cases that delete all jobs or monitors, or send an empty share list or rule set,
        // need entries to remove: on empty lists they would change nothing and the last comparison
        // would fail.
        AddOneOfEachList(&user, Home().c_str());
        // Every bit of the parts mask is set, so none of the lists just added is held back.
        ASSERT_TRUE(client->SetUserConfig(&user, 0xFFFFFFFF));
    }
    SCA_PeriodicJobs jobs;
    ASSERT_TRUE(client->GetPeriodicJobs(&jobs));
    ASSERT_EQ(jobs.Count(), 1u);
    // The id is read back from the server, which holds exactly one job at this point, and goes to
    // the cases that edit or delete that job.
    const SCA_ULONG job = jobs.GetHead()->id;
    {
        // The test writes straight into the server's own user object, so it takes the
        // configuration lock as a server thread would. The block releases it before the client
        // sends its next request.
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        // Totals other than zero give ResetTasksStatistics something to clear; from zero the reset
        // would leave the tree equal to the snapshot.
        User()->SetTotalFiles(7);
        User()->SetTotalSpace(70000);
    }
    // Taken after the last preparation, so the seeded lists and the totals of 7 and 70000 belong
    // to the state that a refused change must leave alone.
    const auto before = Held(client.get());

    // Without the block the save would succeed and there would be no refusal to test, so the case
    // is skipped, not failed.
    if (!SetImmutable(Home(), true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    // Lifts the block on whatever way the body ends, including an ASSERT that returns early. As a
    // local declared after the client it is destroyed before it, and before the fixture's
    // TearDown, which then finds a writable directory.
    struct Mutable {
        fs::path dir;
        ~Mutable() { SetImmutable(dir, false); }
    } mutableAgain{Home()};
    EXPECT_EQ(GetParam().change(client.get(), one, two, job), 0);
    // The refused caller is told that its change was taken back (a whole
    // configuration that cannot even be kept aside first is never applied:
    // "nothing is restored").
    const std::string& told = client->GetLastReason();
    EXPECT_TRUE(told.find("The refused change is taken back") != std::string::npos ||
                told.find("; nothing is restored") != std::string::npos)
        << told;
    // The state is fetched anew from the server, so a change that was refused but left in memory
    // makes this fail.
    EXPECT_TRUE(Held(client.get())->IsEqualTree(before.get()));
    // An ASSERT, because with the root still blocked the second attempt would be refused again and
    // say nothing about the change itself.
    ASSERT_TRUE(SetImmutable(Home(), false));

    // The same change, with the data root writable again, is taken and
    // saved: the refusal was the save's.
    EXPECT_EQ(GetParam().change(client.get(), one, two, job), 1);
    // Guards the earlier comparison against passing for nothing: if the change did not show in
    // these trees at all, it would have looked undone above, and it is caught here.
    EXPECT_FALSE(Held(client.get())->IsEqualTree(before.get()));
}

// The lambdas share one signature and leave the ids they do not need unnamed. The last argument
// turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Changes, AgentRefusedSave,
    testing::Values(RefusedSaveCase{"CopyCommand",
                                    [](SCA_PelimorInterface* c, SCA_ULONG one, SCA_ULONG, SCA_ULONG) {
                                        SCA_ULONG id = 0;
                                        return c->CopyCommand(one, "Copy", &id);
                                    }},
                    RefusedSaveCase{"MoveCommandUp", [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG two,
                                                        SCA_ULONG) { return c->MoveCommandUp(two); }},
                    RefusedSaveCase{"MoveCommandDown", [](SCA_PelimorInterface* c, SCA_ULONG one, SCA_ULONG,
                                                          SCA_ULONG) { return c->MoveCommandDown(one); }},
                    RefusedSaveCase{"SetCommandObj",
                                    [](SCA_PelimorInterface* c, SCA_ULONG one, SCA_ULONG, SCA_ULONG) {
                                        SPP_Config config;
                                        SCA_DupConfigUser user(&config, nullptr);
                                        SCA_DupCommand command(&user);
                                        // A failed read returns 0 as well, which the first call
                                        // could take for a refusal; the check of the reason and
                                        // the second call, which must return 1, tell the two
                                        // apart.
                                        if (!c->GetCommand(one, &command))
                                            return 0;
                                        command.SetName("Changed");
                                        // A plain value and a list entry are changed together, so
                                        // the undo has to restore both kinds.
                                        command.AddInputDir("/srv/changed");
                                        return c->SetCommand(one, &command);
                                    }},
                    RefusedSaveCase{"AddPeriodicJob",
                                    [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG, SCA_ULONG) {
                                        SCA_PeriodicJob job;
                                        job.SetTimeValue(5);
                                        return c->AddPeriodicJob("weekly", &job);
                                    }},
                    RefusedSaveCase{"SetPeriodicJob",
                                    [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG, SCA_ULONG id) {
                                        SCA_PeriodicJob job;
                                        // The job is read first and one value altered, so the rest
                                        // of its settings go back as the server gave them.
                                        if (!c->GetPeriodicJob(id, &job))
                                            return 0;
                                        // Must differ from the value the seeded job already has,
                                        // or the accepted change would leave the tree as it was.
                                        job.SetTimeValue(9);
                                        return c->SetPeriodicJob(id, &job);
                                    }},
                    RefusedSaveCase{"DeletePeriodicJob", [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG,
                                                            SCA_ULONG id) { return c->DeletePeriodicJob(id); }},
                    RefusedSaveCase{"DeleteAllPeriodicJobs", [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG,
                                                                SCA_ULONG) { return c->DeleteAllPeriodicJobs(); }},
                    RefusedSaveCase{"DeleteAllSpaceMonitors", [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG,
                                                                 SCA_ULONG) { return c->DeleteAllSpaceMonitors(); }},
                    RefusedSaveCase{"SetNetShareList",
                                    [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG, SCA_ULONG) {
                                        // Sending an empty list is how this case removes the
                                        // shares that were seeded.
                                        SCA_NetShareList none;
                                        return c->SetNetShareList(&none);
                                    }},
                    RefusedSaveCase{"AddUser",
                                    [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG, SCA_ULONG) {
                                        SCA_ULONG id = 0;
                                        return c->AddUser("dave", "dave-secret-4", 1, &id);
                                    }},
                    RefusedSaveCase{"DeleteUser", [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG,
                                                     SCA_ULONG) { return c->DeleteUser("carol"); }},
                    RefusedSaveCase{"SetCustomRules",
                                    [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG, SCA_ULONG) {
                                        // An empty set likewise replaces the seeded rules.
                                        SCA_SearchRuleSet none(nullptr);
                                        return c->SetCustomRules(&none);
                                    }},
                    RefusedSaveCase{"SetupSmtpServer",
                                    [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG, SCA_ULONG) {
                                        SCA_ULONG status = 0;
                                        int ok = c->SetupSmtpServer("mail.example.org", "mailer", "mail-secret-5",
                                                                    "pelmr@example.org", 2525, 0, 0, 1, 0, &status);
                                        // The call answers in two places: its return value and a
                                        // status it fills in. Only both together count as
                                        // accepted, and status starts at 0 so that a call which
                                        // never writes it counts as refused.
                                        return ok && status == 1 ? 1 : 0;
                                    }},
                    RefusedSaveCase{"SetProductConfig",
                                    [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG, SCA_ULONG) {
                                        SPP_Config config;
                                        if (!c->GetProductConfig(&config))
                                            return 0;
                                        // This value lives in the product tree, which is why Held
                                        // has to fetch that tree as well.
                                        config.SetDefaultUserName("refused-name");
                                        return c->SetProductConfig(&config);
                                    }},
                    RefusedSaveCase{"ResetTasksStatistics", [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG,
                                                               SCA_ULONG) { return c->ResetTasksStatistics(); }},
                    RefusedSaveCase{"SetUserConfigOfSomeParts",
                                    [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG, SCA_ULONG) {
                                        SPP_Config config;
                                        SCA_DupConfigUser user(&config, nullptr);
                                        if (!c->GetUserConfig(&config, &user))
                                            return 0;
                                        user.SetMaxReportFiles(321);
                                        // Only the parts chosen by the mask are sent to be
                                        // applied, unlike the next case, which replaces the
                                        // configuration as a whole.
                                        return c->SetUserConfig(&user, 0x8421);
                                    }},
                    RefusedSaveCase{"SetUserConfigWhole",
                                    [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG, SCA_ULONG) {
                                        SPP_Config config;
                                        SCA_DupConfigUser user(&config, nullptr);
                                        if (!c->GetUserConfig(&config, &user))
                                            return 0;
                                        user.SetMaxReportFiles(321);
                                        // Removes the command from the client's copy only. The
                                        // second call reads a fresh copy, in which "One" is still
                                        // present because the first attempt was refused.
                                        user.GetCommandList()->DeleteCommand("One");
                                        return c->SetWholeUserConfig(&user);
                                    }}),
    [](const testing::TestParamInfo<RefusedSaveCase>& info) { return std::string(info.param.name); });

// A configuration that takes the place of the command list, refused when its
// save fails, gives the server back its own commands: a command's row still
// shows how its last run ended, never "Idle".
class AgentRefusedCommandListSave : public AgentOpsFixture {
protected:
    // GoogleTest runs this after a skip or a failed ASSERT too. The block must be lifted before
    // the base class cleans up, since nothing can be created or removed in an immutable directory.
    void TearDown() override
    {
        SetImmutable(Home(), false);
        AgentOpsFixture::TearDown();
    }
};

// Runs a command to completion, sends an edited command list that cannot be saved, and checks that
// the row still shows the same status and the same task.
TEST_F(AgentRefusedCommandListSave, KeepsTheCommandsRunStates)
{
    const SCA_ULONG id = AddCommand("Ran", {DupTree("tree", 2)});
    auto client = LoggedIn();
    SCA_ULONG taskId = SCA_NONE;
    ASSERT_TRUE(client->StartCommand(id, 1, 0, &taskId));
    // The run has to be over before the list is replaced, so that there is a final state to lose.
    ASSERT_EQ(WaitDone(taskId), SCA_STATUS_COMPLETED);
    SCA_ULONG status = 0, task = SCA_NONE;
    ASSERT_TRUE(client->GetCommandStatus(id, &status, &task));
    ASSERT_EQ(status, SCA_STATUS_COMPLETED);
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    ASSERT_TRUE(client->GetUserConfig(&config, &user));
    SCA_DupCommand* ran = nullptr;
    ASSERT_TRUE(user.GetCommandList()->GetCommand("Ran", &ran));
    // ran points into the list owned by user, so this edits the client's copy; the server sees it
    // only through SetUserConfig.
    ran->AddInputDir(Path("elsewhere").c_str());

    if (!SetImmutable(Home(), true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    // The mask limits the call to the command list, so the whole list is swapped and then has to
    // be put back.
    EXPECT_EQ(client->SetUserConfig(&user, SCA_DUP_CFG_COMMANDS), 0);
    ASSERT_TRUE(SetImmutable(Home(), false));
    // Both variables still hold the first reading, so the ASSERT matters: a failed call that left
    // them untouched would otherwise pass the two checks below.
    ASSERT_TRUE(client->GetCommandStatus(id, &status, &task));
    EXPECT_EQ(status, SCA_STATUS_COMPLETED);
    EXPECT_EQ(task, taskId);
}

} // namespace

// A refused change and another door's change made meanwhile: the save of the
// first fails, and before it is taken back a second connection changes the
// same command, or runs it, and is answered. The undo takes back only what
// the first change did: a command the other door changed stays as that door
// left it (and the log says so), a search that ran meanwhile stays the
// command's last run.
namespace {

// Runs meanwhile once, on the thread that reports a refused change's failed
// save, between that report and the change's undo: as a save that fails
// slowly leaves room for another door.
class BetweenFailedSaveAndUndo {
public:
    // Registers this object's address as the callback context, so build it after the preparation,
    // just before the change that is to fail; an earlier failed save would use up the single run.
    explicit BetweenFailedSaveAndUndo(std::function<void()> meanwhile) : m_meanwhile(std::move(meanwhile))
    {
        SCA_SetErrorCallback(&BetweenFailedSaveAndUndo::Receive, this);
    }
    // Clears the callback without restoring a previous one, so these objects must not overlap. The
    // tests declare the variables captured by meanwhile before the object, so they are still alive
    // here.
    ~BetweenFailedSaveAndUndo() { SCA_SetErrorCallback(nullptr, nullptr); }
    // The registered context is the address of this one object; a copy would never receive a
    // report, yet its destructor would clear the callback.
    BetweenFailedSaveAndUndo(const BetweenFailedSaveAndUndo&) = delete;
    BetweenFailedSaveAndUndo& operator=(const BetweenFailedSaveAndUndo&) = delete;

    // Set just before meanwhile is called, so it says that the step was started, not that it
    // achieved anything; the tests check its results separately.
    bool Ran() const { return m_ran.load(); }
    // Looks for a part of a message, not the whole. The lock is needed because reports can arrive
    // on a server thread while the test thread reads.
    bool Reported(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const std::string& t : m_texts)
            if (t.find(text) != std::string::npos)
                return true;
        return false;
    }
    // One message per line, for the output of a failed check.
    std::string All() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::string all;
        for (const std::string& t : m_texts)
            all += t + "\n";
        return all;
    }

private:
    // Static because the callback is a plain function pointer; the object comes back through
    // context.
    static int Receive(tagSCA_ERROR_DESCR* d, void* context)
    {
        auto* self = static_cast<BetweenFailedSaveAndUndo*>(context);
        const std::string text = d->text ? d->text : "";
        {
            // Held only for the append. meanwhile calls the server, whose own messages come back
            // into Receive, and the mutex is not recursive: holding it across that call could
            // deadlock.
            std::lock_guard<std::mutex> lock(self->m_lock);
            self->m_texts.push_back(text);
        }
        // Compared as whole texts, so if the server words these errors differently meanwhile never
        // runs, and the tests stop at their check of Ran().
        const bool failedSave = d->level == SCA_LEVEL_ERROR && (text == "Error saving user configuration file." ||
                                                                text == "Cannot save user configuration file.");
        // exchange returns the old value: false for the first failed save, which runs the step,
        // and true for a later one, including one caused inside meanwhile itself. failedSave is
        // tested first so that other messages do not use up the run.
        if (failedSave && !self->m_ran.exchange(true))
            self->m_meanwhile();
        return 1;
    }

    std::function<void()> m_meanwhile;
    std::atomic<bool> m_ran{false};
    // Guards m_texts; mutable so that the const readers can lock it.
    mutable std::mutex m_lock;
    std::vector<std::string> m_texts;
};

class AgentUndoBesideAnotherDoor : public AgentOpsFixture {
protected:
    // Normally meanwhile lifts the block, but if the failed save was never reported it is still in
    // place here and would hinder the base class's cleanup.
    void TearDown() override
    {
        SetImmutable(Home(), false);
        AgentOpsFixture::TearDown();
    }

    // The command as the server holds it.
    std::unique_ptr<SCA_DupCommand> Held(SCA_PelimorInterface* client, SCA_ULONG id)
    {
        // Built on the fixture's client-side user, a member, which outlives the commands returned
        // to a test body.
        auto command = std::make_unique<SCA_DupCommand>(&m_clientUser);
        EXPECT_TRUE(client->GetCommand(id, command.get()));
        return command;
    }

    // The command of that name in the configuration file the server wrote.
    std::unique_ptr<SCA_ConfigObj> Saved(const char* name)
    {
        // Reads the file itself instead of asking the server, so a test can tell what was saved
        // from what is only in memory.
        SCA_ConfigObj file("UserConfig");
        SCA_ULONG type = 0;
        SCA_ConfigObj* list = nullptr;
        SCA_ConfigObj* command = nullptr;
        // Gives null if the file cannot be read or the list or the command is absent; callers
        // assert on the result before using it.
        if (!SCA_ReadUserConfigFile(User()->GetConfigFileName(), &file, &type) ||
            !file.GetField("CommandList", &list) || !list || !list->GetField(name, &command) || !command)
            return nullptr;
        // command points into the local tree, which is destroyed on return, so the caller gets a
        // copy of its own.
        return std::unique_ptr<SCA_ConfigObj>(command->CloneObj());
    }

    // Declared before m_clientUser, which is constructed with its address: members are built in
    // this order and destroyed in reverse.
    SPP_Config m_clientConfig;
    SCA_DupConfigUser m_clientUser{&m_clientConfig, nullptr};
};

// Door A's add fails to save, door B finds the new command still in memory, gives it an input
// directory and saves it. The undo must then leave the command, although A's call returns 0.
TEST_F(AgentUndoBesideAnotherDoor, AddedCommandAnotherDoorEditedStaysAsThatDoorSavedIt)
{
    auto doorA = LoggedIn();
    auto doorB = LoggedIn();
    const std::string dir = DupTree("b-tree", 1).string();
    if (!SetImmutable(Home(), true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    // Stays -1 if the step never gets as far as SetCommand, which sets it apart from 0, a refused
    // edit.
    int editedByB = -1;
    BetweenFailedSaveAndUndo meanwhile([&] {
        // Comes first in the step: A's save has already failed, and B's can only succeed once
        // files can be made again.
        SetImmutable(Home(), false);
        SCA_ULONG status = 0, id = SCA_NONE;
        // Looked up by name, since door A's call has not returned and its id is not yet known to
        // the test.
        if (!doorB->IsCommandExists("New", &status, &id) || status != 1)
            return;
        auto command = Held(doorB.get(), id);
        command->AddInputDir(dir.c_str());
        editedByB = doorB->SetCommand(id, command.get());
    });
    SCA_ULONG id = SCA_NONE;
    EXPECT_EQ(doorA->AddCommand("New", &id), 0);
    ASSERT_TRUE(meanwhile.Ran());
    EXPECT_EQ(editedByB, 1) << meanwhile.All();

    // Door B was told its edit is saved: the command stays, with it, in the
    // server and on disk, and the log says why the refused add left it.
    SCA_ULONG status = 0;
    // The id is fetched again through door B, so the checks do not depend on what the refused add
    // left in it.
    ASSERT_TRUE(doorB->IsCommandExists("New", &status, &id));
    ASSERT_EQ(status, 1u);
    auto held = Held(doorB.get(), id);
    // Exactly one input, the one B added, shows that the command was neither removed and made anew
    // nor mixed with anything else.
    ASSERT_EQ(held->GetInputs()->Count(), 1u);
    EXPECT_EQ(std::string(held->GetInputs()->GetHead()->name), dir);
    auto saved = Saved("New");
    ASSERT_TRUE(saved) << "door B's saved edit is on disk";
    EXPECT_TRUE(meanwhile.Reported("command New was changed or run by another change")) << meanwhile.All();
    // Door A, refused, is told that the command stays.
    EXPECT_NE(doorA->GetLastReason().find("command New was changed or run by another change"), std::string::npos)
        << doorA->GetLastReason();
}

// Door B only runs the command, it does not edit it. The undo therefore has to take back the title
// and the extra input while keeping the results the run wrote into the same command.
TEST_F(AgentUndoBesideAnotherDoor, RefusedEditIsTakenBackKeepingTheSearchThatRanMeanwhile)
{
    auto doorA = LoggedIn();
    auto doorB = LoggedIn();
    const fs::path tree = DupTree("photos", 2);
    SCA_ULONG id = SCA_NONE;
    ASSERT_TRUE(doorA->AddCommand("Photos", &id));
    {
        auto command = Held(doorA.get(), id);
        command->AddInputDir(tree.c_str());
        command->SetReportTitle("Before");
        // An accepted save sets the state to return to: the title "Before" and one input.
        ASSERT_TRUE(doorA->SetCommand(id, command.get()));
    }
    auto edited = Held(doorA.get(), id);
    edited->SetReportTitle("Refused");
    // Made and left empty: it exists should the search visit it, yet it adds no files to the count
    // of 2 expected below.
    fs::create_directories(Path("elsewhere"));
    edited->AddInputDir(Path("elsewhere").c_str());

    if (!SetImmutable(Home(), true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    SCA_ULONG runTask = SCA_NONE;
    BetweenFailedSaveAndUndo meanwhile([&] {
        SetImmutable(Home(), false);
        if (!doorB->StartCommand(id, 1, 0, &runTask))
            return;
        // Waits inside the callback, which holds up door A's undo until the search has ended and
        // its results are recorded.
        WaitDone(runTask);
    });
    EXPECT_EQ(doorA->SetCommand(id, edited.get()), 0);
    ASSERT_TRUE(meanwhile.Ran());
    ASSERT_NE(runTask, SCA_NONE) << meanwhile.All();

    // The edit is gone, the run stays the command's last one, linked.
    auto held = Held(doorB.get(), id);
    EXPECT_STREQ(held->GetReportTitle(), "Before");
    // The refused edit had two inputs, so one means that the added directory is gone again.
    EXPECT_EQ(held->GetInputs()->Count(), 1u);
    EXPECT_NE(held->GetLastReportId(), SCA_NONE);
    EXPECT_EQ(held->GetDupFiles(), 2u);
    SCA_ULONG status = 0, lastTask = SCA_NONE, lastReport = SCA_NONE, dupFiles = 0, errors = 0;
    // Asks for the same run by a second route, so that the command's own fields and its status row
    // must agree on the report.
    ASSERT_TRUE(doorB->GetCommandStatusEx(id, &status, &lastTask, &lastReport, &dupFiles, &errors));
    EXPECT_EQ(lastTask, runTask);
    EXPECT_EQ(status, static_cast<SCA_ULONG>(SCA_STATUS_COMPLETED));
    EXPECT_EQ(lastReport, held->GetLastReportId());
    // No later save writes the refused edit.
    auto saved = Saved("Photos");
    ASSERT_TRUE(saved);
    EXPECT_STREQ(saved->GetFieldText("ReportTitle"), "Before");
    // A run must not be mistaken for an edit: that message would mean the undo gave up on the
    // command.
    EXPECT_FALSE(meanwhile.Reported("was changed again")) << meanwhile.All();
}

// Both doors set the same field, so the undo cannot take back A's title without losing B's. B's
// saved value has to win, in memory and on disk, and both the log and door A are told.
TEST_F(AgentUndoBesideAnotherDoor, RefusedEditLeavesAnotherDoorsSavedEditAndSaysSo)
{
    auto doorA = LoggedIn();
    auto doorB = LoggedIn();
    SCA_ULONG id = SCA_NONE;
    ASSERT_TRUE(doorA->AddCommand("Shared", &id));
    auto edited = Held(doorA.get(), id);
    edited->SetReportTitle("From A");
    if (!SetImmutable(Home(), true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    int savedByB = -1;
    BetweenFailedSaveAndUndo meanwhile([&] {
        SetImmutable(Home(), false);
        // Read at this moment, after A's failed save, so B's edit builds on whatever the server
        // holds then.
        auto command = Held(doorB.get(), id);
        command->SetReportTitle("From B");
        savedByB = doorB->SetCommand(id, command.get());
    });
    EXPECT_EQ(doorA->SetCommand(id, edited.get()), 0);
    ASSERT_TRUE(meanwhile.Ran());
    EXPECT_EQ(savedByB, 1);
    // "From A" here would mean that the refused edit won; the title from before either edit would
    // mean that the undo overwrote B's.
    EXPECT_STREQ(Held(doorB.get(), id)->GetReportTitle(), "From B");
    auto saved = Saved("Shared");
    ASSERT_TRUE(saved);
    EXPECT_STREQ(saved->GetFieldText("ReportTitle"), "From B");
    EXPECT_TRUE(meanwhile.Reported("command Shared was changed again before its refused change could be taken back"))
        << meanwhile.All();
    EXPECT_NE(doorA->GetLastReason().find("command Shared was changed again"), std::string::npos)
        << doorA->GetLastReason();
}

} // namespace

// The same beside a list of the user configuration (its users, its periodic
// jobs): a second connection changes the list after the first one's save
// failed and before its undo. Both changes stand, as the second door saved
// them, and the first door is told that its change stays.
namespace {

// One row for each list. Both doors use the same add with different entry names, so the changes
// touch separate entries of one list, not one entry twice.
struct ListBesideCase {
    const char* name;
    // The change of a door, named by the entry it adds; 1 when the server
    // took it.
    std::function<int(SCA_PelimorInterface* client, const char* entry)> add;
    // The entries of the list as the server holds them.
    std::function<std::vector<std::string>(SCA_PelimorInterface* client)> entries;
    // The sentence expected both in the log and in the reason given to the refused door.
    const char* told;
};

void PrintTo(const ListBesideCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the cleanup and helpers from the fixture above; a class of its own is needed because the
// tests there are not parameterized.
class ListChangeBesideAnotherDoor : public AgentUndoBesideAnotherDoor,
                                    public testing::WithParamInterface<ListBesideCase> {};

TEST_P(ListChangeBesideAnotherDoor, StandsAsThatDoorSavedItAndSaysSo)
{
    const ListBesideCase& c = GetParam();
    auto doorA = LoggedIn();
    auto doorB = LoggedIn();
    if (!SetImmutable(Home(), true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    int savedByB = -1;
    BetweenFailedSaveAndUndo meanwhile([&] {
        SetImmutable(Home(), false);
        savedByB = c.add(doorB.get(), "second");
    });
    // Returns 0 because A's own save failed, even though its entry stays in the list and goes to
    // disk with B's save.
    EXPECT_EQ(c.add(doorA.get(), "first"), 0);
    ASSERT_TRUE(meanwhile.Ran());
    EXPECT_EQ(savedByB, 1) << meanwhile.All();
    const std::vector<std::string> held = c.entries(doorB.get());
    // Unlike a single refused change, "first" remains: the undo works on the list as a whole, and
    // restoring the old list would drop "second" as well.
    EXPECT_NE(std::find(held.begin(), held.end(), "first"), held.end());
    EXPECT_NE(std::find(held.begin(), held.end(), "second"), held.end());
    EXPECT_TRUE(meanwhile.Reported(c.told)) << meanwhile.All();
    EXPECT_NE(doorA->GetLastReason().find(c.told), std::string::npos) << doorA->GetLastReason();
    // The colon matters. The expected sentence itself contains "taken back;" with a semicolon,
    // which this search does not match, so only a message claiming a completed undo fails here.
    EXPECT_EQ(doorA->GetLastReason().find("taken back:"), std::string::npos) << doorA->GetLastReason();
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListChangeBesideAnotherDoor,
    testing::Values(
        ListBesideCase{"Users",
                       [](SCA_PelimorInterface* client, const char* entry) {
                           SCA_ULONG id = 0;
                           return client->AddUser(entry, "Beside-Secret-9", 1, &id);
                       },
                       [](SCA_PelimorInterface* client) {
                           std::vector<std::string> names;
                           SCA_SppUserList users;
                           // A failed read is reported here and gives an empty list, so the
                           // searches for both entries then fail too.
                           EXPECT_TRUE(client->GetUserList(&users));
                           for (auto& item : users)
                               names.push_back(item.element->GetUserNameA());
                           return names;
                       },
                       "the server's users were changed again before the refused change could be taken back; they "
                       "stay as that later change left them"},
        ListBesideCase{"PeriodicJobs",
                       [](SCA_PelimorInterface* client, const char* entry) {
                           SCA_PeriodicJob job;
                           // Both doors add a job with the same time value, so the entry name
                           // alone tells the two apart.
                           job.SetTimeValue(5);
                           return client->AddPeriodicJob(entry, &job);
                       },
                       [](SCA_PelimorInterface* client) {
                           std::vector<std::string> names;
                           SCA_PeriodicJobs jobs;
                           EXPECT_TRUE(client->GetPeriodicJobs(&jobs));
                           for (auto& item : jobs)
                               names.push_back(item.element->GetJobName());
                           return names;
                       },
                       "the periodic jobs were changed again before the refused change could be taken back; they "
                       "stay as that later change left them"}),
    [](const testing::TestParamInfo<ListBesideCase>& info) { return std::string(info.param.name); });

} // namespace
