// The batch reporter: one filtered export per rule list, named after the
// list inside the output directory and titled by it (the report keeps its
// own title), with the set limits of the batch modes;
// mode 0's summaries read back in every format.
#include "HostileNames.h"
#include "PdfTools.h"
#include "ReportWorkFixture.h"
#include "SCA_DupBatchReporter.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace pelmr_test;

namespace {

class DupBatchReporterTest : public ReportWorkFixture {
protected:
    void SetUp() override
    {
        ReportWorkFixture::SetUp();
        m_out = Root() / "batch";
        fs::create_directories(m_out);
    }

    // Appends a list named so that selects the files of the extensions.
    static void AddList(SCA_SearchRuleSet* set, const char* name, const char* extensions)
    {
        SCA_SearchRuleList list;
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRule* rule = nullptr;
        ASSERT_EQ(list.AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE), 1);
        static_cast<SCA_SearchRuleExt*>(rule)->SetExtData(extensions);
        ASSERT_EQ(set->AddRuleList(name, &list), 1);
    }

    SCA_ULONG Run(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, SCA_SearchRuleSet* rules)
    {
        SCA_DupBatchReporter reporter(m_product.get(), m_user.get(), nullptr);
        EXPECT_EQ(reporter.SaveReports(report, format, mode, rules, m_out.c_str()), 1);
        return WaitDone(&reporter);
    }

    std::set<std::string> Written() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_out))
            names.insert(e.path().filename().string());
        return names;
    }

    // Number of sets in an exported JSON document, and of files in them.
    static std::pair<int, int> JsonCounts(const fs::path& file)
    {
        std::string out;
        EXPECT_EQ(RunTool({"/usr/bin/python3", "-c",
                           "import json,sys; d=json.load(open(sys.argv[1])); "
                           "sets = d.get('sets', []); print(len(sets), sum(len(s.get('files', [])) for s in sets))",
                           file.string()},
                          &out),
                  0)
            << out << ReadFile(file).substr(0, 400);
        int sets = -1, files = -1;
        std::sscanf(out.c_str(), "%d %d", &sets, &files);
        return {sets, files};
    }

    fs::path m_out;
};

TEST_F(DupBatchReporterTest, OneFilePerListEachTitledByItsListAndTheReportKeepsItsTitle)
{
    auto report = MakeReport("60", 3, false);
    const std::string title = report->GetReportTitle();
    SCA_SearchRuleSet rules;
    AddList(&rules, "Images", "dat");
    AddList(&rules, "Video", "mp4");
    AddList(&rules, "Text", "txt");
    ASSERT_EQ(Run(report.get(), SPP_REPORT_JSON, 2, &rules), SCA_STATUS_COMPLETED);
    EXPECT_EQ(Written(), (std::set<std::string>{"Pelimor Report Images.json", "Pelimor Report Video.json",
                                                "Pelimor Report Text.json"}));
    EXPECT_EQ(report->GetReportTitle(), title);
    for (const char* list : {"Images", "Video", "Text"})
        EXPECT_NE(ReadFile(m_out / (std::string("Pelimor Report ") + list + ".json"))
                      .find(std::string("Duplicate Files Report - ") + list),
                  std::string::npos)
            << list;
    EXPECT_EQ(JsonCounts(m_out / "Pelimor Report Images.json").first, 3);
    EXPECT_EQ(JsonCounts(m_out / "Pelimor Report Video.json").first, 0);
}

TEST_F(DupBatchReporterTest, ListNameThatIsAPathStaysInTheDirectory)
{
    auto report = MakeReport("61", 2, false);
    fs::create_directories(Root() / "x");
    SCA_SearchRuleSet rules;
    AddList(&rules, "../x/y", "dat");
    ASSERT_EQ(Run(report.get(), SPP_REPORT_XML, 1, &rules), SCA_STATUS_COMPLETED);
    EXPECT_EQ(Written(), (std::set<std::string>{"Pelimor Report .._x_y.xml"}));
    EXPECT_TRUE(fs::is_empty(Root() / "x"));
    EXPECT_STREQ(report->GetReportTitle(), "Duplicate Files Analysis Report");
    EXPECT_NE(ReadFile(m_out / "Pelimor Report .._x_y.xml").find("Duplicate Files Report - ../x/y"), std::string::npos);
    EXPECT_EQ(RunTool({"xmllint", "--noout", (m_out / "Pelimor Report .._x_y.xml").string()}, nullptr), 0);
}

