// The PDF layer, read back through the poppler tools: metadata, embedded
// fonts, text, word positions and page breaks.
#include "PdfTools.h"
#include "TestSandbox.h"

#include "SCA_PdfDocument.h"
#include "SCA_PdfLineChart.h"
#include "SCA_PdfPieChart.h"
#include "SCA_PdfStatusFrame.h"
#include "SCA_PdfTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace pelmr_test;

namespace {

// A4 is 210 mm wide, and 210 / 25.4 * 72 gives 595.276 points. The status frame test takes half of
// it, 297.638, as the middle of the page.
constexpr double kPageWidth = 595.276;

// Tests build a document through the library, save it to m_pdf and judge only what the PDF tools
// read back. The helpers use ASSERT macros, which return from the helper alone: after a failure
// inside InitDocument or AddTable the calling test still goes on with its next line.
class PdfDocumentTest : public Sandbox {
protected:
    void SetUp() override
    {
        // The base fixture is set up first because Path below belongs to it.
        Sandbox::SetUp();
        m_pdf = Path("out.pdf").string();
    }

    // A document with its page texts set and initialised with two fonts.
    void InitDocument(SCA_PdfDocument& doc, const char* font = "Arial", const char* caption = "Tahoma")
    {
        doc.SetHeaderLeft("Header Left Text");
        doc.SetHeaderRight("2026-12-12");
        doc.SetFooterLeft("Footer Left Text");
        doc.SetFooterRight("https://example.org");
        // Calls of this layer report success as 1 and refusal as 0, so the tests compare the
        // number itself and don't rely on exceptions.
        ASSERT_EQ(doc.Init(0, "Doc Title", "Doc Author", "Key One, Key Two", font, caption), 1);
    }

    // A table of rows; every row's first cell is "row<N>".
    static void AddTable(SCA_PdfDocument& doc, const char* title, int rows,
                         std::vector<std::pair<SCA_ULONG, const char*>> columns = {
                             {0, "Original File"}, {80, "Duplicates"}, {80, "Size"}, {80, "Size (%)"}})
    {
        // The table is local to the helper, so it is closed and destroyed before the caller saves.
        // The document must keep what was drawn without needing the table object any more.
        SCA_PdfTable table(&doc, title, 1);
        ASSERT_EQ(table.OpenHeader(18), 1);
        for (auto& [width, caption] : columns)
            ASSERT_EQ(table.AddColumn(width, caption), 1);
        ASSERT_EQ(table.CloseHeader(), 1);
        for (int r = 0; r < rows; ++r) {
            ASSERT_EQ(table.OpenRow(), 1);
            ASSERT_EQ(table.AddDataString("row%d", r), 1);
            // Fills the columns between the first and the last. With the four default columns c is
            // 1 and 2, and the last column is left for the progress cell. Writing c + 1 < size,
            // not c < size - 1, keeps the unsigned count from wrapping when there are no columns.
            for (std::size_t c = 1; c + 1 < columns.size(); ++c)
                ASSERT_EQ(table.AddDataText("cell"), 1);
            // A one-column table has its only cell filled by the "row" text already. A progress
            // cell would be one cell too many, and the table refuses that.
            if (columns.size() > 1) {
                // The value isn't held to 100: row 10 gives 100, row 11 gives 110 and row 199
                // gives 1990. The call has to accept these as well.
                ASSERT_EQ(table.AddDataProgress(68, r * 10.0), 1);
            }
            ASSERT_EQ(table.CloseRow(), 1);
        }
        ASSERT_EQ(table.Close(), 1);
    }

    // Every word lies inside its page's text frame.
    static void ExpectWordsInsidePage(const std::vector<PdfWord>& words)
    {
        // Without this check a PDF with no readable words would pass, since the loop below would
        // have nothing to look at.
        ASSERT_FALSE(words.empty());
        for (const PdfWord& w : words) {
            // The limit of 30 leaves 6 points of slack outside the frame that starts at 36. On the
            // right an A4 page allows up to 565.276, against a frame end of 559.276. Vertically
            // only the page itself is the limit, because header and footer words are in the list
            // too.
            EXPECT_GE(w.xMin, 30.0) << w.text;
            EXPECT_LE(w.xMax, w.pageWidth - 30.0) << w.text;
            EXPECT_GE(w.yMin, 0.0) << w.text;
            EXPECT_LE(w.yMax, w.pageHeight) << w.text;
        }
    }

    // Returns the first match in list order, with page 0 standing for any page, or nullptr if
    // there is none. The whole word must be equal, so a caption such as "Search Status" can only
    // be found by one of its words. The pointer leads into the caller's vector and is valid only
    // while that vector lives unchanged.
    static const PdfWord* FindWord(const std::vector<PdfWord>& words, const std::string& text, int page = 0)
    {
        for (const PdfWord& w : words)
            if (w.text == text && (page == 0 || w.page == page))
                return &w;
        return nullptr;
    }

