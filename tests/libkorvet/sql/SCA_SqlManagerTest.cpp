// The report database on real SQLite (ODBC driver) and PostgreSQL databases.
#include "LoopbackPort.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportInfo.h"
#include "SCA_SqlReportList.h"
#include "SCA_SqlReporter.h"
#include "SCA_UserList.h"
#include "SPP_PathHash.h"
#include "SqlTestDb.h"
#include "TestSandbox.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace pelmr_test;

namespace {

// Texts that break SQL built by splicing, and texts longer than any
// statement or column buffer.
std::vector<std::string> HostileTexts()
{
    // The long entries are 4000, 3003 and 5002 bytes. The last of these ends in a two-byte
    // character, so a store that counts characters as bytes, or cuts at a fixed length, gives back
    // a different text.
    return {
        "plain",
        "O'Brien's \"quoted\" file",
        "'); DROP TABLE rp_reports;--",
        "x'; DELETE FROM rp_state; SELECT '",
        "line one\nline two\r\nline three",
        "back\\slash and %s %d %n",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
        std::string(4000, 'n'),
        std::string(3000, '\'') + "end",
        std::string(5000, 'x') + "\xc3\xa9",
        "",
    };
}

// Each test runs once for each database kind, "sqlite" or "postgresql", against its own newly
// opened test database with a connected manager. Tests that need a second connection make another
// manager from m_conn.
class SqlManagerTest : public Sandbox, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        // The sandbox comes first because the test database is opened with its root directory. A
        // failed ASSERT here makes GoogleTest skip the test body but still run TearDown.
        Sandbox::SetUp();
        PELMR_OPEN_TEST_DB(m_db, GetParam(), Root().string(), m_conn);
        m_manager = std::make_unique<SCA_SqlManager>(nullptr, nullptr, nullptr);
        char error[4096];
        ASSERT_EQ(m_manager->Connect(m_conn.c_str(), nullptr, nullptr, error, sizeof(error)), 1) << error;
    }

    void TearDown() override
    {
        // Teardown undoes SetUp in reverse: the manager goes before the database it is connected
        // to, and the sandbox directory goes last.
        m_manager.reset();
        m_db.Drop();
        Sandbox::TearDown();
    }

    // Registers and completes a report of type 201 with the given tables
    // made from their templates.
    SCA_ULONG StoreReport(const char* host, const char* signature, const char* date = "2024/05/01",
                          const char* time = "10:11:12")
    {
        SCA_ULONG id = SCA_NONE;
        // EXPECT is used throughout this helper because the ASSERT macros return without a value,
        // which a function returning SCA_ULONG can't do. CreateReport fills in the id that the
        // later steps work with.
        EXPECT_EQ(
            m_manager->CreateReport(201, date, time, host, "user", "title", "label", 3, 300, "desc", signature, &id, 0),
            1);
        // The id goes into each table name, so report 12 gets rp_12_sets, rp_12_files, rp_12_dirs
        // and rp_12_users. The second half of the pair picks the template the columns come from.
        for (const auto& [suffix, schema] : kTables) {
            char table[64];
            EXPECT_EQ(SCA_SqlManager::BuildTableName(id, suffix, table, sizeof(table)), 1);
            EXPECT_EQ(m_manager->CreateTable(table, schema), 1) << table;
        }
        // The state is saved while the report is still open, and CloseReport comes last. A test
        // that wants an unfinished report calls CreateReport itself and leaves CloseReport out.
        SCA_ConfigObj state("DupState");
        state.AddField("FileType", SCA_ULONG(201));
        EXPECT_EQ(m_manager->SaveReportState(&state, id), 1);
        EXPECT_EQ(m_manager->CloseReport(id), 1);
        return id;
    }

    // With all set, the answer is true only when the four tables exist; without it, one table is
    // enough. To show that a report left nothing behind, a test must expect false with all =
    // false, since with all = true a report that had lost just one table would also give false.
    bool TablesOfReportExist(SCA_ULONG id, bool all)
    {
        int found = 0;
        for (const auto& [suffix, schema] : kTables) {
            char table[64];
            SCA_SqlManager::BuildTableName(id, suffix, table, sizeof(table));
            found += m_manager->IsTableExists(table);
        }
        // The 4 is the number of entries in kTables and must change with it.
        return all ? found == 4 : found > 0;
    }

    std::vector<SCA_ULONG> ListedIds()
    {
        std::vector<SCA_SqlReportInfo*> infos;
        // The list hands over heap objects that the caller owns, so each one is deleted once its
        // id is taken. The ids keep the order of the list, and tests compare them with the order
        // in which the reports were made, oldest first.
        EXPECT_EQ(m_manager->GetReportList(201, &infos), 1);
        std::vector<SCA_ULONG> ids;
        for (SCA_SqlReportInfo* info : infos) {
            ids.push_back(info->GetReportId());
            delete info;
        }
        return ids;
    }

    // Pairs of table name suffix and template name, used both to make the tables of a report and
    // to look for them afterwards.
    static constexpr std::pair<const char*, const char*> kTables[] = {
        {"_sets", "DupSets"}, {"_files", "DupFiles"}, {"_dirs", "PathHash"}, {"_users", "UserList"}};

    TestDatabase m_db;
    // Kept after SetUp so that tests can connect further managers to the same database.
    std::string m_conn;
    std::unique_ptr<SCA_SqlManager> m_manager;
};

