// The file-action processor on real file trees: every action type, copy
// names, moves across file systems, and the safety rules (a file changed or
// gone since the search, an existing archive name, a full target file
// system, an unknown action type), with pause, stop and several workers.
#include "ImmutableDir.h"
#include "RunTool.h"
#include "SCA_DupAction.h"
#include "SCA_DupActionManager.h"
#include "SCA_DupActionProc.h"
#include "SCA_DupActionProcW.h"
#include "SCA_DupReport.h"
#include "SCA_FileInformation.h"
#include "SCA_SqlManager.h"
#include "SqlTestDb.h"
#include "TestSandbox.h"
#include "UnseenChange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pelmr_test::ReportCatcher;
using pelmr_test::RunTool;

// The three case builders below loop over this list, so a type added here runs through the
// changed-file, loaded-report and database suites at once.
constexpr SCA_ULONG kEveryActionType[] = {SCA_DUP_ACTION_SHORTCUT,      SCA_DUP_ACTION_DELETE,
                                          SCA_DUP_ACTION_MOVE,          SCA_DUP_ACTION_COMPRESS,
                                          SCA_DUP_ACTION_COMPRESS_MOVE, SCA_DUP_ACTION_HARD_LINK};
// No action has this type.
constexpr SCA_ULONG kUnknownActionType = 9;

std::string RandomBytes(std::size_t size, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Each byte is
    // the low eight bits of one generator value, which leaves data that hardly compresses.
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(gen());
    return s;
}

struct stat Lstat(const fs::path& p)
{
    // Does not follow a symbolic link, so the link itself is described. On failure the test is
    // marked failed and the caller gets a zeroed struct, not an early return.
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st;
}

class ActionProc : public pelmr_test::Sandbox {
protected:
    void TearDown() override
    {
        // Unmounting comes before the sandbox is torn down, because a directory that is still a
        // mount point cannot be removed. MNT_DETACH lets the unmount succeed even while something
        // in it is open.
        for (const fs::path& m : m_mounts)
            umount2(m.c_str(), MNT_DETACH);
        pelmr_test::Sandbox::TearDown();
    }

    // A set of the given files as the search found them (times and sizes read
    // from disk now); the file at index `original` stays, the others are
    // selected for the action.
    SCA_DupSet* AddSet(const std::vector<fs::path>& files, SCA_ULONG original, SCA_ULONG type,
                       const std::string& value = "")
    {
        SCA_DupSet* set = nullptr;
        EXPECT_EQ(m_report.AddSet(&set), 1);
        for (std::size_t i = 0; i < files.size(); ++i) {
            // The files must exist already, and their times must be final: what is read here is
            // the state the processor later compares with the disk. Tests that change a file do so
            // after this call.
            SCA_FileInformation info{};
            EXPECT_EQ(SCA_GetFileInformation(files[i].c_str(), &info, 0, nullptr), 1) << files[i];
            SCA_DupFile* f = nullptr;
            EXPECT_EQ(set->AddFile(SCA_NONE, &f), 1);
            f->SetPathId(m_report.GetPathHash()->GetPathId(files[i].parent_path().c_str()));
            f->SetName(files[i].filename().c_str());
            f->SetFileSize(info.Size);
            f->SetModificationDate(info.ModificationTime);
            f->SetSelected(i != original);
            // Written once per file, so the last one's size stands. That is enough because the
            // files of a set have equal sizes here.
            set->SetFileSize(info.Size);
            if (i == original)
                set->SetOriginalFile(f);
        }
        set->SetActionType(type);
        set->SetActionValue(value.c_str());
        return set;
    }

    // Prepares, runs to the end and stops the processor; the final status.
    SCA_ULONG Run(SCA_ULONG workers = 1)
    {
        // The selection flags were set on the files one by one, so the counters are brought up to
        // date before Init. The status is read only after StopProcess, when the run has been
        // closed.
        m_report.UpdateSelectedCounters();
        EXPECT_EQ(m_proc.Init(&m_report, nullptr, workers), 1);
        EXPECT_EQ(m_proc.StartProcess(), 1);
        WaitForEnd();
        EXPECT_EQ(m_proc.StopProcess(0), 1);
        return m_proc.GetProcessStatus();
    }

    void WaitForEnd()
    {
        // The deadline turns a run that hangs into a failed expectation after 60 seconds. A paused
        // run still has the status RUNNING, so this must not be called before Continue.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_proc.GetProcessStatus() == SCA_STATUS_RUNNING && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_NE(m_proc.GetProcessStatus(), SCA_STATUS_RUNNING);
    }

    // The log holds an entry for the path whose text contains the message.
    bool Logged(const fs::path& path, const std::string& message)
    {
        // The path must match as a whole, the message only in part. Some failures are logged under
        // the name being created, so callers pass the path with ".zip" or ".pelimor" for those.
        for (auto& item : *m_proc.GetProcessLog()->GetOperationList())
            if (path.string() == item.element->GetName() &&
                std::string(item.element->GetDescription()).find(message) != std::string::npos)
                return true;
        return false;
    }

    // Mounts a tmpfs of that size at the sandbox path; false when this
    // system does not let the test mount one.
    bool MountTmpfs(const fs::path& dir, const std::string& size)
    {
        // Must be called before files are written below the directory, since a mount hides what
        // was there.
        fs::create_directories(dir);
        std::string opts = "size=" + size;
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, opts.c_str()) != 0)
            return false;
        // Only a mount that succeeded is remembered, so TearDown does not try to unmount a plain
        // directory.
        m_mounts.push_back(dir);
        return true;
    }

    // Members are destroyed in reverse order, so the processor goes before the report that Run
    // hands to it.
    SCA_DupReport m_report{nullptr, nullptr, nullptr};
    SCA_DupActionProc m_proc{nullptr, nullptr};
    std::vector<fs::path> m_mounts;
};

TEST_F(ActionProc, DeleteKeepsExactlyTheOriginalOfEachSet)
{
    auto a0 = WriteFile("a/one.txt", "alpha"), a1 = WriteFile("b/one.txt", "alpha"),
         a2 = WriteFile("c/one copy.txt", "alpha");
    auto b0 = WriteFile("a/two.bin", "bravo!"), b1 = WriteFile("b/two.bin", "bravo!");
    // The original is index 1 here, not the first file, so a processor that kept the head of the
    // list would be caught.
    AddSet({a0, a1, a2}, 1, SCA_DUP_ACTION_DELETE);
    AddSet({b0, b1}, 0, SCA_DUP_ACTION_DELETE);

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(m_proc.GetStatusString(), "Operation Successfully Completed");
    EXPECT_FALSE(fs::exists(a0));
    EXPECT_EQ(ReadFile(a1), "alpha");
    EXPECT_FALSE(fs::exists(a2));
    EXPECT_EQ(ReadFile(b0), "bravo!");
    EXPECT_FALSE(fs::exists(b1));
    // The counts cover the duplicates alone: two in the first set and one in the second, three of
    // the five files. The freed space is 5 + 5 + 6 = 16 bytes, from two copies of "alpha" and one
    // of "bravo!".
    EXPECT_EQ(m_proc.GetProcessedFiles(), 3u);
    EXPECT_EQ(m_proc.GetTotalFiles(), 3u);
    EXPECT_EQ(m_proc.GetFreedSpace(), 5u + 5u + 6u);
    EXPECT_EQ(m_proc.GetProgress(), 100u);
    EXPECT_EQ(m_proc.GetProcessLog()->GetErrorCount(), 0u);
}

