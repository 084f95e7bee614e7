// The duplicate report in the report database, on real SQLite (ODBC driver)
// and PostgreSQL databases.
#include "SCA_DupFile.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportIndex.h"
#include "SCA_DupSet.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportInfo.h"
#include "SqlTestDb.h"
#include "TestSandbox.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace pelmr_test;

namespace {

// Fill turns each name into one set, where it serves as a file name, a directory component and a
// move target, so the twelve entries give twelve sets. A new entry must hold no NUL, since names
// are passed on with c_str(), and must not contain a slash or be "." or "..", because the load
// refuses such file names. The two 4000-character entries also make paths of 4007 characters, as
// in "/srv/" + name + "/0".
std::vector<std::string> HostileNames()
{
    return {
        "plain.txt",
        "O'Brien's \"report\".doc",
        "'); DROP TABLE x;--",
        "'); DROP TABLE rp_reports;--",
        "line one\nline two\r\n",
        "tab\there %s %n \\ back",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80.txt",
        // Names that are not UTF-8 (Latin-1, a cut sequence, stray bytes),
        // and texts that look like the escapes they are stored with.
        "caf\xe9 d\xe9j\xe0 vu.txt",
        "cut \xe2\x82 \xff\xfe\x80",
        "looks escaped \\xe9 \\x2f \\\\ \\",
        std::string(4000, 'n'),
        std::string(2000, '\'') + std::string(2000, 'q'),
    };
}

// Whole seconds of a time, as the database keeps them.
SCA_UINT64 Seconds(SCA_UINT64 t)
{
    // The remainder is the part below a whole second, so subtracting it always cuts down to the
    // earlier second and never rounds up. A time already on a second, zero included, stays as it
    // is.
    return t - t % SCA_TIME_UNITS_PER_SECOND;
}

// Each test gets its own database of the kind named by the parameter and one connected manager.
// The helpers split the work: Fill builds the reference report, ExpectEqualContent checks a loaded
// copy against it, and StoredIds asks the database itself which reports it holds.
class DupReportSqlTest : public Sandbox, public testing::WithParamInterface<std::string> {
protected:
    // The sandbox has to exist first, because the test database is opened with its root directory.
    // Opening the database also fills m_conn, which the connect below needs.
    void SetUp() override
    {
        Sandbox::SetUp();
        PELMR_OPEN_TEST_DB(m_db, GetParam(), Root().string(), m_conn);
        m_manager = std::make_unique<SCA_SqlManager>(nullptr, nullptr, nullptr);
        char error[4096];
        ASSERT_EQ(m_manager->Connect(m_conn.c_str(), nullptr, nullptr, error, sizeof(error)), 1) << error;
    }

    // This undoes SetUp in reverse: the manager goes before the database it is connected to is
    // dropped, and the sandbox directory goes last. Resetting the manager is harmless when SetUp
    // stopped before making one.
    void TearDown() override
    {
        m_manager.reset();
        m_db.Drop();
        Sandbox::TearDown();
    }

