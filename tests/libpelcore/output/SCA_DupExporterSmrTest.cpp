// The one-report summary writer (report mode 0), through the reporter as
// its callers use it: every format read back by its own parser, the value
// list trimming, the top sets with and without the filter, the owner
// charts, refused formats and hostile names.
#include "DupExportFixture.h"
#include "PdfTools.h"

#include "SCA_DupExporterSmr.h"
#include "SCA_StringList.h"
#include "SCA_Sync.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace pelmr_test;

namespace {

// Each test fills the fixture's report, starts an export through the reporter, waits for its
// worker to end and lets a short Python script read the result. The script's printed line and exit
// code are what gets compared, so a document its parser refuses fails the test even where the text
// looks right. Exports go to a file or into a line list; both ways share the same wait and return
// 1 only for a completed run. The value list trimming is tested apart, by calling the static
// function on lists built in memory.
const char kPy[] = "/usr/bin/python3";

// Runs a Python snippet on the file (Debian's interpreter, with html5lib and
// openpyxl); its output, and the exit code in *code.
std::string Py(const char* script, const std::string& file, int* code = nullptr)
{
    std::string out;
    int rc = RunTool({kPy, "-c", script, file}, &out);
    // A caller that passes no code relies on the output alone: a script that dies prints something
    // other than the exact text compared.
    if (code)
        *code = rc;
    return out;
}

class SummaryExportTest : public DupExportTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that nothing it does to the reporter can undo the mode
        // chosen after it.
        DupExportTest::SetUp();
        m_reporter.SetReportMode(SCA_REPORT_MODE_SUMMARY);
    }

    // Polls until the status leaves RUNNING, then gives 1 for COMPLETED and 0 for every other end.
    // There is no time limit, so an export that never ends hangs the test here.
    int Wait()
    {
        while (m_reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
            SCA_Sleep(5);
        return m_reporter.GetProcessStatus() == SCA_STATUS_COMPLETED ? 1 : 0;
    }
    int ExportFile(SCA_ULONG format, const std::string& path)
    {
        // A refused start skips the wait, so 0 stands both for an export that was refused and for
        // one that failed while running.
        return m_reporter.StartExport(&m_report, format, SCA_REPORT_MODE_SUMMARY, path.c_str()) && Wait();
    }
    int ExportLines(SCA_ULONG format, std::string* text)
    {
        // The list lives in this frame and the export fills it while it runs, so a started export
        // has to end before the function returns.
        SCA_StringList lines;
        if (!m_reporter.StartExport(&m_report, format, SCA_REPORT_MODE_SUMMARY, &lines) || !Wait())
            return 0;
        // Lines are appended and *text is not cleared first; give each export a string of its own.
        // On failure *text stays as it was.
        for (auto& item : lines)
            *text += std::string(item.element) + "\n";
        return 1;
    }
    // Two extensions in two directories, so that most charts have two
    // categories.
    void AddMixedSets()
    {
        // The two dates lie in different years, so the charts by year get two categories as well.
        const SCA_UINT64 when = LocalTime(2024, 5, 1);
        const SCA_UINT64 other = LocalTime(2025, 5, 1);
        // The 5000 byte set is the largest, which is why the CSV case expects 100.00 as its share.
        // The four files added here do not change the report's "Total Files": 123 is expected with
        // them and without any set.
        AddTestSet(m_report, 5000, {{"/data/a", "x.txt", when, when, when}, {"/srv/b", "y.txt", when, when, when}});
        AddTestSet(m_report, 300,
                   {{"/data/a", "p.jpg", other, other, other}, {"/data/a", "q.jpg", other, other, other}});
    }
};

// --- Every format read back by its parser. ----------------------------------

struct FormatCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores, and
    // no two cases of a list may share it.
    const char* name;
    SCA_ULONG format;
    // The extension matters for the workbook: openpyxl goes by it and refuses a file name it does
    // not know as a workbook's.
    const char* file;
    // Prints what the test compares; fails on a document it cannot read.
    const char* script;
    // Looked for as a part of the output, so the line break that print adds need not be given.
    const char* expected;
};

// WithParamInterface and not TestWithParam, because the fixture already brings testing::Test and a
// second copy of that base would not work.
class SummaryFormatTest : public SummaryExportTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(SummaryFormatTest, ParsesWithTitleSetsAndCharts)
{
    AddMixedSets();
    // The parser must give this title back unchanged. One that was not escaped would break the
    // markup or the quoting, and one escaped twice would come back with a visible "&lt;".
    m_report.SetReportTitle("Title <b>&\"'");
    const std::string file = Out(GetParam().file);
    ASSERT_EQ(ExportFile(GetParam().format, file), 1);
    int code = -1;
    const std::string out = Py(GetParam().script, file, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find(GetParam().expected), std::string::npos) << out;
}

