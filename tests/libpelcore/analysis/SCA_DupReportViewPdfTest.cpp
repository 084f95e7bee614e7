// The hosts, users and history documents of an analysis view, read back with
// the poppler tools.
#include "DupViewFixture.h"
#include "PdfTools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

using namespace pelmr_test;

namespace {

bool Has(const std::string& text, const std::string& what)
{
    // A plain byte search: it is case-sensitive and matches anywhere, even inside a longer word. A
    // phrase is found only if the text extraction keeps it unbroken on one line, and a check for
    // absence fails if the same letters turn up in other text.
    return text.find(what) != std::string::npos;
}

class DupReportViewPdfTest : public DupViewFixture {
protected:
    // Puts documents and page images under the fixture's root, the directory RenderAll scans.
    std::string Out(const std::string& name) const { return (Root() / name).string(); }

    // Every page renders; the number of pages.
    int RenderAll(const std::string& pdf)
    {
        std::string out;
        // "page" is the prefix from which pdftoppm builds its file names, one PNG for each page.
        // The low resolution of 30 dpi keeps this quick, as the images are only counted and
        // checked for size.
        EXPECT_EQ(RunTool({"pdftoppm", "-png", "-r", "30", pdf, Out("page")}, &out), 0);
        int pages = PdfPageCount(pdf);
        // Counts the non-empty images whose names start with "page". Call this once per test:
        // images left by an earlier, longer document would be counted again and break the
        // comparison with the page count.
        int pngs = 0;
        for (const auto& e : fs::directory_iterator(Root()))
            if (e.path().filename().string().rfind("page", 0) == 0 && e.path().extension() == ".png" &&
                fs::file_size(e.path()) > 0)
                ++pngs;
        EXPECT_EQ(pngs, pages);
        return pages;
    }
};

TEST_F(DupReportViewPdfTest, HostsDocumentListsHostsWithDuplicates)
{
    // A hex escape in C++ takes in all the hex digits that follow it, so the letter after each
    // escape here must not be 0-9 or a-f. 3 << 20 is 3145728 bytes, expected below as "3.00 MB".
    Save({"srv-\xC3\xA9t\xC3\xA9", "s", "daily", 3, 3 << 20});
    // Characters with a meaning in markup must reach the page as they stand.
    Save({"<&>", "s", "daily", 1, 1 << 20});
    Save({"idle", "s", "daily", 0, 0});
    // The byte 0xff cannot occur in UTF-8. The document is expected to show U+FFFD, the bytes EF
    // BF BD, in its place and to keep the rest of the name.
    Save({"bad\xffname", "s", "daily", 2, 2 << 20});
    // A noncharacter, which cairo refuses to draw: the host is drawn
    // escaped, and the charts after it are still there.
    Save({"odd\xEF\xBF\xBEhost", "s", "daily", 4, 4 << 20});
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HOSTS);
    const std::string pdf = Out("hosts.pdf");
    ASSERT_EQ(view->SaveHostsReport(m_product.get(), m_user.get(), pdf.c_str()), 1);

    const std::string info = PdfInfo(pdf);
    // The run of spaces is pdfinfo's column padding and is part of the match.
    EXPECT_TRUE(Has(info, "Title:           Duplicate Files Per Host")) << info;
    EXPECT_TRUE(Has(info, "Keywords:        Duplicate Files, Duplicate Files Finder, Duplicate Files Cleaner"));
    for (const PdfFont& f : PdfFonts(pdf))
        EXPECT_TRUE(f.embedded) << f.name;
    const std::string text = PdfText(pdf);
    for (const char* word : {"Hosts Analysis Report", "Host Name", "Duplicates", "Disk Space", "srv-\xC3\xA9t\xC3\xA9",
                             "<&>", "bad\xEF\xBF\xBDname", "odd\\ufffehost", "3.00 MB", "1.00 MB",
                             "Duplicate Disk Space Per Host", "Duplicate Files Per Host"})
        EXPECT_TRUE(Has(text, word)) << word << "\n" << text;
    // The host without duplicates has no row and no slice.
    EXPECT_FALSE(Has(text, "idle")) << text;
    EXPECT_GE(RenderAll(pdf), 1);
}

