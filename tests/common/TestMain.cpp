#include "SCA_Report.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!SCA_InitSystem(SCA_NONE))
        return 1;
    return RUN_ALL_TESTS();
}