// The counts hang together: the full summary of the mixed sets has 20 charts, so the HTML shows 22
// captions, two of them not of charts, and the workbook 20 "Percent" headings and 20 chart parts.
// The CSV indexes count blank lines too, since csv.reader returns an empty row for each. A script
// fails by raising: html5lib through strict=True, xmllint and pdftotext through check=True. Adding
// a chart to the writer means changing these numbers.
INSTANTIATE_TEST_SUITE_P(
    Formats, SummaryFormatTest,
    testing::Values(
        FormatCase{"Html", 0, "s.html",
                   "import sys,html5lib\n"
                   "d=html5lib.HTMLParser(strict=True,namespaceHTMLElements=False).parse(open(sys.argv[1],'rb'))\n"
                   "caps=[e.text for e in d.iter('div') if e.get('class')=='caption']\n"
                   "print(d.find('head/title').text, '|', caps[1], '|', caps[2], '|', len(caps))",
                   "Title <b>&\"' | 2 Duplicate File Sets | Disk Space Usage Per File Extension | 22"},
        FormatCase{"Text", 1, "s.txt",
                   "import sys\nt=open(sys.argv[1],encoding='utf-8').read()\n"
                   "print(t.splitlines()[2], '|', t.count('-'*70), '|', 'Number of Files Per Last Access Year' in t)",
                   "Title <b>&\"' | 21 | True"},
        FormatCase{"Csv", 2, "s.csv",
                   "import sys,csv\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline='')))\n"
                   "sets=[r for r in rows if len(r)==4]\nprint(rows[2][0], '|', sets[0], '|', rows[4])",
                   "Title <b>&\"' | ['/data/a/x.txt', '2', '5000', '100.00'] | ['Summary:']"},
        FormatCase{"Xml", 5, "s.xml",
                   "import sys,subprocess,xml.etree.ElementTree as E\n"
                   "subprocess.run(['xmllint','--noout',sys.argv[1]],check=True)\n"
                   "r=E.parse(sys.argv[1]).getroot()\n"
                   "print(r.find('summary/title').text, '|', r.find('sets').get('description'), '|',"
                   " len(r.findall('categories')), r.find('summary/total-files').text)",
                   "Title <b>&\"' | 2 Duplicate File Sets | 20 123"},
        FormatCase{
            "Json", 14, "s.json",
            "import sys,json\nd=json.load(open(sys.argv[1],encoding='utf-8'))\n"
            "print(d['summary']['title'], '|', len(d['sets']), d['sets'][0]['disk_space'], '|', len(d['charts']),"
            " d['charts'][0]['units'], d['summary']['total_files'])",
            "Title <b>&\"' | 2 5000 | 20 bytes 123"},
        FormatCase{
            "Pdf", 6, "s.pdf",
            "import sys,subprocess\n"
            "t=subprocess.run(['pdftotext',sys.argv[1],'-'],check=True,capture_output=True,text=True).stdout\n"
            "print('2 Duplicate File Sets' in t, 'Number of Files Per File Extension' in t, '/data/a/x.txt' in t,"
            " 'Disk Space (%)' in t)",
            "True True True True"},
        FormatCase{"Excel", 9, "s.xlsx",
                   "import sys,openpyxl,zipfile\nws=openpyxl.load_workbook(sys.argv[1])['Summary']\n"
                   "v=[c.value for r in ws.iter_rows() for c in r if c.value is not None]\n"
                   "n=sum(1 for f in zipfile.ZipFile(sys.argv[1]).namelist() if f.startswith('xl/charts/chart'))\n"
                   "print(ws['B3'].value, '|', '2 Duplicate File Sets' in v, v.count('Percent'), n)",
                   "Title <b>&\"' | True 20 20"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// --- A stop: the document is finished without the remaining charts. ----------

struct StopCase {
    const char* name;
    SCA_ULONG format;
    const char* file;
    // Fails on a document it cannot read; prints the number of charts.
    const char* script;
};

// Each script must print one whole number and nothing before it, because the test turns the output
// into an int.
class SummaryStopTest : public SummaryExportTest, public testing::WithParamInterface<StopCase> {};

TEST_P(SummaryStopTest, StoppedSummaryIsAWholeDocumentWithFewerCharts)
{
    // Enough files that the classifications outlast the stop request.
    AddManySets(m_report, 200000);
    const std::string file = Out(GetParam().file);
    ASSERT_EQ(m_reporter.StartExport(&m_report, GetParam().format, SCA_REPORT_MODE_SUMMARY, file.c_str()), 1);
    // Sent straight after the start, while the worker still has the large report to classify; a
    // small report could be finished before the stop arrives.
    m_reporter.StopAll();
    // A stopped summary ends as COMPLETED and not as failed: what was written up to the stop is
    // closed into a whole document.
    ASSERT_EQ(Wait(), 1) << m_reporter.GetStatusString();
    int code = -1;
    const std::string out = Py(GetParam().script, file, &code);
    // Fatal on purpose: after a failed script the output may be an error text, on which std::stoi
    // would throw.
    ASSERT_EQ(code, 0) << out;
    // How far the worker gets before it sees the stop differs from run to run, so the test asks
    // for fewer than the full 20 and not for an exact count; 0 passes too.
    EXPECT_LT(std::stoi(out), 20) << out;
}

// The HTML script takes off the two captions that belong to no chart: a full document would give
// 22 - 2 = 20 and fail the comparison.
INSTANTIATE_TEST_SUITE_P(
    Formats, SummaryStopTest,
    testing::Values(
        StopCase{"Html", 0, "s.html",
                 "import sys,html5lib\n"
                 "d=html5lib.HTMLParser(strict=True,namespaceHTMLElements=False).parse(open(sys.argv[1],'rb'))\n"
                 "print(sum(1 for e in d.iter('div') if e.get('class')=='caption')-2)"},
        StopCase{"Text", 1, "s.txt",
                 "import sys\nt=open(sys.argv[1],encoding='utf-8').read()\nprint(t.count('Number of Files Per'))"},
        StopCase{"Xml", 5, "s.xml",
                 "import sys,subprocess,xml.etree.ElementTree as E\n"
                 "subprocess.run(['xmllint','--noout',sys.argv[1]],check=True)\n"
                 "print(len(E.parse(sys.argv[1]).getroot().findall('categories')))"},
        StopCase{"Json", 14, "s.json",
                 "import sys,json\nprint(len(json.load(open(sys.argv[1],encoding='utf-8'))['charts']))"},
        StopCase{"Pdf", 6, "s.pdf",
                 "import sys,subprocess\n"
                 "t=subprocess.run(['pdftotext',sys.argv[1],'-'],check=True,capture_output=True,text=True).stdout\n"
                 "print(t.count('Number of Files Per'))"},
        StopCase{"Excel", 9, "s.xlsx",
                 "import sys,openpyxl,zipfile\nopenpyxl.load_workbook(sys.argv[1])\n"
                 "print(sum(1 for f in zipfile.ZipFile(sys.argv[1]).namelist() if f.startswith('xl/charts/chart')))"}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// --- No sets, line lists and refused formats. ---------------------------------

TEST_F(SummaryExportTest, AReportWithoutSetsHasItsSummaryAndNoSetsOrCharts)
{
    std::string json, html, text;
    ASSERT_EQ(ExportLines(14, &json), 1);
    ASSERT_EQ(ExportLines(0, &html), 1);
    ASSERT_EQ(ExportLines(1, &text), 1);
    const std::string file = Out("empty.json");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(file) << json;
    // Without sets the "sets" key is missing altogether, while "charts" is still there as an empty
    // array.
    EXPECT_EQ(Py("import sys,json\nd=json.load(open(sys.argv[1]))\nprint(sorted(d), d['charts'])", file),
              "['charts', 'summary'] []\n");
    // The singular form is searched because it is also the start of the plural, so one search
    // rules out both captions.
    EXPECT_EQ(html.find("Duplicate File Set"), std::string::npos);
    EXPECT_EQ(text.find("Duplicate File Set"), std::string::npos);
    EXPECT_NE(text.find("Total Files      123"), std::string::npos) << text;
}

TEST_F(SummaryExportTest, PdfAndExcelIntoALineListAndUnknownCodesAreRefusedLeavingNoFile)
{
    // The report has sets, so the zeros below come from the format or the target and not from an
    // empty report.
    AddSets(2);
    std::string text;
    EXPECT_EQ(ExportLines(6, &text), 0);
    EXPECT_EQ(ExportLines(9, &text), 0);
    EXPECT_EQ(ExportLines(3, &text), 0);
    EXPECT_EQ(ExportFile(4, Out("s.sql")), 0);
    EXPECT_FALSE(fs::exists(Out("s.sql")));
    // A failed export leaves a file it did not make as it was.
    std::ofstream(Out("keep.txt")) << "mine";
    EXPECT_EQ(ExportFile(77, Out("keep.txt")), 0);
    EXPECT_EQ(ReadFile(Out("keep.txt")), "mine");
    // The exporter does not create a missing directory; it fails and leaves the tree as it was.
    EXPECT_EQ(ExportFile(1, Out("missing/s.txt")), 0);
    EXPECT_FALSE(fs::exists(Out("missing")));
    // Nor a temporary file of its own.
    for (const auto& e : fs::directory_iterator(Path("")))
        EXPECT_NE(e.path().filename().string().rfind(".pelmr-", 0), 0u) << e.path();
}

TEST_F(SummaryExportTest, OwnerChartsOnlyForReportsMadeWithOwnersShown)
{
    AddMixedSets();
    std::string without, with;
    // The same report is exported twice with only the flag changed in between, so the owner charts
    // can come from nothing else.
    ASSERT_EQ(ExportLines(1, &without), 1);
    m_report.SetShowUsers(1);
    ASSERT_EQ(ExportLines(1, &with), 1);
    EXPECT_EQ(without.find("Per User Name"), std::string::npos);
    EXPECT_NE(with.find("Disk Space Usage Per User Name"), std::string::npos) << with;
}

TEST_F(SummaryExportTest, TheFilterListsTheFilteredSetsAgainstTheLargestFilteredSpace)
{
    AddSets(12);
    SCA_ULONG n = 0;
    for (auto& item : *m_report.GetSetList()) {
        // Set 11 is odd as well but n < 10 leaves it out, which gives the five sets announced to
        // the reporter below.
        item.element->SetFiltered(n % 2 == 1 && n < 10); // sets 1, 3, 5, 7, 9
        ++n;
    }
    // The test hands over the flag, the number of filtered sets and the largest space by itself;
    // they must agree with the marks set above.
    m_reporter.SetFilterActive(1);
    m_reporter.SetFilteredSets(5);
    // Twice the real maximum shows which divisor is used: 1009 / 2018 gives 50.00 and 1001 / 2018
    // gives 49.60, where the largest set's own size would have given 100.00.
    m_reporter.SetMaxFilteredSpace(2018); // twice set 9's 1009 bytes
    std::string csv;
    ASSERT_EQ(ExportLines(2, &csv), 1);
    // The line break in front rules out a caption such as "Top 5", and the empty line at the end
    // proves that no sixth row follows.
    EXPECT_NE(csv.find("\n5 Duplicate File Sets\n\n/data/set1/file0.bin,2,1001,49.60\n"
                       "/data/set3/file0.bin,2,1003,49.70\n/data/set5/file0.bin,2,1005,49.80\n"
                       "/data/set7/file0.bin,2,1007,49.90\n/data/set9/file0.bin,2,1009,50.00\n\n"),
              std::string::npos)
        << csv;
}

TEST_F(SummaryExportTest, AOneCategoryWorkbookTableHasNoPieChart)
{
    // One set of two files alike in every respect: every chart has one
    // category.
    const SCA_UINT64 when = LocalTime(2024, 5, 1);
    AddTestSet(m_report, 100, {{"/data/a", "x.bin", when, when, when}, {"/data/a", "y.bin", when, when, when}});
    const std::string one = Out("one.xlsx");
    ASSERT_EQ(ExportFile(9, one), 1);
    // Loading the workbook first makes a damaged file fail; only then are the chart parts counted,
    // of whatever kind.
    const char* count = "import sys,zipfile,openpyxl\nopenpyxl.load_workbook(sys.argv[1])\n"
                        "print(sum(1 for f in zipfile.ZipFile(sys.argv[1]).namelist() if f.startswith('xl/charts/')))";
    EXPECT_EQ(Py(count, one), "0\n");
}

// --- Trimming a value list. ---------------------------------------------------

struct TrimCase {
    const char* name;
    std::vector<SCA_UINT64> values;
    // The most entries the list may keep, with "Other" counted among them.
    SCA_ULONG n;
    SCA_ULONG count;
    SCA_UINT64 other; // the "Other" entry's value; 0 when there is none
};

class TrimTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, KeepsNMinusOneAndSumsTheRestIntoOther)
{
    SCA_List<SCA_UINT64> list;
    // No entry is called "Other" to begin with, so a tail of that name can only come from the
    // trimming.
    for (std::size_t i = 0; i < GetParam().values.size(); ++i)
        list.AddItemToTail(GetParam().values[i], ("c" + std::to_string(i)).c_str());
    ASSERT_EQ(SCA_DupExporterSmr::NormalizeValueList(&list, GetParam().n), 1);
    EXPECT_EQ(list.Count(), GetParam().count);
    const bool other = list.GetTail() && std::string(list.GetTail()->name) == "Other";
    EXPECT_EQ(other ? list.GetTail()->element : 0, GetParam().other);
}

// Falling values from 100 on, with zeros from index zeroFrom: Values(25, 19) is 100 down to 82 and
// then six zeros. Keep n at 101 or less, as 100 - i is unsigned and would wrap below zero.
std::vector<SCA_UINT64> Values(std::size_t n, SCA_UINT64 zeroFrom = ~0ull)
{
    std::vector<SCA_UINT64> v;
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(i >= zeroFrom ? 0 : 100 - i);
    return v;
}

// With 25 values and a limit of 20, 19 stay (100 to 82) and the other six add up to 471. With 21,
// the twentieth goes into "Other" too, 81 + 80 = 161, because "Other" needs a place itself.
// Exactly 20 stay untouched. Zeros at the end are dropped without an "Other", leaving 19. A limit
// of 0 still gives one entry, 100 + 99 + 98 = 297.
INSTANTIATE_TEST_SUITE_P(Lists, TrimTest,
                         testing::Values(TrimCase{"TwentyFive", Values(25), 20, 20, 81 + 80 + 79 + 78 + 77 + 76},
                                         TrimCase{"Twenty", Values(20), 20, 20, 0},
                                         TrimCase{"TwentyOne", Values(21), 20, 20, 81 + 80},
                                         TrimCase{"ZeroTail", Values(25, 19), 20, 19, 0},
                                         TrimCase{"ZeroLimit", Values(3), 0, 1, 300 - 3}),
                         [](const testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

// --- Hostile names. -----------------------------------------------------------

TEST_F(SummaryExportTest, HostileNamesStayInertInEveryFormat)
{
    // Markup, both quotes, a comma, a line break, a control character, a byte that is not UTF-8
    // and the end of an XML comment in one string. The hex escape \xff ends at the dash, which is
    // no hex digit.
    const std::string evil = "<script>alert(1)</script>\"'&,\n\x01\xff-->";
    const SCA_UINT64 when = LocalTime(2024, 5, 1);
    // The comma in the extension puts a separator into the very end of the path, where the CSV
    // script looks for it.
    AddTestSet(m_report, 900, {{"/d/" + evil, evil + ".a,b", when, when, when}, {"/d/x", "y.a,b", when, when, when}});
    m_report.SetReportTitle(evil.c_str());
    // Used as the field's name as well as its value, since both are written.
    m_report.GetResults()->AddField(evil.c_str(), evil.c_str());
    struct Check {
        SCA_ULONG format;
        const char* file;
        const char* script;
    } checks[] = {
        {0, "h.html",
         "import sys,html5lib\nd=html5lib.HTMLParser(strict=True,namespaceHTMLElements=False)"
         ".parse(open(sys.argv[1],'rb'))\nprint(len(list(d.iter('script'))))"},
        {1, "h.txt",
         "import sys\nt=open(sys.argv[1],encoding='utf-8').read()\nprint(sum(ord(c)<32 and c!='\\n' for c in t))"},
        {2, "h.csv",
         "import sys,csv\nr=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline='')))\n"
         "print(sum(1 for x in r if len(x)==4 and x[0].endswith('.a,b')))"},
        {5, "h.xml", "import sys,subprocess\nsubprocess.run(['xmllint','--noout',sys.argv[1]],check=True)\nprint(0)"},
        {14, "h.json",
         "import sys,json\nd=json.load(open(sys.argv[1],encoding='utf-8'))\n"
         "print(0 if d['summary']['title'].startswith('<script>') else 1)"},
        {6, "h.pdf",
         "import sys,subprocess\nsubprocess.run(['pdfinfo',sys.argv[1]],check=True,capture_output=True)\nprint(0)"},
        {9, "h.xlsx", "import sys,openpyxl\nopenpyxl.load_workbook(sys.argv[1])\nprint(0)"},
    };
    for (const Check& c : checks) {
        const std::string file = Out(c.file);
        ASSERT_EQ(ExportFile(c.format, file), 1) << c.file;
        int code = -1;
        const std::string out = Py(c.script, file, &code);
        EXPECT_EQ(code, 0) << c.file << ": " << out;
        // The CSV script counts the good set rows and so expects 1: a comma or line break left
        // unquoted would split the row and give 0. The other scripts print 0 when nothing is
        // wrong.
        EXPECT_EQ(out, c.format == 2 ? "1\n" : "0\n") << c.file;
    }
}

} // namespace
