// The report loader's export, summary, classification and search over
// reports a server keeps: the protocol's real server end over TLS on 127.0.0.1 with the
// recording agent answering the report operations from a real report manager.
// Each mode fetches every listed report through the private temporary
// directory and leaves nothing there; a connection dropped in the middle of
// a download fails the loader, leaves no file behind and loses no report.
#include "../../libvorta/NetTestServer.h"
#include "PelimorTestAgent.h"
#include "ReportWorkFixture.h"
#include "RunTool.h"
#include "SCA_DupClassifier.h"
#include "SCA_DupReportLoader.h"
#include "SCA_NetLimits.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorInterface.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchReport.h"
#include "SCA_System.h"
#include "SCA_TempDir.h"
#include "SPP_Product.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <set>

using namespace pelmr_test;

namespace {

// Each test gets its own TLS server and a logged-in client. The agent answers from m_manager, the
// manager the fixture stores reports in, so a test can compare what the loader fetched with what
// the server holds.
class DupReportLoaderModesTest : public ReportWorkFixture {
protected:
    void SetUp() override
    {
        ReportWorkFixture::SetUp();
        // The store is set before the server exists, so no request can reach an agent without a
        // manager.
        factory.state.store = m_manager.get();
        SCA_ULONG error = 0;
        // Port 0 asks for no fixed port; the client reads the one in use from GetPort().
        server = std::make_unique<SCA_PelimorServer>(&factory, 0, &error);
        ASSERT_EQ(server->GetStatus(), 1u) << error;
        client = std::make_unique<SCA_PelimorInterface>();
        ASSERT_TRUE(client->Connect("127.0.0.1", server->GetPort(), 5000, &error)) << error;
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        ASSERT_TRUE(client->Login("tester", "secret", &status, &userId, &permissions));
        ASSERT_EQ(status, 1u);
    }
    // The order matters: the client leaves before its server, and both are gone before the base
    // class tears down, because the agent keeps only a raw pointer to m_manager. The limits are
    // reset here for the derived fixture that changes them.
    void TearDown() override
    {
        client.reset();
        server.reset();
        SCA_ResetNetLimits();
        ReportWorkFixture::TearDown();
    }

    // The loader borrows the client, so it must be destroyed before TearDown() resets it. Tests
    // hold it in a local variable, which ends with the test body.
    std::unique_ptr<SCA_DupReportLoader> NewLoader()
    {
        return std::make_unique<SCA_DupReportLoader>(m_product.get(), m_user.get(), nullptr, client.get());
    }

    // Files of this process left in the private temporary directory.
    static std::vector<std::string> TempLeft()
    {
        std::vector<std::string> left;
        // The underscore ends the number: for process 12 the prefix "12_" does not match
        // "123_5.bkr", so files of other processes that share the directory are not counted.
        std::string mine = std::to_string(SCA_GetProcId()) + "_";
        for (const auto& e : fs::directory_iterator(SCA_GetTempDirPath()))
            if (e.path().filename().string().rfind(mine, 0) == 0)
                left.push_back(e.path().filename().string());
        return left;
    }