TEST_F(ActionProc, MatchedDeleteKeepsTheFileInTheChosenLocation)
{
    auto near = WriteFile("keep2/f.txt", "same"), kept = WriteFile("keep/f.txt", "same"),
         other = WriteFile("other/f.txt", "same");
    // The set starts with the wrong original and no action. The matcher has to supply both before
    // Run, because Init refuses a report without actions.
    AddSet({near, kept, other}, 0, SCA_NONE);
    SCA_DupCommand command(nullptr);
    SCA_DupAction* action = nullptr;
    ASSERT_EQ(command.AddAction(&action), 1);
    action->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
    // "keep2" begins with the same text and its file comes first in the list. If the location were
    // matched as a bare prefix, near would survive and kept would be deleted.
    action->SetOriginalLocation(Path("keep").c_str());
    action->SetActionType(SCA_DUP_ACTION_DELETE);
    SCA_DupActionManager matcher(nullptr, nullptr, nullptr);
    ASSERT_EQ(matcher.AnalyzeDuplicates(&command, &m_report), 1);

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(ReadFile(kept), "same");
    EXPECT_FALSE(fs::exists(near));
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(ActionProc, HardLinkSharesTheOriginalsInode)
{
    auto o = WriteFile("keep/data.db", "payload"), d = WriteFile("dup/data.db", "payload");
    AddSet({o, d}, 0, SCA_DUP_ACTION_HARD_LINK);

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED);
    struct stat so = Lstat(o), sd = Lstat(d);
    // An inode number is unique only within one file system, so the device is compared as well. A
    // link count of 2 means that the original and the duplicate are its only names.
    EXPECT_EQ(so.st_ino, sd.st_ino);
    EXPECT_EQ(so.st_dev, sd.st_dev);
    EXPECT_EQ(so.st_nlink, 2u);
    // The link is made under this temporary name and then renamed over the duplicate, so after a
    // good run the name is gone.
    EXPECT_FALSE(fs::exists(d.string() + ".pelimor"));
    EXPECT_EQ(ReadFile(d), "payload");
}

TEST_F(ActionProc, HardLinkAcrossFileSystemsFailsAndChangesNothing)
{
    fs::path other = Path("other-fs");
    if (!MountTmpfs(other, "1m"))
        GTEST_SKIP() << "cannot mount a tmpfs here (needs CAP_SYS_ADMIN)";
    // The duplicate is written after the mount, which puts it on the tmpfs while the original
    // stays outside.
    auto o = WriteFile("keep/data.db", "payload"), d = WriteFile("other-fs/data.db", "payload");
    AddSet({o, d}, 0, SCA_DUP_ACTION_HARD_LINK);

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED_ERRORS);
    // The link fails with EXDEV while it is being created under the temporary name, so the log
    // entry carries that name. The duplicate has not been touched at that point.
    EXPECT_TRUE(Logged(d.string() + ".pelimor", "Cannot Create Hard Link (ERR:" + std::to_string(EXDEV) + ")"));
    EXPECT_EQ(ReadFile(d), "payload");
    EXPECT_EQ(Lstat(o).st_nlink, 1u);
    // The single entry is the duplicate itself; a leftover temporary name would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);
}

TEST_F(ActionProc, ShortcutPointsAtTheOriginalsAbsolutePath)
{
    auto o = WriteFile("keep/pic.jpg", "jpeg"), d = WriteFile("dup/pic.jpg", "jpeg");
    AddSet({o, d}, 0, SCA_DUP_ACTION_SHORTCUT);

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED);
    ASSERT_TRUE(fs::is_symlink(d));
    // read_symlink returns the text stored in the link, unresolved. Since o is absolute, equality
    // also shows that the link holds an absolute path and works from any directory.
    EXPECT_EQ(fs::read_symlink(d), o);
    EXPECT_TRUE(o.is_absolute());
    EXPECT_EQ(ReadFile(d), "jpeg");
    // Nothing of the temporary link is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ActionProc, MoveIntoADirectoryThatHoldsTheNameTakesTheCopyNames)
{
    fs::path target = Path("target");
    // Both "a.txt" and its first copy name are taken, so the moved file must become "a
    // Copy(2).txt". README has no extension and gets the suffix at its end, while new.txt is free
    // and keeps its name.
    WriteFile("target/a.txt", "other a");
    WriteFile("target/a Copy(1).txt", "other a1");
    WriteFile("target/README", "other readme");
    auto a0 = WriteFile("x/a.txt", "AAA"), a1 = WriteFile("y/a.txt", "AAA");
    auto r0 = WriteFile("x/README", "RRR"), r1 = WriteFile("y/README", "RRR");
    auto n0 = WriteFile("x/new.txt", "NNN"), n1 = WriteFile("y/new.txt", "NNN");
    AddSet({a0, a1}, 0, SCA_DUP_ACTION_MOVE, target.string());
    AddSet({r0, r1}, 0, SCA_DUP_ACTION_MOVE, target.string());
    AddSet({n0, n1}, 0, SCA_DUP_ACTION_MOVE, target.string());

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(ReadFile(target / "a.txt"), "other a");
    EXPECT_EQ(ReadFile(target / "a Copy(1).txt"), "other a1");
    EXPECT_EQ(ReadFile(target / "a Copy(2).txt"), "AAA");
    EXPECT_EQ(ReadFile(target / "README"), "other readme");
    EXPECT_EQ(ReadFile(target / "README Copy(1)"), "RRR");
    EXPECT_EQ(ReadFile(target / "new.txt"), "NNN");
    EXPECT_FALSE(fs::exists(a1));
    EXPECT_FALSE(fs::exists(r1));
    EXPECT_FALSE(fs::exists(n1));
    EXPECT_EQ(ReadFile(a0), "AAA");
}

