// The multi-report summary writers over saved report files, driven in the
// report worker's calling order: every format read back by its parser,
// hosts by duplicate space, the folding of small categories, chart flags,
// history charts, page starts, the hosts pie, a stop after the first
// report, sheet names and hostile names.
#include "DupReportBuilder.h"
#include "PdfTools.h"
#include "SummaryDriver.h"
#include "TestSandbox.h"

#include "SCA_DupReportSummaryExcel.h"
#include "SCA_DupSummaryFrame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

using namespace pelmr_test;
using pelmr_summary::ReportEntries;
using pelmr_summary::RunSummary;
using pelmr_summary::SummaryRun;

namespace {

// The tests build reports in memory, save them to files in a sandbox and give the list of those
// files to the summary driver, which runs one writer over them. The finished document is then read
// back by a Python script, by the PDF helpers or as plain text. Reports must be saved before the
// run that is to see them, and their order is the order of the report sections, while hosts are
// sorted by duplicate space. Folding of categories and building of sheet names are tested directly
// on their functions, without a document.
const char kPython[] = "/usr/bin/python3";

// The tests fill this by position, so a new member belongs at the end, with a default.
struct SavedReport {
    std::string host;
    std::string command;
    std::string title;
    std::string dir;
    SCA_ULONG sets;
    // Size of the files in the first set; each further set is one byte larger, so no two sets of a
    // report are equal in size.
    SCA_UINT64 size;
    int showUsers = 0;
    // The sets the search found, where it kept fewer (0: as many as held).
    SCA_ULONG found = 0;
};

class ManyReportsTest : public Sandbox {
protected:
    void SetUp() override
    {
        // The sandbox has to stand before the configuration is filled. A failed assertion in SetUp
        // also keeps the test body from running.
        Sandbox::SetUp();
        ASSERT_EQ(m_user.InitDefConfig(&m_config), 1);
    }

    // A saved report: sets of two files of size in dir, a txt and a jpg
    // file each, created now, last year and two years ago.
    void Save(const SavedReport& r)
    {
        // A local object: the summary sees only what goes through the saved file, never this
        // report itself.
        SCA_DupReport report(&m_config, &m_user, nullptr);
        report.SetHostName(r.host.c_str());
        report.SetCommandName(r.command.c_str());
        report.SetReportTitle(r.title.c_str());
        report.SetInputSignature((r.host + r.dir).c_str());
        report.SetInputDescription(r.dir.c_str());
        // The number of reports saved so far is added, so later reports carry later times even
        // when the test saves them at once.
        report.SetAbsTime(SCA_GetAbsTime() + m_files.size());
        // The day has one digit after a fixed 0, so a test can save nine reports at most: the
        // first gets 2026-01-01, the ninth 2026-01-09.
        report.SetDate(("2026-01-0" + std::to_string(m_files.size() + 1)).c_str());
        report.SetTime("10:00:00");
        report.SetShowUsers(r.showUsers);
        const SCA_UINT64 times[] = {DaysAgo(1), DaysAgo(400), DaysAgo(800)};
        for (SCA_ULONG s = 0; s < r.sets; ++s) {
            // The three times take turns, so a report needs three sets to cover all of them; with
            // two sets the oldest is missing.
            const SCA_UINT64 t = times[s % 3];
            // Even sets hold .txt files and odd ones .jpg, one file in dir and its twin in
            // dir/copy. A report of one set therefore has a single extension.
            AddTestSet(report, r.size + s,
                       {{r.dir, "f" + std::to_string(s) + (s % 2 ? ".jpg" : ".txt"), t, t, t},
                        {r.dir + "/copy", "g" + std::to_string(s) + (s % 2 ? ".jpg" : ".txt"), t, t, t}});
        }
        // The report's total is added up here from its sets and stored by hand. For "small" of
        // SaveThree that is 100 + 101 = 201 bytes.
        SCA_UINT64 space = 0;
        for (auto& item : *report.GetSetList())
            space += item.element->GetDiskSpace();
        report.SetDiskSpace(space);
        // Lets a report claim more sets than it holds, as a search does that kept only its top
        // sets.
        if (r.found)
            report.SetDupSets(r.found);
        // Named by its number, so several reports of the same host and command do not overwrite
        // each other.
        const std::string file = Path("r" + std::to_string(m_files.size()) + ".bkr").string();
        SCA_ULONG error = 0;
        ASSERT_EQ(report.Save(file.c_str(), nullptr, &error), 1) << error;
        m_files.push_back(file);
        // Entries are added in the order of saving, and the sections of the summary follow it.
        ASSERT_EQ(m_entries.Add(&m_config, &m_user, file.c_str()), 1);
    }
    // Three reports of two hosts; "big" holds the most duplicate space.
    void SaveThree()
    {
        // The smaller host is saved first, so a list that begins with "big" can only come from
        // sorting, not from the order of the files. The two reports of "big" also have to be added
        // together into one host.
        Save({"small", "Nightly", "Small One", "/data/small", 2, 100});
        Save({"big", "Nightly", "Big One", "/data/big", 4, 100000});
        Save({"big", "Weekly", "Big Two", "/srv/big", 3, 50000});
    }
    // Without further arguments all chart flags are set and no stop is asked for. The return value
    // is the driver's; the tests take 1 as success, also for a run that was stopped.
    int Run(SCA_ULONG format, const std::string& path, SCA_ULONG flags = 0xFFFFFFFFu, SCA_ULONG stopAfter = 0)
    {
        SummaryRun run;
        run.format = format;
        // Only the pointer is stored in run, so path has to live until RunSummary returns, which
        // the reference parameter ensures.
        run.path = path.c_str();
        run.chartFlags = flags;
        run.stopAfter = stopAfter;
        // Each run gets an event of its own, so a stop in one run cannot carry over into the next.
        SCA_Event stop(1, 0);
        return RunSummary(&m_config, &m_user, &stop, run, m_entries.List());
    }
    std::string Py(const char* script, const std::string& file, int* code = nullptr)
    {
        std::string out;
        int rc = RunTool({kPython, "-c", script, file}, &out);
        if (code)
            *code = rc;
        return out;
    }