    // A report of one set per hostile name (three files each, the hostile
    // name among them), every other set with an original and a move action.
    static void Fill(SCA_DupReport& r)
    {
        // The header texts carry their own trouble: a DROP TABLE aimed at rp_state, a line break
        // in the label, and lone 0xe9 bytes in the title and description that are not valid UTF-8.
        r.SetHostName("host'; DROP TABLE rp_state;--");
        r.SetUserName("O'Neil");
        r.SetLabel("label\nwith line");
        r.SetReportTitle("Title \"quoted\" \xe9t\xe9");
        r.SetInputDescription("/data/caf\xe9, /other");
        r.SetInputSignature("sig'1");
        r.SetDate("2024/05/01");
        r.SetTime("10:11:12");
        r.SetAbsTime(133600000012345678ull);
        r.SetComment("it's a comment");
        // Users are numbered in the order they are added, from 0, so "Mc'Owner" is user 1; another
        // test rewrites its row by that number. The third user owns no file, since files use i %
        // 2, yet it has to come back with the list.
        r.GetUserList()->AddUser("root", nullptr);
        r.GetUserList()->AddUser("Mc'Owner", nullptr);
        r.GetUserList()->AddUser("j\xfcrgen", nullptr);
        SCA_ULONG n = 0;
        for (const std::string& name : HostileNames()) {
            SCA_DupSet* set = nullptr;
            ASSERT_EQ(r.AddSet(&set), 1);
            // The counter n makes each set's size different, so mixed-up sets show in the
            // comparison: the set with n = 2 has files of 1002 bytes and a disk space of 3006 for
            // its three files.
            set->SetFileSize(1000 + n);
            set->SetDiskSpace(3 * (1000 + n));
            set->SetSignature("ABCDEF");
            for (SCA_ULONG i = 0; i < 3; ++i) {
                SCA_DupFile* f = nullptr;
                ASSERT_EQ(set->AddFile(SCA_NONE, &f), 1);
                // Only the middle file takes the hostile name; its neighbours are "f0" and "f2".
                // The temporary string behind the second c_str() lives until the end of the
                // statement, so the pointer is valid during the call.
                f->SetName(i == 1 ? name.c_str() : ("f" + std::to_string(i)).c_str());
                // The index at the end gives each of the three files its own directory, so the
                // path table holds three paths per name and every hostile name also passes through
                // the path column.
                f->SetPathId(r.GetPathHash()->GetPathId(("/srv/" + name + "/" + std::to_string(i)).c_str()));
                f->SetUserId(i % 2);
                f->SetSelected(i == 2);
                // The attributes differ per file (0x20, 0x21, 0x22), so files that come back in
                // another order or with swapped values are noticed.
                f->SetAttributes(0x20 | i);
                f->SetFileSize(1000 + n);
                // The times carry parts below a second on purpose. The database drops them, and
                // the comparison has to cut the reference times in the same way before they can
                // match.
                f->SetCreationDate(133500000000000000ull + n * 1234567ull);
                f->SetModificationDate(133600000000000000ull + n * 7654321ull + i);
                f->SetAccessDate(133700000000000001ull);
                r.AddTotalFiles();
            }
            // Sets with an even n get an original and an action, odd ones get neither, so both
            // forms of a stored set are covered. The head's successor is file 1, the one with the
            // hostile name, and the move target repeats that name behind "/move/to/".
            if (n % 2 == 0) {
                set->SetOriginalFile(set->GetFileList()->GetHead()->next->element);
                set->SetActionType(3);
                set->SetActionValue(("/move/to/" + name).c_str());
            }
            // The report's totals are kept by hand and must match the sets: two of three files
            // count as duplicates, so twelve sets give 36 total files, 24 duplicate files and a
            // disk space of 2 * (12000 + 66) = 24132.
            r.AddDupSets();
            r.AddDupFiles();
            r.AddDupFiles();
            r.AddDiskSpace(2 * (1000 + n));
            ++n;
        }
        // This runs after the loop, when every file has its selected flag; one file per set, the
        // third, is selected.
        r.UpdateSelectedCounters();
    }