TEST_F(DupReportViewPdfTest, UsersDocumentListsSelectedUsers)
{
    // Each inner entry is a user's name, files and bytes. The user with zero files must not appear
    // in the document.
    Save({"h", "s", "daily", 3, 3000, {{"alice", 2, 2000}, {"b\xC3\xB6rje", 1, 1000}, {"nobody-here", 0, 0}}});
    // Same host as above but another input signature; users of both reports are expected, so
    // neither report may displace the other. "4.00 KB" comes from this user's 4096 bytes, not from
    // the report's 4000.
    Save({"h", "s2", "daily", 4, 4000, {{"<&>", 4, 4096}}});
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_USERS);
    const std::string pdf = Out("users.pdf");
    ASSERT_EQ(view->SaveUsersReport(m_product.get(), m_user.get(), pdf.c_str()), 1);
    EXPECT_TRUE(Has(PdfInfo(pdf), "Title:           Duplicate Files Per User"));
    const std::string text = PdfText(pdf);
    for (const char* word : {"Users Analysis Report", "User Name", "alice", "b\xC3\xB6rje", "<&>", "4.00 KB",
                             "Duplicate Disk Space Per User", "Duplicate Files Per User"})
        EXPECT_TRUE(Has(text, word)) << word << "\n" << text;
    EXPECT_FALSE(Has(text, "nobody-here"));
    EXPECT_GE(RenderAll(pdf), 1);
}

TEST_F(DupReportViewPdfTest, NoHostSelectedGivesNoTable)
{
    Save({"h1", "s", "daily", 3, 3000});
    Save({"h2", "s", "daily", 3, 3000});
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HOSTS);
    // The selection is changed after the analysis, so the document has to follow the flags as they
    // are when it is saved. The chart headings stay even with nothing to draw.
    for (auto& item : *view->GetHosts())
        item.element->SetSelected(0);
    const std::string pdf = Out("none.pdf");
    ASSERT_EQ(view->SaveHostsReport(m_product.get(), m_user.get(), pdf.c_str()), 1);
    const std::string text = PdfText(pdf);
    EXPECT_FALSE(Has(text, "Host Name"));
    EXPECT_FALSE(Has(text, "h1"));
    EXPECT_TRUE(Has(text, "Duplicate Disk Space Per Host"));
}

TEST_F(DupReportViewPdfTest, ThreeHundredHostsRunOverPages)
{
    // The view is filled directly: the table is what is looked at here.
    SCA_DupReportView view(nullptr, 0);
    for (SCA_ULONG i = 0; i < 300; ++i) {
        auto* info = new SCA_DupReportInfo();
        info->SetReportId(i);
        char host[32];
        // Three padded digits keep every name the same length, so none is part of another. Without
        // padding, a search for host-1 would also succeed on host-10.
        std::snprintf(host, sizeof(host), "host-%03u", i);
        info->SetHostName(host);
        info->SetInputSignature("s");
        info->SetLabel("l");
        // Starts at 1, since a host without duplicates gets no row and would be missing from the
        // text.
        info->SetDupFiles(i + 1);
        info->SetDiskSpace((i + 1) * 1024ull);
        view.GetReports()->AddItemToTail(info, i);
    }
    ASSERT_EQ(view.AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_HOSTS), 1);
    const std::string pdf = Out("many.pdf");
    ASSERT_EQ(view.SaveHostsReport(m_product.get(), m_user.get(), pdf.c_str()), 1);
    const std::string text = PdfText(pdf);
    for (SCA_ULONG i = 0; i < 300; ++i) {
        char host[32];
        std::snprintf(host, sizeof(host), "host-%03u", i);
        EXPECT_TRUE(Has(text, host)) << host;
    }
    EXPECT_GT(RenderAll(pdf), 2);
}

TEST_F(DupReportViewPdfTest, UnwritablePathLeavesNoFile)
{
    Save({"h1", "s", "daily", 3, 3000});
    // Same host, signature and label as the report above, so both belong to one history.
    Save({"h1", "s", "daily", 3, 3000});
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HISTORY);
    const std::string pdf = Out("missing-dir/x.pdf");
    // Must exist before the failing saves, whose messages it collects.
    ReportCatcher catcher;
    EXPECT_EQ(view->SaveHostsReport(m_product.get(), m_user.get(), pdf.c_str()), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportView::SaveHostsReport: Cannot save PDF document - " + pdf));
    EXPECT_EQ(view->SaveHistoryReport(m_product.get(), m_user.get(), 0, pdf.c_str()), 0);
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportView::SaveHistoryReport: Cannot save PDF document - " + pdf));
    // A failed save must not create the missing directory either.
    EXPECT_FALSE(fs::exists(Root() / "missing-dir"));
}

