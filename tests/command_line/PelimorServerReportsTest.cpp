// End-to-end tests of pelimor's report maintenance on a server: export,
// import, listing, deleting by id, archiving and deleting old or all
// reports, against a real "pelmrs -console" on 127.0.0.1. The reports come
// from local searches saved as report files, then imported.
#include "NextSecond.h"
#include "OpenGate.h"
#include "PelimorServerFixture.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportIndex.h"
#include "SCA_DupReportView.h"
#include "SCA_PelimorInterface.h"
#include "SCA_SqlManager.h"
#include "SCA_Time.h"
#include "SqlTestDb.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

// --- Refusals before any connection. -------------------------------------

struct ReportsRefusalCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const ReportsRefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorReportsRefusalTest : public pelmr_test::PelimorServerFixture,
                                  public testing::WithParamInterface<ReportsRefusalCase> {};

// No server listens on the port: any attempt to connect would print the
// connect failure.
TEST_P(PelimorReportsRefusalTest, RefusedBeforeConnecting)
{
    const ReportsRefusalCase& c = GetParam();
    fs::create_directories(Path("empty"));
    WriteFile("plain-file", "not a directory");
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        if (a == "{empty}")
            args.push_back(Path("empty").string());
        else if (a == "{file}")
            args.push_back(Path("plain-file").string());
        else if (a == "{missing}")
            args.push_back(Path("missing").string());
        else if (a == "{long}")
            args.push_back("/" + std::string(4096, 'd'));
        else
            args.push_back(a);
    }
    RunResult r = Server(args);
    EXPECT_EQ(r.code, 1) << r.out;
    std::string message = c.message;
    std::size_t at = message.find("{empty}");
    if (at != std::string::npos)
        message.replace(at, 7, Path("empty").string());
    EXPECT_TRUE(Contains(r.out, message)) << r.out;
    EXPECT_FALSE(Contains(r.out, "Cannot connect")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Options, PelimorReportsRefusalTest,
    testing::Values(
        ReportsRefusalCase{
            "ExportNoDir", {"-server_export_reports"}, "Please, specify a directory to export reports to.\n"},
        ReportsRefusalCase{"ExportEmptyDir",
                           {"-server_export_reports", "-reports_dir", ""},
                           "Please, specify a directory to export reports to.\n"},
        ReportsRefusalCase{"ExportMissingDir",
                           {"-server_export_reports", "-reports_dir", "{missing}"},
                           "The specified reports directory does not exist.\n"},
        ReportsRefusalCase{"ExportDirIsAFile",
                           {"-server_export_reports", "-reports_dir", "{file}"},
                           "The specified reports directory does not exist.\n"},
        ReportsRefusalCase{"ExportTooLongDir", {"-server_export_reports", "-reports_dir", "{long}"}, "is too long"},
        ReportsRefusalCase{
            "ImportNoDir", {"-server_import_reports"}, "Please, specify a directory to import reports from.\n"},
        ReportsRefusalCase{"ImportMissingDir",
                           {"-server_import_reports", "-reports_dir", "{missing}"},
                           "The specified reports directory does not exist.\n"},
        ReportsRefusalCase{"ImportNoReportFiles",
                           {"-server_import_reports", "-reports_dir", "{empty}"},
                           "No report files in the reports directory - {empty}\n"},
        ReportsRefusalCase{"ImportTooLongDir", {"-server_import_reports", "-reports_dir", "{long}"}, "is too long"},
        ReportsRefusalCase{
            "ArchiveOldNoDir", {"-server_archive_old_reports"}, "Please, specify a directory to archive reports to.\n"},
        ReportsRefusalCase{
            "ArchiveAllNoDir", {"-server_archive_all_reports"}, "Please, specify a directory to archive reports to.\n"},
        ReportsRefusalCase{"ArchiveAllMissingDir",
                           {"-server_archive_all_reports", "-reports_dir", "{missing}"},
                           "The specified reports directory does not exist.\n"},
        ReportsRefusalCase{
            "ArchiveTooLongDir", {"-server_archive_old_reports", "-reports_dir", "{long}"}, "is too long"},
        ReportsRefusalCase{"DeleteReportNoId", {"-server_delete_report"}, "\nPlease specify the report ID.\n"},
        ReportsRefusalCase{
            "DeleteReportIdNotANumber", {"-server_delete_report", "-id", "x7"}, "must be a decimal number"}),
    [](const testing::TestParamInfo<ReportsRefusalCase>& info) { return pelmr_test::CaseName(info.param.name); });

// --- Against a running server. --------------------------------------------

class PelimorServerReportsTest : public pelmr_test::PelimorServerFixture {
protected:
    void SetUp() override
    {
        PelimorServerFixture::SetUp();
        WriteFile("data/one/a.bin", std::string(4000, 'a'));
        WriteFile("data/one/b.bin", std::string(4000, 'a'));
        WriteFile("data/two/c.bin", std::string(5000, 'c'));
        WriteFile("data/two/d.bin", std::string(5000, 'c'));
        WriteFile("data/two/e.bin", std::string(5000, 'c'));
        for (const char* d : {"in", "out", "archive"})
            fs::create_directories(Path(d));
    }

    // A report file of a local search of data/<tree> under the host name and
    // label (the name of the command that made it), saved as in/<file>. Two
    // reports of one tree, host and label are of the same data: the later
    // one makes the earlier one old.
    // minutesBack moves the report's moment back (reports made within one
    // second are otherwise one report to the import).
    void MakeReport(const std::string& tree, const std::string& label, const std::string& file,
                    const std::string& title = "", int minutesBack = 0)
    {
        std::vector<std::string> args = {
            "-search",      Path("data/" + tree).string(), "-host",      "alpha", "-label", label,
            "-save_report", Path("in/" + file).string(),   "-no_results"};
        if (!title.empty())
            args.insert(args.end(), {"-title", title});
        RunResult r = Pelimor(args);
        ASSERT_EQ(r.code, 0) << r.out;
        ASSERT_TRUE(fs::exists(Path("in/" + file))) << r.out;
        if (minutesBack != 0)
            MoveBack("in/" + file, minutesBack);
    }

