// The export thread's SQL save and load on real SQLite and PostgreSQL
// databases, and the saving at the end of a search.
#include "DupConfigFixture.h"
#include "DupReportBuilder.h"
#include "SCA_DupCommand.h"
#include "SCA_DupManager.h"
#include "SCA_DupReporter.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportInfo.h"
#include "SPP_Product.h"
#include "SqlTestDb.h"

#include <unistd.h>

#include <memory>
#include <vector>

using namespace pelmr_test;

namespace {

// Polls every 2 ms and has no time limit, so a reporter that never leaves the running state holds
// up the whole test program.
SCA_ULONG WaitDone(SCA_DupReporter* r)
{
    while (r->GetProcessStatus() == SCA_STATUS_RUNNING)
        usleep(2000);
    return r->GetProcessStatus();
}

// The parameter is the kind of database, so each TEST_P below runs once per kind, on a database
// opened afresh for it.
class ReporterSqlTest : public DupConfigFixture, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        // The base comes first because the next lines use its folder, product and user.
        DupConfigFixture::SetUp();
        // Sets m_conn to the connection string that Connect takes below.
        PELMR_OPEN_TEST_DB(m_db, GetParam(), Root().string(), m_conn);
        m_manager = std::make_unique<SCA_SqlManager>(m_product.get(), m_user.get(), nullptr);
        char error[4096];
        ASSERT_EQ(m_manager->Connect(m_conn.c_str(), nullptr, nullptr, error, sizeof(error)), 1) << error;
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the connected manager goes before its database,
        // and both go before the product and user that the manager was given.
        m_manager.reset();
        m_db.Drop();
        DupConfigFixture::TearDown();
    }

    // Reports from here differ only in their time and number of sets. Each set holds two files, so
    // 3 sets load back as 6 names; 0 sets gives the empty report that the pruning test needs.
    std::unique_ptr<SCA_DupReport> MakeReport(const char* time, SCA_ULONG sets)
    {
        auto r = std::make_unique<SCA_DupReport>(m_product.get(), m_user.get(), nullptr);
        r->SetHostName("host-a");
        r->SetInputSignature("inputs-1");
        r->SetDate("2024/05/01");
        r->SetTime(time);
        r->SetReportTitle("Title");
        AddManySets(*r, sets);
        return r;
    }

    // Saves through a reporter; the final status, the new id in *id.
    SCA_ULONG Save(SCA_DupReport* report, int manage, SCA_ULONG* id)
    {
        SCA_DupReporter r(m_product.get(), m_user.get(), nullptr);
        // With 0 the save leaves older reports alone even above the user's limit; with 1 a
        // successful save prunes down to it.
        r.SetManageReports(manage);
        // A save has no id to pass yet, hence SCA_NONE; a load names the stored report in the same
        // place. EXPECT is used because ASSERT may only stand in a function returning void.
        EXPECT_EQ(r.StartProcess(m_manager.get(), report, SCA_NONE, SCA_REPORTER_SQL_SAVE), 1);
        // Waiting here keeps the caller's report alive for as long as the export thread uses it,
        // and the new id is read only once the thread is done.
        SCA_ULONG status = WaitDone(&r);
        *id = r.GetReportId();
        return status;
    }

    // The list hands over its entries, so they are deleted here. The vector keeps its size
    // afterwards, which is all that is returned.
    SCA_ULONG StoredCount()
    {
        std::vector<SCA_SqlReportInfo*> list;
        EXPECT_EQ(m_manager->GetReportList(SCA_DUP_REPORT_TYPE, &list), 1);
        for (SCA_SqlReportInfo* info : list)
            delete info;
        return static_cast<SCA_ULONG>(list.size());
    }

    TestDatabase m_db;
    std::string m_conn;
    std::unique_ptr<SCA_SqlManager> m_manager;
};

