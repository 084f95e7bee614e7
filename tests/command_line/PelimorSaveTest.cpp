// End-to-end tests of pelimor's report saving: every save option writes a
// file that a real parser of its format accepts, a failed save is never
// called a success, and generated names neither replace nor prune files that
// are not the program's own.
#include "LoopbackPort.h"
#include "PelimorFixture.h"
#include "SCA_DupReport.h"
#include "SCA_SqlManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

class PelimorSaveTest : public pelmr_test::PelimorFixture {
protected:
    void SetUp() override
    {
        PelimorFixture::SetUp();
        fs::create_directories(Path("out"));
        WriteFile("tree/keep/photo.jpg", std::string(3000, 'p'));
        WriteFile("tree/copy/photo.jpg", std::string(3000, 'p'));
        WriteFile("tree/keep/notes.txt", "the same notes\n");
        WriteFile("tree/copy/notes & <more>.txt", "the same notes\n");
        WriteFile("tree/copy/single.txt", "only one\n");
        m_tree = Path("tree").string();
    }

    RunResult Search(std::vector<std::string> extra)
    {
        std::vector<std::string> args = {"-search", m_tree};
        args.insert(args.end(), extra.begin(), extra.end());
        return Pelimor(args);
    }

    // A check by an outside parser; true when it accepts the file.
    bool Accepts(const std::vector<std::string>& command)
    {
        RunResult r = RunProgram(command[0], std::vector<std::string>(command.begin() + 1, command.end()));
        if (r.code != 0)
            ADD_FAILURE() << command[0] << " refused the file: " << r.out;
        return r.code == 0;
    }

    static std::string Stamp(std::time_t t)
    {
        struct tm tmv;
        localtime_r(&t, &tmv);
        char text[32];
        std::strftime(text, sizeof(text), "%Y-%m-%d %H-%M-%S", &tmv);
        return text;
    }

    std::string m_tree;
};

// --- Every format, read back by a parser of that format. -----------------

struct FormatCase {
    const char* name;
    const char* option;
    const char* file;
    // The parser run on the file; "{f}" stands for it.
    std::vector<std::string> parser;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorFormatTest : public PelimorSaveTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(PelimorFormatTest, WritesAFileItsParserAccepts)
{
    const FormatCase& c = GetParam();
    std::string file = Path("out/" + std::string(c.file)).string();
    RunResult r = Search({c.option, file});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Duplicate Files Search Report Saved To:\n\n" + file)) << r.out;
    // Sets are listed only when no report was saved.
    EXPECT_FALSE(Contains(r.out, "Duplicate File Sets:")) << r.out;
    ASSERT_TRUE(fs::exists(file));
    std::vector<std::string> parser;
    for (const std::string& p : c.parser)
        parser.push_back(p == "{f}" ? file : p);
    EXPECT_TRUE(Accepts(parser));
}

const char kPy[] = "/usr/bin/python3";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    SaveOptions, PelimorFormatTest,
    testing::Values(
        FormatCase{"HtmlReport", "-save_html_report", "r.html",
                   {kPy, "-c",
                    "import sys,html5lib; html5lib.HTMLParser(strict=True).parse(open(sys.argv[1],'rb'))", "{f}"}},
        FormatCase{"HtmlSummary", "-save_html_summary", "s.html",
                   {kPy, "-c",
                    "import sys,html5lib; html5lib.HTMLParser(strict=True).parse(open(sys.argv[1],'rb'))", "{f}"}},
        FormatCase{"TextReport", "-save_text_report", "r.txt",
                   {kPy, "-c", "import sys; t=open(sys.argv[1],encoding='utf-8').read(); assert 'photo.jpg' in t",
                    "{f}"}},
        FormatCase{"TextSummary", "-save_text_summary", "s.txt",
                   {kPy, "-c", "import sys; open(sys.argv[1]).read()", "{f}"}},
        FormatCase{"CsvReport", "-save_csv_report", "r.csv",
                   {kPy, "-c",
                    "import sys,csv; rows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline='')));"
                    "assert any('notes & <more>.txt' in c for r in rows for c in r)",
                    "{f}"}},
        FormatCase{"CsvSummary", "-save_csv_summary", "s.csv",
                   {kPy, "-c", "import sys,csv; list(csv.reader(open(sys.argv[1],newline='')))", "{f}"}},
        FormatCase{"XmlReport", "-save_xml_report", "r.xml", {"/usr/bin/xmllint", "--noout", "{f}"}},
        FormatCase{"XmlSummary", "-save_xml_summary", "s.xml", {"/usr/bin/xmllint", "--noout", "{f}"}},
        FormatCase{"JsonReport", "-save_json_report", "r.json",
                   {kPy, "-c", "import sys,json; json.load(open(sys.argv[1],encoding='utf-8'))", "{f}"}},
        FormatCase{"JsonSummary", "-save_json_summary", "s.json",
                   {kPy, "-c", "import sys,json; d=json.load(open(sys.argv[1])); assert 'summary' in d and d['charts']",
                    "{f}"}},
        FormatCase{"PdfReport", "-save_pdf_report", "r.pdf", {"/usr/bin/pdfinfo", "{f}"}},
        FormatCase{"PdfSummary", "-save_pdf_summary", "s.pdf", {"/usr/bin/pdfinfo", "{f}"}},
        FormatCase{"ExcelReport", "-save_excel_report", "r.xlsx",
                   {kPy, "-c", "import sys,openpyxl; openpyxl.load_workbook(sys.argv[1])", "{f}"}},
        FormatCase{"ExcelSummary", "-save_excel_summary", "s.xlsx",
                   {kPy, "-c", "import sys,openpyxl; openpyxl.load_workbook(sys.argv[1])", "{f}"}},
        FormatCase{"NativeReport", "-save_report", "r.bkr",
                   {PELIMOR_PATH, "-validate_report", "{f}"}}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });
