// The full-report Excel writer, read back with openpyxl (cells, types,
// formats, borders) and the workbook's zip entries (charts).
#include "DupExportFixture.h"
#include "PdfTools.h"

#include "SCA_DupExporterXls.h"
#include "SCA_Sync.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace pelmr_test;

namespace {

// Prints "sheets|<name>|<name>..." then one line per non-empty cell:
// "<sheet>|<row>|<col>|<type>|<number format>|<bottom border>|<value>"
// (rows and columns from 1, as openpyxl counts), then "chart|<kind>" per
// chart part of the package.
const char kDumpScript[] = R"(
import sys, zipfile, re, openpyxl
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
print("sheets|" + "|".join(wb.sheetnames))
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and c.border.bottom.style is None:
                continue
            v = c.value
            t = type(v).__name__
            print("%s|%d|%d|%s|%s|%s|%s" % (ws.title, c.row, c.column, t, c.number_format,
                  c.border.bottom.style, "" if v is None else str(v).replace("\n", "\\n")))
with zipfile.ZipFile(path) as z:
    for n in sorted(z.namelist()):
        if re.match(r"xl/charts/chart\d+\.xml", n):
            print("chart|" + ("pie" if b"<c:pieChart>" in z.read(n) else "other"))
)";

struct Cell {
    std::string type, format, bottom, value;
};

class Workbook {
public:
    explicit Workbook(const std::string& path)
    {
        std::string out;
        // Debian's interpreter, where python3-openpyxl is installed.
        m_exit = RunTool({"/usr/bin/python3", "-c", kDumpScript, path}, &out);
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("sheets|", 0) == 0) {
                std::istringstream names(line.substr(7));
                std::string name;
                while (std::getline(names, name, '|'))
                    m_sheets.push_back(name);
                continue;
            }
            // The value is the last part and may itself hold '|'.
            std::vector<std::string> parts;
            std::size_t pos = 0, bar;
            while ((bar = line.find('|', pos)) != std::string::npos && parts.size() < 6) {
                parts.push_back(line.substr(pos, bar - pos));
                pos = bar + 1;
            }
            parts.push_back(line.substr(pos));
            if (parts[0] == "chart") {
                m_charts.push_back(parts[1]);
            } else if (parts.size() == 7) {
                m_cells[{parts[0], std::stoi(parts[1]), std::stoi(parts[2])}] = {parts[3], parts[4], parts[5],
                                                                                 parts[6]};
            }
        }
    }

    int ExitCode() const { return m_exit; }
    const std::vector<std::string>& Sheets() const { return m_sheets; }
    const std::vector<std::string>& Charts() const { return m_charts; }
    // Cell of a sheet, row and column counted from 0 as the writer does.
    Cell At(const std::string& sheet, int row, int col) const
    {
        auto it = m_cells.find({sheet, row + 1, col + 1});
        return it == m_cells.end() ? Cell{} : it->second;
    }
    int LastRow(const std::string& sheet) const
    {
        int last = -1;
        for (const auto& [key, cell] : m_cells)
            if (std::get<0>(key) == sheet && !cell.value.empty())
                last = std::max(last, std::get<1>(key) - 1);
        return last;
    }
    // Row (from 0) of the first cell in column col holding value, or -1.
    int FindRow(const std::string& sheet, int col, const std::string& value) const
    {
        for (const auto& [key, cell] : m_cells)
            if (std::get<0>(key) == sheet && std::get<2>(key) == col + 1 && cell.value == value)
                return std::get<1>(key) - 1;
        return -1;
    }

private:
    int m_exit = -1;
    std::vector<std::string> m_sheets;
    std::vector<std::string> m_charts;
    std::map<std::tuple<std::string, int, int>, Cell> m_cells;
};