    // The two arguments are not interchangeable: a is the reference and b the report loaded from
    // the database. Only b is expected to have empty set signatures and times in whole seconds, so
    // swapping them makes the check fail for a filled report.
    static void ExpectEqualContent(SCA_DupReport& a, SCA_DupReport& b)
    {
        EXPECT_STREQ(b.GetHostName(), a.GetHostName());
        EXPECT_STREQ(b.GetUserNameA(), a.GetUserNameA());
        EXPECT_STREQ(b.GetLabel(), a.GetLabel());
        EXPECT_STREQ(b.GetReportTitle(), a.GetReportTitle());
        EXPECT_STREQ(b.GetInputSignature(), a.GetInputSignature());
        EXPECT_STREQ(b.GetInputDescription(), a.GetInputDescription());
        EXPECT_STREQ(b.GetComment(), a.GetComment());
        EXPECT_EQ(b.GetTotalFiles(), a.GetTotalFiles());
        EXPECT_EQ(b.GetDupFiles(), a.GetDupFiles());
        EXPECT_EQ(b.GetDiskSpace(), a.GetDiskSpace());
        EXPECT_EQ(b.GetSelectedFiles(), a.GetSelectedFiles());

        // With the counts equal, finding each path of a under the same id in b shows that b has no
        // extra paths either. Files refer to paths by id, so the ids must survive along with the
        // texts.
        ASSERT_EQ(b.GetPathHash()->GetPathCount(), a.GetPathHash()->GetPathCount());
        a.GetPathHash()->ForEachPath([&](SCA_ULONG id, const char* path) {
            // A std::string must not be built from a null pointer, so a missing id is caught
            // first. The assertion leaves only the lambda, and the walk goes on with the next
            // path.
            ASSERT_NE(b.GetPathHash()->GetPath(id), nullptr);
            EXPECT_EQ(std::string(b.GetPathHash()->GetPath(id)), std::string(path));
        });
        ASSERT_EQ(b.GetUserList()->Count(), a.GetUserList()->Count());
        for (auto& item : *a.GetUserList())
            EXPECT_STREQ(b.GetUserList()->GetUserName(item.id), item.element->GetUserName());

        // The loop below ends with a's list and steps through b's without a check of its own, so
        // the equal count is what keeps sb from being null inside it.
        ASSERT_EQ(b.GetSetList()->Count(), a.GetSetList()->Count());
        SCA_ULONG expectId = 0;
        auto* sb = b.GetSetList()->GetHead();
        for (auto* sa = a.GetSetList()->GetHead(); sa; sa = sa->next, sb = sb->next, ++expectId) {
            SCA_DupSet* x = sa->element;
            SCA_DupSet* y = sb->element;
            // Loaded sets are numbered by their place in the list: 0 for the first, then 1, 2 and
            // so on without gaps.
            EXPECT_EQ(y->GetSetId(), expectId);
            EXPECT_EQ(y->GetFileSize(), x->GetFileSize());
            EXPECT_EQ(y->GetDiskSpace(), x->GetDiskSpace());
            // Set signatures do not come back from the database: Fill gives each set "ABCDEF", and
            // the loaded set has an empty text.
            EXPECT_STREQ(y->GetSignature(), "");
            EXPECT_EQ(y->GetActionType(), x->GetActionType());
            EXPECT_EQ(std::string(y->GetActionValue()), std::string(x->GetActionValue()));
            // The originals are compared by file id because the pointers belong to two separate
            // reports. Without an original, both the pointer and the id must say so: null and
            // SCA_NONE.
            if (x->GetOriginalFile()) {
                ASSERT_NE(y->GetOriginalFile(), nullptr);
                EXPECT_EQ(y->GetOriginalFile()->GetFileId(), x->GetOriginalFile()->GetFileId());
            } else {
                EXPECT_EQ(y->GetOriginalFile(), nullptr);
                EXPECT_EQ(y->GetOriginalFileId(), SCA_NONE);
            }
            // As with the sets, the equal count lets the loop follow b's files without checking fb
            // for null.
            ASSERT_EQ(y->GetFileCount(), x->GetFileCount());
            auto* fb = y->GetFileList()->GetHead();
            for (auto* fa = x->GetFileList()->GetHead(); fa; fa = fa->next, fb = fb->next) {
                SCA_DupFile* f = fa->element;
                SCA_DupFile* g = fb->element;
                EXPECT_EQ(fb->id, fa->id);
                EXPECT_EQ(std::string(g->GetName() ? g->GetName() : ""), std::string(f->GetName()));
                EXPECT_EQ(g->GetPathId(), f->GetPathId());
                EXPECT_EQ(g->GetUserId(), f->GetUserId());
                EXPECT_EQ(g->GetSelected(), f->GetSelected());
                EXPECT_EQ(g->GetAttributes(), f->GetAttributes());
                // The expected size is that of the set, not of the single file, since all files of
                // a duplicate set are of one size.
                EXPECT_EQ(g->GetFileSize(), x->GetFileSize());
                EXPECT_EQ(g->GetCreationDate(), Seconds(f->GetCreationDate()));
                EXPECT_EQ(g->GetModificationDate(), Seconds(f->GetModificationDate()));
                EXPECT_EQ(g->GetAccessDate(), Seconds(f->GetAccessDate()));
            }
        }
    }

    // The list call hands out heap objects that the caller has to delete, so each is freed once
    // its id is taken. A failed call is noted with EXPECT, as ASSERT cannot be used in a function
    // that returns a value; the result is then whatever was listed.
    std::vector<SCA_ULONG> StoredIds()
    {
        std::vector<SCA_SqlReportInfo*> infos;
        EXPECT_EQ(m_manager->GetReportList(SCA_NONE, &infos), 1);
        std::vector<SCA_ULONG> ids;
        for (auto* info : infos) {
            ids.push_back(info->GetReportId());
            delete info;
        }
        return ids;
    }

