/*
 * Exercises the path helpers: normalising shared and local paths, joining, validating and cleaning
 * file names, existence tests, directory creation and the program's own locations. The text rules
 * are tables of input and expected output, each row run as its own named test; the file system
 * rules run in a sandbox directory. Most buffer functions here share a contract of 1 for success
 * and 0 for failure, and the path ones refuse a result that does not fit. Cleaning a file name is
 * the exception, since it shortens a long name instead.
 */
#include "SCA_Path.h"

#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

struct NormalizeCase {
    const char* in;
    // With 0, "." and ".." stay as ordinary components while slashes are still cleaned up.
    int resolveDots;
    const char* out;
    // Used as the test name, so it has to be unique within its table.
    const char* what;
};

class SCA_NormalizePathTable : public testing::TestWithParam<NormalizeCase> {};

TEST_P(SCA_NormalizePathTable, GivesTheNormalForm)
{
    const NormalizeCase& c = GetParam();
    // The string and buffer forms are held to the same result, so a change to one must be carried
    // to the other. Empty input is a success with an empty result, unlike null.
    EXPECT_EQ(SCA_NormalizePath(std::string_view(c.in), c.resolveDots), c.out) << c.in;
    char buf[SCA_PATH_SIZE];
    EXPECT_EQ(SCA_NormalizePath(c.in, buf, sizeof(buf), c.resolveDots), 1);
    EXPECT_STREQ(buf, c.out);
}

// A ".." removes the component before it: "/a/b/../../.." drops b, then a, and the third has
// nothing left to remove at the root. A relative path cannot discard it, so "a/../.." drops a and
// keeps "..". Exactly two leading slashes mark a share and are kept, while three collapse to one.
INSTANTIATE_TEST_SUITE_P(
    Table, SCA_NormalizePathTable,
    testing::Values(
        NormalizeCase{"/home/u/reports\\pelimor_report_000001.bkr", 1, "/home/u/reports/pelimor_report_000001.bkr",
                      "BackslashBecomesSlash"},
        NormalizeCase{"/a//b///c/", 1, "/a/b/c", "RepeatedAndTrailingSlashes"},
        NormalizeCase{"/a/./b/.", 1, "/a/b", "DotSegments"}, NormalizeCase{"/a/b/../c", 1, "/a/c", "DotDotSegment"},
        NormalizeCase{"/a/b/../../..", 1, "/", "DotDotStopsAtRoot"}, NormalizeCase{"/..", 1, "/", "RootDotDot"},
        NormalizeCase{"../x/../y", 1, "../y", "RelativeLeadingDotDotKept"},
        NormalizeCase{"a/..", 1, ".", "RelativeToDot"}, NormalizeCase{"a/../..", 1, "..", "RelativeToDotDot"},
        NormalizeCase{"\\\\host\\share\\dir\\f.txt", 1, "//host/share/dir/f.txt", "SharePathWithBackslashes"},
        NormalizeCase{"//host/share/", 1, "//host/share", "ShareTrailingSlash"},
        NormalizeCase{"///tmp//x", 1, "/tmp/x", "TripleLeadingSlash"}, NormalizeCase{"/", 1, "/", "Root"},
        NormalizeCase{"", 1, "", "Empty"}, NormalizeCase{".", 1, ".", "Dot"},
        NormalizeCase{"dir\\sub\\", 1, "dir/sub", "RelativeBackslashes"},
        NormalizeCase{"a//./b/../c\\", 0, "a/./b/../c", "DotsKeptWithoutResolving"}),
    [](const auto& info) { return pelmr_test::CaseName(info.param.what); });

// A path of this machine's own file system keeps its backslashes: each is a
// character of a name ("x\\y" is one directory, never "x/y"), and a leading
// "//" is the root like any other run of '/'.
class SCA_NormalizeLocalPathTable : public testing::TestWithParam<NormalizeCase> {};

TEST_P(SCA_NormalizeLocalPathTable, GivesTheNormalForm)
{
    const NormalizeCase& c = GetParam();
    EXPECT_EQ(SCA_NormalizeLocalPath(std::string_view(c.in), c.resolveDots), c.out) << c.in;
    char buf[SCA_PATH_SIZE];
    EXPECT_EQ(SCA_NormalizeLocalPath(c.in, buf, sizeof(buf), c.resolveDots), 1);
    EXPECT_STREQ(buf, c.out);
}

// With the backslash as part of a name, "x\y/../z" has the components "x\y", ".." and "z" and
// gives "z"; treating it as a separator would give "x/z".
INSTANTIATE_TEST_SUITE_P(Table, SCA_NormalizeLocalPathTable,
                         testing::Values(NormalizeCase{"/srv/x\\y/", 1, "/srv/x\\y", "BackslashStaysInTheName"},
                                         NormalizeCase{"/srv/a\\..\\b/../c", 1, "/srv/c", "BackslashDotsAreOneName"},
                                         NormalizeCase{"//srv//x/./y/..", 1, "/srv/x", "LeadingSlashesAreTheRoot"},
                                         NormalizeCase{"x\\y/../z", 1, "z", "Relative"},
                                         NormalizeCase{"/a/./b\\", 0, "/a/./b\\", "DotsKeptWithoutResolving"}),
                         [](const auto& info) { return pelmr_test::CaseName(info.param.what); });

