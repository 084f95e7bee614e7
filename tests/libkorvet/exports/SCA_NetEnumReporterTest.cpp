// Server and share list reports of a network scan, read back by real
// parsers (html5lib, csv, openpyxl, pdftotext) over names that try to be
// markup, formulas, separators and extra lines.
#include "PdfTools.h"
#include "RunTool.h"
#include "SCA_NetEnumReporter.h"
#include "SPP_Config.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using pelmr_test::RunTool;
using pelmr_test::Sandbox;
namespace fs = std::filesystem;

const char kPy[] = "/usr/bin/python3";
const char kMarkupHost[] = "<b>nas</b>&amp;\"'";
const char kFormulaHost[] = "=HYPERLINK(\"http://x\",\"y\")";
const char kShare[] = "//<b>nas</b>&amp;\"'/a,b;c \"q\"";

// Each reader prints the rows it parsed as JSON lists of cell texts.
struct FormatCase {
    const char* name;
    SCA_ULONG format;
    const char* extension;
    const char* reader; // python, the file as argv[1]; empty: pdftotext
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

const char kHtmlReader[] =
    "import sys,json,html5lib\n"
    "d=html5lib.HTMLParser(strict=True,namespaceHTMLElements=False).parse(open(sys.argv[1],'rb'))\n"
    "for tr in d.iter('tr'):\n"
    "  print(json.dumps([''.join(c.itertext()) for c in tr],ensure_ascii=False))\n";
const char kCsvReader[] = "import sys,json,csv\n"
                          "for r in csv.reader(open(sys.argv[1],newline='',encoding='utf-8')):\n"
                          "  print(json.dumps(r,ensure_ascii=False))\n";
const char kXlsxReader[] =
    "import sys,json,openpyxl\n"
    "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
    "for r in ws.iter_rows():\n"
    "  assert all(c.data_type!='f' for c in r)\n"
    "  print(json.dumps(['' if c.value is None else str(c.value) for c in r],ensure_ascii=False))\n";

class NetEnumReporterTest : public Sandbox, public testing::WithParamInterface<FormatCase> {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // A server of known sizes with a markup name, one whose name is a
        // formula, and one that was not reached (zero totals).
        auto* nas = new SCA_NetEnumServer;
        nas->SetHostName(kMarkupHost);
        nas->SetComment("first\nsecond");
        nas->SetStatus(SCA_NETENUM_SERVER_OK);
        auto* share = new SCA_NetEnumShare;
        share->SetName(kShare);
        share->SetDiskSpace(1000, 250);
        share->SetSelected(1);
        nas->GetShareList()->AddShare(share);
        m_servers.AddItemToTail(nas, nas->GetHostName());
        auto* formula = new SCA_NetEnumServer;
        formula->SetHostName(kFormulaHost);
        formula->SetStatus(SCA_NETENUM_SERVER_FAILED);
        m_servers.AddItemToTail(formula, formula->GetHostName());
    }

    void TearDown() override
    {
        for (auto& item : m_servers)
            item.element->Destroy();
        m_servers.Clear();
        Sandbox::TearDown();
    }

    // The rows the reader parsed, one JSON list a line (the PDF's text).
    std::string ReadBack(const std::string& file)
    {
        std::string out;
        if (!*GetParam().reader)
            return pelmr_test::PdfText(file);
        EXPECT_EQ(RunTool({kPy, "-c", GetParam().reader, file}, &out), 0) << out;
        return out;
    }

    SPP_Config m_config;
    SCA_List<SCA_NetEnumServer*> m_servers;
};