    std::string m_pdf;
};

TEST_F(PdfDocumentTest, MetadataAndEmbeddedSubsetFonts)
{
    SCA_PdfDocument doc;
    InitDocument(doc);
    AddTable(doc, "First Table", 3);
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);

    const std::string info = PdfInfo(m_pdf);
    // The run of spaces after the label is pdfinfo's own column layout and part of the match; a
    // tool that pads differently would fail here with a correct PDF.
    EXPECT_NE(info.find("Title:           Doc Title"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Doc Author"), std::string::npos) << info;
    EXPECT_NE(info.find("Keywords:        Key One, Key Two"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    const std::vector<PdfFont> fonts = PdfFonts(m_pdf);
    // An empty list would make the loop below pass without having checked a font.
    ASSERT_FALSE(fonts.empty());
    for (const PdfFont& f : fonts) {
        EXPECT_TRUE(f.embedded) << f.name;
        EXPECT_TRUE(f.subset) << f.name;
    }
    const std::string text = PdfText(m_pdf);
    // "row2" is the last of the three rows, so finding it shows that the table was written to its
    // end.
    for (const char* word : {"First Table", "Original File", "row2", "Header Left Text", "2026-12-12",
                             "Footer Left Text", "https://example.org"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
}

TEST_F(PdfDocumentTest, NothingReachesTheDiskBeforeSave)
{
    SCA_PdfDocument doc;
    InitDocument(doc);
    AddTable(doc, "T", 5);
    // Leaving a page that has content gives the document a finished page, which must stay in
    // memory just like the open one.
    ASSERT_EQ(doc.AddPage(), 1);
    EXPECT_TRUE(fs::is_empty(Root() / "home"));
    EXPECT_FALSE(fs::exists(m_pdf));
    // Counting what lies directly under the root also catches a temporary file of any name, which
    // the check for m_pdf alone would miss.
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(Root()))
        ++entries;
    EXPECT_EQ(entries, 1u); // the data root only
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);
    EXPECT_TRUE(fs::exists(m_pdf));
}

TEST_F(PdfDocumentTest, LongTableBreaksPagesAndRepeatsHeaderRow)
{
    SCA_PdfDocument doc;
    InitDocument(doc);
    AddTable(doc, "Long Table", 200);
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);

    const int pages = PdfPageCount(m_pdf);
    ASSERT_GE(pages, 4);
    // The document's own count has to agree with the one the tool reads from the file.
    EXPECT_EQ(doc.GetTotalPageCount(), static_cast<SCA_ULONG>(pages));
    for (int p = 1; p <= pages; ++p) {
        // First and last page are the same number, so the text is that of one page, and a header
        // row found on another page can't satisfy the check.
        const std::string text = PdfText(m_pdf, p, p);
        EXPECT_NE(text.find("Original File"), std::string::npos) << "page " << p;
        EXPECT_NE(text.find("Header Left Text"), std::string::npos) << "page " << p;
        EXPECT_NE(text.find("Footer Left Text"), std::string::npos) << "page " << p;
    }
    // Every row is there once, in order.
    const std::string all = PdfText(m_pdf);
    std::size_t pos = 0;
    for (int r = 0; r < 200; ++r) {
        // The blank after the number keeps "row1" from matching inside "row10". The search resumes
        // at the previous hit, so a row that stands before its predecessor isn't found and the
        // order is checked along with the presence.
        pos = all.find("row" + std::to_string(r) + " ", pos);
        ASSERT_NE(pos, std::string::npos) << r;
    }
    ExpectWordsInsidePage(PdfWords(m_pdf));
}

TEST_F(PdfDocumentTest, AddPageStartsANewPageOnlyAfterContent)
{
    SCA_PdfDocument doc;
    InitDocument(doc);
    ASSERT_EQ(doc.AddPage(), 1); // on an empty page: nothing
    AddTable(doc, "One", 1);
    ASSERT_EQ(doc.AddPage(), 1);
    AddTable(doc, "Two", 1);
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);
    // The first AddPage adds nothing, "One" goes on page 1, the second AddPage opens page 2 for
    // "Two". Had the call on the empty page counted, there would be three pages.
    ASSERT_EQ(PdfPageCount(m_pdf), 2);
    EXPECT_NE(PdfText(m_pdf, 2, 2).find("Two"), std::string::npos);
}

// One set of column widths and the place where one header caption must land. The caption has to be
// a single word without blanks, as it is looked up by FindWord.
struct WidthCase {
    const char* name;
    // Width in points and caption, from left to right. A width of 0 marks a column that takes what
    // the others leave.
    std::vector<std::pair<SCA_ULONG, const char*>> columns;
    // Header word whose left edge is checked, and where it should be.
    const char* word;
    // Points from the left page edge, including the 4 points of cell padding. For the first case
    // the two fixed columns take the last 160 points of the frame, so "Count" starts at 559.276 -
    // 160 + 4 = 403.276. With fixed widths of 100 and 240, "Value" starts at 36 + 100 + 4 = 140
    // and nothing is stretched.
    double expectedLeft;
};

// The parameter interface is mixed in beside the fixture, because PdfDocumentTest derives from
// Sandbox and brings no parameter of its own.
class PdfColumnWidthTest : public PdfDocumentTest, public testing::WithParamInterface<WidthCase> {};

TEST_P(PdfColumnWidthTest, ColumnsFitThePage)
{
    const WidthCase& c = GetParam();
    SCA_PdfDocument doc;
    InitDocument(doc);
    AddTable(doc, "Widths", 3, c.columns);
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);
    const std::vector<PdfWord> words = PdfWords(m_pdf);
    ExpectWordsInsidePage(words);
    const PdfWord* w = FindWord(words, c.word);
    ASSERT_NE(w, nullptr) << c.word;
    // Three points of tolerance absorb the space between a glyph's box and the cell's text start,
    // yet are less than the padding, so text placed without its padding would fail.
    EXPECT_NEAR(w->xMin, c.expectedLeft, 3.0);
}

// The text frame runs from 36 to 559.276 points; cells have 4 points of
// padding.
INSTANTIATE_TEST_SUITE_P(
    Layer, PdfColumnWidthTest,
    testing::Values(
        WidthCase{"ZeroWidthTakesTheRest", {{0, "Name"}, {80, "Count"}, {80, "Last"}}, "Count", 559.276 - 160 + 4},
        WidthCase{"FixedWidthsKept", {{100, "Property"}, {240, "Value"}}, "Value", 36 + 100 + 4},
        WidthCase{"OverWideScaledDown",
                  {{400, "Alpha"}, {300, "Beta"}, {346.276, "Gamma"}},
                  "Gamma",
                  36 + 523.276 * 700 / 1046.276 + 4},
        WidthCase{"OverWideWithZeroWidth",
                  {{0, "Flex"}, {400, "Wide"}, {400, "Last"}},
                  "Last",
                  36 + 60 + 400 * (523.276 - 60) / 800 + 4}),
    [](const testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

TEST_F(PdfDocumentTest, LongPathIsShortenedInTheMiddleKeepingTheFileName)
{
    std::string path;
    // Each part carries the length reached so far, so no two are alike: the first is
    // "/directory-level-0", the second "/directory-level-18". Later numbers don't begin with 0, so
    // finding the first name proves that the start of the path was kept.
    while (path.size() < 4000)
        path += "/directory-level-" + std::to_string(path.size());
    path += "/keep-this-name.dat";
    SCA_PdfDocument doc;
    InitDocument(doc);
    {
        // The block ends the table's life before the document is saved.
        SCA_PdfTable table(&doc, "Paths", 1);
        ASSERT_EQ(table.OpenHeader(18), 1);
        ASSERT_EQ(table.AddColumn(0, "File Name"), 1);
        ASSERT_EQ(table.AddColumn(80, "Size"), 1);
        ASSERT_EQ(table.CloseHeader(), 1);
        ASSERT_EQ(table.OpenRow(), 1);
        ASSERT_EQ(table.AddDataText(path.c_str()), 1);
        ASSERT_EQ(table.AddDataText("SIZECELL"), 1);
        ASSERT_EQ(table.CloseRow(), 1);
        ASSERT_EQ(table.Close(), 1);
    }
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);
    const std::string text = PdfText(m_pdf);
    EXPECT_NE(text.find("keep-this-name.dat"), std::string::npos);
    EXPECT_NE(text.find("/directory-level-0"), std::string::npos);
    // The cell shows the start of the path, an ellipsis and the file name;
    // the text left out stays behind the ellipsis for search and copy.
    const std::vector<PdfWord> words = PdfWords(m_pdf);
    // The neighbour cell marks where the path's column must end: its text begins 4 points, the
    // padding, to the right of the column border.
    const PdfWord* size = FindWord(words, "SIZECELL");
    ASSERT_NE(size, nullptr);
    for (const PdfWord& w : words) {
        // Words from the part left out of the drawing count too if they carry one of these names;
        // none may reach into the next column.
        if (w.text.find("directory-level") != std::string::npos || w.text.find("keep-this-name") != std::string::npos) {
            EXPECT_LT(w.xMax, size->xMin - 4) << w.text;
        }
    }
}

TEST_F(PdfDocumentTest, TextsOfEveryScriptAndBadBytes)
{
    SCA_PdfDocument doc;
    // A family that doesn't exist and an empty caption family must not make Init fail; the
    // document has to settle on some font and be able to name it.
    InitDocument(doc, "NoSuchFontFamilyAnywhere", "");
    EXPECT_STRNE(doc.GetDefaultFontFamily(), "");
    {
        // The control character after the title must not spoil the text before it, which is looked
        // up below.
        SCA_PdfTable table(&doc, "Scripts\x01", 1);
        ASSERT_EQ(table.OpenHeader(18), 1);
        ASSERT_EQ(table.AddColumn(0, "Name"), 1);
        ASSERT_EQ(table.CloseHeader(), 1);
        // The names cover accented Latin, Greek, Cyrillic, a byte that can't occur in UTF-8,
        // control characters and a private-use character. When adding one, mind that a hex escape
        // swallows every hex digit after it: "\xFFname" works because n is not one, while a letter
        // from a to f would be taken into the escape.
        for (const char* name : {"/data/caf\xC3\xA9-r\xC3\xA9sum\xC3\xA9.txt", "/data/\xCE\xB1\xCE\xB2\xCE\xB3.txt",
                                 "/data/\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt", "/data/bad\xFFname.txt",
                                 "/data/tab\there\nline.txt", "/data/\xF3\xB0\x80\x80-private.txt"}) {
            ASSERT_EQ(table.OpenRow(), 1);
            ASSERT_EQ(table.AddDataText(name), 1);
            ASSERT_EQ(table.CloseRow(), 1);
        }
        ASSERT_EQ(table.Close(), 1);
    }
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);
    const std::string text = PdfText(m_pdf);
    // The bad byte comes back as the replacement character U+FFFD, and the tab and the line break
    // are dropped, so "tab", "here" and "line" join. The private-use name isn't looked up: it only
    // has to pass through without a failed call.
    for (const char* word : {"caf\xC3\xA9-r\xC3\xA9sum\xC3\xA9.txt", "\xCE\xB1\xCE\xB2\xCE\xB3.txt",
                             "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt", "bad\xEF\xBF\xBDname.txt",
                             "tabhereline.txt", "Scripts"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    // Holds for whatever fonts were picked to draw these scripts, not just for the default one.
    for (const PdfFont& f : PdfFonts(m_pdf))
        EXPECT_TRUE(f.embedded) << f.name;
}

TEST_F(PdfDocumentTest, StatusFrameRowsAndColumns)
{
    SCA_PdfDocument doc;
    InitDocument(doc);
    {
        SCA_PdfStatusFrame frame(&doc, "Search Status", 0);
        // Set before the first row is added.
        ASSERT_EQ(frame.SetColumnStretch(0, 0.86), 1);
        for (int r = 0; r < 8; ++r) {
            SCA_PdfStatusRow* row = frame.AddRow();
            ASSERT_NE(row, nullptr);
            // Two fields in a row make the left and the right column. The temporary strings live
            // until the end of the full expression, so their pointers are good only during this
            // call.
            ASSERT_EQ(row->AddField(("Left" + std::to_string(r) + ":").c_str(), ("lv" + std::to_string(r)).c_str()), 1);
            ASSERT_EQ(row->AddField(("Right" + std::to_string(r) + ":").c_str(), ("rv" + std::to_string(r)).c_str()),
                      1);
        }
        ASSERT_EQ(frame.Close(), 1);
        // A closed frame gives out no more rows; callers get nullptr and must check for it.
        EXPECT_EQ(frame.AddRow(), nullptr);
    }
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);
    const std::vector<PdfWord> words = PdfWords(m_pdf);
    ExpectWordsInsidePage(words);
    const PdfWord* l0 = FindWord(words, "Left0:");
    const PdfWord* r0 = FindWord(words, "Right0:");
    const PdfWord* l7 = FindWord(words, "Left7:");
    ASSERT_TRUE(l0 && r0 && l7 && FindWord(words, "rv7") && FindWord(words, "Search"));
    // The first and the last row share one left edge, so the column doesn't drift with the number
    // of rows. Half a point allows for rounding.
    EXPECT_NEAR(l0->xMin, l7->xMin, 0.5);
    EXPECT_GT(l7->yMin, l0->yMin);
    // Column 0 stretched to 0.86 against 1: the second column starts short of the middle.
    EXPECT_LT(r0->xMin, kPageWidth / 2);
}

// Values for one pie and the texts they must produce. No values at all and only zeros both lead to
// "No data", as there is no total to share out. A single 2048 shows as "2.00 KB", which is 2048 /
// 1024, and as "100.00 %".
struct PieCase {
    const char* name;
    std::vector<double> values;
    std::vector<std::string> expected; // texts the page must show
};

class PdfPieChartTest : public PdfDocumentTest, public testing::WithParamInterface<PieCase> {};

TEST_P(PdfPieChartTest, AnyNumberOfValues)
{
    const PieCase& c = GetParam();
    SCA_PdfDocument doc;
    InitDocument(doc);
    {
        SCA_PdfPieChart pie(&doc, "Pie Title", 3, 0, 0);
        // Value i is named "cat<i>", which ties a legend line in the output to its place in the
        // input.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            ASSERT_EQ(pie.AddValue(("cat" + std::to_string(i)).c_str(), c.values[i], 0), 1);
        ASSERT_EQ(pie.Close(), 1);
    }
    // Something drawn after the pie shows that the page goes on correctly below it, even when the
    // pie had nothing to draw.
    AddTable(doc, "After The Pie", 1);
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);
    const std::string text = PdfText(m_pdf);
    for (const std::string& e : c.expected)
        EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
    const std::vector<PdfWord> words = PdfWords(m_pdf);
    ExpectWordsInsidePage(words);
    // The legend holds at most its item limit of lines.
    int legendLines = 0;
    // rfind with position 0 tests only the start of the word. "Others (489)" is split at the
    // blank, so the word to compare is "Others" alone.
    for (const PdfWord& w : words)
        if (w.text.rfind("cat", 0) == 0 || w.text == "Others")
            ++legendLines;
    // With 500 values the legend shows cat0 to cat10, which is 11 lines, and one line that sums up
    // the other 489: 12 in all.
    EXPECT_LE(legendLines, 12);
}

// Falls from 1000 * n to 1000 in equal steps, so cat0 is the largest, none is zero and the ones
// summed up as others are the smallest. An n of 0 or less gives an empty list.
std::vector<double> ManyValues(int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(1000.0 * (n - i));
    return v;
}

INSTANTIATE_TEST_SUITE_P(Layer, PdfPieChartTest,
                         testing::Values(PieCase{"Empty", {}, {"Pie Title", "No data", "After The Pie"}},
                                         PieCase{"OnlyZeros", {0, 0, 0}, {"No data"}},
                                         PieCase{"OneValue", {2048}, {"cat0", "2.00 KB", "100.00 %"}},
                                         PieCase{"FiveHundred", ManyValues(500), {"cat0", "cat10", "Others (489)"}}),
                         [](const testing::TestParamInfo<PieCase>& info) { return std::string(info.param.name); });

TEST_F(PdfDocumentTest, LineChartOfAYearThinsItsLabels)
{
    SCA_PdfDocument doc;
    InitDocument(doc);
    {
        SCA_PdfLineChart chart(&doc, "Year Chart", 100);
        chart.SetLegendWidth(140);
        chart.SetYLabelsSuffix(" MB");
        chart.SetMinValue(0);
        chart.SetMaxValue(400);
        ASSERT_EQ(chart.AddLegendField("Minimum:", "0 MB"), 1);
        ASSERT_EQ(chart.AddLegendField("Maximum:", "364 MB"), 1);
        // Adds the values 0 to 364 with the labels D0 to D364. Even across the whole frame that
        // would leave under 1.5 points for a label, so most of them have to be left out.
        for (int d = 0; d < 365; ++d)
            ASSERT_EQ(chart.AddValue(d, ("D" + std::to_string(d)).c_str()), 1);
        ASSERT_EQ(chart.Close(), 1);
    }
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);
    const std::vector<PdfWord> words = PdfWords(m_pdf);
    ExpectWordsInsidePage(words);
    std::vector<const PdfWord*> labels;
    for (const PdfWord& w : words)
        if (w.text.size() > 1 && w.text[0] == 'D' && std::isdigit(static_cast<unsigned char>(w.text[1])))
            labels.push_back(&w);
    ASSERT_GE(labels.size(), 5u);
    EXPECT_LT(labels.size(), 80u);
    EXPECT_EQ(labels.front()->text, "D0");
    // A label must end before the next one begins. The list is in the order the tool gave the
    // words, which has to run from left to right for this to hold.
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_LT(labels[i - 1]->xMax, labels[i]->xMin) << labels[i]->text;
    // The suffix " MB" starts with a blank, so the top axis label reads back as the two words
    // "400" and "MB".
    EXPECT_TRUE(FindWord(words, "Maximum:") && FindWord(words, "400"));
}

