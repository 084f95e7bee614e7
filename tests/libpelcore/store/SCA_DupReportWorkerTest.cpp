// The report worker over a real report manager on a sandbox directory:
// refused starts, each mode's result read back (exports with real parsers),
// stops mid-run, and the owner lookup on its pool against an lstat walk.
#include "PdfTools.h"
#include "ReportWorkFixture.h"
#include "SCA_ChartList.h"
#include "SCA_DupClassifier.h"
#include "SCA_DupReportWorker.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchReport.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace pelmr_test;

namespace {

// Fixture that puts a worker on top of the product, user and report manager of ReportWorkFixture.
// The worker gets plain pointers to them; as a local of the test it is destroyed before the
// fixture.
class DupReportWorkerTest : public ReportWorkFixture {
protected:
    std::unique_ptr<SCA_DupReportWorker> NewWorker()
    {
        return std::make_unique<SCA_DupReportWorker>(m_product.get(), m_user.get(), nullptr, m_manager.get());
    }
};

// --- Refused starts ---------------------------------------------------------

struct WorkerRefusedCase {
    // One refused start. The function in start gets an idle worker and the path of a directory
    // that does not exist, and returns what the starter returned. The text in what names the test.
    const char* what;
    std::function<int(SCA_DupReportWorker&, const std::string& missingDir)> start;
    const char* message;
};

class DupReportWorkerRefused : public DupReportWorkerTest, public testing::WithParamInterface<WorkerRefusedCase> {};

TEST_P(DupReportWorkerRefused, LeavesTheWorkerIdle)
{
    const WorkerRefusedCase& c = GetParam();
    auto worker = NewWorker();
    ReportCatcher catcher;
    // Nothing creates the "missing" directory, so the path is well formed but leads nowhere.
    EXPECT_EQ(c.start(*worker, (Root() / "missing").string()), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, c.message)) << c.message;
    // A refused start must leave the status at idle, or the worker would look busy with no thread
    // behind it.
    EXPECT_EQ(worker->GetProcessStatus(), SCA_STATUS_IDLE);
}

// The lambdas in the table capture nothing, so the lists they pass need static lifetime. Both stay
// empty and can be shared by all cases.
SCA_List<SCA_DupReportInfo*> g_emptyList;
SCA_List<SCA_ULONG> g_emptyFiles;

