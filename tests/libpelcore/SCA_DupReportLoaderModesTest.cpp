// The report loader's summary, classification and search over reports a
// server keeps: the protocol's real server end over TLS on 127.0.0.1 with the
// recording agent answering the report operations from a real report manager.
// Each mode fetches every listed report through the private temporary
// directory and leaves nothing there; a connection dropped in the middle of
// a download fails the loader, leaves no file behind and loses no report.
#include "../libvorta/NetTestServer.h"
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
#include <unistd.h>

#include <cmath>
#include <functional>

using namespace pelmr_test;

namespace {

// Drives the report loader against a server running in the same process. SetUp gives the fixture's
// report manager to the agent factory, starts the server and logs a client in; the loader under
// test then works through that client. A test stores reports in the manager, lists them, starts
// one mode and waits for its final status. It then checks the result, the error messages and that
// the temporary directory holds none of this process's files. Loaders borrow the client, so they
// must be gone before TearDown.
class DupReportLoaderModesTest : public ReportWorkFixture {
protected:
    void SetUp() override
    {
        ReportWorkFixture::SetUp();
        // Set before the server exists, so that an agent made for a connection already finds the
        // reports to answer from.
        factory.state.store = m_manager.get();
        SCA_ULONG error = 0;
        server = std::make_unique<SCA_PelimorServer>(&factory, 0, &error);
        ASSERT_EQ(server->GetStatus(), 1u) << error;
        client = std::make_unique<SCA_PelimorInterface>();
        // The port is asked from the running server, so the test depends on no fixed number.
        ASSERT_TRUE(client->Connect("127.0.0.1", server->GetPort(), 5000, &error)) << error;
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        ASSERT_TRUE(client->Login("tester", "secret", &status, &userId, &permissions));
        // The call going through and the login being accepted are separate results, so both are
        // checked.
        ASSERT_EQ(status, 1u);
    }
    void TearDown() override
    {
        // The client goes before the server it is connected to, and both before the base fixture
        // takes down the manager that the factory state points to.
        client.reset();
        server.reset();
        // A derived fixture may have lowered the limits; resetting them here keeps the change from
        // reaching later tests.
        SCA_ResetNetLimits();
        ReportWorkFixture::TearDown();
    }

    std::unique_ptr<SCA_DupReportLoader> NewLoader()
    {
        return std::make_unique<SCA_DupReportLoader>(m_product.get(), m_user.get(), nullptr, client.get());
    }

    // Files of this process left in the private temporary directory.
    static std::vector<std::string> TempLeft()
    {
        std::vector<std::string> left;
        std::string mine = std::to_string(SCA_GetProcId()) + "_";
        // Comparing rfind at position 0 with 0 is a prefix test. The underscore is part of the
        // prefix, so process 432 looks for 432_ and does not count a file named 4321_7.bkx of
        // another process.
        for (const auto& e : fs::directory_iterator(SCA_GetTempDirPath()))
            if (e.path().filename().string().rfind(mine, 0) == 0)
                left.push_back(e.path().filename().string());
        return left;
    }

    // Declared before the server, which is given its address, so that it is destroyed after it.
    TestFactory factory;
    std::unique_ptr<SCA_PelimorServer> server;
    std::unique_ptr<SCA_PelimorInterface> client;
};

// --- Refused starts ------------------------------------------------------------

SCA_List<SCA_DupReportInfo*> g_emptyList;

struct RefusedCase {
    const char* name;
    // Makes the one call under test and returns its result. The list passed in holds one stored
    // report, and cases about a bad list ignore it.
    std::function<int(SCA_DupReportLoader&, SCA_List<SCA_DupReportInfo*>*)> start;
    const char* message;
};

class DupReportLoaderModesRefused : public DupReportLoaderModesTest, public testing::WithParamInterface<RefusedCase> {
};

TEST_P(DupReportLoaderModesRefused, LeavesTheLoaderIdle)
{
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, {Store("10", 1)});
    auto loader = NewLoader();
    LockedCatcher catcher;
    EXPECT_EQ(GetParam().start(*loader, &list), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, GetParam().message));
    // A refused start returns 0 at once and leaves the status idle, not failed: no work was begun.
    EXPECT_EQ(loader->GetProcessStatus(), SCA_STATUS_IDLE);
}