TEST_P(ReporterSqlTest, SavedReportLoadsBackWithItsSets)
{
    auto report = MakeReport("10:00:00", 3);
    // Single quotes, double quotes and a line break would spoil a statement that pasted the name
    // in unescaped.
    report->GetSetList()->GetHead()->element->GetFileList()->GetHead()->element->SetName("it's \"odd\"\nname");
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(Save(report.get(), 0, &id), SCA_STATUS_COMPLETED);
    ASSERT_NE(id, SCA_NONE);

    SCA_DupReport loaded(m_product.get(), m_user.get(), nullptr);
    SCA_DupReporter r(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(r.StartProcess(m_manager.get(), &loaded, id, SCA_REPORTER_SQL_LOAD), 1);
    EXPECT_STREQ(r.GetOperationName(), "Load");
    ASSERT_EQ(WaitDone(&r), SCA_STATUS_COMPLETED);
    ASSERT_EQ(loaded.GetDupSetCount(), 3u);
    std::vector<std::string> names;
    for (auto& s : *loaded.GetSetList())
        for (auto& f : *s.element->GetFileList())
            names.push_back(f.element->GetName());
    // Searches all names, so the test does not depend on the order in which the database returns
    // files.
    EXPECT_NE(std::find(names.begin(), names.end(), "it's \"odd\"\nname"), names.end());
    EXPECT_EQ(names.size(), 6u);
    EXPECT_STREQ(loaded.GetHostName(), "host-a");
}

TEST_P(ReporterSqlTest, StoreIsPrunedOnlyAfterASuccessfulSave)
{
    // With a limit of 1 the stored count goes 2 after two unmanaged saves, still 2 after the
    // refused one, then 1 once a managed save succeeds.
    m_user->SetMaxReportsInDatabase(1);
    SCA_ULONG id = SCA_NONE;
    // The temporary report lives to the end of this statement, which is long enough because Save
    // waits for the thread.
    ASSERT_EQ(Save(MakeReport("10:00:00", 2).get(), 0, &id), SCA_STATUS_COMPLETED);
    ASSERT_EQ(Save(MakeReport("10:00:01", 2).get(), 0, &id), SCA_STATUS_COMPLETED);
    EXPECT_EQ(StoredCount(), 2u);
    // An empty report is refused by the store: nothing is pruned.
    EXPECT_EQ(Save(MakeReport("10:00:02", 0).get(), 1, &id), SCA_STATUS_FAILED);
    EXPECT_EQ(StoredCount(), 2u);
    ASSERT_EQ(Save(MakeReport("10:00:03", 2).get(), 1, &id), SCA_STATUS_COMPLETED);
    EXPECT_EQ(StoredCount(), 1u);
}

TEST_P(ReporterSqlTest, LoadOfAMissingIdFails)
{
    SCA_DupReport loaded(m_product.get(), m_user.get(), nullptr);
    SCA_DupReporter r(m_product.get(), m_user.get(), nullptr);
    // Starting succeeds even though nothing is stored under this id; the failure shows only in the
    // final status.
    ASSERT_EQ(r.StartProcess(m_manager.get(), &loaded, 987654, SCA_REPORTER_SQL_LOAD), 1);
    EXPECT_EQ(WaitDone(&r), SCA_STATUS_FAILED);
    EXPECT_STREQ(r.GetStatusString(), "Operation Failed");
}

INSTANTIATE_TEST_SUITE_P(Databases, ReporterSqlTest, testing::Values("sqlite", "postgresql"), SqlKindName);

// --- End of a search. -------------------------------------------------------

class EndOfSearchTest : public DupConfigFixture {
protected:
    void SetUp() override
    {
        // One pair of duplicates lies in tree/a and tree/b, beside a file of another size. The
        // folder single holds one file and so can have no duplicates. Reports go to a folder
        // outside both, so no search reads them.
        DupConfigFixture::SetUp();
        WriteFile("tree/a/one.bin", std::string(5000, 'x'));
        WriteFile("tree/b/one.bin", std::string(5000, 'x'));
        WriteFile("tree/c/unique.bin", std::string(3000, 'y'));
        WriteFile("single/only.bin", "z");
        fs::create_directories(Path("reports"));
    }

    // Runs a search of the input to its end (or cancels it) with the command
    // set up by prepare.
    void RunSearch(const fs::path& input, const std::function<void(SCA_DupCommand*)>& prepare, int cancel = 0)
    {
        SCA_DupManager engine(m_product.get(), m_user.get(), nullptr);
        ASSERT_TRUE(engine.GetStatus());
        SCA_DupCommand command(m_user.get());
        command.SetName("export search");
        command.SetStreamCount(2);
        command.SetDirScanThreads(1);
        command.AddInput(SCA_DUP_INPUT_DIR, input.c_str());
        // Runs after the common settings, so a test can override them, and before Init, which
        // takes the finished command.
        prepare(&command);
        ASSERT_TRUE(engine.Init(&command));
        ASSERT_TRUE(engine.StartProcess());
        // A canceled run skips the wait and is stopped right after its start.
        if (!cancel) {
            while (engine.GetProcessStatus() == SCA_STATUS_RUNNING)
                engine.Wait(50);
        }
        // Called for finished runs as well. The tests look at the reports as soon as this helper
        // returns, so the saving has to be over by then.
        engine.StopProcess(cancel);
    }

    // The extension includes its dot, as in ".html". Directory order is unspecified, so callers
    // must not rely on the order of the result.
    std::vector<fs::path> Reports(const std::string& ext)
    {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(Path("reports")))
            if (e.path().extension() == ext)
                found.push_back(e.path());
        return found;
    }

    std::function<void(SCA_DupCommand*)> SaveAs(SCA_ULONG format, std::string file)
    {
        // Captures by value, because the function is called in RunSearch after the parameters here
        // are gone.
        return [format, file](SCA_DupCommand* c) {
            c->SetSaveReport(1);
            c->SetSaveReportFormat(format);
            c->SetSaveReportMode(5);
            c->SetSaveReportFile(file.c_str());
        };
    }
};