// Each case breaks one argument that its starter checks before it starts a thread, so the error is
// there as soon as the call returns. In ExportNullList the directory is usable, which leaves the
// list as the reason.
INSTANTIATE_TEST_SUITE_P(
    Table, DupReportWorkerRefused,
    testing::Values(WorkerRefusedCase{"ExportNullList",
                                      [](auto& w, auto&) { return w.ExportReports(nullptr, 0, "/tmp"); },
                                      "SCA_DupReportWorker::ExportReports: report list is invalid"},
                    WorkerRefusedCase{"ExportMissingDirectory",
                                      [](auto& w, auto& dir) {
                                          // The list needs one entry to get past the list check
                                          // and reach the directory check.
                                          static SCA_DupReportInfo info;
                                          static SCA_List<SCA_DupReportInfo*> one;
                                          // The statics outlive a single run, so the entry is
                                          // added the first time only and a repeated run does not
                                          // make the list grow.
                                          if (one.Count() == 0)
                                              one.AddItemToTail(&info);
                                          return w.ExportReports(&one, 0, dir.c_str());
                                      },
                                      "SCA_DupReportWorker::ExportReports: reports directory is invalid"},
                    WorkerRefusedCase{"ImportEmptyList", [](auto& w, auto&) { return w.ImportReports(&g_emptyFiles); },
                                      "SCA_DupReportWorker::ImportReports: report file list is invalid"},
                    WorkerRefusedCase{"DeleteEmptyList", [](auto& w, auto&) { return w.DeleteReports(&g_emptyList); },
                                      "SCA_DupReportWorker::DeleteReports: report list is invalid"},
                    WorkerRefusedCase{"ClassifyNullList",
                                      [](auto& w, auto&) { return w.ClassifyReports(nullptr, nullptr, 100); },
                                      "SCA_DupReportWorker::ClassifyReports: report list is invalid"},
                    WorkerRefusedCase{"SearchEmptyList",
                                      [](auto& w, auto&) { return w.SearchFiles(&g_emptyList, nullptr, nullptr); },
                                      "SCA_DupReportWorker::SearchFiles: report list is invalid"}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(DupReportWorkerTest, SecondStartIsRefusedUntilStopAll)
{
    auto report = MakeReport("10", 2);
    auto worker = NewWorker();
    ASSERT_EQ(worker->LoadUsers(report.get()), 1);
    // Completing does not release the worker. It keeps its final status and progress for the
    // caller to read, and refuses another start until StopAll.
    ASSERT_EQ(WaitDone(worker.get()), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(worker->GetStatusString(), "Operation Successfully Completed");
    EXPECT_EQ(worker->GetProgress(), 100u);
    {
        ReportCatcher catcher;
        EXPECT_EQ(worker->LoadUsers(report.get()), 0);
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportWorker::StartProcess: already running."));
    }
    // StopAll is needed even after a finished run: it brings the worker back to idle, and then the
    // same call that was refused above succeeds.
    EXPECT_EQ(worker->StopAll(), 1);
    EXPECT_EQ(worker->GetProcessStatus(), SCA_STATUS_IDLE);
    EXPECT_EQ(worker->LoadUsers(report.get()), 1);
    EXPECT_EQ(WaitDone(worker.get()), SCA_STATUS_COMPLETED);
}

// A worker whose mode no starter sets.
class ModeWorker : public SCA_DupReportWorker {
public:
    using SCA_DupReportWorker::SCA_DupReportWorker;
    // Sets the mode directly and starts the thread, which bypasses the argument checks of the
    // public starters.
    int StartMode(SCA_ULONG mode)
    {
        m_mode = mode;
        return StartProcess();
    }
};

TEST_F(DupReportWorkerTest, UnsupportedModeFails)
{
    ModeWorker worker(m_product.get(), m_user.get(), nullptr, m_manager.get());
    ReportCatcher catcher;
    // The start itself succeeds, because the mode is looked at on the worker's thread. The failure
    // therefore shows in the final status and the message, not in the return value.
    ASSERT_EQ(worker.StartMode(11), 1);
    EXPECT_EQ(WaitDone(&worker), SCA_STATUS_FAILED);
    EXPECT_STREQ(worker.GetStatusString(), "Operation Failed");
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportWorker::ThreadFunc: unsupported process mode - 11"));
}

// --- Mode 1: exports read back with real parsers ----------------------------

struct ExportCase {
    // One output format, the extension of its files and the command that must accept them with
    // exit code 0. The tests of single exports and of summaries share this type.
    SCA_ULONG format;
    const char* ext;
    std::vector<std::string> check; // "{}" stands for the file
};

class DupReportWorkerExport : public DupReportWorkerTest, public testing::WithParamInterface<ExportCase> {};

TEST_P(DupReportWorkerExport, WritesOneReadableFilePerReport)
{
    const ExportCase& c = GetParam();
    // Both reports are stored with the manager first, since the export works from a list of report
    // infos and reads the reports themselves through the manager.
    std::vector<SCA_ULONG> ids = {Store("11"), Store("12")};
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, ids);
    fs::path out = Root() / "out";
    // The directory has to exist before the start, because ExportReports refuses one that does
    // not.
    fs::create_directories(out);
    auto worker = NewWorker();
    ASSERT_EQ(worker->ExportReports(&list, c.format, out.c_str()), 1);
    ASSERT_EQ(WaitDone(worker.get()), SCA_STATUS_COMPLETED);
    for (SCA_ULONG id : ids) {
        char name[64];
        // The report id is padded with zeros to six digits, so id 7 gives 000007 before the
        // extension.
        std::snprintf(name, sizeof(name), "pelimor_report_%.6u.%s", id, c.ext);
        fs::path file = out / name;
        ASSERT_TRUE(fs::exists(file)) << file;
        // The native format has no outside parser, so the file is loaded back as a report and must
        // hold the 3 sets that Store makes when no count is given.
        if (c.format == SPP_REPORT_BKR) {
            auto back = NewReport();
            SCA_ULONG error = 0;
            ASSERT_EQ(back->Load(file.c_str(), nullptr, 1, &error), 1);
            EXPECT_EQ(back->GetDupSetCount(), 3u);
            continue;
        }
        std::string output;
        EXPECT_EQ(CheckWrittenFile(c.check, file, &output), 0) << file << "\n" << output;
    }
    // Nothing but the exports is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
}

// The commands check the file as a whole: the JSON, XML and spreadsheet parsers fail on a
// malformed document, and grep fails if the file name a0.dat is nowhere in the text. The native
// format leaves its command empty because the test loads that file itself.
INSTANTIATE_TEST_SUITE_P(
    Formats, DupReportWorkerExport,
    testing::Values(ExportCase{SPP_REPORT_BKR, "bkr", {}},
                    ExportCase{SPP_REPORT_JSON, "json", {"/usr/bin/python3", "-m", "json.tool", "{}"}},
                    ExportCase{SPP_REPORT_XML, "xml", {"xmllint", "--noout", "{}"}},
                    ExportCase{SPP_REPORT_HTML, "html", {"/usr/bin/python3", "{check}", "html", "5", "{}"}},
                    ExportCase{SPP_REPORT_CSV, "csv", {"/usr/bin/python3", "{check}", "csv", "5", "{}"}},
                    ExportCase{SPP_REPORT_TEXT, "txt", {"grep", "-q", "a0.dat", "{}"}},
                    ExportCase{SPP_REPORT_PDF, "pdf", {"pdftotext", "{}", "-"}},
                    ExportCase{
                        SPP_REPORT_XLS,
                        "xlsx",
                        {"/usr/bin/python3", "-c", "import openpyxl,sys; openpyxl.load_workbook(sys.argv[1])", "{}"}}),
    [](const auto& info) { return CaseName(info.param.ext); });

TEST_F(DupReportWorkerTest, ExportInTheDatabaseFormatFailsAfterTheFirstReport)
{
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, {Store("13")});
    fs::path out = Root() / "out";
    fs::create_directories(out);
    auto worker = NewWorker();
    ReportCatcher catcher;
    // The starter accepts the format and the thread refuses it, so the test looks for the failure
    // in the final status. The output directory must still be empty.
    ASSERT_EQ(worker->ExportReports(&list, SPP_REPORT_SQL, out.c_str()), 1);
    EXPECT_EQ(WaitDone(worker.get()), SCA_STATUS_FAILED);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportWorker::DoExportReports: invalid report format - 4"));
    EXPECT_TRUE(fs::is_empty(out));
}

// --- Mode 4: summaries read back with real parsers ----------------------------

class DupReportWorkerSummary : public DupReportWorkerTest, public testing::WithParamInterface<ExportCase> {};

TEST_P(DupReportWorkerSummary, WritesOneReadableSummaryOfTheReports)
{
    const ExportCase& c = GetParam();
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, {Store("16"), Store("17")});
    // Unlike an export, which takes a directory and writes one file per report, a summary takes
    // one file name and puts both reports in it.
    fs::path file = Root() / (std::string("summary.") + c.ext);
    auto worker = NewWorker();
    ASSERT_EQ(worker->SaveSummaryReport(&list, file.c_str(), c.format, 0xFFFF, 30), 1);
    ASSERT_EQ(WaitDone(worker.get()), SCA_STATUS_COMPLETED);
    std::string output;
    EXPECT_EQ(CheckWrittenFile(c.check, file, &output), 0) << output;
}