    // Declared first and so destroyed last, since the server holds a pointer to it.
    TestFactory factory;
    std::unique_ptr<SCA_PelimorServer> server;
    std::unique_ptr<SCA_PelimorInterface> client;
};

// --- Refused starts ------------------------------------------------------------

SCA_List<SCA_DupReportInfo*> g_emptyList;

// One call that must be turned down at once. The start function gets a valid list and either uses
// it or passes a bad one in its place, so a single argument is wrong in each case.
struct RefusedLoad {
    const char* name;
    std::function<int(SCA_DupReportLoader&, SCA_List<SCA_DupReportInfo*>*)> start;
    const char* message;
};

class DupReportLoaderModesRefused : public DupReportLoaderModesTest, public testing::WithParamInterface<RefusedLoad> {};

// A refusal is synchronous: the call itself returns 0 and logs the reason, and the status stays
// idle because no operation began. Failures found after a successful start are tested separately
// below.
TEST_P(DupReportLoaderModesRefused, LeavesTheLoaderIdle)
{
    SCA_List<SCA_DupReportInfo*> list;
    // The list holds a real report, so the file name cases can be refused for the name alone.
    FillList(&list, {Store("10", 1)});
    auto loader = NewLoader();
    LockedCatcher catcher;
    EXPECT_EQ(GetParam().start(*loader, &list), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, GetParam().message));
    EXPECT_EQ(loader->GetProcessStatus(), SCA_STATUS_IDLE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DupReportLoaderModesRefused,
    testing::Values(
        RefusedLoad{"SummaryNullList",
                    [](auto& l, auto*) { return l.SaveSummaryReport(nullptr, "/tmp/s.json", SPP_REPORT_JSON, 0, 30); },
                    "SCA_DupReportLoader::SaveSummaryReport: report list is invalid"},
        RefusedLoad{"SummaryEmptyName",
                    [](auto& l, auto* list) { return l.SaveSummaryReport(list, "", SPP_REPORT_JSON, 0, 30); },
                    "SCA_DupReportLoader::SaveSummaryReport: report file name is invalid"},
        RefusedLoad{"SummaryNameOverItsBuffer",
                    [](auto& l, auto* list) {
                        // Five characters of "/tmp/" and SCA_PATH_SIZE more give a name longer
                        // than SCA_PATH_SIZE, whatever that constant is.
                        std::string name = "/tmp/" + std::string(SCA_PATH_SIZE, 'n');
                        return l.SaveSummaryReport(list, name.c_str(), SPP_REPORT_JSON, 0, 30);
                    },
                    "SCA_DupReportLoader::SaveSummaryReport: report file name is invalid"},
        RefusedLoad{"ClassifyEmptyList",
                    [](auto& l, auto*) { return l.ClassifyReports(&g_emptyList, nullptr, 100, nullptr); },
                    "SCA_DupReportLoader::ClassifyReports: report list is invalid"},
        RefusedLoad{"SearchNullList", [](auto& l, auto*) { return l.SearchFiles(nullptr, nullptr, nullptr); },
                    "SCA_DupReportLoader::SearchFiles: report list is invalid"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Mode 4 -------------------------------------------------------------------

struct SummaryCase {
    SCA_ULONG format;
    const char* ext;
    std::vector<std::string> check; // "{}" is the file
};

class DupReportLoaderSummary : public DupReportLoaderModesTest, public testing::WithParamInterface<SummaryCase> {};

// Runs a whole summary for one format and lets an outside tool read the result, so the file is
// judged by a parser other than the code that wrote it.
TEST_P(DupReportLoaderSummary, WritesOneReadableSummaryOfTheServersReports)
{
    const SummaryCase& c = GetParam();
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, {Store("16"), Store("17")});
    fs::path file = Root() / (std::string("summary.") + c.ext);
    auto loader = NewLoader();
    // The 1 says only that the operation started. The file may be read once WaitDone() has
    // returned the final status.
    ASSERT_EQ(loader->SaveSummaryReport(&list, file.c_str(), c.format, 0xFFFF, 30), 1);
    ASSERT_EQ(WaitDone(loader.get()), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(loader->GetStatusString(), "Operation Successfully Completed");
    std::string output;
    // The checking tool's exit code must be 0; its output is shown when it is not.
    EXPECT_EQ(CheckWrittenFile(c.check, file, &output), 0) << output;
    EXPECT_TRUE(TempLeft().empty());
    EXPECT_EQ(m_manager->GetReportCount(), 2u);
}

// The JSON case also counts the entries, one for each of the two stored reports. The XML and PDF
// cases check that the file can be parsed.
INSTANTIATE_TEST_SUITE_P(
    Formats, DupReportLoaderSummary,
    testing::Values(SummaryCase{SPP_REPORT_JSON,
                                "json",
                                {"/usr/bin/python3", "-c",
                                 "import json,sys; assert len(json.load(open(sys.argv[1]))['reports']) == 2", "{}"}},
                    SummaryCase{SPP_REPORT_XML, "xml", {"xmllint", "--noout", "{}"}},
                    SummaryCase{SPP_REPORT_PDF, "pdf", {"pdfinfo", "{}"}}),
    [](const auto& info) { return CaseName(info.param.ext); });

// A summary that starts normally and fails while it runs, through either a format it does not
// support or a report the server does not have.
struct SummaryFailure {
    const char* name;
    SCA_ULONG format;
    SCA_ULONG reportId; // SCA_NONE: a stored report
    const char* message;
};

class DupReportLoaderSummaryFails : public DupReportLoaderModesTest,
                                    public testing::WithParamInterface<SummaryFailure> {};

// The start must return 1 here, since the bad format or id is only noticed during the work; the
// failure then shows in the status, the status text and the log.
TEST_P(DupReportLoaderSummaryFails, WithTheVariantsMessage)
{
    const SummaryFailure& c = GetParam();
    // Declared before the list and the loader, which work with its address, so it outlives both.
    // With SCA_NONE it is never put in the list.
    SCA_DupReportInfo missing;
    missing.SetReportId(c.reportId);
    SCA_List<SCA_DupReportInfo*> list;
    if (c.reportId == SCA_NONE)
        FillList(&list, {Store("18", 1)});
    else
        list.AddItemToTail(&missing);
    auto loader = NewLoader();
    LockedCatcher catcher;
    ASSERT_EQ(loader->SaveSummaryReport(&list, (Root() / "s.out").c_str(), c.format, 0, 30), 1);
    EXPECT_EQ(WaitDone(loader.get()), SCA_STATUS_FAILED);
    EXPECT_STREQ(loader->GetStatusString(), "Operation Failed");
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, c.message));
    EXPECT_TRUE(TempLeft().empty());
}

// Each expected message ends with the value that caused the failure: 3 is the number of
// SPP_REPORT_BKR, and 999 is an id no stored report has.
INSTANTIATE_TEST_SUITE_P(
    Cases, DupReportLoaderSummaryFails,
    testing::Values(SummaryFailure{"UnknownFormat", SPP_REPORT_BKR, SCA_NONE,
                                   "SCA_DupReportLoader::DoSaveSummaryReport: invalid summary report format - 3"},
                    SummaryFailure{"HtmlUnknownReport", SPP_REPORT_HTML, 999,
                                   "SCA_ClsReportLoader::DoSaveSummaryReportHtml: cannot get report info for - 999"},
                    SummaryFailure{"TextUnknownReport", SPP_REPORT_TEXT, 999,
                                   "SCA_DupReportLoader::DoSaveSummaryReportText: cannot get report info for - 999"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Modes 6 and 7 ------------------------------------------------------------

TEST_F(DupReportLoaderModesTest, ClassifyByOwnerLooksOwnersUpThenCountsEveryReport)
{
    SCA_List<SCA_DupReportInfo*> list;
    // Each set has two files, so 2 sets and 3 sets give 4 + 6 = 10 files, the total expected
    // below.
    FillList(&list, {Store("30", 2), Store("31", 3)});
    SCA_DupClassifier classifier(m_product.get(), m_user.get(), nullptr, nullptr);
    ASSERT_EQ(classifier.Init(), 1);
    auto loader = NewLoader();
    ASSERT_EQ(loader->ClassifyReports(&list, &classifier, 103, nullptr), 1);
    // The classifier is filled while the operation runs, so its counts are read only after this
    // returns.
    ASSERT_EQ(WaitDone(loader.get()), SCA_STATUS_COMPLETED);
    EXPECT_EQ(classifier.GetCatReport()->GetTotalFiles(), 10u);
    // An ordinary user cannot create files that belong to others, so all files then fall in one
    // category. Under root three owners are expected.
    EXPECT_EQ(classifier.GetCatCount(), geteuid() == 0 ? 3u : 1u);
    // The last report's owners were looked up on the loader.
    EXPECT_EQ(loader->GetProcessedCount(), 6u);
    EXPECT_TRUE(TempLeft().empty());
}

// Two reports of one set with two files each make 4 files. The command is left as constructed and
// filters nothing out, so the result count equals the total.
TEST_F(DupReportLoaderModesTest, SearchOverTheServersReportsGivesAFiniteRate)
{
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, {Store("32", 1), Store("33", 1)});
    // The loader gets pointers to the command and the result and uses them until it is done. Both
    // are declared before it, so they are destroyed after it.
    SCA_SearchCommand command;
    SCA_SearchReport found;
    auto loader = NewLoader();
    ASSERT_EQ(loader->SearchFiles(&list, &command, &found), 1);
    ASSERT_EQ(WaitDone(loader.get()), SCA_STATUS_COMPLETED);
    EXPECT_EQ(found.GetResultFiles(), 4u);
    EXPECT_EQ(found.GetTotalFiles(), 4u);
    // A search this small can take too little time to measure, and a rate divided by zero seconds
    // would be infinite or not a number.
    EXPECT_TRUE(std::isfinite(found.GetFilesPerSec()));
    EXPECT_TRUE(TempLeft().empty());
}

// An unknown id must end the search as failed with the id in the log, not be skipped as a report
// without matches.
TEST_F(DupReportLoaderModesTest, SearchFailsOnAReportTheServerLacks)
{
    SCA_DupReportInfo missing;
    missing.SetReportId(77);
    SCA_List<SCA_DupReportInfo*> list;
    list.AddItemToTail(&missing);
    SCA_SearchCommand command;
    SCA_SearchReport found;
    auto loader = NewLoader();
    LockedCatcher catcher;
    ASSERT_EQ(loader->SearchFiles(&list, &command, &found), 1);
    EXPECT_EQ(WaitDone(loader.get()), SCA_STATUS_FAILED);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportLoader::DoSearchFiles: cannot get report info for - 77"));
}

// --- Mode 1 -------------------------------------------------------------------

// Names of this process's files created in the private temporary directory
// while it lives (inotify on the directory), each cut after its ".bkr": a
// download writes beside its file under that name and a suffix.
class TempCreations {
public:
    // Non-blocking, so that Names() can read until the queue is empty and then return instead of
    // waiting for another event. Close-on-exec keeps the descriptor out of the checking tools the
    // tests start.
    TempCreations() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        // Only files created from here on are seen, so the object must exist before the operation
        // starts. Unlike a directory listing, it also catches files that are deleted again before
        // the test looks.
        EXPECT_GE(::inotify_add_watch(m_fd, SCA_GetTempDirPath().c_str(), IN_CREATE), 0);
    }
    // Closing the descriptor also removes the watch and drops events not yet read.
    ~TempCreations() { ::close(m_fd); }
    // Reads all waiting events and adds them to the names found earlier, so a second call still
    // returns the first call's names.
    std::set<std::string> Names()
    {
        // The buffer is aligned because its bytes are read as inotify_event records. One read
        // returns whole records, never part of one.
        alignas(inotify_event) char buffer[65536];
        std::string mine = std::to_string(SCA_GetProcId()) + "_";
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof(buffer))) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                // An event without a name has length 0. Otherwise the name is padded with zero
                // bytes, so it is taken as a C string and not by its length.
                std::string name = e->len ? e->name : "";
                // For "12_7.bkr.x" the position is 4, and the first 4 + 4 characters give
                // "12_7.bkr". A download's working file and its final file thus count as one name.
                std::size_t bkr = name.find(".bkr");
                if (name.rfind(mine, 0) == 0)
                    m_names.insert(bkr == std::string::npos ? name : name.substr(0, bkr + 4));
                // Records vary in size: the fixed header is followed by the padded name, and the
                // next record begins right after it.
                p += sizeof(inotify_event) + e->len;
            }
        return m_names;
    }

private:
    int m_fd;
    std::set<std::string> m_names;
};

