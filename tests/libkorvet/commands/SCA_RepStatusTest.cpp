// The banner code of a process status: finished runs show done, warning or
// stopped, live ones working or waiting, a failure an error.
#include "SCA_RepStatus.h"

#include <gtest/gtest.h>

TEST(RepStatus, BannerCodeOfEachProcessStatus)
{
    const struct {
        SCA_ULONG status;
        SCA_ULONG code;
    } cases[] = {
        {SCA_STATUS_COMPLETED, 1},
        {SCA_STATUS_COMPLETED_CHANGES, 1},
        {SCA_STATUS_COMPLETED_ERRORS, 4},
        {SCA_STATUS_RUNNING, 2},
        {SCA_STATUS_PAUSED, 3},
        {SCA_STATUS_PENDING, 3},
        {SCA_STATUS_CANCELED, 6},
        {SCA_STATUS_ABORTED, 6},
        {SCA_STATUS_FAILED, 5},
        {SCA_STATUS_IDLE, 7},
        {999, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SCA_GetRepStatus(c.status), c.code) << c.status;
}
