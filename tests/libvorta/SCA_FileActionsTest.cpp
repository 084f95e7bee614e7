/*
 * Exercises the calls that link, move and delete files, using real files in a sandbox directory.
 * Each test prepares files, makes the call, then checks the return value (1 or 0), the errno-style
 * code and what is left on disk. Listings of whole directories catch temporary names that a call
 * might leave behind. Tests that need a second file system get one from the fixture and skip when
 * none is available; the fixture takes it down again before the sandbox itself goes.
 */
#include "SCA_FileActions.h"

#include "TestSandbox.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelmr_test;

namespace {

// Fills the string from a linear congruential generator with a fixed seed, so the same size gives
// the same bytes on every run. Unsigned arithmetic wraps without undefined behaviour. The byte
// comes from bits 16 to 23, as the low bits of such a generator repeat quickly; a lost or swapped
// piece of a copied file therefore shows up in a comparison.
std::string Pattern(std::size_t size)
{
    std::string s(size, '\0');
    unsigned v = 99;
    for (std::size_t i = 0; i < size; ++i) {
        v = v * 1103515245u + 12345u;
        s[i] = static_cast<char>(v >> 16);
    }
    return s;
}

// Describes the name itself and does not follow a symbolic link, which is what lets the tests tell
// a link from a regular file. On failure it records a test failure and returns a zeroed structure,
// so the calling test goes on.
struct stat LStat(const fs::path& p)
{
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st;
}

// Sorted because directory iteration has no defined order, while the tests compare against fixed
// lists. Hidden names are included, so a leftover temporary file is seen too.
std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class FileActionsTest : public Sandbox {
protected:
    // The mounts lie inside the sandbox, so they are detached before the base class tears down.
    // MNT_DETACH takes a mount out of the tree even when it is still busy, and the error_code
    // overload keeps a failed removal from throwing.
    void TearDown() override
    {
        for (const auto& m : m_mounts)
            umount2(m.c_str(), MNT_DETACH);
        if (!m_shmDir.empty()) {
            std::error_code ec;
            fs::remove_all(m_shmDir, ec);
        }
        Sandbox::TearDown();
    }

    // A directory on another file system: a tmpfs of the given size mounted
    // in the sandbox, or else a private directory in /dev/shm when that is a
    // different device. Empty when neither is possible.
    fs::path OtherFileSystem(const char* size, bool mustBeSized = false)
    {
        fs::path dir = Path(std::string("mnt-") + size);
        fs::create_directories(dir);
        std::string opts = std::string("size=") + size + ",mode=0755";
        // Mounting needs privileges the test run may lack, so a failure here is no test failure
        // but leads on to the /dev/shm fallback. Only mounts that succeeded are recorded for
        // TearDown.
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, opts.c_str()) == 0) {
            m_mounts.push_back(dir);
            return dir;
        }
        // The capacity of /dev/shm is not set by the size argument, so a test that must run out of
        // space cannot use the fallback.
        if (mustBeSized)
            return {};
        // Device numbers decide whether the fallback is of use: on one and the same device a link
        // or rename would simply work, and the EXDEV cases would test nothing.
        struct stat shm, root;
        if (stat("/dev/shm", &shm) != 0 || stat(Root().c_str(), &root) != 0 || shm.st_dev == root.st_dev)
            return {};
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char tmpl[] = "/dev/shm/pelmr-test-XXXXXX";
        if (!mkdtemp(tmpl))
            return {};
        m_shmDir = tmpl;
        return m_shmDir;
    }

private:
    std::vector<fs::path> m_mounts;
    // Stays empty unless the fallback was used, and TearDown then removes nothing.
    fs::path m_shmDir;
};