TEST_P(SqlManagerTest, ConnectNamesTheServerAndMakesTheCatalogue)
{
    SCA_ULONG expected = GetParam() == "sqlite" ? SCA_SQL_SERVER_SQLITE : SCA_SQL_SERVER_POSTGRESQL;
    EXPECT_EQ(m_manager->GetServerType(), expected);
    EXPECT_STRNE(m_manager->GetDbmsName(), "");
    EXPECT_STRNE(m_manager->GetDriverName(), "");
    EXPECT_EQ(m_manager->IsTableExists("rp_reports"), 1);
    EXPECT_EQ(m_manager->IsTableExists("rp_state"), 1);
    EXPECT_STREQ(m_manager->GetAutoIncrement(), "");

    // A second manager on the same database finds the catalogue made.
    SCA_SqlManager other(nullptr, nullptr, nullptr);
    char error[512];
    ASSERT_EQ(other.Connect(m_conn.c_str(), nullptr, nullptr, error, sizeof(error)), 1) << error;
}

TEST_P(SqlManagerTest, HostilePathsAndUserNamesComeBackEqual)
{
    ASSERT_EQ(m_manager->CreateTable("rp_7_dirs", "PathHash"), 1);
    ASSERT_EQ(m_manager->CreateTable("rp_7_users", "UserList"), 1);

    SPP_PathHash paths;
    SCA_UserList users;
    for (const std::string& text : HostileTexts()) {
        // The "/data/" prefix keeps the path non-empty even for the empty text. User names are cut
        // to 200 bytes, which splits no multi-byte character: the accented sample is shorter than
        // that, and the long text has only x in its first 200 bytes.
        paths.GetPathId(("/data/" + text).c_str());
        users.AddUser(text.substr(0, 200).c_str(), nullptr);
    }
    // This id is above 2147483647, so it would not survive a column or conversion that takes ids
    // as signed 32-bit numbers.
    paths.AddPath(4000000000u, "/far/id");
    SCA_UserInfo* info = nullptr;
    users.GetUserInfo(SCA_ULONG(1), &info);
    // The largest 32-bit and 64-bit unsigned values. Read as signed numbers both would be -1, so
    // they show whether the full unsigned range is kept on the way in and out.
    info->SetTotalFiles(0xFFFFFFFFu);
    info->SetTotalSpace(0xFFFFFFFFFFFFFFFFull);

    ASSERT_EQ(paths.Serialize(m_manager.get(), "rp_7_dirs"), 1);
    ASSERT_EQ(users.Serialize(m_manager.get(), "rp_7_users"), 1);

    SPP_PathHash pathsBack;
    SCA_UserList usersBack;
    ASSERT_EQ(pathsBack.Deserialize(m_manager.get(), "rp_7_dirs"), 1);
    ASSERT_EQ(usersBack.Deserialize(m_manager.get(), "rp_7_users"), 1);

    // Equal counts together with every original id being found mean that no path was lost and none
    // was added. The ASSERT inside the lambda leaves only that one call, so the remaining paths
    // are still compared.
    ASSERT_EQ(pathsBack.GetPathCount(), paths.GetPathCount());
    paths.ForEachPath([&](SCA_ULONG id, const char* path) {
        ASSERT_NE(pathsBack.GetPath(id), nullptr) << id;
        EXPECT_EQ(std::string(pathsBack.GetPath(id)), std::string(path)) << id;
    });
    ASSERT_EQ(usersBack.Count(), users.Count());
    for (auto& item : users) {
        SCA_UserInfo* back = nullptr;
        ASSERT_EQ(usersBack.GetUserInfo(item.id, &back), 1);
        EXPECT_STREQ(back->GetUserName(), item.element->GetUserName());
        EXPECT_EQ(back->GetTotalFiles(), item.element->GetTotalFiles());
        EXPECT_EQ(back->GetTotalSpace(), item.element->GetTotalSpace());
    }
    // The hostile texts hold DROP TABLE and DELETE statements. That the tables are still there
    // shows the texts were stored as data and not run.
    for (const char* table : {"rp_7_dirs", "rp_7_users", "rp_reports", "rp_state"})
        EXPECT_EQ(m_manager->IsTableExists(table), 1) << table;
}

