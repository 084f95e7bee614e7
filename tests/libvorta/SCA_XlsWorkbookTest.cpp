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
