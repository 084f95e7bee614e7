// The self-test's independent truth: the directory scout's walk and the
// file scout's scan follow the search's rules on a tree of traps, and the
// file SHA-256 reads regular files only (a FIFO never blocks it).
#include "SCA_CalcFileSHA256.h"
#include "SCA_DirScout.h"
#include "SCA_FileScout.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds the tree "t" on which the directory walk, the file scan and the file hash are all tested.
// It holds five names of regular files, one of them a second hard link, and around them links to a
// file, a directory and a parent directory, and a FIFO. A walk that followed links or opened the
// FIFO would count too much, go round in circles or hang.
class ScoutTest : public pelmr_test::Sandbox {
protected:
    void SetUp() override
    {
        // The base class comes first, since WriteFile and Path work inside the sandbox it
        // prepares.
        Sandbox::SetUp();
        WriteFile("t/a/one", std::string(1000, '1'));
        WriteFile("t/a/empty", "");
        WriteFile("t/b/two", "two");
        WriteFile("t/b/c/three", "three");
        // A hard link is a regular file under another name, so it counts again with its full 1000
        // bytes.
        ASSERT_EQ(link(P("a/one").c_str(), P("b/one-link").c_str()), 0);
        ASSERT_EQ(symlink(P("a/one").c_str(), P("b/file-link").c_str()), 0);
        ASSERT_EQ(symlink(P("a").c_str(), P("b/dir-link").c_str()), 0);
        // This link inside b/c leads back to b, so following it would enter b/c again and again.
        ASSERT_EQ(symlink(P("b").c_str(), P("b/c/loop").c_str()), 0);
        ASSERT_EQ(mkfifo(P("a/pipe").c_str(), 0600), 0);
        m_inputs.AddItemToTail(0u, Path("t").c_str());
    }

    std::string P(const std::string& rel) const { return Path("t/" + rel).string(); }

    SCA_List<SCA_ULONG> m_inputs;
};

// What the callback has seen. A negative stopAfter lets the walk go on to its end; otherwise the
// callback refuses once that many files are collected.
struct ScoutSeen {
    std::vector<std::string> files;
    int stopAfter = -1;
};

int Collect(SCA_ULONG flag, const char* path, void* data)
{
    ScoutSeen* seen = static_cast<ScoutSeen*>(data);
    if (flag == 0)
        seen->files.push_back(path);
    // With stopAfter 2 the first file gives 1 < 2 and the walk goes on; the second gives 2 < 2,
    // which is false, and the 0 returned ends it.
    return seen->stopAfter < 0 || static_cast<int>(seen->files.size()) < seen->stopAfter;
}

TEST_F(ScoutTest, DirScoutCountsEveryRegularNameAndFollowsNoLink)
{
    SCA_DirScout scout;
    ScoutSeen seen;
    // The callback has to be in place before Explore, which starts the walk. The list it fills is
    // read only after the status has left running.
    scout.SetProcessCallback(Collect, &seen);
    ASSERT_EQ(scout.Explore(&m_inputs, nullptr, SCA_DIRSCOUT_FILES | SCA_DIRSCOUT_RECURSE), 1);
    while (scout.GetProcessStatus() == SCA_STATUS_RUNNING)
        scout.GetReadyEvent()->Wait(1000);
    EXPECT_EQ(scout.GetProcessStatus(), SCA_STATUS_COMPLETED);
    // Names in order, both names of the linked file, no link, FIFO or loop.
    std::vector<std::string> expected = {P("a/empty"), P("a/one"), P("b/one-link"), P("b/two"), P("b/c/three")};
    EXPECT_EQ(seen.files, expected);
    EXPECT_EQ(scout.GetTotalFiles(), 5u);
    EXPECT_EQ(scout.GetTotalSpace(), 1000u + 0 + 1000 + 3 + 5);

    // The file scout (the search's scanner) counts the same.
    SCA_FileScout files(nullptr, nullptr);
    ASSERT_EQ(files.Init(&m_inputs, nullptr), 1);
    ASSERT_EQ(files.StartProcess(), 1);
    while (files.GetProcessStatus() == SCA_STATUS_RUNNING)
        files.Wait(1000);
    // Stopping a scan that has already finished, with 0 for not canceled, must leave its status at
    // completed.
    files.StopProcess(0);
    EXPECT_EQ(files.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(files.GetTotalFiles(), scout.GetTotalFiles());
    EXPECT_EQ(files.GetTotalSpace(), scout.GetTotalSpace());
    // 2008 bytes divided by 1024 give 1.96 KB.
    EXPECT_STREQ(files.GetStatusString(), "Total: 1.96 KB, Files: 5");
}

TEST_F(ScoutTest, CallbackRefusalEndsTheWalkAsFailed)
{
    SCA_DirScout scout;
    ScoutSeen seen;
    seen.stopAfter = 2;
    scout.SetProcessCallback(Collect, &seen);
    ASSERT_EQ(scout.Explore(&m_inputs, nullptr, SCA_DIRSCOUT_FILES | SCA_DIRSCOUT_RECURSE), 1);
    while (scout.GetProcessStatus() == SCA_STATUS_RUNNING)
        scout.GetReadyEvent()->Wait(1000);
    EXPECT_EQ(scout.GetProcessStatus(), SCA_STATUS_FAILED);
    // After the refusal the callback must not be called for another file, or the list would grow
    // past two.
    EXPECT_EQ(seen.files.size(), 2u);
}

struct HashCase {
    const char* name;
    const char* rel;
    int ok;
    int error;
    const char* sha;
};

// Failures are told apart by errno value, and each leaves an empty text. The link is refused with
// ELOOP although its target is a regular file that could be hashed.
const HashCase kHashCases[] = {
    {"regular file", "b/two", 1, 0, "3FC4CCFE745870E2C0D99F71F30FF0656C8DEDD41CC1D7D3D376B0DBE685E2F3"},
    {"empty file", "a/empty", 1, 0, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    {"fifo", "a/pipe", 0, EINVAL, ""},
    {"symbolic link", "b/file-link", 0, ELOOP, ""},
    {"directory", "a", 0, EISDIR, ""},
    {"missing", "a/none", 0, ENOENT, ""},
};

class CalcFileSHA256 : public ScoutTest, public testing::WithParamInterface<HashCase> {};

TEST_P(CalcFileSHA256, HashesRegularFilesOnly)
{
    const HashCase& c = GetParam();
    // 64 hex digits and the terminator. The "x" shows that a failing call clears the text instead
    // of leaving old content in it.
    char sha[65] = "x";
    SCA_ULONG error = 0;
    EXPECT_EQ(SCA_CalcFileSHA256(P(c.rel).c_str(), sha, sizeof(sha), &error), c.ok);
    EXPECT_EQ(error, static_cast<SCA_ULONG>(c.error));
    EXPECT_STREQ(sha, c.sha);
}

INSTANTIATE_TEST_SUITE_P(Files, CalcFileSHA256, testing::ValuesIn(kHashCases),
                         [](const testing::TestParamInfo<HashCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

} // namespace