// The native format is left out, since summaries refuse it. For text the check is that the host
// name taken from the reports occurs in the file.
INSTANTIATE_TEST_SUITE_P(
    Formats, DupReportWorkerSummary,
    testing::Values(ExportCase{SPP_REPORT_JSON, "json", {"/usr/bin/python3", "-m", "json.tool", "{}"}},
                    ExportCase{SPP_REPORT_XML, "xml", {"xmllint", "--noout", "{}"}},
                    ExportCase{SPP_REPORT_HTML,
                               "html",
                               {"/usr/bin/python3", "-c",
                                "import html5lib,sys; html5lib.HTMLParser(strict=False)"
                                ".parse(open(sys.argv[1],'rb'))",
                                "{}"}},
                    ExportCase{SPP_REPORT_CSV,
                               "csv",
                               {"/usr/bin/python3", "-c", "import csv,sys; list(csv.reader(open(sys.argv[1])))", "{}"}},
                    ExportCase{SPP_REPORT_TEXT, "txt", {"grep", "-q", "host", "{}"}},
                    ExportCase{SPP_REPORT_PDF, "pdf", {"pdfinfo", "{}"}},
                    ExportCase{
                        SPP_REPORT_XLS,
                        "xlsx",
                        {"/usr/bin/python3", "-c", "import openpyxl,sys; openpyxl.load_workbook(sys.argv[1])", "{}"}}),
    [](const auto& info) { return CaseName(info.param.ext); });

