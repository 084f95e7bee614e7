// The report manager on real report files in a sandbox: pruning, the cache,
// ids across restarts and a lost index, refused imports, deletes that never
// follow links, and many threads at once.
#include "DupConfigFixture.h"
#include "DupReportBuilder.h"
#include "OpenGate.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupReportDisplay.h"
#include "SCA_DupReportManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace pelmr_test;

namespace {

class DupReportManagerTest : public DupConfigFixture {
protected:
    void SetUp() override
    {
        DupConfigFixture::SetUp();
        m_user->SetReportsDirectory((Home() / "reports").c_str());
        m_dir = m_user->GetReportsDirectory();
        Restart();
    }
    void TearDown() override
    {
        m_manager.reset();
        DupConfigFixture::TearDown();
    }

    void Restart()
    {
        m_manager.reset();
        m_manager = std::make_unique<SCA_DupReportManager>(m_product.get(), m_user.get(), nullptr);
        ASSERT_EQ(m_manager->Init(), 1);
    }

    // A small report whose label names it.
    static void Fill(SCA_DupReport& r, const std::string& label)
    {
        r.SetLabel(label.c_str());
        r.SetHostName("host");
        r.SetDate("2025/03/04");
        r.SetTime("05:06:07");
        AddTestSet(r, 10, {{"/d", "a_" + label}, {"/d", "b_" + label}});
    }

    SCA_ULONG Add(const std::string& label)
    {
        SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
        Fill(r, label);
        SCA_ULONG id = SCA_NONE;
        EXPECT_EQ(m_manager->AddReport(nullptr, &r, &id, nullptr), 1);
        return id;
    }

    fs::path File(SCA_ULONG id) const
    {
        char name[64];
        std::snprintf(name, sizeof(name), "report_%.6u.bkr", id);
        return fs::path(m_dir) / name;
    }

    std::vector<SCA_ULONG> IndexIds()
    {
        std::vector<SCA_ULONG> ids;
        for (auto& item : *m_manager->GetReportIndex())
            ids.push_back(item.id);
        return ids;
    }

    // Ids of the report files in the directory.
    std::set<SCA_ULONG> FileIds() const
    {
        std::set<SCA_ULONG> ids;
        for (const auto& e : fs::directory_iterator(m_dir)) {
            unsigned id = 0;
            char tail = 0;
            if (std::sscanf(e.path().filename().c_str(), "report_%u.bk%c", &id, &tail) == 2 && tail == 'r')
                ids.insert(id);
        }
        return ids;
    }

    std::string m_dir;
    std::unique_ptr<SCA_DupReportManager> m_manager;
};

// --- Pruning and ids. --------------------------------------------------

TEST_F(DupReportManagerTest, PruningKeepsTheNewestThree)
{
    m_user->SetMaxReportsInDatabase(3);
    for (const char* label : {"a", "b", "c", "d"})
        Add(label);
    SCA_DupReportDisplay* display = nullptr;
    EXPECT_EQ(IndexIds(), (std::vector<SCA_ULONG>{1, 2, 3}));
    EXPECT_EQ(FileIds(), (std::set<SCA_ULONG>{1, 2, 3}));
    EXPECT_EQ(m_manager->GetReportIndex()->GetNextReportId(), 4u);
    ASSERT_EQ(m_manager->GetReportDisplay(3, &display), 1);
    EXPECT_EQ(display->GetReportId(), 3u);
}

TEST_F(DupReportManagerTest, MaximumZeroDeletesEachReportAtOnce)
{
    m_user->SetMaxReportsInDatabase(0);
    EXPECT_EQ(Add("a"), 0u);
    EXPECT_EQ(Add("b"), 1u);
    EXPECT_TRUE(IndexIds().empty());
    EXPECT_TRUE(FileIds().empty());
}

TEST_F(DupReportManagerTest, IdsAreKeptAcrossARestart)
{
    for (const char* label : {"a", "b", "c"})
        Add(label);
    ASSERT_EQ(m_manager->DeleteReport(0, 2, 1), 1);
    Restart();
    EXPECT_EQ(IndexIds(), (std::vector<SCA_ULONG>{0, 1}));
    EXPECT_EQ(Add("d"), 3u);
    SCA_DupReport loaded(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(m_manager->LoadReport(0, 1, &loaded, nullptr), 1);
    EXPECT_STREQ(loaded.GetLabel(), "b");
}

TEST_F(DupReportManagerTest, AnotherFileAtTheNextNameIsNeverOverwritten)
{
    Add("a");
    std::string foreign = "not ours";
    WriteFile(fs::relative(File(1), Root()).string(), foreign);
    EXPECT_EQ(Add("b"), 2u);
    EXPECT_EQ(ReadFile(File(1)), foreign);
}

// The index is gone or damaged while report files 0 to 4 exist.
class DupReportManagerLostIndexTest : public DupReportManagerTest, public testing::WithParamInterface<bool> {};

TEST_P(DupReportManagerLostIndexTest, RebuiltFromTheFilesAndTheNextReportTakesAFreshId)
{
    for (int i = 0; i < 5; ++i)
        Add("r" + std::to_string(i));
    std::vector<std::string> before;
    for (SCA_ULONG id = 0; id < 5; ++id)
        before.push_back(ReadFile(File(id)));
    m_manager.reset();
    fs::path index = fs::path(m_dir) / "report_index.bkx";
    bool damaged = GetParam();
    if (damaged)
        WriteFile(fs::relative(index, Root()).string(), "PELMR-CONFIG 1 1017 9\ngarbage");
    else
        fs::remove(index);

    ReportCatcher catcher;
    Restart();
    if (damaged) {
        EXPECT_TRUE(fs::exists(index.string() + ".bad"));
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, index.string()));
    }
    EXPECT_EQ(IndexIds(), (std::vector<SCA_ULONG>{0, 1, 2, 3, 4}));
    SCA_DupReportInfo info;
    ASSERT_EQ(m_manager->GetReportInfo(0, 3, &info), 1);
    EXPECT_STREQ(info.GetLabel(), "r3");
    EXPECT_EQ(Add("new"), 5u);
    for (SCA_ULONG id = 0; id < 5; ++id)
        EXPECT_EQ(ReadFile(File(id)), before[id]) << id;
}