// The id is padded with zeros to at least six digits: 42 with "json" gives
// "pelimor_report_000042.json". A longer id keeps all its digits.
std::string ExportName(SCA_ULONG id, const char* ext)
{
    char name[64];
    std::snprintf(name, sizeof(name), "pelimor_report_%.6u.%s", static_cast<unsigned>(id), ext);
    return name;
}

struct LoaderExportCase {
    SCA_ULONG format;
    const char* ext;
    // Reads the file ("{}"; "{check}" is check_export.py) and prints what
    // it holds; empty for the native file, which is loaded back.
    std::vector<std::string> check;
};

class DupReportLoaderExport : public DupReportLoaderModesTest, public testing::WithParamInterface<LoaderExportCase> {};

// Covers two paths. The native format is compared with the server's own file and loaded back; each
// other format is fetched as a native file first, converted, and read by an outside tool.
TEST_P(DupReportLoaderExport, WritesEveryServerReportWholeAndReadable)
{
    const LoaderExportCase& c = GetParam();
    const bool native = c.format == SPP_REPORT_BKR;
    // The ids are kept because the names of the exported files are built from them.
    std::vector<SCA_ULONG> ids = {Store("50"), Store("51")};
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, ids);
    fs::path out = Root() / "out";
    fs::create_directories(out);
    // A user's file under the name the native download would take in the
    // target: an export to another format must not touch it.
    const std::string mine = ExportName(ids[0], "bkr");
    if (!native)
        WriteFile("out/" + mine, "a user's own file");
    // Created before the loader starts, so that no download can be missed.
    TempCreations created;
    auto loader = NewLoader();
    ASSERT_EQ(loader->ExportReports(&list, c.format, out.c_str()), 1);
    ASSERT_EQ(WaitDone(loader.get()), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(loader->GetStatusString(), "Operation Successfully Completed");
    for (SCA_ULONG id : ids) {
        fs::path file = out / ExportName(id, c.ext);
        ASSERT_TRUE(fs::exists(file)) << file;
        if (native) {
            SCA_DupReportInfo info;
            ASSERT_EQ(m_manager->GetReportInfo(0, id, &info), 1);
            // A native export is a plain copy, equal byte for byte to the file the server stores.
            EXPECT_EQ(ReadFile(file), ReadFile(info.GetFileName()));
            auto back = NewReport();
            SCA_ULONG error = 0;
            ASSERT_EQ(back->Load(file.c_str(), nullptr, 1, &error), 1);
            // Store() without a count makes a report of 3 sets.
            EXPECT_EQ(back->GetDupSetCount(), 3u);
            continue;
        }
        std::string output;
        ASSERT_EQ(CheckWrittenFile(c.check, file, &output), 0) << file << "\n" << output;
        // Every file of the report, to the last set's.
        EXPECT_NE(output.find("a0.dat"), std::string::npos) << output;
        EXPECT_NE(output.find("b2.txt"), std::string::npos) << output;
    }
    if (native) {
        // The native download is written straight into the target directory, so nothing may have
        // appeared in the private one.
        EXPECT_TRUE(created.Names().empty());
    } else {
        EXPECT_EQ(ReadFile(out / mine), "a user's own file");
        // Each native file came through the private directory.
        std::string pid = std::to_string(SCA_GetProcId());
        // Whole sets are compared, so a missing download and an unexpected extra file both fail
        // the test.
        EXPECT_EQ(created.Names(), (std::set<std::string>{pid + "_" + std::to_string(ids[0]) + ".bkr",
                                                          pid + "_" + std::to_string(ids[1]) + ".bkr"}));
    }
    EXPECT_TRUE(TempLeft().empty());
    // Two exports, and for the converted formats the user's own file as a third. A native file
    // left behind in the target would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), native ? 2 : 3);
    EXPECT_EQ(m_manager->GetReportCount(), 2u);
}