TEST_F(EndOfSearchTest, SavesAnHtmlReportUnderAGeneratedNameAndPrunesOlderOnes)
{
    // Three old reports and the new one make four; the limit of 2 leaves the new one and that of
    // 2020-01-03. The user's notes.html is not counted, so three .html files remain.
    m_user->SetMaxReportFiles(2);
    for (int day = 1; day <= 3; ++day) {
        fs::path p =
            WriteFile("reports/Pelimor Duplicate Files 2020-01-0" + std::to_string(day) + " 10-00-00.html", "old");
        // Makes the files 9, 8 and 7 hours old, so age and the date in the name agree on which is
        // newest.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(10 - day));
    }
    WriteFile("reports/notes.html", "mine");
    RunSearch(Path("tree"), SaveAs(SPP_REPORT_HTML, Path("reports").string()));
    std::vector<fs::path> reports = Reports(".html");
    // The new report, the newest old one and the user's own file.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_TRUE(fs::exists(Path("reports/notes.html")));
    EXPECT_TRUE(fs::exists(Path("reports/Pelimor Duplicate Files 2020-01-03 10-00-00.html")));
    bool found = false;
    for (const fs::path& p : reports) {
        // The new report's name depends on the clock, so it is recognised by a path of the
        // duplicate pair; the old files hold only "old".
        std::string text = ReadFile(p);
        if (text.find("/tree/b/one.bin") != std::string::npos) {
            found = true;
            // The closing tag shows that the report was written to its end.
            EXPECT_NE(text.find("</html>"), std::string::npos);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(EndOfSearchTest, CanceledRunOrRunWithoutDuplicatesSavesNothing)
{
    RunSearch(Path("tree"), SaveAs(SPP_REPORT_TEXT, Path("reports").string()), 1);
    RunSearch(Path("single"), SaveAs(SPP_REPORT_TEXT, Path("reports").string()));
    EXPECT_TRUE(Reports(".txt").empty());
    // The counterpart to the two runs above: the same format does save when a search finishes with
    // duplicates. A path that is not a folder is used as the name, with ".txt" added.
    RunSearch(Path("tree"), SaveAs(SPP_REPORT_TEXT, Path("reports/named").string()));
    EXPECT_TRUE(fs::exists(Path("reports/named.txt")));
}

TEST_F(EndOfSearchTest, FormatFourStoresIntoTheDatabase)
{
    TestDatabase db;
    std::string conn;
    PELMR_OPEN_TEST_DB(db, "sqlite", Root().string(), conn);
    // The search gets no manager from the test, so it has to find the database through these user
    // settings.
    m_user->SetEnableOdbc(1);
    m_user->SetOdbcDataSource(conn.c_str());
    RunSearch(Path("tree"), SaveAs(SPP_REPORT_SQL, ""));
    // Reads back through a connection of its own, so the count shows what was really stored.
    SCA_SqlManager manager(m_product.get(), m_user.get(), nullptr);
    char error[4096];
    ASSERT_EQ(manager.Connect(conn.c_str(), nullptr, nullptr, error, sizeof(error)), 1) << error;
    std::vector<SCA_SqlReportInfo*> list;
    ASSERT_EQ(manager.GetReportList(SCA_DUP_REPORT_TYPE, &list), 1);
    EXPECT_EQ(list.size(), 1u);
    for (SCA_SqlReportInfo* info : list)
        delete info;
    db.Drop();
}

} // namespace