TEST_F(DupReportViewPdfTest, HistoryDocumentDrawsBothLineCharts)
{
    const SCA_UINT64 mb = 1048576;
    // The smallest and largest values are not the first and last, so the extremes cannot be
    // mistaken for the end points. The average is (4 + 30 + 12) / 3 = 15.33, shown as "15 MB".
    SCA_UINT64 spaces[] = {4 * mb, 30 * mb, 12 * mb};
    for (int i = 0; i < 3; ++i) {
        TestReport t{"srv", "s", "night", static_cast<SCA_ULONG>(100 + i), spaces[i]};
        // Dates and times rise together, from 2025/05/01 01:00:00 to 2025/05/03 01:02:00, which
        // gives the expected "From:" and "To:" values.
        t.date = "2025/05/0" + std::to_string(i + 1);
        t.time = "01:0" + std::to_string(i) + ":00";
        Save(t);
    }
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HISTORY);
    const std::string pdf = Out("history.pdf");
    ASSERT_EQ(view->SaveHistoryReport(m_product.get(), m_user.get(), 0, pdf.c_str()), 1);
    EXPECT_TRUE(Has(PdfInfo(pdf), "Title:           Duplicate Files History"));
    const std::string text = PdfText(pdf);
    for (const char* word :
         {"History Analysis Report", "Duplicate Disk Space History - srv - night",
          "Number of Duplicates History - srv - night", "Minimum:", "4 MB", "Maximum:", "30 MB", "Average:", "15 MB",
          "From:", "01:00:00", "To:", "01:02:00", "Date:", "2025/05/01", "2025/05/03", "100 Files", "102 Files",
          // The space axis runs from 4 - 10, held at 0, to 30 + 10.
          "0 MB", "40 MB"})
        EXPECT_TRUE(Has(text, word)) << word << "\n" << text;
    EXPECT_FALSE(Has(text, "Left Out")) << text;
    EXPECT_GE(RenderAll(pdf), 1);

    // No selected chart: the document is saved without charts.
    for (auto& item : *view->GetHistoryCharts())
        item.element->SetSelected(0);
    // Created after the first save, so the message checked below can only come from the save
    // without charts. That save reports an error yet still returns 1.
    ReportCatcher catcher;
    ASSERT_EQ(view->SaveHistoryReport(m_product.get(), m_user.get(), 0, Out("empty.pdf").c_str()), 1);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportView::AddHistoryLineChart: Cannot build chart data."));
    EXPECT_FALSE(Has(PdfText(Out("empty.pdf")), "Minimum:"));
}

// Newer searches of the chart's input that the history leaves out are
// named under the charts, each kind with its reason and count.
TEST_F(DupReportViewPdfTest, HistoryDocumentNamesTheNewerReportsItLeavesOut)
{
    for (SCA_ULONG i = 1; i <= 5; ++i) {
        TestReport t{"srv", "s", "night", 100 + i, i * 1048576};
        // Rising times make reports 3 to 5 newer than report 2, the last one that completed
        // cleanly.
        t.absTime = i;
        // Reports 1 and 2 completed, 3 and 4 completed with errors, and 5 was cancelled, so both
        // reasons for leaving a report out occur.
        t.processStatus = i <= 2 ? SCA_STATUS_COMPLETED : (i == 5 ? SCA_STATUS_CANCELED : SCA_STATUS_COMPLETED_ERRORS);
        Save(t);
    }
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HISTORY);
    const std::string pdf = Out("history-left-out.pdf");
    ASSERT_EQ(view->SaveHistoryReport(m_product.get(), m_user.get(), 0, pdf.c_str()), 1);
    const std::string text = PdfText(pdf);
    for (const char* word : {"Newer Reports Left Out of the History", "Search", "Reports",
                             "Completed with errors (some input could not be read)", "Stopped before the end"})
        EXPECT_TRUE(Has(text, word)) << word << "\n" << text;
    EXPECT_GE(RenderAll(pdf), 1);
}

} // namespace
