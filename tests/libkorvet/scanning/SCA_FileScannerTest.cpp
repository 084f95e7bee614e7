/*
 * Runs the directory scanner over real file trees and checks which files it delivers, what it
 * counts and logs, and which status it ends in. A rig stands in for the consumer: it seeds the
 * free ring with records, takes filled ones from the output ring, copies their values into a map
 * keyed by full path and returns them. A test sets threads, exclusions and inputs first. It then
 * lets the rig run the scan to its end, or starts the scanner itself to look at the rings before
 * anything is taken out. Counters, status and log are read once the scanner has stopped or while
 * it is known to be waiting.
 */
#include "SCA_FileScanner.h"

#include "SCA_FileTask.h"
#include "SCA_ProcessLog.h"
#include "SystemDirTree.h"
#include "TestPrivileges.h"
#include "TestSandbox.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace pelmr_test;

namespace {

// Values are copied out of the record because the scanner may refill it once it is back in the
// free ring. A second delivery under the same path overwrites the other fields and raises the
// count.
struct Seen {
    std::string dir;
    std::string name;
    SCA_UINT64 size;
    SCA_ULONG attributes;
    SCA_ULONG hardLinks;
    SCA_UINT64 modified;
    SCA_ULONG type;
    // Starts at zero, since the map value-initializes an entry on first lookup. Looking up a path
    // that was not delivered therefore gives a zeroed entry, and also adds it to the map.
    int count;
};

// The engine's side of the rings, reduced to collecting what the scanner
// delivers: records start in the free ring, come back filled through the
// output ring and are handed back at once.
class ScanRig {
public:
    // The free ring is filled before the scanner can start, so records are there for its first
    // files. Passing fewer records than the tree has files forces the scanner to wait for returned
    // ones.
    explicit ScanRig(SCA_ULONG records = 8, SCA_ProcessLog* log = nullptr) : m_free(64), m_output(64)
    {
        m_scanner.SetProcessLog(log);
        for (SCA_ULONG i = 0; i < records; ++i) {
            m_records.emplace_back(new SCA_FileTask(SCA_TASK_SCAN));
            m_free.Put(m_records.back().get());
        }
        m_scanner.SetInputQueue(&m_free);
        m_scanner.SetOutputQueue(&m_output);
    }

    SCA_FileScanner& Scanner() { return m_scanner; }

    // Runs the scan to its end; false when it does not start.
    bool Run()
    {
        if (!m_scanner.StartProcess())
            return false;
        for (;;) {
            SCA_FileTask* task = nullptr;
            // The bounded wait matters: when no record arrives, the loop still gets to the end
            // check below.
            if (m_output.Get(&task, 50) && task) {
                Take(task);
                // Must follow Take, because from here on the scanner may overwrite the record.
                m_free.Put(task);
                continue;
            }
            // The status is read before the ring counts. Read the other way round, the output
            // could look empty, then receive a last record just before the scanner ends, and that
            // record would be missed. The free ring must also hold all records again: with 8
            // records, 7 free and none in the output, one is still in the scanner's hands.
            if (m_scanner.GetProcessStatus() != SCA_STATUS_RUNNING && m_output.Count() == 0 &&
                m_free.Count() == m_records.size())
                break;
        }
        m_scanner.StopAll();
        // Says nothing about success: a scan that ends as failed also returns true, so callers
        // check the status themselves.
        return true;
    }

    // Full path -> what was delivered under it.
    std::map<std::string, Seen>& Files() { return m_seen; }
    // Counts deliveries, not paths, so it exceeds the size of the map when a file is delivered
    // twice.
    int Delivered() const { return m_delivered; }
    SCA_FastDataQueue<SCA_FileTask*>& Output() { return m_output; }
    SCA_FastDataQueue<SCA_FileTask*>& Free() { return m_free; }
    SCA_ULONG RecordCount() const { return static_cast<SCA_ULONG>(m_records.size()); }

private:
    void Take(SCA_FileTask* task)
    {
        ++m_delivered;
        Seen& s = m_seen[task->GetFullName()];
        s.dir = task->GetDirName();
        s.name = task->GetFileName();
        s.size = task->GetSize();
        s.attributes = task->GetAttributes();
        s.hardLinks = task->GetHardLinks();
        s.modified = task->GetFileDate()->ModificationTime;
        s.type = task->GetTaskType();
        ++s.count;
    }

