/*
 * Reads typed values out of a small parsed XML document, writes another document to disk, and
 * checks search command settings and signature names on their own. Each importer test starts from
 * the same tree: SetUp parses a text held in memory into m_file and takes m_root from it, then the
 * test asks m_in for attributes and child elements of that root. The document's names are lower
 * case while the lookups use upper case and still match. The exporter test collects its lines
 * first, then compares the saved file byte for byte.
 */
#include "SCA_ConfigObj.h"
#include "SCA_EmailOptions.h"
#include "SCA_SearchCommand.h"
#include "SCA_SignatureName.h"
#include "SCA_XmlExporter.h"
#include "SCA_XmlFile.h"
#include "SCA_XmlImporter.h"
#include "SCA_XmlParser.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>

using pelmr_test::ReportCatcher;
using pelmr_test::Sandbox;

namespace {

// The lookups are given no entry count, so the null name must stay last to end the table.
const tagSCA_XML_ENUM kColours[] = {{"RED", 1}, {"GREEN", 2}, {nullptr, 0}};

class XmlImporterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each entry serves one case: 4294967296 is 2^32, one more than 32 bits hold, and the last
        // directory is empty.
        const std::string text = "<r p='7' bad='x7' c='GREEN' s='' long='abcdef'>"
                                 "<n> 12 </n><big>4294967296</big><b>Yes</b><b2>maybe</b2>"
                                 "<e>RED</e><e2>red</e2><t>hello</t><blank></blank>"
                                 "<x><directory>/a</directory><directory>/b</directory><directory/></x></r>";
        SCA_ULONG err = 0;
        ASSERT_TRUE(m_parser.LoadXmlText(text.data(), static_cast<SCA_ULONG>(text.size()), &m_file, &err));
        ASSERT_TRUE(m_file.GetRootElement(&m_root));
    }

    SCA_XmlParser m_parser{1, 1};
    SCA_XmlFile m_file;
    SCA_XmlElement* m_root = nullptr;
    SCA_XmlImporter m_in;
};

TEST_F(XmlImporterTest, NumbersBooleansAndNamesFallBackToTheirDefaults)
{
    SCA_ULONG v = 0;
    // On failure the number getters return false but still write the default, so a different
    // default per call proves that each call wrote v.
    EXPECT_TRUE(m_in.GetNumProperty(m_root, "P", &v, 1));
    EXPECT_EQ(v, 7u);
    EXPECT_FALSE(m_in.GetNumProperty(m_root, "BAD", &v, 3));
    EXPECT_EQ(v, 3u);
    EXPECT_FALSE(m_in.GetNumProperty(m_root, "NONE", &v, 4));
    EXPECT_EQ(v, 4u);
    // The text is " 12 ": blanks around a number are accepted.
    EXPECT_TRUE(m_in.GetNumValue(m_root, "N", &v, 0));
    EXPECT_EQ(v, 12u);
    EXPECT_FALSE(m_in.GetNumValue(m_root, "BIG", &v, 5));
    EXPECT_EQ(v, 5u);
    EXPECT_FALSE(m_in.GetNumValue(m_root, "BLANK", &v, 6));
    EXPECT_EQ(v, 6u);
    int b = 0;
    EXPECT_TRUE(m_in.GetBoolValue(m_root, "B", &b, 0));
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(m_in.GetBoolValue(m_root, "B2", &b, 0));
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(m_in.GetEnumProperty(m_root, "C", kColours, &v, SCA_NONE));
    EXPECT_EQ(v, 2u);
    EXPECT_TRUE(m_in.GetEnumValue(m_root, "E", kColours, &v, SCA_NONE));
    EXPECT_EQ(v, 1u);
    // Caught from here on because the last argument, 1, goes with an error report that names the
    // rejected text.
    ReportCatcher reports;
    EXPECT_FALSE(m_in.GetEnumValue(m_root, "E2", kColours, &v, 9, 1)); // names are exact
    EXPECT_EQ(v, 9u);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "red"));
}