    // Moves the moment of a report file back by minutes: the import keeps a
    // report's moment to the second, so of two reports of one input made
    // within a second neither would be the newer.
    void MoveBack(const std::string& file, int minutes)
    {
        SCA_DupReport report(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        ASSERT_TRUE(report.Load(Path(file).c_str(), nullptr, 1, &error)) << error;
        report.SetMoment(report.GetAbsTime() - 10000000ULL * 60 * static_cast<SCA_UINT64>(minutes));
        ASSERT_TRUE(report.Save(Path(file).c_str(), nullptr, &error)) << error;
    }

    // Copies of one report file, each under its own label (so that the server
    // takes each as a report of its own).
    void CopyReport(const std::string& from, const std::string& dir, int count)
    {
        SCA_DupReport report(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        ASSERT_TRUE(report.Load(Path(from).c_str(), nullptr, 1, &error)) << error;
        fs::create_directories(Path(dir));
        for (int i = 0; i < count; ++i) {
            report.SetLabel(("copy " + std::to_string(i)).c_str());
            std::string name = Path(dir + "/copy" + std::to_string(i) + ".bkr").string();
            ASSERT_TRUE(report.Save(name.c_str(), nullptr, &error)) << error;
        }
    }

    // A client logged in to the server as the built-in account, or false.
    bool LoggedIn(SCA_PelimorInterface& client)
    {
        SCA_ULONG error = 0;
        if (!client.Connect("127.0.0.1", Port(), 10000, &error)) {
            ADD_FAILURE() << "cannot connect: " << error;
            return false;
        }
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        if (!client.Login("admin", "vetro", &status, &userId, &permissions) || status != 1) {
            ADD_FAILURE() << "cannot log in";
            return false;
        }
        return true;
    }

    // Visits each entry of the server's index of a reports mode.
    void VisitServerIndex(SCA_ULONG mode, const std::function<void(SCA_DupReportInfo*)>& visit)
    {
        SCA_PelimorInterface client;
        if (!LoggedIn(client))
            return;
        SCA_DupReportIndex index(nullptr, nullptr, nullptr);
        SCA_ULONG reportsStatus = 0;
        if (!client.GetReportIndex(mode, &reportsStatus, &index)) {
            ADD_FAILURE() << "cannot get the report index";
            return;
        }
        for (SCA_ListItem<SCA_DupReportInfo*>& item : index)
            visit(item.element);
    }

    // The server's index of a reports mode: report id to label.
    std::map<SCA_ULONG, std::string> ServerIndex(SCA_ULONG mode = 0)
    {
        std::map<SCA_ULONG, std::string> out;
        VisitServerIndex(mode, [&](SCA_DupReportInfo* e) { out[e->GetReportId()] = e->GetLabel(); });
        return out;
    }
    // The same, report id to title.
    std::map<SCA_ULONG, std::string> ServerTitles()
    {
        std::map<SCA_ULONG, std::string> out;
        VisitServerIndex(0, [&](SCA_DupReportInfo* e) { out[e->GetReportId()] = e->GetReportTitle(); });
        return out;
    }
    // The same, report id to the id of the command that made it.
    std::map<SCA_ULONG, SCA_ULONG> ServerCommandIds()
    {
        std::map<SCA_ULONG, SCA_ULONG> out;
        VisitServerIndex(0, [&](SCA_DupReportInfo* e) { out[e->GetReportId()] = e->GetCommandId(); });
        return out;
    }

    // The duplicate files the server's hosts analysis counts for one host,
    // as a client's chart reads them from the analysed view.
    SCA_UINT64 HostDuplicates(const char* host)
    {
        SCA_PelimorInterface client;
        if (!LoggedIn(client))
            return 0;
        SCA_ULONG viewId = 0;
        SCA_DupReportView view(nullptr, 0);
        EXPECT_TRUE(client.AddReportView(0, 0, 0, 0, "", &viewId));
        EXPECT_TRUE(client.AnalyzeReports(viewId, SCA_DUP_ANALYSIS_HOSTS));
        EXPECT_TRUE(client.GetReportView(viewId, &view));
        client.DeleteReportView(viewId);
        SCA_List<SCA_UINT64> values;
        SCA_UINT64 total = 0;
        EXPECT_EQ(view.BuildChartDataHosts(SCA_DUP_CHART_FILES, &values, &total), 1);
        SCA_UINT64 files = 0;
        return values.GetItem(host, &files) ? files : 0;
    }

    static std::string ReportFileName(SCA_ULONG id)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "pelimor_report_%06lu.bkr", static_cast<unsigned long>(id));
        return name;
    }

    static int CountOf(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++n;
        return n;
    }

    // Three reports, titled "first" to "third": command "one" twice (the
    // first is old) and command "two" once.
    void ImportThree()
    {
        MakeReport("one", "one", "r1.bkr", "first", 2);
        MakeReport("one", "one", "r2.bkr", "second", 1);
        MakeReport("two", "two", "r3.bkr", "third", 1);
        RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
        ASSERT_EQ(r.code, 0) << r.out;
        ASSERT_EQ(ServerIndex().size(), 3u);
    }

    // pelimor with stdout only (stderr to its own file).
    RunResult ServerStdout(std::vector<std::string> args)
    {
        args.insert(args.end(), {"-host", "127.0.0.1", "-port", std::to_string(Port())});
        return FinishProgram(StartProgram(PELIMOR_PATH, args, {"stdout.out", "stderr.out"}), 0, "stdout.out");
    }
};

#define PELMR_NEEDS_SERVER()                                                                                           \
    do {                                                                                                               \
        if (!ServerBuilt())                                                                                            \
            GTEST_SKIP() << "the server program pelmrs is not built in this tree";                                     \
    } while (0)

TEST_F(PelimorServerReportsTest, ExportImportShowRoundTrip)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    RunResult r = Server({"-server_export_reports", "-reports_dir", Path("out").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No duplicate files reports to export.\n")) << r.out;
    r = Server({"-server_show_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No duplicate files search reports to show.\n")) << r.out;

    MakeReport("one", "first", "r1.bkr");
    MakeReport("two", "second", "r2.bkr");
    WriteFile("in/notes.txt", "not a report");

    // Import, then the same files again.
    r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Importing Report 1 of 2 ... OK\nImporting Report 2 of 2 ... OK\n")) << r.out;
    std::map<SCA_ULONG, std::string> index = ServerIndex();
    ASSERT_EQ(index.size(), 2u);
    r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Importing Report 1 of 2 ... Already Exists\nImporting Report 2 of 2 ... Already "
                                "Exists\n"))
        << r.out;
    EXPECT_EQ(ServerIndex().size(), 2u);

    // The listing names every report.
    r = Server({"-server_show_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    for (const auto& [id, label] : index)
        EXPECT_TRUE(Contains(r.out, "\n" + std::to_string(id) + " ")) << r.out;

    // Export: one file per report, named by its id, nothing else left.
    r = Server({"-server_export_reports", "-reports_dir", Path("out").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "2 - Duplicate Files Reports (DUP)\n\nExporting Report 1 of 2 ... OK\nExporting "
                                "Report 2 of 2 ... OK\n"))
        << r.out;
    std::vector<std::string> expected;
    for (const auto& [id, label] : index)
        expected.push_back(ReportFileName(id));
    EXPECT_EQ(FilesIn("out"), expected);

    // An exported file is a whole report to the local validation.
    RunResult v = Pelimor({"-validate_report", Path("out/" + expected[0]).string()});
    EXPECT_EQ(v.code, 0) << v.out;
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    ASSERT_TRUE(report.Load(Path("out/" + expected[0]).c_str(), nullptr, 1, &error));
    EXPECT_EQ(std::string(report.GetLabel()), index.begin()->second);
    EXPECT_EQ(std::string(report.GetHostName()), "alpha");

    // Delete all, then the exported files bring the reports back.
    r = Server({"-server_delete_all_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(ServerIndex().empty());
    r = Server({"-server_import_reports", "-reports_dir", Path("out").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "... OK\n"), 2) << r.out;
    EXPECT_EQ(ServerIndex().size(), 2u);
}

TEST_F(PelimorServerReportsTest, ExportOverwritesItsOwnNameAndFailsAtASaveItCannotMake)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    MakeReport("one", "first", "r1.bkr");
    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    SCA_ULONG id = ServerIndex().begin()->first;

    // A stale file under the report's name is replaced whole.
    WriteFile("out/" + ReportFileName(id), "stale");
    r = Server({"-server_export_reports", "-reports_dir", Path("out").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "1 - Duplicate Files Report (DUP)\n")) << r.out;
    EXPECT_EQ(FilesIn("out"), std::vector<std::string>{ReportFileName(id)});
    EXPECT_NE(ReadFile(Path("out/" + ReportFileName(id))), "stale");

    // A name the save cannot take (a directory stands there): the export
    // names that report, leaves the directory as it was and fails.
    fs::create_directories(Path("blocked/" + ReportFileName(id)));
    r = ServerStdout({"-server_export_reports", "-reports_dir", Path("blocked").string()});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Exporting Report 1 of 1 ... Cannot save report file - " + Path("blocked").string() +
                                    "/" + ReportFileName(id) + "\n"))
        << r.out;
    EXPECT_EQ(FilesIn("blocked"), std::vector<std::string>{ReportFileName(id)});
    EXPECT_TRUE(fs::is_directory(Path("blocked/" + ReportFileName(id))));
}

