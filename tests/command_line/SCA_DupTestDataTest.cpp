// The self-test's own checks must fail when a search gets it wrong: the truth
// is learnt from a small real tree, the search reports are built by hand.
#include "SCA_Digest.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_DupTestData.h"
#include "SCA_ZipFile.h"
#include "SPP_Config.h"
#include "SPP_ReportFormat.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks SCA_DupTestData against a known answer. Before each test the fixture builds a small
// directory tree and has m_data learn it; the tests then compare the learnt figures, or hand
// m_data reports and saved documents that are right or deliberately wrong. Fill builds such
// reports in memory without running a search, so a test controls exactly which set, name or total
// is off. Learning has to come before Fill, which copies its totals from m_data. Parameterized
// fixtures derived from this one run a table of cases, each on a freshly learnt tree.
class DupTestDataTest : public pelmr_test::Sandbox {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the steps below write into the sandbox. A fatal
        // assertion in SetUp makes gtest skip the test body, so no test runs on a half-built tree.
        Sandbox::SetUp();
        ASSERT_TRUE(m_config.Init("pelmr", nullptr));
        ASSERT_TRUE(m_config.LoadConfig(nullptr));
        ASSERT_TRUE(m_user.Init(&m_config, nullptr));
        ASSERT_TRUE(m_user.InitDefConfig(&m_config));
        // A set of four, a pair, an empty file and a single file; "b/x" is a
        // second name of the pair's first file.
        WriteFile("t/a/1", std::string(100, '1'));
        WriteFile("t/b/1", std::string(100, '1'));
        WriteFile("t/c/1", std::string(100, '1'));
        WriteFile("t/d/1", std::string(100, '1'));
        WriteFile("t/a/2", std::string(50, '2'));
        WriteFile("t/b/2", std::string(50, '2'));
        // The empty file counts in the total of files but forms no group; the single file forms a
        // learnt group that has no duplicates.
        WriteFile("t/a/empty", "");
        WriteFile("t/a/single", "single");
        // A hard link, not a copy: its 50 bytes count again in the total space, yet it adds no
        // duplicate file and no duplicate space.
        ASSERT_EQ(link(P("a/2").c_str(), P("b/x").c_str()), 0);
        m_dirs.AddItemToTail(0u, Path("t").c_str());
        tagSCA_DUP_TEST_CTX ctx{};
        ctx.dirs = &m_dirs;
        ASSERT_TRUE(m_data.Learn(&ctx)) << ctx.result;
    }

    std::string P(const std::string& rel) const { return Path("t/" + rel).string(); }

    // A report of sets of paths (relative to the tree), with the totals the
    // truth has.
    void Fill(SCA_DupReport* report, const std::vector<std::vector<std::string>>& sets)
    {
        for (const auto& files : sets) {
            SCA_DupSet* set = nullptr;
            // A fatal assertion in this helper only leaves Fill; the calling test goes on with the
            // report as far as it was built.
            ASSERT_TRUE(report->AddSet(&set));
            for (const std::string& rel : files) {
                std::string full = P(rel);
                // Splits the full path at its last slash, since a report file keeps its name and
                // its directory's id apart: "t/b/1" below the sandbox gives the name "1" and the
                // id of the directory "t/b".
                std::size_t slash = full.rfind('/');
                SCA_DupFile* file = nullptr;
                ASSERT_TRUE(set->AddFile(SCA_NONE, &file));
                file->SetName(full.substr(slash + 1).c_str());
                file->SetPathId(report->GetPathHash()->GetPathId(full.substr(0, slash).c_str()));
            }
        }
        // The totals come from the learnt tree whatever sets were passed, so a report with wrong
        // sets still carries right figures, and each check can be made to fail on its own.
        report->SetTotalFiles(m_data.GetTotalFiles());
        report->SetTotalSpace(m_data.GetTotalSpace());
        report->SetDupFiles(m_data.GetDupFiles());
        report->SetDiskSpace(m_data.GetDupSpace());
        report->SetDupSets(m_data.GetDupSets());
    }

    SPP_Config m_config;
    // The order of these members matters: m_user takes the address of m_config, and m_data the
    // addresses of both, so they are built after what they point to and destroyed before it.
    SCA_DupConfigUser m_user{&m_config, nullptr};
    SCA_DupTestData m_data{&m_config, &m_user, nullptr};
    SCA_List<SCA_ULONG> m_dirs;
};