TEST_F(XmlImporterTest, TextsAreCopiedWholeOrNotAtAll)
{
    // Six bytes hold "hello" and its terminator exactly; "abcdef" would need seven.
    char buf[6] = "old";
    EXPECT_FALSE(m_in.GetStringProperty(m_root, "NONE", buf, sizeof(buf), nullptr));
    EXPECT_STREQ(buf, "old");
    // A text default counts as success, unlike a number default; with a null default the call
    // fails and leaves the buffer alone.
    EXPECT_TRUE(m_in.GetStringProperty(m_root, "NONE", buf, sizeof(buf), "dflt"));
    EXPECT_STREQ(buf, "dflt");
    EXPECT_TRUE(m_in.GetStringProperty(m_root, "S", buf, sizeof(buf), "e")); // empty counts as absent
    EXPECT_STREQ(buf, "e");
    EXPECT_FALSE(m_in.GetStringProperty(m_root, "S", buf, sizeof(buf), nullptr));
    EXPECT_FALSE(m_in.GetStringProperty(m_root, "LONG", buf, sizeof(buf), nullptr)); // 6 bytes do not fit
    EXPECT_STREQ(buf, "e");
    EXPECT_TRUE(m_in.GetStringValue(m_root, "T", buf, sizeof(buf), nullptr));
    EXPECT_STREQ(buf, "hello");
}

TEST_F(XmlImporterTest, ExcludesAreAddedOnce)
{
    SCA_XmlElement* x = nullptr;
    ASSERT_TRUE(m_root->GetElement("X", &x));
    SCA_ConfigObj dirs("ExcludeDirs");
    dirs.AddField("/a", "", 0);
    ASSERT_TRUE(m_in.GetExcludes(x, &dirs));
    // "/a" was there already and the empty directory is skipped, so only "/b" is new.
    EXPECT_EQ(dirs.GetFieldCount(), 2u);
    EXPECT_TRUE(dirs.IsFieldExists("/b"));
}

class XmlExporterTest : public Sandbox {};

TEST_F(XmlExporterTest, WritesIndentedLinesAndEscapedElements)
{
    SCA_XmlExporter x(nullptr);
    SCA_EmailOptions mail(9, 615, 64);
    mail.SetSubject("a<b");
    SCA_ConfigObj dirs("ExcludeDirs");
    dirs.AddField("/x&y", "", 0);
    // The first argument is the indent level, two spaces each; this text is written as markup,
    // while the values below are escaped.
    x.AddString(0, "<root>");
    x.AddEmailOptions(1, "mail", &mail);
    x.AddExcludeDirs(1, &dirs);
    x.AddString(0, "</root>");
    auto path = Path("out.xml");
    SCA_ULONG err = 0;
    ASSERT_TRUE(x.SaveFile(path.c_str(), &err));
    EXPECT_EQ(ReadFile(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <mail>\n    <subject>a&lt;b</subject>\n"
              "    <format>9</format>\n    <flags>0</flags>\n    <supported-flags>64</supported-flags>\n"
              "    <supported-formats>615</supported-formats>\n  </mail>\n  <exclude>\n"
              "    <directory>/x&amp;y</directory>\n  </exclude>\n</root>\n");
    // SaveFile puts the XML declaration in front, 38 characters and a newline, which the data
    // length leaves out.
    EXPECT_EQ(x.GetDataLength(), ReadFile(path).size() - 39);
    ReportCatcher reports;
    EXPECT_FALSE(x.SaveFile(Path("none/out.xml").c_str(), &err));
    EXPECT_NE(err, 0u);
}

TEST(SCA_SearchCommand, PerformanceModeAndFlags)
{
    SCA_SearchCommand c(nullptr);
    // Set first so that the zero below shows mode 3 overwriting an earlier delay.
    c.SetFileDelay(9);
    c.SetPerfMode(3);
    EXPECT_EQ(c.GetPerfMode(), 3u);
    EXPECT_EQ(c.GetFileDelay(), 0u);
    EXPECT_EQ(c.GetBlockDelay(), 0u);
    c.SetPerfMode(2);
    EXPECT_EQ(c.GetFileDelay(), 50u);
    EXPECT_EQ(c.GetBlockDelay(), 20u);
    c.SetSearchFlags(4);
    c.AddSearchFlags(2);
    EXPECT_EQ(c.GetSearchFlags(), 6u);
    EXPECT_NE(c.GetShowUserNames(), 0u);
    EXPECT_NE(c.GetShowMatchingRule(), 0u);
    EXPECT_EQ(c.GetShowMatchingData(), 0u);
    c.UpdateSessionId();
    EXPECT_EQ(c.GetSessionId(), 1u);
    EXPECT_EQ(c.GetLastTaskId(), SCA_NONE);
}

TEST(SCA_SignatureName, ShortNames)
{
    // Codes 3 and 4 have no name of their own and give "INV".
    const std::pair<SCA_ULONG, const char*> names[] = {{0, "SHA256"},  {1, "SHA1"},   {2, "MD5"}, {5, "BLAKE2S"},
                                                       {6, "BLAKE2B"}, {7, "SHA512"}, {3, "INV"}, {4, "INV"}};
    for (auto [code, name] : names)
        EXPECT_STREQ(SCA_GetSignatureSName(code), name) << code;
}

} // namespace