TEST_F(PelimorServerReportsTest, ImportGoesOnPastAFileThatIsNoReportAndFailsInTheEnd)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    MakeReport("one", "first", "a.bkr");
    WriteFile("in/b.bkr", "this is no report");
    MakeReport("two", "second", "c.bkr");
    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(
        Contains(r.out, "Importing Report 1 of 3 ... OK\nImporting Report 2 of 3 ... Cannot load report file - " +
                            Path("in/b.bkr").string() + "\nImporting Report 3 of 3 ... OK\n"))
        << r.out;
    EXPECT_EQ(ServerIndex().size(), 2u);
}

TEST_F(PelimorServerReportsTest, DeleteReportById)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    ImportThree();
    std::map<SCA_ULONG, std::string> index = ServerIndex();
    SCA_ULONG id = index.begin()->first;
    RunResult r = Server({"-server_delete_report", "-id", std::to_string(id)});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Duplicate files search report " + std::to_string(id) + " deleted.\n")) << r.out;
    EXPECT_EQ(ServerIndex().count(id), 0u);
    EXPECT_EQ(ServerIndex().size(), 2u);

    // Refused by the server: exit 1, and after the login only the refusal
    // with the server's reason.
    r = ServerStdout({"-server_delete_report", "-id", std::to_string(id)});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_FALSE(Contains(r.out, "deleted")) << r.out;
    std::size_t connected = r.out.find("Connected To: Pelimor Server v");
    if (connected != std::string::npos) {
        std::size_t lineEnd = r.out.find("\n\n", connected);
        ASSERT_NE(lineEnd, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(lineEnd + 2), "Cannot delete duplicate files search report " + std::to_string(id) +
                                                 " (SCA_PelimorAgent::DeleteReport: invalid report ID - " +
                                                 std::to_string(id) + ")\n")
            << r.out;
    }
    EXPECT_EQ(ServerIndex().size(), 2u);
}