    TestDatabase m_db;
    std::string m_conn;
    std::unique_ptr<SCA_SqlManager> m_manager;
};

// The reference report is compared with three loads: a fresh one from the database, one from a
// file, and a second database load over the same object. A load that added to the old content
// would double the sets and fail the count check.
TEST_P(DupReportSqlTest, HostileReportComesBackEqualAndEveryTableRemains)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    Fill(report);
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(report.Save(m_manager.get(), nullptr, &id), 1);
    EXPECT_NE(id, SCA_NONE);
    EXPECT_EQ(report.IsSaved(), 1);
    // After a successful save the progress counter has reached the full number of files, 36 here,
    // not just the duplicates.
    EXPECT_EQ(report.GetProcessedFiles(), report.GetTotalFiles());

    SCA_DupReport back(nullptr, nullptr, nullptr);
    ASSERT_EQ(back.Load(m_manager.get(), nullptr, id), 1);
    EXPECT_EQ(back.IsLoaded(), 1);
    ExpectEqualContent(report, back);
    // The same report through a file: what the database gives back is what
    // the file does, byte for byte.
    SCA_ULONG error = 0;
    const std::string file = Path("same.bkr").string();
    ASSERT_EQ(report.Save(file.c_str(), nullptr, &error), 1) << error;
    SCA_DupReport fromFile(nullptr, nullptr, nullptr);
    ASSERT_EQ(fromFile.Load(file.c_str(), nullptr, 1, &error), 1) << error;
    // With the file's report as the reference, path, user and file ids must agree between the two
    // forms as well as the texts.
    ExpectEqualContent(fromFile, back);

    // Loading again over a loaded report replaces its content.
    ASSERT_EQ(back.Load(m_manager.get(), nullptr, id), 1);
    ExpectEqualContent(report, back);

    SCA_SqlReportInfo info;
    ASSERT_EQ(m_manager->GetReportInfo(id, &info), 1);
    EXPECT_EQ(info.GetReportType(), 201u);
    EXPECT_STREQ(info.GetHostName(), report.GetHostName());
    // The total in the report row is the number of duplicate files, 24 for this report, and not
    // the 36 files the report itself counts as its total.
    EXPECT_EQ(info.GetTotalFiles(), report.GetDupFiles());
    SCA_ULONG found = SCA_NONE;
    // The lookup has to find the row by the hostile host name, so the quotes in it must survive in
    // a query condition as well as in an insert.
    EXPECT_EQ(m_manager->IsReportExists(201, "2024/05/01", "10:11:12", report.GetHostName(), &found), 1);
    EXPECT_EQ(found, id);

    // A report owns four tables named after its id, while rp_reports and rp_state are shared by
    // all reports. The stored texts contain DROP TABLE statements for both shared tables, so their
    // presence shows that the texts were kept as data and not run.
    for (const char* suffix : {"_sets", "_files", "_dirs", "_users"}) {
        char table[64];
        SCA_SqlManager::BuildTableName(id, suffix, table, sizeof(table));
        EXPECT_EQ(m_manager->IsTableExists(table), 1) << table;
    }
    for (const char* table : {"rp_reports", "rp_state"})
        EXPECT_EQ(m_manager->IsTableExists(table), 1) << table;
}