// A writer whose sheets end early, to reach the row limit with small data.
class ShortSheetWriter : public SCA_DupExporterXls {
public:
    ShortSheetWriter(SCA_DupReporter* reporter, lxw_row_t lastRow) : SCA_DupExporterXls(reporter)
    {
        m_lastRow = lastRow;
    }
};

class DupExporterXlsTest : public DupExportTest {
protected:
    std::string Export(const char* name = "report.xlsx")
    {
        const std::string path = Out(name);
        SCA_DupExporterXls writer(&m_reporter);
        EXPECT_EQ(writer.DoExport(&m_report, path.c_str()), 1);
        return path;
    }
};

const std::string kSets = "Duplicate File Sets";
const std::string kFiles = "Duplicate Files";

TEST_F(DupExporterXlsTest, SheetsOfModesOneAndFive)
{
    AddSets(2);
    m_reporter.SetReportMode(SCA_REPORT_MODE_ORIGINALS);
    Workbook one(Export("one.xlsx"));
    ASSERT_EQ(one.ExitCode(), 0);
    EXPECT_EQ(one.Sheets(), (std::vector<std::string>{"Summary", kSets}));
    m_reporter.SetReportMode(SCA_REPORT_MODE_ALL_FILES);
    Workbook five(Export("five.xlsx"));
    EXPECT_EQ(five.Sheets(), (std::vector<std::string>{"Summary", kSets, kFiles}));

    // Summary: first row, title, headers, fields and the filter row.
    EXPECT_NE(five.At("Summary", 0, 1).value.find(" - Test Duplicates Report"), std::string::npos);
    EXPECT_EQ(five.At("Summary", 0, 3).value.rfind("Generated By: ", 0), 0u);
    EXPECT_EQ(five.At("Summary", 2, 1).value, "Test Duplicates Report");
    EXPECT_EQ(five.At("Summary", 4, 1).value, "Status");
    EXPECT_EQ(five.At("Summary", 5, 1).value, "Total Files");
    EXPECT_EQ(five.At("Summary", 5, 2).type, "str"); // field values stay texts
    EXPECT_EQ(five.At("Summary", 7, 1).value, "File Filter");
    EXPECT_EQ(five.At("Summary", 7, 2).bottom, "thin");

    // Set list: numbers with "#,##0", the last row closed by a border.
    EXPECT_EQ(five.At(kSets, 2, 1).value, "2 Duplicate File Sets:");
    EXPECT_EQ(five.At(kSets, 5, 1).value, "/data/set0/file0.bin");
    EXPECT_NE(five.At(kSets, 5, 3).type, "str"); // a number (openpyxl gives whole ones as int)
    EXPECT_EQ(five.At(kSets, 5, 3).value, "1000");
    EXPECT_EQ(five.At(kSets, 5, 3).format, "#,##0");
    EXPECT_EQ(five.At(kSets, 5, 3).bottom, "None");
    EXPECT_EQ(five.At(kSets, 6, 4).bottom, "thin");

    // Files: a date-time in its format.
    EXPECT_EQ(five.At(kFiles, 2, 1).value, "Set #1 - 2 Duplicate Files, 1000 Bytes Disk Space");
    EXPECT_EQ(five.At(kFiles, 5, 4).type, "datetime");
    EXPECT_EQ(five.At(kFiles, 5, 4).value, "2026-03-14 15:09:00");
    EXPECT_EQ(five.At(kFiles, 5, 4).format, "dd/mm/yyyy hh:mm AM/PM");
    EXPECT_EQ(five.At(kFiles, 6, 4).bottom, "thin");
}