TEST_F(PdfDocumentTest, CallsOutOfOrderFail)
{
    // Left without Init on purpose: the table calls below work all the same, and it is Save that
    // refuses.
    SCA_PdfDocument doc;
    SCA_PdfTable table(&doc, "T", 1);
    EXPECT_EQ(table.AddColumn(10, "x"), 0);
    EXPECT_EQ(table.OpenRow(), 0);
    // The two refused calls before this one must leave the table as it was, since the same object
    // now goes through the whole regular order.
    ASSERT_EQ(table.OpenHeader(18), 1);
    EXPECT_EQ(table.CloseHeader(), 0); // no column
    ASSERT_EQ(table.AddColumn(10, "x"), 1);
    ASSERT_EQ(table.CloseHeader(), 1);
    ASSERT_EQ(table.OpenRow(), 1);
    ASSERT_EQ(table.AddDataText("a"), 1);
    EXPECT_EQ(table.AddDataText("b"), 0); // one cell per column
    EXPECT_EQ(table.Close(), 0); // row still open
    ASSERT_EQ(table.CloseRow(), 1);
    ASSERT_EQ(table.Close(), 1);
    EXPECT_EQ(table.Close(), 0);
    // Built without a document, so it has nothing to draw on and must refuse the first step
    // already.
    SCA_PdfTable detached;
    EXPECT_EQ(detached.OpenHeader(18), 0);
    ReportCatcher catcher;
    EXPECT_EQ(doc.Save(m_pdf.c_str()), 0); // not initialised
    EXPECT_FALSE(fs::exists(m_pdf));
}