// A report stored before names were kept escaped (no "NameForm" in its
// state) holds its texts as they are: they are read as they are, a
// backslash or a text that looks like an escape included.
TEST_P(DupReportSqlTest, RowsWithoutTheNameFormAreReadAsTheyAre)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    Fill(report);
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(report.Save(m_manager.get(), nullptr, &id), 1);
    char files[64], dirs[64], users[64];
    SCA_SqlManager::BuildTableName(id, "_files", files, sizeof(files));
    SCA_SqlManager::BuildTableName(id, "_dirs", dirs, sizeof(dirs));
    SCA_SqlManager::BuildTableName(id, "_users", users, sizeof(users));
    // The doubled backslashes of the source make plain characters: the name holds a backslash
    // followed by "xe9", four characters in all. Undoing escapes would shrink them to one byte,
    // and the final comparison would fail.
    const std::string oldName = "old \\xe9 \\\\ caf\xc3\xa9.txt";
    const std::string oldPath = "/old/\\x2f\\";
    const std::string oldHost = "host \\xff";
    // Every statement run here gets two parameters in a fixed order, the text first and the report
    // id second. Updates of the report's own tables do not need the id, so they take it up with
    // "AND ? > 0", which is true for a stored report.
    auto run = [&](const std::string& text, const std::string& value) {
        SCA_ULONG st = 0;
        ASSERT_EQ(m_manager->CreateSqlStatement(&st), 1);
        m_manager->BindParameter(st, 1, value.c_str());
        m_manager->BindParameter(st, 2, id);
        EXPECT_EQ(m_manager->ExecuteSqlStatement(st, text.c_str()), 1) << m_manager->GetLastError();
        m_manager->DeleteSqlStatement(st);
    };
    // Removing this one state row is what makes the report count as an old one; the rows rewritten
    // below are then read without undoing escapes.
    run("DELETE FROM rp_state WHERE fname = ? AND rid = ?;", "NameForm");
    // The lowest fid belongs to the first file of the first set, "f0", which is the one checked
    // after the load. The lowest did likewise belongs to that file's directory,
    // "/srv/plain.txt/0".
    run("UPDATE " + std::string(files) + " SET fname = ? WHERE fid = ( SELECT MIN(fid) FROM " + files + " ) AND ? > 0;",
        oldName);
    run("UPDATE " + std::string(dirs) + " SET path = ? WHERE did = ( SELECT MIN(did) FROM " + dirs + " ) AND ? > 0;",
        oldPath);
    run("UPDATE " + std::string(users) + " SET uname = ? WHERE uid = 1 AND ? > 0;", "Mc\\Owner");
    run("UPDATE rp_reports SET hostname = ? WHERE id = ?;", oldHost);

    SCA_SqlReportInfo info;
    ASSERT_EQ(m_manager->GetReportInfo(id, &info), 1);
    EXPECT_EQ(std::string(info.GetHostName()), oldHost);
    // This text was not rewritten, so it shows the stored form: Save wrote the single byte 0xe9 as
    // the four characters \xe9, and without the state row they come back as they are.
    EXPECT_EQ(std::string(info.GetInputDescription()), "/data/caf\\xe9, /other");
    SCA_DupReport back(nullptr, nullptr, nullptr);
    ASSERT_EQ(back.Load(m_manager.get(), nullptr, id), 1);
    const SCA_DupFile* first = back.GetSetList()->GetHead()->element->GetFileList()->GetHead()->element;
    EXPECT_EQ(std::string(first->GetName()), oldName);
    EXPECT_EQ(std::string(back.GetPathHash()->GetPath(first->GetPathId())), oldPath);
    EXPECT_STREQ(back.GetUserList()->GetUserName(1), "Mc\\Owner");
}

// A data source given by its name, as a user sets one up, keeps what is
// saved to it: the report is there after the connection has closed, in the
// database the data source names.
TEST_P(DupReportSqlTest, DataSourceGivenByNameKeepsTheReport)
{
    // Declared before the managers that connect by this name, the data source is destroyed after
    // them and stays registered for both connections.
    NamedDataSource source("pelmr_reports", m_conn, Root().string());
    SCA_DupReport report(nullptr, nullptr, nullptr);
    Fill(report);
    SCA_ULONG id = SCA_NONE;
    {
        SCA_SqlManager byName(nullptr, nullptr, nullptr);
        char error[4096];
        ASSERT_EQ(byName.Connect("pelmr_reports", nullptr, nullptr, error, sizeof(error)), 1) << error;
        ASSERT_EQ(report.Save(&byName, nullptr, &id), 1);
        // The first connection is closed before the second one opens, so the report read back
        // cannot come from anything still held by the saving manager.
        byName.Disconnect();
    }
    SCA_SqlManager again(nullptr, nullptr, nullptr);
    char error[4096];
    ASSERT_EQ(again.Connect("pelmr_reports", nullptr, nullptr, error, sizeof(error)), 1) << error;
    SCA_DupReport back(nullptr, nullptr, nullptr);
    ASSERT_EQ(back.Load(&again, nullptr, id), 1);
    ExpectEqualContent(report, back);
    // StoredIds uses the fixture's manager, which connected with the full connection string.
    // Seeing the report there shows that the name leads to the same database.
    EXPECT_EQ(StoredIds(), std::vector<SCA_ULONG>{id});
}

// The index's database list filled from rows as its database load does.
struct SqlIndex : SCA_DupReportIndex {
    SqlIndex() : SCA_DupReportIndex(nullptr, nullptr, nullptr) {}
    using SCA_DupReportIndex::AddSqlReportInfo;
};