INSTANTIATE_TEST_SUITE_P(Cases, DupReportManagerLostIndexTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Damaged" : "Removed"; });

// --- Rewrites after a removal. -------------------------------------------

// A report a removal rewrote whose file may not be replaced: the store says
// why, hands out the report as the removal left it (its sets, its entry's
// figures) in place of its file, and writes it at its next write once it
// can, so that a restart finds the two agreeing.
TEST_F(DupReportManagerTest, RewriteThatCannotBeWrittenIsServedAndWrittenAtTheNextChance)
{
    SCA_ULONG id = Add("a");
    SCA_DupReport left(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(m_manager->LoadReport(0, id, &left, nullptr), 1);
    ASSERT_EQ(left.DeleteSet(left.GetSetList()->GetHead()->id), 1);
    const std::string before = ReadFile(File(id));
    int fd = open(File(id).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (!SetImmutableFd(fd, true)) {
        close(fd);
        GTEST_SKIP() << "a file cannot be made immutable here";
    }
    std::string reason;
    EXPECT_EQ(m_manager->RewriteReport(&left, id, &reason), 0);
    EXPECT_NE(reason.find("Operation not permitted"), std::string::npos) << reason;
    EXPECT_EQ(ReadFile(File(id)), before);

    SCA_DupReportRef served;
    ASSERT_EQ(m_manager->GetReport(0, id, &served), 1);
    EXPECT_EQ(served->GetDupSetCount(), 0u);
    SCA_DupReport loaded(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(m_manager->LoadReport(0, id, &loaded, nullptr), 1);
    EXPECT_EQ(loaded.GetDupSetCount(), 0u);
    SCA_DupReportInfo entry;
    ASSERT_EQ(m_manager->GetReportInfo(0, id, &entry), 1);
    EXPECT_EQ(entry.GetDupSets(), 0u);
    EXPECT_EQ(entry.GetDupFiles(), left.GetDupFiles());

    ASSERT_TRUE(SetImmutableFd(fd, false));
    close(fd);
    Add("b");
    SCA_DupReport onDisk(m_product.get(), m_user.get(), nullptr);
    SCA_ULONG error = 0;
    ASSERT_EQ(onDisk.Load(File(id).c_str(), nullptr, 1, &error), 1);
    EXPECT_EQ(onDisk.GetDupSetCount(), 0u);
    Restart();
    ASSERT_EQ(m_manager->GetReportInfo(0, id, &entry), 1);
    EXPECT_EQ(entry.GetDupSets(), 0u);
    ASSERT_EQ(m_manager->LoadReport(0, id, &loaded, nullptr), 1);
    EXPECT_EQ(loaded.GetDupSetCount(), 0u);
}

// The same rewrite is kept beside the reports while its file cannot take
// it: the file the store hands out for the id is that copy (never the stale
// report file), and a store started on the directory without this one
// ending (a kill) or after it ended (a stop) serves it too, with its
// figures. Once the file can be written the copy goes; a delete takes it.
TEST_F(DupReportManagerTest, HeldRewriteIsTheServedFileAndSurvivesAStopAndAKill)
{
    SCA_ULONG id = Add("a");
    SCA_DupReport left(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(m_manager->LoadReport(0, id, &left, nullptr), 1);
    ASSERT_EQ(left.DeleteSet(left.GetSetList()->GetHead()->id), 1);
    int fd = open(File(id).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (!SetImmutableFd(fd, true)) {
        close(fd);
        GTEST_SKIP() << "a file cannot be made immutable here";
    }
    std::string reason;
    EXPECT_EQ(m_manager->RewriteReport(&left, id, &reason), 0);
    const fs::path held = fs::path(m_dir) / "rewritten" / File(id).filename();
    auto setsIn = [&](const fs::path& path) {
        SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
        SCA_ULONG error = 0;
        return r.Load(path.c_str(), nullptr, 1, &error) ? static_cast<long>(r.GetDupSetCount()) : -1L;
    };
    // A kill: another store starts while this one never ended.
    auto restarted = [&](SCA_DupReportManager& other) {
        ASSERT_EQ(other.Init(), 1);
        SCA_DupReportInfo entry;
        ASSERT_EQ(other.GetReportInfo(0, id, &entry), 1);
        EXPECT_EQ(entry.GetDupSets(), 0u);
        SCA_DupReportRef served;
        ASSERT_EQ(other.GetReport(0, id, &served), 1);
        EXPECT_EQ(served->GetDupSetCount(), 0u);
        std::string otherPath, why;
        ASSERT_EQ(other.GetServedReportFile(id, &otherPath, &why), 1) << why;
        EXPECT_EQ(otherPath, held.string());
    };
    {
        SCA_DupReportManager killed(m_product.get(), m_user.get(), nullptr);
        restarted(killed);
    }
    std::string path;
    ASSERT_EQ(m_manager->GetServedReportFile(id, &path, &reason), 1) << reason;
    EXPECT_EQ(path, held.string());
    EXPECT_EQ(setsIn(path), 0);
    EXPECT_EQ(setsIn(File(id)), 1);
    EXPECT_EQ(m_manager->GetServedReportFile(id + 1, &path, &reason), 0);

    // A stop.
    Restart();
    restarted(*m_manager);
    EXPECT_EQ(setsIn(held), 0);

    ASSERT_TRUE(SetImmutableFd(fd, false));
    close(fd);
    Add("b");
    EXPECT_EQ(setsIn(File(id)), 0);
    EXPECT_FALSE(fs::exists(held));
    ASSERT_EQ(m_manager->GetServedReportFile(id, &path, &reason), 1) << reason;
    EXPECT_EQ(path, File(id).string());
}

// A removal marks the report it acts on, naming the folders of its files.
// The two folders "one" and "two" hold a set each, and a set spans both; a
// removal took a duplicate of each set and the server ended before the
// report was written. What happened to "two" before the start decides:
// a folder that is still the one the removal saw proves its missing files
// gone; one away (a disk not mounted) or another one in its place (an empty
// mount point, a bind mount) proves nothing, so the sets with files there
// stay, the warning names it, and the mark stays until a start finds it
// back. A mark without folders (a removal whose disk took no more) proves a
// folder by the searched folder it is in, there and not empty (an empty
// mount point proves nothing).
enum class FolderTwo { Present, Away, Replaced };

struct MarkCase {
    const char* name;
    FolderTwo two;
    bool markNamesFolders;
    std::set<std::string> keptAtStart; // the sets' first files after the start
};

void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

class DupReportMarkTest : public DupReportManagerTest, public testing::WithParamInterface<MarkCase> {
protected:
    std::set<std::string> SetsOf(SCA_ULONG id)
    {
        SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
        SCA_ULONG error = 0;
        std::set<std::string> sets;
        if (!r.Load(File(id).c_str(), nullptr, 1, &error))
            return {"<unreadable>"};
        for (auto& item : *r.GetSetList())
            sets.insert(item.element->GetFileList()->GetHead()->element->GetName());
        return sets;
    }
};

TEST_P(DupReportMarkTest, TakesOutOnlyWhatAFolderStillThereProvesGone)
{
    const MarkCase& c = GetParam();
    const fs::path one = Path("in/one"), two = Path("in/two"), away = Path("in/two.away");
    for (const char* name : {"in/one/a1", "in/one/b1", "in/two/a2", "in/two/b2", "in/one/a3", "in/two/b3"})
        WriteFile(name, "x");
    SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
    Fill(r, "marked");
    r.DeleteSet(r.GetSetList()->GetHead()->id);
    AddTestSet(r, 1, {{one.string(), "a1"}, {one.string(), "b1"}});
    AddTestSet(r, 1, {{two.string(), "a2"}, {two.string(), "b2"}});
    AddTestSet(r, 1, {{one.string(), "a3"}, {two.string(), "b3"}});
    ASSERT_TRUE(r.GetInputs()->AddItemToTail(0, one.c_str()));
    ASSERT_TRUE(r.GetInputs()->AddItemToTail(0, two.c_str()));
    r.UpdateSelectedCounters();
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(m_manager->AddReport(nullptr, &r, &id, nullptr), 1);
    const fs::path mark = fs::path(m_dir) / "rewritten" / File(id).replace_extension(".pending").filename();
    m_manager->BeginRewrite(id, c.markNamesFolders ? &r : nullptr);
    ASSERT_TRUE(fs::exists(mark));
    for (const char* name : {"in/one/b1", "in/two/b2", "in/two/b3"})
        fs::remove(Path(name));
    if (c.two == FolderTwo::Away || c.two == FolderTwo::Replaced)
        fs::rename(two, away);
    if (c.two == FolderTwo::Replaced)
        fs::create_directories(two);

    ReportCatcher catcher;
    Restart();
    EXPECT_EQ(SetsOf(id), c.keptAtStart);
    SCA_DupReportInfo entry;
    ASSERT_EQ(m_manager->GetReportInfo(0, id, &entry), 1);
    EXPECT_EQ(entry.GetDupSets(), c.keptAtStart.size());
    const bool unchecked = c.two == FolderTwo::Away || c.two == FolderTwo::Replaced;
    EXPECT_EQ(catcher.Has(SCA_LEVEL_WARNING, "its folder " + two.string() + " cannot be checked"), unchecked);
    EXPECT_EQ(fs::exists(mark), unchecked);
    if (!unchecked)
        return;

    // The folder back: the next start finishes the mend.
    fs::remove(two);
    fs::rename(away, two);
    Restart();
    EXPECT_TRUE(SetsOf(id).empty());
    ASSERT_EQ(m_manager->GetReportInfo(0, id, &entry), 1);
    EXPECT_EQ(entry.GetDupSets(), 0u);
    EXPECT_FALSE(fs::exists(mark));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DupReportMarkTest,
    testing::Values(MarkCase{"Present", FolderTwo::Present, true, {}},
                    MarkCase{"Away", FolderTwo::Away, true, {"a2", "a3"}},
                    MarkCase{"ReplacedByAnEmptyFolder", FolderTwo::Replaced, true, {"a2", "a3"}},
                    MarkCase{"MarkNamesNoFolder_Present", FolderTwo::Present, false, {}},
                    MarkCase{"MarkNamesNoFolder_Away", FolderTwo::Away, false, {"a2", "a3"}},
                    MarkCase{"MarkNamesNoFolder_ReplacedByAnEmptyFolder", FolderTwo::Replaced, false, {"a2", "a3"}}),
    [](const testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

// A mark taken back (the removal changed nothing) leaves the report as it
// is, whatever is missing from the disk.
TEST_F(DupReportManagerTest, MarkTakenBackLeavesTheReportAsItIs)
{
    SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
    Fill(r, "untouched");
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(m_manager->AddReport(nullptr, &r, &id, nullptr), 1);
    m_manager->BeginRewrite(id, &r);
    m_manager->EndRewrite(id);
    Restart();
    SCA_DupReportInfo entry;
    ASSERT_EQ(m_manager->GetReportInfo(0, id, &entry), 1);
    EXPECT_EQ(entry.GetDupSets(), 1u);
    EXPECT_TRUE(fs::is_empty(fs::path(m_dir) / "rewritten"));
}

// A report file rewritten after the index was (the server ended between the
// two writes) gives the list its figures at the next start, whatever the
// file times say (a copy of the data root gives its files new times in any
// order); the index file takes them too. A file that holds another report
// under the entry's name gives it nothing.
enum class RewrittenFile { AsWritten, OlderThanTheIndex, CopiedRootReportFirst, AnotherReport };

class DupReportManagerMendTest : public DupReportManagerTest, public testing::WithParamInterface<RewrittenFile> {};

TEST_P(DupReportManagerMendTest, StartTakesTheListsFiguresFromTheReportFileItself)
{
    const SCA_ULONG id = Add("behind"), other = Add("other");
    SCA_DupReport left(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(m_manager->LoadReport(0, id, &left, nullptr), 1);
    ASSERT_EQ(left.DeleteSet(left.GetSetList()->GetHead()->id), 1);
    SCA_DupReportInfo before;
    ASSERT_EQ(m_manager->GetReportInfo(0, id, &before), 1);
    ASSERT_NE(before.GetDupFiles(), left.GetDupFiles());
    const bool another = GetParam() == RewrittenFile::AnotherReport;
    if (another)
        left.SetMoment(left.GetAbsTime() + 10000000ull * 3600);
    SCA_ULONG error = 0;
    ASSERT_EQ(left.Save(File(id).c_str(), nullptr, &error), 1);
    const fs::path index = fs::path(m_dir) / "report_index.bkx";
    m_manager.reset();
    switch (GetParam()) {
    case RewrittenFile::AsWritten:
    case RewrittenFile::AnotherReport: break;
    case RewrittenFile::OlderThanTheIndex:
        fs::last_write_time(File(id), fs::last_write_time(index) - std::chrono::hours(1));
        break;
    case RewrittenFile::CopiedRootReportFirst: {
        // Copied away and back file by file, the report file first, as a
        // copy that keeps no times may; its time is then set an hour before
        // the index's, as such a copy may leave it whatever the clock did.
        const fs::path copy = Root() / "copied-reports";
        fs::copy(m_dir, copy, fs::copy_options::recursive);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::copy_file(copy / File(id).filename(), File(id));
        for (const auto& e : fs::directory_iterator(copy))
            if (!fs::exists(fs::path(m_dir) / e.path().filename()))
                fs::copy(e.path(), fs::path(m_dir) / e.path().filename(), fs::copy_options::recursive);
        fs::last_write_time(File(id), fs::last_write_time(index) - std::chrono::hours(1));
        break;
    }
    }
    for (int start = 0; start < 2; ++start) {
        Restart();
        SCA_DupReportInfo entry;
        ASSERT_EQ(m_manager->GetReportInfo(0, id, &entry), 1);
        const SCA_DupReportInfo& want = another ? before : static_cast<const SCA_DupReportInfo&>(left);
        EXPECT_EQ(entry.GetDupSets(), another ? 1u : 0u) << start;
        EXPECT_EQ(entry.GetDupFiles(), want.GetDupFiles()) << start;
        EXPECT_EQ(entry.GetDiskSpace(), want.GetDiskSpace()) << start;
        ASSERT_EQ(m_manager->GetReportInfo(0, other, &entry), 1);
        EXPECT_EQ(entry.GetDupSets(), 1u) << start;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DupReportManagerMendTest,
                         testing::Values(RewrittenFile::AsWritten, RewrittenFile::OlderThanTheIndex,
                                         RewrittenFile::CopiedRootReportFirst, RewrittenFile::AnotherReport),
                         [](const testing::TestParamInfo<RewrittenFile>& info) {
                             switch (info.param) {
                             case RewrittenFile::AsWritten: return "AsWritten";
                             case RewrittenFile::OlderThanTheIndex: return "OlderThanTheIndex";
                             case RewrittenFile::CopiedRootReportFirst: return "CopiedRootReportFirst";
                             case RewrittenFile::AnotherReport: return "AnotherReport";
                             }
                             return "";
                         });

// --- Deletes. ------------------------------------------------------------

// A report whose file cannot be removed (immutable) is not deleted: it
// stays listed, also after a restart, and the reason names the file; a
// delete of several goes on with the others. Once the file may go, the
// delete does.
TEST_F(DupReportManagerTest, DeleteOfAFileThatCannotGoKeepsTheReportListedAndSaysWhere)
{
    const SCA_ULONG stuck = Add("stuck"), other = Add("other");
    int fd = open(File(stuck).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (!SetImmutableFd(fd, true)) {
        close(fd);
        GTEST_SKIP() << "a file cannot be made immutable here";
    }
    std::string reason;
    ReportCatcher catcher;
    EXPECT_EQ(m_manager->DeleteReport(0, stuck, 1, &reason), 0);
    EXPECT_EQ(reason, "its file " + File(stuck).string() +
                          " cannot be removed (Operation not permitted); the report stays listed");
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, File(stuck).string()));
    EXPECT_EQ(m_manager->DeleteReports(0, {stuck, other}, &reason), 0);
    // Of several, the one that stayed is named with its reason.
    EXPECT_EQ(reason, "report " + std::to_string(stuck) + ": its file " + File(stuck).string() +
                          " cannot be removed (Operation not permitted); the report stays listed");
    EXPECT_EQ(IndexIds(), std::vector<SCA_ULONG>{stuck});
    Restart();
    EXPECT_EQ(IndexIds(), std::vector<SCA_ULONG>{stuck});
    ASSERT_TRUE(SetImmutableFd(fd, false));
    close(fd);
    EXPECT_EQ(m_manager->DeleteReport(0, stuck, 1, &reason), 1) << reason;
    EXPECT_TRUE(IndexIds().empty());
    EXPECT_TRUE(FileIds().empty());
}

TEST_F(DupReportManagerTest, DeleteRemovesOnlyTheIdsNameAndNeverFollowsALink)
{
    Add("a");
    fs::path outside = WriteFile("outside/keep.bkr", "precious");
    fs::create_symlink(outside, File(7));
    EXPECT_EQ(m_manager->DeleteReport(0, 7, 1), 1); // not indexed: the name still goes
    EXPECT_FALSE(fs::exists(fs::symlink_status(File(7))));
    EXPECT_EQ(ReadFile(outside), "precious");

    // A file not indexed is deleted too; the indexed report stays.
    WriteFile(fs::relative(File(8), Root()).string(), "x");
    EXPECT_EQ(m_manager->DeleteReport(0, 8, 1), 1);
    EXPECT_FALSE(fs::exists(File(8)));
    EXPECT_EQ(IndexIds(), std::vector<SCA_ULONG>{0});

    ReportCatcher catcher;
    EXPECT_EQ(m_manager->DeleteReport(2, 0, 1), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportManager::DeleteReport: invalid reports mode - 2"));
}

// A report listed from a file of another name of its id (a copy put back
// by hand, listed by a start) is deleted with that file: a start after the
// delete never lists it again.
TEST_F(DupReportManagerTest, DeletedReportListedUnderAnotherNameOfItsIdStaysDeleted)
{
    Add("a");
    {
        SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
        Fill(r, "short");
        ASSERT_EQ(r.Save((fs::path(m_dir) / "report_7.bkr").c_str(), nullptr, nullptr), 1);
    }
    Restart();
    ASSERT_EQ(IndexIds(), (std::vector<SCA_ULONG>{0, 7}));
    std::string reason;
    EXPECT_EQ(m_manager->DeleteReport(0, 7, 1, &reason), 1) << reason;
    EXPECT_FALSE(fs::exists(fs::path(m_dir) / "report_7.bkr"));
    Restart();
    EXPECT_EQ(IndexIds(), (std::vector<SCA_ULONG>{0}));
}

// --- Imports. ------------------------------------------------------------

struct ImportCase {
    const char* name;
    // Makes the file to import (in the sandbox at root, reports dir dir) and
    // gives the name handed to ImportReport.
    std::string (*make)(const fs::path& root, const std::string& dir);
};

class DupReportManagerImportTest : public DupReportManagerTest, public testing::WithParamInterface<ImportCase> {};

TEST_P(DupReportManagerImportTest, RefusedAndTheIndexIsUnchanged)
{
    Add("a");
    Add("b");
    fs::path index = fs::path(m_dir) / "report_index.bkx";
    std::string indexBefore = ReadFile(index);
    // A readable report outside the directory, the target of the tricks.
    {
        SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
        Fill(r, "outside");
        fs::create_directories(Root() / "elsewhere");
        ASSERT_EQ(r.Save((Root() / "elsewhere" / "report_000009.bkr").c_str(), nullptr, nullptr), 1);
    }
    std::string name = GetParam().make(Root(), m_dir);
    ReportCatcher catcher;
    SCA_ULONG error = 0, id = SCA_NONE;
    EXPECT_EQ(m_manager->ImportReport(0, name.c_str(), &error, &id), 0);
    EXPECT_EQ(error, SCA_DUP_IMPORT_ERR_FILE);
    EXPECT_EQ(id, SCA_NONE);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, name));
    EXPECT_EQ(IndexIds(), (std::vector<SCA_ULONG>{0, 1}));
    EXPECT_EQ(ReadFile(index), indexBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DupReportManagerImportTest,
    testing::Values(
        ImportCase{"SystemFile", [](const fs::path&, const std::string&) { return std::string("/etc/passwd"); }},
        ImportCase{"ParentName", [](const fs::path&, const std::string&) { return std::string("../x"); }},
        ImportCase{"ParentOfTheDirectory",
                   [](const fs::path&, const std::string& dir) { return dir + "/../../elsewhere/report_000009.bkr"; }},
        ImportCase{"OutsideDirectory",
                   [](const fs::path& root, const std::string&) {
                       return (root / "elsewhere" / "report_000009.bkr").string();
                   }},
        ImportCase{"LinkPointingOutside",
                   [](const fs::path& root, const std::string& dir) {
                       fs::create_symlink(root / "elsewhere" / "report_000009.bkr",
                                          fs::path(dir) / "report_000009.bkr");
                       return dir + "/report_000009.bkr";
                   }},
        ImportCase{"NameOutsideThePattern",
                   [](const fs::path& root, const std::string& dir) {
                       fs::copy_file(root / "elsewhere" / "report_000009.bkr", fs::path(dir) / "report_9.bkr.old");
                       return dir + "/report_9.bkr.old";
                   }},
        ImportCase{"AlreadyIndexed",
                   [](const fs::path&, const std::string& dir) { return dir + "/report_000001.bkr"; }},
        ImportCase{"BareNameAlreadyIndexed",
                   [](const fs::path&, const std::string&) { return std::string("report_000000.bkr"); }},
        ImportCase{"Unreadable",
                   [](const fs::path&, const std::string& dir) {
                       std::ofstream(fs::path(dir) / "report_000010.bkr") << "no report";
                       return dir + "/report_000010.bkr";
                   }},
        ImportCase{"Directory",
                   [](const fs::path&, const std::string& dir) {
                       fs::create_directory(fs::path(dir) / "report_000011.bkr");
                       return dir + "/report_000011.bkr";
                   }}),
    [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

TEST_F(DupReportManagerTest, ImportTakesTheNextIdAndItsName)
{
    Add("a");
    {
        SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
        Fill(r, "uploaded");
        ASSERT_EQ(r.Save((fs::path(m_dir) / "report_000042.bkr").c_str(), nullptr, nullptr), 1);
    }
    std::string bytes = ReadFile(fs::path(m_dir) / "report_000042.bkr");
    SCA_ULONG error = 1, id = SCA_NONE;
    ASSERT_EQ(m_manager->ImportReport(0, "report_000042.bkr", &error, &id), 1);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(fs::exists(fs::path(m_dir) / "report_000042.bkr"));
    EXPECT_EQ(ReadFile(File(1)), bytes);
    SCA_DupReportInfo info;
    ASSERT_EQ(m_manager->GetReportInfo(0, 1, &info), 1);
    EXPECT_EQ(std::string(info.GetFileName()), File(1).string());
    EXPECT_STREQ(info.GetLabel(), "uploaded");
    EXPECT_EQ(info.GetCommandId(), SCA_NONE);
    Restart();
    EXPECT_EQ(IndexIds(), (std::vector<SCA_ULONG>{0, 1}));
}

// --- Cache. ----------------------------------------------------------------

TEST_F(DupReportManagerTest, CacheKeepsTheTwoUsedLastAndHeldReportsOutliveEviction)
{
    for (int i = 0; i < 8; ++i)
        Add("r" + std::to_string(i));
    SCA_DupReportRef five, six, seven, again;
    ASSERT_EQ(m_manager->GetReport(0, 5, &five), 1);
    ASSERT_EQ(m_manager->GetReport(0, 6, &six), 1);
    ASSERT_EQ(m_manager->GetReport(0, 7, &seven), 1);
    SCA_DupReportRef hit;
    ASSERT_EQ(m_manager->GetReport(0, 6, &hit), 1);
    EXPECT_EQ(hit, six);
    ASSERT_EQ(m_manager->GetReport(0, 5, &again), 1); // evicted: loaded anew
    EXPECT_NE(again, five);
    EXPECT_STREQ(five->GetLabel(), "r5"); // the evicted one is still whole
    // 6 was used after 7 was loaded, so 7 made room for 5.
    ASSERT_EQ(m_manager->GetReport(0, 6, &hit), 1);
    EXPECT_EQ(hit, six);
    ASSERT_EQ(m_manager->GetReport(0, 7, &hit), 1);
    EXPECT_NE(hit, seven);

    ASSERT_EQ(m_manager->DeleteReport(0, 7, 1), 1);
    EXPECT_STREQ(seven->GetLabel(), "r7");
    ReportCatcher catcher;
    EXPECT_EQ(m_manager->GetReport(0, 7, &hit), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportManager::GetReport: Invalid report ID - 7"));
    EXPECT_EQ(m_manager->GetReport(3, 1, &hit), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportManager::GetReport: invalid reports mode - 3"));
}

// --- Threads. --------------------------------------------------------------

TEST_F(DupReportManagerTest, ThreadsFetchListAndDeleteWhileOthersAdd)
{
    m_user->SetMaxReportsInDatabase(6);
    for (int i = 0; i < 4; ++i)
        Add("seed" + std::to_string(i));
    std::atomic<bool> stop{false};
    std::atomic<int> fetched{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < 15; ++i) {
                SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
                Fill(r, "w" + std::to_string(w) + "_" + std::to_string(i));
                SCA_ULONG id = SCA_NONE;
                EXPECT_EQ(m_manager->AddReport(nullptr, &r, &id, nullptr), 1);
                if (i % 4 == 3)
                    m_manager->DeleteReport(0, id > 2 ? id - 2 : 0, 1);
            }
        });
    }
    for (int f = 0; f < 3; ++f) {
        threads.emplace_back([&, f] {
            SCA_ULONG n = static_cast<SCA_ULONG>(f);
            while (!stop.load()) {
                SCA_ULONG id = n++ % 34;
                SCA_DupReportRef report;
                if (m_manager->GetReport(0, id, &report)) {
                    // The report stays whole while held, whatever the others do.
                    EXPECT_EQ(report->GetDupSetCount(), 1u);
                    ++fetched;
                }
                if (n % 3 == 0)
                    m_manager->UnloadReport(0, id);
                SCA_DupReportDisplayRef display;
                if (n % 5 == 0 && m_manager->GetReportDisplay(id, &display))
                    display->SetFilterActive(static_cast<int>(n & 1));
                if (n % 7 == 0)
                    m_manager->DeleteReportDisplay(id);
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop.load()) {
            SCA_ConfigObj wire("Index");
            SCA_ULONG status = 0;
            EXPECT_EQ(m_manager->SerializeIndex(0, &wire, &status), 1);
            SCA_ConfigObj values("Values");
            EXPECT_EQ(m_manager->FillFilterValues(0, SCA_DUP_COLUMN_LABEL, &values, 1), 1);
            SCA_DupReportInfo copy;
            m_manager->GetReportInfo(0, 5, &copy);
        }
    });
    threads[0].join();
    threads[1].join();
    stop = true;
    for (std::size_t i = 2; i < threads.size(); ++i)
        threads[i].join();

    std::vector<SCA_ULONG> ids = IndexIds();
    EXPECT_LE(ids.size(), 6u);
    EXPECT_EQ(std::set<SCA_ULONG>(ids.begin(), ids.end()), FileIds());
    Restart();
    EXPECT_EQ(IndexIds(), ids);
    EXPECT_GT(fetched.load(), 0);
}

} // namespace

namespace {

// --- Display states. ---------------------------------------------------------

TEST_F(DupReportManagerTest, ADisplayStateServesOneThreadAtATime)
{
    SCA_DupReportDisplayRef held;
    ASSERT_EQ(m_manager->GetReportDisplay(4, &held), 1);
    std::atomic<bool> got{false};
    std::thread other([&] {
        SCA_DupReportDisplayRef mine;
        EXPECT_EQ(m_manager->GetReportDisplay(4, &mine), 1);
        got = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    held->SetFilterMode(7);
    EXPECT_EQ(m_manager->DeleteReportDisplay(4), 1); // held: freed only when let go
    EXPECT_EQ(held->GetReportId(), 4u);
    held.reset();
    other.join();
    EXPECT_TRUE(got.load());
}

} // namespace