TEST_F(FileActionsTest, SymbolicLinkReplacesTheFileAndPointsToTheAbsolutePath)
{
    auto original = WriteFile("keep/orig.txt", "original");
    auto dup = WriteFile("dups/dup.txt", "original");
    // Starts at a value that is not 0, so the check below proves that success also writes the
    // code.
    SCA_ULONG err = 99;
    ASSERT_EQ(SCA_CreateLink(original.c_str(), dup.c_str(), &err), 1);
    EXPECT_EQ(err, 0u);
    EXPECT_TRUE(S_ISLNK(LStat(dup).st_mode));
    EXPECT_EQ(fs::read_symlink(dup), original);
    EXPECT_EQ(ReadFile(dup), "original");
    // The listing shows that no temporary name stays beside the new link.
    EXPECT_EQ(Names(dup.parent_path()), (std::vector<std::string>{"dup.txt"}));

    // A relative original still gives an absolute link.
    auto dup2 = WriteFile("dups/dup2.txt", "original");
    // The working directory belongs to the whole process. The result is kept in a variable and the
    // directory restored before the assertion, since a failing ASSERT leaves the function at once
    // and later tests would run in the wrong place.
    const fs::path cwd = fs::current_path();
    fs::current_path(Root());
    int ok = SCA_CreateLink("keep/orig.txt", dup2.c_str(), &err);
    fs::current_path(cwd);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(fs::read_symlink(dup2), Root() / "keep/orig.txt");
}

TEST_F(FileActionsTest, SymbolicLinkIsRefusedWhenItWouldLoseTheData)
{
    auto original = WriteFile("orig", "data");
    ASSERT_EQ(link(original.c_str(), Path("second-name").c_str()), 0);
    auto dup = WriteFile("dup", "dup data");
    ASSERT_EQ(symlink(original.c_str(), Path("symlink-to-orig").c_str()), 0);
    struct Case {
        fs::path original;
        fs::path at;
        int code;
    };
    // Were the first case allowed, the file would become a link to its own path and its content
    // would be gone. The second case reaches the same inode through another path, so comparing
    // path strings would not detect it.
    const Case cases[] = {
        {original, original, EINVAL}, // the file itself
        {original, Path("second-name"), EINVAL}, // another name of the same file
        {Path("missing"), dup, ENOENT}, // nothing to point to
        {Root(), dup, EINVAL}, // not a file
    };
    for (const Case& c : cases) {
        SCA_ULONG err = 0;
        EXPECT_EQ(SCA_CreateLink(c.original.c_str(), c.at.c_str(), &err), 0) << c.at;
        EXPECT_EQ(err, static_cast<SCA_ULONG>(c.code)) << c.at;
    }
    // Checked after all the refusals: contents, file type and directory listing must be as before.
    // The name "home" is not created by this test and comes with the sandbox.
    EXPECT_EQ(ReadFile(original), "data");
    EXPECT_EQ(ReadFile(Path("second-name")), "data");
    EXPECT_EQ(ReadFile(dup), "dup data");
    EXPECT_TRUE(S_ISREG(LStat(dup).st_mode));
    EXPECT_EQ(Names(Root()), (std::vector<std::string>{"dup", "home", "orig", "second-name", "symlink-to-orig"}));
}

TEST_F(FileActionsTest, HardLinkSharesTheInodeAndNeverReplaces)
{
    auto original = WriteFile("orig", "data");
    SCA_ULONG err = 0;
    ASSERT_EQ(SCA_CreateHardLink(original.c_str(), Path("dup.tmp").c_str(), &err), 1);
    // An equal inode number and a link count of 2 prove that a second name was made, not a copy.
    EXPECT_EQ(LStat(Path("dup.tmp")).st_ino, LStat(original).st_ino);
    EXPECT_EQ(LStat(original).st_nlink, 2u);

    auto other = WriteFile("other", "other");
    EXPECT_EQ(SCA_CreateHardLink(original.c_str(), other.c_str(), &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EEXIST));
    EXPECT_EQ(ReadFile(other), "other");

    // On Linux, link(2) does not follow a symbolic link and would make a second name for the link
    // itself. The call refuses such an original with EINVAL and creates nothing.
    ASSERT_EQ(symlink(original.c_str(), Path("sym").c_str()), 0);
    EXPECT_EQ(SCA_CreateHardLink(Path("sym").c_str(), Path("x").c_str(), &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EINVAL));
    EXPECT_FALSE(fs::exists(Path("x")));
}