// A stopped or failed search's report, or one that completed with errors,
// in the database is marked in the report index, as a file report is; a
// report whose stored state lacks the status (written before it was read
// back) counts as complete.
TEST_P(DupReportSqlTest, StoredSearchStatusMarksPartialReports)
{
    // A null mark stands for a complete report. With dropStatus the status row is deleted after
    // the save, so the stored report no longer says how its search ended.
    struct Case {
        SCA_ULONG status;
        bool dropStatus;
        const char* mark;
    };
    const Case cases[] = {
        {SCA_STATUS_COMPLETED, false, nullptr},
        {SCA_STATUS_CANCELED, false, "Partial - Search Stopped"},
        {SCA_STATUS_ABORTED, false, "Partial - Search Failed"},
        {SCA_STATUS_COMPLETED_ERRORS, false, "Completed With Errors"},
        {SCA_STATUS_CANCELED, true, nullptr},
    };
    SqlIndex index;
    std::vector<SCA_ULONG> ids;
    for (const Case& c : cases) {
        SCA_DupReport report(nullptr, nullptr, nullptr);
        Fill(report);
        report.SetProcessStatus(c.status);
        SCA_ULONG id = SCA_NONE;
        ASSERT_EQ(report.Save(m_manager.get(), nullptr, &id), 1);
        ids.push_back(id);
        if (c.dropStatus) {
            SCA_ULONG st = SCA_NONE;
            ASSERT_EQ(m_manager->CreateSqlStatement(&st), 1);
            m_manager->BindParameter(st, 1, id);
            EXPECT_EQ(
                m_manager->ExecuteSqlStatement(st, "DELETE FROM rp_state WHERE rid = ? AND fname = 'ProcessStatus';"),
                1);
            m_manager->DeleteSqlStatement(st);
        }
        SCA_SqlReportInfo info;
        ASSERT_EQ(m_manager->GetReportInfo(id, &info), 1);
        // A missing status reads as 0. That is why the last case, saved as canceled, ends up
        // without a mark.
        EXPECT_EQ(info.GetProcessStatus(), c.dropStatus ? 0u : c.status);
        ASSERT_EQ(index.AddSqlReportInfo(&info), 1);
    }
    std::vector<SCA_SqlReportInfo*> listed;
    ASSERT_EQ(m_manager->GetReportList(SCA_NONE, &listed), 1);
    // The loop below pairs entry i with case i, so it relies on the list coming in the order the
    // reports were saved as well as on equal counts.
    ASSERT_EQ(listed.size(), std::size(cases));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i]->GetProcessStatus(), cases[i].dropStatus ? 0u : cases[i].status) << i;
        delete listed[i];
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCA_DupReportInfo* info = nullptr;
        // The index is searched by report id instead of by position, so this check does not depend
        // on how the index orders its entries.
        for (auto& item : *index.GetSqlReports())
            if (item.id == ids[i])
                info = item.element;
        ASSERT_NE(info, nullptr) << i;
        const char* mark = info->GetPartialMark();
        // Null marks become empty texts on both sides, as a std::string cannot be built from null,
        // and "no mark" then compares like any other value.
        EXPECT_EQ(mark ? std::string(mark) : std::string(), cases[i].mark ? cases[i].mark : "") << i;
        // Any mark makes the report incomplete, the one for a search that completed with errors
        // included.
        EXPECT_EQ(info->IsComplete(), cases[i].mark ? 0 : 1) << i;
    }
}

// Either lack is enough for a refusal: the first report has a set but a file total of 0, the
// second has a file total of 1 but no set. Each refusal logs the message once, leaves the id
// untouched and stores no row.
TEST_P(DupReportSqlTest, EmptyReportsAreRefused)
{
    ReportCatcher catcher;
    SCA_ULONG id = SCA_NONE;

    SCA_DupReport noFiles(nullptr, nullptr, nullptr);
    SCA_DupSet* set = nullptr;
    noFiles.AddSet(&set);
    EXPECT_EQ(noFiles.Save(m_manager.get(), nullptr, &id), 0);

    SCA_DupReport noSets(nullptr, nullptr, nullptr);
    noSets.AddTotalFiles();
    EXPECT_EQ(noSets.Save(m_manager.get(), nullptr, &id), 0);

    int refusals = 0;
    for (const auto& e : catcher.Entries())
        refusals += e.text.find("SCA_DupReport::Save: unable to save an empty report") != std::string::npos;
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(id, SCA_NONE);
    EXPECT_TRUE(StoredIds().empty());
}