TEST_F(DupReportWorkerTest, SummaryInAnUnknownFormatFails)
{
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, {Store("18")});
    auto worker = NewWorker();
    ReportCatcher catcher;
    // As with exports, the format is checked on the thread. No file may be left behind under the
    // requested name.
    ASSERT_EQ(worker->SaveSummaryReport(&list, (Root() / "s.bkr").c_str(), SPP_REPORT_BKR, 0, 30), 1);
    EXPECT_EQ(WaitDone(worker.get()), SCA_STATUS_FAILED);
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportWorker::DoSaveSummaryReport: invalid summary report format - 3"));
    EXPECT_FALSE(fs::exists(Root() / "s.bkr"));
}

// A stopped summary is a whole document of the reports added before the
// stop, and the run counts as successful.
TEST_F(DupReportWorkerTest, StoppedSummaryHoldsTheReportsSoFar)
{
    // Ten reports at about 100 ms each make a run of roughly a second, so a stop after 250 ms
    // falls well inside it.
    std::vector<SCA_ULONG> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(Store(std::to_string(80 + i), 1));
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, ids);
    fs::path file = Root() / "stopped.json";
    auto worker = NewWorker();
    ASSERT_EQ(worker->SaveSummaryReport(&list, file.c_str(), SPP_REPORT_JSON, 0, 30), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    worker->StopAll();
    // The thread's result stays readable after StopAll although the status is already back to
    // idle. It is the one way left to tell that the stopped run ended well.
    EXPECT_EQ(worker->GetThreadResult(), 1u);
    EXPECT_EQ(worker->GetProcessStatus(), SCA_STATUS_IDLE);
    std::string out;
    // The JSON parser fails on a document that was cut off, so reading a count at all proves that
    // the writer closed its brackets after the stop.
    ASSERT_EQ(RunTool({"/usr/bin/python3", "-c", "import json,sys; print(len(json.load(open(sys.argv[1]))['reports']))",
                       file.string()},
                      &out),
              0)
        << out;
    int reports = std::atoi(out.c_str());
    // The limits are wide because the number depends on timing: at least one report was added
    // before the stop, and not all ten.
    EXPECT_GE(reports, 1);
    EXPECT_LT(reports, 10);
}

// --- Modes 2 and 3 ----------------------------------------------------------

TEST_F(DupReportWorkerTest, ImportSkipsUnreadableAndKnownReports)
{
    // WriteFile also creates the "in" directory that the copy and the save below need, so this
    // line has to come first.
    fs::path bad = WriteFile("in/bad.bkr", "not a report");
    SCA_ULONG known = Store("14");
    fs::path knownCopy = Root() / "in" / "known.bkr";
    // Builds the stored file's name by padding the id with zeros to six digits: id 14 gives
    // report_000014.bkr. This holds for ids of up to six digits.
    const std::string knownName =
        "report_" + std::string(6 - std::to_string(known).size(), '0') + std::to_string(known) + ".bkr";
    fs::copy_file(fs::path(m_user->GetReportsDirectory()) / knownName, knownCopy);
    // Made but not stored, so the manager does not know it, unlike report 14.
    auto fresh = MakeReport("15", 2);
    fs::path freshFile = Root() / "in" / "fresh.bkr";
    SCA_ULONG error = 0;
    ASSERT_EQ(fresh->Save(freshFile.c_str(), nullptr, &error), 1);

    SCA_List<SCA_ULONG> files;
    for (const fs::path& p : {bad, knownCopy, freshFile})
        files.AddItemToTail(0, p.c_str());
    // Taken after report 14 was stored, so the difference at the end comes from the import alone.
    SCA_ULONG before = m_manager->GetReportCount();
    auto worker = NewWorker();
    ASSERT_EQ(worker->ImportReports(&files), 1);
    // The unreadable file stands first in the list, so completing the run also shows that it does
    // not keep the later files from being read.
    ASSERT_EQ(WaitDone(worker.get()), SCA_STATUS_COMPLETED);
    EXPECT_EQ(m_manager->GetReportCount(), before + 1);
    SCA_ULONG id = SCA_NONE;
    // The count alone would not tell which file was taken. Looking up number 15 shows that it was
    // the new one.
    EXPECT_EQ(m_manager->IsReportExists(0, "2025/03/04", "05:06:15", "host", "15", "", &id), 1);
}

