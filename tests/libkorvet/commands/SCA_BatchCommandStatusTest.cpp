// How a batch command settles its status from its task counters.
#include "SCA_BatchCommand.h"

#include <gtest/gtest.h>

namespace {

// Checks how a running batch turns its three task counters into a final status. Each row gives the
// counters and the status expected after one UpdateProcessStatus call. The batch settles only when
// the completed count reaches a nonzero submitted count; then the number of errors decides between
// completed, completed with errors and failed. Any other combination leaves the status as it was.
struct SettleCase {
    const char* name;
    SCA_ULONG submitted, completed, errors;
    SCA_ULONG expected; // the status after settling, from Running (11)
};

class UpdateProcessStatusTest : public ::testing::TestWithParam<SettleCase> {};

TEST_P(UpdateProcessStatusTest, SettlesOnlyWhenEveryTaskCompleted)
{
    const SettleCase& c = GetParam();
    SCA_BatchCommand batch("Sweep");
    // Running is set first because several rows expect no change, and this is the value they must
    // find again.
    batch.SetProcessStatus(SCA_STATUS_RUNNING);
    batch.SetSubmittedTasks(c.submitted);
    batch.SetCompletedTasks(c.completed);
    batch.SetErrorTasks(c.errors);
    batch.UpdateProcessStatus();
    EXPECT_EQ(batch.GetProcessStatus(), c.expected);
    // The counters are the caller's; settling never touches them.
    EXPECT_EQ(batch.GetSubmittedTasks(), c.submitted);
    EXPECT_EQ(batch.GetCompletedTasks(), c.completed);
    EXPECT_EQ(batch.GetErrorTasks(), c.errors);
}

// With 4 of 4 done, 0 errors complete the batch, 2 or 3 complete it with errors, and 4 fail it.
// Five errors out of four tasks fit no outcome, so the batch stays running, as it does with 3 of 4
// done or with nothing submitted, although 0 equals 0 there.
INSTANTIATE_TEST_SUITE_P(Counters, UpdateProcessStatusTest,
                         ::testing::Values(SettleCase{"AllDoneNoErrors", 4, 4, 0, SCA_STATUS_COMPLETED},
                                           SettleCase{"AllDoneSomeErrors", 4, 4, 2, SCA_STATUS_COMPLETED_ERRORS},
                                           SettleCase{"AllDoneOneSucceeded", 4, 4, 3, SCA_STATUS_COMPLETED_ERRORS},
                                           SettleCase{"AllFailed", 4, 4, 4, SCA_STATUS_FAILED},
                                           SettleCase{"MoreErrorsThanTasksLeftAlone", 4, 4, 5, SCA_STATUS_RUNNING},
                                           SettleCase{"OneStillRunning", 4, 3, 0, SCA_STATUS_RUNNING},
                                           SettleCase{"OneStillRunningWithErrors", 4, 3, 3, SCA_STATUS_RUNNING},
                                           SettleCase{"NothingSubmitted", 0, 0, 0, SCA_STATUS_RUNNING},
                                           SettleCase{"SingleTaskFailed", 1, 1, 1, SCA_STATUS_FAILED}),
                         [](const ::testing::TestParamInfo<SettleCase>& info) { return std::string(info.param.name); });

} // namespace