TEST(SCA_DupActionProcW, CopyNamesSplitTheExtension)
{
    std::string out;
    // A fresh, empty directory guarantees that number 1 is free for each name tried. The function
    // is static and needs no processor or report.
    char tmpl[] = "/tmp/pelmr-copyname-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    ASSERT_EQ(SCA_DupActionProcW::FindCopyName(dir + "/photo.jpeg", &out), 1);
    EXPECT_EQ(out, dir + "/photo Copy(1).jpeg");
    // Only the last dot splits the name, so ".gz" counts as the extension and ".tar" stays in the
    // stem.
    ASSERT_EQ(SCA_DupActionProcW::FindCopyName(dir + "/archive.tar.gz", &out), 1);
    EXPECT_EQ(out, dir + "/archive.tar Copy(1).gz");
    ASSERT_EQ(SCA_DupActionProcW::FindCopyName(dir + "/Makefile", &out), 1);
    EXPECT_EQ(out, dir + "/Makefile Copy(1)");
    // A directory under the name counts as taken.
    mkdir((dir + "/Makefile Copy(1)").c_str(), 0755);
    // Number 1 is now held by a directory, so the search has to go on to 2. A test for regular
    // files alone would return a name that a move could not use.
    ASSERT_EQ(SCA_DupActionProcW::FindCopyName(dir + "/Makefile", &out), 1);
    EXPECT_EQ(out, dir + "/Makefile Copy(2)");
    // The inner directory goes first, because rmdir removes only empty ones.
    rmdir((dir + "/Makefile Copy(1)").c_str());
    rmdir(dir.c_str());
}

TEST_F(ActionProc, MoveToAnotherFileSystemGivesIdenticalContent)
{
    fs::path target = Path("other-fs");
    if (!MountTmpfs(target, "16m")) {
        struct stat shm {
        }, root{};
        // The fallback counts only if /dev/shm lies on another device than the sandbox; otherwise
        // the move would be a plain rename and the copying would go untested.
        if (stat("/dev/shm", &shm) != 0 || stat(Root().c_str(), &root) != 0 || shm.st_dev == root.st_dev)
            GTEST_SKIP() << "cannot mount a tmpfs and no other file system is at hand";
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        target = fs::path("/dev/shm") / ("pelmr-move-" + std::to_string(getpid()));
        fs::create_directories(target);
    }
    // The 17 bytes over 3 MiB give 3145745 bytes, so the copy does not end on a round block and a
    // short last read is covered.
    std::string content = RandomBytes(3 * 1024 * 1024 + 17, 7);
    auto o = WriteFile("src/keep.bin", content), d = WriteFile("src/dup/big.bin", content);
    chmod(d.c_str(), 0640);
    // Taken before the run, because the source is gone afterwards. Mode 0640 and the modification
    // time must both reach the copy.
    struct stat before = Lstat(d);
    AddSet({o, d}, 0, SCA_DUP_ACTION_MOVE, target.string());

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED);
    EXPECT_FALSE(fs::exists(d));
    ASSERT_TRUE(fs::exists(target / "big.bin"));
    EXPECT_EQ(ReadFile(target / "big.bin"), content);
    struct stat after = Lstat(target / "big.bin");
    // Different devices prove that the data was copied and not renamed. The times are compared in
    // whole seconds only.
    EXPECT_NE(after.st_dev, before.st_dev);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1);
    // This directory lies outside the sandbox, so it is removed by hand. The mounted target needs
    // no such step, as TearDown unmounts it.
    if (target.string().rfind("/dev/shm/", 0) == 0)
        fs::remove_all(target);
}

TEST_F(ActionProc, CompressInPlaceWritesAnArchiveUnzipAccepts)
{
    // Random bytes that hardly shrink are followed by a long run of one letter that shrinks almost
    // to nothing, so both extremes pass through the compressor in one file.
    std::string content = RandomBytes(200000, 3) + std::string(100000, 'z');
    auto o = WriteFile("keep/report.pdf", content), d = WriteFile("dup/report.pdf", content);
    AddSet({o, d}, 0, SCA_DUP_ACTION_COMPRESS);

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED);
    fs::path archive = d.string() + ".zip";
    EXPECT_FALSE(fs::exists(d));
    ASSERT_TRUE(fs::exists(archive));
    std::string out;
    EXPECT_EQ(RunTool({"unzip", "-t", archive.string()}, &out), 0) << out;
    out.clear();
    ASSERT_EQ(RunTool({"unzip", "-Z1", archive.string()}, &out), 0);
    // The entry name is the full path without its leading slash, and unzip -Z1 prints one name per
    // line. One line in the output therefore also means one entry in the archive.
    EXPECT_EQ(out, d.string().substr(1) + "\n");
    out.clear();
    ASSERT_EQ(RunTool({"unzip", "-p", archive.string()}, &out), 0);
    EXPECT_EQ(out, content);
    // The whole 300000 bytes of the duplicate count as freed; the size of the new archive is not
    // taken off.
    EXPECT_EQ(m_proc.GetFreedSpace(), content.size());
}

TEST_F(ActionProc, CompressAndMoveTakesACopyNameForAnExistingArchive)
{
    fs::path target = Path("zips");
    // The target already holds the archive name, and the copy number goes before ".zip": "x
    // Copy(1).zip". This differs from compressing in place, where a taken archive name is an
    // error.
    WriteFile("zips/x.zip", "unrelated archive");
    auto o = WriteFile("keep/x", "same"), d = WriteFile("dup/x", "same");
    AddSet({o, d}, 0, SCA_DUP_ACTION_COMPRESS_MOVE, target.string());

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(ReadFile(target / "x.zip"), "unrelated archive");
    ASSERT_TRUE(fs::exists(target / "x Copy(1).zip"));
    std::string out;
    EXPECT_EQ(RunTool({"unzip", "-t", (target / "x Copy(1).zip").string()}, &out), 0) << out;
    EXPECT_FALSE(fs::exists(d));
}

// A file that changed after the search keeps its data under every action.
// Each change moves exactly one thing the action checks, so each check has a
// case that fails without it.
enum class Change {
    // The values index the name table in SafetyCaseName, so a new one needs its text at the same
    // position there, and a place in AllSafetyCases to be run.
    OriginalDeleted,
    OriginalModified,
    DuplicateModified,
    DuplicateDeleted,
    // Same size, newer time: only the original's time tells.
    OriginalTouched,
    // Other size, the time the search saw: only the duplicate's size tells.
    DuplicateResized,
    // Replaced under its name while its archive is written: only the check
    // before the archived duplicate is deleted tells (compress types).
    DuplicateReplacedWhileArchived,
};

struct SafetyCase {
    SCA_ULONG type;
    Change change;
};

class ActionSafety : public ActionProc, public testing::WithParamInterface<SafetyCase> {};

