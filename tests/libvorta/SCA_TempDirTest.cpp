/*
 * Checks on the real file system that the temporary directory and the files made in it belong to
 * the user alone. The path is asked for first, then the directory is removed to show that the next
 * request makes it again.
 */
#include "SCA_TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

TEST(SCA_TempDir, PrivateDirectoryMadeOnceAndAgainWhenRemoved)
{
    char buf[SCA_PATH_SIZE];
    ASSERT_EQ(SCA_GetTempDir(buf, sizeof(buf), 1), 1);
    struct stat st;
    // lstat does not follow a symbolic link, so a link in place of the directory would fail the
    // S_ISDIR check.
    ASSERT_EQ(::lstat(buf, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(SCA_GetTempDirPath(), buf);

    std::string first = buf;
    // rmdir works only on an empty directory, so a leftover file would stop the test here.
    ASSERT_EQ(::rmdir(first.c_str()), 0);
    std::string again = SCA_GetTempDirPath();
    ASSERT_FALSE(again.empty());
    ASSERT_EQ(::lstat(again.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    char tiny[4];
    EXPECT_EQ(SCA_GetTempDir(tiny, sizeof(tiny)), 0);
    // A path that doesn't fit leaves an empty string, not a cut path.
    EXPECT_STREQ(tiny, "");
}

TEST(SCA_TempDir, TemporaryFilesAreNewPrivateAndNamedAsAsked)
{
    char a[SCA_PATH_SIZE];
    char b[SCA_PATH_SIZE];
    SCA_ULONG err = 0;
    ASSERT_EQ(SCA_CreateTempFile(nullptr, "report_", a, sizeof(a), &err, ".bkx"), 1) << err;
    ASSERT_EQ(SCA_CreateTempFile(nullptr, "report_", b, sizeof(b), &err, ".bkx"), 1) << err;
    EXPECT_STRNE(a, b);
    std::filesystem::path pa(a);
    EXPECT_EQ(pa.parent_path().string(), SCA_GetTempDirPath());
    EXPECT_EQ(pa.filename().string().rfind("report_", 0), 0u);
    EXPECT_EQ(pa.extension().string(), ".bkx");
    struct stat st;
    ASSERT_EQ(::stat(a, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    ::unlink(a);
    ::unlink(b);

    char tiny[8];
    EXPECT_EQ(SCA_CreateTempFile(nullptr, "x", tiny, sizeof(tiny), &err), 0);
    EXPECT_EQ(SCA_CreateTempFile("/nonexistent-dir-for-test", "x", a, sizeof(a), &err), 0);
}