TEST_F(DupReportWorkerTest, StopDuringDeleteKeepsWhatWasDeletedAndReadsIdle)
{
    std::vector<SCA_ULONG> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(Store(std::to_string(20 + i), 1));
    SCA_List<SCA_DupReportInfo*> list;
    // The list holds plain pointers, so the copies own the infos and are declared before the
    // worker to outlive it. As separate allocations they keep their addresses when the vector
    // grows, and they do not depend on the manager's records while reports are deleted.
    std::vector<std::unique_ptr<SCA_DupReportInfo>> copies;
    for (SCA_ULONG id : ids) {
        copies.push_back(std::make_unique<SCA_DupReportInfo>());
        ASSERT_EQ(m_manager->GetReportInfo(0, id, copies.back().get()), 1);
        list.AddItemToTail(copies.back().get());
    }
    auto worker = NewWorker();
    ASSERT_EQ(worker->DeleteReports(&list), 1);
    // Each report costs a 100 ms stop test: stop after about two of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(worker->StopAll(), 1);
    EXPECT_EQ(worker->GetProcessStatus(), SCA_STATUS_IDLE);
    SCA_ULONG left = m_manager->GetReportCount();
    // A full run would take about 800 ms for eight reports. Some must be left and some gone: a
    // stop neither waits for the rest nor brings back what was deleted.
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, ids.size());
}

// --- Modes 5, 6, 7 and 10 ---------------------------------------------------

TEST_F(DupReportWorkerTest, ClassifyAddsEveryReportToOneClassifier)
{
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, {Store("30", 2), Store("31", 3)});
    SCA_DupClassifier classifier(m_product.get(), m_user.get(), nullptr, nullptr);
    // The classifier is initialized by its owner before the worker gets it; the worker just adds
    // reports to it.
    ASSERT_EQ(classifier.Init(), 1);
    auto worker = NewWorker();
    ASSERT_EQ(worker->ClassifyReports(&list, &classifier, 103), 1);
    ASSERT_EQ(WaitDone(worker.get()), SCA_STATUS_COMPLETED);
    // Both reports' owners were looked up first, then counted together.
    EXPECT_EQ(classifier.GetCatReport()->GetTotalFiles(), 10u);
    // Mode 103 groups by owner. Only root can give files to other users, so an ordinary user finds
    // all files in one category while a run as root finds three.
    EXPECT_EQ(classifier.GetCatCount(), geteuid() == 0 ? 3u : 1u);
}

TEST_F(DupReportWorkerTest, SearchOverReportsGivesAFiniteRate)
{
    SCA_List<SCA_DupReportInfo*> list;
    FillList(&list, {Store("32", 1), Store("33", 1)});
    // A command without any criteria matches every file: two reports with one set of two files
    // make 4.
    SCA_SearchCommand command;
    SCA_SearchReport found;
    auto worker = NewWorker();
    ASSERT_EQ(worker->SearchFiles(&list, &command, &found), 1);
    ASSERT_EQ(WaitDone(worker.get()), SCA_STATUS_COMPLETED);
    EXPECT_EQ(found.GetResultFiles(), 4u);
    // Four files can be searched in no measurable time, and a plain division by that time would
    // give infinity or not a number.
    EXPECT_TRUE(std::isfinite(found.GetFilesPerSec()));
    EXPECT_EQ(found.GetTotalFiles(), 4u);
}

// The number of existing files in the report and the number of pool workers expected for it. The
// test adds two more files that do not exist, so the worker sees files + 2.
struct PoolCase {
    SCA_ULONG files;
    SCA_ULONG workers;
};

class DupReportWorkerUsers : public DupReportWorkerTest, public testing::WithParamInterface<PoolCase> {};