TEST_P(ActionSafety, ChangedFilesKeepTheirDataAndTheRunHasErrors)
{
    const SafetyCase c = GetParam();
    // Made for every type, also those that take no target. It has to be still empty at the end,
    // which would show up an archive or a moved file.
    fs::path target = Path("target");
    fs::create_directories(target);
    // The archiving case needs a duplicate big enough to be read for a while.
    const std::string content =
        c.change == Change::DuplicateReplacedWhileArchived ? RandomBytes(8 << 20, 11) : std::string("original");
    // AddSet follows these writes and records their sizes and times. The changes below come after
    // it, so they look like edits made since the search.
    auto o = WriteFile("keep/file.txt", content), d = WriteFile("dup/file.txt", content);
    AddSet({o, d}, 0, c.type, target.string());
    const struct stat orgSeen = Lstat(o), dupSeen = Lstat(d);

    // UTIME_OMIT leaves the access time alone. A modification time 100 seconds ahead differs from
    // the recorded one however coarse the file system's clock is.
    struct timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 100, 0}};
    // Puts the recorded time back to the nanosecond after a rewrite, so that the size alone can
    // give the change away.
    const struct timespec dupTimes[2] = {{0, UTIME_OMIT}, dupSeen.st_mtim};
    std::thread replacer;
    const std::string replacement(content.size(), 'r');
    switch (c.change) {
    case Change::OriginalDeleted: fs::remove(o); break;
    // The text grows from 8 to 18 bytes, so the original differs in size whatever its new time is.
    case Change::OriginalModified: WriteFile("keep/file.txt", "original plus more"); break;
    case Change::DuplicateModified:
        // Same size, newer time: only the time tells.
        WriteFile("dup/file.txt", "ORIGINAL");
        utimensat(AT_FDCWD, d.c_str(), later, 0);
        break;
    case Change::DuplicateDeleted: fs::remove(d); break;
    case Change::OriginalTouched:
        utimensat(AT_FDCWD, o.c_str(), later, 0);
        ASSERT_EQ(Lstat(o).st_size, orgSeen.st_size);
        break;
    case Change::DuplicateResized:
        // These 16 bytes replace 8. The time is set after the write, because writing would move it
        // again, and the two assertions confirm that it really equals the recorded one.
        WriteFile("dup/file.txt", "original, longer");
        utimensat(AT_FDCWD, d.c_str(), dupTimes, 0);
        ASSERT_EQ(Lstat(d).st_mtim.tv_nsec, dupSeen.st_mtim.tv_nsec);
        ASSERT_EQ(Lstat(d).st_mtim.tv_sec, dupSeen.st_mtim.tv_sec);
        break;
    case Change::DuplicateReplacedWhileArchived:
        // Once the archive is being written (its reading has begun), a new
        // file of the same size and a newer time takes the duplicate's name.
        WriteFile("replacement", replacement);
        // A rename keeps the file's own modification time, so the newer time has to be set before
        // the swap.
        utimensat(AT_FDCWD, Path("replacement").c_str(), later, 0);
        // The thread spins until the freed space leaves zero, which marks that reading has begun,
        // and then renames over the duplicate. The reader keeps the old inode open, so it goes on
        // with the old bytes while the name already belongs to the new file. The deadline ends the
        // wait if no reading starts.
        replacer = std::thread([this, d] {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (m_proc.GetFreedSpace() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            ASSERT_EQ(rename(Path("replacement").c_str(), d.c_str()), 0);
        });
        break;
    }
    // Run cannot be used here, because the thread has to be joined between the start and the wait.
    // Joining first also makes sure the swap is done before the results are read.
    if (c.change == Change::DuplicateReplacedWhileArchived) {
        m_report.UpdateSelectedCounters();
        ASSERT_EQ(m_proc.Init(&m_report, nullptr, 1), 1);
        ASSERT_EQ(m_proc.StartProcess(), 1);
        replacer.join();
        WaitForEnd();
        ASSERT_EQ(m_proc.StopProcess(0), 1);
        EXPECT_EQ(m_proc.GetProcessStatus(), SCA_STATUS_COMPLETED_ERRORS);
        EXPECT_EQ(m_proc.GetErrorFiles(), 1u);
        EXPECT_EQ(m_proc.GetProcessedFiles(), 0u);
        EXPECT_TRUE(Logged(d, "Duplicate File Changed Since Search"));
        // The new file is kept; the archive holds the old content.
        ASSERT_TRUE(fs::exists(d));
        // Compared with == inside EXPECT_TRUE, so a failure does not print 8 MiB of bytes.
        EXPECT_TRUE(ReadFile(d) == replacement);
        EXPECT_TRUE(ReadFile(o) == content);
        return;
    }
    // Read after the change and before the run: the processor must keep the changed data, not the
    // data the search saw. A deleted file is stored as an empty string and not compared later.
    std::string dupBefore = fs::exists(d) ? ReadFile(d) : "";
    std::string orgBefore = fs::exists(o) ? ReadFile(o) : "";

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED_ERRORS);
    EXPECT_STREQ(m_proc.GetStatusString(), "Operation Completed With Errors");
    // One error and no processed file: the refused duplicate is counted once, and the log holds
    // just one error for it.
    EXPECT_EQ(m_proc.GetErrorFiles(), 1u);
    EXPECT_EQ(m_proc.GetProcessedFiles(), 0u);
    EXPECT_EQ(m_proc.GetProcessLog()->GetErrorCount(), 1u);
    if (c.change != Change::DuplicateDeleted) {
        // Checked before reading, since ReadFile would follow a link and show the original's
        // content. The link count of 1 rules out a hard link in the same way.
        ASSERT_FALSE(fs::is_symlink(d));
        EXPECT_EQ(ReadFile(d), dupBefore);
        EXPECT_EQ(Lstat(d).st_nlink, 1u);
    }
    if (c.change != Change::OriginalDeleted) {
        EXPECT_EQ(ReadFile(o), orgBefore);
    }
    // Nothing new anywhere: no archive, no moved file, no temporary link.
    EXPECT_TRUE(fs::is_empty(target));
    // The duplicate alone may be in its directory, or nothing if the change was its deletion.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.parent_path()), fs::directory_iterator()),
              c.change == Change::DuplicateDeleted ? 0 : 1);
}

std::vector<SafetyCase> AllSafetyCases()
{
    // Six changes for each of six types give 36 cases, and the two compress types add one each, 38
    // in all.
    std::vector<SafetyCase> cases;
    for (SCA_ULONG type : kEveryActionType) {
        for (Change change : {Change::OriginalDeleted, Change::OriginalModified, Change::DuplicateModified,
                              Change::DuplicateDeleted, Change::OriginalTouched, Change::DuplicateResized})
            cases.push_back({type, change});
        // Only these types read the duplicate for long before deleting it, which is the time span
        // this change needs.
        if (type == SCA_DUP_ACTION_COMPRESS || type == SCA_DUP_ACTION_COMPRESS_MOVE)
            cases.push_back({type, Change::DuplicateReplacedWhileArchived});
    }
    return cases;
}

