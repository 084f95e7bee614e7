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
#include "SCA_Sync.h"
#include "UserConfigLists.h"

#include <functional>

using namespace pelmr_test;

namespace {

struct RefusedSaveCase {
    const char* name;
    // The change; 1 when the server accepted it.
    std::function<int(SCA_PelimorInterface* client, SCA_ULONG one, SCA_ULONG two, SCA_ULONG job)> change;
};

void PrintTo(const RefusedSaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class AgentRefusedSave : public AgentOpsFixture, public testing::WithParamInterface<RefusedSaveCase> {
protected:
    // The user configuration as the server holds it.
    std::unique_ptr<SCA_ConfigObj> Held(SCA_PelimorInterface* client)
    {
        SCA_ConfigObj* held = nullptr;
        EXPECT_TRUE(client->GetUserConfig(&held));
        return std::unique_ptr<SCA_ConfigObj>(held);
    }
};

TEST_P(AgentRefusedSave, IsRefusedAndNotKept)
{
    auto client = LoggedIn();
    SCA_ULONG one = SCA_NONE, two = SCA_NONE;
    ASSERT_TRUE(client->AddCommand("One", &one) && client->AddCommand("Two", &two));
    SCA_ULONG userId = 0;
    ASSERT_TRUE(client->AddUser("carol", "carol-secret-3", 1, &userId));
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        ASSERT_TRUE(client->GetUserConfig(&config, &user));
        AddOneOfEachList(&user, Home().c_str());
        ASSERT_TRUE(client->SetUserConfig(&user, 0xFFFFFFFF));
    }
    SCA_PeriodicJobs jobs;
    ASSERT_TRUE(client->GetPeriodicJobs(&jobs));
    ASSERT_EQ(jobs.Count(), 1u);
    const SCA_ULONG job = jobs.GetHead()->id;
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        User()->SetTotalFiles(7);
        User()->SetTotalSpace(70000);
    }
    const auto before = Held(client.get());

    if (!SetImmutable(Home(), true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    struct Mutable {
        fs::path dir;
        ~Mutable() { SetImmutable(dir, false); }
    } mutableAgain{Home()};
    EXPECT_EQ(GetParam().change(client.get(), one, two, job), 0);
    EXPECT_TRUE(Held(client.get())->IsEqualTree(before.get()));
    ASSERT_TRUE(SetImmutable(Home(), false));

    // The same change, with the data root writable again, is taken and
    // saved: the refusal was the save's.
    EXPECT_EQ(GetParam().change(client.get(), one, two, job), 1);
    EXPECT_FALSE(Held(client.get())->IsEqualTree(before.get()));
}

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
                                        if (!c->GetCommand(one, &command))
                                            return 0;
                                        command.SetName("Changed");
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
                                        if (!c->GetPeriodicJob(id, &job))
                                            return 0;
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
                                        SCA_SearchRuleSet none(nullptr);
                                        return c->SetCustomRules(&none);
                                    }},
                    RefusedSaveCase{"SetupSmtpServer",
                                    [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG, SCA_ULONG) {
                                        SCA_ULONG status = 0;
                                        int ok = c->SetupSmtpServer("mail.example.org", "mailer", "mail-secret-5",
                                                                    "pelmr@example.org", 2525, 0, 0, 1, 0, &status);
                                        return ok && status == 1 ? 1 : 0;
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
                                        return c->SetUserConfig(&user, 0x8421);
                                    }},
                    RefusedSaveCase{"SetUserConfigWhole",
                                    [](SCA_PelimorInterface* c, SCA_ULONG, SCA_ULONG, SCA_ULONG) {
                                        SPP_Config config;
                                        SCA_DupConfigUser user(&config, nullptr);
                                        if (!c->GetUserConfig(&config, &user))
                                            return 0;
                                        user.SetMaxReportFiles(321);
                                        user.GetCommandList()->DeleteCommand("One");
                                        return c->SetWholeUserConfig(&user);
                                    }}),
    [](const testing::TestParamInfo<RefusedSaveCase>& info) { return std::string(info.param.name); });

} // namespace