// The text report's file of a list named so, written by hand: the name's
// bytes, a control and a backslash (which no file name may hold) as '_', a
// name too long for a file name of 255 bytes cut (the longest, all ASCII).
std::string FileOf(const HostileName& n)
{
    std::string file = n.bytes;
    for (char& c : file)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\')
            c = '_';
    file.resize(std::min<std::size_t>(file.size(), 255 - std::string("Pelimor Report .txt").size()));
    return "Pelimor Report " + file + ".txt";
}

// A list named each hostile name: its file bears the name's bytes (the
// longest name cut to fit), one file each, and the title inside shows the
// name escaped.
TEST_F(DupBatchReporterTest, HostileListNamesKeepTheirBytesInTheFileAndShowEscapedInTheTitle)
{
    auto report = MakeReport("65", 2, false);
    SCA_SearchRuleSet rules;
    std::set<std::string> expected;
    for (const HostileName& n : HostileNames()) {
        AddList(&rules, n.bytes.c_str(), "dat");
        expected.insert(FileOf(n));
    }
    ASSERT_EQ(Run(report.get(), SPP_REPORT_TEXT, 1, &rules), SCA_STATUS_COMPLETED);
    EXPECT_EQ(Written(), expected);
    for (const HostileName& n : HostileNames()) {
        const std::string text = ReadFile(m_out / FileOf(n));
        // A report's title holds what its field holds: the longest name's
        // title shows it begun.
        EXPECT_NE(text.find("Duplicate Files Report - " + n.shown.substr(0, 200)), std::string::npos) << n.label;
        EXPECT_EQ(RawHostileChar(text), "") << n.label;
    }
}

// A list whose file name cannot be made is named in the message in its
// shown form, never raw.
TEST_F(DupBatchReporterTest, ListWhoseFileNameCannotBeMadeIsNamedEscaped)
{
    auto report = MakeReport("66", 1, false);
    // A directory that leaves no room for the file's name.
    const std::string directory = "/" + std::string(SCA_PATH_SIZE - 20, 'd');
    for (const HostileName& n : HostileNames()) {
        if (n.bytes == n.shown)
            continue;
        SCA_SearchRuleSet rules;
        AddList(&rules, n.bytes.c_str(), "dat");
        ReportCatcher catcher;
        SCA_DupBatchReporter reporter(m_product.get(), m_user.get(), nullptr);
        ASSERT_EQ(reporter.SaveReports(report.get(), SPP_REPORT_HTML, 1, &rules, directory.c_str()), 1);
        WaitDone(&reporter);
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "cannot build report file name - " + n.shown)) << n.label;
        for (const auto& e : catcher.Entries())
            EXPECT_EQ(RawHostileChar(e.text), "") << n.label << ": " << e.text;
    }
}

// Lists whose file names come out the same (names that differ only past
// the cut for a file name's room, or only in characters no file name holds)
// each keep a file of their own: none is written over by the next.
TEST_F(DupBatchReporterTest, ListsWhoseFileNamesMeetEachKeepAFile)
{
    const std::string longName(300, 'a');
    const std::string longAccented = [] {
        std::string s;
        for (int i = 0; i < 130; ++i)
            s += "\xC3\xA9";
        return s;
    }();
    const struct {
        const char* label;
        std::string first;
        std::string second;
    } cases[] = {
        {"past the cut", longName + "1", longName + "2"},
        {"past the cut of two-byte characters", longAccented + "x", longAccented + "y"},
        {"not UTF-8 past the cut", longName + "\xE9", longName + "\xE8"},
        {"characters no file name holds", "a/b", "a:b"},
    };
    for (const auto& c : cases) {
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        auto report = MakeReport("67", 2, false);
        SCA_SearchRuleSet rules;
        AddList(&rules, c.first.c_str(), "dat");
        AddList(&rules, c.second.c_str(), "mp4");
        ASSERT_EQ(Run(report.get(), SPP_REPORT_JSON, 2, &rules), SCA_STATUS_COMPLETED) << c.label;
        const std::set<std::string> written = Written();
        ASSERT_EQ(written.size(), 2u) << c.label;
        // Each file is named after its list, begun, and fits a file name;
        // each holds its own list's sets (the first list selects both, the
        // second none).
        std::multiset<int> sets;
        for (const std::string& name : written) {
            EXPECT_LE(name.size(), 255u) << c.label;
            EXPECT_EQ(name.rfind("Pelimor Report " + c.first.substr(0, 1), 0), 0u) << c.label << ": " << name;
            sets.insert(JsonCounts(m_out / name).first);
        }
        EXPECT_EQ(sets, (std::multiset<int>{0, 2})) << c.label;
        // A second run writes the same two files again, no third.
        ASSERT_EQ(Run(report.get(), SPP_REPORT_JSON, 2, &rules), SCA_STATUS_COMPLETED) << c.label;
        EXPECT_EQ(Written(), written) << c.label;
    }
}