std::string SafetyCaseName(const testing::TestParamInfo<SafetyCase>& info)
{
    // Must list the names in the order of the Change values, as the value is used directly as
    // index. Test names may hold only letters, digits and underscores and must be unique, so the
    // type number is part of them.
    static const char* const kChange[] = {"OriginalDeleted",
                                          "OriginalModified",
                                          "DuplicateModified",
                                          "DuplicateDeleted",
                                          "OriginalTouched",
                                          "DuplicateResized",
                                          "DuplicateReplacedWhileArchived"};
    return "Type" + std::to_string(info.param.type) + kChange[static_cast<int>(info.param.change)];
}

INSTANTIATE_TEST_SUITE_P(EveryActionType, ActionSafety, testing::ValuesIn(AllSafetyCases()), SafetyCaseName);

// A report read from its file knows nothing of what the search read of its
// files, so each action compares the duplicate's bytes with the original's
// first: a change that kept the size and modification time is refused under
// every action type, and unchanged files are still acted on.
struct LoadedReportCase {
    SCA_ULONG type;
    pelmr_test::UnseenChange change;
};

// GoogleTest finds this function through the namespace of its argument and uses it to show the
// parameter in messages. Without it the struct would be printed as raw bytes.
void PrintTo(const LoadedReportCase& c, std::ostream* os)
{
    *os << pelmr_test::ActionTypeName(c.type) << pelmr_test::UnseenChangeName(c.change);
}

class ActionOnLoadedReport : public ActionProc, public testing::WithParamInterface<LoadedReportCase> {};

TEST_P(ActionOnLoadedReport, ChangesTheSearchCouldNotSeeAreRefused)
{
    using pelmr_test::UnseenChange;
    const LoadedReportCase c = GetParam();
    fs::path target = Path("target");
    fs::create_directories(target);
    const std::string content = RandomBytes(300000, 7);
    auto o = WriteFile("keep/file.bin", content), d = WriteFile("dup/file.bin", content);
    AddSet({o, d}, 0, c.type, target.string());
    m_report.AddTotalFiles();
    m_report.AddTotalFiles();
    fs::path saved = Path("saved.bkr");
    SCA_ULONG error = 0;
    ASSERT_EQ(m_report.Save(saved.c_str(), nullptr, &error), 1) << error;
    // Loading into a second report makes sure that nothing m_report still remembers about the
    // files can reach the processor.
    SCA_DupReport loaded(nullptr, nullptr, nullptr);
    ASSERT_EQ(loaded.Load(saved.c_str(), nullptr, 1, &error), 1) << error;

    // Done after the save, so the stored sizes and times still fit the files and only a comparison
    // of bytes can tell. The contents are then read again, because they are what must survive.
    pelmr_test::MakeUnseenChange(c.change, o, d, content);
    const std::string orgBefore = ReadFile(o), dupBefore = ReadFile(d);
    loaded.UpdateSelectedCounters();
    // The processor gets the loaded report, so the steps of Run are repeated here; Run would pass
    // m_report. The run is stopped before the local report goes out of scope.
    ASSERT_EQ(m_proc.Init(&loaded, nullptr, 1), 1);
    ASSERT_EQ(m_proc.StartProcess(), 1);
    WaitForEnd();
    ASSERT_EQ(m_proc.StopProcess(0), 1);

    EXPECT_TRUE(ReadFile(o) == orgBefore);
    // The control case: the comparison must not refuse files that are equal. The two link types
    // leave something under the duplicate's name, and the other four remove it.
    if (c.change == UnseenChange::None) {
        EXPECT_EQ(m_proc.GetProcessStatus(), SCA_STATUS_COMPLETED);
        EXPECT_EQ(m_proc.GetProcessedFiles(), 1u);
        const bool linked = c.type == SCA_DUP_ACTION_SHORTCUT || c.type == SCA_DUP_ACTION_HARD_LINK;
        EXPECT_EQ(fs::exists(d), linked);
        return;
    }
    EXPECT_EQ(m_proc.GetProcessStatus(), SCA_STATUS_COMPLETED_ERRORS);
    EXPECT_EQ(m_proc.GetErrorFiles(), 1u);
    EXPECT_EQ(m_proc.GetProcessedFiles(), 0u);
    EXPECT_TRUE(Logged(d, "Duplicate File Differs From Original"));
    // Reading alone would not show a replaced duplicate, since a link gives the original's bytes.
    // Both kinds of link are therefore ruled out as well.
    ASSERT_FALSE(fs::is_symlink(d));
    EXPECT_TRUE(ReadFile(d) == dupBefore);
    EXPECT_EQ(Lstat(d).st_nlink, 1u);
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_EQ(std::distance(fs::directory_iterator(d.parent_path()), fs::directory_iterator()), 1);
}

std::vector<LoadedReportCase> AllLoadedReportCases()
{
    using pelmr_test::UnseenChange;
    // Six types with three changes each give 18 cases, a third of them the unchanged control.
    std::vector<LoadedReportCase> cases;
    for (SCA_ULONG type : kEveryActionType)
        for (UnseenChange change : {UnseenChange::None, UnseenChange::DuplicateRewrittenTimeKept,
                                    UnseenChange::OriginalSwappedSameSizeAndTime})
            cases.push_back({type, change});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryActionType, ActionOnLoadedReport, testing::ValuesIn(AllLoadedReportCases()),
                         [](const testing::TestParamInfo<LoadedReportCase>& info) {
                             return std::string(pelmr_test::ActionTypeName(info.param.type)) +
                                    pelmr_test::UnseenChangeName(info.param.change);
                         });

// A report saved to the report database and loaded back holds its file times
// to the whole second; every action type still acts on its unchanged files.
struct DatabaseActionCase {
    // Names the database to open and also begins the test name, so it must consist of letters and
    // digits.
    const char* database;
    SCA_ULONG type;
};

class ActionOnDatabaseReport : public ActionProc, public testing::WithParamInterface<DatabaseActionCase> {};