// The PDF and XLSX cases turn the document into plain text on standard output, so the test can
// look for file names in it as it does for the other formats.
INSTANTIATE_TEST_SUITE_P(
    Formats, DupReportLoaderExport,
    testing::Values(LoaderExportCase{SPP_REPORT_BKR, "bkr", {}},
                    LoaderExportCase{SPP_REPORT_JSON, "json", {"/usr/bin/python3", "{check}", "json", "5", "{}"}},
                    LoaderExportCase{SPP_REPORT_XML, "xml", {"/usr/bin/python3", "{check}", "xml", "5", "{}"}},
                    LoaderExportCase{SPP_REPORT_HTML, "html", {"/usr/bin/python3", "{check}", "html", "5", "{}"}},
                    LoaderExportCase{SPP_REPORT_CSV, "csv", {"/usr/bin/python3", "{check}", "csv", "5", "{}"}},
                    LoaderExportCase{SPP_REPORT_PDF, "pdf", {"pdftotext", "{}", "-"}},
                    LoaderExportCase{SPP_REPORT_XLS,
                                     "xlsx",
                                     {"/usr/bin/python3", "-c",
                                      "import openpyxl,sys\n"
                                      "for ws in openpyxl.load_workbook(sys.argv[1]):\n"
                                      "    for row in ws.iter_rows(values_only=True):\n"
                                      "        print(*[v for v in row if v is not None])",
                                      "{}"}}),
    [](const auto& info) { return CaseName(info.param.ext); });