TEST_F(DupExporterXlsTest, CategoriesWithPercentAndPie)
{
    AddSets(1);
    AddCategories({{"Documents", 3000}, {"Images", 1000}});
    Workbook book(Export());
    const int row = book.FindRow("Summary", 1, "Documents");
    ASSERT_GT(row, 0);
    EXPECT_EQ(book.At("Summary", row - 1, 4).value, "Disk Space (%)");
    EXPECT_EQ(book.At("Summary", row, 4).value, "75");
    EXPECT_EQ(book.At("Summary", row + 1, 4).value, "25");
    EXPECT_EQ(book.At("Summary", row, 4).format, "0.00");
    EXPECT_EQ(book.At("Summary", row + 1, 4).bottom, "thin");
    EXPECT_EQ(book.Charts(), std::vector<std::string>{"pie"});
}

TEST_F(DupExporterXlsTest, OneCategoryGetsNoChart)
{
    AddSets(1);
    AddCategories({{"Only", 10}});
    Workbook single(Export());
    EXPECT_GT(single.FindRow("Summary", 1, "Only"), 0);
    EXPECT_TRUE(single.Charts().empty());
}

// The files sheet holds at most the stored item limit's sets, and a sheet
// so cut says how many of all it shows; the sets sheet's title says "Top N"
// when the max set, or a search that kept only its top sets, cut the list.
TEST_F(DupExporterXlsTest, MostSetsOnTheFilesSheet)
{
    AddSets(5);
    m_reporter.SetMaxSet(2);
    m_user.SetMaxExcelLevelItems(0);
    Workbook none(Export("none.xlsx"));
    EXPECT_EQ(none.LastRow(kFiles), 0); // its first row only
    EXPECT_EQ(none.At(kSets, 2, 1).value, "Top 2 Duplicate File Sets:");
    EXPECT_EQ(none.At(kSets, 6, 4).bottom, "thin"); // the row that reaches the max set

    m_reporter.SetMaxSet(10);
    m_user.SetMaxExcelLevelItems(3);
    Workbook three(Export("three.xlsx"));
    EXPECT_GT(three.FindRow(kFiles, 1, "Set #3 - 2 Duplicate Files, 1002 Bytes Disk Space"), 0);
    EXPECT_EQ(three.FindRow(kFiles, 1, "Set #4 - 2 Duplicate Files, 1003 Bytes Disk Space"), -1);
    EXPECT_GT(three.FindRow(kFiles, 1, "Top 3 of 5 Duplicate File Sets"), 0);

    m_user.SetMaxExcelLevelItems(5);
    Workbook all(Export("all.xlsx"));
    EXPECT_GT(all.FindRow(kFiles, 1, "Set #5 - 2 Duplicate Files, 1004 Bytes Disk Space"), 0);
    EXPECT_EQ(all.FindRow(kFiles, 1, "Top 5 of 5 Duplicate File Sets"), -1);
}

// A search that kept only its top sets: the sets sheet says "Top N" of the
// sets it holds, and the files sheet how many of all the search found.
TEST_F(DupExporterXlsTest, ListTheSearchCutIsMarked)
{
    AddSets(5);
    m_report.SetDupSets(9);
    m_reporter.SetMaxSet(10);
    m_user.SetMaxExcelLevelItems(1000);
    Workbook book(Export("cut.xlsx"));
    EXPECT_EQ(book.At(kSets, 2, 1).value, "Top 5 Duplicate File Sets:");
    EXPECT_GT(book.FindRow(kFiles, 1, "Top 5 of 9 Duplicate File Sets"), 0);
}

TEST_F(DupExporterXlsTest, FilterKeepsOrdinaryFormatsBeforeSkippedSets)
{
    AddSets(4);
    int i = 0;
    for (auto& item : *m_report.GetSetList()) {
        item.element->SetFiltered(i == 0 || i == 2);
        ++i;
    }
    m_reporter.SetFilterActive(1);
    m_reporter.SetFilteredSets(2);
    Workbook book(Export());
    EXPECT_EQ(book.At(kSets, 5, 1).value, "/data/set0/file0.bin");
    EXPECT_EQ(book.At(kSets, 6, 1).value, "/data/set2/file0.bin");
    EXPECT_EQ(book.At(kSets, 6, 1).bottom, "None"); // set 3 exists but is filtered out
    EXPECT_EQ(book.At("Summary", 7, 2).value, "On");
}

