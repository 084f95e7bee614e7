// The full-report PDF writer, read back with the poppler tools.
#include "DupExportFixture.h"
#include "PdfTools.h"

#include "SCA_DupExporterPdf.h"
#include "SCA_StringList.h"
#include "SCA_Sync.h"

#include <gtest/gtest.h>

using namespace pelmr_test;

namespace {

// Runs the fixture's m_report through the PDF writer and checks the file by what outside tools
// read from it: text, document info, fonts, page count and word positions. A test first adds sets
// and sets up m_reporter, since the writer takes its limit, mode and filter state from there, and
// only then exports. Most tests call the writer directly through Export; the last two also go
// through StartExport, which works in the background and is followed by its process status.
class DupExporterPdfTest : public DupExportTest {
protected:
    // A failed export is recorded but does not end the test, and the path is returned either way.
    // A second export in one test overwrites the first unless it gets a name of its own.
    std::string Export(const char* name = "report.pdf")
    {
        const std::string pdf = Out(name);
        SCA_DupExporterPdf writer(&m_reporter);
        EXPECT_EQ(writer.DoExport(&m_report, pdf.c_str()), 1);
        return pdf;
    }

    static bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
};

TEST_F(DupExporterPdfTest, FinishedSearchGetsTheStatusFrame)
{
    AddSets(3);
    MarkFinished("");
    const std::string pdf = Export();
    const std::string text = PdfText(pdf);
    // Sets are numbered from 0, so a path in set2 shows that the last of the three was written.
    for (const char* word : {"Test Duplicates Report", "Start Time:", "Stop Time:", "Command:", "Nightly Search",
                             "Report Label:", "Label Of Report", "Input Dirs:", "Duplicate Space:", "00:05:00.000",
                             "1234 Files/Sec", "Host Name:", "host1", "3 Duplicate File Sets", "Original File",
                             "Size (%)", "2 Duplicate Files, ", "Last Modified", "/data/set2/file1.bin"})
        EXPECT_TRUE(Has(text, word)) << word;
    // With an empty ID the frame shows the label and has no ID row. The frame also replaces the
    // property table.
    EXPECT_FALSE(Has(text, "Report ID:"));
    EXPECT_FALSE(Has(text, "Property"));
    // pdfinfo pads its field names to a column, so the spaces are part of the match. For the
    // author only the field is checked, not its value.
    const std::string info = PdfInfo(pdf);
    EXPECT_TRUE(Has(info, "Title:           Test Duplicates Report")) << info;
    EXPECT_TRUE(Has(info, "Keywords:        Duplicate Files, Duplicate Files Finder, Duplicate Files Cleaner"));
    EXPECT_TRUE(Has(info, "Author:          ")) << info;
    for (const PdfFont& f : PdfFonts(pdf))
        EXPECT_TRUE(f.embedded && f.subset) << f.name;

    // With an ID set, the ID row takes the place of the label row.
    MarkFinished("GID-42");
    const std::string withId = PdfText(Export("id.pdf"));
    EXPECT_TRUE(Has(withId, "Report ID:") && Has(withId, "GID-42"));
    EXPECT_FALSE(Has(withId, "Report Label:"));
}

TEST_F(DupExporterPdfTest, ReportWithoutTimesGetsThePropertyTable)
{
    AddSets(1);
    // MarkFinished is not called, so the report has no times; this switch is what the "Off" beside
    // "File Filter" comes from.
    m_reporter.SetFilterActive(0);
    const std::string text = PdfText(Export());
    for (const char* word : {"Property", "Value", "Total Files", "123", "File Filter", "Off"})
        EXPECT_TRUE(Has(text, word)) << word;
    EXPECT_FALSE(Has(text, "Start Time:"));
    // One set: no "Top", no plural.
    EXPECT_TRUE(Has(text, "1 Duplicate File Set\n") || Has(text, "1 Duplicate File Set ")) << text;
    // The singular is the beginning of the plural, so the check above needs the character after
    // it, and this one rules the plural out.
    EXPECT_FALSE(Has(text, "1 Duplicate File Sets"));
}

TEST_F(DupExporterPdfTest, TopSetsAndModeOneWithoutSetTables)
{
    AddSets(5);
    // Three of five sets are kept, set0 to set2: set2 must appear and set3 is the first one cut.
    m_reporter.SetMaxSet(3);
    m_reporter.SetReportMode(SCA_REPORT_MODE_ORIGINALS);
    const std::string text = PdfText(Export());
    EXPECT_TRUE(Has(text, "Top 3 Duplicate File Sets"));
    EXPECT_TRUE(Has(text, "/data/set2/file0.bin"));
    EXPECT_FALSE(Has(text, "/data/set3/"));
    EXPECT_FALSE(Has(text, "Duplicate Files, ")); // no per-set tables
    EXPECT_FALSE(Has(text, "Last Modified"));
    // Without set tables the progress stays at 0; the full export of a thousand sets below ends at
    // 100.
    EXPECT_EQ(m_reporter.GetProgress(), 0u);
}

TEST_F(DupExporterPdfTest, CategoryPie)
{
    AddSets(2);
    // Documents take 3000 of 4000 in total, hence 75.00 %.
    AddCategories({{"Documents", 3000}, {"Images", 1000}});
    std::string text = PdfText(Export());
    EXPECT_TRUE(Has(text, "Duplicate Disk Space Per File Type"));
    EXPECT_TRUE(Has(text, "Documents") && Has(text, "75.00 %"));

    // Categories without disk space: a pie without values, and the export goes on.
    m_categories[0].diskSpace = 0;
    // The total is now 0, so no share can be worked out. The entries are changed in place, and the
    // next export sees them without another AddCategories.
    m_categories[1].diskSpace = 0;
    text = PdfText(Export("zero.pdf"));
    EXPECT_TRUE(Has(text, "Duplicate Disk Space Per File Type") && Has(text, "No data"));
    EXPECT_FALSE(Has(text, "Documents"));
    EXPECT_TRUE(Has(text, "2 Duplicate File Sets"));
}

TEST_F(DupExporterPdfTest, NamesOfEveryScript)
{
    const SCA_UINT64 when = LocalTime(2026, 1, 2);
    AddTestSet(m_report, 10,
               {{"/data/caf\xC3\xA9", "r\xC3\xA9sum\xC3\xA9.txt", when, when, when},
                {"/data/\xCE\xB5\xCE\xBB", "\xCE\xB1\xCE\xB2\xCE\xB3.txt", when, when, when},
                {"/data/\xD0\xB4\xD0\xB0", "\xD0\xBF\xD1\x80\xD0\xB8.txt", when, when, when},
                {"/data/bad", "x\xFFy.txt", when, when, when},
                {"/data/bad", "tab\there.txt", when, when, when},
                {"/data/bad", "rtl\xE2\x80\xAEtxt.exe", when, when, when}});
    m_report.SetReportTitle("title \xE2\x80\x8F mark");
    const std::string text = PdfText(Export());
    // A byte that is not UTF-8, a tab and a direction mark are shown
    // escaped: a mark would have the name drawn in another order.
    for (const char* word : {"r\xC3\xA9sum\xC3\xA9.txt", "\xCE\xB1\xCE\xB2\xCE\xB3.txt", "\xD0\xBF\xD1\x80\xD0\xB8.txt",
                             "x\\xffy.txt", "tab\\there.txt", "rtl\\u202etxt.exe", "title \\u200f mark"})
        EXPECT_TRUE(Has(text, word)) << word;
    // The loop would also pass if the raw mark stood in the text beside its escaped form.
    EXPECT_FALSE(Has(text, "\xE2\x80\xAE"));
}

TEST_F(DupExporterPdfTest, ThousandSetsMakeManyPagesWithRepeatedHeaders)
{
    AddSets(1000, 10);
    const std::string pdf = Export();
    const int pages = PdfPageCount(pdf);
    // More than 100 pages makes the three pages picked next distinct and ensures that pages 2 to 4
    // exist, so the test ends here otherwise.
    ASSERT_GT(pages, 100);
    for (int p : {2, pages / 2, pages}) {
        const std::string text = PdfText(pdf, p, p);
        EXPECT_TRUE(Has(text, "Test Duplicates Report")) << p;
        EXPECT_TRUE(Has(text, "https://")) << p;
        EXPECT_TRUE(Has(text, "File Name") || Has(text, "Original File")) << p;
    }
    // The set table continues over pages with its header row on each.
    for (int p = 2; p <= 4; ++p)
        EXPECT_TRUE(Has(PdfText(pdf, p, p), "Original File")) << p;
    EXPECT_EQ(m_reporter.GetProgress(), 100u);
    std::string out;
    // Rendering shows that the pages can be drawn, not just read as text. Each call covers a
    // single page, and pdftoppm adds the page number and ".png" to the given prefix, so the files
    // are counted by extension.
    ASSERT_EQ(RunTool({"pdftoppm", "-png", "-r", "40", "-f", "1", "-l", "1", pdf, Out("first")}, &out), 0);
    ASSERT_EQ(RunTool({"pdftoppm", "-png", "-r", "40", "-f", std::to_string(pages), "-l", std::to_string(pages), pdf,
                       Out("last")},
                      &out),
              0);
    int pngs = 0;
    for (auto& e : fs::directory_iterator(Root()))
        pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, 2);
    // No word may come closer than 30 to the left or right edge of its own page. The first one
    // that does ends the test, which avoids a failure for each word of a long document.
    for (const PdfWord& w : PdfWords(pdf)) {
        ASSERT_GE(w.xMin, 30.0) << w.text;
        ASSERT_LE(w.xMax, w.pageWidth - 30.0) << w.text;
    }
}