// clang-format on

// --- How many sets an export lists. ---------------------------------------

struct SetLimitCase {
    const char* name;
    std::vector<std::string> options;
    int listed;
    // The cut mark: "top total", or empty for a whole list.
    const char* mark;
};

void PrintTo(const SetLimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorSetLimitTest : public PelimorSaveTest, public testing::WithParamInterface<SetLimitCase> {};

// A tree of 1,050 sets: the exports list what -max_set allows, the
// exporter's 1,000 without it, and a cut list says so.
TEST_P(PelimorSetLimitTest, ExportsListWhatMaxSetAllowsAndMarkACut)
{
    const SetLimitCase& c = GetParam();
    for (int i = 0; i < 1050; ++i) {
        const std::string text = "set " + std::to_string(i) + "\n";
        WriteFile("many/a/" + std::to_string(i) + ".txt", text);
        WriteFile("many/b/" + std::to_string(i) + ".txt", text);
    }
    const std::string json = Path("out/r.json").string();
    const std::string xml = Path("out/r.xml").string();
    std::vector<std::string> args = {"-search", Path("many").string(), "-save_json_report",
                                     json,      "-save_xml_report",    xml};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = Pelimor(args);
    ASSERT_EQ(r.code, 0) << r.out;
    RunResult read =
        RunProgram("/usr/bin/python3", {"-c",
                                        "import sys,json,xml.etree.ElementTree as ET\n"
                                        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                                        "print(len(d['sets']), d.get('top_sets',''), d.get('total_sets',''))\n"
                                        "s=ET.parse(sys.argv[2]).getroot().find('sets')\n"
                                        "print(len(s.findall('set')), s.get('top',''), s.get('total',''))\n",
                                        json, xml});
    ASSERT_EQ(read.code, 0) << read.out;
    const std::string line = std::to_string(c.listed) + " " + c.mark + "\n";
    EXPECT_EQ(read.out, line + line) << "JSON, then XML";
}

INSTANTIATE_TEST_SUITE_P(Options, PelimorSetLimitTest,
                         testing::Values(SetLimitCase{"Default", {}, 1000, "1000 1050"},
                                         SetLimitCase{"MaxSetAboveTheSets", {"-max_set", "5000"}, 1050, " "},
                                         SetLimitCase{"MaxSetBelowTheSets", {"-max_set", "1020"}, 1020, "1020 1050"},
                                         SetLimitCase{"MaxSetFarBelowTheSets", {"-max_set", "100"}, 100, "100 1050"}),
                         [](const testing::TestParamInfo<SetLimitCase>& info) { return std::string(info.param.name); });

// A summary's list of a search that kept only its largest sets is marked as
// cut, as its own counts take in every set; a whole list is not.
TEST_F(PelimorSaveTest, SummaryMarksTheListTheSearchCut)
{
    struct Case {
        std::vector<std::string> options;
        const char* caption;
        bool top;
    } cases[] = {{{"-max_set", "1"}, "1 Duplicate File Set", true}, {{}, "2 Duplicate File Sets", false}};
    for (const Case& c : cases) {
        std::vector<std::string> args;
        for (const char* kind : {"text", "csv", "html"})
            args.insert(args.end(),
                        {std::string("-save_") + kind + "_summary",
                         Path(std::string("out/s.") + (kind == std::string("text") ? "txt" : kind)).string()});
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = Search(args);
        ASSERT_EQ(r.code, 0) << r.out;
        for (const char* file : {"out/s.txt", "out/s.csv", "out/s.html"}) {
            const std::string text = ReadFile(Path(file));
            EXPECT_TRUE(Contains(text, c.caption)) << file << "\n" << text;
            EXPECT_EQ(Contains(text, std::string("Top ") + c.caption), c.top) << file << "\n" << text;
        }
    }
}

// --- Several saves, failures and compression. ----------------------------

TEST_F(PelimorSaveTest, OneFailedSaveGivesExitOneAndTheOthersAreWritten)
{
    std::string good = Path("out/r.json").string();
    std::string bad = Path("missing/r.html").string();
    RunResult r = Search({"-save_html_report", bad, "-save_json_report", good});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "The directory of the report file does not exist - " + Path("missing").string()))
        << r.out;
    EXPECT_FALSE(fs::exists(Path("missing")));
    EXPECT_TRUE(fs::exists(good));
}

