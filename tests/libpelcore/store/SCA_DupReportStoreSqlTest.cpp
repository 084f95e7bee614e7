// The report database side of the report store, on real SQLite and
// PostgreSQL databases: the manager's reports mode 1, the database list of
// the index, and the SQL store's per-report steps and operations.
#include "DupConfigFixture.h"
#include "DupReportBuilder.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReporterSql.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportInfo.h"
#include "SqlTestDb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace pelmr_test;

namespace {

// The name mixes a quote, a DROP TABLE, a line break and double quotes, since it has to pass
// through SQL, report files and the serialized index. Fill also uses it as a directory name.
const char* const kHostileHost = "h'; DROP TABLE rp_reports;--\n\"x\"";

class DupReportStoreSqlTest : public DupConfigFixture, public testing::WithParamInterface<std::string> {
protected:
    // The report manager is given only the configuration, so the data source must be set there
    // before it is made and initialized. The separate m_sql connection lets the tests store and
    // check reports without going through the manager.
    void SetUp() override
    {
        DupConfigFixture::SetUp();
        m_user->SetReportsDirectory((Home() / "reports").c_str());
        PELMR_OPEN_TEST_DB(m_db, GetParam(), Root().string(), m_conn);
        m_user->SetEnableOdbc(1);
        m_user->SetOdbcDataSource(m_conn.c_str());
        m_sql = std::make_unique<SCA_SqlManager>(m_product.get(), m_user.get(), nullptr);
        char error[4096];
        ASSERT_EQ(m_sql->Connect(m_conn.c_str(), nullptr, nullptr, error, sizeof(error)), 1) << error;
        m_manager = std::make_unique<SCA_DupReportManager>(m_product.get(), m_user.get(), nullptr);
        ASSERT_EQ(m_manager->Init(), 1);
    }
    // Both users of the database are destroyed before it is dropped, and the base fixture goes
    // last.
    void TearDown() override
    {
        m_manager.reset();
        m_sql.reset();
        m_db.Drop();
        DupConfigFixture::TearDown();
    }

    // A report whose date and time texts are those of its absolute time, as
    // a search writes them.
    void Fill(SCA_DupReport& r, const char* host, SCA_ULONG minute)
    {
        r.SetHostName(host);
        r.SetLabel("label");
        r.SetInputSignature("sig");
        r.SetReportTitle("title");
        // The texts fit their buffers with room to spare: minute 1 gives "05:01:07", eight
        // characters and the terminator. The minute must stay between 0 and 59, and it also goes
        // into the absolute time below, so that the two forms agree.
        char date[16], time[16];
        std::snprintf(date, sizeof(date), "2025/03/04");
        std::snprintf(time, sizeof(time), "05:%.2u:07", minute);
        r.SetDate(date);
        r.SetTime(time);
        SCA_UINT64 abs = 0;
        SCA_CalcAbsTimeEx(2025, 3, 4, 5, minute, 7, &abs);
        r.SetAbsTime(abs);
        // One set of two files explains the counts checked later, one set and two duplicate files.
        // The directory total of 5 is not what these files would give, so a list showing 5 must
        // have read the stored value.
        AddTestSet(r, 10, {{"/d/" + std::string(host), "a"}, {"/d", "b"}});
        r.SetTotalDirs(5);
    }

    // The save goes straight through m_sql, so the manager has to find the report by reading the
    // database. After a failed save the id returned is still SCA_NONE if the save did not set it.
    SCA_ULONG Store(const char* host, SCA_ULONG minute)
    {
        SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
        Fill(r, host, minute);
        SCA_ULONG id = SCA_NONE;
        EXPECT_EQ(r.Save(m_sql.get(), nullptr, &id), 1);
        return id;
    }

    std::string SaveFile(const char* host, SCA_ULONG minute, const std::string& name)
    {
        SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
        Fill(r, host, minute);
        fs::create_directories(Root() / "files");
        std::string path = (Root() / "files" / name).string();
        EXPECT_EQ(r.Save(path.c_str(), nullptr, nullptr), 1);
        return path;
    }