TEST_F(PdfDocumentTest, FailedOrStoppedSaveKeepsTheOldFile)
{
    WriteFile("out.pdf", "old content");
    SCA_PdfDocument doc;
    InitDocument(doc);
    // Enough rows for more than three pages, given that half as many already fill at least four;
    // otherwise the save could finish before the check says stop.
    AddTable(doc, "T", 400);
    int pagesAsked = 0;
    // The counter is raised before the comparison: the first two calls see 1 and 2 and return 0,
    // the third sees 3 and returns 1. The lambda refers to the local counter, which therefore has
    // to outlive its use by the document.
    doc.SetStopCheck([&] { return ++pagesAsked > 2 ? 1 : 0; });
    {
        ReportCatcher catcher;
        EXPECT_EQ(doc.Save(m_pdf.c_str()), 0);
    }
    EXPECT_EQ(ReadFile(m_pdf), "old content");
    EXPECT_EQ(pagesAsked, 3); // asked at each page until it said stop
    // A directory where the file should go.
    fs::create_directories(Path("dir.pdf"));
    // With the check still in place the next saves would stop for that reason, and the bad paths
    // would go untested.
    doc.SetStopCheck(nullptr);
    {
        ReportCatcher catcher;
        EXPECT_EQ(doc.Save(Path("dir.pdf").c_str()), 0);
        // Here the parent directory is absent, where the case above has a directory standing in
        // the file's place.
        EXPECT_EQ(doc.Save(Path("missing/x.pdf").c_str()), 0);
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_PdfDocument::Save"));
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(Root()))
        ++entries;
    EXPECT_EQ(entries, 3u); // home, out.pdf, dir.pdf: no temporary left
    // The same document, after three failed saves, still has all it needs for a complete file.
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);
    EXPECT_NE(ReadFile(m_pdf).rfind("%PDF", 0), std::string::npos);
}