TEST_P(DupReportSqlTest, UnknownReportIdFailsCleanly)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    Fill(report);
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(report.Save(m_manager.get(), nullptr, &id), 1);

    ReportCatcher catcher;
    SCA_DupReport other(nullptr, nullptr, nullptr);
    // The database is new and holds one report, so an id 1000 higher cannot exist. The same object
    // is used again for the valid id below, which a failed load must leave possible.
    EXPECT_EQ(other.Load(m_manager.get(), nullptr, id + 1000), 0);
    EXPECT_EQ(other.IsLoaded(), 0);
    EXPECT_EQ(other.GetDupSetCount(), 0u);
    EXPECT_TRUE(catcher.HasText("Invalid report ID"));
    // The connection is still usable.
    EXPECT_EQ(other.Load(m_manager.get(), nullptr, id), 1);
}

TEST_P(DupReportSqlTest, FailedSaveLeavesNoHalfReport)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    Fill(report);
    // Tables in the way of the directory tables of the next report ids make
    // the save fail after its sets and files tables were made.
    for (SCA_ULONG n = 1; n <= 3; ++n) {
        char table[64];
        SCA_SqlManager::BuildTableName(n, "_dirs", table, sizeof(table));
        // A new database numbers its reports from 1, so these tables, rp_1_dirs to rp_3_dirs,
        // block the next save whichever of the first three ids it takes.
        ASSERT_EQ(m_manager->CreateTable(table, "PathHash"), 1);
    }
    SCA_ULONG id = SCA_NONE;
    {
        ReportCatcher catcher;
        EXPECT_EQ(report.Save(m_manager.get(), nullptr, &id), 0);
    }
    EXPECT_EQ(id, SCA_NONE);
    EXPECT_EQ(report.IsSaved(), 0);
    EXPECT_TRUE(StoredIds().empty());
    // The failed save must end its transaction itself; one left open would take in whatever is
    // done next on this connection. The tables made before the failure and the state of report 1
    // have to be gone too.
    EXPECT_EQ(m_manager->IsInTransaction(), 0);
    EXPECT_EQ(m_manager->IsTableExists("rp_1_sets"), 0);
    EXPECT_EQ(m_manager->IsTableExists("rp_1_files"), 0);
    SCA_ConfigObj state("DupState");
    EXPECT_EQ(m_manager->LoadReportState(&state, 1), 0);

    // The next save goes through and only it is stored.
    for (SCA_ULONG n = 1; n <= 3; ++n) {
        char table[64];
        SCA_SqlManager::BuildTableName(n, "_dirs", table, sizeof(table));
        m_manager->DropTable(table);
    }
    // The same report object is saved again, so a failed save must leave it fit for another try.
    // The id list then holds this report alone.
    ASSERT_EQ(report.Save(m_manager.get(), nullptr, &id), 1);
    EXPECT_EQ(StoredIds(), std::vector<SCA_ULONG>{id});
    SCA_DupReport back(nullptr, nullptr, nullptr);
    ASSERT_EQ(back.Load(m_manager.get(), nullptr, id), 1);
    ExpectEqualContent(report, back);
}

TEST_P(DupReportSqlTest, FileOfUnknownSetStopsTheLoad)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    Fill(report);
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(report.Save(m_manager.get(), nullptr, &id), 1);
    char files[64];
    SCA_SqlManager::BuildTableName(id, "_files", files, sizeof(files));
    SCA_ULONG st = 0;
    ASSERT_EQ(m_manager->CreateSqlStatement(&st), 1);
    // The set ids of the filled report run from 0 to 11, so 777 belongs to none of them. The cast
    // gives the literal the type used for ids when it is bound. The lid is written into the
    // statement, which makes the name parameter 2.
    m_manager->BindParameter(st, 1, SCA_ULONG(777));
    m_manager->BindParameter(st, 2, "stray");
    ASSERT_EQ(m_manager->ExecuteSqlStatement(
                  st, ("INSERT INTO " + std::string(files) + " ( sid, lid, fname ) VALUES ( ?, 0, ? );").c_str()),
              1)
        << m_manager->GetLastError();
    m_manager->DeleteSqlStatement(st);

    ReportCatcher catcher;
    SCA_DupReport back(nullptr, nullptr, nullptr);
    EXPECT_EQ(back.Load(m_manager.get(), nullptr, id), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Invalid dup set id - 777"));
    EXPECT_EQ(back.IsLoaded(), 0);
}