    // This asks the database over m_sql, independently of any list the manager holds. The listed
    // objects belong to the caller and are deleted here; the hosts keep the order of the list.
    std::vector<std::string> StoredHosts()
    {
        std::vector<SCA_SqlReportInfo*> infos;
        EXPECT_EQ(m_sql->GetReportList(SCA_NONE, &infos), 1);
        std::vector<std::string> hosts;
        for (SCA_SqlReportInfo* info : infos) {
            hosts.push_back(info->GetHostName());
            delete info;
        }
        return hosts;
    }

    // The loop polls for at most 3000 * 10 ms, about 30 seconds, so a stuck operation cannot hang
    // the test. It does not report a timeout; callers have to check the status afterwards.
    static void Wait(SCA_SqlReporter& reporter)
    {
        for (int i = 0; i < 3000 && reporter.GetProcessStatus() == SCA_STATUS_RUNNING; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        reporter.Wait(10000);
    }

    TestDatabase m_db;
    std::string m_conn;
    std::unique_ptr<SCA_SqlManager> m_sql;
    std::unique_ptr<SCA_DupReportManager> m_manager;
};

TEST_P(DupReportStoreSqlTest, ManagerLoadsFetchesAndDeletesDatabaseReports)
{
    SCA_ULONG id = Store(kHostileHost, 1);
    SCA_DupReport loaded(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(m_manager->LoadReport(1, id, &loaded, nullptr), 1);
    EXPECT_STREQ(loaded.GetHostName(), kHostileHost);
    EXPECT_EQ(loaded.GetDupSetCount(), 1u);

    SCA_DupReportRef first, second;
    ASSERT_EQ(m_manager->GetReport(1, id, &first), 1);
    ASSERT_EQ(m_manager->GetReport(1, id, &second), 1);
    // Two fetches of one id must give the same report object, not two loaded copies.
    EXPECT_EQ(first, second);

    ASSERT_EQ(m_manager->DeleteReport(1, id, 1), 1);
    EXPECT_TRUE(StoredHosts().empty());
    ReportCatcher catcher;
    // After the delete, the same id must fail to load even though the manager handed the report
    // out before, and a second delete is an error as well.
    EXPECT_EQ(m_manager->LoadReport(1, id, &loaded, nullptr), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportManager::LoadReportSql: Cannot load SQL database report."));
    EXPECT_EQ(m_manager->DeleteReport(1, id, 1), 0);
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, "DeleteReportSql: cannot delete SQL database report - " + std::to_string(id)));
}

TEST_P(DupReportStoreSqlTest, DatabaseListMatchesTheTextsASearchWrites)
{
    SCA_ULONG a = Store("alpha", 1);
    SCA_ULONG b = Store(kHostileHost, 2);
    SCA_ConfigObj wire("Index");
    ASSERT_EQ(m_manager->SerializeIndex(1, &wire, nullptr), 1);
    EXPECT_EQ(Names(&wire), (std::vector<std::string>{std::to_string(b), std::to_string(a)})); // newest first

    SCA_DupReport written(m_product.get(), m_user.get(), nullptr);
    // A new report with the same host and minute as b repeats its texts without knowing its id, so
    // the lookup must find b by the texts alone.
    Fill(written, kHostileHost, 2);
    SCA_ULONG found = SCA_NONE;
    ASSERT_EQ(m_manager->IsReportExists(1, written.GetDate(), written.GetTime(), written.GetHostName(),
                                        written.GetLabel(), written.GetInputSignature(), &found),
              1);
    EXPECT_EQ(found, b);
    SCA_DupReportInfo info;
    ASSERT_EQ(m_manager->GetReportInfo(1, a, &info), 1); // the list just read, without reading it again
    EXPECT_STREQ(info.GetDate(), "2025/03/04");
    EXPECT_STREQ(info.GetTime(), "05:01:07");
    EXPECT_EQ(info.GetDupFiles(), 2u);
    // The list shows a database report's sets and directories as it shows a
    // file report's.
    EXPECT_EQ(info.GetDupSets(), 1u);
    EXPECT_EQ(info.GetTotalDirs(), 5u);

    SCA_ConfigObj values("Values");
    ASSERT_EQ(m_manager->FillFilterValues(1, SCA_DUP_COLUMN_HOST, &values, 1), 1);
    // The filter values begin with the "Show All" entry, and "alpha" comes before the hostile
    // host, the reverse of the newest-first report list.
    EXPECT_EQ(Names(&values), (std::vector<std::string>{"Show All", "alpha", kHostileHost}));
}

TEST_P(DupReportStoreSqlTest, ImportStoresOnceAndSkipsOtherTypes)
{
    SCA_DupReporterSql store(m_product.get(), m_user.get(), nullptr, m_sql.get());
    std::string file = SaveFile(kHostileHost, 3, "a.bkr");
    ASSERT_EQ(store.DoImportReport(SCA_DUP_REPORT_TYPE, file.c_str()), 1);
    ASSERT_EQ(StoredHosts(), std::vector<std::string>{kHostileHost});

    ReportCatcher catcher;
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(m_sql->IsReportExists(SCA_DUP_REPORT_TYPE, "2025/03/04", "05:03:07", kHostileHost, &id), 1);
    // Importing a report that is already stored counts as success: the call returns 1, logs the
    // existing id and adds no row.
    EXPECT_EQ(store.DoImportReport(SCA_DUP_REPORT_TYPE, file.c_str()), 1);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_INFO, "This report (" + std::to_string(id) + ") is already in the database."));
    EXPECT_EQ(StoredHosts().size(), 1u);