    SCA_FastDataQueue<SCA_FileTask*> m_free;
    SCA_FastDataQueue<SCA_FileTask*> m_output;
    // Owns the records; the rings carry plain pointers to them.
    std::vector<std::unique_ptr<SCA_FileTask>> m_records;
    // Declared after the rings and records it works on, so it is destroyed before them.
    SCA_FileScanner m_scanner;
    std::map<std::string, Seen> m_seen;
    int m_delivered = 0;
};

// The parameter is the number of directory scan threads, so each test here must hold for a serial
// and a parallel walk.
class FileScanner : public Sandbox, public testing::WithParamInterface<SCA_ULONG> {
protected:
    std::string P(const std::string& rel) const { return Path(rel).string(); }

    // A tree with every kind of entry a scan must tell apart.
    void MakeTrapTree()
    {
        WriteFile("t/a.txt", "alpha");
        WriteFile("t/empty.bin", "");
        WriteFile("t/.hidden", "h");
        WriteFile("t/ro.txt", "read only");
        chmod(P("t/ro.txt").c_str(), 0444);
        WriteFile("t/sub/b.txt", "bravo!");
        WriteFile("t/sub/deeper/c.txt", "charlie");
        WriteFile("t/other/d.txt", "delta");
        // A hard link is a regular file in its own right, so both names are expected, each with a
        // link count of 2.
        ASSERT_EQ(link(P("t/a.txt").c_str(), P("t/sub/a-hardlink.txt").c_str()), 0);
        ASSERT_EQ(symlink("a.txt", P("t/file-link").c_str()), 0);
        ASSERT_EQ(symlink("../other", P("t/sub/dir-link").c_str()), 0);
        // Resolves to t itself, so a walk that followed links would go round in circles.
        ASSERT_EQ(symlink("..", P("t/sub/loop").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", P("t/dangling").c_str()), 0);
        ASSERT_EQ(mkfifo(P("t/fifo").c_str(), 0644), 0);
    }
};

TEST_P(FileScanner, DeliversEachRegularFileOnceAndNothingElse)
{
    MakeTrapTree();
    ScanRig rig;
    rig.Scanner().SetDirScanThreads(GetParam());
    ASSERT_TRUE(rig.Scanner().AddInput(P("t").c_str(), SCA_SCAN_INPUT_DIR));
    ASSERT_TRUE(rig.Run());

    // Sizes are the bytes written above, such as 9 for "read only". The symbolic links and the
    // FIFO are absent because they must not be delivered.
    std::map<std::string, SCA_UINT64> want = {
        {"t/a.txt", 5},     {"t/empty.bin", 0},        {"t/.hidden", 1},     {"t/ro.txt", 9},
        {"t/sub/b.txt", 6}, {"t/sub/deeper/c.txt", 7}, {"t/other/d.txt", 5}, {"t/sub/a-hardlink.txt", 5}};
    EXPECT_EQ(rig.Files().size(), want.size());
    EXPECT_EQ(rig.Delivered(), static_cast<int>(want.size()));
    for (const auto& [rel, size] : want) {
        auto it = rig.Files().find(P(rel));
        // Fatal on failure, because the iterator is dereferenced next.
        ASSERT_NE(it, rig.Files().end()) << rel;
        EXPECT_EQ(it->second.size, size) << rel;
        EXPECT_EQ(it->second.count, 1) << rel;
        EXPECT_EQ(it->second.type, SCA_TASK_SCAN);
        EXPECT_EQ(it->second.dir + "/" + it->second.name, P(rel));
    }
    EXPECT_EQ(rig.Files()[P("t/a.txt")].hardLinks, 2u);
    EXPECT_EQ(rig.Files()[P("t/sub/b.txt")].hardLinks, 1u);
    // The attributes follow from name and mode: a leading dot gives 0x2, mode 0444 gives 0x1, and
    // a file with neither gives 0x80.
    EXPECT_EQ(rig.Files()[P("t/.hidden")].attributes, 0x2u);
    EXPECT_EQ(rig.Files()[P("t/ro.txt")].attributes, 0x1u);
    EXPECT_EQ(rig.Files()[P("t/sub/b.txt")].attributes, 0x80u);
    struct stat st;
    ASSERT_EQ(stat(P("t/sub/b.txt").c_str(), &st), 0);
    // The scanner reports time in 100-nanosecond steps since 1601, so the Unix time is shifted by
    // the seconds between 1601 and 1970. A time of 1 s and 250 ns becomes 116444736010000002; the
    // last 50 ns are dropped.
    EXPECT_EQ(rig.Files()[P("t/sub/b.txt")].modified,
              (static_cast<SCA_UINT64>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull + st.st_mtim.tv_nsec / 100);

    // t, sub, deeper, other: the links to directories are not walked.
    EXPECT_EQ(rig.Scanner().GetTotalDirs(), 4u);
    EXPECT_EQ(rig.Scanner().GetExcludedDirs(), 0u);
    EXPECT_EQ(rig.Scanner().GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(rig.Scanner().GetScanErrors(), 0u);
    // Matches the four directories, not the eight files delivered.
    EXPECT_EQ(rig.Scanner().GetTaskCount(), 4u);
}

TEST_P(FileScanner, OverlappingInputsAreWalkedOnce)
{
    WriteFile("o/x.txt", "x");
    WriteFile("o/in/y.txt", "yy");
    WriteFile("o/in/deep/z.txt", "zzz");
    ScanRig rig;
    rig.Scanner().SetDirScanThreads(GetParam());
    // The nested directory first, the tree, a second spelling of the tree, and
    // a single file that the walk meets too.
    ASSERT_TRUE(rig.Scanner().AddInput(P("o/in").c_str(), SCA_SCAN_INPUT_DIR));
    ASSERT_TRUE(rig.Scanner().AddInput(P("o").c_str(), SCA_SCAN_INPUT_DIR));
    // Resolves to o again, so comparing the input paths as plain text would not reveal the
    // duplicate.
    ASSERT_TRUE(rig.Scanner().AddInput((P("o/in") + "/../").c_str(), SCA_SCAN_INPUT_DIR));
    ASSERT_TRUE(rig.Scanner().AddInput(P("o/in/deep/z.txt").c_str(), SCA_SCAN_INPUT_FILE));
    ASSERT_TRUE(rig.Scanner().AddInput(P("o/in/deep/z.txt").c_str(), SCA_SCAN_INPUT_FILE));
    ASSERT_TRUE(rig.Run());

    EXPECT_EQ(rig.Delivered(), 3);
    for (const char* rel : {"o/x.txt", "o/in/y.txt", "o/in/deep/z.txt"})
        EXPECT_EQ(rig.Files()[P(rel)].count, 1) << rel;
    // The directory part is the file's own parent, whether the file was met as a single input or
    // during the walk.
    EXPECT_EQ(rig.Files()[P("o/in/deep/z.txt")].dir, P("o/in/deep"));
    // o, in and deep count once each, however many inputs lead to them.
    EXPECT_EQ(rig.Scanner().GetTotalDirs(), 3u);
}

TEST_P(FileScanner, ExcludedDirectoriesAreSkippedAndCounted)
{
    WriteFile("e/keep.txt", "k");
    WriteFile("e/skip/a.txt", "a");
    WriteFile("e/skip/inner/b.txt", "b");
    // The name starts like the excluded "skip" but is a different directory, so it must still be
    // walked.
    WriteFile("e/keep2/skip-not/c.txt", "c");
    WriteFile("e/keep2/gone/d.txt", "d");
    ScanRig rig;
    rig.Scanner().SetDirScanThreads(GetParam());
    ASSERT_TRUE(rig.Scanner().GetExcludeDirs()->AddExcludeDir(P("e/skip").c_str()));
    ASSERT_TRUE(rig.Scanner().GetExcludeDirs()->AddExcludeDir(P("e/keep2/gone").c_str()));
    ASSERT_TRUE(rig.Scanner().AddInput(P("e").c_str(), SCA_SCAN_INPUT_DIR));
    ASSERT_TRUE(rig.Run());

    EXPECT_EQ(rig.Delivered(), 2);
    EXPECT_EQ(rig.Files().count(P("e/keep.txt")), 1u);
    EXPECT_EQ(rig.Files().count(P("e/keep2/skip-not/c.txt")), 1u);
    // e, keep2, skip-not walked; skip and gone excluded (their insides unseen).
    EXPECT_EQ(rig.Scanner().GetExcludedDirs(), 2u);
    // The total includes the excluded directories: 3 walked plus 2 excluded. The directory inside
    // skip is in neither number, as it is never reached.
    EXPECT_EQ(rig.Scanner().GetTotalDirs(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Threads, FileScanner, testing::Values(1u, 4u));

// The end of the walk puts no record in the output ring, so it leaves one
// semaphore unit more than records there: a consumer waiting on the ring
// wakes at the end instead of at its wait's time-out.
TEST_F(Sandbox, EndOfTheWalkWakesTheOutputRingsConsumer)
{
    WriteFile("w/a.txt", "a");
    WriteFile("w/sub/b.txt", "b");
    ScanRig rig;
    ASSERT_TRUE(rig.Scanner().AddInput(Path("w").string().c_str(), SCA_SCAN_INPUT_DIR));
    ASSERT_TRUE(rig.Scanner().StartProcess());
    // Nothing is taken from the output here, yet the walk can end, because two files need fewer
    // than the rig's eight records.
    while (rig.Scanner().GetProcessStatus() == SCA_STATUS_RUNNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const SCA_ULONG records = rig.Output().Count();
    EXPECT_EQ(records, 2u);
    SCA_ULONG units = 0;
    // A zero wait takes a unit if there is one and otherwise returns at once, so the loop counts
    // the units left: 3 for two records.
    while (rig.Output().GetSemaphore()->Wait(0) == SCA_WAIT_OK)
        ++units;
    EXPECT_EQ(units, records + 1);
    rig.Scanner().StopAll();
}

TEST_F(Sandbox, ScannerWithEveryInputMissingFails)
{
    SCA_ProcessLog log;
    ScanRig rig(4, &log);
    // Adding a missing path succeeds; the error shows up only when the scan runs.
    ASSERT_TRUE(rig.Scanner().AddInput(Path("none").c_str(), SCA_SCAN_INPUT_DIR));
    ASSERT_TRUE(rig.Scanner().AddInput(Path("none.txt").c_str(), SCA_SCAN_INPUT_FILE));
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.Scanner().GetProcessStatus(), SCA_STATUS_FAILED);
    EXPECT_EQ(rig.Scanner().GetAbortStatusCode(), static_cast<SCA_ULONG>(ENOENT));
    EXPECT_TRUE(rig.Scanner().IsAborted());
    EXPECT_EQ(log.GetErrorCount(), 2u);
}

TEST_F(Sandbox, ScannerWithOneGoodInputCompletes)
{
    WriteFile("ok/a.txt", "a");
    SCA_ProcessLog log;
    ScanRig rig(4, &log);
    ASSERT_TRUE(rig.Scanner().AddInput(Path("none").c_str(), SCA_SCAN_INPUT_DIR));
    ASSERT_TRUE(rig.Scanner().AddInput(Path("ok").c_str(), SCA_SCAN_INPUT_DIR));
    ASSERT_TRUE(rig.Run());
    // One usable input is enough to complete; the missing one costs a log entry.
    EXPECT_EQ(rig.Scanner().GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(rig.Delivered(), 1);
    ASSERT_EQ(log.GetErrorCount(), 1u);
    EXPECT_STREQ(log.GetOperationList()->GetHead()->element->GetName(), Path("none").c_str());
}

TEST_F(Sandbox, UnreadableDirectoryIsLoggedAndTheScanGoesOn)
{
    // The unprivileged run below has to be able to pass through the sandbox root.
    fs::permissions(Root(), fs::perms::all, fs::perm_options::replace);
    WriteFile("u/a.txt", "a");
    WriteFile("u/locked/b.txt", "b");
    WriteFile("u/open/c.txt", "c");
    fs::permissions(Path("u/locked"), fs::perms::none, fs::perm_options::replace);
    std::string root = Path("u").string();
    std::string locked = Path("u/locked").string();
    // A process with root rights could read the locked directory despite its mode. The work
    // reports back through its return value, so each failed check has its own number.
    int rc = RunUnprivileged([&]() {
        SCA_ProcessLog log;
        ScanRig rig(4, &log);
        if (!rig.Scanner().AddInput(root.c_str(), SCA_SCAN_INPUT_DIR) || !rig.Run())
            return 1;
        if (rig.Delivered() != 2 || rig.Scanner().GetProcessStatus() != SCA_STATUS_COMPLETED)
            return 2;
        if (log.GetErrorCount() != 1 || rig.Scanner().GetScanErrors() != 1)
            return 3;
        const SCA_ProcessOp* op = log.GetOperationList()->GetHead()->element;
        // A find result of 0 means the description begins with this text; what follows the
        // parenthesis is left open.
        if (locked != op->GetName() || std::string(op->GetDescription()).find("Cannot Open Directory (") != 0)
            return 4;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(Sandbox, ScannerStopsWhileTheEngineHoldsEveryRecord)
{
    for (int i = 0; i < 50; ++i)
        WriteFile("s/f" + std::to_string(i), "x");
    ScanRig rig(4);
    rig.Scanner().SetDirScanThreads(2);
    ASSERT_TRUE(rig.Scanner().AddInput(Path("s").c_str(), SCA_SCAN_INPUT_DIR));
    ASSERT_TRUE(rig.Scanner().StartProcess());
    // Nobody hands records back: the scanner fills all four and then waits.
    while (rig.Output().Count() < 4)
        std::this_thread::yield();
    // 46 of the 50 files are still undelivered, so the scanner cannot have finished.
    EXPECT_EQ(rig.Scanner().GetProcessStatus(), SCA_STATUS_RUNNING);
    // Has to return although the scanner is waiting for a free record that nobody will supply.
    EXPECT_EQ(rig.Scanner().StopAll(), 1);
    EXPECT_EQ(rig.Scanner().GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(rig.Output().Count(), 4u);

    // Prepared again, the same scanner walks the whole tree.
    rig.Scanner().ClearWorkingData();
    // Returned by hand, past the rig's map, so the map shows only what the second walk delivers.
    // The inputs are not added again: they outlast the clearing.
    for (int i = 0; i < 4; ++i) {
        SCA_FileTask* task = nullptr;
        ASSERT_TRUE(rig.Output().Get(&task, 0));
        rig.Free().Put(task);
    }
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.Files().size(), 50u);
}

// An input the user names under a system directory that the exclusions list
// (as every new command's do: /proc, /sys, /dev, /run) is walked whole; an
// input that one of the user's own exclusions holds is left out, and the
// scan says so in its log. An exclusion below such an input still holds.
struct SystemDirCase {
    const char* name;
    const char* userExclusion; // relative to the tree; null for none
    const char* input; // relative to the tree
    // Listed in path order, because the result is read from a sorted map and compared element by
    // element.
    std::vector<std::string> found; // relative to the tree
    const char* logged; // the exclusion the log names, relative; null for none
};

void PrintTo(const SystemDirCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputUnderSystemDir : public testing::TestWithParam<SystemDirCase> {};

TEST_P(InputUnderSystemDir, IsWalkedUnlessTheUserExcludedIt)
{
    const SystemDirCase& c = GetParam();
    SystemDirTree tree;
    if (!tree.Made())
        GTEST_SKIP() << "/dev/shm is not writable here";
    tree.WriteFile("share/a.txt", "a");
    tree.WriteFile("share/sub/b.txt", "b");
    tree.WriteFile("share/tmp/c.txt", "c");
    SCA_ProcessLog log;
    ScanRig rig(8, &log);
    // The tree lies below /dev, which this list excludes, so the input would be lost if system
    // exclusions counted like the user's own.
    for (const char* dir : SCA_ExcludeDirs::kSystemDirs)
        ASSERT_TRUE(rig.Scanner().GetExcludeDirs()->AddExcludeDir(dir));
    if (c.userExclusion) {
        ASSERT_TRUE(rig.Scanner().GetExcludeDirs()->AddExcludeDir(tree.Path(c.userExclusion).c_str()));
    }
    ASSERT_TRUE(rig.Scanner().AddInput(tree.Path(c.input).c_str(), SCA_SCAN_INPUT_DIR));
    ASSERT_TRUE(rig.Run());

    std::vector<std::string> found;
    // Cuts off the tree's root and the slash after it: with a root of 10 characters, 11 are
    // dropped and "share/a.txt" remains.
    for (const auto& [path, seen] : rig.Files())
        found.push_back(path.substr(tree.Path().size() + 1));
    EXPECT_EQ(found, c.found);
    // Holds even when the sole input is excluded, unlike a sole input that is missing, which makes
    // the scan fail.
    EXPECT_EQ(rig.Scanner().GetProcessStatus(), SCA_STATUS_COMPLETED);
    ASSERT_EQ(log.GetErrorCount(), c.logged ? 1u : 0u);
    EXPECT_EQ(rig.Scanner().GetScanErrors(), log.GetErrorCount());
    if (c.logged) {
        const SCA_ProcessOp* op = log.GetOperationList()->GetHead()->element;
        EXPECT_EQ(op->GetName(), tree.Path(c.input));
        // The text names the exclusion that applied, which may be a parent: for the input
        // share/sub it is share.
        EXPECT_EQ(std::string(op->GetDescription()), "Input Directory Is Excluded (" + tree.Path(c.logged) + ")");
    }
    // The exclusions stay as their owner set them, for the next run.
    EXPECT_TRUE(rig.Scanner().GetExcludeDirs()->IsExcluded("/dev"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputUnderSystemDir,
    testing::Values(
        SystemDirCase{"OnlyTheDefaultExclusions",
                      nullptr,
                      "share",
                      {"share/a.txt", "share/sub/b.txt", "share/tmp/c.txt"},
                      nullptr},
        SystemDirCase{"UserExclusionBelowTheInput", "share/tmp", "share", {"share/a.txt", "share/sub/b.txt"}, nullptr},
        SystemDirCase{"UserExclusionIsTheInput", "share", "share", {}, "share"},
        SystemDirCase{"UserExclusionAboveTheInput", "share", "share/sub", {}, "share"}),
    [](const testing::TestParamInfo<SystemDirCase>& info) { return std::string(info.param.name); });

} // namespace