// A page of a PDF as grey pixels, one byte each, rows top down (72 dpi
// unless told).
std::vector<std::string> PdfPageRows(const std::string& pdf, int page = 1, int dpi = 72)
{
    std::string pgm;
    const std::string number = std::to_string(page);
    // Given no output name, pdftoppm writes the image to its standard output, which RunTool
    // collects. The page number is passed as both first and last page. A failure yields an empty
    // list, which callers must check before indexing.
    if (RunTool({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", number, "-l", number, pdf}, &pgm) != 0)
        return {};
    int width = 0, height = 0, depth = 0, used = 0;
    // The %n stores how many characters were read and doesn't add to the result, so a full header
    // gives 3.
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &depth, &used) != 3 || width <= 0 || height <= 0)
        return {};
    // Exactly one whitespace byte parts the header from the pixels. Skipping more would swallow
    // pixels that happen to have the value of a blank.
    const std::size_t start = static_cast<std::size_t>(used) + 1;
    // A cut-off image is refused here, so the substr calls below get full rows. The cast makes the
    // product unsigned and wide, not an int that could overflow.
    if (pgm.size() < start + static_cast<std::size_t>(width) * height)
        return {};
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y)
        rows.push_back(pgm.substr(start + static_cast<std::size_t>(y) * width, width));
    return rows;
}

