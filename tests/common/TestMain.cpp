#include "SCA_Report.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!SCA_InitSystem(SCA_NONE))
        return 1;
    // The floods hold more connections than a default soft limit of
    // descriptors allows; the hard limit is the machine's word.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur < 8192) {
        files.rlim_cur = files.rlim_max == RLIM_INFINITY ? 8192 : std::min<rlim_t>(8192, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    return RUN_ALL_TESTS();
}