TEST_P(ActionOnDatabaseReport, UnchangedFilesAreActedOn)
{
    pelmr_test::TestDatabase db;
    std::string conn;
    PELMR_OPEN_TEST_DB(db, GetParam().database, Root().string(), conn);
    fs::path target = Path("target");
    fs::create_directories(target);
    auto o = WriteFile("keep/file.txt", "same content"), d = WriteFile("dup/file.txt", "same content");
    // Times within a second, as the file systems keep them.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, o.c_str(), times, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, d.c_str(), times, 0), 0);
    // Comes after the times are set, because it reads them from disk. The 123456789 nanoseconds
    // are lost in the database, so a comparison that asked for the full time after loading would
    // refuse both files.
    AddSet({o, d}, 0, GetParam().type, target.string());
    m_report.AddTotalFiles();
    m_report.AddTotalFiles();

    SCA_ULONG id = SCA_NONE;
    {
        // The inner scope destroys the manager before the files are acted on and before the
        // database is dropped at the end.
        SCA_SqlManager manager(nullptr, nullptr, nullptr);
        char error[4096];
        ASSERT_EQ(manager.Connect(conn.c_str(), nullptr, nullptr, error, sizeof(error)), 1) << error;
        ASSERT_EQ(m_report.Save(&manager, nullptr, &id), 1);
        // Uses the id that Save filled in. Loading into the same report has to replace its sets: a
        // second copy of the set would show up in the processed or error count below.
        ASSERT_EQ(m_report.Load(&manager, nullptr, id), 1);
    }
    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(m_proc.GetProcessedFiles(), 1u);
    EXPECT_EQ(m_proc.GetErrorFiles(), 0u);
    EXPECT_EQ(ReadFile(o), "same content");
    // After a link action the duplicate's name still exists as a link, so only the other types are
    // expected to remove it.
    if (GetParam().type != SCA_DUP_ACTION_SHORTCUT && GetParam().type != SCA_DUP_ACTION_HARD_LINK) {
        EXPECT_FALSE(fs::exists(d));
    }
    db.Drop();
}

std::vector<DatabaseActionCase> AllDatabaseActionCases()
{
    // Two databases with six types each give 12 cases.
    std::vector<DatabaseActionCase> cases;
    for (const char* database : {"sqlite", "postgresql"})
        for (SCA_ULONG type : kEveryActionType)
            cases.push_back({database, type});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryActionType, ActionOnDatabaseReport, testing::ValuesIn(AllDatabaseActionCases()),
                         [](const testing::TestParamInfo<DatabaseActionCase>& info) {
                             return std::string(info.param.database) + "Type" + std::to_string(info.param.type);
                         });

TEST_F(ActionProc, TwoNamesOfOneFileAreNeverActedOn)
{
    auto o = WriteFile("keep/f.txt", "one file");
    fs::path d = Path("dup/f.txt");
    fs::create_directories(d.parent_path());
    // Both paths now lead to one inode, so removing a name would free no space. Size, time and
    // content agree, and only the identity of the file can tell.
    ASSERT_EQ(link(o.c_str(), d.c_str()), 0);
    for (SCA_ULONG type : {SCA_DUP_ACTION_SHORTCUT, SCA_DUP_ACTION_DELETE, SCA_DUP_ACTION_HARD_LINK})
        AddSet({o, d}, 0, type);

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED_ERRORS);
    // All three sets use the same pair, so three errors also show that no earlier action changed
    // what the next one met.
    EXPECT_EQ(m_proc.GetErrorFiles(), 3u);
    EXPECT_TRUE(Logged(d, "Duplicate Is The Original File"));
    EXPECT_EQ(ReadFile(d), "one file");
    EXPECT_FALSE(fs::is_symlink(d));
}

TEST_F(ActionProc, ArchiveNameTheFileSystemCannotHoldFailsThatFileOnly)
{
    // With ".zip" added the name is longer than a file name may be.
    const std::string longName(252, 'n');
    // The name itself fits with 252 bytes, but ".zip" makes it 256, one more than the 255 that
    // common Linux file systems allow.
    auto o1 = WriteFile("keep/" + longName, "first"), d1 = WriteFile("dup/" + longName, "first");
    auto o2 = WriteFile("keep/x", "second"), d2 = WriteFile("dup/x", "second");
    AddSet({o1, d1}, 0, SCA_DUP_ACTION_COMPRESS);
    AddSet({o2, d2}, 0, SCA_DUP_ACTION_COMPRESS);

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED_ERRORS);
    // The first archive cannot be created, so its duplicate keeps its data. The second set then
    // has to be processed as usual: the failure costs one file, not the run.
    EXPECT_EQ(m_proc.GetErrorFiles(), 1u);
    EXPECT_EQ(m_proc.GetProcessedFiles(), 1u);
    EXPECT_TRUE(Logged(d1.string() + ".zip", "Cannot Create ZIP File"));
    EXPECT_EQ(ReadFile(d1), "first");
    EXPECT_FALSE(fs::exists(d2));
    EXPECT_TRUE(fs::exists(d2.string() + ".zip"));
}

// An archive is first written when it is closed: a directory that refuses it
// there fails that duplicate's action alone, and the run goes on to the
// next duplicate.
TEST_F(ActionProc, ArchiveItsDirectoryRefusesAtTheCloseFailsThatFileOnly)
{
    auto o1 = WriteFile("keep/a", "first"), d1 = WriteFile("locked/a", "first");
    auto o2 = WriteFile("keep/b", "second"), d2 = WriteFile("dup/b", "second");
    AddSet({o1, d1}, 0, SCA_DUP_ACTION_COMPRESS);
    AddSet({o2, d2}, 0, SCA_DUP_ACTION_COMPRESS);
    // Set only after the files are written and recorded, since an immutable directory takes no new
    // entries. The duplicate in it can still be read, so the trouble starts with the archive.
    if (!pelmr_test::SetImmutable(d1.parent_path(), true))
        GTEST_SKIP() << "a directory cannot be made immutable here";
    // The destructor clears the flag however the test body is left. It runs before TearDown, which
    // could not remove the entries of a directory that is still immutable.
    struct Mutable {
        fs::path dir;
        ~Mutable() { pelmr_test::SetImmutable(dir, false); }
    } mutableAgain{d1.parent_path()};

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED_ERRORS);
    EXPECT_EQ(m_proc.GetErrorFiles(), 1u);
    EXPECT_EQ(m_proc.GetProcessedFiles(), 1u);
    // The entry speaks of closing, not creating: opening the archive gives no error here, and the
    // refusal appears only when it is written out.
    EXPECT_TRUE(Logged(d1.string() + ".zip", "Cannot Close ZIP File"));
    EXPECT_EQ(ReadFile(d1), "first");
    EXPECT_FALSE(fs::exists(d2));
    EXPECT_TRUE(fs::exists(d2.string() + ".zip"));
}

TEST_F(ActionProc, ExistingArchiveBesideTheDuplicateIsLeftAlone)
{
    auto o = WriteFile("keep/x", "data of x"), d = WriteFile("dup/x", "data of x");
    auto zip = WriteFile("dup/x.zip", "an unrelated file the user keeps");
    AddSet({o, d}, 0, SCA_DUP_ACTION_COMPRESS);

    // In place, a taken archive name is an error and no copy name is tried. The duplicate must
    // stay, since nothing was archived, and the directory keeps its two entries.
    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED_ERRORS);
    EXPECT_EQ(ReadFile(zip), "an unrelated file the user keeps");
    EXPECT_EQ(ReadFile(d), "data of x");
    EXPECT_TRUE(Logged(zip, "Cannot Create ZIP File"));
    EXPECT_EQ(std::distance(fs::directory_iterator(d.parent_path()), fs::directory_iterator()), 2);
}