TEST_F(PelimorSaveTest, CompressWritesAZipThatUnzipAccepts)
{
    std::string file = Path("out/r.json").string();
    RunResult r = Search({"-save_json_report", file, "-compress"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, file + ".zip")) << r.out;
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(fs::exists(file + ".zip"));
    EXPECT_TRUE(Accepts({"/usr/bin/unzip", "-t", file + ".zip"}));
}

TEST_F(PelimorSaveTest, CompressLeavesPdfPlain)
{
    std::string file = Path("out/r.pdf").string();
    RunResult r = Search({"-save_pdf_report", file, "-compress"});
    EXPECT_FALSE(fs::exists(file + ".zip"));
    if (r.code != 0)
        GTEST_SKIP() << "PDF reports are not in this build";
    EXPECT_TRUE(Accepts({"/usr/bin/pdfinfo", file}));
}

TEST_F(PelimorSaveTest, SaveToSqliteTwiceRefusesTheSecond)
{
    std::string db = Path("reports.db").string();
    std::string dsn = "Driver=SQLite3;Database=" + db + ";Timeout=30000";
    EditUserConfig([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
    });
    std::string file = Path("out/r.bkr").string();
    RunResult first = Search({"-save_report", file, "-save_to_database"});
    ASSERT_EQ(first.code, 0) << first.out;
    EXPECT_TRUE(Contains(first.out, "Export Successfully Completed.")) << first.out;

    // A report is the same report when its date, time (to the second) and
    // host are. The stored report is copied under every time of the next
    // minute, so that the next search finds itself already stored.
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    ASSERT_TRUE(report.Load(file.c_str(), nullptr, 1, &error));
    SCA_SqlManager sql(nullptr, nullptr, nullptr);
    char text[512] = {};
    ASSERT_TRUE(sql.Connect(dsn.c_str(), nullptr, nullptr, text, sizeof(text))) << text;
    std::time_t now = std::time(nullptr);
    for (int s = 0; s < 60; ++s) {
        std::time_t t = now + s;
        struct tm tmv;
        localtime_r(&t, &tmv);
        std::strftime(text, sizeof(text), "%Y/%m/%d", &tmv);
        report.SetDate(text);
        std::strftime(text, sizeof(text), "%H:%M:%S", &tmv);
        report.SetTime(text);
        SCA_ULONG id = 0;
        ASSERT_TRUE(report.Save(&sql, nullptr, &id));
    }
    RunResult second = Search({"-save_to_database"});
    EXPECT_EQ(second.code, 1) << second.out;
    EXPECT_TRUE(Contains(second.out, "This report is already in the database.")) << second.out;
    EXPECT_FALSE(Contains(second.out, "Export Successfully Completed.")) << second.out;
}

