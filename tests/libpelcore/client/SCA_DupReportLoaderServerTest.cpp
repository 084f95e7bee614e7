// The report loader against the protocol's real server end over TLS on
// 127.0.0.1, with the recording agent handing out real report files: a
// download through the private directory, an archive that deletes on the
// server only after a checked copy, and one that refuses to replace another
// file or to take a different report.
#include "DupReportBuilder.h"
#include "PelimorFixture.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportLoader.h"
#include "SCA_System.h"
#include "SCA_TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace pelmr_test;

namespace {

// Each test starts with report 42 saved on disk and a list entry that repeats its date, time,
// host, label and totals, so the two agree until a test changes one of them. The list holds a
// pointer to the entry member, so a later change to the entry in a test body reaches the loader
// without adding it again.
class DupReportLoaderServerTest : public PelimorFixture {
protected:
    void SetUp() override
    {
        PelimorFixture::SetUp();
        client = LoggedIn();
        reports = Root() / "srv";
        fs::create_directories(reports);
        out = Root() / "archive";
        fs::create_directories(out);
        SCA_DupReport r(nullptr, nullptr, nullptr);
        r.SetDate("2025/01/02");
        r.SetTime("03:04:05");
        r.SetHostName("host");
        r.SetLabel("weekly");
        AddTestSet(r, 10, {{"/d", "a"}, {"/d", "b"}});
        SCA_ULONG error = 0;
        // The file name carries the id padded to six digits, so 42 gives report_000042.bkr.
        // Archived copies are expected under the same name with pelimor_ in front.
        ASSERT_EQ(r.Save((reports / "report_000042.bkr").c_str(), nullptr, &error), 1);
        entry.SetReportId(42);
        entry.SetDate("2025/01/02");
        entry.SetTime("03:04:05");
        entry.SetHostName("host");
        entry.SetLabel("weekly");
        // The totals are read from the report just built rather than written out, so changing the
        // test set above cannot make the entry disagree with the file.
        entry.SetDupSets(r.GetDupSets());
        entry.SetDupFiles(r.GetDupFiles());
        entry.SetDiskSpace(r.GetDiskSpace());
        list.AddItemToTail(&entry);
    }
    void TearDown() override
    {
        // Resetting here releases the client before the base teardown. Left to the member's
        // destructor, it would go only after that teardown had finished.
        client.reset();
        PelimorFixture::TearDown();
    }

    // Sets the path that the agent answers for one operation. For GetReportFileName it names an
    // existing file to fetch, and for GetNextReportFileName the place where an upload is to land.
    void HandOut(const char* op, const std::string& path)
    {
        Answer a;
        a.text["ReportFileName"] = path;
        factory.state.SetAnswer(op, std::move(a));
    }