    // A file of another type is skipped with a 1 as well, while a file that cannot be read as a
    // report gives 0. The count at the end covers both.
    EXPECT_EQ(store.DoImportReport(202, SaveFile("other", 4, "b.bkr").c_str()), 1);
    std::string junk = WriteFile("files/junk.bkr", "not a report").string();
    EXPECT_EQ(store.DoImportReport(SCA_DUP_REPORT_TYPE, junk.c_str()), 0);
    EXPECT_EQ(StoredHosts().size(), 1u);
}

TEST_P(DupReportStoreSqlTest, ExportWritesTheReportAndSkipsOtherTypes)
{
    SCA_ULONG id = Store(kHostileHost, 5);
    SCA_DupReporterSql store(m_product.get(), m_user.get(), nullptr, m_sql.get());
    SCA_SqlReportInfo info;
    ASSERT_EQ(m_sql->GetReportInfo(id, &info), 1);
    std::string file = (Root() / "out.bkr").string();
    ASSERT_EQ(store.DoExportReport(&info, file.c_str()), 1);
    SCA_DupReport back(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(back.Load(file.c_str(), nullptr, 1, nullptr), 1);
    EXPECT_STREQ(back.GetHostName(), kHostileHost);
    EXPECT_EQ(back.GetDupSetCount(), 1u);

    info.SetReportType(202);
    std::string other = (Root() / "other.bkr").string();
    EXPECT_EQ(store.DoExportReport(&info, other.c_str()), 1);
    EXPECT_FALSE(fs::exists(other));
    // The type is put back before the id is changed; otherwise the export would skip the report
    // for its type and return 1 before the unknown id could matter. Neither case may leave a file
    // behind.
    info.SetReportType(SCA_DUP_REPORT_TYPE);
    info.SetReportId(id + 100);
    EXPECT_EQ(store.DoExportReport(&info, other.c_str()), 0);
    EXPECT_FALSE(fs::exists(other));
}

TEST_P(DupReportStoreSqlTest, BackupDeleteAndRestoreOnTheThread)
{
    SCA_ULONG a = Store("alpha", 6);
    SCA_ULONG b = Store(kHostileHost, 7);
    fs::path dir = Root() / "backup";
    fs::create_directories(dir);
    // The zeros pad the id to six digits, so report 1 becomes report_000001.bkr, the same name
    // "%.6u" builds below. The sum works for ids of up to six digits.
    WriteFile("backup/report_" + std::string(6 - std::to_string(a).size(), '0') + std::to_string(a) + ".bkr", "mine");

    SCA_DupReporterSql store(m_product.get(), m_user.get(), nullptr, m_sql.get());
    ASSERT_EQ(store.StartBackup(dir.c_str()), 1);
    Wait(store);
    EXPECT_EQ(store.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(store.GetOperationName(), "Backup");
    // Both reports count as done although one file name was taken. The restore below brings
    // "alpha" back after the planted file is removed, so its backup must have gone to another
    // name.
    EXPECT_EQ(store.GetDoneCount(), 2u);
    EXPECT_EQ(store.GetProgress(), 100u);
    // The file already there is not replaced.
    char name[32];
    std::snprintf(name, sizeof(name), "report_%.6u.bkr", a);
    EXPECT_EQ(ReadFile(dir / name), "mine");
    // The planted file is not a report, so it has to go before the restore reads this directory.
    fs::remove(dir / name);

    ASSERT_EQ(store.StartDelete({a, b}), 1);
    Wait(store);
    EXPECT_EQ(store.GetProcessStatus(), SCA_STATUS_COMPLETED);
    // With the database empty here, whatever the restore stores can only come from the backup
    // files.
    EXPECT_TRUE(StoredHosts().empty());

    ASSERT_EQ(store.StartRestore(SCA_DUP_REPORT_TYPE, dir.c_str()), 1);
    Wait(store);
    EXPECT_EQ(store.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(StoredHosts(), (std::vector<std::string>{"alpha", kHostileHost}));
}

INSTANTIATE_TEST_SUITE_P(Databases, DupReportStoreSqlTest, testing::Values("sqlite", "postgresql"), SqlKindName);

// --- Without a database. ---------------------------------------------------

class DupReportStoreNoSqlTest : public DupConfigFixture {
protected:
    // The ODBC settings are left alone here; a test that needs them sets them before it makes its
    // manager.
    void SetUp() override
    {
        DupConfigFixture::SetUp();
        m_user->SetReportsDirectory((Home() / "reports").c_str());
    }
};

TEST_F(DupReportStoreNoSqlTest, OdbcOffFailsWithItsTextAndCachesNothing)
{
    SCA_DupReportManager manager(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(manager.Init(), 1);
    ReportCatcher catcher;
    SCA_DupReportRef report;
    // A manager without a database still initializes, and only the database calls fail. The
    // reference must stay empty, so a failed fetch leaves nothing that looks like a report.
    EXPECT_EQ(manager.GetReport(1, 3, &report), 0);
    EXPECT_FALSE(report);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportManager::GetReportSql: SQL Database is not configured"));
    SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
    EXPECT_EQ(manager.LoadReport(1, 3, &r, nullptr), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportManager::LoadReportSql: SQL Database is not configured"));
    // Modes outside the known ones are refused with a message that names the mode, before the
    // report id plays any part.
    EXPECT_EQ(manager.LoadReport(7, 3, &r, nullptr), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportManager::LoadReport: invalid reports mode - 7"));
    EXPECT_EQ(manager.UnloadReport(2, 3), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportManager::UnloadReport: invalid reports mode - 2"));
    SCA_ConfigObj wire("Index");
    EXPECT_EQ(manager.SerializeIndex(1, &wire, nullptr), 0);
}

TEST_F(DupReportStoreNoSqlTest, FailedConnectionNeverShowsThePassword)
{
    const char* password = "pw-Secret-4711";
    m_user->SetEnableOdbc(1);
    // The driver does not exist, so connecting fails in the ODBC layer itself and the test needs
    // no server.
    m_user->SetOdbcDataSource("Driver={No Such Driver};Server=127.0.0.1");
    m_user->SetOdbcUser("someone");
    m_user->SetOdbcPassword(password);
    SCA_DupReportManager manager(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(manager.Init(), 1);
    ReportCatcher catcher;
    SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
    EXPECT_EQ(manager.LoadReport(1, 3, &r, nullptr), 0);
    EXPECT_EQ(manager.DeleteReport(1, 3, 1), 0);
    EXPECT_TRUE(catcher.Has(
        SCA_LEVEL_ERROR, "SCA_DupReportManager::LoadReportSql: Unable to connect to the specified ODBC data source."));
    EXPECT_TRUE(catcher.Has(
        SCA_LEVEL_ERROR, "SCA_DupReportManager::GetReportSql: Unable to connect to the specified ODBC data source."));
    // The check takes no level, so it covers the caught messages of every level, after both a load
    // and a delete have failed to connect.
    EXPECT_FALSE(catcher.HasText(password));
}

} // namespace