// A cell text whose marks stack far above its line is cut at its cell: the
// header row and all above it look as with a plain text.
TEST_F(PdfDocumentTest, TallCellTextStaysInsideItsCell)
{
    std::string tall = "x";
    for (int i = 0; i < 30; ++i)
        tall += "\xCC\x81"; // a combining acute accent on the one before
    // Both files come from the same steps and differ only in the text of one cell, so a pixel that
    // differs can come only from that text. An ASSERT inside returns from the lambda, not from the
    // test.
    auto write = [&](const std::string& cell, const std::string& path) {
        SCA_PdfDocument doc;
        InitDocument(doc);
        SCA_PdfTable table(&doc, "T", 1);
        ASSERT_EQ(table.OpenHeader(18), 1);
        ASSERT_EQ(table.AddColumn(0, "Category"), 1);
        ASSERT_EQ(table.AddColumn(80, "Files"), 1);
        ASSERT_EQ(table.CloseHeader(), 1);
        ASSERT_EQ(table.OpenRow(), 1);
        ASSERT_EQ(table.AddDataText(cell.c_str()), 1);
        ASSERT_EQ(table.AddDataText("2"), 1);
        ASSERT_EQ(table.CloseRow(), 1);
        ASSERT_EQ(table.Close(), 1);
        ASSERT_EQ(doc.Save(path.c_str()), 1);
    };
    const std::string plain = Path("plain.pdf").string();
    write(tall, m_pdf);
    write("x", plain);
    // Positions are taken from the plain file, where no marks can influence the word boxes.
    const std::vector<PdfWord> words = PdfWords(plain);
    const PdfWord* caption = FindWord(words, "Category");
    ASSERT_NE(caption, nullptr);
    const std::vector<std::string> withMarks = PdfPageRows(m_pdf);
    const std::vector<std::string> without = PdfPageRows(plain);
    ASSERT_FALSE(withMarks.empty());
    // Equal heights are needed because the loop below uses one index for both images.
    ASSERT_EQ(withMarks.size(), without.size());
    int firstChanged = -1;
    // At 72 dpi a pixel row is one point high, so the caption's yMax in points serves directly as
    // the last row to compare. The scan stops at the first difference.
    for (int y = 0; y <= static_cast<int>(caption->yMax) && firstChanged < 0; ++y)
        if (withMarks[y] != without[y])
            firstChanged = y;
    EXPECT_EQ(firstChanged, -1) << "marks drawn above their row, header caption ends at " << caption->yMax;
}