TEST_F(PelimorSaveTest, DatabaseExportOffIsAFailedSave)
{
    RunResult r = Search({"-save_to_database"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "In order to enable database export")) << r.out;
}

// --- Generated names. ----------------------------------------------------

TEST_F(PelimorSaveTest, GeneratedNameNeverReplacesAFile)
{
    // Files under every name the next seconds could generate.
    std::time_t now = std::time(nullptr);
    std::vector<std::string> taken;
    for (int s = 0; s < 20; ++s) {
        std::string name = "Pelimor Duplicate Files " + Stamp(now + s) + ".html";
        WriteFile("out/" + name, "mine " + std::to_string(s));
        taken.push_back(name);
    }
    EditUserConfig([&](SCA_DupConfigUser& user) { user.SetMaxReportFiles(1000); });
    RunResult r = Search({"-save_html_report", Path("out").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    for (int s = 0; s < 20; ++s)
        EXPECT_EQ(ReadFile(Path("out/" + taken[s])), "mine " + std::to_string(s));
    EXPECT_EQ(FilesIn("out").size(), taken.size() + 1);
    EXPECT_TRUE(Contains(r.out, " (2).html")) << r.out;
}

TEST_F(PelimorSaveTest, ReportAndSummaryOfOneRunAreBothKept)
{
    // Both names are generated from the same template within one second.
    RunResult r = Search({"-save_html_report", Path("out").string(), "-save_html_summary", Path("out").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<std::string> files = FilesIn("out");
    ASSERT_EQ(files.size(), 2u) << r.out;
    for (const std::string& f : files)
        EXPECT_TRUE(Accepts({"/usr/bin/python3", "-c",
                             "import sys,html5lib; html5lib.HTMLParser(strict=True).parse(open(sys.argv[1],'rb'))",
                             Path("out/" + f).string()}))
            << f;
}

TEST_F(PelimorSaveTest, ForeignFilesBesideGeneratedReportsStay)
{
    for (int i = 0; i < 150; ++i)
        WriteFile("out/page-" + std::to_string(i) + ".html", "foreign");
    EditUserConfig([&](SCA_DupConfigUser& user) { user.SetMaxReportFiles(2); });
    RunResult r = Search({"-save_html_report", Path("out").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(FilesIn("out").size(), 151u);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(ReadFile(Path("out/page-" + std::to_string(i) + ".html")), "foreign");
}

TEST_F(PelimorSaveTest, PruningKeepsTheNewestGeneratedReportsCounterNamesIncluded)
{
    // Older generated reports, one of them with a counter, and look-alikes
    // that the program did not make.
    const char* older[] = {"Pelimor Duplicate Files 2020-01-01 10-00-00.html",
                           "Pelimor Duplicate Files 2020-01-01 10-00-00 (2).html",
                           "Pelimor Duplicate Files 2020-01-02 10-00-00.html"};
    int age = 300;
    for (const char* name : older) {
        fs::path p = WriteFile(std::string("out/") + name, "old");
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(age));
        age -= 10;
    }
    for (const char* name :
         {"Pelimor Duplicate Files 2020-01-01 10-00-00 copy.html", "Other Duplicate Files 2020-01-01 10-00-00.html"}) {
        fs::path p = WriteFile(std::string("out/") + name, "look-alike");
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(400));
    }
    fs::create_directories(Path("elsewhere"));
    WriteFile("elsewhere/target.html", "linked");
    fs::create_symlink(Path("elsewhere/target.html"), Path("out/Pelimor Duplicate Files 2019-01-01 10-00-00.html"));
    EditUserConfig([&](SCA_DupConfigUser& user) { user.SetMaxReportFiles(2); });
    RunResult r = Search({"-save_html_report", Path("out").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    // The new report and the newest older one stay.
    EXPECT_FALSE(fs::exists(Path(std::string("out/") + older[0])));
    EXPECT_FALSE(fs::exists(Path(std::string("out/") + older[1])));
    EXPECT_TRUE(fs::exists(Path(std::string("out/") + older[2])));
    EXPECT_TRUE(fs::exists(Path("out/Pelimor Duplicate Files 2020-01-01 10-00-00 copy.html")));
    EXPECT_TRUE(fs::exists(Path("out/Other Duplicate Files 2020-01-01 10-00-00.html")));
    EXPECT_EQ(ReadFile(Path("elsewhere/target.html")), "linked");
}

// --- A save replaces only a report of its own format. --------------------

struct ForeignTargetCase {
    const char* name;
    const char* option;
    // What holds the name the save is given: a searched photo, or a link
    // with the format's own extension that points at the photo.
    bool link;
    const char* linkName;
};

void PrintTo(const ForeignTargetCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorForeignTargetTest : public PelimorSaveTest, public testing::WithParamInterface<ForeignTargetCase> {};

// The slip the README warns about: the word after a save option is a file of
// the user's. The save is refused with its reason, the run fails, and the
// file keeps its bytes.
TEST_P(PelimorForeignTargetTest, IsRefusedAndKeptWhole)
{
    const ForeignTargetCase& c = GetParam();
    const std::string photo = Path("tree/keep/photo.jpg").string();
    const std::string before = ReadFile(photo);
    std::string target = photo;
    if (c.link) {
        target = Path(std::string("out/") + c.linkName).string();
        fs::create_symlink(photo, target);
    }
    RunResult r = Search({c.option, target});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Cannot save the report as " + target + ": it exists and " +
                                    (c.link ? "is not a regular file" : "does not carry the report's extension")))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "Report Saved To")) << r.out;
    EXPECT_EQ(ReadFile(photo), before);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(photo)));
    if (c.link) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
    }
}

