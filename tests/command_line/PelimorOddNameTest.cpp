// A tree with a file named with a Unicode noncharacter, through pelimor's
// saves and its self-test: every format's own reader takes the document, the
// name is escaped ("\ufffe") where the format cannot carry it and kept where
// it can, and the sets after the odd one are all there.
#include "PdfTools.h"
#include "PelimorFixture.h"
#include "SCA_Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

struct OddCase {
    const char* name;
    char32_t cp;
};

void PrintTo(const OddCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorOddNameTest : public pelmr_test::PelimorFixture, public testing::WithParamInterface<OddCase> {
protected:
    // The odd set is the largest, so every other set is listed after it.
    void SetUp() override
    {
        PelimorFixture::SetUp();
        fs::create_directories(Path("out"));
        std::string raw;
        SCA_Utf8Append(raw, GetParam().cp);
        m_odd = "odd" + raw + "name.dat";
        WriteFile("tree/a/" + m_odd, std::string(9000, 'o'));
        WriteFile("tree/b/" + m_odd, std::string(9000, 'o'));
        for (int i = 0; i < 5; ++i) {
            const std::string name = "after-" + std::to_string(i) + ".dat";
            WriteFile("tree/a/" + name, std::string(1000 + 100 * i, static_cast<char>('a' + i)));
            WriteFile("tree/b/" + name, std::string(1000 + 100 * i, static_cast<char>('a' + i)));
        }
        m_tree = Path("tree").string();
    }

    // The texts a format's reader gives back; the test fails when it
    // refuses the document.
    std::string Texts(const char* format, const std::string& file)
    {
        RunResult r = RunProgram("/usr/bin/python3",
                                 {std::string(PELMR_TESTS_DIR) + "/command_line/document_texts.py", format, file});
        EXPECT_EQ(r.code, 0) << format << " reader refused " << file << ": " << r.out;
        return r.out;
    }

    // "\ufffe", "\U0001fffe": how the odd character reads where it is
    // escaped.
    std::string Escaped() const
    {
        const unsigned cp = static_cast<unsigned>(GetParam().cp);
        char text[16];
        std::snprintf(text, sizeof(text), cp <= 0xFFFF ? "\\u%04x" : "\\U%08x", cp);
        return text;
    }
    bool XmlForbids() const { return GetParam().cp == 0xFFFE || GetParam().cp == 0xFFFF; }

    std::string m_odd;
    std::string m_tree;
};

TEST_P(PelimorOddNameTest, EveryFormatReadsBackWithEverySet)
{
    const std::string escapedName = "odd" + Escaped() + "name.dat";
    auto out = [&](const char* file) { return Path(std::string("out/") + file).string(); };
    RunResult r = Pelimor({"-search", m_tree, "-save_pdf_report", out("r.pdf"), "-save_pdf_summary", out("s.pdf"),
                           "-save_excel_report", out("r.xlsx"), "-save_excel_summary", out("s.xlsx"),
                           "-save_html_report", out("r.html"), "-save_html_summary", out("s.html"), "-save_xml_report",
                           out("r.xml"), "-save_json_report", out("r.json")});
    ASSERT_EQ(r.code, 0) << r.out;

    // PDF and HTML cannot carry any noncharacter.
    for (const char* pdf : {"r.pdf", "s.pdf"}) {
        const std::string text = pelmr_test::PdfText(out(pdf));
        EXPECT_TRUE(Contains(text, escapedName)) << pdf << "\n" << text;
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(Contains(text, "after-" + std::to_string(i) + ".dat")) << pdf << " set " << i << "\n" << text;
    }
    for (const char* html : {"r.html", "s.html"}) {
        const std::string text = Texts("html", out(html));
        EXPECT_TRUE(Contains(text, escapedName)) << html << "\n" << text;
        EXPECT_TRUE(Contains(text, "after-4.dat")) << html << "\n" << text;
    }
    // A workbook is read by a person: it shows every noncharacter escaped,
    // as the pages do. The XML export cannot carry U+FFFE and U+FFFF; the
    // other noncharacters stay as they are there.
    const std::string xmlName = XmlForbids() ? escapedName : m_odd;
    for (const char* xlsx : {"r.xlsx", "s.xlsx"}) {
        const std::string text = Texts("xlsx", out(xlsx));
        EXPECT_TRUE(Contains(text, escapedName)) << xlsx << "\n" << text;
        EXPECT_TRUE(Contains(text, "after-4.dat")) << xlsx << "\n" << text;
    }
    EXPECT_TRUE(Contains(Texts("xml", out("r.xml")), xmlName));
    RunResult lint = RunProgram("/usr/bin/xmllint", {"--noout", out("r.xml")});
    EXPECT_EQ(lint.code, 0) << lint.out;
    // JSON carries every character.
    EXPECT_TRUE(Contains(Texts("json", out("r.json")), m_odd));
}

TEST_P(PelimorOddNameTest, SelfTestReadsItsDocumentsBack)
{
    RunResult r = Pelimor({"-test", m_tree, "-start_test", "Test PDF Report", "-stop_test", "Test Excel Summary"});
    EXPECT_EQ(r.code, 0) << r.out;
    for (const char* step : {"Test PDF Report  ", "Test PDF Compact  ", "Test PDF Summary  ", "Test Excel Report  ",
                             "Test Excel Compact  ", "Test Excel Summary  "}) {
        const std::size_t at = r.out.find(step);
        ASSERT_NE(at, std::string::npos) << step << "\n" << r.out;
        const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        EXPECT_TRUE(Contains(line, "... Ok --> ")) << line;
        EXPECT_FALSE(Contains(line, "not read back")) << line;
    }
}

// DEL and the C1 controls are no noncharacters, yet a page may not hold them
// either: in a file name (which the summary writes as it is) and in the
// title and host every page heads with, the HTML report and summary still
// read with a strict reader and hold every set.
class PelimorPageControlsTest : public pelmr_test::PelimorFixture {};

TEST_F(PelimorPageControlsTest, HtmlReportAndSummaryReadBackWithEverySet)
{
    const std::string odd = "ctl\x7f\xc2\x85\xc2\x9fname.dat";
    WriteFile("tree/a/" + odd, std::string(9000, 'o'));
    WriteFile("tree/b/" + odd, std::string(9000, 'o'));
    for (int i = 0; i < 5; ++i) {
        const std::string name = "after-" + std::to_string(i) + ".dat";
        WriteFile("tree/a/" + name, std::string(1000 + 100 * i, static_cast<char>('a' + i)));
        WriteFile("tree/b/" + name, std::string(1000 + 100 * i, static_cast<char>('a' + i)));
    }
    fs::create_directories(Path("out"));
    const std::string title = "Title\xc2\x85\x7f";
    auto out = [&](const char* file) { return Path(std::string("out/") + file).string(); };
    RunResult r = Pelimor({"-search", Path("tree").string(), "-title", title, "-host", title, "-save_html_report",
                           out("r.html"), "-save_html_summary", out("s.html")});
    ASSERT_EQ(r.code, 0) << r.out;
    for (const char* html : {"r.html", "s.html"}) {
        RunResult read = RunProgram(
            "/usr/bin/python3", {std::string(PELMR_TESTS_DIR) + "/command_line/document_texts.py", "html", out(html)});
        ASSERT_EQ(read.code, 0) << html << " refused: " << read.out;
        // The title shows as every name does (SCA_ShownName).
        EXPECT_TRUE(Contains(read.out, "Title\\u0085\\x7f")) << html << "\n" << read.out;
        EXPECT_TRUE(Contains(read.out, "ctl")) << html << "\n" << read.out;
        EXPECT_TRUE(Contains(read.out, "after-4.dat")) << html << "\n" << read.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Noncharacters, PelimorOddNameTest,
                         testing::Values(OddCase{"U_FFFE", 0xFFFE}, OddCase{"U_FFFF", 0xFFFF},
                                         OddCase{"U_FDD0", 0xFDD0}, OddCase{"U_FDEF", 0xFDEF},
                                         OddCase{"U_1FFFE", 0x1FFFE}, OddCase{"U_10FFFF", 0x10FFFF}),
                         [](const testing::TestParamInfo<OddCase>& info) { return std::string(info.param.name); });

} // namespace