// The failing report is always the first one handled, so whatever is found in the target directory
// afterwards was written when it should not have been.
struct LoaderExportFailure {
    const char* name;
    SCA_ULONG format;
    SCA_ULONG firstId; // SCA_NONE: the first stored report
    bool blocked; // a directory holds the first export's name
    const char* message;
};

class DupReportLoaderExportFails : public DupReportLoaderModesTest,
                                   public testing::WithParamInterface<LoaderExportFailure> {};

// The operation stops at the failing report: nothing of it or of the next
// one is written, no temporary file stays and the server keeps its reports.
TEST_P(DupReportLoaderExportFails, EndsTheOperationAtTheFailingReport)
{
    const LoaderExportFailure& c = GetParam();
    std::vector<SCA_ULONG> ids = {Store("52", 1), Store("53", 1)};
    SCA_DupReportInfo missing;
    missing.SetReportId(c.firstId);
    SCA_List<SCA_DupReportInfo*> list;
    if (c.firstId != SCA_NONE)
        list.AddItemToTail(&missing);
    // The stored reports follow the missing one, if there is one. They could be exported, so an
    // empty directory shows that the loader stopped and did not go on to them.
    FillList(&list, ids);
    fs::path out = Root() / "out";
    fs::create_directories(out);
    // A directory under the export's name keeps a file from being written there even when the test
    // runs as root, which permission bits would not do.
    if (c.blocked)
        fs::create_directories(out / ExportName(ids[0], "json"));
    auto loader = NewLoader();
    LockedCatcher catcher;
    ASSERT_EQ(loader->ExportReports(&list, c.format, out.c_str()), 1);
    EXPECT_EQ(WaitDone(loader.get()), SCA_STATUS_FAILED);
    EXPECT_STREQ(loader->GetStatusString(), "Operation Failed");
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, c.message)) << c.message;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out))
        left.push_back(e.path().filename().string());
    // Only the blocking directory may remain, and only in the case that made it.
    EXPECT_EQ(left, c.blocked ? std::vector<std::string>{ExportName(ids[0], "json")} : std::vector<std::string>{});
    if (c.blocked) {
        EXPECT_TRUE(fs::is_empty(out / ExportName(ids[0], "json")));
    }
    EXPECT_TRUE(TempLeft().empty());
    EXPECT_EQ(m_manager->GetReportCount(), 2u);
    // A failed export must not have led the loader to ask the server to delete anything.
    EXPECT_FALSE(factory.state.Reached("DeleteReport"));
}