INSTANTIATE_TEST_SUITE_P(SaveOptions, PelimorForeignTargetTest,
                         testing::Values(ForeignTargetCase{"HtmlReport", "-save_html_report", false, nullptr},
                                         ForeignTargetCase{"HtmlSummary", "-save_html_summary", false, nullptr},
                                         ForeignTargetCase{"TextReport", "-save_text_report", false, nullptr},
                                         ForeignTargetCase{"TextSummary", "-save_text_summary", false, nullptr},
                                         ForeignTargetCase{"CsvReport", "-save_csv_report", false, nullptr},
                                         ForeignTargetCase{"CsvSummary", "-save_csv_summary", false, nullptr},
                                         ForeignTargetCase{"XmlReport", "-save_xml_report", false, nullptr},
                                         ForeignTargetCase{"XmlSummary", "-save_xml_summary", false, nullptr},
                                         ForeignTargetCase{"JsonReport", "-save_json_report", false, nullptr},
                                         ForeignTargetCase{"JsonSummary", "-save_json_summary", false, nullptr},
                                         ForeignTargetCase{"PdfReport", "-save_pdf_report", false, nullptr},
                                         ForeignTargetCase{"PdfSummary", "-save_pdf_summary", false, nullptr},
                                         ForeignTargetCase{"ExcelReport", "-save_excel_report", false, nullptr},
                                         ForeignTargetCase{"ExcelSummary", "-save_excel_summary", false, nullptr},
                                         ForeignTargetCase{"NativeReport", "-save_report", false, nullptr},
                                         ForeignTargetCase{"NativeReportOverLink", "-save_report", true, "r.bkr"},
                                         ForeignTargetCase{"HtmlReportOverLink", "-save_html_report", true, "r.html"}),
                         [](const testing::TestParamInfo<ForeignTargetCase>& info) {
                             return std::string(info.param.name);
                         });

struct ForeignArchiveCase {
    const char* name;
    std::vector<std::string> options; // "{f}" stands for the archive's name
    const char* archive; // under out/
};