TEST_F(DupExporterPdfTest, UnwritableTargetKeepsWhatWasThere)
{
    AddSets(2);
    ReportCatcher catcher;
    SCA_DupExporterPdf writer(&m_reporter);
    const std::string missing = Out("no-such-dir/report.pdf");
    EXPECT_EQ(writer.DoExport(&m_report, missing.c_str()), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::DoExport: Cannot save PDF document - " + missing));
    EXPECT_FALSE(fs::exists(Path("no-such-dir")));

    // A stopped export leaves the old file alone.
    const fs::path old = WriteFile("report.pdf", "old");
    // The report has to be large enough for the export to be still at work when StopAll is called.
    // The status is read without waiting, so StopAll must not return before the export has ended.
    AddSets(1000, 10);
    ASSERT_EQ(m_reporter.StartExport(&m_report, 6, 5, old.c_str()), 1);
    m_reporter.StopAll();
    EXPECT_EQ(m_reporter.GetProcessStatus(), SCA_STATUS_FAILED);
    EXPECT_EQ(ReadFile(old), "old");
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(Root()))
        ++entries;
    EXPECT_EQ(entries, 2u); // home and report.pdf: no temporary left
}

TEST_F(DupExporterPdfTest, ThroughTheReporter)
{
    AddSets(4);
    const std::string pdf = Out("via-reporter.pdf");
    // The 6 selects the PDF format, and StartExport returns before the file is complete, so the
    // status is polled before reading it.
    ASSERT_EQ(m_reporter.StartExport(&m_report, 6, 5, pdf.c_str()), 1);
    while (m_reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(20);
    EXPECT_EQ(m_reporter.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_TRUE(Has(PdfText(pdf), "4 Duplicate File Sets"));

    // A PDF has no line form.
    SCA_StringList lines;
    ReportCatcher catcher;
    // The start itself succeeds; the refusal comes only later, through the status and the message.
    // Polling to the end also keeps the list and the catcher alive while the export may use them.
    ASSERT_EQ(m_reporter.StartExport(&m_report, 6, 5, &lines), 1);
    while (m_reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(20);
    EXPECT_EQ(m_reporter.GetProcessStatus(), SCA_STATUS_FAILED);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReporter::DoProcessFull: invalid report format - 6"));
}

} // namespace