// The classify and search cases pass null for the other objects as well. The expected message is
// still the one about the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, DupReportLoaderModesRefused,
    testing::Values(
        RefusedCase{"SummaryNullList",
                    [](auto& l, auto*) { return l.SaveSummaryReport(nullptr, "/tmp/s.json", SPP_REPORT_JSON, 0, 30); },
                    "SCA_DupReportLoader::SaveSummaryReport: report list is invalid"},
        RefusedCase{"SummaryEmptyName",
                    [](auto& l, auto* list) { return l.SaveSummaryReport(list, "", SPP_REPORT_JSON, 0, 30); },
                    "SCA_DupReportLoader::SaveSummaryReport: report file name is invalid"},
        RefusedCase{"SummaryNameOverItsBuffer",
                    [](auto& l, auto* list) {
                        // The prefix adds five characters to SCA_PATH_SIZE, so the name cannot fit
                        // a buffer of that size even without its terminator.
                        std::string name = "/tmp/" + std::string(SCA_PATH_SIZE, 'n');
                        return l.SaveSummaryReport(list, name.c_str(), SPP_REPORT_JSON, 0, 30);
                    },
                    "SCA_DupReportLoader::SaveSummaryReport: report file name is invalid"},
        RefusedCase{"ClassifyEmptyList",
                    [](auto& l, auto*) { return l.ClassifyReports(&g_emptyList, nullptr, 100, nullptr); },
                    "SCA_DupReportLoader::ClassifyReports: report list is invalid"},
        RefusedCase{"SearchNullList", [](auto& l, auto*) { return l.SearchFiles(nullptr, nullptr, nullptr); },
                    "SCA_DupReportLoader::SearchFiles: report list is invalid"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Mode 4 -------------------------------------------------------------------

struct SummaryCase {
    SCA_ULONG format;
    // Serves both as the ending of the summary file and as the name of the test case.
    const char* ext;
    std::vector<std::string> check;  // "{}" is the file
};

class DupReportLoaderSummary : public DupReportLoaderModesTest, public testing::WithParamInterface<SummaryCase> {
};

// Fetches two stored reports, writes one summary and lets an outside tool judge the file by its
// exit code. The last check shows that the manager still lists both reports, so fetching does not
// remove them.
TEST_P(DupReportLoaderSummary, WritesOneReadableSummaryOfTheServersReports)
{
    const SummaryCase& c = GetParam();
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, {Store("16"), Store("17")});
    fs::path file = Root() / (std::string("summary.") + c.ext);
    auto loader = NewLoader();
    ASSERT_EQ(loader->SaveSummaryReport(&list, file.c_str(), c.format, 0xFFFF, 30), 1);
    ASSERT_EQ(WaitDone(loader.get()), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(loader->GetStatusString(), "Operation Successfully Completed");
    // The parameter is constant and shared, so the placeholder is replaced in a copy.
    std::vector<std::string> args = c.check;
    for (std::string& a : args)
        if (a == "{}")
            a = file.string();
    std::string output;
    EXPECT_EQ(RunTool(args, &output), 0) << output;
    EXPECT_TRUE(TempLeft().empty());
    EXPECT_EQ(m_manager->GetReportCount(), 2u);
}

// The checks differ in depth: JSON must contain exactly two reports, XML must be well formed, and
// the PDF must open in pdfinfo.
INSTANTIATE_TEST_SUITE_P(
    Formats, DupReportLoaderSummary,
    testing::Values(
        SummaryCase{SPP_REPORT_JSON, "json",
                    {"/usr/bin/python3", "-c",
                     "import json,sys; assert len(json.load(open(sys.argv[1]))['reports']) == 2", "{}"}},
        SummaryCase{SPP_REPORT_XML, "xml", {"xmllint", "--noout", "{}"}},
        SummaryCase{SPP_REPORT_PDF, "pdf", {"pdfinfo", "{}"}}),
    [](const auto& info) { return CaseName(info.param.ext); });

struct SummaryFailure {
    const char* name;
    SCA_ULONG format;
    SCA_ULONG reportId;  // SCA_NONE: a stored report
    const char* message;
};

class DupReportLoaderSummaryFails : public DupReportLoaderModesTest,
                                   public testing::WithParamInterface<SummaryFailure> {
};

// Unlike the refused starts, these are accepted and return 1. The fault shows up only while the
// process runs, so it is reported through the final status and the log.
TEST_P(DupReportLoaderSummaryFails, WithTheVariantsMessage)
{
    const SummaryFailure& c = GetParam();
    // Declared before the list that points to it, so it outlives the list. In the stored-report
    // case it is left out of the list.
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

// The format case uses a stored report, so only the format can fail. The other two use an id the
// empty manager does not know.
INSTANTIATE_TEST_SUITE_P(
    Cases, DupReportLoaderSummaryFails,
    testing::Values(
        SummaryFailure{"UnknownFormat", SPP_REPORT_BKR, SCA_NONE,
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
    FillList(&list, {Store("30", 2), Store("31", 3)});
    SCA_DupClassifier classifier(m_product.get(), m_user.get(), nullptr, nullptr);
    ASSERT_EQ(classifier.Init(), 1);
    auto loader = NewLoader();
    ASSERT_EQ(loader->ClassifyReports(&list, &classifier, 103, nullptr), 1);
    ASSERT_EQ(WaitDone(loader.get()), SCA_STATUS_COMPLETED);
    // The reports hold 2 and 3 sets of two files each: 4 + 6 = 10 files, added up over both
    // reports in one classifier.
    EXPECT_EQ(classifier.GetCatReport()->GetTotalFiles(), 10u);
    // Only root can give files to other users. Run as root, the files fall into three owner
    // categories; otherwise they all belong to the current user and make one.
    EXPECT_EQ(classifier.GetCatCount(), geteuid() == 0 ? 3u : 1u);
    // The last report's owners were looked up on the loader.
    EXPECT_EQ(loader->GetProcessedCount(), 6u);
    EXPECT_TRUE(TempLeft().empty());
}

TEST_F(DupReportLoaderModesTest, SearchOverTheServersReportsGivesAFiniteRate)
{
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, {Store("32", 1), Store("33", 1)});
    SCA_SearchCommand command;
    SCA_SearchReport found;
    auto loader = NewLoader();
    ASSERT_EQ(loader->SearchFiles(&list, &command, &found), 1);
    ASSERT_EQ(WaitDone(loader.get()), SCA_STATUS_COMPLETED);
    // Two reports of one set with two files each give four files. The command has no conditions
    // set, so all four are found.
    EXPECT_EQ(found.GetResultFiles(), 4u);
    EXPECT_EQ(found.GetTotalFiles(), 4u);
    // A search this short may measure no elapsed time, and dividing by it would give an infinite
    // rate.
    EXPECT_TRUE(std::isfinite(found.GetFilesPerSec()));
    EXPECT_TRUE(TempLeft().empty());
}

TEST_F(DupReportLoaderModesTest, SearchFailsOnAReportTheServerLacks)
{
    // Nothing was stored in this test, so the server cannot know the id. The start is still
    // accepted, and the failure comes from the running search.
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

// --- A connection dropped mid-download ------------------------------------

// A loader that cuts its own connection once part of a download has arrived:
// the socket is closed under the transport (what is still buffered for it is
// gone with it) and its descriptor number then reads as end of file.
class CuttingLoader : public SCA_DupReportLoader {
public:
    using SCA_DupReportLoader::SCA_DupReportLoader;
    // Progress calls serve as the hook into the running download. A percentage strictly between 0
    // and 100 means that some data has arrived and some is still missing, and the exchange makes
    // sure the cut happens once.
    void SetProgress(SCA_ULONG percent) override
    {
        if (percent > 0 && percent < 100 && !cut.exchange(true)) {
            int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ::dup2(null, link->GetFd());
            ::close(null);
        }
        SCA_DupReportLoader::SetProgress(percent);
    }
    // Borrowed from the client's transport. It must be set before the download starts, because
    // SetProgress uses it without a check.
    SCA_NetLink* link = nullptr;
    std::atomic<bool> cut{false};
};

class DupReportLoaderDropped : public DupReportLoaderModesTest {
protected:
    void SetUp() override
    {
        // Small frames, so that a report takes many of them.
        SCA_NetLimits limits;
        // Set before the base SetUp, so that the server and the client are both created under the
        // small limit. The base TearDown restores it.
        limits.fileChunkBytes = 4096;
        SCA_SetNetLimits(limits);
        DupReportLoaderModesTest::SetUp();
    }
};

TEST_F(DupReportLoaderDropped, FailsLeavesNothingAndKeepsTheReport)
{
    SCA_ULONG id = Store("40", 400);
    SCA_DupReportInfo info;
    ASSERT_EQ(m_manager->GetReportInfo(0, id, &info), 1);
    std::string before = ReadFile(info.GetFileName());
    // More than 16384 bytes means at least five chunks of 4096, so progress passes through values
    // between 0 and 100. With a single chunk the cut might never happen.
    ASSERT_GT(before.size(), 4u * 4096u);

    SCA_DupReport got(nullptr, nullptr, nullptr);
    CuttingLoader loader(nullptr, nullptr, nullptr, client.get());
    loader.link = client->GetNetTransport()->GetLink();
    LockedCatcher catcher;
    ASSERT_EQ(loader.DownloadReport(id, &got), 1);
    EXPECT_EQ(WaitDone(&loader), SCA_STATUS_FAILED);
    // Confirms that the failure was produced by the cut and not by something earlier.
    EXPECT_TRUE(loader.cut);
    EXPECT_TRUE(catcher.HasText("SCA_DupReportLoader::DoDownloadReport: Cannot download report file"));
    EXPECT_TRUE(TempLeft().empty());
    // The server keeps the report whole and listed.
    EXPECT_EQ(ReadFile(info.GetFileName()), before);
    EXPECT_EQ(m_manager->GetReportCount(), 1u);
    // The server end must not have been asked to delete the report after the failed transfer.
    EXPECT_FALSE(factory.state.Reached("DeleteReport"));
}

} // namespace
