/*
 * Compares the machine queries and error texts with what the running system reports.
 */
#include "SCA_System.h"
#include "SCA_VirtualFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

TEST(SCA_System, CpuCountAndMemory)
{
    EXPECT_GE(SCA_GetCpuCount(), 1u);
    SCA_UINT64 total = 0, avail = 0;
    // Starts outside the 0 to 100 range, so a load that was never written fails the check below.
    SCA_ULONG load = 101;
    ASSERT_EQ(SCA_GetMemoryStatus(&total, &avail, &load), 1);
    EXPECT_GT(total, 0u);
    EXPECT_GT(avail, 0u);
    EXPECT_LE(avail, total);
    EXPECT_LE(load, 100u);
    // Each output may be left out by passing null.
    EXPECT_EQ(SCA_GetMemoryStatus(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(SCA_GetProcId(), static_cast<SCA_ULONG>(::getpid()));
}

TEST(SCA_System, ErrorDescriptions)
{
    char buf[SCA_NAME_SIZE];
    ASSERT_EQ(SCA_GetErrorDescr(ENOENT, buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, std::strerror(ENOENT));
    ASSERT_EQ(SCA_GetErrorDescr(SCA_ERROR_CANNOT_CREATE_OBJECT, buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "Cannot create object");
    ASSERT_EQ(SCA_GetErrorDescr(SCA_ERROR_OBJECT_DATA, buf, sizeof(buf)), 1);
    EXPECT_NE(buf[0], '\0');
    char small[5];
    ASSERT_EQ(SCA_GetErrorDescr(ENOENT, small, sizeof(small)), 1);
    // The buffer takes four characters and the terminator; rfind from position 0 tests that they
    // begin the full text, so a cut still counts as success.
    EXPECT_EQ(std::string(std::strerror(ENOENT)).rfind(small, 0), 0u);
    EXPECT_EQ(SCA_GetErrorDescr(ENOENT, nullptr, 10), 0);
}