    SPP_Config m_config;
    // Declared after m_config because its initializer takes that member's address; members are
    // built in the order they are declared.
    SCA_DupConfigUser m_user{&m_config, nullptr};
    ReportEntries m_entries;
    // Its length also numbers the reports: file name, date and time in Save all come from it, so
    // nothing else should be added here.
    std::vector<std::string> m_files;
};

// --- Every format: hosts largest first, three report sections. --------------

struct SummaryRow {
    const char* name;
    SCA_ULONG format;
    const char* file;
    // Prints the hosts in document order, then the number of report
    // sections; fails on a document its parser refuses.
    const char* script;
};

class ManyFormatTest : public ManyReportsTest, public testing::WithParamInterface<SummaryRow> {};

TEST_P(ManyFormatTest, HostsByDuplicateSpaceAndEveryReport)
{
    SaveThree();
    const std::string file = Path(GetParam().file).string();
    ASSERT_EQ(Run(GetParam().format, file), 1);
    int code = -1;
    const std::string out = Py(GetParam().script, file, &code);
    EXPECT_EQ(code, 0) << out;
    // Compared whole, unlike a search for a part: an extra host, a wrong order or a section too
    // many fails the test.
    EXPECT_EQ(out, "big,small 3\n");
}

// Where the index has a summary table, element or sheet of its own, the script takes one off:
// HTML, XML and Excel count 4 - 1 = 3. Text, CSV and PDF count the titles, made of command and
// report title. The row offsets after "Servers and NAS Storage Devices" skip headings and blank
// lines, so a change in that table's layout has to be followed here. The CSV is read with
// skipinitialspace, as a quote after a comma and a space would otherwise not count as quoting.
INSTANTIATE_TEST_SUITE_P(
    Formats, ManyFormatTest,
    testing::Values(
        SummaryRow{"Html", 0, "m.html",
                   "import sys,html5lib\n"
                   "d=html5lib.HTMLParser(strict=True,namespaceHTMLElements=False).parse(open(sys.argv[1],'rb'))\n"
                   "t=[x for x in d.iter('table') if x.get('class')=='hosts'][0]\n"
                   "hosts=[r.find('td').text for r in t.iter('tr') if r.find('td') is not None]\n"
                   "n=len([x for x in d.iter('table') if x.get('class')=='summary'])-1\n"
                   "print(','.join(hosts), n)"},
        SummaryRow{"Text", 1, "m.txt",
                   "import sys\nl=open(sys.argv[1],encoding='utf-8').read().splitlines()\n"
                   "i=l.index('Servers and NAS Storage Devices')\n"
                   "print(','.join(x.split()[0] for x in l[i+5:i+7]), sum(1 for x in l if x.startswith('Nightly - ') or"
                   " x.startswith('Weekly - ')))"},
        SummaryRow{
            "Csv", 2, "m.csv",
            "import sys,csv\nr=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''),skipinitialspace=True))\n"
            "i=r.index(['Servers and NAS Storage Devices'])\n"
            "print(','.join(x[0] for x in r[i+4:i+6]), sum(1 for x in r if x and x[0] in ('Nightly - Big One',"
            "'Nightly - Small One','Weekly - Big Two')))"},
        SummaryRow{"Xml", 5, "m.xml",
                   "import sys,subprocess,xml.etree.ElementTree as E\n"
                   "subprocess.run(['xmllint','--noout',sys.argv[1]],check=True)\nr=E.parse(sys.argv[1]).getroot()\n"
                   "print(','.join(s.text for s in r.find('servers')), len(r.findall('summary'))-1)"},
        SummaryRow{"Json", 14, "m.json",
                   "import sys,json\nd=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                   "print(','.join(s['host_name'] for s in d['servers']), len(d['reports']))"},
        SummaryRow{
            "Pdf", 6, "m.pdf",
            "import sys,subprocess\n"
            "t=subprocess.run(['pdftotext','-layout',sys.argv[1],'-'],check=True,capture_output=True,text=True).stdout\n"
            "l=t.splitlines();i=[k for k,x in enumerate(l) if 'Servers and NAS Storage Devices' in x][0]\n"
            "rows=[x.split()[0] for x in l[i+1:i+8] if x.strip().startswith(('big','small'))]\n"
            "print(','.join(rows), sum(t.count(s) for s in ('Nightly - Small One','Nightly - Big One',"
            "'Weekly - Big Two')))"},
        SummaryRow{"Excel", 9, "m.xlsx",
                   "import sys,openpyxl\nwb=openpyxl.load_workbook(sys.argv[1])\nws=wb['Summary']\n"
                   "col=[c.value for c in ws['B']]\ni=col.index('Servers and NAS Storage Devices')\n"
                   "print(','.join(col[i+3:i+5]), len(wb.sheetnames)-1)"}),
    [](const testing::TestParamInfo<SummaryRow>& info) { return std::string(info.param.name); });

// --- Folding small categories. -------------------------------------------------

struct FoldCase {
    const char* name;
    std::vector<SCA_UINT64> values;
    // The share is printed with two decimals, so the comparison does not hang on the last bits of
    // a floating point number.
    std::vector<std::string> rows; // "name value share"
};

class FoldTest : public testing::TestWithParam<FoldCase> {};

TEST_P(FoldTest, SharesOfOnePercentOrLessGoIntoOthers)
{
    SCA_SummaryValueList list;
    for (std::size_t i = 0; i < GetParam().values.size(); ++i)
        list.AddItemToTail(GetParam().values[i], ("c" + std::to_string(i)).c_str());
    std::vector<std::string> rows;
    // A static function, so the folding runs without a writer, a configuration or a file.
    for (const auto& r : SCA_DupSummaryFrame::FoldCategories(&list))
        rows.push_back(r.name + " " + std::to_string(r.value) + " " + SCA_SummaryPrintf("%.2f", r.share));
    EXPECT_EQ(rows, GetParam().rows);
}

// Of 50, 49 and 1 the last is exactly 1.00 percent and is folded, even though it is alone, so the
// limit itself belongs to the small ones. 120 equal values have 0.83 percent each and all end in
// one row of 100.00. Zeros are left out of the rows and of the number in brackets. With nothing
// but zeros the result is empty, with no "Others" row and no division by a total of 0.
INSTANTIATE_TEST_SUITE_P(
    Lists, FoldTest,
    testing::Values(FoldCase{"ExactlyOnePercent", {50, 49, 1}, {"c0 50 50.00", "c1 49 49.00", "Others (1) 1 1.00"}},
                    FoldCase{"AllSmall", std::vector<SCA_UINT64>(120, 1), {"Others (120) 120 100.00"}},
                    FoldCase{"ZerosNeitherListedNorCounted", {0, 90, 0, 10}, {"c1 90 90.00", "c3 10 10.00"}},
                    FoldCase{"AllZero", {0, 0}, {}}),
    [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

// --- Chart flags and history tables. --------------------------------------------

TEST_F(ManyReportsTest, ChartFlagsZeroGiveSummaryAndTopSetsOnly)
{
    SaveThree();
    const std::string json = Path("f0.json").string(), html = Path("f0.html").string();
    ASSERT_EQ(Run(14, json, 0), 1);
    ASSERT_EQ(Run(0, html, 0), 1);
    // The set counts come out as 2, 4, 3, the order of saving: sorting by space applies to the
    // hosts and not to the report sections.
    EXPECT_EQ(Py("import sys,json\nd=json.load(open(sys.argv[1]))\n"
                 "print([len(r['charts']) for r in d['reports']], [len(r['sets']) for r in d['reports']])",
                 json),
              "[0, 0, 0] [2, 4, 3]\n");
    // The class name is searched with the single quotes the writer puts around attributes; a
    // change of quoting there would let this check pass without testing anything.
    EXPECT_EQ(ReadFile(html).find("class='classes'"), std::string::npos);
}

// The caption of a report's top sets counts the rows under it and, where
// the search found more sets than those (more than the 25 rows, or more than
// it kept), says how many it found.
TEST_F(ManyReportsTest, TopSetCaptionsCountTheRowsAndSayTheTotalWhereTheyDiffer)
{
    // Holds 10 sets but says its search found 1100, so the caption must name both numbers although
    // all 10 rows are shown.
    Save({"kept", "Nightly", "Kept Ten", "/data/kept", 10, 100, 0, 1100});
    // Here the list is whole, but only 25 of its 30 sets get a row.
    Save({"many", "Nightly", "Thirty", "/data/many", 30, 100});
    Save({"all", "Nightly", "Three", "/data/all", 3, 100});
    // A single set takes the singular caption.
    Save({"one", "Nightly", "One", "/data/one", 1, 100});
    for (const auto& [format, name] : {std::pair<SCA_ULONG, const char*>{1, "c.txt"}, {2, "c.csv"}, {0, "c.html"}}) {
        const std::string file = Path(name).string();
        ASSERT_EQ(Run(format, file, 0), 1) << name;
        const std::string text = ReadFile(file);
        for (const char* caption : {"Top 10 of 1,100 Duplicate File Sets", "Top 25 of 30 Duplicate File Sets",
                                    "3 Duplicate File Sets", "1 Duplicate File Set"})
            EXPECT_NE(text.find(caption), std::string::npos) << name << ": " << caption;
        // A report whose sets are all listed gets the plain count, without "Top".
        EXPECT_EQ(text.find("Top 3 "), std::string::npos) << name;
        // In HTML a caption starts right after a tag, in text and CSV at the start of a line; the
        // two searches cover a bare "10" that would hide the 1,100 sets found.
        EXPECT_EQ(text.find(">10 Duplicate File Sets"), std::string::npos) << name;
        EXPECT_EQ(text.find("\n10 Duplicate File Sets"), std::string::npos) << name;
    }
}

TEST_F(ManyReportsTest, TextTitlesAreUnderlinedToTheirLengthInCharacters)
{
    Save({"h\xc3\xb6st", "Sauvegarde \xc3\xa9t\xc3\xa9", "Photos", "/data/p", 2, 100});
    const std::string file = Path("u.txt").string();
    ASSERT_EQ(Run(1, file, 0), 1);
    const std::string text = ReadFile(file);
    for (const std::string title : {"Pelimor Summary Report", "Sauvegarde \xc3\xa9t\xc3\xa9 - Photos"}) {
        // The second title has 23 characters but 25 bytes, as each accented letter takes two bytes
        // in UTF-8. An underline counted in bytes would be two dashes too long.
        const std::size_t chars = title == "Pelimor Summary Report" ? 22 : 23;
        // The line breaks on both sides of the dashes make the length exact: one dash more or less
        // and the text is not found.
        EXPECT_NE(text.find("\n" + title + "\n" + std::string(chars, '-') + "\n\n"), std::string::npos) << title;
    }
}

TEST_F(ManyReportsTest, HistoryTablesAreLineChartsOfThePdfOnly)
{
    SaveThree();
    const std::string pdf = Path("h.pdf").string(), html = Path("h.html").string(), xml = Path("h.xml").string();
    // The same two flags go to all three formats, so what differs between the documents comes from
    // the writers.
    ASSERT_EQ(Run(6, pdf, 0x1000 | 0x2000), 1);
    ASSERT_EQ(Run(0, html, 0x1000 | 0x2000), 1);
    ASSERT_EQ(Run(5, xml, 0x1000 | 0x2000), 1);
    const std::string text = PdfText(pdf, 1, 0);
    EXPECT_NE(text.find("Created Disk Space During Last 30 Days"), std::string::npos);
    EXPECT_NE(text.find("From:"), std::string::npos);
    EXPECT_NE(text.find("To:"), std::string::npos);
    EXPECT_EQ(ReadFile(html).find("During Last"), std::string::npos);
    // Searched without the closing bracket, so that an element with attributes is found too. These
    // flags ask for history tables alone, which is why no categories element at all may appear.
    EXPECT_EQ(ReadFile(xml).find("<categories"), std::string::npos);
}

TEST_F(ManyReportsTest, EveryPdfSummaryTableStartsAPage)
{
    SaveThree();
    const std::string pdf = Path("p.pdf").string();
    ASSERT_EQ(Run(6, pdf, 0x1 | 0x2), 1);
    const int pages = PdfPageCount(pdf);
    std::vector<int> starts;
    // Pages count from 1, and the text is taken page by page because the text of the whole
    // document would not show where a table stands.
    for (int p = 1; p <= pages; ++p)
        if (PdfText(pdf, p, p).find("Property") != std::string::npos)
            starts.push_back(p);
    // One for the index and one for each of the three reports. If two summary tables shared a
    // page, that page would be counted once and the number would fall to 3.
    ASSERT_EQ(starts.size(), 4u);
    // The index and each report section on pages of their own.
    for (const char* title : {"Nightly - Small One", "Nightly - Big One", "Weekly - Big Two"}) {
        int found = 0;
        for (int p : starts)
            found += PdfText(pdf, p, p).find(title) != std::string::npos;
        // Exactly one of the four pages may carry a title: 0 means that the section starts
        // elsewhere, 2 that sections ran together.
        EXPECT_EQ(found, 1) << title;
    }
}

TEST_F(ManyReportsTest, AHostsPieOnlyWithTwoOrMoreHosts)
{
    // Two reports of one host: the pie depends on the number of hosts, not of reports.
    Save({"only", "Nightly", "One", "/data/one", 3, 1000});
    Save({"only", "Weekly", "Two", "/data/two", 3, 1000});
    const std::string pdf1 = Path("one.pdf").string(), xlsx1 = Path("one.xlsx").string();
    // Flags of 0 switch the reports' own charts off, so any chart part left in the workbook must
    // be the hosts pie.
    ASSERT_EQ(Run(6, pdf1, 0), 1);
    ASSERT_EQ(Run(9, xlsx1, 0), 1);
    // Saved only after the first two runs, since every run takes all reports saved up to then.
    Save({"second", "Nightly", "Three", "/data/three", 3, 1000});
    const std::string pdf2 = Path("two.pdf").string(), xlsx2 = Path("two.xlsx").string();
    ASSERT_EQ(Run(6, pdf2, 0), 1);
    ASSERT_EQ(Run(9, xlsx2, 0), 1);
    EXPECT_EQ(PdfText(pdf1, 1, 0).find("Duplicate Disk Space Per Server"), std::string::npos);
    EXPECT_NE(PdfText(pdf2, 1, 0).find("Duplicate Disk Space Per Server"), std::string::npos);
    const char* charts = "import sys,zipfile,openpyxl\nopenpyxl.load_workbook(sys.argv[1])\n"
                         "print(sum(1 for f in zipfile.ZipFile(sys.argv[1]).namelist() if f.startswith('xl/charts/')))";
    EXPECT_EQ(Py(charts, xlsx1), "0\n");
    EXPECT_EQ(Py(charts, xlsx2), "1\n");
}

// --- A stop after the first report. ---------------------------------------------

TEST_F(ManyReportsTest, AStopAfterTheFirstReportClosesAValidDocument)
{
    SaveThree();
    const std::string json = Path("s.json").string(), xml = Path("s.xml").string();
    ASSERT_EQ(Run(14, json, 0xFFFFFFFFu, 1), 1);
    ASSERT_EQ(Run(5, xml, 0xFFFFFFFFu, 1), 1);
    // One report section but both hosts: the hosts come from the whole list of entries, not from
    // the sections written before the stop.
    EXPECT_EQ(Py("import sys,json\nd=json.load(open(sys.argv[1]))\nprint(len(d['reports']), len(d['servers']))", json),
              "1 2\n");
    // The index's own summary element and the one of the first report. That xmllint accepts the
    // file shows that all open elements were closed.
    EXPECT_EQ(Py("import sys,subprocess,xml.etree.ElementTree as E\n"
                 "subprocess.run(['xmllint','--noout',sys.argv[1]],check=True)\n"
                 "print(len(E.parse(sys.argv[1]).getroot().findall('summary')))",
                 xml),
              "2\n");
}

TEST_F(ManyReportsTest, AFailedInitOrAWriterLeftWithoutCloseLeavesNoFile)
{
    SaveThree();
    const std::string keep = Path("keep.json").string();
    // The stream closes at the end of the statement, so the old content is on disk before a writer
    // starts on the same path.
    std::ofstream(keep) << "mine";
    {
        // The event is declared before the writer and so outlives it, as objects of a block are
        // destroyed in reverse order.
        SCA_Event stop(1, 0);
        SCA_DupReportSummaryJson w(&m_config, &m_user, nullptr, &stop);
        // Init succeeds and Close is never called; the end of the block destroys the writer. The
        // target must still hold its old content, so a writer may not touch it before it is
        // closed.
        ASSERT_EQ(w.Init(keep.c_str(), SCA_SUMMARY_TITLE, 0, 30, m_entries.List()), 1);
    }
    EXPECT_EQ(ReadFile(keep), "mine");
    SCA_Event stop(1, 0);
    SCA_DupReportSummaryHtml html(&m_config, &m_user, nullptr, &stop);
    // The directory does not exist, so Init itself has to fail, and it may not create the
    // directory.
    EXPECT_EQ(html.Init(Path("none/x.html").c_str(), SCA_SUMMARY_TITLE, 0, 30), 0);
    EXPECT_FALSE(fs::exists(Path("none")));
    // Counts files by the start of their name. The HTML writer is still alive here, so a failed
    // Init must have removed its temporary file already, without waiting for the destructor.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(Path("")))
        files += e.path().filename().string().rfind(".pelmr-summary-", 0) == 0;
    EXPECT_EQ(files, 0u);
}

// --- Sheet names. -------------------------------------------------------------

TEST_F(ManyReportsTest, SheetNamesAreUniqueWithoutRegardToCaseAndFitTheFormat)
{
    SCA_Event stop(1, 0);
    // Names can be built without Init. The writer remembers the ones it has given out, so the
    // order of the commands below decides the result.
    SCA_DupReportSummaryExcel w(&m_config, &m_user, nullptr, &stop);
    const std::string shared(26, 'N');
    // The first three are equal after the cut to 26 characters and get no suffix, _1 and _2.
    // "Summary" belongs to the index sheet from the start, hence Summary_1; "summary" then finds
    // both taken, regardless of case, and becomes summary_2. An empty command turns into "Report",
    // and slash, colon and dot into underscores. "SUMMARY_1" meets Summary_1 and gets a further
    // suffix.
    const std::string commands[] = {shared + "-one", shared + "-two", shared + "-three", "Summary", "summary", "",
                                    "a/b:c.d",       "SUMMARY_1"};
    std::vector<std::string> names;
    for (const std::string& c : commands) {
        char name[64];
        ASSERT_EQ(w.BuildWorksheetName(c.c_str(), name, sizeof(name)), 1);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{shared, shared + "_1", shared + "_2", "Summary_1", "summary_2", "Report",
                                               "a_b_c_d", "SUMMARY_1_1"}));
}

TEST_F(ManyReportsTest, AWorkbookGetsASheetPerReportWhateverTheCommandIsCalled)
{
    // The trailing space is the 26th character, so the weekday behind it is cut off and all three
    // names collide.
    const std::string shared = "Backup of the photo share "; // 26 characters
    Save({"h", shared + "monday", "A", "/a", 1, 10});
    Save({"h", shared + "tuesday", "B", "/b", 1, 10});
    Save({"h", shared + "wednesday", "C", "/c", 1, 10});
    Save({"h", "Summary", "D", "/d", 1, 10});
    Save({"h", "summary", "E", "/e", 1, 10});
    Save({"h", "", "F", "/f", 1, 10});
    Save({"h", "x/y:z.w", "G", "/g", 1, 10});
    const std::string file = Path("sheets.xlsx").string();
    ASSERT_EQ(Run(9, file, 0), 1);
    // Read back from the file, the names show that the workbook accepted each one and that the
    // sheets keep the order of the reports, after the index.
    EXPECT_EQ(Py("import sys,openpyxl\nprint('|'.join(openpyxl.load_workbook(sys.argv[1]).sheetnames))", file),
              "Summary|" + shared + "|" + shared + "_1|" + shared + "_2|Summary_1|summary_2|Report|x_y_z_w\n");
}

// --- Hostile names. -------------------------------------------------------------

TEST_F(ManyReportsTest, HostileNamesStayInertInEveryFormat)
{
    const std::string evil = "<script>x</script>\"'&,-->\n\x02\xfe";
    // The same string serves as host, command, title and part of the path, so every place that
    // prints one of them is reached.
    Save({evil, evil, evil, "/d/" + evil, 3, 1000});
    // A second, ordinary host, so the hosts table has more than the one odd row.
    Save({"plain", "c", "t", "/e", 3, 1000});
    // Every script prints 0 for a good document. The CSV one checks the number of columns of each
    // row, as an unquoted comma would change it, and prints the rows if one is off. The JSON one
    // accepts the host at any place, since both hosts have the same duplicate space.
    struct Check {
        SCA_ULONG format;
        const char* file;
        const char* script;
    } checks[] = {
        {0, "e.html",
         "import sys,html5lib\nd=html5lib.HTMLParser(strict=True,namespaceHTMLElements=False)"
         ".parse(open(sys.argv[1],'rb'))\nprint(len(list(d.iter('script'))))"},
        {1, "e.txt",
         "import sys\nt=open(sys.argv[1],encoding='utf-8').read()\nprint(sum(ord(c)<32 and c!='\\n' for c in t))"},
        {2, "e.csv",
         "import sys,csv\nr=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''),skipinitialspace=True))\n"
         "print(0 if all(len(x) in (0,1,2,3,6) for x in r) else r)"},
        {5, "e.xml", "import sys,subprocess\nsubprocess.run(['xmllint','--noout',sys.argv[1]],check=True)\nprint(0)"},
        {14, "e.json",
         "import sys,json\nd=json.load(open(sys.argv[1],encoding='utf-8'))\n"
         "print(0 if any(s['host_name'].startswith('<script>') for s in d['servers']) else 1)"},
        {6, "e.pdf",
         "import sys,subprocess\nsubprocess.run(['pdfinfo',sys.argv[1]],check=True,capture_output=True)\nprint(0)"},
        {9, "e.xlsx", "import sys,openpyxl\nopenpyxl.load_workbook(sys.argv[1])\nprint(0)"},
    };
    for (const Check& c : checks) {
        const std::string file = Path(c.file).string();
        // Fatal, as without a document the script would only report a missing file.
        ASSERT_EQ(Run(c.format, file, 0x1 | 0x2 | 0x400000), 1) << c.file;
        int code = -1;
        const std::string out = Py(c.script, file, &code);
        // Checked apart from the output, so that a parser's refusal is shown with its message and
        // the name of the format's file.
        EXPECT_EQ(code, 0) << c.file << ": " << out;
        EXPECT_EQ(out, "0\n") << c.file;
    }
}

} // namespace
