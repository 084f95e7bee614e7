// The agent's report operations over TLS with the real client: reports made
// by real searches, uploaded and imported, exported and added back, listed
// and deleted; imports that the report store must refuse.
#include "AgentOpsFixture.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportView.h"
#include "SCA_DupReportViewTable.h"
#include "SCA_ProcessLog.h"
#include "TestCaseName.h"

#include <chrono>
#include <functional>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace pelmr_test;

namespace {

class AgentReports : public AgentOpsFixture {
public:
    // A path in the sandbox, outside the data root.
    fs::path Outside(const std::string& rel) const { return Path(rel); }

protected:
    // A finished search over a small tree of duplicates: its command id and
    // the id of the report it stored.
    void Search(const std::string& name, SCA_ULONG* commandId, SCA_ULONG* reportId)
    {
        *commandId = AddCommand(name, {DupTree(name + "-tree", 3, name)});
        SCA_ULONG taskId = StartCommand(*commandId);
        ASSERT_NE(taskId, SCA_NONE);
        ASSERT_EQ(WaitDone(taskId), SCA_STATUS_COMPLETED);
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        *reportId = Command(*commandId)->GetLastReportId();
        ASSERT_NE(*reportId, SCA_NONE);
    }

    fs::path ReportsDir() const { return fs::path(const_cast<AgentReports*>(this)->User()->GetReportsDirectory()); }
    SCA_DupReportManager* Store() { return m_ctrl->GetReportManager(); }
    SCA_DupReportViewTable* Views() { return m_ctrl->GetReportViews(); }
};

} // namespace