TEST_P(SqlManagerTest, NumbersAndTimestampsKeepTheirValues)
{
    ASSERT_EQ(m_manager->CreateTable("rp_3_files", "DupFiles"), 1);
    SCA_ULONG st = 0;
    ASSERT_EQ(m_manager->CreateSqlStatement(&st), 1);
    // The insert leaves out fid, which the database fills in itself. Reading back in fid order
    // therefore returns the rows in the order they were inserted.
    ASSERT_EQ(m_manager->PrepareSqlStatement(st, "INSERT INTO rp_3_files ( sid, lid, sel, cdt, mdt, adt, uid, did, "
                                                 "attrs, fname ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? );"),
              1);
    const SCA_UINT64 times[] = {0, SCA_TIME_UNIX_EPOCH, 133600000000000000ull, 133600000019999999ull};
    for (SCA_ULONG i = 0; i < 4; ++i) {
        tagSCA_SQL_TIMESTAMP ts;
        ASSERT_EQ(SCA_AbsTimeToSqlTimestamp(times[i], &ts), 1);
        // The statement is prepared once and its ten parameters are bound anew for each row. The
        // timestamps are bound by address, and ts lives until the execute at the end of the same
        // pass. The sid values run down from 4294967295, beyond the signed 32-bit range.
        m_manager->BindParameter(st, 1, SCA_ULONG(0xFFFFFFFFu - i));
        m_manager->BindParameter(st, 2, i);
        m_manager->BindParameter(st, 3, SCA_ULONG(i & 1));
        m_manager->BindParameter(st, 4, &ts);
        m_manager->BindParameter(st, 5, &ts);
        m_manager->BindParameter(st, 6, &ts);
        m_manager->BindParameter(st, 7, SCA_ULONG(7));
        m_manager->BindParameter(st, 8, SCA_ULONG(8));
        m_manager->BindParameter(st, 9, SCA_ULONG(0x80000001u));
        m_manager->BindParameter(st, 10, "name");
        ASSERT_EQ(m_manager->ExecutePreparedStatement(st), 1) << m_manager->GetLastError();
    }
    ASSERT_EQ(m_manager->ExecuteStatement(st, "SELECT * FROM %s ORDER BY fid;", "rp_3_files"), 1);
    SCA_ULONG sid = 0, lid = 0, attrs = 0;
    tagSCA_SQL_TIMESTAMP mdt = {};
    std::string name;
    // Result columns are counted from 1 in table order, with fid first, so each number is one
    // higher than in the insert: sid is 1 there and 2 here, mdt 5 and 6, attrs 9 and 10, fname 10
    // and 11. A column added to the template before these would shift them.
    m_manager->BindResultColumn(st, 2, &sid);
    m_manager->BindResultColumn(st, 3, &lid);
    m_manager->BindResultColumn(st, 6, &mdt);
    m_manager->BindResultColumn(st, 10, &attrs);
    m_manager->BindResultColumn(st, 11, &name);
    for (SCA_ULONG i = 0; i < 4; ++i) {
        ASSERT_EQ(m_manager->GetNextRowData(st), 1);
        EXPECT_EQ(sid, 0xFFFFFFFFu - i);
        EXPECT_EQ(lid, i);
        EXPECT_EQ(attrs, 0x80000001u);
        EXPECT_EQ(name, "name");
        SCA_UINT64 back = 1;
        ASSERT_EQ(SCA_SqlTimestampToAbsTime(&mdt, &back), 1);
        // Whole seconds are kept; parts of a second are dropped.
        EXPECT_EQ(back, times[i] - times[i] % SCA_TIME_UNITS_PER_SECOND) << i;
    }
    // After the fourth row the next fetch gives 0, which marks the end of the rows.
    EXPECT_EQ(m_manager->GetNextRowData(st), 0);
    EXPECT_EQ(m_manager->DeleteSqlStatement(st), 1);
}