// Format 7 is refused as invalid although its report exists; 999 fails earlier, when the report's
// information is requested.
INSTANTIATE_TEST_SUITE_P(
    Cases, DupReportLoaderExportFails,
    testing::Values(LoaderExportFailure{"UnknownReport", SPP_REPORT_JSON, 999, false,
                                        "SCA_DupReportLoader::DoExportReports: cannot get report info for - 999"},
                    LoaderExportFailure{"FormatSeven", 7, SCA_NONE, false,
                                        "SCA_DupReportLoader::DoExportReports: invalid report format - 7"},
                    // The exporter reports why it cannot write; the loader does not go
                    // on as if the file were there.
                    LoaderExportFailure{"ExportCannotWrite", SPP_REPORT_JSON, SCA_NONE, true,
                                        "Cannot save the report as "}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A connection dropped mid-download ------------------------------------

// A loader that cuts its own connection once part of a download has arrived:
// the socket is closed under the transport (what is still buffered for it is
// gone with it) and its descriptor number then reads as end of file.
class CuttingLoader : public SCA_DupReportLoader {
public:
    using SCA_DupReportLoader::SCA_DupReportLoader;
    // Acts only strictly between 0 and 100 percent, when some data has arrived and some is still
    // due. The exchange lets the first such call cut and later ones pass.
    void SetProgress(SCA_ULONG percent) override
    {
        if (percent > 0 && percent < 100 && !cut.exchange(true)) {
            // Putting /dev/null over the descriptor closes the socket and keeps its number taken
            // in one step. After a plain close, another file could get the same number while the
            // transport still uses it.
            int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ::dup2(null, link->GetFd());
            ::close(null);
        }
        SCA_DupReportLoader::SetProgress(percent);
    }
    // Borrowed from the client's transport. It must be set before the download starts, because
    // SetProgress() uses it without a check.
    SCA_NetLink* link = nullptr;
    std::atomic<bool> cut{false};
};

class DupReportLoaderDropped : public DupReportLoaderModesTest {
protected:
    // The limits are set before the base class creates the server and the client, so both ends
    // work with them from the start. The base TearDown() restores them.
    void SetUp() override
    {
        // Small frames, so that a report takes many of them.
        SCA_NetLimits limits;
        limits.fileChunkBytes = 4096;
        SCA_SetNetLimits(limits);
        DupReportLoaderModesTest::SetUp();
    }
};

TEST_F(DupReportLoaderDropped, FailsLeavesNothingAndKeepsTheReport)
{
    // 400 sets make the file large enough to be sent in many frames.
    SCA_ULONG id = Store("40", 400);
    SCA_DupReportInfo info;
    ASSERT_EQ(m_manager->GetReportInfo(0, id, &info), 1);
    std::string before = ReadFile(info.GetFileName());
    // More than 16384 bytes need at least five chunks of 4096, so the progress passes through
    // values between 0 and 100 where the cut can happen.
    ASSERT_GT(before.size(), 4u * 4096u);

    SCA_DupReport got(nullptr, nullptr, nullptr);
    CuttingLoader loader(nullptr, nullptr, nullptr, client.get());
    // Taken from the client that SetUp() connected, so this is the very link the download will
    // use.
    loader.link = client->GetNetTransport()->GetLink();
    LockedCatcher catcher;
    ASSERT_EQ(loader.DownloadReport(id, &got), 1);
    EXPECT_EQ(WaitDone(&loader), SCA_STATUS_FAILED);
    // Shows that the download failed after the cut was made and not for some earlier reason.
    EXPECT_TRUE(loader.cut);
    EXPECT_TRUE(catcher.HasText("SCA_DupReportLoader::DoDownloadReport: Cannot download report file"));
    EXPECT_TRUE(TempLeft().empty());
    // The server keeps the report whole and listed.
    EXPECT_EQ(ReadFile(info.GetFileName()), before);
    EXPECT_EQ(m_manager->GetReportCount(), 1u);
    // The loader must not have asked for the report's deletion, as its own copy never became
    // complete.
    EXPECT_FALSE(factory.state.Reached("DeleteReport"));
}

} // namespace