TEST_F(FileActionsTest, HardLinkAcrossFileSystemsFailsWithExdev)
{
    fs::path other = OtherFileSystem("1m");
    if (other.empty())
        GTEST_SKIP() << "no second file system available (mount not permitted, /dev/shm on the same device)";
    auto original = WriteFile("orig", "data");
    SCA_ULONG err = 0;
    EXPECT_EQ(SCA_CreateHardLink(original.c_str(), (other / "dup").c_str(), &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EXDEV));
    EXPECT_FALSE(fs::exists(other / "dup"));
}

TEST_F(FileActionsTest, MoveNeverOverwritesUnlessReplaceIsAsked)
{
    auto from = WriteFile("a/from", "moving");
    auto to = WriteFile("b/to", "existing");
    SCA_ULONG err = 0;
    for (SCA_ULONG flags : {0u, SCA_MOVEFILE_COPY_ALLOWED, SCA_MOVEFILE_WRITE_THROUGH}) {
        EXPECT_EQ(SCA_MoveFileEx(from.c_str(), to.c_str(), flags, &err), 0) << flags;
        EXPECT_EQ(err, static_cast<SCA_ULONG>(EEXIST)) << flags;
    }
    // An all-bits value is not a request to replace.
    EXPECT_EQ(SCA_MoveFileEx(from.c_str(), to.c_str(), 0xFFFFFFFFu, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EINVAL));
    EXPECT_EQ(ReadFile(from), "moving");
    EXPECT_EQ(ReadFile(to), "existing");

    // With a free target name no flag is needed. This also moves the file into the directory of
    // the target, ready for the replacing move below.
    ASSERT_EQ(SCA_MoveFileEx(from.c_str(), Path("b/new").c_str(), 0, &err), 1);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadFile(Path("b/new")), "moving");

    ASSERT_EQ(SCA_MoveFileEx(Path("b/new").c_str(), to.c_str(), SCA_MOVEFILE_REPLACE_EXISTING, &err), 1);
    EXPECT_EQ(ReadFile(to), "moving");
    EXPECT_EQ(Names(Path("b")), (std::vector<std::string>{"to"}));
}

// Renaming one name of a file over another name of the same file changes
// nothing in rename(2); a move must still leave only the target name.
TEST_F(FileActionsTest, ReplacingMoveBetweenTwoNamesOfOneFileRemovesTheSource)
{
    auto orig = WriteFile("orig", "data");
    ASSERT_EQ(link(orig.c_str(), Path("orig.pelimor").c_str()), 0);
    SCA_ULONG err = 0;
    ASSERT_EQ(SCA_MoveFileEx(Path("orig.pelimor").c_str(), orig.c_str(), SCA_MOVEFILE_REPLACE_EXISTING, &err), 1);
    // A bare rename would report success and leave this name in place, so the check needs the
    // source to be removed explicitly.
    EXPECT_FALSE(fs::exists(Path("orig.pelimor")));
    EXPECT_EQ(ReadFile(orig), "data");
}