void PrintTo(const ForeignArchiveCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorForeignArchiveTest : public PelimorSaveTest, public testing::WithParamInterface<ForeignArchiveCase> {};

// An archive whose name holds another format's extension before ".zip" is
// one this save would refuse to write, so it is not the save's to replace.
TEST_P(PelimorForeignArchiveTest, IsRefusedAndKeptWhole)
{
    const ForeignArchiveCase& c = GetParam();
    const std::string archive = Path(std::string("out/") + c.archive).string();
    WriteFile(std::string("out/") + c.archive, "the user's own archive");
    std::vector<std::string> options = c.options;
    for (std::string& option : options)
        if (option == "{f}")
            option = archive;
    RunResult r = Search(options);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Cannot save the report as " + archive +
                                    ": it exists and does not carry the report's extension"))
        << r.out;
    EXPECT_EQ(ReadFile(archive), "the user's own archive");
}

INSTANTIATE_TEST_SUITE_P(
    SaveOptions, PelimorForeignArchiveTest,
    testing::Values(ForeignArchiveCase{"HtmlArchiveForCsv", {"-save_csv_report", "{f}"}, "mine.html.zip"},
                    ForeignArchiveCase{
                        "PdfArchiveForCompressedJson", {"-save_json_report", "{f}", "-compress"}, "mine.pdf.ZIP"}),
    [](const testing::TestParamInfo<ForeignArchiveCase>& info) { return std::string(info.param.name); });

struct RerunCase {
    const char* name;
    std::vector<std::string> options; // "{f}" stands for the name given
    const char* given; // under out/
    const char* written; // the file both runs write, under out/
};

void PrintTo(const RerunCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorRerunTest : public PelimorSaveTest, public testing::WithParamInterface<RerunCase> {};

// A scheduled re-run saves to the name of the last run: its report is
// replaced, whatever it holds by now.
TEST_P(PelimorRerunTest, ReplacesTheLastRunsReport)
{
    const RerunCase& c = GetParam();
    std::vector<std::string> options;
    for (const std::string& o : c.options)
        options.push_back(o == "{f}" ? Path(std::string("out/") + c.given).string() : o);
    const std::string written = Path(std::string("out/") + c.written).string();
    RunResult first = Search(options);
    ASSERT_EQ(first.code, 0) << first.out;
    ASSERT_TRUE(fs::exists(written));
    WriteFile(std::string("out/") + c.written, "stale");
    RunResult second = Search(options);
    EXPECT_EQ(second.code, 0) << second.out;
    EXPECT_TRUE(Contains(second.out, "Duplicate Files Search Report Saved To:\n\n" + written)) << second.out;
    EXPECT_NE(ReadFile(written), "stale");
    // A name that says ZIP holds an archive.
    const std::string ext = fs::path(written).extension().string();
    if (ext == ".zip" || ext == ".ZIP") {
        EXPECT_EQ(ReadFile(written).substr(0, 2), "PK");
    }
}

INSTANTIATE_TEST_SUITE_P(
    SaveOptions, PelimorRerunTest,
    testing::Values(RerunCase{"NameWithoutExtension", {"-save_html_report", "{f}"}, "r", "r.html"},
                    RerunCase{"ExtensionInCapitals", {"-save_html_report", "{f}"}, "R.HTML", "R.HTML"},
                    RerunCase{"NativeReport", {"-save_report", "{f}"}, "r.bkr", "r.bkr"},
                    RerunCase{"Summary", {"-save_csv_summary", "{f}"}, "s.csv", "s.csv"},
                    RerunCase{"Compressed", {"-save_json_report", "{f}", "-compress"}, "r.json", "r.json.zip"},
                    // A name that says ZIP is the archive's, also without
                    // -compress.
                    RerunCase{
                        "CompressedNamedZip", {"-save_json_report", "{f}", "-compress"}, "r.json.zip", "r.json.zip"},
                    RerunCase{"NamedZip", {"-save_html_report", "{f}"}, "r.html.zip", "r.html.zip"},
                    RerunCase{"SummaryNamedZip", {"-save_csv_summary", "{f}"}, "s.csv.ZIP", "s.csv.ZIP"}),
    [](const testing::TestParamInfo<RerunCase>& info) { return std::string(info.param.name); });

struct MisnamedOptionCase {
    const char* name;
    const char* option;
    const char* given; // under out/
    const char* reason;
};

void PrintTo(const MisnamedOptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorMisnamedOptionTest : public PelimorSaveTest, public testing::WithParamInterface<MisnamedOptionCase> {};

// A save option's name whose extension is not the option's format is
// refused before anything is written, so that no run leaves a file the next
// run of the same line refuses to replace.
TEST_P(PelimorMisnamedOptionTest, IsRefusedBeforeAnythingIsWritten)
{
    const MisnamedOptionCase& c = GetParam();
    const std::string given = Path(std::string("out/") + c.given).string();
    RunResult r = Search({c.option, given});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "The report was not saved - " + given + ": " + c.reason)) << r.out;
    EXPECT_TRUE(fs::is_empty(Path("out"))) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    SaveOptions, PelimorMisnamedOptionTest,
    testing::Values(MisnamedOptionCase{"HtmForPdf", "-save_pdf_report", "a.htm",
                                       "the name's extension .htm is not the .pdf of a PDF report"},
                    MisnamedOptionCase{"OtherExtensionForPdf", "-save_pdf_summary", "a.v2",
                                       "the name's extension .v2 is not the .pdf of a PDF report"},
                    MisnamedOptionCase{"ZippedPdf", "-save_pdf_report", "x.pdf.zip",
                                       "a PDF report is not written into a ZIP archive: end the name in .pdf"},
                    MisnamedOptionCase{"HtmlForCsv", "-save_csv_report", "a.html",
                                       "the name's extension .html is not the .csv of a CSV report"},
                    MisnamedOptionCase{"ZippedHtmlForCsv", "-save_csv_report", "a.html.zip",
                                       "the name's extension .html is not the .csv of a CSV report"}),
    [](const testing::TestParamInfo<MisnamedOptionCase>& info) { return std::string(info.param.name); });