TEST_F(AgentReports, UploadedReportIsImportedUnderTheNameItWasGiven)
{
    SCA_ULONG commandId = 0, reportId = 0;
    ASSERT_NO_FATAL_FAILURE(Search("first", &commandId, &reportId));
    // A report file of this server, taken out of the store to be uploaded.
    fs::path local = Path("upload.bkr");
    char file[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(Store()->BuildReportFileName(reportId, file, sizeof(file)));
    fs::copy_file(file, local);

    auto client = LoggedIn();
    char serverPath[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(client->GetNextReportFileName(serverPath));
    EXPECT_EQ(fs::path(serverPath).parent_path(), ReportsDir());
    SCA_ULONG error = 0;
    ASSERT_TRUE(client->GetNetTransport()->UploadFile(local.c_str(), serverPath, 1, &error, nullptr)) << error;

    SCA_ULONG status = 0, newId = SCA_NONE;
    ASSERT_TRUE(client->ImportReport(0, serverPath, &status, &newId));
    EXPECT_EQ(status, 0u); // the store's error code: none
    EXPECT_NE(newId, reportId);
    SCA_ULONG infoStatus = 0, dupFiles = 0;
    char date[SCA_NAME_SIZE], time[SCA_NAME_SIZE];
    ASSERT_TRUE(client->GetReportInfo(0, newId, &infoStatus, date, time, &dupFiles));
    EXPECT_EQ(infoStatus, 1u);
    EXPECT_GT(dupFiles, 0u);

    // The same file a second time is the store's own file now: refused.
    EXPECT_FALSE(client->ImportReport(0, serverPath, &status, &newId));
}

struct RefusedImport {
    std::string what;
    // Lays out the case; returns the FileName to import.
    std::function<std::string(AgentReports&, const fs::path& reportsDir, const fs::path& goodReport)> make;
};

class AgentRefusedImports : public AgentReports, public testing::WithParamInterface<RefusedImport> {};

TEST_P(AgentRefusedImports, StoreRefusesAndTheIndexStaysAsItWas)
{
    SCA_ULONG commandId = 0, reportId = 0;
    ASSERT_NO_FATAL_FAILURE(Search("base", &commandId, &reportId));
    char file[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(Store()->BuildReportFileName(reportId, file, sizeof(file)));
    std::string name = GetParam().make(*this, ReportsDir(), fs::path(file));
    SCA_ULONG before = Store()->GetReportCount();

    auto client = LoggedIn();
    SCA_ULONG status = 77, id = 77;
    EXPECT_FALSE(client->ImportReport(0, name.c_str(), &status, &id));
    EXPECT_EQ(Store()->GetReportCount(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AgentRefusedImports,
    testing::Values(RefusedImport{"outside the reports directory",
                                  [](AgentReports& f, const fs::path&, const fs::path& good) {
                                      fs::create_directories(f.Outside("") / "elsewhere");
                                      fs::copy_file(good, f.Outside("") / "elsewhere/report_000050.bkr");
                                      return (f.Outside("") / "elsewhere/report_000050.bkr").string();
                                  }},
                    RefusedImport{"dot-dot out of the reports directory",
                                  [](AgentReports& f, const fs::path& dir, const fs::path& good) {
                                      fs::create_directories(f.Outside("") / "elsewhere");
                                      fs::copy_file(good, f.Outside("") / "elsewhere/report_000051.bkr");
                                      return (dir / ".." / ".." / "elsewhere/report_000051.bkr").string();
                                  }},
                    RefusedImport{"symbolic link in the reports directory",
                                  [](AgentReports& f, const fs::path& dir, const fs::path& good) {
                                      fs::copy_file(good, f.Outside("") / "target.bkr");
                                      fs::create_symlink(f.Outside("") / "target.bkr", dir / "report_000052.bkr");
                                      return (dir / "report_000052.bkr").string();
                                  }},
                    RefusedImport{"name not of the store",
                                  [](AgentReports&, const fs::path& dir, const fs::path& good) {
                                      fs::copy_file(good, dir / "notes.bkr");
                                      return (dir / "notes.bkr").string();
                                  }},
                    RefusedImport{"report already in the index",
                                  [](AgentReports&, const fs::path&, const fs::path& good) { return good.string(); }},
                    RefusedImport{"not a report",
                                  [](AgentReports&, const fs::path& dir, const fs::path&) {
                                      std::ofstream(dir / "report_000053.bkr") << "not a report";
                                      return (dir / "report_000053.bkr").string();
                                  }},
                    RefusedImport{"directory",
                                  [](AgentReports&, const fs::path& dir, const fs::path&) {
                                      fs::create_directories(dir / "report_000054.bkr");
                                      return (dir / "report_000054.bkr").string();
                                  }},
                    RefusedImport{"path over the field's limit",
                                  [](AgentReports&, const fs::path& dir, const fs::path& good) {
                                      // Cut to the limit it would name the good report's directory.
                                      std::string padding(SCA_PATH_SIZE, '/');
                                      return dir.string() + padding + good.filename().string();
                                  }}),
    [](const testing::TestParamInfo<RefusedImport>& i) { return CaseName(i.param.what); });

TEST_F(AgentReports, ImportNeedsTheRightToAddReports)
{
    SCA_ULONG commandId = 0, reportId = 0;
    ASSERT_NO_FATAL_FAILURE(Search("rights", &commandId, &reportId));
    char file[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(Store()->BuildReportFileName(reportId, file, sizeof(file)));
    fs::copy_file(file, ReportsDir() / "report_000040.bkr");
    ReportCatcher catcher;
    auto viewer = LoggedIn("viewer", "viewer-secret-2");
    SCA_ULONG status = 0, id = 0;
    EXPECT_FALSE(viewer->ImportReport(0, (ReportsDir() / "report_000040.bkr").c_str(), &status, &id));
    EXPECT_TRUE(catcher.HasText("Permission to 'Add Reports' has been denied."));
}

TEST_F(AgentReports, ExportedReportAddsBackAsTheSameOrAsANewOne)
{
    SCA_ULONG commandId = 0, reportId = 0;
    ASSERT_NO_FATAL_FAILURE(Search("export", &commandId, &reportId));
    auto client = LoggedIn();
    SCA_ConfigObj* exported = nullptr;
    ASSERT_TRUE(client->GetReportObj(0, reportId, &exported));
    std::unique_ptr<SCA_ConfigObj> report(exported);

    // The index already holds it: 100145 and the existing id.
    SCA_ULONG status = 0, id = SCA_NONE;
    ASSERT_TRUE(client->AddReportObj(0, report.get(), &status, &id));
    EXPECT_EQ(status, 100145u);
    EXPECT_EQ(id, reportId);
    EXPECT_EQ(Store()->GetReportCount(), 1u);

    // Deleted, it comes back under a new id, and is found by its identity.
    ASSERT_TRUE(client->DeleteReport(0, reportId));
    ASSERT_TRUE(client->AddReportObj(0, report.get(), &status, &id));
    EXPECT_EQ(status, 1u);
    EXPECT_NE(id, reportId);
    SCA_DupReportInfo info;
    ASSERT_TRUE(Store()->GetReportInfo(0, id, &info));
    SCA_ULONG found = SCA_NONE;
    ASSERT_TRUE(client->IsReportExists(0, info.GetDate(), info.GetTime(), info.GetHostName(), info.GetLabel(),
                                       info.GetInputSignature(), &found));
    EXPECT_EQ(found, id);
    ASSERT_TRUE(client->IsReportExists(0, info.GetDate(), info.GetTime(), "other-host", info.GetLabel(),
                                       info.GetInputSignature(), &found));
    EXPECT_EQ(found, SCA_NONE);
}

TEST_F(AgentReports, ListFileNameAndDeleteRoundTrip)
{
    SCA_ULONG commandId = 0, reportId = 0;
    ASSERT_NO_FATAL_FAILURE(Search("list", &commandId, &reportId));
    auto client = LoggedIn();

    SCA_ULONG reportsStatus = 0;
    SCA_ConfigObj* index = nullptr;
    ASSERT_TRUE(client->GetReportIndexObj(0, &reportsStatus, &index));
    std::unique_ptr<SCA_ConfigObj> indexObj(index);
    EXPECT_EQ(reportsStatus, Store()->GetReportsStatus());
    SCA_DupReportInfo listed;
    ASSERT_TRUE(client->GetReportInfoObj(reportId, &listed));
    EXPECT_EQ(listed.GetReportId(), reportId);
    EXPECT_EQ(listed.GetDupFiles(), 3u); // one beyond the first of each pair

    char file[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(client->GetReportFileName(reportId, file));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::path(file).parent_path(), ReportsDir());

    // The whole report over the connection: the client loads the file.
    SCA_DupReport downloaded(m_ctrl->GetConfig(), User(), m_ctrl->GetParams());
    ASSERT_TRUE(client->GetLocalReport(reportId, &downloaded));
    EXPECT_EQ(downloaded.GetDupFiles(), 3u);

    ReportCatcher catcher;
    ASSERT_TRUE(client->DeleteReport(0, reportId));
    EXPECT_FALSE(fs::exists(file));
    SCA_ULONG status = 9, dupFiles = 9;
    char date[SCA_NAME_SIZE] = "x", time[SCA_NAME_SIZE] = "x";
    ASSERT_TRUE(client->GetReportInfo(0, reportId, &status, date, time, &dupFiles));
    EXPECT_EQ(status, 0u);
    EXPECT_STREQ(date, "");
    EXPECT_EQ(dupFiles, 0u);
    // A second delete names nothing.
    EXPECT_FALSE(client->DeleteReport(0, reportId));
    EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::DeleteReport: invalid report ID - "));
    EXPECT_FALSE(client->GetReportFileName(reportId, file));
    EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::GetReportFileName: invalid local report ID - "));
}

TEST_F(AgentReports, CommandResultsAndLogOfAFinishedSearch)
{
    SCA_ULONG commandId = 0, reportId = 0;
    ASSERT_NO_FATAL_FAILURE(Search("results", &commandId, &reportId));
    SCA_ULONG idle = AddCommand("never-run", {Path("nothing")});
    auto client = LoggedIn();

    SCA_ConfigObj* results = nullptr;
    ASSERT_TRUE(client->GetCommandResultsObj(commandId, &results));
    delete results;
    SCA_ConfigObj* log = nullptr;
    ASSERT_TRUE(client->GetCommandErrorsObj(commandId, &log));
    delete log;
    SCA_ConfigObj* report = nullptr;
    ASSERT_TRUE(client->GetCommandReportObj(commandId, &report));
    EXPECT_GT(report->GetFieldCount(), 0u);
    delete report;

    ReportCatcher catcher;
    // A command that never ran: no results, a log without errors (one a
    // client reads as any other), no report.
    EXPECT_FALSE(client->GetCommandResultsObj(idle, &results));
    EXPECT_TRUE(catcher.HasText("never-run - command is not active"));
    SCA_ProcessLog none;
    ASSERT_TRUE(client->GetCommandErrors(idle, &none));
    EXPECT_EQ(none.GetErrorCount(), 0u);
    EXPECT_EQ(none.GetOperationList()->Count(), 0u);
    EXPECT_FALSE(client->GetCommandReportObj(idle, &report));
    EXPECT_TRUE(catcher.HasText("No reports for command - never-run"));
    EXPECT_FALSE(client->GetCommandResultsObj(9999, &results));
    EXPECT_TRUE(catcher.HasText("Invalid command ID - 9999"));
}

TEST_F(AgentReports, ReportViewIsMadeAnalysedShownAndDeleted)
{
    SCA_ULONG commandId = 0, reportId = 0;
    ASSERT_NO_FATAL_FAILURE(Search("view", &commandId, &reportId));
    auto client = LoggedIn();
    SCA_ULONG viewId = SCA_NONE;
    ASSERT_TRUE(client->AddReportView(0, 0, 0, 0, "", &viewId));
    ASSERT_TRUE(client->AnalyzeReports(viewId, 0));
    SCA_ConfigObj* view = nullptr;
    ASSERT_TRUE(client->GetReportViewObj(viewId, &view));
    delete view;
    ASSERT_TRUE(client->DeleteReportView(viewId));
    ReportCatcher catcher;
    EXPECT_FALSE(client->GetReportViewObj(viewId, &view));
    EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::GetReportViewObj: invalid report view id - "));
}

// An imported report takes the next id whatever its search's time: the
// newest report of an input is its latest search, not its highest id. The
// older search here found three pairs and is imported after the newer one,
// which found four.
TEST_F(AgentReports, AnalysesTakeTheLatestSearchNotTheHighestId)
{
    SCA_ULONG commandId = 0, olderId = 0;
    ASSERT_NO_FATAL_FAILURE(Search("input", &commandId, &olderId));
    fs::path saved = Path("older.bkr");
    char file[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(Store()->BuildReportFileName(olderId, file, sizeof(file)));
    fs::copy_file(file, saved);
    auto client = LoggedIn();
    ASSERT_TRUE(client->DeleteReport(0, olderId));

    // The same input searched again once it holds one more pair.
    DupTree("input-tree", 4, "input");
    SCA_ULONG taskId = StartCommand(commandId);
    ASSERT_NE(taskId, SCA_NONE);
    ASSERT_EQ(WaitDone(taskId), SCA_STATUS_COMPLETED);
    SCA_ULONG newerId = SCA_NONE;
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        newerId = Command(commandId)->GetLastReportId();
    }
    ASSERT_NE(newerId, SCA_NONE);

    char serverPath[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(client->GetNextReportFileName(serverPath));
    SCA_ULONG error = 0, status = 0, importedId = SCA_NONE;
    ASSERT_TRUE(client->GetNetTransport()->UploadFile(saved.c_str(), serverPath, 1, &error, nullptr)) << error;
    ASSERT_TRUE(client->ImportReport(0, serverPath, &status, &importedId));
    ASSERT_GT(importedId, newerId);

    // The hosts analysis counts the input's latest search.
    SCA_ULONG viewId = SCA_NONE;
    ASSERT_TRUE(client->AddReportView(0, 0, 0, 0, "", &viewId));
    ASSERT_TRUE(client->AnalyzeReports(viewId, SCA_DUP_ANALYSIS_HOSTS));
    SCA_ConfigObj* wire = nullptr;
    ASSERT_TRUE(client->GetReportViewObj(viewId, &wire));
    std::unique_ptr<SCA_ConfigObj> hostsObj(wire);
    SCA_DupReportView hosts(nullptr, 0);
    ASSERT_EQ(hosts.Deserialize(hostsObj.get()), 1);
    SCA_List<SCA_UINT64> values;
    SCA_UINT64 total = 0;
    ASSERT_EQ(hosts.BuildChartDataHosts(SCA_DUP_CHART_FILES, &values, &total), 1);
    ASSERT_EQ(values.Count(), 1u);
    EXPECT_EQ(values.GetHead()->element, 4u);

    // The history chart draws the searches in the order they were made.
    ASSERT_TRUE(client->AnalyzeReports(viewId, SCA_DUP_ANALYSIS_HISTORY));
    ASSERT_TRUE(client->GetReportViewObj(viewId, &wire));
    std::unique_ptr<SCA_ConfigObj> historyObj(wire);
    SCA_DupReportView history(nullptr, 0);
    ASSERT_EQ(history.Deserialize(historyObj.get()), 1);
    ASSERT_EQ(history.SelectHistoryCharts(), 1u);
    SCA_List<double> points;
    double low = 0, high = 0, average = 0;
    ASSERT_EQ(history.BuildChartDataHistory(SCA_NONE, SCA_DUP_CHART_FILES, &points, &low, &high, &average, nullptr, 0),
              1);
    std::vector<double> drawn;
    for (auto& p : points)
        drawn.push_back(p.element);
    EXPECT_EQ(drawn, (std::vector<double>{3, 4}));
    ASSERT_TRUE(client->DeleteReportView(viewId));
}

// A view belongs to the connection that made it: another connection, even of
// the same user, neither reads, analyses nor deletes it, and it goes when its
// connection ends.
TEST_F(AgentReports, ReportViewBelongsToItsConnectionAndGoesWithIt)
{
    SCA_ULONG commandId = 0, reportId = 0;
    ASSERT_NO_FATAL_FAILURE(Search("owned", &commandId, &reportId));
    auto owner = LoggedIn();
    auto other = LoggedIn();
    SCA_ULONG viewId = SCA_NONE;
    ASSERT_TRUE(owner->AddReportView(0, 0, 0, 0, "", &viewId));

    SCA_ConfigObj* view = nullptr;
    EXPECT_FALSE(other->GetReportViewObj(viewId, &view));
    EXPECT_FALSE(other->AnalyzeReports(viewId, 0));
    EXPECT_FALSE(other->DeleteReportView(viewId));
    ASSERT_TRUE(owner->GetReportViewObj(viewId, &view)) << "the refused delete left the view in place";
    delete view;

    SCA_DupReportViewRef kept;
    ASSERT_TRUE(Views()->GetReportView(viewId, &kept));
    kept.reset();
    owner.reset();
    ASSERT_TRUE(WaitFor([&] { return m_server->GetAgentCount() == 1; }));
    EXPECT_FALSE(Views()->GetReportView(viewId, &kept)) << "the view outlived its connection";
    EXPECT_FALSE(other->GetReportViewObj(viewId, &view));
}

// A client's import of three reports whose first answer never comes (the
// server holds it, then takes the report in): the first is "not known", never
// "refused", for the server stored it; the others were never tried.
TEST_F(AgentReports, ImportWhoseAnswerNeverCameIsNotKnownNotRefused)
{
    SCA_ULONG commandId = 0, reportId = 0;
    ASSERT_NO_FATAL_FAILURE(Search("held", &commandId, &reportId));
    char file[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(Store()->BuildReportFileName(reportId, file, sizeof(file)));
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    ASSERT_TRUE(report.Load(file, nullptr, 1, &error)) << error;
    SCA_List<SCA_ULONG> files;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        report.SetLabel(("copy " + std::to_string(i)).c_str());
        paths.push_back(Path("copy" + std::to_string(i) + ".bkr").string());
        ASSERT_TRUE(report.Save(paths.back().c_str(), nullptr, &error)) << error;
        files.AddItemToTail(SCA_ULONG(i), paths.back().c_str());
    }
    const SCA_ULONG before = Store()->GetReportCount();

    // The server's own account: its calls need no look at the user list,
    // which is under the configuration lock.
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        User()->SetServerUserName("pelmrs-account");
        User()->SetServerPassword("AcctSecret-789");
    }
    auto client = LoggedIn("pelmrs-account", "AcctSecret-789");
    client->SetReplyTimeout(1000);
    SCA_DupReportLoader loader(m_ctrl->GetConfig(), User(), m_ctrl->GetParams(), client.get());
    {
        // The import waits for the configuration (the command its label
        // names) while this holds it: its answer comes after the client gave
        // up waiting.
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        ASSERT_TRUE(loader.ImportReports(&files));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (loader.GetProcessStatus() == SCA_STATUS_RUNNING && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_NE(loader.GetProcessStatus(), SCA_STATUS_RUNNING);
    }
    using Left = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(loader.GetNotImported(), (Left{{paths[0], "not known: the server stopped answering"},
                                             {paths[1], "the import stopped before it"},
                                             {paths[2], "the import stopped before it"}}));
    // The server took the first in once it could.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (Store()->GetReportCount() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Store()->GetReportCount(), before + 1);
}
