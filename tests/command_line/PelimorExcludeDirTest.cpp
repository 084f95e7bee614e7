// -exclude_dir on pelimor's local doors: the directories it names take the
// place of the command's own exclusions, so every one must be left out. A
// command file whose removal action deletes the duplicates outside "keep",
// and whose own exclusion keeps "My Photos" out, runs with each way a user
// names that folder: a way that names it leaves it out, any other refuses
// the run before anything is deleted, and names what it could not find.
#include "PelimorFixture.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

struct ExcludeCase {
    const char* name;
    // The options after "-exclude_dir"s; "T/" that starts a word stands for
    // the tree's absolute path.
    std::vector<std::vector<std::string>> values;
    int code;
    bool photoDeleted;
    bool cacheDeleted;
    std::vector<std::string> shown; // lines the run prints ("T" as above)
};

void PrintTo(const ExcludeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorExcludeDirTest : public pelmr_test::PelimorFixture, public testing::WithParamInterface<ExcludeCase> {
protected:
    // T/keep holds the originals; "My Photos" and "cache" each a duplicate;
    // "A", "B" and "A B" of the working directory read two ways.
    void SetUp() override
    {
        PelimorFixture::SetUp();
        WriteFile("T/keep/a.jpg", std::string(3000, 'p'));
        WriteFile("T/My Photos/b.jpg", std::string(3000, 'p'));
        WriteFile("T/keep/c.dat", std::string(2000, 'c'));
        WriteFile("T/cache/c.dat", std::string(2000, 'c'));
        for (const char* dir : {"work/A", "work/B", "work/A B", "work/A "})
            fs::create_directories(Path(dir));
        // A link in the working directory to the photos, and one to the tree.
        fs::create_directory_symlink(Path("T/My Photos"), Path("work/photos"));
        fs::create_directory_symlink(Path("T"), Path("work/tree"));
        const std::string tree = Path("T").string();
        fs::create_directories(Path("cmds"));
        UseUserConfig(
            [&](SCA_DupConfigUser& user) {
                SCA_DupCommand command(&user);
                command.SetName("Clean");
                command.AddInputDir(tree.c_str());
                command.GetExcludeDirs()->AddField((tree + "/My Photos").c_str(), "");
                command.SetActionsMode(1);
                SCA_DupAction* action = nullptr;
                ASSERT_TRUE(command.AddAction(&action));
                action->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
                action->SetOriginalLocation((tree + "/keep").c_str());
                action->SetActionType(SCA_DUP_ACTION_DELETE);
                ASSERT_TRUE(command.ExportXml(nullptr, Path("cmds/clean.xml").c_str()));
            },
            false);
    }

    // Each "T/" that starts a word (or a quoted one) as the tree's path.
    std::string Expand(const std::string& text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "T/") == 0 && (i == 0 || text[i - 1] == '"' || text[i - 1] == ' '))
                out += Path("T").string() + "/", ++i;
            else
                out.push_back(text[i]);
        }
        return out;
    }
};

TEST_P(PelimorExcludeDirTest, EveryNamedDirectoryIsLeftOutOrTheRunIsRefused)
{
    const ExcludeCase& c = GetParam();
    std::vector<std::string> args{"-batch_execute", Path("cmds").string()};
    for (const std::vector<std::string>& option : c.values)
        for (const std::string& v : option)
            args.push_back(Expand(v));
    RunResult r = Pelimor(args);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_EQ(!fs::exists(Path("T/My Photos/b.jpg")), c.photoDeleted) << r.out;
    EXPECT_EQ(!fs::exists(Path("T/cache/c.dat")), c.cacheDeleted) << r.out;
    EXPECT_TRUE(fs::exists(Path("T/keep/a.jpg")) && fs::exists(Path("T/keep/c.dat"))) << r.out;
    for (const std::string& line : c.shown)
        EXPECT_TRUE(Contains(r.out, Expand(line))) << Expand(line) << "\n" << r.out;
    if (c.code == 1) {
        EXPECT_FALSE(Contains(r.out, "Executing Command")) << r.out;
        EXPECT_FALSE(Contains(r.out, "Freed Space")) << r.out;
    }
}

const char kGone[] = " - Excluded Directory Does Not Exist\n";

