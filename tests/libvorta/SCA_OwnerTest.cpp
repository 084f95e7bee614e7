/*
 * Checks how user and group ids become names, the cache behind those lookups, and the owner, group
 * and host reported for a file. Expected names come from getpwuid and getgrgid at run time, so the
 * tests hold under whatever account runs them. Cache growth is counted from a starting value,
 * since other lookups may already have filled it.
 */
#include "SCA_Owner.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

namespace {

// An account can lack a passwd entry, as in some containers; the decimal id then stands in, as the
// library must do too.
std::string expectedUser(uid_t uid)
{
    struct passwd* pw = ::getpwuid(uid);
    return pw ? pw->pw_name : std::to_string(uid);
}

std::string expectedGroup(gid_t gid)
{
    struct group* gr = ::getgrgid(gid);
    return gr ? gr->gr_name : std::to_string(gid);
}

} // namespace

TEST(SCA_Owner, NamesOfKnownAndUnknownIds)
{
    EXPECT_EQ(SCA_GetUserName(static_cast<SCA_ULONG>(::geteuid())), expectedUser(::geteuid()));
    EXPECT_EQ(SCA_GetGroupName(static_cast<SCA_ULONG>(::getegid())), expectedGroup(::getegid()));
    EXPECT_EQ(SCA_GetUserName(SCA_ULONG{3999999991u}), "3999999991");
    EXPECT_EQ(SCA_GetGroupName(SCA_ULONG{3999999991u}), "3999999991");

    char buf[SCA_NAME_SIZE];
    ASSERT_EQ(SCA_GetUserName(buf, sizeof(buf)), 1);
    EXPECT_EQ(buf, expectedUser(::geteuid()));
    char tiny[3];
    // Ten digits do not fit in 3 bytes: the call returns 0 yet leaves two characters and a
    // terminator.
    EXPECT_EQ(SCA_GetUserName(SCA_ULONG{3999999991u}, tiny, sizeof(tiny)), 0);
    EXPECT_STREQ(tiny, "39");
}

TEST(SCA_Owner, EachIdIsLookedUpOnceAndSharedByThreads)
{
    // Must differ from the id looked up above: one already cached would add no entry, and the
    // count would miss before + 1.
    const SCA_ULONG id = 3999999992u;
    SCA_ULONG before = SCA_GetOwnerCacheSize();
    std::vector<std::thread> threads;
    std::vector<std::string> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            // Each thread writes only its own element of a vector sized beforehand, so no lock is
            // needed here.
            for (int k = 0; k < 200; ++k)
                seen[static_cast<std::size_t>(i)] = SCA_GetUserName(id);
        });
    for (auto& t : threads)
        t.join();
    for (const std::string& s : seen)
        EXPECT_EQ(s, "3999999992");
    EXPECT_EQ(SCA_GetOwnerCacheSize(), before + 1);
    SCA_GetUserName(id);
    EXPECT_EQ(SCA_GetOwnerCacheSize(), before + 1);
}

class SCA_OwnerFiles : public Sandbox {};

TEST_F(SCA_OwnerFiles, OwnerGroupAndDomainOfAFile)
{
    fs::path p = WriteFile("mine.txt", "x");
    char buf[SCA_NAME_SIZE];
    ASSERT_EQ(SCA_GetFileUser(p.c_str(), buf, sizeof(buf)), 1);
    EXPECT_EQ(buf, expectedUser(::geteuid()));
    SCA_ULONG uid = 12345;
    ASSERT_EQ(SCA_GetFileUid(p.c_str(), &uid), 1);
    EXPECT_EQ(uid, static_cast<SCA_ULONG>(::geteuid()));
    ASSERT_EQ(SCA_GetFileGroup(p.c_str(), buf, sizeof(buf)), 1);
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // Taken from stat, not getegid, because a new file can inherit its directory's group.
    EXPECT_EQ(buf, expectedGroup(st.st_gid));

    char host[SCA_NAME_SIZE];
    ASSERT_EQ(SCA_GetHostName(host, sizeof(host)), 1);
    EXPECT_NE(host[0], '\0');
    ASSERT_EQ(SCA_GetFileUserEx(p.c_str(), buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, host);
    ASSERT_EQ(SCA_GetFileGroupEx(p.c_str(), buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, host);

    EXPECT_EQ(SCA_GetFileUser(Path("absent").c_str(), buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(SCA_GetFileUserEx(Path("absent").c_str(), buf, sizeof(buf)), 0);
    // A failed uid lookup leaves the output alone, while a failed name lookup empties its buffer.
    uid = 12345;
    EXPECT_EQ(SCA_GetFileUid(Path("absent").c_str(), &uid), 0);
    EXPECT_EQ(uid, 12345u);
}