TEST_F(FileActionsTest, MoveAcrossFileSystemsCopiesThenRemovesTheSource)
{
    fs::path other = OtherFileSystem("16m");
    if (other.empty())
        GTEST_SKIP() << "no second file system available (mount not permitted, /dev/shm on the same device)";
    const std::string data = Pattern(3 * 1024 * 1024 + 17); // several copy pieces
    auto from = WriteFile("src/file.bin", data);
    // chmod is not subject to the umask, so the mode is exactly 0640 and can be compared after the
    // move.
    ASSERT_EQ(chmod(from.c_str(), 0640), 0);
    // The first entry is the access time, the second the modification time. Its 123456789
    // nanoseconds show whether the copy keeps the full resolution or only whole seconds.
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, from.c_str(), times, 0), 0);
    auto to = other / "file.bin";

    // Without the copy flag a move to another device fails, and both sides stay as they were.
    SCA_ULONG err = 0;
    EXPECT_EQ(SCA_MoveFileEx(from.c_str(), to.c_str(), 0, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EXDEV));
    EXPECT_TRUE(fs::exists(from));
    EXPECT_FALSE(fs::exists(to));

    // The first move puts "x" at the target and takes the source away, so the source is written
    // again with "y". The second move then shows that the copying path refuses a taken name just
    // as the renaming path does.
    WriteFile("existing", "x");
    ASSERT_EQ(SCA_MoveFileEx(Path("existing").c_str(), (other / "taken").c_str(), SCA_MOVEFILE_COPY_ALLOWED, &err), 1);
    WriteFile("existing", "y");
    EXPECT_EQ(SCA_MoveFileEx(Path("existing").c_str(), (other / "taken").c_str(), SCA_MOVEFILE_COPY_ALLOWED, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EEXIST));
    EXPECT_EQ(ReadFile(other / "taken"), "x");
    EXPECT_EQ(ReadFile(Path("existing")), "y");

    ASSERT_EQ(SCA_MoveFileEx(from.c_str(), to.c_str(), SCA_MOVEFILE_COPY_ALLOWED, &err), 1) << err;
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadFile(to), data);
    struct stat st = LStat(to);
    // The mask drops the file type bits and leaves the permission bits with setuid, setgid and
    // sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(Names(other), (std::vector<std::string>{"file.bin", "taken"}));
}

TEST_F(FileActionsTest, FullTargetFileSystemKeepsTheSourceAndLeavesNoPartialTarget)
{
    fs::path small = OtherFileSystem("64k", true);
    if (small.empty())
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    // 256 KiB is four times the capacity of the 64 KiB file system, so the copy cannot fit.
    const std::string data = Pattern(256 * 1024);
    auto from = WriteFile("src/big", data);
    SCA_ULONG err = 0;
    EXPECT_EQ(SCA_MoveFileEx(from.c_str(), (small / "big").c_str(), SCA_MOVEFILE_COPY_ALLOWED, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOSPC));
    // The source may go only once the copy is complete, and a copy that broke off must not stay
    // under any name.
    EXPECT_EQ(ReadFile(from), data);
    EXPECT_TRUE(Names(small).empty());
}

TEST_F(FileActionsTest, DeleteRemovesALinkNotItsTarget)
{
    auto target = WriteFile("target", "keep me");
    ASSERT_EQ(symlink(target.c_str(), Path("link").c_str()), 0);
    SCA_ULONG err = 0;
    ASSERT_EQ(SCA_DeleteFileEx(Path("link").c_str(), 0xFFFFFFFFu, &err), 1);
    // symlink_status looks at the link itself. A plain exists() follows it and would also report
    // false for a link that is still there but dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("link"))));
    EXPECT_EQ(ReadFile(target), "keep me");

    fs::create_directories(Path("dir"));
    EXPECT_EQ(SCA_DeleteFileEx(Path("dir").c_str(), 0, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EISDIR));
    EXPECT_TRUE(fs::is_directory(Path("dir")));

    ASSERT_EQ(SCA_DeleteFileEx(target.c_str(), 0, &err), 1);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(FileActionsTest, DeleteReportsFailuresOnlyWhenAsked)
{
    // Created before the calls so that it sees whatever they report.
    ReportCatcher reports;
    SCA_ULONG err = 0;
    EXPECT_EQ(SCA_DeleteFileEx(Path("missing").c_str(), 0, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOENT));
    EXPECT_TRUE(reports.Entries().empty());
    // The second argument decides about reporting: 0 stays silent, while all bits set gives an
    // error-level report. The return value is 0 in both cases.
    EXPECT_EQ(SCA_DeleteFileEx(Path("missing").c_str(), static_cast<SCA_ULONG>(-1), &err), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "SCA_DeleteFileEx: Cannot delete"));
}