TEST_P(SqlManagerTest, CatalogueDescribesStoredReports)
{
    SCA_ULONG id = SCA_NONE;
    std::string host = "srv'; DROP TABLE rp_reports;--";
    std::string longLabel(1000, 'L');
    // The report carries its moment twice: as date and time texts, which IsReportExists matches
    // below, and as an absolute time in the last argument, which is where the date and time read
    // back through GetReportInfo come from. The total space, 0x123456789, needs more than 32 bits.
    ASSERT_EQ(m_manager->CreateReport(201, "2024/05/01", "10:11:12", host.c_str(), "me", "Title", longLabel.c_str(), 42,
                                      0x123456789ull, "dirs", "sig-1", &id, 133600000000000000ull),
              1);
    SCA_ConfigObj state("DupState");
    state.AddField("FileType", SCA_ULONG(201));
    // InputDir is added twice with the same value on purpose. The tree comparison below holds only
    // if repeated fields are stored as separate entries and not merged by name.
    state.AddField("InputDir", "/a");
    state.AddField("Comment", "it's\nmulti-line");
    state.AddField("InputDir", "/a");
    ASSERT_EQ(m_manager->SaveReportState(&state, id), 1);
    ASSERT_EQ(m_manager->CloseReport(id), 1);

    SCA_SqlReportInfo info;
    ASSERT_EQ(m_manager->GetReportInfo(id, &info), 1);
    EXPECT_EQ(info.GetReportId(), id);
    EXPECT_EQ(info.GetReportType(), 201u);
    EXPECT_EQ(info.GetReportStatus(), 1u);
    EXPECT_EQ(std::string(info.GetHostName()), host);
    EXPECT_STREQ(info.GetUserNameA(), "me");
    // The label is cut to SCA_NAME_SIZE - 1 characters, which leaves room for the terminating
    // zero, and the overlong label does not make CreateReport fail.
    EXPECT_EQ(std::string(info.GetLabel()), longLabel.substr(0, SCA_NAME_SIZE - 1));
    EXPECT_STREQ(info.GetInputSignature(), "sig-1");
    EXPECT_STREQ(info.GetInputDescription(), "dirs");
    EXPECT_EQ(info.GetTotalFiles(), 42u);
    EXPECT_EQ(info.GetTotalSpace(), 0x123456789ull);
    tagSCA_DATE date;
    tagSCA_TIME time;
    SCA_ConvertAbsTime(133600000000000000ull, &date, &time);
    EXPECT_EQ(info.GetDate()->Year, date.Year);
    EXPECT_EQ(info.GetDate()->Day, date.Day);
    EXPECT_EQ(info.GetDate()->DayOfWeek, date.DayOfWeek);
    EXPECT_EQ(info.GetTime()->Hour, time.Hour);
    EXPECT_EQ(info.GetTime()->Second, time.Second);

    SCA_ConfigObj back("DupState");
    ASSERT_EQ(m_manager->LoadReportState(&back, id), 1);
    // Compares the whole loaded tree with the saved one, including the quote and the line break in
    // Comment.
    EXPECT_EQ(back.IsEqualTree(&state), 1);

    SCA_ULONG found = SCA_NONE;
    EXPECT_EQ(m_manager->IsReportExists(201, "2024/05/01", "10:11:12", host.c_str(), &found), 1);
    EXPECT_EQ(found, id);
    // The host has to match in full and the type has to match too: a different name or type 202
    // finds nothing, although date and time are the same.
    EXPECT_EQ(m_manager->IsReportExists(201, "2024/05/01", "10:11:12", "SRV", &found), 0);
    EXPECT_EQ(m_manager->IsReportExists(202, "2024/05/01", "10:11:12", host.c_str(), &found), 0);
}

