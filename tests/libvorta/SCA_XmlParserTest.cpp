/*
 * Feeds XML text and files to SCA_XmlParser and checks the resulting SCA_XmlFile tree, the error
 * code and the reports; the last test covers the system directory helpers. Parse() hands a string
 * over as pointer and length. Refused texts form a table that one parameterized test runs, while
 * accepted ones have tests of their own. The file test writes into its Sandbox directory and loads
 * several paths into one SCA_XmlFile.
 */
#include "SCA_SysDirs.h"
#include "SCA_XmlFile.h"
#include "SCA_XmlParser.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using pelmr_test::ReportCatcher;
using pelmr_test::Sandbox;

namespace {

int Parse(SCA_XmlParser& parser, const std::string& text, SCA_XmlFile* file, SCA_ULONG* error)
{
    return parser.LoadXmlText(text.data(), static_cast<SCA_ULONG>(text.size()), file, error);
}

TEST(SCA_XmlParser, ElementsAndPropertiesArriveInUpperCaseWithTheirOwnText)
{
    // The first argument allows siblings of one name. The text below has two item elements, so 0
    // would end in SCA_XML_ERR_DUPLICATE.
    SCA_XmlParser parser(1, 1);
    SCA_XmlFile file;
    // Starts at a value other than SCA_XML_ERR_NONE, so the check below shows that success writes
    // the code too.
    SCA_ULONG err = 99;
    ASSERT_TRUE(Parse(parser,
                      "<?xml version='1.0'?><!-- c --><Root Name='a &amp; b'>\n  <item mode=\"x\">one<![CDATA[<two>]]>"
                      "</item>\n  <item>&#9;3</item><empty/></Root>",
                      &file, &err));
    EXPECT_EQ(err, SCA_XML_ERR_NONE);
    SCA_XmlElement* root = nullptr;
    ASSERT_TRUE(file.GetRootElement(&root));
    EXPECT_STREQ(root->GetName(), "ROOT");
    EXPECT_STREQ(root->GetProperty("name"), "a & b");
    EXPECT_EQ(root->GetValue(), nullptr); // blanks between elements are no text
    EXPECT_EQ(root->Count(), 3u);
    SCA_XmlElement* item = nullptr;
    ASSERT_TRUE(root->GetElement("item", &item));
    // Plain text and the CDATA section next to it are joined into one value; the markup inside
    // CDATA stays text.
    EXPECT_STREQ(item->GetValue(), "one<two>");
    EXPECT_STREQ(item->GetProperties()->GetFieldText("MODE"), "x");
    EXPECT_STREQ(root->GetTail()->element->GetName(), "EMPTY");
    // Positions count from 0, so 1 is the second item; its character reference &#9; has become a
    // tab.
    EXPECT_STREQ(root->GetListItemByPos(1)->element->GetValue(), "\t3");
    EXPECT_STREQ(item->GetNode().name(), "item"); // the parsed node stays reachable
    EXPECT_FALSE(root->GetElement("missing", &item));
}

// The text is made when the case runs: the test program builds every case's
// value at its start, for whichever test it runs, and copies it several
// times, and the oversized text is 16 MiB.
struct BadCase {
    const char* name;
    std::string (*text)();
    int allowDuplicates;
    SCA_ULONG error;
};

class SCA_XmlParserBadTest : public testing::TestWithParam<BadCase> {};

TEST_P(SCA_XmlParserBadTest, IsRefusedAndLeavesNothing)
{
    SCA_XmlParser parser(GetParam().allowDuplicates, 1);
    SCA_XmlFile file;
    SCA_ULONG err = 0;
    ReportCatcher reports;
    EXPECT_FALSE(Parse(parser, GetParam().text(), &file, &err));
    EXPECT_EQ(err, GetParam().error);
    // A tree built before the error was met must not stay in the file object.
    EXPECT_EQ(file.GetElements()->Count(), 0u);
    EXPECT_FALSE(reports.Entries().empty());
}

// Opens and closes depth elements inside each other: Nested(2) gives <a><a></a></a>.
std::string Nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s;
}

