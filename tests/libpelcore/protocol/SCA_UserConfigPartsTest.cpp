// The rights that turning a stored user configuration into an incoming one
// asks, as every door that replaces it whole reads them (the client's
// restore and pelimor's import before they send, the server's restore and
// "SetUserConfig"): what the server changes as it runs is no change, a
// setting is.
#include "DupConfigFixture.h"

#include "SCA_DupCommand.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_PelimorOperation.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_UserConfigParts.h"
#include "SPP_CfgFields.h"
#include "SPP_UserPermission.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct PartsRunTimeCase {
    const char* name;
    // Changes the configuration after it was stored.
    std::function<void(SCA_DupConfigUser*)> change;
    // The rights whose refusal the change meets (0: none).
    SCA_ULONG denied;
    const char* part;
};

void PrintTo(const PartsRunTimeCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserConfigPartsRunTimeTest : public pelmr_test::DupConfigFixture,
                                   public testing::WithParamInterface<PartsRunTimeCase> {};

// A user who may change the configuration alone, as every door asks.
TEST_P(UserConfigPartsRunTimeTest, OnlyASettingAsksForARight)
{
    const PartsRunTimeCase& c = GetParam();
    SCA_ULONG id = 0;
    ASSERT_TRUE(m_user->GetCommandList()->AddCommand("Photos", &id));
    SCA_PeriodicJob* job = nullptr;
    ASSERT_TRUE(m_user->GetPeriodicJobs()->AddJobA("Nightly", &job));
    SCA_NetShareInfo* share = nullptr;
    ASSERT_TRUE(m_user->GetNetShares()->AddShare("//nas/photos", &share));
    SCA_ConfigObj stored("UserConfig");
    ASSERT_TRUE(m_user->Serialize(&stored, SPP_SECRET_CLEAR));

    c.change(m_user.get());
    SCA_ConfigObj incoming("UserConfig");
    ASSERT_TRUE(m_user->SerializeWhole(&incoming, SPP_SECRET_CLEAR));
    std::vector<std::string> expected;
    if (c.denied)
        expected.push_back(std::string(c.part) + " (Permission to '" + SPP_GetUserPermissionName(c.denied) +
                           "' has been denied.)");
    EXPECT_EQ(SCA_UserConfigParts::DeniedParts(&incoming, &stored, SCA_PERM_CONFIG, SCA_DUP_CFG_ALL), expected);
    EXPECT_EQ(SCA_UserConfigParts::RightsToChange(&incoming, &stored, SCA_DUP_CFG_ALL), c.denied);
}

SCA_DupCommand* PhotosCommandOf(SCA_DupConfigUser* u)
{
    SCA_DupCommand* c = nullptr;
    u->GetCommandList()->GetCommand("Photos", &c);
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UserConfigPartsRunTimeTest,
    testing::Values(PartsRunTimeCase{"TaskCounters",
                                     [](SCA_DupConfigUser* u) {
                                         u->AddTotalTasks();
                                         u->SetTotalFiles(4000);
                                         u->SetTotalSpace(SCA_UINT64(5) << 30);
                                     },
                                     0, ""},
                    PartsRunTimeCase{"CommandsLastRun",
                                     [](SCA_DupConfigUser* u) {
                                         PhotosCommandOf(u)->UpdateScanTaskData(7);
                                         PhotosCommandOf(u)->SetLastReportId(12);
                                     },
                                     0, ""},
                    PartsRunTimeCase{
                        "JobsNextStart",
                        [](SCA_DupConfigUser* u) { u->GetPeriodicJobs()->GetHead()->element->SetNextStart(1234567); },
                        0, ""},
                    PartsRunTimeCase{"SharesSpace",
                                     [](SCA_DupConfigUser* u) {
                                         u->GetNetShares()->GetHead()->element->SetTotalDiskSpace(SCA_UINT64(8) << 30);
                                         u->GetNetShares()->GetHead()->element->SetFreeDiskSpace(SCA_UINT64(3) << 30);
                                     },
                                     0, ""},
                    PartsRunTimeCase{"CommandsInput",
                                     [](SCA_DupConfigUser* u) {
                                         PhotosCommandOf(u)->UpdateScanTaskData(7);
                                         PhotosCommandOf(u)->AddInputDir("/srv/photos");
                                     },
                                     SCA_PERM_EDIT_COMMAND, "the command list"},
                    PartsRunTimeCase{"JobsTime",
                                     [](SCA_DupConfigUser* u) {
                                         SCA_PeriodicJob* job = u->GetPeriodicJobs()->GetHead()->element;
                                         job->SetNextStart(1234567);
                                         job->SetTimeValue(job->GetTimeValue() + 1);
                                     },
                                     SCA_PERM_EDIT_JOB, "the periodic jobs"}),
    [](const testing::TestParamInfo<PartsRunTimeCase>& info) { return std::string(info.param.name); });

} // namespace