TEST(SCA_NormalizePath, ResultThatDoesNotFitIsRefusedNotCut)
{
    char buf[8];
    // Ten characters need 11 bytes, and the buffer is emptied so that no cut path can be mistaken
    // for a real one.
    EXPECT_EQ(SCA_NormalizePath("/abc/defgh", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "");
    // The size that counts is that of the result: the input has 8 characters and would not fit
    // with its terminator, but "/abc/de" needs exactly 8 bytes.
    EXPECT_EQ(SCA_NormalizePath("/abc//de", buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "/abc/de");
    EXPECT_EQ(SCA_NormalizePath(nullptr, buf, sizeof(buf)), 0);
}

TEST(SCA_NormalizePath, WorksInPlace)
{
    char buf[SCA_PATH_SIZE];
    std::strcpy(buf, "C\\dir\\\\x\\..\\y");
    // Input and output are the same buffer, so the input must not be overwritten before it has
    // been read. The ".." removes x, and the doubled backslash counts as one separator.
    EXPECT_EQ(SCA_NormalizePath(buf, buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "C/dir/y");
}

TEST(SCA_JoinPath, JoinsWithOneSlash)
{
    EXPECT_EQ(SCA_JoinPath("/tmp", "a.txt"), "/tmp/a.txt");
    EXPECT_EQ(SCA_JoinPath("/tmp/", "a.txt"), "/tmp/a.txt");
    EXPECT_EQ(SCA_JoinPath("/", "a"), "/a");
    // An empty directory adds no slash; "/a" would turn a relative name into an absolute one.
    EXPECT_EQ(SCA_JoinPath("", "a"), "a");
    char small[6];
    // "/tmp/abc" needs 9 bytes, so the 6-byte buffer is left empty rather than holding part of a
    // path.
    EXPECT_EQ(SCA_JoinPath("/tmp", "abc", small, sizeof(small)), 0);
    EXPECT_STREQ(small, "");
}

struct NameCase {
    const char* name;
    int valid;
    const char* what;
};

class SCA_ValidateFileNameTable : public testing::TestWithParam<NameCase> {};

TEST_P(SCA_ValidateFileNameTable, AcceptsOnlyPlainNames)
{
    EXPECT_EQ(SCA_ValidateFileName(GetParam().name), GetParam().valid) << GetParam().name;
}

// Besides separators, wildcards and control characters, a name that already ends in ".xml" is
// refused. Bytes above 0x7F pass, so UTF-8 names are valid.
INSTANTIATE_TEST_SUITE_P(Table, SCA_ValidateFileNameTable,
                         testing::Values(NameCase{"Default Profile", 1, "PlainName"},
                                         NameCase{"Fotos \xC3\xA9t\xC3\xA9", 1, "Utf8Name"}, NameCase{"", 0, "Empty"},
                                         NameCase{"a/b", 0, "Slash"}, NameCase{"a\\b", 0, "Backslash"},
                                         NameCase{"name.xml", 0, "XmlExtension"}, NameCase{"..", 0, "DotDot"},
                                         NameCase{"c:", 0, "Colon"}, NameCase{"a*", 0, "Star"},
                                         NameCase{"a?", 0, "QuestionMark"}, NameCase{"<a>", 0, "AngleBrackets"},
                                         NameCase{"say \"x\"", 0, "Quotes"}, NameCase{"tab\there", 0, "Tab"}),
                         [](const auto& info) { return pelmr_test::CaseName(info.param.what); });

TEST(SCA_ValidateFileName, RefusesNullAndOverlongNames)
{
    EXPECT_EQ(SCA_ValidateFileName(nullptr), 0);
    // 255 characters is the longest name accepted, which matches the usual Linux limit for one
    // path component.
    EXPECT_EQ(SCA_ValidateFileName(std::string(255, 'a').c_str()), 1);
    EXPECT_EQ(SCA_ValidateFileName(std::string(256, 'a').c_str()), 0);
}

class SCA_PathFs : public Sandbox {};

TEST_F(SCA_PathFs, ExistenceTestsDoNotFollowLinksExceptForDirectories)
{
    fs::path file = WriteFile("f.txt", "x");
    fs::create_directories(Path("d"));
    // The target is never created, so the link itself exists while what it points to does not.
    fs::create_symlink(Path("gone"), Path("dangling"));
    fs::create_directory_symlink(Path("d"), Path("dlink"));

    EXPECT_EQ(SCA_IsPathExists(file.c_str()), 1);
    // The link is examined, not its target; following it would report 0 here.
    EXPECT_EQ(SCA_IsPathExists(Path("dangling").c_str()), 1);
    EXPECT_EQ(SCA_IsPathExists(Path("gone").c_str()), 0);
    EXPECT_EQ(SCA_IsPathExists(""), 0);
    EXPECT_EQ(SCA_IsPathExists(nullptr), 0);

    EXPECT_EQ(SCA_IsFileExists(file.c_str()), 1);
    EXPECT_EQ(SCA_IsFileExists(Path("d").c_str()), 0);
    EXPECT_EQ(SCA_IsFileExists(Path("gone").c_str()), 0);

    EXPECT_EQ(SCA_IsDirectory(Path("d").c_str()), 1);
    // The directory test does follow links, so a link to a directory can be used as one.
    EXPECT_EQ(SCA_IsDirectory(Path("dlink").c_str()), 1);
    EXPECT_EQ(SCA_IsDirectory(file.c_str()), 0);
}

TEST_F(SCA_PathFs, CreateDirectoryMakesEveryLevel)
{
    std::string deep = Path("a/b//c/d").string();
    SCA_ULONG err = 0;
    ASSERT_EQ(SCA_CreateDirectory(deep.c_str(), &err), 1) << err;
    EXPECT_TRUE(fs::is_directory(Path("a/b/c/d")));
    // Creating a directory that is already there succeeds, so callers need not check first.
    EXPECT_EQ(SCA_CreateDirectory(deep.c_str(), &err), 1);

    fs::path file = WriteFile("plain", "x");
    std::string under = (file / "sub").string();
    // A regular file in the way gives ENOTDIR, whether it is a parent or the final component. For
    // the final one mkdir itself would report EEXIST, so that code cannot simply be passed
    // through.
    EXPECT_EQ(SCA_CreateDirectory(under.c_str(), &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOTDIR));
    EXPECT_EQ(SCA_CreateDirectory(file.c_str(), &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOTDIR));
}

TEST(SCA_Path, ProgramAndUserDirectories)
{
    char buf[SCA_PATH_SIZE];
    SCA_ULONG err = 0;
    ASSERT_EQ(SCA_GetExeFileName(buf, sizeof(buf), &err), 1);
    EXPECT_EQ(buf[0], '/');
    // Ties the test to its program: the executable's path has to contain this text.
    EXPECT_NE(std::strstr(buf, "test_libvorta"), nullptr);
    char tiny[4];
    // An absolute path to this program cannot fit in 4 bytes, and the cause is reported through
    // err.
    EXPECT_EQ(SCA_GetExeFileName(tiny, sizeof(tiny), &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENAMETOOLONG));

    ASSERT_EQ(SCA_GetUserDir(buf, sizeof(buf)), 1);
    EXPECT_EQ(buf[0], '/');
    ASSERT_EQ(SCA_GetSystemDisk(buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "/");
}

struct FileNameCase {
    const char* in;
    const char* out;
    const char* what;
};

class SCA_NormalizeFileNameTable : public testing::TestWithParam<FileNameCase> {};

// The result is always one name inside a directory: never a path, never "."
// or "..", never empty.
TEST_P(SCA_NormalizeFileNameTable, GivesANameThatStaysInItsDirectory)
{
    const FileNameCase& c = GetParam();
    char buf[SCA_NAME_SIZE];
    ASSERT_EQ(SCA_NormalizeFileName(c.in, buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, c.out);
}

// Each forbidden character becomes one "_", so "../x/y" turns into ".._x_y" and its dots remain
// harmless parts of a longer name. Only a name that is wholly "." or "..", or is empty, is
// replaced by a single "_".
INSTANTIATE_TEST_SUITE_P(
    Table, SCA_NormalizeFileNameTable,
    testing::Values(FileNameCase{"Images", "Images", "PlainNameKept"},
                    FileNameCase{"../x/y", ".._x_y", "ParentPathFlattened"},
                    FileNameCase{"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i", "ForbiddenCharacters"},
                    FileNameCase{"tab\there\nline", "tab_here_line", "ControlCharacters"},
                    FileNameCase{".", "_", "Dot"}, FileNameCase{"..", "_", "DotDot"}, FileNameCase{"", "_", "Empty"},
                    FileNameCase{"Fotos \xc3\xa9t\xc3\xa9", "Fotos \xc3\xa9t\xc3\xa9", "Utf8Kept"}),
    [](const auto& info) { return pelmr_test::CaseName(info.param.what); });

TEST(SCA_NormalizeFileName, LongNameIsCutOnACharacterBoundary)
{
    std::string name(300, 'a');
    // Places a two-byte UTF-8 character at bytes 256 and 257. The 258-byte buffer has room for 257
    // bytes and the terminator, which would keep only its first half, so the cut moves back to
    // 256.
    name[256] = '\xc3';
    name[257] = '\xa9';
    char buf[258];
    ASSERT_EQ(SCA_NormalizeFileName(name.c_str(), buf, sizeof(buf)), 1);
    EXPECT_EQ(std::string(buf), std::string(256, 'a'));
    // In place.
    char same[16] = "a/b";
    ASSERT_EQ(SCA_NormalizeFileName(same, same, sizeof(same)), 1);
    EXPECT_STREQ(same, "a_b");
}