// The depth and size cases go one past their limits. DuplicateRefused uses b and B, which clash
// because names are compared without regard to case. The last argument turns the case's name into
// the test's suffix, so a name may hold only letters, digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Texts, SCA_XmlParserBadTest,
    testing::Values(
        BadCase{"Unclosed", [] { return std::string("<a><b></a>"); }, 1, SCA_XML_ERR_SYNTAX},
        BadCase{"UnterminatedProperty", [] { return std::string("<a b='1></a>"); }, 1, SCA_XML_ERR_SYNTAX},
        BadCase{"TooDeep", [] { return Nested(SCA_XML_MAX_DEPTH + 1); }, 1, SCA_XML_ERR_TOO_DEEP},
        BadCase{"DuplicateRefused", [] { return std::string("<a><b/><B/></a>"); }, 0, SCA_XML_ERR_DUPLICATE},
        BadCase{"TooLarge", [] { return std::string(SCA_XML_MAX_FILE_SIZE + 1, ' '); }, 1, SCA_XML_ERR_TOO_LARGE}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Together with TooDeep this pins the limit: SCA_XML_MAX_DEPTH levels pass, one more fails.
TEST(SCA_XmlParser, DepthAtTheLimitIsAccepted)
{
    SCA_XmlParser parser(1, 1);
    SCA_XmlFile file;
    SCA_ULONG err = 0;
    EXPECT_TRUE(Parse(parser, Nested(SCA_XML_MAX_DEPTH), &file, &err));
}

class SCA_XmlParserFileTest : public Sandbox {};

TEST_F(SCA_XmlParserFileTest, ReadsRegularFilesOnly)
{
    SCA_XmlParser parser(1, 1);
    SCA_XmlFile file;
    SCA_ULONG err = 0;
    auto path = WriteFile("p.xml", "<duplicates name='x'/>");
    ASSERT_TRUE(parser.LoadXmlFile(path.c_str(), &file, &err));
    SCA_XmlElement* root = nullptr;
    ASSERT_TRUE(file.GetRootElement(&root));
    EXPECT_STREQ(root->GetName(), "DUPLICATES");

    ReportCatcher reports;
    EXPECT_FALSE(parser.LoadXmlFile(Path("missing.xml").c_str(), &file, &err));
    EXPECT_EQ(err, SCA_XML_ERR_OPEN);
    // The file object still held the tree of p.xml, so 0 shows that a failed load also drops the
    // earlier content.
    EXPECT_EQ(file.GetElements()->Count(), 0u);
    EXPECT_FALSE(parser.LoadXmlFile(Root().c_str(), &file, &err));
    EXPECT_EQ(err, SCA_XML_ERR_NOT_FILE);
    // Nothing writes to this FIFO, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(parser.LoadXmlFile(Path("fifo").c_str(), &file, &err)); // does not block
    EXPECT_EQ(err, SCA_XML_ERR_NOT_FILE);
}

TEST(SCA_SysDirs, SystemDirectoriesAndDiskRoots)
{
    char dir[64];
    const std::pair<SCA_ULONG, const char*> known[] = {{0, "/proc"}, {11, "/sys"}, {12, "/dev"}, {13, "/run"}};
    for (auto [code, path] : known) {
        ASSERT_TRUE(SCA_GetSysDirectory(code, dir, sizeof(dir)));
        EXPECT_STREQ(dir, path);
    }
    // An unknown code fails and empties the buffer, which still held "/run" from the loop.
    EXPECT_FALSE(SCA_GetSysDirectory(1, dir, sizeof(dir)));
    EXPECT_STREQ(dir, "");
    // "/proc" needs 6 bytes with its terminator, so 3 are too few.
    EXPECT_FALSE(SCA_GetSysDirectory(0, dir, 3));
    EXPECT_TRUE(SCA_IsDiskRoot("/"));
    EXPECT_TRUE(SCA_IsDiskRoot("/proc/")); // a mount point
    // This resolves to the process's directory inside /proc, which is not the root of the mount.
    EXPECT_FALSE(SCA_IsDiskRoot("/proc/self/fd/.."));
    EXPECT_FALSE(SCA_IsDiskRoot("/no/such/dir"));
    EXPECT_FALSE(SCA_IsDiskRoot(""));
}

} // namespace