TEST_F(DupExporterXlsTest, SetWithoutOriginalAndHostileNames)
{
    const SCA_UINT64 when = LocalTime(2026, 1, 2);
    SCA_DupSet* set = AddTestSet(m_report, 10,
                                 {{"/data", "=HYPERLINK(\"http://x\")", when, when, when},
                                  {"/data", "bad\xFFname\x01.txt", when, when, when},
                                  {"/data", "\xD0\xBF\xD1\x80\xD0\xB8.txt", when, when, when}});
    set->SetOriginalFile(nullptr);
    Workbook book(Export());
    ASSERT_EQ(book.ExitCode(), 0);
    EXPECT_EQ(book.At(kSets, 5, 1).value, "/data/=HYPERLINK(\"http://x\")");
    EXPECT_EQ(book.At(kSets, 5, 1).type, "str");
    for (int r = 5; r <= 7; ++r)
        EXPECT_EQ(book.At(kFiles, r, 2).value, "---");
    EXPECT_EQ(book.At(kFiles, 5, 1).type, "str");
    // A byte that is not UTF-8 and a control character, escaped: the cell
    // leads back to the file.
    EXPECT_EQ(book.At(kFiles, 6, 1).value, "/data/bad\\xffname\\x01.txt");
    EXPECT_EQ(book.At(kFiles, 7, 1).value, "/data/\xD0\xBF\xD1\x80\xD0\xB8.txt");
}

TEST_F(DupExporterXlsTest, FullSheetEndsWithOneWarning)
{
    AddSets(30);
    ReportCatcher catcher;
    const std::string path = Out("full.xlsx");
    ShortSheetWriter writer(&m_reporter, 20);
    ASSERT_EQ(writer.DoExport(&m_report, path.c_str()), 1);
    int warnings = 0;
    for (const auto& e : catcher.Entries())
        warnings += e.level == SCA_LEVEL_WARNING && e.text.find("is full at row 21") != std::string::npos;
    EXPECT_EQ(warnings, 2); // one per sheet that overflowed
    Workbook book(path);
    ASSERT_EQ(book.ExitCode(), 0);
    EXPECT_LE(book.LastRow(kSets), 20);
    EXPECT_LE(book.LastRow(kFiles), 20);
    EXPECT_EQ(book.At(kSets, 20, 1).value, "/data/set15/file0.bin");
}

TEST_F(DupExporterXlsTest, UnwritableTargetAndStopKeepWhatWasThere)
{
    AddSets(2);
    ReportCatcher catcher;
    SCA_DupExporterXls writer(&m_reporter);
    const std::string missing = Out("no-such-dir/report.xlsx");
    EXPECT_EQ(writer.DoExport(&m_report, missing.c_str()), 0);
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, "SCA_DupExporterXls::DoExport: cannot create Excel workbook file - " + missing));
    EXPECT_FALSE(fs::exists(Path("no-such-dir")));

    const fs::path old = WriteFile("report.xlsx", "old");
    AddSets(3000, 10);
    ASSERT_EQ(m_reporter.StartExport(&m_report, 9, 5, old.c_str()), 1);
    m_reporter.StopAll();
    EXPECT_EQ(m_reporter.GetProcessStatus(), SCA_STATUS_FAILED);
    EXPECT_EQ(ReadFile(old), "old");
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(Root()))
        ++entries;
    EXPECT_EQ(entries, 2u); // home and report.xlsx: no temporary left

    // And through the reporter to the end.
    ASSERT_EQ(m_reporter.StartExport(&m_report, 9, 1, old.c_str()), 1);
    while (m_reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(20);
    EXPECT_EQ(m_reporter.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(Workbook(old).Sheets(), (std::vector<std::string>{"Summary", kSets}));
}

} // namespace