// The owners of a report of exactly that many files, one set of three when
// the count is odd.
TEST_P(DupReportWorkerUsers, PoolAndDirectWalkGiveTheOwnersOfLstat)
{
    const PoolCase& c = GetParam();
    // MakeReport takes a number of sets of two files. For 498 that is 249 sets. For 497 it is 248
    // - 1 = 247 sets, or 494 files, and the set of three below makes up the rest.
    auto report = MakeReport("40", c.files / 2 - (c.files % 2));
    if (c.files % 2) {
        std::string dir = (Root() / "tree" / "odd").string();
        for (const char* n : {"x", "y", "z"})
            WriteFile(std::string("tree/odd/") + n, "x");
        AddTestSet(*report, 7, {{dir, "x"}, {dir, "y"}, {dir, "z"}});
    }
    // One file that no longer exists: counted, owner unknown.
    AddTestSet(*report, 5, {{(Root() / "gone").string(), "g1"}, {(Root() / "gone").string(), "g2"}});
    SCA_ULONG total = report->CalcCurrentDupFileCount();
    // Fatal, because the expected number of workers means nothing unless the report has exactly
    // the intended size.
    ASSERT_EQ(total, c.files + 2);
    auto worker = NewWorker();
    ASSERT_EQ(worker->LoadUsers(report.get()), 1);
    ASSERT_EQ(WaitDone(worker.get()), SCA_STATUS_COMPLETED);
    // A count of 0 means that no pool was used and the files were looked up directly.
    EXPECT_EQ(worker->GetUserPoolWorkers(), c.workers);
    EXPECT_EQ(worker->GetTotalFiles(), total);
    // The two files that cannot be found still count as processed, so progress reaches the total.
    EXPECT_EQ(worker->GetProcessedFiles(), total);
    EXPECT_EQ(report->GetShowUsers(), 1);
    // The expected owners come from a separate lstat walk of the same files, so an entry lost or
    // counted twice between pool threads would show up as a difference.
    EXPECT_EQ(Owners(report.get()), ExpectedOwners(report.get()));
    // Every resolved file names its owner's record.
    for (auto& s : *report->GetSetList())
        for (auto& f : *s.element->GetFileList())
            if (s.element->GetFileSize() != 5) {
                // The size 5 marks the set of files that do not exist; they have no owner to name
                // and are left out.
                EXPECT_NE(report->GetUserList()->GetUserName(f.element->GetUserId()), nullptr);
            }
}

// The pairs sit on both sides of a threshold in the total: 499 files use no pool and 500 use 2
// workers, 1999 use 2 and 2000 use 4, 5999 use 6 and 6000 use 8. The test names show the totals,
// including the two files that do not exist.
INSTANTIATE_TEST_SUITE_P(Thresholds, DupReportWorkerUsers,
                         testing::Values(PoolCase{497, 0}, PoolCase{498, 2}, PoolCase{1997, 2}, PoolCase{1998, 4},
                                         PoolCase{5997, 6}, PoolCase{5998, 8}),
                         [](const auto& info) { return "Files" + std::to_string(info.param.files + 2); });

TEST_F(DupReportWorkerTest, ChartsOfModesFileExtensionAndUserLoadOwnersOnce)
{
    auto report = MakeReport("50", 4);
    SCA_List<SCA_ULONG> modes;
    // Mode 103 needs the owners and comes second, so the worker has to load them although the
    // first mode in the list can do without.
    modes.AddItemToTail(100);
    modes.AddItemToTail(103);
    SCA_ChartList charts;
    auto worker = NewWorker();
    ASSERT_EQ(worker->BuildChartList(report.get(), &modes, &charts), 1);
    ASSERT_EQ(WaitDone(worker.get()), SCA_STATUS_COMPLETED);
    // Each of the two modes adds two charts to the list.
    EXPECT_EQ(charts.Count(), 4u);
    EXPECT_EQ(report->GetShowUsers(), 1);
    SCA_ULONG files = 0;
    for (auto& item : *report->GetUserList())
        files += item.element->GetTotalFiles();
    // Four sets of two files give 8. Had the owners been looked up twice, their totals would add
    // up to 16.
    EXPECT_EQ(files, 8u);
    // The detailed status still names the last mode in the list, which shows that the modes ran in
    // the order given.
    EXPECT_STREQ(worker->GetStatusStringEx(), "Classifying Files By User");
}

} // namespace