TEST_F(PelimorServerReportsTest, ArchiveAndDeleteOldThenAll)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    ImportThree();
    std::map<SCA_ULONG, std::string> index = ServerTitles();
    SCA_ULONG oldId = 0;
    for (const auto& [id, label] : index)
        if (label == "first")
            oldId = id;

    // Archive old: only the older report of "one" goes, into its file.
    RunResult r = Server({"-server_archive_old_reports", "-reports_dir", Path("archive").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Operation Successfully Completed        \n")) << r.out;
    EXPECT_EQ(FilesIn("archive"), std::vector<std::string>{ReportFileName(oldId)});
    RunResult v = Pelimor({"-validate_report", Path("archive/" + ReportFileName(oldId)).string()});
    EXPECT_EQ(v.code, 0) << v.out;
    index = ServerTitles();
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.count(oldId), 0u);

    // Every report is now the newest of its data.
    r = Server({"-server_archive_old_reports", "-reports_dir", Path("archive").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No old duplicate files search reports to archive.\n")) << r.out;
    r = Server({"-server_delete_old_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No old duplicate files search reports to delete.\n")) << r.out;

    // A newer report of "two" makes the imported one old.
    fs::remove_all(Path("in"));
    fs::create_directories(Path("in"));
    MakeReport("two", "two", "r4.bkr", "fourth");
    r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    r = Server({"-server_delete_old_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Operation Successfully Completed        \n")) << r.out;
    index = ServerTitles();
    ASSERT_EQ(index.size(), 2u);
    std::vector<std::string> titles;
    for (const auto& [id, title] : index)
        titles.push_back(title);
    EXPECT_EQ(titles, (std::vector<std::string>{"second", "fourth"}));

    // Archive all.
    r = Server({"-server_archive_all_reports", "-reports_dir", Path("archive").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(ServerIndex().empty());
    std::vector<std::string> expected = {ReportFileName(oldId)};
    for (const auto& [id, label] : index)
        expected.push_back(ReportFileName(id));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn("archive"), expected);
    r = Server({"-server_archive_all_reports", "-reports_dir", Path("archive").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No duplicate files search reports to archive.\n")) << r.out;

    // Delete all.
    r = Server({"-server_import_reports", "-reports_dir", Path("archive").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(ServerIndex().size(), 3u);
    r = Server({"-server_delete_all_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Operation Successfully Completed        \n")) << r.out;
    EXPECT_TRUE(ServerIndex().empty());
    r = Server({"-server_delete_all_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No duplicate file search reports to delete.\n")) << r.out;
}

// Delete All with one report whose file cannot be removed (immutable): the
// others go, that one stays listed, and pelimor fails naming it and why.
TEST_F(PelimorServerReportsTest, DeleteAllTakesWhatCanGoAndNamesWhatStays)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    ImportThree();
    std::map<SCA_ULONG, std::string> index = ServerIndex();
    const SCA_ULONG kept = std::next(index.begin())->first;
    char name[32];
    std::snprintf(name, sizeof(name), "report_%06lu.bkr", static_cast<unsigned long>(kept));
    const fs::path file = fs::path(ServerHome()) / "reports" / name;
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << file;
    if (!pelmr_test::SetImmutableFd(fd, true)) {
        close(fd);
        GTEST_SKIP() << "a file cannot be made immutable here";
    }
    struct Mutable {
        int fd;
        ~Mutable()
        {
            pelmr_test::SetImmutableFd(fd, false);
            close(fd);
        }
    } mutableAgain{fd};
    RunResult r = Server({"-server_delete_all_reports"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Operation Failed")) << r.out;
    // Its last line: what went, then the report that stayed with the
    // server's reason.
    const std::size_t at = r.out.find("2 of 3 reports deleted; cannot delete report - " + std::to_string(kept) + " (");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_TRUE(Contains(line, "its file " + file.string() +
                                   " cannot be removed (Operation not permitted); the report stays listed)"))
        << line;
    EXPECT_EQ(ServerIndex(), (std::map<SCA_ULONG, std::string>{{kept, index[kept]}}));

    // Once the file may go, so does the report.
    ASSERT_TRUE(pelmr_test::SetImmutableFd(fd, false));
    r = Server({"-server_delete_all_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(ServerIndex().empty());
    EXPECT_FALSE(fs::exists(file));
}

// Archive All with one report whose archive file cannot be written (a
// different file of that name is in the directory): the others are
// archived and go, that one stays listed, and pelimor fails naming it and
// why. Once the name is free, it is archived too.
TEST_F(PelimorServerReportsTest, ArchiveAllTakesWhatCanGoAndNamesWhatStays)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    ImportThree();
    std::map<SCA_ULONG, std::string> index = ServerIndex();
    const SCA_ULONG kept = std::next(index.begin())->first;
    const fs::path blocker = WriteFile("archive/" + ReportFileName(kept), "a file of the user\n");
    RunResult r = Server({"-server_archive_all_reports", "-reports_dir", Path("archive").string()});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Operation Failed")) << r.out;
    EXPECT_TRUE(Contains(r.out, "2 of 3 reports archived; cannot archive report - " + std::to_string(kept) +
                                    " (a different file exists - " + blocker.string() + ")\n"))
        << r.out;
    EXPECT_EQ(ServerIndex(), (std::map<SCA_ULONG, std::string>{{kept, index[kept]}}));
    std::vector<std::string> expected;
    for (const auto& [id, title] : index)
        expected.push_back(ReportFileName(id));
    EXPECT_EQ(FilesIn("archive"), expected);
    EXPECT_EQ(ReadFile(blocker), "a file of the user\n");

    fs::remove(blocker);
    r = Server({"-server_archive_all_reports", "-reports_dir", Path("archive").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(ServerIndex().empty());
    EXPECT_EQ(FilesIn("archive"), expected);
}

// Reports another server made and exported keep the command that made them
// (its name, the report's label) when they are imported: two commands over
// one folder stay apart, and a command's reports brought back count old
// against its newer run.
TEST_F(PelimorServerReportsTest, ImportedReportsStayReportsOfTheirOwnCommand)
{
    PELMR_NEEDS_SERVER();
    const std::string folder = Path("data/one").string();
    auto run = [this](const std::vector<std::string>& args) {
        RunResult r = Server(args);
        EXPECT_EQ(r.code, 0) << r.out;
    };
    // Server A: "Photos", then "Photos DB", one run each over one folder.
    StartServer();
    run({"-server_add_command", "Photos", folder});
    run({"-server_add_command", "Photos DB", folder});
    run({"-server_execute_command", "Photos"});
    run({"-server_execute_command", "Photos DB"});
    run({"-server_export_reports", "-reports_dir", Path("out").string()});
    ASSERT_EQ(FilesIn("out").size(), 2u);
    StopServer();
    // Server B on the same port: a new data root with a certificate of its
    // own, which this client then pins afresh.
    fs::remove_all(ServerHome());
    fs::remove(Path("home/known_servers"));

    // Server B has no command of either name: neither report is old,
    // neither goes.
    StartServer();
    run({"-server_import_reports", "-reports_dir", Path("out").string()});
    ASSERT_EQ(ServerIndex().size(), 2u);
    RunResult r = Server({"-server_delete_old_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No old duplicate files search reports to delete.\n")) << r.out;
    r = Server({"-server_archive_old_reports", "-reports_dir", Path("archive").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No old duplicate files search reports to archive.\n")) << r.out;
    EXPECT_EQ(ServerIndex().size(), 2u);

    // A newer run of Photos here makes the imported Photos report old, and
    // only that one.
    std::map<SCA_ULONG, std::string> imported = ServerIndex();
    run({"-server_add_command", "Photos", folder});
    run({"-server_execute_command", "Photos"});
    std::map<SCA_ULONG, std::string> before = ServerIndex();
    ASSERT_EQ(before.size(), 3u);
    r = Server({"-server_delete_old_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    std::map<SCA_ULONG, std::string> after = ServerIndex();
    std::map<SCA_ULONG, std::string> expected = before;
    for (const auto& [id, label] : imported)
        if (label == "Photos")
            expected.erase(id);
    EXPECT_EQ(after, expected);
    std::vector<std::string> labels;
    for (const auto& [id, label] : after)
        labels.push_back(label);
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Photos", "Photos DB"}));
}

TEST_F(PelimorServerReportsTest, ArchivedReportsImportedBackCountOldAgainstANewerRun)
{
    PELMR_NEEDS_SERVER();
    const std::string folder = Path("data/one").string();
    auto run = [this](const std::vector<std::string>& args) {
        RunResult r = Server(args);
        EXPECT_EQ(r.code, 0) << r.out;
    };
    StartServer();
    run({"-server_add_command", "Photos", folder});
    run({"-server_add_command", "Other", folder});
    run({"-server_execute_command", "Photos"});
    // The import knows a report by its moment to the second: the second run
    // comes in a later second.
    pelmr_test::WaitForTheNextSecond();
    run({"-server_execute_command", "Photos"});
    std::map<SCA_ULONG, SCA_ULONG> commands = ServerCommandIds();
    ASSERT_EQ(commands.size(), 2u);
    const SCA_ULONG photos = commands.begin()->second;
    ASSERT_NE(photos, SCA_NONE);
    run({"-server_archive_all_reports", "-reports_dir", Path("archive").string()});
    ASSERT_EQ(FilesIn("archive").size(), 2u);
    ASSERT_TRUE(ServerIndex().empty());
    // Brought back, they are the Photos command's reports again.
    run({"-server_import_reports", "-reports_dir", Path("archive").string()});
    commands = ServerCommandIds();
    ASSERT_EQ(commands.size(), 2u);
    for (const auto& [id, command] : commands)
        EXPECT_EQ(command, photos) << id;
    // The older of the two is old already; a run of another command over
    // the same folder changes nothing.
    run({"-server_execute_command", "Other"});
    RunResult r = Server({"-server_delete_old_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    std::map<SCA_ULONG, std::string> left = ServerIndex();
    ASSERT_EQ(left.size(), 2u);
    std::vector<std::string> labels;
    for (const auto& [id, label] : left)
        labels.push_back(label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Photos", "Other"}));

    // A newer run of Photos makes the imported one old.
    run({"-server_execute_command", "Photos"});
    r = Server({"-server_delete_old_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Operation Successfully Completed        \n")) << r.out;
    left = ServerIndex();
    ASSERT_EQ(left.size(), 2u);
    labels.clear();
    for (const auto& [id, label] : left)
        labels.push_back(label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Other", "Photos"}));
}

// One relative name searched from two folders names two directories: two
// inputs on the server, neither old. The same directory given absolute is
// the same input.
TEST_F(PelimorServerReportsTest, InputsAreKnownByTheirAbsolutePath)
{
    PELMR_NEEDS_SERVER();
    WriteFile("siteA/data/a.bin", std::string(3000, 'a'));
    WriteFile("siteA/data/b.bin", std::string(3000, 'a'));
    for (const char* name : {"c", "d", "e", "f", "g"})
        WriteFile(std::string("siteB/data/") + name + ".bin", std::string(6000, 'b'));
    for (const char* site : {"siteA", "siteB"}) {
        SetWorkDir(site);
        RunResult r = Pelimor({"-search", "data", "-host", "alpha", "-label", site, "-save_report",
                               Path(std::string("in/") + site + ".bkr").string(), "-no_results"});
        ASSERT_EQ(r.code, 0) << r.out;
        // Older than the search of siteA below, whatever second that falls in.
        ASSERT_NO_FATAL_FAILURE(MoveBack(std::string("in/") + site + ".bkr", 1));
    }
    SetWorkDir("work");
    StartServer();
    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(HostDuplicates("alpha"), 1u + 4u);
    r = Server({"-server_delete_old_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No old duplicate files search reports to delete.\n")) << r.out;
    std::map<SCA_ULONG, std::string> first = ServerIndex();
    ASSERT_EQ(first.size(), 2u);

    // siteA's directory again, written absolute with a doubled and a trailing
    // slash: a newer report of siteA's input, which makes the first one old.
    // A report stored under another signature before (a relative one) is
    // still read, and is matched only to itself.
    fs::remove_all(Path("in"));
    fs::create_directories(Path("in"));
    r = Pelimor({"-search", Path("siteA").string() + "//data/", "-host", "alpha", "-label", "siteA", "-save_report",
                 Path("in/absolute.bkr").string(), "-no_results"});
    ASSERT_EQ(r.code, 0) << r.out;
    {
        SCA_DupReport report(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        ASSERT_TRUE(report.Load(Path("in/absolute.bkr").c_str(), nullptr, 1, &error)) << error;
        report.SetLabel("stored");
        report.SetInputSignature("0123456789ABCDEF");
        ASSERT_TRUE(report.Save(Path("in/stored.bkr").c_str(), nullptr, &error)) << error;
    }
    r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(HostDuplicates("alpha"), 1u + 4u + 1u);
    r = Server({"-server_delete_old_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    std::map<SCA_ULONG, std::string> left = ServerIndex();
    for (const auto& [id, label] : first)
        EXPECT_EQ(left.count(id), label == "siteA" ? 0u : 1u) << label;
    std::vector<std::string> labels;
    for (const auto& [id, label] : left)
        labels.push_back(label);
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"siteA", "siteB", "stored"}));
    EXPECT_EQ(HostDuplicates("alpha"), 1u + 4u + 1u);
}

// The partial report of a stopped search, or of one that completed with
// errors, is kept and listed with its mark; the analyses and the pruning of
// old reports go by the newest complete report of its data.
struct PartialEnd {
    const char* name;
    SCA_ULONG status;
    const char* mark;
};

class PelimorPartialReport : public PelimorServerReportsTest, public testing::WithParamInterface<PartialEnd> {};

TEST_P(PelimorPartialReport, IsMarkedAndNeverStandsForItsData)
{
    PELMR_NEEDS_SERVER();
    const PartialEnd& end = GetParam();
    MakeReport("two", "complete", "complete.bkr");
    {
        SCA_DupReport report(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        ASSERT_TRUE(report.Load(Path("in/complete.bkr").c_str(), nullptr, 1, &error)) << error;
        report.SetLabel("stopped");
        report.SetAbsTime(report.GetAbsTime() + 10000000ULL * 60);
        report.SetProcessStatus(end.status);
        report.SetDupFiles(1);
        ASSERT_TRUE(report.Save(Path("in/stopped.bkr").c_str(), nullptr, &error)) << error;
    }
    StartServer();
    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(ServerIndex().size(), 2u);

    r = Server({"-server_show_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(CountOf(r.out, end.mark), 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "1 Duplicate, ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "2 Duplicates, ")) << r.out;

    EXPECT_EQ(HostDuplicates("alpha"), 2u);
    r = Server({"-server_delete_old_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No old duplicate files search reports to delete.\n")) << r.out;
    EXPECT_EQ(ServerIndex().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Ends, PelimorPartialReport,
                         testing::Values(PartialEnd{"SearchStopped", SCA_STATUS_CANCELED, "[Partial - Search Stopped]"},
                                         PartialEnd{"CompletedWithErrors", SCA_STATUS_COMPLETED_ERRORS,
                                                    "[Completed With Errors]"}),
                         [](const testing::TestParamInfo<PartialEnd>& i) { return std::string(i.param.name); });

TEST_F(PelimorServerReportsTest, ArchiveThatEndsFailedIsExitOneAndKeepsTheReport)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    MakeReport("one", "first", "r1.bkr");
    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    SCA_ULONG id = ServerIndex().begin()->first;
    // Another file under the archive name is never replaced.
    WriteFile("archive/" + ReportFileName(id), "someone else's file");
    r = Server({"-server_archive_all_reports", "-reports_dir", Path("archive").string()});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Operation Failed        \n")) << r.out;
    EXPECT_EQ(ReadFile(Path("archive/" + ReportFileName(id))), "someone else's file");
    EXPECT_EQ(FilesIn("archive"), std::vector<std::string>{ReportFileName(id)});
    EXPECT_EQ(ServerIndex().count(id), 1u);
}

TEST_F(PelimorServerReportsTest, EscOnTheTerminalCancelsAnArchive)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    MakeReport("one", "first", "r1.bkr");
    CopyReport("in/r1.bkr", "many", 30);
    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("many").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(ServerIndex().size(), 30u);

    // A backspace shows that the first poll has read the keyboard (and
    // switched the terminal to single keys).
    r = PelimorOnTerminal({"-server_archive_all_reports", "-reports_dir", Path("archive").string(), "-host",
                           "127.0.0.1", "-port", std::to_string(Port())},
                          "\b", "\x1b");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Operation Canceled.")) << r.out;
    std::size_t left = ServerIndex().size();
    EXPECT_GT(left, 0u);
    // Every report that left the server is whole in the archive.
    EXPECT_EQ(FilesIn("archive").size(), 30u - left);
    for (const std::string& name : FilesIn("archive"))
        EXPECT_EQ(name.rfind("pelimor_report_", 0), 0u) << name;

    // Without a terminal the same command runs to its end.
    r = Server({"-server_archive_all_reports", "-reports_dir", Path("archive").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(ServerIndex().empty());
    EXPECT_EQ(FilesIn("archive").size(), 30u);
}

TEST_F(PelimorServerReportsTest, SqlModeUsesTheServersReportDatabase)
{
    PELMR_NEEDS_SERVER();
    std::string dsn = "Driver=SQLite3;Database=" + Path("server-reports.db").string() + ";Timeout=30000";
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
    });
    StartServer();
    MakeReport("one", "first", "r1.bkr");
    // The report goes into the server's report database directly.
    {
        SCA_DupReport report(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        ASSERT_TRUE(report.Load(Path("in/r1.bkr").c_str(), nullptr, 1, &error));
        SCA_SqlManager sql(nullptr, nullptr, nullptr);
        char text[512] = {};
        ASSERT_TRUE(sql.Connect(dsn.c_str(), nullptr, nullptr, text, sizeof(text))) << text;
        SCA_ULONG id = 0;
        ASSERT_TRUE(report.Save(&sql, nullptr, &id));
    }
    std::map<SCA_ULONG, std::string> sql = ServerIndex(1);
    ASSERT_EQ(sql.size(), 1u);
    ASSERT_TRUE(ServerIndex(0).empty());

    // The import asks the database whether it holds the report.
    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string(), "-mode", "sql"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Importing Report 1 of 1 ... Already Exists\n")) << r.out;
    EXPECT_TRUE(ServerIndex(0).empty());

    // Only the whole word, in any case, chooses the database.
    r = Server({"-server_export_reports", "-reports_dir", Path("out").string(), "-mode", "SQL "});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No duplicate files reports to export.\n")) << r.out;
    r = Server({"-server_export_reports", "-reports_dir", Path("out").string(), "-mode", "sQl"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "1 - Duplicate Files Report (SQL)\n\nExporting Report 1 of 1 ... OK\n")) << r.out;
    EXPECT_EQ(FilesIn("out"), std::vector<std::string>{ReportFileName(sql.begin()->first)});
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    ASSERT_TRUE(report.Load(Path("out/" + ReportFileName(sql.begin()->first)).c_str(), nullptr, 1, &error));
    EXPECT_EQ(std::string(report.GetLabel()), "first");
    EXPECT_EQ(report.GetDupSets(), 1u);
}

TEST_F(PelimorServerReportsTest, SqlModeImportGoesIntoTheDatabaseAndLocalModeIntoTheFiles)
{
    PELMR_NEEDS_SERVER();
    std::string dsn = "Driver=SQLite3;Database=" + Path("server-reports.db").string() + ";Timeout=30000";
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
    });
    StartServer();
    MakeReport("one", "first", "r1.bkr");
    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string(), "-mode", "sql"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Importing Report 1 of 1 ... OK\n")) << r.out;
    std::map<SCA_ULONG, std::string> sql = ServerIndex(1);
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_EQ(sql.begin()->second, "first");
    EXPECT_TRUE(ServerIndex(0).empty());
    // The database holds the whole report, sets included.
    {
        SCA_SqlManager manager(nullptr, nullptr, nullptr);
        char text[512] = {};
        ASSERT_TRUE(manager.Connect(dsn.c_str(), nullptr, nullptr, text, sizeof(text))) << text;
        SCA_DupReport stored(nullptr, nullptr, nullptr);
        ASSERT_TRUE(stored.Load(&manager, nullptr, sql.begin()->first));
        EXPECT_EQ(stored.GetDupSets(), 1u);
        EXPECT_EQ(std::string(stored.GetLabel()), "first");
    }
    r = Server({"-server_import_reports", "-reports_dir", Path("in").string(), "-mode", "sql"});
    EXPECT_TRUE(Contains(r.out, "Importing Report 1 of 1 ... Already Exists\n")) << r.out;
    EXPECT_EQ(ServerIndex(1).size(), 1u);

    r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Importing Report 1 of 1 ... OK\n")) << r.out;
    EXPECT_EQ(ServerIndex(0).size(), 1u);
    EXPECT_EQ(ServerIndex(1).size(), 1u);
}

TEST_F(PelimorServerReportsTest, SqlModeImportWithoutADatabaseIsRefusedWithTheReason)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    MakeReport("one", "first", "r1.bkr");
    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string(), "-mode", "sql"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Cannot import report file - " + Path("in/r1.bkr").string())) << r.out;
    EXPECT_FALSE(Contains(r.out, "OK\n")) << r.out;
    // Nothing went to the local store in its place.
    EXPECT_TRUE(ServerIndex(0).empty());
    EXPECT_TRUE(Contains(ServerOutput(), "SCA_DupReportManager::AddReportEx: SQL Database is not configured"))
        << ServerOutput();
}

// A report file is old when a newer complete report of the same command,
// host and input is in either of the server's stores: a report of the
// database (which keeps its command's name as its label) counts as one of
// the files does; another command's over the same folder, a stopped
// search's or an older one does not. Delete Old and Archive Old take the
// same reports; the database's reports themselves are never deleted by them.
struct DatabaseNewerCase {
    const char* name;
    const char* kind; // "sqlite" or "postgresql"
    SCA_USHORT databaseYear; // of the database report; the file's is this year
    SCA_ULONG databaseStatus; // how the database report's search ended
    bool fileIsOld;
    const char* databaseLabel = "Photos"; // the file report's command is "Photos"
    bool archive = false; // -server_archive_old_reports, else delete
};

void PrintTo(const DatabaseNewerCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorDeleteOldOverDatabaseTest : public PelimorServerReportsTest,
                                         public testing::WithParamInterface<DatabaseNewerCase> {};

TEST_P(PelimorDeleteOldOverDatabaseTest, FileReportIsOldWhenTheDatabaseHoldsANewerCompleteOneOfItsCommand)
{
    PELMR_NEEDS_SERVER();
    const DatabaseNewerCase& c = GetParam();
    fs::create_directories(Path("db"));
    pelmr_test::TestDatabase db;
    std::string dsn;
    PELMR_OPEN_TEST_DB(db, c.kind, Path("db").string(), dsn);
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
    });
    StartServer();
    MakeReport("one", "Photos", "r1.bkr");
    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    {
        // The same search's report, of another day, straight into the
        // server's report database.
        SCA_DupReport report(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        ASSERT_TRUE(report.Load(Path("in/r1.bkr").c_str(), nullptr, 1, &error)) << error;
        report.SetLabel(c.databaseLabel);
        tagSCA_DATE day = {c.databaseYear, 1, 0, 2};
        tagSCA_TIME noon = {12, 0, 0, 0};
        SCA_UINT64 at = 0;
        ASSERT_TRUE(SCA_CalcAbsTime(&day, &noon, &at));
        report.SetDate((std::to_string(c.databaseYear) + "/01/02").c_str());
        report.SetTime("12:00:00");
        report.SetAbsTime(at);
        report.SetProcessStatus(c.databaseStatus);
        SCA_SqlManager sql(nullptr, nullptr, nullptr);
        char text[512] = {};
        ASSERT_TRUE(sql.Connect(dsn.c_str(), nullptr, nullptr, text, sizeof(text))) << text;
        SCA_ULONG id = 0;
        ASSERT_TRUE(report.Save(&sql, nullptr, &id));
    }
    ASSERT_EQ(ServerIndex(0).size(), 1u);
    ASSERT_EQ(ServerIndex(1).size(), 1u);

    r = c.archive ? Server({"-server_archive_old_reports", "-reports_dir", Path("archive").string()})
                  : Server({"-server_delete_old_reports"});
    EXPECT_EQ(r.code, 0) << r.out;
    if (c.fileIsOld) {
        EXPECT_TRUE(Contains(r.out, "Operation Successfully Completed        \n")) << r.out;
        EXPECT_TRUE(ServerIndex(0).empty());
    } else {
        EXPECT_TRUE(Contains(r.out, c.archive ? "No old duplicate files search reports to archive.\n"
                                              : "No old duplicate files search reports to delete.\n"))
            << r.out;
        EXPECT_EQ(ServerIndex(0).size(), 1u);
    }
    EXPECT_EQ(fs::is_empty(Path("archive")), !(c.archive && c.fileIsOld));
    EXPECT_EQ(ServerIndex(1).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, PelimorDeleteOldOverDatabaseTest,
    testing::Values(
        DatabaseNewerCase{"NewerComplete", "sqlite", 2099, SCA_STATUS_COMPLETED, true},
        DatabaseNewerCase{"NewerStopped", "sqlite", 2099, SCA_STATUS_CANCELED, false},
        DatabaseNewerCase{"NewerFailed", "sqlite", 2099, SCA_STATUS_ABORTED, false},
        DatabaseNewerCase{"NewerWithErrors", "sqlite", 2099, SCA_STATUS_COMPLETED_ERRORS, false},
        DatabaseNewerCase{"Older", "sqlite", 2001, SCA_STATUS_COMPLETED, false},
        DatabaseNewerCase{"NewerOfAnotherCommand", "sqlite", 2099, SCA_STATUS_COMPLETED, false, "Photos DB"},
        DatabaseNewerCase{"ArchiveNewerComplete", "sqlite", 2099, SCA_STATUS_COMPLETED, true, "Photos", true},
        DatabaseNewerCase{"ArchiveNewerOfAnotherCommand", "sqlite", 2099, SCA_STATUS_COMPLETED, false, "Photos DB",
                          true},
        DatabaseNewerCase{"PgNewerComplete", "postgresql", 2099, SCA_STATUS_COMPLETED, true},
        DatabaseNewerCase{"PgNewerStopped", "postgresql", 2099, SCA_STATUS_CANCELED, false}),
    [](const testing::TestParamInfo<DatabaseNewerCase>& info) { return pelmr_test::CaseName(info.param.name); });

// One report imported into the report files and into the server's report
// database: the index the server serves over the control port lists the
// same sets and directories for both, those the report holds.
class PelimorSqlIndexCountsTest : public PelimorServerReportsTest, public testing::WithParamInterface<const char*> {};

TEST_P(PelimorSqlIndexCountsTest, DatabaseIndexListsTheSetsAndDirectoriesOfTheFiles)
{
    PELMR_NEEDS_SERVER();
    fs::create_directories(Path("db"));
    pelmr_test::TestDatabase db;
    std::string dsn;
    PELMR_OPEN_TEST_DB(db, GetParam(), Path("db").string(), dsn);
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
    });
    StartServer();
    RunResult r = Pelimor({"-search", Path("data").string(), "-host", "alpha", "-label", "both", "-save_report",
                           Path("in/r1.bkr").string(), "-no_results"});
    ASSERT_EQ(r.code, 0) << r.out;
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    ASSERT_TRUE(report.Load(Path("in/r1.bkr").c_str(), nullptr, 1, &error)) << error;
    ASSERT_EQ(report.GetDupSets(), 2u);
    ASSERT_GE(report.GetTotalDirs(), 2u);
    r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    r = Server({"-server_import_reports", "-reports_dir", Path("in").string(), "-mode", "sql"});
    ASSERT_EQ(r.code, 0) << r.out;

    SCA_PelimorInterface client;
    ASSERT_TRUE(LoggedIn(client));
    for (SCA_ULONG mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        SCA_DupReportIndex index(nullptr, nullptr, nullptr);
        SCA_ULONG reportsStatus = 0;
        ASSERT_TRUE(client.GetReportIndex(mode, &reportsStatus, &index));
        ASSERT_EQ(index.Count(), 1u);
        SCA_DupReportInfo* info = index.GetHead()->element;
        EXPECT_EQ(info->GetDupSets(), report.GetDupSets());
        EXPECT_EQ(info->GetTotalDirs(), report.GetTotalDirs());
        EXPECT_EQ(info->GetDupFiles(), report.GetDupFiles());
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, PelimorSqlIndexCountsTest, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The server's report database named by a data source (an odbc.ini entry,
// as a user sets one up), and a search whose directory and files have
// Latin-1 names: the import says OK, the report is there when the server
// looks again over a new connection, and the report exported back holds the
// names byte for byte. A save the database refuses says why, beside the file.
class PelimorSqlNamesTest : public PelimorServerReportsTest, public testing::WithParamInterface<const char*> {
protected:
    // Full names of the report's files, sorted.
    static std::vector<std::string> FileNames(SCA_DupReport& report)
    {
        std::vector<std::string> names;
        for (auto& set : *report.GetSetList())
            for (auto& file : *set.element->GetFileList()) {
                const char* dir = report.GetPathHash()->GetPath(file.element->GetPathId());
                names.push_back(std::string(dir ? dir : "?") + "/" + file.element->GetName());
            }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_P(PelimorSqlNamesTest, Latin1NamesGoThroughADataSourceGivenByName)
{
    PELMR_NEEDS_SERVER();
    fs::create_directories(Path("db"));
    pelmr_test::TestDatabase db;
    std::string conn;
    PELMR_OPEN_TEST_DB(db, GetParam(), Path("db").string(), conn);
    pelmr_test::NamedDataSource source("pelmr_server_reports", conn, Path("db").string());
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource("pelmr_server_reports");
    });
    StartServer();
    WriteFile("data/latin/d\xe9j\xe0/caf\xe9.bin", std::string(3000, 'l'));
    WriteFile("data/latin/d\xe9j\xe0/cr\xe8me br\xfbl\xe9"
              "e.bin",
              std::string(3000, 'l'));
    MakeReport("latin", "latin", "r1.bkr");
    SCA_DupReport original(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    ASSERT_TRUE(original.Load(Path("in/r1.bkr").c_str(), nullptr, 1, &error)) << error;
    const std::vector<std::string> names = FileNames(original);
    ASSERT_EQ(names.size(), 2u);
    ASSERT_NE(names[0].find("d\xe9j\xe0/caf\xe9.bin"), std::string::npos) << names[0];

    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string(), "-mode", "sql"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Importing Report 1 of 1 ... OK\n")) << r.out;
    ASSERT_EQ(ServerIndex(1).size(), 1u);
    r = Server({"-server_export_reports", "-reports_dir", Path("out").string(), "-mode", "sql"});
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<std::string> exported = FilesIn("out");
    ASSERT_EQ(exported.size(), 1u);
    SCA_DupReport back(nullptr, nullptr, nullptr);
    ASSERT_TRUE(back.Load(Path("out/" + exported[0]).c_str(), nullptr, 1, &error)) << error;
    EXPECT_EQ(FileNames(back), names);
    EXPECT_EQ(std::string(back.GetInputDescription()), original.GetInputDescription());

    // A table in the way of the next report's tables: the database refuses
    // the save, and the import names its reason with the file.
    {
        SCA_SqlManager sql(nullptr, nullptr, nullptr);
        char text[4096] = {};
        ASSERT_TRUE(sql.Connect(conn.c_str(), nullptr, nullptr, text, sizeof(text))) << text;
        for (SCA_ULONG id = 1; id <= 4; ++id) {
            char table[64];
            SCA_SqlManager::BuildTableName(id, "_dirs", table, sizeof(table));
            sql.CreateTable(table, "PathHash");
        }
    }
    CopyReport("in/r1.bkr", "again", 1);
    r = Server({"-server_import_reports", "-reports_dir", Path("again").string(), "-mode", "sql"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(
        Contains(r.out, "Cannot import report file - " + Path("again/copy0.bkr").string() +
                            " (SCA_DupReportManager::AddReportEx: Cannot save the report to the SQL database: "))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "rp_")) << r.out;
    EXPECT_EQ(ServerIndex(1).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Databases, PelimorSqlNamesTest, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// --- Reports the server cannot read, and a lost index. --------------------

class PelimorServerStoreTest : public PelimorServerReportsTest {
protected:
    // Count copies of one report on the server, each a report of its own.
    std::map<SCA_ULONG, std::string> StoreCopies(int count)
    {
        MakeReport("one", "first", "r1.bkr");
        CopyReport("in/r1.bkr", "copies", count);
        RunResult r = Server({"-server_import_reports", "-reports_dir", Path("copies").string()});
        EXPECT_EQ(r.code, 0) << r.out;
        std::map<SCA_ULONG, std::string> index = ServerIndex();
        EXPECT_EQ(index.size(), static_cast<std::size_t>(count));
        return index;
    }

    std::string ReportsDir()
    {
        std::string dir;
        ReadServerUserConfig([&](SCA_DupConfigUser& user) { dir = user.GetReportsDirectory(); });
        return dir;
    }

    // Replaces a file of the server's by these bytes.
    static void Overwrite(const std::string& path, const std::string& content)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        ASSERT_TRUE(out.good()) << path;
    }

    // The name the server stores a report of the id under.
    static std::string StoreFileName(SCA_ULONG id)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "report_%06lu.bkr", static_cast<unsigned long>(id));
        return name;
    }
};

TEST_F(PelimorServerStoreTest, ExportGoesOnPastAReportTheServerCannotReadAndFailsInTheEnd)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    std::map<SCA_ULONG, std::string> index = StoreCopies(5);
    ASSERT_EQ(index.size(), 5u);
    StopServer();
    // The index still lists the third report, whose file has lost its end.
    SCA_ULONG cutId = std::next(index.begin(), 2)->first;
    std::string cutFile = ReportsDir() + "/" + StoreFileName(cutId);
    fs::resize_file(cutFile, fs::file_size(cutFile) * 2 / 3);
    StartServer();

    RunResult r = Server({"-server_export_reports", "-reports_dir", Path("out").string()});
    EXPECT_EQ(r.code, 1) << r.out;
    // With the server's reason.
    EXPECT_TRUE(Contains(r.out, "Cannot get report " + std::to_string(cutId) + " - " + cutFile +
                                    " (SCA_DupReportManager::GetReport: Cannot load report file - " + cutFile))
        << r.out;
    EXPECT_EQ(CountOf(r.out, "... OK\n"), 4) << r.out;
    std::vector<std::string> expected;
    for (const auto& [id, label] : index)
        if (id != cutId)
            expected.push_back(ReportFileName(id));
    EXPECT_EQ(FilesIn("out"), expected);
}

struct LostIndexCase {
    const char* name;
    // What becomes of report_index.bkx while the server is stopped:
    // "garbage", "endless" (one line without end) or "missing".
    const char* damage;
    bool keptAside;
};

void PrintTo(const LostIndexCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorLostIndexTest : public PelimorServerStoreTest, public testing::WithParamInterface<LostIndexCase> {};

// Four stored reports, one of which lost its header too: the server lists,
// exports and imports as if the index had been kept, without the one it
// cannot read, which it names.
TEST_P(PelimorLostIndexTest, RebuiltFromTheReportFiles)
{
    PELMR_NEEDS_SERVER();
    const LostIndexCase& c = GetParam();
    StartServer();
    std::map<SCA_ULONG, std::string> index = StoreCopies(4);
    ASSERT_EQ(index.size(), 4u);
    StopServer();

    std::string dir = ReportsDir();
    std::string indexFile = dir + "/report_index.bkx";
    ASSERT_TRUE(fs::exists(indexFile));
    SCA_ULONG badId = std::next(index.begin())->first;
    std::string badFile = dir + "/" + StoreFileName(badId);
    Overwrite(badFile, "this is no report\n");
    std::string damage = c.damage;
    if (damage == "missing") {
        fs::remove(indexFile);
    } else if (damage == "garbage") {
        Overwrite(indexFile, "PELMR-CONFIG 1 garbage\n");
    } else {
        Overwrite(indexFile, "");
        fs::resize_file(indexFile, 64u << 20);
    }
    StartServer();

    std::map<SCA_ULONG, std::string> expected = index;
    expected.erase(badId);
    EXPECT_EQ(ServerIndex(), expected);
    EXPECT_TRUE(Contains(ServerOutput(), "Report file " + badFile + " cannot be read")) << ServerOutput();
    bool aside = false;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("report_index.bkx.bad", 0) == 0)
            aside = true;
    EXPECT_EQ(aside, c.keptAside);

    RunResult r = Server({"-server_export_reports", "-reports_dir", Path("out").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "... OK\n"), 3) << r.out;
    MakeReport("two", "later", "later.bkr");
    fs::remove(Path("in/r1.bkr"));
    r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    std::map<SCA_ULONG, std::string> after = ServerIndex();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_GT(after.rbegin()->first, index.rbegin()->first);
    EXPECT_EQ(after.rbegin()->second, "later");

    // The rebuilt index is saved: the next start lists the same reports.
    StopServer();
    StartServer();
    EXPECT_EQ(ServerIndex(), after);
}

INSTANTIATE_TEST_SUITE_P(Damage, PelimorLostIndexTest,
                         testing::Values(LostIndexCase{"Damaged", "garbage", true},
                                         LostIndexCase{"EndlessLine", "endless", true},
                                         LostIndexCase{"Missing", "missing", false}),
                         [](const testing::TestParamInfo<LostIndexCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

TEST_F(PelimorServerStoreTest, ImportRefusesAReportWithAnEndlessLineAndGoesOn)
{
    PELMR_NEEDS_SERVER();
    StartServer();
    MakeReport("one", "first", "a.bkr");
    std::string endless = WriteFile("in/b.bkr", "").string();
    fs::resize_file(endless, 256u << 20);
    MakeReport("two", "second", "c.bkr");
    RunResult r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    EXPECT_EQ(r.code, 1) << r.out;
    // The store's own message comes on stderr, within the line.
    EXPECT_TRUE(Contains(r.out, "Importing Report 2 of 3 ... ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Cannot load report file - " + endless + "\nImporting Report 3 of 3 ... OK\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "Line 1 of " + endless + " is longer than")) << r.out;
    EXPECT_EQ(ServerIndex().size(), 2u);
}

} // namespace