// Every other row has its band, on every page: the bands and lines of a
// page's rows are drawn ahead of their texts.
TEST_F(PdfDocumentTest, EveryOtherRowHasItsBandOnEveryPage)
{
    SCA_PdfDocument doc;
    InitDocument(doc);
    AddTable(doc, "Long Table", 120);
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);
    const std::vector<PdfWord> words = PdfWords(m_pdf);
    const int pages = PdfPageCount(m_pdf);
    ASSERT_GE(pages, 2);
    int checked = 0;
    // The first and the last page are enough to see whether the banding survives a page break.
    // They are different pages because of the check above.
    for (int page : {1, pages}) {
        const std::vector<std::string> rows = PdfPageRows(m_pdf, page);
        ASSERT_FALSE(rows.empty());
        for (const PdfWord& w : words) {
            if (w.page != page || w.text.rfind("row", 0) != 0)
                continue;
            // The band follows the row's number in the table, not its position on the page, so the
            // number is read back from the text.
            const int row = std::stoi(w.text.substr(3));
            // The cell's left padding, halfway down the row's text.
            const auto grey = static_cast<unsigned char>(rows[static_cast<std::size_t>((w.yMin + w.yMax) / 2)][38]);
            // Odd rows need a light tint from 231 to 251, even rows pure white. Black or missing
            // bands both fail.
            if (row % 2)
                EXPECT_TRUE(grey > 230 && grey < 252) << w.text << " on page " << page << ": " << int(grey);
            else
                EXPECT_EQ(grey, 255) << w.text << " on page " << page;
            ++checked;
        }
    }
    // Guards against passing with hardly any rows looked at, for instance if the row words weren't
    // recognised.
    EXPECT_GT(checked, 40);
}

// Texts drawn together still land on their own page, top down in order:
// a pie's legend ends its page, a long table's rows follow on the next.
TEST_F(PdfDocumentTest, TextsStayOnTheirPageInOrder)
{
    SCA_PdfDocument doc;
    InitDocument(doc);
    {
        SCA_PdfPieChart pie(&doc, "Pie Title", 3, 0, 0);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(pie.AddValue(("cat" + std::to_string(i)).c_str(), 10.0 + i, 0), 1);
        ASSERT_EQ(pie.Close(), 1);
    }
    // The page holds the pie by now, so this call does open a new one and the table has to begin
    // on page 2.
    ASSERT_EQ(doc.AddPage(), 1);
    AddTable(doc, "Long Table", 120);
    ASSERT_EQ(doc.Save(m_pdf.c_str()), 1);
    // Indexed by row number; a slot still null after the scan means the row is missing.
    std::vector<const PdfWord*> rows(120, nullptr);
    int legend = 0;
    const std::vector<PdfWord> words = PdfWords(m_pdf);
    for (const PdfWord& w : words) {
        if (w.text.rfind("cat", 0) == 0) {
            EXPECT_EQ(w.page, 1) << w.text;
            ++legend;
        } else if (w.text.rfind("row", 0) == 0) {
            const int row = std::stoi(w.text.substr(3));
            // The number comes from text that was read back, so it is checked before it serves as
            // an index.
            ASSERT_TRUE(row >= 0 && row < 120) << w.text;
            EXPECT_EQ(rows[row], nullptr) << w.text << " twice";
            rows[row] = &w;
        }
    }
    EXPECT_EQ(legend, 3);
    ASSERT_NE(rows[0], nullptr);
    EXPECT_EQ(rows[0]->page, 2);
    for (int r = 1; r < 120; ++r) {
        ASSERT_NE(rows[r], nullptr) << r;
        // On one page a row must start below the end of the one before; otherwise it must be on
        // the very next page. Together this rules out skipped pages and rows that went back to an
        // earlier page.
        if (rows[r]->page == rows[r - 1]->page)
            EXPECT_GT(rows[r]->yMin, rows[r - 1]->yMax) << "row" << r << " on page " << rows[r]->page;
        else
            EXPECT_EQ(rows[r]->page, rows[r - 1]->page + 1) << "row" << r;
    }
    EXPECT_GE(rows[119]->page, 3);
}