TEST_P(NetEnumReporterTest, ServerListKeepsHostileNamesInert)
{
    const FormatCase& c = GetParam();
    std::string file = Path(std::string("servers.") + c.extension).string();
    SCA_NetEnumReporter reporter(&m_config, nullptr);
    ASSERT_EQ(reporter.SaveServerList(&m_servers, c.format, file.c_str()), 1);
    std::string rows = ReadBack(file);
    SCOPED_TRACE(rows);
    EXPECT_EQ(rows.find("nan"), std::string::npos);
    if (c.format == SCA_NETENUM_REPORT_PDF) {
        // Shown as text (the PDF's layout may space the letters).
        EXPECT_NE(rows.find("</b>&amp;"), std::string::npos);
        EXPECT_NE(rows.find("HYPERLINK("), std::string::npos);
        EXPECT_NE(rows.find("25.0"), std::string::npos);
        return;
    }
    // The name comes back as one cell, exactly (a CSV cell that looks like
    // a formula starts with an apostrophe).
    EXPECT_NE(rows.find("[\"<b>nas</b>&amp;\\\"'\", "), std::string::npos);
    const std::string formula = c.format == SCA_NETENUM_REPORT_CSV ? "'=HYPERLINK" : "=HYPERLINK";
    EXPECT_NE(rows.find("[\"" + formula + "(\\\"http://x\\\",\\\"y\\\")\", "), std::string::npos);
    if (c.format != SCA_NETENUM_REPORT_EXCEL) {
        // Zero totals: 0 per cent, never NaN.
        EXPECT_NE(rows.find("\"0.0\"]"), std::string::npos);
        EXPECT_NE(rows.find("\"25.0\"]"), std::string::npos);
    }
}

TEST_P(NetEnumReporterTest, ShareListHasOneRowPerShare)
{
    const FormatCase& c = GetParam();
    std::string file = Path(std::string("shares.") + c.extension).string();
    SCA_NetEnumReporter reporter(&m_config, nullptr);
    ASSERT_EQ(reporter.SaveShareList(&m_servers, c.format, file.c_str()), 1);
    std::string rows = ReadBack(file);
    SCOPED_TRACE(rows);
    if (c.format == SCA_NETENUM_REPORT_PDF) {
        EXPECT_NE(rows.find("Network Shares Report"), std::string::npos);
        EXPECT_NE(rows.find("a,b;c"), std::string::npos);
        return;
    }
    // Header and the one share of the first server; the unreached server
    // has none.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2);
    EXPECT_NE(rows.find("\"//<b>nas</b>&amp;\\\"'/a,b;c \\\"q\\\"\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Formats, NetEnumReporterTest,
                         testing::Values(FormatCase{"html", SCA_NETENUM_REPORT_HTML, "html", kHtmlReader},
                                         FormatCase{"csv", SCA_NETENUM_REPORT_CSV, "csv", kCsvReader},
                                         FormatCase{"excel", SCA_NETENUM_REPORT_EXCEL, "xlsx", kXlsxReader},
                                         FormatCase{"pdf", SCA_NETENUM_REPORT_PDF, "pdf", ""}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

class NetEnumReportFileTest : public Sandbox {};

TEST_F(NetEnumReportFileTest, TextShowsControlCharactersEscaped)
{
    SPP_Config config;
    SCA_List<SCA_NetEnumServer*> servers;
    auto* s = new SCA_NetEnumServer;
    s->SetHostName("evil\nForged line\x1b[2J");
    servers.AddItemToTail(s, s->GetHostName());
    std::string file = Path("servers.txt").string();
    SCA_NetEnumReporter reporter(&config, nullptr);
    ASSERT_EQ(reporter.SaveServerList(&servers, SCA_NETENUM_REPORT_TEXT, file.c_str()), 1);
    std::string text = ReadFile(file);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_NE(text.find("evil\\nForged line\\x1b[2J"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nForged line"), std::string::npos) << text;
    s->Destroy();
}

TEST_F(NetEnumReportFileTest, RefusedSaveLeavesTheTargetAsItWas)
{
    SPP_Config config;
    SCA_List<SCA_NetEnumServer*> none;
    std::string file = WriteFile("keep.csv", "old").string();
    SCA_NetEnumReporter reporter(&config, nullptr);
    pelmr_test::ReportCatcher reports;
    EXPECT_EQ(reporter.SaveServerList(&none, 3, file.c_str()), 0);
    EXPECT_TRUE(reports.Has(5, "invalid report format - 3"));
    EXPECT_EQ(ReadFile(file), "old");
    // A missing directory: nothing is written and no temporary file stays.
    EXPECT_EQ(reporter.SaveServerList(&none, SCA_NETENUM_REPORT_CSV, Path("no/dir/x.csv").c_str()), 0);
    // An empty list is still a report: the header alone.
    ASSERT_EQ(reporter.SaveServerList(&none, SCA_NETENUM_REPORT_CSV, file.c_str()), 1);
    EXPECT_EQ(ReadFile(file), "Server,Comment,Status,Shares,Selected,Total,Used,Free,Free (%)\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("")), fs::directory_iterator()), 2); // home, keep.csv
}

} // namespace