// A ZIP name without the format's extension before ".zip" holds the report
// under that extension, and the next run replaces it.
TEST_F(PelimorSaveTest, ZipNameAloneHoldsTheFormatsFile)
{
    const std::string given = Path("out/a.ZIP").string();
    for (int run = 1; run <= 2; ++run) {
        RunResult r = Search({"-save_csv_report", given});
        ASSERT_EQ(r.code, 0) << "run " << run << "\n" << r.out;
        RunResult listed = RunProgram("/usr/bin/unzip", {"-Z1", given});
        EXPECT_EQ(listed.out, "a.csv\n");
    }
}

// The analysis document of a server is refused before any connection.
TEST_F(PelimorSaveTest, AnalysisDocumentNeverReplacesAForeignFile)
{
    const std::string photo = Path("tree/keep/photo.jpg").string();
    const std::string before = ReadFile(photo);
    pelmr_test::RefusingLoopbackPort refusing;
    RunResult r =
        Pelimor({"-server_analyze_hosts", "-save_pdf_report", photo, "-host", "127.0.0.1", "-port", refusing.Text()});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Cannot save the hosts analysis report as " + photo)) << r.out;
    EXPECT_FALSE(Contains(r.out, "Cannot connect")) << r.out;
    EXPECT_EQ(ReadFile(photo), before);
}

// --- Validation of a saved report. ---------------------------------------

TEST_F(PelimorSaveTest, ValidateReportTellsGoodFromTruncated)
{
    std::string file = Path("out/r.bkr").string();
    ASSERT_EQ(Search({"-save_report", file}).code, 0);
    RunResult good = Pelimor({"-validate_report", file});
    EXPECT_EQ(good.code, 0) << good.out;
    EXPECT_TRUE(Contains(good.out, "Ok.")) << good.out;
    EXPECT_TRUE(Contains(good.out, "Duplicates")) << good.out;

    std::string content = ReadFile(file);
    ASSERT_GT(content.size(), 40u);
    WriteFile("out/cut.bkr", content.substr(0, content.size() * 2 / 3));
    RunResult cut = Pelimor({"-validate_report", Path("out/cut.bkr").string()});
    EXPECT_EQ(cut.code, 1) << cut.out;
    EXPECT_TRUE(Contains(cut.out, "Error.")) << cut.out;
}

} // namespace