    // Polls every 5 ms until the status is no longer running. A failed run ends the wait as well,
    // so the caller has to compare the returned status.
    SCA_ULONG Wait(SCA_DupReportLoader* loader)
    {
        while (loader->GetProcessStatus() == SCA_STATUS_RUNNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return loader->GetProcessStatus();
    }

    std::unique_ptr<SCA_PelimorInterface> client;
    fs::path reports;
    fs::path out;
    SCA_DupReportInfo entry;
    SCA_List<SCA_DupReportInfo*> list;
};

TEST_F(DupReportLoaderServerTest, DownloadLoadsTheReportThroughThePrivateDirectory)
{
    HandOut("GetReportFileName", (reports / "report_000042.bkr").string());
    SCA_DupReport got(nullptr, nullptr, nullptr);
    SCA_DupReportLoader loader(nullptr, nullptr, nullptr, client.get());
    ASSERT_EQ(loader.DownloadReport(42, &got), 1);
    ASSERT_EQ(Wait(&loader), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(got.GetLabel(), "weekly");
    EXPECT_EQ(got.GetDupSetCount(), 1u);
    // The temporary name joins the process id and the report id, so process 1234 would use
    // 1234_42.bkx. It must be gone by the time the loader reports completion.
    EXPECT_FALSE(fs::exists(SCA_GetTempDirPath() + "/" + std::to_string(SCA_GetProcId()) + "_42.bkx"));
}

TEST_F(DupReportLoaderServerTest, ArchiveDeletesOnTheServerAfterACheckedCopy)
{
    HandOut("GetReportFileName", (reports / "report_000042.bkr").string());
    SCA_DupReportLoader loader(nullptr, nullptr, nullptr, client.get());
    ASSERT_EQ(loader.ArchiveReports(&list, out.c_str()), 1);
    ASSERT_EQ(Wait(&loader), SCA_STATUS_COMPLETED);
    EXPECT_EQ(ReadFile(out / "pelimor_report_000042.bkr"), ReadFile(reports / "report_000042.bkr"));
    EXPECT_TRUE(factory.state.Reached("DeleteReport"));
    // Nothing else is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

struct ArchiveRefusal {
    const char* what;
    bool existingOther; // a different file at the target name
    const char* label; // the list entry's label
    bool setsRemoved = false; // the list shows the report without its sets (a removal's rewrite)
};

class DupReportLoaderArchiveRefused : public DupReportLoaderServerTest,
                                      public testing::WithParamInterface<ArchiveRefusal> {};

TEST_P(DupReportLoaderArchiveRefused, KeepsTheServerReportAndTheExistingFile)
{
    const ArchiveRefusal& c = GetParam();
    // The saved file keeps the label "weekly", so "monthly" here makes the downloaded report
    // differ from the one listed.
    entry.SetLabel(c.label);
    if (c.setsRemoved) {
        // The file still holds its one set of two files, so zero totals make the entry describe
        // the report after a removal and the download the state before it.
        entry.SetDupSets(0);
        entry.SetDupFiles(0);
        entry.SetDiskSpace(0);
    }
    fs::path target = out / "pelimor_report_000042.bkr";
    if (c.existingOther)
        WriteFile("archive/pelimor_report_000042.bkr", "a user's own file");
    HandOut("GetReportFileName", (reports / "report_000042.bkr").string());
    SCA_DupReportLoader loader(nullptr, nullptr, nullptr, client.get());
    // The catcher is in place before the start, because the error is raised during the run and not
    // by the ArchiveReports call itself.
    ReportCatcher catcher;
    // The start succeeds in the refused cases too. The refusal shows only in the final status, so
    // a return of 1 says nothing about the outcome.
    ASSERT_EQ(loader.ArchiveReports(&list, out.c_str()), 1);
    EXPECT_EQ(Wait(&loader), SCA_STATUS_FAILED);
    EXPECT_FALSE(factory.state.Reached("DeleteReport"));
    EXPECT_TRUE(catcher.HasText("SCA_DupReportLoader::DoArchiveReports"));
    if (c.existingOther)
        EXPECT_EQ(ReadFile(target), "a user's own file");
    else
        EXPECT_FALSE(fs::exists(target));
    // Counting entries also catches a partial or temporary copy under another name, which the
    // check on the target alone would miss.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), c.existingOther ? 1 : 0);
}

// The first field becomes the test name, so it must be unique and made of letters and digits. The
// first two cases omit the last field and get its default of false.
INSTANTIATE_TEST_SUITE_P(Cases, DupReportLoaderArchiveRefused,
                         testing::Values(ArchiveRefusal{"DifferentFileAtTheTarget", true, "weekly"},
                                         ArchiveRefusal{"DownloadIsAnotherReport", false, "monthly"},
                                         ArchiveRefusal{"DownloadIsTheReportBeforeARemoval", false, "weekly", true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(DupReportLoaderServerTest, DeleteAsksTheServerForEveryListedReport)
{
    SCA_DupReportInfo second;
    second.SetReportId(43);
    list.AddItemToTail(&second);
    SCA_DupReportLoader loader(nullptr, nullptr, nullptr, client.get());
    ASSERT_EQ(loader.DeleteReports(&list), 1);
    ASSERT_EQ(Wait(&loader), SCA_STATUS_COMPLETED);
    // Ids are gathered in call order, so the comparison with {42, 43} also fails on a repeated,
    // missing or swapped request.
    std::vector<SCA_ULONG> ids;
    for (const AgentCall& call : factory.state.Calls()) {
        SCA_ULONG id = 0;
        if (call.op == "DeleteReport" && call.inputs->GetField("ReportId", &id))
            ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<SCA_ULONG>{42, 43}));
}

TEST_F(DupReportLoaderServerTest, ImportUploadsOnlyAReportTheServerLacks)
{
    Answer none;
    // SCA_NONE as the answered id means that the server does not have the report, which is what
    // lets the upload go ahead.
    none.u32["ReportId"] = SCA_NONE;
    factory.state.SetAnswer("IsReportExists", std::move(none));
    HandOut("GetNextReportFileName", (reports / "report_000050.bkr").string());
    SCA_List<SCA_ULONG> files;
    // The path travels as the item's name, and the numeric value beside it is just 0.
    files.AddItemToTail(0, (reports / "report_000042.bkr").c_str());
    SCA_DupReportLoader loader(nullptr, nullptr, nullptr, client.get());
    ASSERT_EQ(loader.ImportReports(&files), 1);
    ASSERT_EQ(Wait(&loader), SCA_STATUS_COMPLETED);
    EXPECT_EQ(ReadFile(reports / "report_000050.bkr"), ReadFile(reports / "report_000042.bkr"));
    EXPECT_TRUE(factory.state.Reached("ImportReport"));

    // Known to the server (an id comes back): nothing is sent.
    factory.state.ClearCalls();
    // A finished loader refuses another start until StopAll has run. The recorded calls were
    // cleared first, so the checks below see the second run alone.
    loader.StopAll();
    ASSERT_EQ(loader.ImportReports(&files), 1);
    ASSERT_EQ(Wait(&loader), SCA_STATUS_COMPLETED);
    // This shows that the loader did ask the server, so the two missing calls below come from the
    // answer and not from a run that did nothing.
    EXPECT_TRUE(factory.state.Reached("IsReportExists"));
    EXPECT_FALSE(factory.state.Reached("GetNextReportFileName"));
    EXPECT_FALSE(factory.state.Reached("ImportReport"));
}

} // namespace