struct TempNameCase {
    const char* name;
    // What holds "<duplicate>.pelimor": the second name of the original a
    // run killed between link and rename left, or a file of the user's.
    bool leftByKilledRun;
};

class HardLinkTempName : public ActionProc, public testing::WithParamInterface<TempNameCase> {};

// The temporary name never blocks the link: a leftover of a killed run is
// taken again, a file of the user's stays whole and the next name is used.
TEST_P(HardLinkTempName, NeverBlocksTheLink)
{
    auto o = WriteFile("keep/db", "rows"), d = WriteFile("dup/db", "rows");
    const fs::path tmp = d.string() + ".pelimor";
    // The hard link gives the temporary name the original's inode, which is how a leftover can be
    // told from a file with other content.
    if (GetParam().leftByKilledRun)
        fs::create_hard_link(o, tmp);
    else
        WriteFile("dup/db.pelimor", "not ours");
    AddSet({o, d}, 0, SCA_DUP_ACTION_HARD_LINK);

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(Lstat(d).st_ino, Lstat(o).st_ino);
    EXPECT_EQ(ReadFile(d), "rows");
    if (GetParam().leftByKilledRun) {
        EXPECT_FALSE(fs::exists(tmp));
        // The count was already 2 before the run, from the original and the leftover. It is 2
        // again with the duplicate in the leftover's place; a forgotten temporary name would make
        // it 3.
        EXPECT_EQ(Lstat(o).st_nlink, 2u);
    } else {
        // The user's file keeps its content and its own inode. The link then goes through the next
        // name, ".pelimor.1", which the rename uses up, so the last check holds for both cases.
        EXPECT_EQ(ReadFile(tmp), "not ours");
        EXPECT_EQ(Lstat(tmp).st_nlink, 1u);
    }
    EXPECT_FALSE(fs::exists(d.string() + ".pelimor.1"));
}

INSTANTIATE_TEST_SUITE_P(Holders, HardLinkTempName,
                         testing::Values(TempNameCase{"LeftByKilledRun", true}, TempNameCase{"UsersOwnFile", false}),
                         [](const testing::TestParamInfo<TempNameCase>& info) { return std::string(info.param.name); });

TEST_F(ActionProc, FullTargetFileSystemKeepsTheSourceAndAbortsTheRun)
{
    fs::path small = Path("small");
    if (!MountTmpfs(small, "64k"))
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs CAP_SYS_ADMIN)";
    // 512 KiB cannot fit into a 64 KiB file system, so the copy runs out of room part of the way.
    std::string content = RandomBytes(512 * 1024, 11);
    auto o = WriteFile("src/keep.iso", content), d = WriteFile("src/dup/big.iso", content);
    AddSet({o, d}, 0, SCA_DUP_ACTION_MOVE, small.string());
    // A later action that the abort must keep from running.
    auto lo = WriteFile("later/a", "later"), ld = WriteFile("later/b", "later");
    AddSet({lo, ld}, 0, SCA_DUP_ACTION_DELETE);

    // A full target ends the run, while the other failures tested here cost only their own file.
    // The abort code is the system's error number, ENOSPC.
    EXPECT_EQ(Run(), SCA_STATUS_ABORTED);
    EXPECT_NE(std::string(m_proc.GetStatusString()).find("Operation Aborted"), std::string::npos);
    EXPECT_EQ(m_proc.GetAbortStatusCode(), static_cast<SCA_ULONG>(ENOSPC));
    EXPECT_EQ(ReadFile(d), content);
    // The partly written copy has been removed again, and the source is deleted only after a
    // complete copy, so it still has all its bytes.
    EXPECT_TRUE(fs::is_empty(small));
    EXPECT_TRUE(Logged(small / "big.iso", "Error Writing File"));
    EXPECT_EQ(ReadFile(ld), "later");
    EXPECT_EQ(m_proc.GetProgress(), 0u);
}

TEST_F(ActionProc, UnknownActionTypeFailsThatActionAndTheRunGoesOn)
{
    // Has to exist before the run, to catch the message the processor reports. The same failure is
    // checked twice, in the process log and in the reported errors.
    ReportCatcher catcher;
    auto o = WriteFile("a/o", "x"), d = WriteFile("b/d", "x");
    auto o2 = WriteFile("a/o2", "yy"), d2 = WriteFile("b/d2", "yy");
    AddSet({o, d}, 0, kUnknownActionType);
    AddSet({o2, d2}, 0, SCA_DUP_ACTION_DELETE);

    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED_ERRORS);
    EXPECT_TRUE(Logged(d, "Invalid Action Type - 9"));
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupActionProcW::ThreadFunc: invalid action type - 9"));
    EXPECT_EQ(ReadFile(d), "x");
    EXPECT_FALSE(fs::exists(d2));
    EXPECT_EQ(m_proc.GetProcessedFiles(), 1u);
    EXPECT_EQ(m_proc.GetErrorFiles(), 1u);
}

TEST_F(ActionProc, SeveralWorkersStillActOneAtATimeInListOrder)
{
    // Every duplicate moves into one directory under one name: the copy
    // numbers show the order in which the moves happened.
    fs::path target = Path("target");
    // With the plain name taken from the start, the first move already gets number 1, and set i
    // ends as "same Copy(i+1).dat".
    WriteFile("target/same.dat", "already here");
    const int kSets = 12;
    for (int i = 0; i < kSets; ++i) {
        // Different in each set, so the content of a numbered copy tells which set it came from.
        std::string content = "content " + std::to_string(i);
        auto o = WriteFile("o" + std::to_string(i) + "/same.dat", content);
        auto d = WriteFile("d" + std::to_string(i) + "/same.dat", content);
        AddSet({o, d}, 0, SCA_DUP_ACTION_MOVE, target.string());
    }

    EXPECT_EQ(Run(4), SCA_STATUS_COMPLETED);
    for (int i = 0; i < kSets; ++i)
        EXPECT_EQ(ReadFile(target / ("same Copy(" + std::to_string(i + 1) + ").dat")), "content " + std::to_string(i));
    // Each set has one selected duplicate and gives one action, so both counters equal the number
    // of sets.
    EXPECT_EQ(m_proc.GetSubmittedActions(), static_cast<SCA_ULONG>(kSets));
    EXPECT_EQ(m_proc.GetCompletedActions(), static_cast<SCA_ULONG>(kSets));
}