// Rows that name a path outside their directory, or a directory that is not
// absolute, stop the load with the messages of the report file form.
TEST_P(DupReportSqlTest, UnsafePathRowsStopTheLoad)
{
    // The table suffix and the column choose where the bad value goes; the message is the exact
    // error the load has to log for it.
    struct Case {
        const char* table;
        const char* column;
        const char* value;
        const char* message;
    };
    // The third path starts with a slash and is still refused for its ".." steps, so being
    // absolute is not enough. For file names, a slash, ".." and "." are refused alike.
    const Case cases[] = {
        {"_dirs", "path", "../x", "SCA_DupReport::Load: Invalid directory path in report - ../x"},
        {"_dirs", "path", "relative/dir", "SCA_DupReport::Load: Invalid directory path in report - relative/dir"},
        {"_dirs", "path", "/data/../../etc", "SCA_DupReport::Load: Invalid directory path in report - /data/../../etc"},
        {"_files", "fname", "sub/name", "SCA_DupSet::Deserialize: invalid file name in set"},
        {"_files", "fname", "..", "SCA_DupSet::Deserialize: invalid file name in set"},
        {"_files", "fname", ".", "SCA_DupSet::Deserialize: invalid file name in set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.value);
        // Every case saves a new report with an id and tables of its own, so the damaged rows of
        // earlier cases stay in the database without affecting this one.
        SCA_DupReport report(nullptr, nullptr, nullptr);
        Fill(report);
        SCA_ULONG id = SCA_NONE;
        ASSERT_EQ(report.Save(m_manager.get(), nullptr, &id), 1);
        char table[64];
        SCA_SqlManager::BuildTableName(id, c.table, table, sizeof(table));
        SCA_ULONG st = 0;
        ASSERT_EQ(m_manager->CreateSqlStatement(&st), 1);
        m_manager->BindParameter(st, 1, c.value);
        // Building a std::string on one side makes this compare the texts; comparing two char
        // pointers would compare addresses.
        const std::string key = c.table == std::string("_dirs") ? "did" : "fid";
        // For "_dirs" this sets path in the row with the lowest did whose path is not empty. Only
        // the value is bound, because table and column names cannot be statement parameters.
        const std::string update = "UPDATE " + std::string(table) + " SET " + c.column + " = ? WHERE " + key +
                                   " = ( SELECT MIN(" + key + ") FROM " + table + " WHERE " + c.column + " <> '' );";
        ASSERT_EQ(m_manager->ExecuteSqlStatement(st, update.c_str()), 1) << m_manager->GetLastError();
        // An update that matches no row can still succeed, so the row count confirms that exactly
        // one row was damaged before the load is tried.
        EXPECT_EQ(m_manager->GetRowCount(st), 1);
        m_manager->DeleteSqlStatement(st);

        ReportCatcher catcher;
        SCA_DupReport back(nullptr, nullptr, nullptr);
        EXPECT_EQ(back.Load(m_manager.get(), nullptr, id), 0);
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, c.message));
        EXPECT_EQ(back.IsLoaded(), 0);
    }
}

// The report is built with the manager's own steps, in the order create, save state, close,
// because a duplicate report cannot be saved under another type. Row and state both say 202, and
// the load must stop at the type.
TEST_P(DupReportSqlTest, ReportOfAnotherTypeIsNotLoaded)
{
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(m_manager->CreateReport(202, "d", "t", "h", "u", "t", "l", 1, 1, "d", "s", &id, 0), 1);
    SCA_ConfigObj state("State");
    state.AddField("FileType", SCA_ULONG(202));
    ASSERT_EQ(m_manager->SaveReportState(&state, id), 1);
    ASSERT_EQ(m_manager->CloseReport(id), 1);

    ReportCatcher catcher;
    SCA_DupReport back(nullptr, nullptr, nullptr);
    EXPECT_EQ(back.Load(m_manager.get(), nullptr, id), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReport::Load: invalid report type - 202"));
}

// Every test above runs once per database kind; the parameter is the text that SetUp passes on
// when it opens the database.
INSTANTIATE_TEST_SUITE_P(Databases, DupReportSqlTest, testing::Values("sqlite", "postgresql"), SqlKindName);

} // namespace