TEST_F(DupTestDataTest, LearnsSetsOfNonEmptyFilesOnceEachName)
{
    // Every regular file name counts in the totals, as in a search's.
    EXPECT_EQ(m_data.GetTotalFiles(), 9u);
    // Space is summed per name: 4 x 100 for the set of four, 3 x 50 for the pair and its hard
    // link, and 6 for "single", 556 in all.
    EXPECT_EQ(m_data.GetTotalSpace(), 4u * 100 + 3u * 50 + 6u);
    EXPECT_EQ(m_data.GetDupSets(), 2u);
    // One file of each set is the original: 3 of the four and 1 of the pair are duplicates. The
    // hard link is not a fourth.
    EXPECT_EQ(m_data.GetDupFiles(), 4u);
    EXPECT_EQ(m_data.GetDupSpace(), 3u * 100 + 50u);
    // One learnt group per content, found by its SHA-256 without a walk.
    EXPECT_EQ(m_data.GetSets()->Count(), 3u);
    std::string content(100, '1');
    // Room for 64 hex digits and the terminating null.
    char sha[65];
    ASSERT_TRUE(SCA_CalcSigSHA256(content.data(), 100, sha, sizeof(sha)));
    SCA_DupTestSet* four = m_data.FindSet(sha);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->GetFileCount(), 4u);
    EXPECT_EQ(four->GetDupCount(), 3u);
    EXPECT_EQ(four->GetDupSpace(), 300u);
    EXPECT_STREQ(four->GetPaths()->GetHead()->name, P("a/1").c_str());
    for (SCA_ListItem<SCA_DupTestSet*>& item : *m_data.GetSets())
        EXPECT_EQ(m_data.FindSet(item.name), item.element);
}

struct SetCheckCase {
    const char* name;
    std::vector<std::vector<std::string>> sets;
    // The value CheckSets must return: 1 when the report agrees with the tree, 0 when it does not.
    int passes;
    std::string result; // "{t}" stands for the tree's path
};

// CheckSets finds a reported set by the first learnt path, so dropping a/1 gives a lookup error
// while dropping d/1 gives a count mismatch. A split set is found through a/1 and has 2 files
// instead of 4. With a foreign file the count is still 4, so only comparing the paths shows that
// d/1 is absent.
const SetCheckCase kSetChecks[] = {
    {"exact", {{"a/1", "b/1", "c/1", "d/1"}, {"a/2", "b/2"}}, 1, "Validated Sets: 2, Validated Files: 6"},
    {"other hard link name kept",
     {{"a/1", "b/1", "c/1", "d/1"}, {"b/x", "b/2"}},
     1,
     "Validated Sets: 2, Validated Files: 6"},
    {"missing first file", {{"b/1", "c/1", "d/1"}, {"a/2", "b/2"}}, 0, "Cannot get set by file: {t}/a/1"},
    {"missing file", {{"a/1", "b/1", "c/1"}, {"a/2", "b/2"}}, 0, "Dup set file count mismatch: expected 4, actual 3"},
    {"extra file",
     {{"a/1", "b/1", "c/1", "d/1", "a/single"}, {"a/2", "b/2"}},
     0,
     "Dup set file count mismatch: expected 4, actual 5"},
    {"set split in two",
     {{"a/1", "b/1"}, {"c/1", "d/1"}, {"a/2", "b/2"}},
     0,
     "Dup set file count mismatch: expected 4, actual 2"},
    {"foreign file in place of one",
     {{"a/1", "b/1", "c/1", "a/single"}, {"a/2", "b/2"}},
     0,
     "Cannot match file in set: {t}/d/1"},
    {"two sets merged",
     {{"a/1", "b/1", "c/1", "d/1", "a/2", "b/2"}},
     0,
     "Dup set file count mismatch: expected 4, actual 6"},
};

class DupTestSetCheck : public DupTestDataTest, public testing::WithParamInterface<SetCheckCase> {};

TEST_P(DupTestSetCheck, GivesTheResultText)
{
    const SetCheckCase& c = GetParam();
    SCA_DupReport report(&m_config, &m_user, nullptr);
    Fill(&report, c.sets);
    tagSCA_DUP_TEST_CTX ctx{};
    ctx.dirs = &m_dirs;
    EXPECT_EQ(m_data.CheckSets(&report, &ctx), c.passes);
    std::string expected = c.result;
    std::size_t at = expected.find("{t}");
    // Only the rows that name a path hold the placeholder; the sandbox's path is known only at run
    // time, so it cannot stand in the table.
    if (at != std::string::npos)
        expected.replace(at, 3, Path("t").string());
    EXPECT_EQ(std::string(ctx.result), expected);
}