TEST_F(ActionProc, PauseHoldsTheRunAndContinueFinishesIt)
{
    // Enough compressing to keep the run from ending before the pause arrives.
    const int kSets = 150;
    std::string content = RandomBytes(64 * 1024, 5);
    for (int i = 0; i < kSets; ++i) {
        auto o = WriteFile("o/" + std::to_string(i), content);
        auto d = WriteFile("d/" + std::to_string(i), content);
        AddSet({o, d}, 0, SCA_DUP_ACTION_COMPRESS);
    }
    m_report.UpdateSelectedCounters();
    ASSERT_EQ(m_proc.Init(&m_report, nullptr, 2), 1);
    ASSERT_EQ(m_proc.StartProcess(), 1);
    ASSERT_EQ(m_proc.Pause(), 1);
    EXPECT_STREQ(m_proc.GetStatusString(), "Paused, Press 'Continue' To Resume ...");
    // The actions in progress when the pause came still finish, at most one
    // per worker; then nothing moves while the run stays paused. A pause that
    // does not hold lets the count run on to the end.
    SCA_ULONG held = 0;
    // Reads the count, waits 300 ms and reads again, until two readings agree. With two workers at
    // most two actions can finish after the pause.
    do {
        held = m_proc.GetCompletedActions();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } while (m_proc.GetCompletedActions() != held);
    EXPECT_LE(held, 2u);
    // A second, longer wait makes sure the count has really settled and was not just caught
    // between two slow actions.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(m_proc.GetCompletedActions(), held);
    EXPECT_EQ(m_proc.GetProcessedFiles(), held);
    // A pause is not a status of its own: the run still reports RUNNING, and only the status text
    // shows that it is held.
    EXPECT_EQ(m_proc.GetProcessStatus(), SCA_STATUS_RUNNING);
    ASSERT_EQ(m_proc.Continue(), 1);
    WaitForEnd();
    ASSERT_EQ(m_proc.StopProcess(0), 1);
    EXPECT_EQ(m_proc.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(m_proc.GetProcessedFiles(), static_cast<SCA_ULONG>(kSets));
}

TEST_F(ActionProc, StopMidRunLeavesEveryFileWholeAndCountsWhatWasDone)
{
    const int kSets = 150;
    std::string content = RandomBytes(64 * 1024, 9);
    std::vector<fs::path> dups;
    for (int i = 0; i < kSets; ++i) {
        auto o = WriteFile("o/" + std::to_string(i), content);
        dups.push_back(WriteFile("d/" + std::to_string(i), content));
        AddSet({o, dups.back()}, 0, SCA_DUP_ACTION_COMPRESS);
    }
    m_report.UpdateSelectedCounters();
    ASSERT_EQ(m_proc.Init(&m_report, nullptr, 1), 1);
    ASSERT_EQ(m_proc.StartProcess(), 1);
    // Gives the run time to begin. How far it gets depends on the machine, so the checks below
    // hold for any stopping point, from no archive to all 150.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(m_proc.StopProcess(0), 1);
    SCA_ULONG status = m_proc.GetProcessStatus();
    // A stopped run ends with a completed status and not with an aborted one, which is kept for
    // failures such as a full target.
    EXPECT_TRUE(status == SCA_STATUS_COMPLETED || status == SCA_STATUS_COMPLETED_ERRORS) << status;

    // Each duplicate is either whole or archived whole; no half state.
    SCA_ULONG archived = 0;
    for (const fs::path& d : dups) {
        fs::path zip = d.string() + ".zip";
        // A duplicate and its archive must not be there together: that would mean the stop came
        // between writing the archive and deleting the file.
        if (fs::exists(d)) {
            EXPECT_EQ(ReadFile(d), content);
            EXPECT_FALSE(fs::exists(zip)) << zip;
        } else {
            ASSERT_TRUE(fs::exists(zip)) << zip;
            ++archived;
        }
    }
    // Every archive found on disk must have been counted, and every finished action must have
    // ended as either processed or failed.
    EXPECT_EQ(archived, m_proc.GetProcessedFiles());
    EXPECT_EQ(m_proc.GetCompletedActions(), m_proc.GetProcessedFiles() + m_proc.GetErrorFiles());
}

TEST_F(ActionProc, InitRefusesAReportWithoutActions)
{
    ReportCatcher catcher;
    auto o = WriteFile("a/o", "x"), d = WriteFile("b/d", "x");
    SCA_DupSet* set = AddSet({o, d}, 0, SCA_NONE);
    EXPECT_EQ(m_proc.Init(&m_report, nullptr, 1), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "No duplicate files actions selected."));
    // Now there is an action but no selected file, which is refused as well. Init needs both, and
    // SelectAll supplies the second.
    set->SetActionType(SCA_DUP_ACTION_DELETE);
    set->UnselectAll();
    EXPECT_EQ(m_proc.Init(&m_report, nullptr, 1), 0);
    set->SelectAll();
    EXPECT_EQ(m_proc.Init(&m_report, nullptr, 1), 1);
    EXPECT_EQ(m_proc.GetProcessStatus(), SCA_STATUS_IDLE);
    // Init was called three times, but the two refused calls do not count as runs.
    EXPECT_EQ(m_proc.GetRunNumber(), 1u);
}

TEST_F(ActionProc, StatusItemsAndResults)
{
    auto o = WriteFile("a/o", "12345"), d = WriteFile("b/d", "12345");
    AddSet({o, d}, 0, SCA_DUP_ACTION_DELETE);
    EXPECT_EQ(Run(), SCA_STATUS_COMPLETED);

    SCA_ULONG list[8] = {};
    EXPECT_EQ(m_proc.GetDefaultStatusList(list, 8), 8u);
    EXPECT_EQ(list[4], 0x10000u);
    // With room for three entries only three are written and returned, so the caller's array is
    // not overrun.
    SCA_ULONG small[3] = {};
    EXPECT_EQ(m_proc.GetDefaultStatusList(small, 3), 3u);
    char text[260];
    EXPECT_EQ(m_proc.GetStatusValue(32, text, sizeof(text)), 1);
    EXPECT_STREQ(text, "1");
    EXPECT_EQ(m_proc.GetStatusValue(0x10000, text, sizeof(text)), 1);
    EXPECT_STREQ(text, "5 Bytes");
    EXPECT_EQ(m_proc.GetStatusValue(0x20000, text, sizeof(text)), 1);
    EXPECT_STREQ(text, "0");
    // For an id that is not a status item the result is 0, but the buffer is still filled, with
    // "NA", so it can be shown without a check.
    EXPECT_EQ(m_proc.GetStatusValue(3, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "NA");
    EXPECT_STREQ(m_proc.GetStatusName(3), "NA");
    EXPECT_STREQ(m_proc.GetStatusIcon(0x20000), "file_action_16px.png");
    std::string freed;
    EXPECT_EQ(m_proc.GetResults()->GetField("Freed Space", &freed), 1);
    EXPECT_EQ(freed, "5 Bytes");
    // A count of one gives the singular "File" in the text.
    EXPECT_EQ(m_proc.BuildProgressString(text, sizeof(text)), 1);
    EXPECT_STREQ(text, "Freed: 1 File, 5 Bytes");
}

} // namespace