// A cell text whose marks reach below its row is cut at its cell and lies
// under the line of the row below, as when every row is drawn after the one
// above: that line looks as with plain texts.
TEST_F(PdfDocumentTest, TextReachingTheRowBelowLiesUnderItsLine)
{
    // Marks of four shapes under a "g" at 24 points: they reach into the
    // second row's line.
    const char* marks[] = {"\xCC\xA9", "\xCC\xA3", "\xCC\xB1", "\xCC\xB0"};
    auto write = [&](bool tall, const std::string& path) {
        SCA_PdfDocument doc;
        // The font name carries its size, which makes the text and its marks large enough to reach
        // the row below.
        InitDocument(doc, "DejaVu Sans 24");
        SCA_PdfTable table(&doc, "T", 1);
        ASSERT_EQ(table.OpenHeader(18), 1);
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(table.AddColumn(0, "C"), 1);
        ASSERT_EQ(table.CloseHeader(), 1);
        for (int r = 0; r < 3; ++r) {
            ASSERT_EQ(table.OpenRow(), 1);
            for (const char* mark : marks) {
                std::string cell = "g";
                // Only the first row of the tall version gets marks, three under each letter. The
                // second row, whose line is examined, has the same texts in both files.
                for (int i = 0; tall && r == 0 && i < 3; ++i)
                    cell += mark;
                ASSERT_EQ(table.AddDataText(cell.c_str()), 1);
            }
            ASSERT_EQ(table.CloseRow(), 1);
        }
        ASSERT_EQ(table.Close(), 1);
        ASSERT_EQ(doc.Save(path.c_str()), 1);
    };
    const std::string plain = Path("plain.pdf").string();
    write(true, m_pdf);
    write(false, plain);
    // At 600 dpi a point covers 8.33 pixel rows, so a thin line spans several rows and can be
    // compared one by one.
    const std::vector<std::string> withMarks = PdfPageRows(m_pdf, 1, 600);
    const std::vector<std::string> without = PdfPageRows(plain, 1, 600);
    ASSERT_FALSE(without.empty());
    ASSERT_EQ(withMarks.size(), without.size());
    // Down the first cell's left padding: the header band (with the first
    // row's line below it), white, then the second row's line.
    const std::size_t x = 38 * 600 / 72;
    std::size_t y = 0;
    // The search uses the plain image only, so marks can't shift the rows that are found.
    auto dark = [&](std::size_t at) { return static_cast<unsigned char>(without[at][x]) < 240; };
    std::size_t run = 0;
    // A run of 100 dark rows is 12 points high, which no thin line reaches, so the scan settles on
    // the header band. A light row sets the run back to 0. The two loops that follow leave the
    // band and then cross the white first row.
    for (; y < without.size() && run < 100; ++y)
        run = dark(y) ? run + 1 : 0;
    while (y < without.size() && dark(y))
        ++y;
    while (y < without.size() && !dark(y))
        ++y;
    // Running off the image means the second row's line wasn't found, and there would be nothing
    // to compare.
    ASSERT_LT(y, without.size());
    const std::size_t lineTop = y;
    while (y < without.size() && dark(y))
        ++y;
    // More than two rows must have been found, so that the comparison below isn't empty or down to
    // the line's blurred edge.
    ASSERT_GT(y - lineTop, 2u) << "the second row's line at pixel row " << lineTop;
    // Whole pixel rows are compared, so a mark from any of the four columns shows up. The row at y
    // is the first one past the line and is left out.
    for (std::size_t row = lineTop; row < y; ++row)
        EXPECT_EQ(withMarks[row], without[row]) << "marks over the line at pixel row " << row;
}

} // namespace