TEST_P(SqlManagerTest, MissingReportIdsFailCleanly)
{
    // The catcher has to exist before the call whose message it is asked about. The id is free
    // because each test starts with its own database, where nothing has been stored yet.
    ReportCatcher catcher;
    SCA_SqlReportInfo info;
    EXPECT_EQ(m_manager->GetReportInfo(987654, &info), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Invalid report ID - 987654"));
    SCA_ConfigObj state("DupState");
    EXPECT_EQ(m_manager->LoadReportState(&state, 987654), 0);
    EXPECT_EQ(m_manager->DeleteReport(987654), 0);
    EXPECT_EQ(m_manager->IsTableExists("rp_reports"), 1);
}

TEST_P(SqlManagerTest, DeleteRemovesTheReportAndItsTables)
{
    // Both reports have the same host, signature, date and time, so only the id tells them apart.
    // A delete that went by anything else would take both.
    SCA_ULONG keep = StoreReport("h", "s");
    SCA_ULONG gone = StoreReport("h", "s");
    EXPECT_TRUE(TablesOfReportExist(gone, true));
    ASSERT_EQ(m_manager->DeleteReport(gone), 1);
    EXPECT_FALSE(TablesOfReportExist(gone, false));
    EXPECT_TRUE(TablesOfReportExist(keep, true));
    EXPECT_EQ(ListedIds(), std::vector<SCA_ULONG>{keep});
    SCA_ConfigObj state("DupState");
    EXPECT_EQ(m_manager->LoadReportState(&state, gone), 0);
    EXPECT_EQ(m_manager->LoadReportState(&state, keep), 1);
}

TEST_P(SqlManagerTest, FailedSaveLeavesNothingBehind)
{
    SCA_ULONG before = StoreReport("h", "s");
    SCA_ULONG id = SCA_NONE;
    // This report is never closed, so it stands for a save that breaks off halfway: it has a
    // catalogue entry, one of its tables and its state.
    ASSERT_EQ(m_manager->CreateReport(201, "d", "t", "h", "u", "t", "l", 1, 1, "d", "s", &id, 0), 1);
    char sets[64];
    SCA_SqlManager::BuildTableName(id, "_sets", sets, sizeof(sets));
    ASSERT_EQ(m_manager->CreateTable(sets, "DupSets"), 1);
    SCA_ConfigObj state("DupState");
    state.AddField("FileType", SCA_ULONG(201));
    ASSERT_EQ(m_manager->SaveReportState(&state, id), 1);
    {
        ReportCatcher catcher;
        // The same table twice fails like any write of a report can.
        EXPECT_EQ(m_manager->CreateTable(sets, "DupSets"), 0);
    }
    // After a failed statement PostgreSQL rejects further commands until the transaction is rolled
    // back, so the clean-up has to work from that condition as well as from a healthy one.
    EXPECT_EQ(m_manager->CleanupReport(id), 1);

    // The clean-up must also end the transaction; otherwise the save further down would start
    // inside the old one.
    EXPECT_EQ(m_manager->IsInTransaction(), 0);
    EXPECT_FALSE(TablesOfReportExist(id, false));
    EXPECT_EQ(ListedIds(), std::vector<SCA_ULONG>{before});
    EXPECT_EQ(m_manager->LoadReportState(&state, id), 0);
    SCA_SqlReportInfo info;
    ReportCatcher catcher;
    EXPECT_EQ(m_manager->GetReportInfo(id, &info), 0);
    // Later saves still work.
    SCA_ULONG after = StoreReport("h", "s");
    EXPECT_EQ(ListedIds(), (std::vector<SCA_ULONG>{before, after}));
    EXPECT_TRUE(TablesOfReportExist(after, true));
}

// A save whose transaction the server ended (as it does on some errors) may
// see its report id given to another writer before its clean-up runs; the
// clean-up then leaves the other writer's report alone.
TEST_P(SqlManagerTest, CleanupAfterTheTransactionEndedLeavesAnotherWritersReport)
{
    SCA_ULONG failed = SCA_NONE;
    ASSERT_EQ(m_manager->CreateReport(201, "d", "t", "h", "u", "t", "l", 1, 1, "d", "s", &failed, 0), 1);
    char sets[64];
    SCA_SqlManager::BuildTableName(failed, "_sets", sets, sizeof(sets));
    ASSERT_EQ(m_manager->CreateTable(sets, "DupSets"), 1);
    // Stands in for the server ending the transaction: the report and its table are undone, while
    // the test still holds the id it was given.
    ASSERT_EQ(m_manager->RollbackTransaction(), 1);

    std::unique_ptr<SCA_SqlManager> writer = std::make_unique<SCA_SqlManager>(nullptr, nullptr, nullptr);
    char error[512];
    ASSERT_EQ(writer->Connect(m_conn.c_str(), nullptr, nullptr, error, sizeof(error)), 1) << error;
    // StoreReport works through m_manager, so the second manager is swapped in for that one call
    // and then swapped back. The clean-up below thus runs on the manager whose save failed.
    std::swap(writer, m_manager);
    SCA_ULONG other = StoreReport("other", "s");
    std::swap(writer, m_manager);
    if (GetParam() == "sqlite") {
        EXPECT_EQ(other, failed); // the id is free again and taken
    }

    // On SQLite this id now belongs to the other writer's finished report, so a clean-up that
    // deleted by id alone would destroy it. Having nothing left to undo still counts as success.
    EXPECT_EQ(m_manager->CleanupReport(failed), 1);
    EXPECT_EQ(ListedIds(), std::vector<SCA_ULONG>{other});
    EXPECT_TRUE(TablesOfReportExist(other, true));
    SCA_ConfigObj state("DupState");
    EXPECT_EQ(m_manager->LoadReportState(&state, other), 1);
}

// Two writers save at once, one of them failing again and again: every save
// that went through stays whole.
TEST_P(SqlManagerTest, FailingAndSucceedingWritersAtOnce)
{
    const int kRounds = 15;
    std::vector<SCA_ULONG> stored;
    std::thread failing([&] {
        // The thread has its own manager and so its own connection and transaction; m_manager is
        // used by the main thread at the same time.
        SCA_SqlManager writer(nullptr, nullptr, nullptr);
        char error[512];
        ASSERT_EQ(writer.Connect(m_conn.c_str(), nullptr, nullptr, error, sizeof(error)), 1) << error;
        for (int i = 0; i < kRounds; ++i) {
            SCA_ULONG id = SCA_NONE;
            // If no report could be made, there is no id and nothing to clean up, so the round is
            // skipped.
            if (!writer.CreateReport(201, "d", "t", "f", "u", "t", "l", 1, 1, "d", "s", &id, 0))
                continue;
            char sets[64];
            SCA_SqlManager::BuildTableName(id, "_sets", sets, sizeof(sets));
            writer.CreateTable(sets, "DupSets");
            // The same table twice fails like any write of a report can.
            writer.CreateTable(sets, "DupSets");
            // Every report made here is cleaned up within its round, so the list at the end should
            // hold only the reports of the main thread.
            writer.CleanupReport(id);
        }
    });
    {
        ReportCatcher catcher;
        for (int i = 0; i < kRounds; ++i)
            stored.push_back(StoreReport("good", "s"));
        // The join comes before the end of the block, so the catcher outlives the thread and is
        // still there for the messages of its last failing round.
        failing.join();
    }
    // The comparison covers content and order: a missing good report, a leftover of the failing
    // writer or a changed order would each show up.
    EXPECT_EQ(ListedIds(), stored);
    for (SCA_ULONG id : stored)
        EXPECT_TRUE(TablesOfReportExist(id, true)) << id;
}

TEST_P(SqlManagerTest, UnfinishedReportIsNotListed)
{
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(m_manager->CreateReport(201, "d", "t", "h", "u", "t", "l", 1, 1, "d", "s", &id, 0), 1);
    // The second manager connects while the first still has its report open. Both run on this one
    // thread, so a Connect that waited for the first to finish could not succeed.
    SCA_SqlManager reader(nullptr, nullptr, nullptr);
    char error[512];
    ASSERT_EQ(reader.Connect(m_conn.c_str(), nullptr, nullptr, error, sizeof(error)), 1) << error;
    m_manager->CleanupReport(id);
    std::vector<SCA_SqlReportInfo*> infos;
    ASSERT_EQ(reader.GetReportList(SCA_NONE, &infos), 1);
    EXPECT_TRUE(infos.empty());
}

TEST_P(SqlManagerTest, ManageReportsKeepsTheNewestOfOneHostAndInput)
{
    SCA_ULONG a1 = StoreReport("A", "in");
    SCA_ULONG b1 = StoreReport("B", "in");
    SCA_ULONG a2 = StoreReport("A", "in");
    SCA_ULONG a3 = StoreReport("A", "other");
    SCA_ULONG a4 = StoreReport("A", "in");
    // Host A has three reports with input "in": a1, a2 and a4. Keeping two removes a1, the oldest,
    // with its tables. b1 has another host and a3 another input, so neither is counted or removed.
    ASSERT_EQ(m_manager->ManageReports(201, "A", "in", 2), 1);
    EXPECT_EQ(ListedIds(), (std::vector<SCA_ULONG>{b1, a2, a3, a4}));
    EXPECT_FALSE(TablesOfReportExist(a1, false));
    // Keeping 0 removes the remaining matches, a2 and a4, and still leaves the reports that differ
    // in host or input.
    ASSERT_EQ(m_manager->ManageReports(201, "A", "in", 0), 1);
    EXPECT_EQ(ListedIds(), (std::vector<SCA_ULONG>{b1, a3}));

    SCA_SqlReportList list;
    // Loaded with these arguments, the list runs newest first, with a3 at the head and b1 at the
    // tail, which is the reverse of what ListedIds returns.
    ASSERT_EQ(list.Load(m_manager.get(), 201, 1, 0), 1);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.GetHead()->id, a3);
    EXPECT_EQ(list.GetTail()->element->GetReportId(), b1);
}