// A list literally named as another's numbered file ("a_b (2)") keeps the
// file of its own name; the list numbered after it takes the next number.
// A second run into the same directory writes each list's sets to the same
// file again.
TEST_F(DupBatchReporterTest, ListNamedAsANumberedFileKeepsItsOwn)
{
    auto report = MakeReport("68", 2, false);
    SCA_SearchRuleSet rules;
    AddList(&rules, "a/b", "dat");
    AddList(&rules, "a_b (2)", "mp4");
    AddList(&rules, "a:b", "dat");
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Run(report.get(), SPP_REPORT_JSON, 2, &rules), SCA_STATUS_COMPLETED) << run;
        EXPECT_EQ(Written(), (std::set<std::string>{"Pelimor Report a_b.json", "Pelimor Report a_b (2).json",
                                                    "Pelimor Report a_b (3).json"}))
            << run;
        EXPECT_EQ(JsonCounts(m_out / "Pelimor Report a_b.json").first, 2) << run;
        EXPECT_EQ(JsonCounts(m_out / "Pelimor Report a_b (2).json").first, 0) << run;
        EXPECT_EQ(JsonCounts(m_out / "Pelimor Report a_b (3).json").first, 2) << run;
    }
}

struct LimitCase {
    SCA_ULONG mode;
    int sets;
    int files;
};

class DupBatchReporterLimits : public DupBatchReporterTest, public testing::WithParamInterface<LimitCase> {};

// Mode 1 keeps 100 sets, each shown by its original alone; mode 2 every set
// with every file.
TEST_P(DupBatchReporterLimits, SetLimitOfTheBatchMode)
{
    const LimitCase& c = GetParam();
    auto report = MakeReport("62", 120, false);
    SCA_SearchRuleSet rules;
    AddList(&rules, "All", "dat;txt");
    ASSERT_EQ(Run(report.get(), SPP_REPORT_JSON, c.mode, &rules), SCA_STATUS_COMPLETED);
    auto counts = JsonCounts(m_out / "Pelimor Report All.json");
    EXPECT_EQ(counts.first, c.sets);
    EXPECT_EQ(counts.second, c.files);
}