INSTANTIATE_TEST_SUITE_P(
    Values, PelimorExcludeDirTest,
    testing::Values(
        ExcludeCase{"a name with a blank as the whole value", {{"-exclude_dir", "T/My Photos"}}, 0, false, true, {}},
        ExcludeCase{"a name with a blank in quotes", {{"-exclude_dir", "\"T/My Photos\""}}, 0, false, true, {}},
        ExcludeCase{"a quoted name beside another", {{"-exclude_dir", "\"T/My Photos\" T/cache"}}, 0, false, false, {}},
        ExcludeCase{"one option per directory",
                    {{"-exclude_dir", "T/cache"}, {"-exclude_dir", "T/My Photos"}},
                    0,
                    false,
                    false,
                    {}},
        ExcludeCase{"relative to the working directory", {{"-exclude_dir", "../T/My Photos"}}, 0, false, true, {}},
        ExcludeCase{"a blank escaped with a backslash",
                    {{"-exclude_dir", "T/My\\ Photos"}},
                    1,
                    false,
                    false,
                    {std::string("T/My\\\\") + kGone, std::string("/work/Photos") + kGone, "written in double quotes"}},
        ExcludeCase{
            "a mistyped name", {{"-exclude_dir", "T/cahce"}}, 1, false, false, {std::string("T/cahce") + kGone}},
        ExcludeCase{"a mistyped name beside a good one",
                    {{"-exclude_dir", "T/My Photos"}, {"-exclude_dir", "T/cahce"}},
                    1,
                    false,
                    false,
                    {std::string("T/cahce") + kGone}},
        ExcludeCase{"an unclosed quotation mark",
                    {{"-exclude_dir", "\"T/My Photos"}},
                    1,
                    false,
                    false,
                    {" - Unclosed Quotation Mark\n"}},
        ExcludeCase{"an option that names no directory",
                    {{"-exclude_dir"}},
                    1,
                    false,
                    false,
                    {"-exclude_dir names no directory.\n"}},
        ExcludeCase{"a value read two ways",
                    {{"-exclude_dir", "A B"}},
                    1,
                    false,
                    false,
                    {"/work/A B - Excluded Directory Is Ambiguous\n"}},
        ExcludeCase{"a name ending with a blank beside one without",
                    {{"-exclude_dir", "A "}},
                    1,
                    false,
                    false,
                    {"/work/A  - Excluded Directory Is Ambiguous\n"}},
        ExcludeCase{"a trailing slash", {{"-exclude_dir", "T/My Photos/"}}, 0, false, true, {}},
        ExcludeCase{"a dot-dot through a sibling", {{"-exclude_dir", "T/cache/../My Photos"}}, 0, false, true, {}},
        ExcludeCase{"a link to the directory", {{"-exclude_dir", "photos"}}, 0, false, true, {}},
        ExcludeCase{"a link over the directory", {{"-exclude_dir", "tree/My Photos"}}, 0, false, true, {}},
        ExcludeCase{"a link to the whole input",
                    {{"-exclude_dir", "tree"}},
                    3,
                    false,
                    false,
                    {"/T - Input Directory Is Excluded ("}},
        ExcludeCase{"a file in place of a directory",
                    {{"-exclude_dir", "T/My Photos/b.jpg"}},
                    1,
                    false,
                    false,
                    {"T/My Photos/b.jpg - Excluded Path Is Not A Directory\n"}}),
    [](const testing::TestParamInfo<ExcludeCase>& info) { return pelmr_test::CaseName(info.param.name); });

// A search's listing leaves out the sets of a quoted directory with a
// blank; the same name neither quoted nor existing whole is read as two
// directories, each named as missing, with the way to write it.
TEST_F(PelimorExcludeDirTest, SearchListsNoSetOfAQuotedDirectory)
{
    WriteFile("T/my dir/x.txt", std::string(1500, 'x'));
    WriteFile("T/keep/x.txt", std::string(1500, 'x'));
    RunResult r = Pelimor({"-search", Path("T").string(), "-exclude_dir", "\"" + Path("T/my dir").string() + "\""});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(Contains(r.out, "/my dir/")) << r.out;
    EXPECT_TRUE(Contains(r.out, "/cache/c.dat")) << r.out;
    EXPECT_TRUE(Contains(r.out, "/My Photos/b.jpg")) << r.out;

    r = Pelimor({"-search", Path("T").string(), "-exclude_dir", "my dir"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "/work/my" + std::string(kGone))) << r.out;
    EXPECT_TRUE(Contains(r.out, "/work/dir" + std::string(kGone))) << r.out;
    EXPECT_TRUE(Contains(r.out, "written in double quotes")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Duplicate File Sets")) << r.out;
}

// An input reached through a link is walked under the link's path; the
// directory excluded by its own path is still left out there.
TEST_F(PelimorExcludeDirTest, SearchThroughALinkLeavesTheExcludedDirectoryOut)
{
    RunResult r = Pelimor({"-search", Path("work/tree").string(), "-exclude_dir", Path("T/My Photos").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(Contains(r.out, "b.jpg")) << r.out;
    EXPECT_TRUE(Contains(r.out, "/cache/c.dat")) << r.out;

    r = Pelimor({"-search", Path("work/tree/My Photos").string(), Path("T/keep").string(), "-exclude_dir",
                 Path("T/My Photos").string()});
    EXPECT_FALSE(Contains(r.out, "b.jpg")) << r.out;
}

} // namespace
