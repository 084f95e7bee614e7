// A workbook made with its properties says them of itself in the file, each
// made safe as a cell text is; one that cannot be made is reported with its
// target.
#include "SCA_XlsWorkbook.h"

#include "RunTool.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>

using namespace pelmr_test;

namespace {

class XlsWorkbookTest : public Sandbox {};

} // namespace

TEST_F(XlsWorkbookTest, PropertiesLandInTheDocumentMadeSafe)
{
    const std::string target = Path("book.xlsx").string();
    {
        SCA_XlsWorkbook file;
        // A control character is dropped and a stray byte shown as U+FFFD,
        // as in a cell.
        ASSERT_NE(file.Create(target.c_str(), {"Title\x01 caf\xC3\xA9 \xFF", "Author & Co", "Cat", "Key, Words"},
                              "Test: cannot create"),
                  nullptr);
        ASSERT_NE(workbook_add_worksheet(file.GetWorkbook(), "Sheet"), nullptr);
        ASSERT_EQ(file.Close(), LXW_NO_ERROR);
    }
    std::string core;
    ASSERT_EQ(RunTool({"unzip", "-p", target, "docProps/core.xml"}, &core), 0);
    EXPECT_NE(core.find("<dc:title>Title caf\xC3\xA9 \xEF\xBF\xBD</dc:title>"), std::string::npos) << core;
    EXPECT_NE(core.find("<dc:subject>Title caf\xC3\xA9 \xEF\xBF\xBD</dc:subject>"), std::string::npos) << core;
    EXPECT_NE(core.find("<dc:creator>Author &amp; Co</dc:creator>"), std::string::npos) << core;
    EXPECT_NE(core.find("<cp:category>Cat</cp:category>"), std::string::npos) << core;
    EXPECT_NE(core.find("<cp:keywords>Key, Words</cp:keywords>"), std::string::npos) << core;
}

TEST_F(XlsWorkbookTest, AWorkbookThatCannotBeMadeIsReportedWithItsTarget)
{
    const std::string target = Path("missing/book.xlsx").string();
    SCA_XlsWorkbook file;
    ReportCatcher catcher;
    EXPECT_EQ(file.Create(target.c_str(), {"T", "A", "C", "K"}, "Test: cannot create"), nullptr);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Test: cannot create - " + target));
    EXPECT_EQ(file.Create(nullptr, {"T", "A", "C", "K"}, "Test: no target"), nullptr);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Test: no target - "));
    EXPECT_FALSE(fs::exists(Path("missing")));
}

// A cell the library refuses (here a row above one already streamed, which
// the constant-memory sheet cannot take) fails the whole workbook: Close
// answers the error and the target keeps what it held.
TEST_F(XlsWorkbookTest, ARefusedCellFailsTheWorkbookAndKeepsTheTarget)
{
    const std::string target = WriteFile("book.xlsx", "the old report").string();
    SCA_XlsWorkbook file;
    ASSERT_NE(file.Create(target.c_str(), {"T", "A", "C", "K"}, "Test: cannot create"), nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(file.GetWorkbook(), "Sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(SCA_XlsWorkbook::WriteString(sheet, 5, 1, "later row", nullptr), LXW_NO_ERROR);
    EXPECT_EQ(SCA_XlsWorkbook::WriteString(sheet, 6, 1, "next row", nullptr), LXW_NO_ERROR);
    EXPECT_NE(SCA_XlsWorkbook::WriteString(sheet, 2, 1, "earlier row", nullptr), LXW_NO_ERROR);
    ReportCatcher catcher;
    EXPECT_NE(file.Close(), LXW_NO_ERROR);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_XlsWorkbook::Close: cannot write " + target + " - "));
    EXPECT_EQ(ReadFile(target), "the old report");

    // The next workbook of the process does not inherit the failure.
    SCA_XlsWorkbook next;
    ASSERT_NE(next.Create(target.c_str(), {"T", "A", "C", "K"}, "Test: cannot create"), nullptr);
    sheet = workbook_add_worksheet(next.GetWorkbook(), "Sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(SCA_XlsWorkbook::WriteString(sheet, 0, 1, "odd\xEF\xBF\xBEname", nullptr), LXW_NO_ERROR);
    EXPECT_EQ(next.Close(), LXW_NO_ERROR);
    std::string xml;
    ASSERT_EQ(RunTool({"unzip", "-p", target, "xl/worksheets/sheet1.xml"}, &xml), 0);
    EXPECT_NE(xml.find("odd\\ufffename"), std::string::npos) << xml;
}