INSTANTIATE_TEST_SUITE_P(Modes, DupBatchReporterLimits, testing::Values(LimitCase{1, 100, 0}, LimitCase{2, 120, 240}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

// --- Mode 0: one summary per list, with its top ten sets -------------------

// Reads a summary with the parser of its format and prints three lines: the
// set-list heading ("-" when there is none), the list named in the report
// title ("-" when absent), and the sets whose files it names ("img07", ...).
const char kReadSummary[] = R"PY(
import csv, json, re, subprocess, sys
fmt, path = sys.argv[1], sys.argv[2]
if fmt == 'html':
    import html5lib
    d = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(open(path, 'rb'))
    parts = list(d.itertext())
elif fmt == 'xml':
    subprocess.run(['xmllint', '--noout', path], check=True)
    import xml.etree.ElementTree as E
    r = E.parse(path).getroot()
    parts = list(r.itertext()) + [v for e in r.iter() for v in e.attrib.values()]
elif fmt == 'json':
    def strings(v):
        if isinstance(v, dict):
            return [s for x in v.values() for s in strings(x)]
        if isinstance(v, list):
            return [s for x in v for s in strings(x)]
        return [v] if isinstance(v, str) else []
    parts = strings(json.load(open(path, encoding='utf-8')))
elif fmt == 'csv':
    parts = [c for row in csv.reader(open(path, encoding='utf-8-sig', newline='')) for c in row]
elif fmt == 'txt':
    parts = [open(path, encoding='utf-8').read()]
elif fmt == 'pdf':
    parts = [subprocess.run(['pdftotext', path, '-'], check=True, capture_output=True, text=True).stdout]
elif fmt == 'xlsx':
    import openpyxl
    parts = [str(c) for ws in openpyxl.load_workbook(path) for row in ws.iter_rows(values_only=True)
             for c in row if c is not None]
text = '\n'.join(parts)
heading = re.search(r'(Top )?\d+ Duplicate File Sets', text)
title = re.search(r'Duplicate Files Report - (\w+)', text)
print(heading.group(0) if heading else '-')
print(title.group(1) if title else '-')
print(' '.join(sorted({m.group(1) for m in re.finditer(r'((?:img|doc)\d\d)[ab]\.(?:jpg|txt)', text)})))
)PY";

struct SummaryCase {
    SCA_ULONG format;
    const char* ext;
    bool heading; // the document prints the set-list heading
};

class DupBatchReporterSummaries : public DupBatchReporterTest, public testing::WithParamInterface<SummaryCase> {};

// Twenty sets in report order, of which every fourth holds text files and
// the others images; a list of images selects 15 sets, one of text 5 and one
// of videos none.
TEST_P(DupBatchReporterSummaries, ModeZeroWritesEachListsSummaryWithItsFirstTenSets)
{
    const SummaryCase& c = GetParam();
    auto report = NewReport();
    report->SetHostName("host");
    std::vector<std::string> images, texts;
    for (int i = 0; i < 20; ++i) {
        char a[32], b[32], set[8];
        const bool text = i % 4 == 3;
        std::snprintf(set, sizeof(set), "%s%02d", text ? "doc" : "img", i);
        std::snprintf(a, sizeof(a), "%sa.%s", set, text ? "txt" : "jpg");
        std::snprintf(b, sizeof(b), "%sb.%s", set, text ? "txt" : "jpg");
        AddTestSet(*report, 1000 + i, {{"/srv/batch", a}, {"/srv/batch", b}});
        (text ? texts : images).push_back(set);
    }
    SCA_SearchRuleSet rules;
    AddList(&rules, "Images", "jpg");
    AddList(&rules, "Text", "txt");
    AddList(&rules, "Video", "mp4");
    ASSERT_EQ(Run(report.get(), c.format, 0, &rules), SCA_STATUS_COMPLETED);

    struct Expected {
        const char* list;
        const char* heading;
        std::vector<std::string> sets;
    } expected[] = {
        {"Images", "Top 10 Duplicate File Sets", std::vector<std::string>(images.begin(), images.begin() + 10)},
        {"Text", "5 Duplicate File Sets", texts},
        {"Video", "-", {}},
    };
    std::set<std::string> names;
    for (const Expected& e : expected)
        names.insert(std::string("Pelimor Report ") + e.list + "." + c.ext);
    EXPECT_EQ(Written(), names);
    for (const Expected& e : expected) {
        fs::path file = m_out / (std::string("Pelimor Report ") + e.list + "." + c.ext);
        std::string out;
        ASSERT_EQ(RunTool({"/usr/bin/python3", "-c", kReadSummary, c.ext, file.string()}, &out), 0) << file << out;
        std::string joined;
        for (const std::string& set : e.sets)
            joined += (joined.empty() ? "" : " ") + set;
        std::string want = std::string(c.heading ? e.heading : "-") + "\n" + e.list + "\n" + joined + "\n";
        EXPECT_EQ(out, want) << file;
    }
    EXPECT_STREQ(report->GetReportTitle(), "Duplicate Files Analysis Report");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DupBatchReporterSummaries,
    testing::Values(SummaryCase{SPP_REPORT_HTML, "html", true}, SummaryCase{SPP_REPORT_TEXT, "txt", true},
                    SummaryCase{SPP_REPORT_CSV, "csv", true}, SummaryCase{SPP_REPORT_XML, "xml", true},
                    SummaryCase{SPP_REPORT_JSON, "json", false}, SummaryCase{SPP_REPORT_PDF, "pdf", true},
                    SummaryCase{SPP_REPORT_XLS, "xlsx", true}),
    [](const auto& info) { return CaseName(info.param.ext); });

TEST_F(DupBatchReporterTest, EmptyRuleSetCompletesAtOnceAndWritesNothing)
{
    auto report = MakeReport("63", 2, false);
    SCA_SearchRuleSet rules;
    ASSERT_EQ(Run(report.get(), SPP_REPORT_HTML, 1, &rules), SCA_STATUS_COMPLETED);
    EXPECT_TRUE(Written().empty());
}

TEST_F(DupBatchReporterTest, SecondRunIsRefusedUntilStopAll)
{
    auto report = MakeReport("64", 1, false);
    SCA_SearchRuleSet rules;
    SCA_DupBatchReporter reporter(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(reporter.SaveReports(report.get(), SPP_REPORT_HTML, 1, &rules, m_out.c_str()), 1);
    ASSERT_EQ(WaitDone(&reporter), SCA_STATUS_COMPLETED);
    ReportCatcher catcher;
    EXPECT_EQ(reporter.SaveReports(report.get(), SPP_REPORT_HTML, 1, &rules, m_out.c_str()), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupBatchReporter::StartProcess: already running."));
    reporter.StopAll();
    EXPECT_EQ(reporter.SaveReports(report.get(), SPP_REPORT_HTML, 1, &rules, m_out.c_str()), 1);
    EXPECT_EQ(WaitDone(&reporter), SCA_STATUS_COMPLETED);
}

} // namespace