INSTANTIATE_TEST_SUITE_P(Reports, DupTestSetCheck, testing::ValuesIn(kSetChecks),
                         [](const testing::TestParamInfo<SetCheckCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

struct FigureCase {
    const char* name;
    SCA_ULONG what;
    // Selects the figure the test raises by one; what selects the checks that run.
    int field; // 0 total files, 1 total space, 2 dup files, 3 dup space, 4 sets
    std::string line;
};

// Each actual value is the tree's figure plus one, such as 556 and 557. Both space rows change the
// same figure: adding CHECK_WASTED changes only the wording expected, from "dup" to "wasted".
const FigureCase kFigures[] = {
    {"total files", SCA_DupTestData::CHECK_TOTALS, 0, "The total file count mismatch: expected=9, actual=10\n"},
    {"total space", SCA_DupTestData::CHECK_TOTALS, 1, "The total disk space mismatch: expected=556, actual=557\n"},
    {"duplicate files", SCA_DupTestData::CHECK_DUPS, 2, "The duplicate file count mismatch: expected=4, actual=5\n"},
    {"dup space", SCA_DupTestData::CHECK_DUPS, 3, "The dup disk space mismatch: expected=350, actual=351\n"},
    {"wasted space", SCA_DupTestData::CHECK_DUPS | SCA_DupTestData::CHECK_WASTED, 3,
     "The wasted disk space mismatch: expected=350, actual=351\n"},
    {"set count", SCA_DupTestData::CHECK_SETS, 4, "The duplicate set count mismatch: expected=2, actual=3\n"},
};

class DupTestFigures : public DupTestDataTest, public testing::WithParamInterface<FigureCase> {};

TEST_P(DupTestFigures, WrongFigureIsPrintedAndFails)
{
    const FigureCase& c = GetParam();
    SCA_DupReport report(&m_config, &m_user, nullptr);
    Fill(&report, {{"a/1", "b/1", "c/1", "d/1"}, {"a/2", "b/2"}});
    // The untouched report must pass first, so that the failure below can come only from the one
    // figure changed.
    EXPECT_EQ(m_data.CheckFigures(&report, c.what), 1);
    switch (c.field) {
    case 0: report.SetTotalFiles(report.GetTotalFiles() + 1); break;
    case 1: report.SetTotalSpace(report.GetTotalSpace() + 1); break;
    case 2: report.SetDupFiles(report.GetDupFiles() + 1); break;
    case 3: report.SetDiskSpace(report.GetDiskSpace() + 1); break;
    default: report.SetDupSets(report.GetDupSets() + 1); break;
    }
    // Capturing starts after the passing check and ends before the expectations, so the text
    // compared is that of the failing check alone.
    testing::internal::CaptureStdout();
    int result = m_data.CheckFigures(&report, c.what);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, c.line);
}

INSTANTIATE_TEST_SUITE_P(Reports, DupTestFigures, testing::ValuesIn(kFigures),
                         [](const testing::TestParamInfo<FigureCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

// --- Reading a saved document back. ----------------------------------------

// Writes the report as the export step does; the path.
std::string Export(SPP_Config* config, SCA_DupConfigUser* user, SCA_DupReport* report, SCA_ULONG format,
                   const std::string& path)
{
    SCA_DupReporter reporter(config, user, nullptr);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_EQ(reporter.StartExport(report, format, 5, path.c_str()), 1);
    // The export goes on after StartExport returns, so the loop keeps the reporter, and the report
    // it reads, alive until the status leaves running; only then is the file ready to be read.
    while (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        reporter.Wait(50);
    EXPECT_EQ(reporter.GetProcessStatus(), static_cast<SCA_ULONG>(SCA_STATUS_COMPLETED));
    return path;
}

// A PDF that lacks a set the report lists, as a document whose drawing
// stopped at an error does, fails the step; the whole one passes.
TEST_F(DupTestDataTest, PdfThatLacksAListedSetFails)
{
    SCA_DupReport shorter(&m_config, &m_user, nullptr);
    // These files are not in the tree; the reports only need distinct names that can be looked for
    // in the document's text.
    Fill(&shorter, {{"a/alpha.dat", "b/alpha.dat"}});
    SCA_DupReport whole(&m_config, &m_user, nullptr);
    Fill(&whole, {{"a/alpha.dat", "b/alpha.dat"}, {"a/omega.dat", "b/omega.dat"}});
    const std::string pdf = Export(&m_config, &m_user, &shorter, SPP_REPORT_PDF, Path("short.pdf").string());
    std::string note, failure;
    EXPECT_EQ(m_data.CheckWritten(&shorter, SPP_REPORT_PDF, 5, 1000, pdf, &note, &failure), 1) << failure;
    EXPECT_EQ(note, "");
    // The same PDF is held against the longer report: set 1 is found, set 2 is not, and the
    // message names the first file of the absent set.
    EXPECT_EQ(m_data.CheckWritten(&whole, SPP_REPORT_PDF, 5, 1000, pdf, &note, &failure), 0);
    EXPECT_EQ(failure, "The document's text lacks set 2 (omega.dat)");
    // A set beyond what the document lists is not looked for.
    failure.clear();
    // With a limit of 1 in place of 1000, only the first set is looked for, so the same PDF
    // passes.
    EXPECT_EQ(m_data.CheckWritten(&whole, SPP_REPORT_PDF, 5, 1, pdf, &note, &failure), 1) << failure;
}

struct WorkbookPartCase {
    const char* name;
    const char* part; // text of xl/worksheets/sheet1.xml
    // A forbidden character is reported by its offset counted from 0: the text up to and including
    // "odd" takes 11 + 3 + 4 + 3 + 3 = 24 bytes, so the bad one is at byte 24.
    const char* failure; // empty: the workbook reads back
};

void PrintTo(const WorkbookPartCase& c, std::ostream* os)
{
    *os << c.name;
}

class DupTestWorkbookRead : public DupTestDataTest, public testing::WithParamInterface<WorkbookPartCase> {};

TEST_P(DupTestWorkbookRead, GivesTheFailure)
{
    const WorkbookPartCase& c = GetParam();
    const std::string book = Path("book.xlsx").string();
    SCA_ZipFile zip;
    ASSERT_EQ(zip.Create(book.c_str()), 1);
    ASSERT_EQ(zip.OpenFileInZip("[Content_Types].xml"), 1);
    ASSERT_EQ(zip.WriteStringInZip("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types/>"), 1);
    ASSERT_EQ(zip.CloseFileInZip(), 1);
    ASSERT_EQ(zip.OpenFileInZip("xl/worksheets/sheet1.xml"), 1);
    ASSERT_EQ(zip.WriteStringInZip(c.part), 1);
    ASSERT_EQ(zip.Close(), 1);
    // The report has no sets, so the outcome depends on the workbook's part alone.
    SCA_DupReport report(&m_config, &m_user, nullptr);
    std::string note, failure;
    // An empty expected failure means success, so its first character being null selects 1.
    EXPECT_EQ(m_data.CheckWritten(&report, SPP_REPORT_XLS, 5, 1000, book, &note, &failure), *c.failure ? 0 : 1);
    // Only the beginning is compared, so a row can stop before the parser's own wording, as the
    // one ending in "(" does. For an empty expectation this comparison always holds, and the
    // return value above decides.
    EXPECT_EQ(failure.substr(0, std::string(c.failure).size()), c.failure) << failure;
}

// clang-format off
const WorkbookPartCase kWorkbookParts[] = {
    {"well-formed", "<worksheet><c><is><t>odd\\ufffe</t></is></c></worksheet>", ""},
    {"U+FFFE in a cell", "<worksheet><c><is><t>odd\xEF\xBF\xBEname</t></is></c></worksheet>",
     "The workbook's xl/worksheets/sheet1.xml holds a character XML forbids at byte 24"},
    {"a control character", "<worksheet><c><is><t>odd\x01</t></is></c></worksheet>",
     "The workbook's xl/worksheets/sheet1.xml holds a character XML forbids at byte 24"},
    {"an element left open", "<worksheet><c><is><t>odd</is></c></worksheet>",
     "The workbook's xl/worksheets/sheet1.xml is not well-formed ("},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Parts, DupTestWorkbookRead, testing::ValuesIn(kWorkbookParts),
                         [](const testing::TestParamInfo<WorkbookPartCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

} // namespace