TEST_P(SqlManagerTest, UnsafeTableNamesAreRefused)
{
    ReportCatcher catcher;
    EXPECT_EQ(m_manager->CreateTable("x; DROP TABLE rp_reports", "DupSets"), 0);
    EXPECT_EQ(m_manager->CreateTable("rp_1_sets", "NoSuchTemplate"), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Invaid SQL table schema name - NoSuchTemplate"));
    SCA_ULONG st = 0;
    ASSERT_EQ(m_manager->CreateSqlStatement(&st), 1);
    // A table name can't be bound as an SQL parameter, so it is put into the text in place of %s,
    // and the name itself must be checked first. The same statement handle still works for the
    // plain name after the refusal.
    EXPECT_EQ(m_manager->ExecuteStatement(st, "SELECT * FROM %s;", "rp_reports; DROP TABLE rp_state"), 0);
    EXPECT_EQ(m_manager->ExecuteStatement(st, "SELECT * FROM %s;", "rp_reports"), 1);
    SPP_PathHash paths;
    // Serialize refuses the name even though there is not a single path to write.
    EXPECT_EQ(paths.Serialize(m_manager.get(), "rp_state --"), 0);
    EXPECT_EQ(m_manager->IsTableExists("rp_reports"), 1);
    EXPECT_EQ(m_manager->IsTableExists("rp_state"), 1);
}

TEST_P(SqlManagerTest, TransactionRollsBackRows)
{
    // The table is made before the transaction starts, so the rollback takes back only the rows
    // and the table can still be read.
    ASSERT_EQ(m_manager->CreateTable("rp_9_users", "UserList"), 1);
    SCA_UserList users;
    users.AddUser("one", nullptr);
    ASSERT_EQ(m_manager->BeginTransaction(), 1);
    ASSERT_EQ(users.Serialize(m_manager.get(), "rp_9_users"), 1);
    ASSERT_EQ(m_manager->RollbackTransaction(), 1);
    SCA_UserList back;
    ASSERT_EQ(back.Deserialize(m_manager.get(), "rp_9_users"), 1);
    EXPECT_EQ(back.Count(), 0u);
    ASSERT_EQ(m_manager->BeginTransaction(), 1);
    // The same list can be written again because the rollback removed its first copy. This time
    // the commit keeps the row, and the count goes from 0 to 1.
    ASSERT_EQ(users.Serialize(m_manager.get(), "rp_9_users"), 1);
    ASSERT_EQ(m_manager->CommitTransaction(), 1);
    ASSERT_EQ(back.Deserialize(m_manager.get(), "rp_9_users"), 1);
    EXPECT_EQ(back.Count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlManagerTest, testing::Values("sqlite", "postgresql"), SqlKindName);

// These tests make their own managers, since they are about connecting itself and need no test
// database opened beforehand.
class SqlConnectTest : public Sandbox {};

TEST_F(SqlConnectTest, FailedConnectGivesTheCauseButNeverThePassword)
{
    const char* password = "pw-9f3a-secret";
    // Declared outside the loop, so the port is held until the last connection attempt, the one
    // that uses it, is over.
    pelmr_test::RefusingLoopbackPort nobody;
    const std::string unanswered = "Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=" + nobody.Text() + ";Database=x";
    // Three different ways to fail: a driver that is not installed, a data source name that is not
    // configured, and a server address where nobody answers. Each may word its error differently,
    // so each is searched for the password.
    for (const char* source : {"Driver=NoSuchDriver;Database=x", "no_such_data_source", unanswered.c_str()}) {
        ReportCatcher catcher;
        SCA_SqlManager manager(nullptr, nullptr, nullptr);
        // Zeroed first, so that the check for a non-empty error fails if Connect writes nothing
        // into the buffer.
        char error[4096] = {};
        EXPECT_EQ(manager.Connect(source, "user", password, error, sizeof(error)), 0) << source;
        EXPECT_STRNE(error, "") << source;
        EXPECT_EQ(std::string(error).find(password), std::string::npos) << source;
        EXPECT_EQ(std::string(manager.GetLastError()).find(password), std::string::npos);
        // The password must be absent from the messages sent to the log too, not only from the
        // error handed to the caller.
        for (const auto& e : catcher.Entries())
            EXPECT_EQ(e.text.find(password), std::string::npos) << e.text;
        EXPECT_EQ(manager.IsConnected(), 0);
    }
}

TEST_F(SqlConnectTest, EmptyDataSourceIsTheSqliteFileInTheDataRoot)
{
    SCA_SqlManager manager(nullptr, nullptr, nullptr);
    char error[512];
    ASSERT_EQ(manager.Connect("", nullptr, nullptr, error, sizeof(error)), 1) << error;
    EXPECT_EQ(manager.GetServerType(), SCA_SQL_SERVER_SQLITE);
    // The file is there right after Connect, before any report has been stored.
    EXPECT_TRUE(fs::exists(Home() / "reports.db"));
}

TEST(SqlNames, OnlyPlainNamesAreSafe)
{
    // Accepted names consist of ASCII letters, digits and underscores and don't begin with a
    // digit. The refused ones include a trailing line break, which is easily missed when a name is
    // printed.
    for (const char* good : {"rp_1_sets", "rp_reports", "_x", "A9"})
        EXPECT_EQ(SCA_IsSafeSqlName(good), 1) << good;
    for (const char* bad : {"", "1abc", "a b", "a;b", "a'b", "a-b", "a\"", "t\n", "caf\xc3\xa9"})
        EXPECT_EQ(SCA_IsSafeSqlName(bad), 0) << bad;
    // PostgreSQL by default cuts identifiers to 63 bytes, so two longer names could end up meaning
    // the same table. A name of 64 characters is refused.
    EXPECT_EQ(SCA_IsSafeSqlName(std::string(64, 'a').c_str()), 0);
    EXPECT_EQ(SCA_IsSafeSqlName(nullptr), 0);

    char buffer[32];
    EXPECT_EQ(SCA_SqlManager::BuildTableName(12, "_sets", buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "rp_12_sets");
    // An id this large must be printed as unsigned; as a signed 32-bit number it would come out as
    // -2 and put a minus sign into the name.
    EXPECT_EQ(SCA_SqlManager::BuildTableName(4294967294u, "_files", buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "rp_4294967294_files");
    EXPECT_EQ(SCA_SqlManager::BuildTableName(1, "_x; DROP", buffer, sizeof(buffer)), 0);
    // "rp_1_sets" needs 10 bytes with its terminating zero and only 8 are offered. The result is 0
    // and an empty buffer, not a shortened name that could point to another table.
    EXPECT_EQ(SCA_SqlManager::BuildTableName(1, "_sets", buffer, 8), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(SqlReporter, OperationNamesAndStatusClasses)
{
    SCA_SqlReporter reporter(nullptr, nullptr, nullptr, nullptr);
    // Codes 1 to 5 have names of their own. The values just outside that range, 0 and 6, and
    // SCA_NONE fall back to the general word.
    const std::pair<SCA_ULONG, const char*> names[] = {{1, "Delete"},    {2, "Export"},          {3, "Import"},
                                                       {4, "Backup"},    {5, "Restore"},         {0, "Operation"},
                                                       {6, "Operation"}, {SCA_NONE, "Operation"}};
    for (const auto& [code, name] : names) {
        reporter.SetOperation(code);
        EXPECT_STREQ(reporter.GetOperationName(), name) << code;
    }
    // Statuses 1, 10 and 11 map to classes 1, 3 and 4, while the other values tried here, 0, 12
    // and 24, share class 5. One reporter is reused, so each new status must replace the class of
    // the one before.
    const std::pair<SCA_ULONG, SCA_ULONG> classes[] = {{1, 1}, {10, 3}, {11, 4}, {0, 5}, {12, 5}, {24, 5}};
    for (const auto& [status, cls] : classes) {
        reporter.SetProcessStatus(status);
        EXPECT_EQ(reporter.GetRepStatus(), cls) << status;
    }
}

} // namespace
