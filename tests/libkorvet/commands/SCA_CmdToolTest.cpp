// The console tool base: how a command line splits into options and free
// words, the text that may go to a terminal, the wait on a process, and the
// input copy of commands.
#include "SCA_CmdTool.h"
#include "SCA_ProcessLog.h"
#include "SPP_Command.h"
#include "SPP_Product.h"
#include "SPP_UpdateManager.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Covers the command-line splitting of the tool base, the static text helpers, and a few command
// services around them. A minimal tool registers three options that take a value, and the parse
// cases run whole argument lists through it, comparing options and free words in order. The
// remaining tests stand alone: they check escaped text, status names, the copying of input lists,
// the update manager's fixed answer, and report names that must avoid files already on disk.
class Tool : public SCA_CmdTool {
public:
    // Only these three names may take the following word as their value; any other option is a
    // flag, so in "-dir /a" the path stays a free word.
    Tool() { SetValueOptions({"execute", "streams", "save_html_report"}); }
    int Process(int, char**) override { return 1; }
};

struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    // "name=value" per option, in the object's order.
    std::vector<std::string> options;
    std::vector<std::string> freeWords;
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, SplitsOptionsAndFreeWords)
{
    const ParseCase& c = GetParam();
    // The first argument stands for the program's name. The parser skips it, so no row lists it
    // among its free words.
    std::vector<std::string> storage = {"pelimor"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    // The pointers lead into the strings of the storage vector, which therefore must not grow or
    // change until the parse is done. The strings themselves are writable, as a real argv is.
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    Tool tool;
    SCA_List<SCA_ULONG> freeArgs;
    ASSERT_TRUE(tool.ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &freeArgs));
    std::vector<std::string> options;
    // An option without a value may hold null, which a std::string cannot be built from, so it is
    // written as nothing after the equals sign.
    for (SCA_Field* f = tool.GetOptions()->GetHead(); f; f = f->GetNext())
        options.push_back(std::string(f->GetName()) + "=" + (f->GetValue() ? f->GetValue() : ""));
    EXPECT_EQ(options, c.options);
    std::vector<std::string> words;
    for (SCA_ListItem<SCA_ULONG>& item : freeArgs)
        words.emplace_back(item.name);
    EXPECT_EQ(words, c.freeWords);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseTest,
    testing::Values(ParseCase{"FlagsNeverTakeAValue", {"-search", "/a", "/b"}, {"search="}, {"/a", "/b"}},
                    ParseCase{
                        "UnknownOptionIsAFlag", {"-search", "-dir", "/a", "/b"}, {"search=", "dir="}, {"/a", "/b"}},
                    ParseCase{"ValueOptionTakesNextWord", {"-execute", "Daily", "/x"}, {"execute=Daily"}, {"/x"}},
                    ParseCase{"ValueNeverBeginsWithDash",
                              {"-save_html_report", "-search", "/a"},
                              {"save_html_report=", "search="},
                              {"/a"}},
                    ParseCase{"DirectoryRightAfterSaveOptionIsItsValue",
                              {"-search", "-save_html_report", "/a", "/b"},
                              {"search=", "save_html_report=/a"},
                              {"/b"}},
                    ParseCase{"DoubleDashIsAnOption", {"--help"}, {"help="}, {}},
                    ParseCase{"LastValueWins", {"-streams", "2", "-streams", "3"}, {"streams=3"}, {}},
                    ParseCase{"ValueAtTheEndIsEmpty", {"-search", "/a", "-execute"}, {"search=", "execute="}, {"/a"}},
                    ParseCase{"LoneDashesAreIgnored", {"-", "--", "/a"}, {}, {"/a"}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ConsoleTextTest, EscapesControlsAndReplacesBadBytes)
{
    EXPECT_EQ(SCA_CmdTool::ConsoleText("plain/ä.txt"), "plain/ä.txt");
    // Newline and tab get their short escapes, other control bytes a hex one. Once the escape byte
    // is made visible, the "[2J" after it is harmless text and passes unchanged.
    EXPECT_EQ(SCA_CmdTool::ConsoleText("a\nb\tc\x1b[2J"), "a\\nb\\tc\\x1b[2J");
    // The byte 0xFF cannot occur in UTF-8, so it is replaced by U+FFFD, whose three bytes are the
    // expected ending.
    EXPECT_EQ(SCA_CmdTool::ConsoleText("bad\xff"), "bad\xEF\xBF\xBD");
    // C1 controls (U+009B is a terminal's one-byte CSI).
    EXPECT_EQ(SCA_CmdTool::ConsoleText("x\xC2\x9By"), "x\\u009by");
    EXPECT_EQ(SCA_CmdTool::ConsoleText(nullptr), "");
}

TEST(CmdToolStatusTest, DescribesCommandStatuses)
{
    EXPECT_STREQ(SCA_CmdTool::GetStatusDescription(0), "Error");
    EXPECT_STREQ(SCA_CmdTool::GetStatusDescription(24), "Error");
    EXPECT_STREQ(SCA_CmdTool::GetStatusDescription(22), "Ready");
    EXPECT_STREQ(SCA_CmdTool::GetStatusDescription(11), "Active");
    EXPECT_STREQ(SCA_CmdTool::GetStatusDescription(17), "Canceled");
    EXPECT_STREQ(SCA_CmdTool::GetStatusDescription(14), "Pending");
    // A status without a text of its own gives "INV" and not null.
    EXPECT_STREQ(SCA_CmdTool::GetStatusDescription(99), "INV");
}

TEST(CopyInputsTest, ReplacesTheDestination)
{
    SCA_List<SCA_ULONG> from;
    SCA_List<SCA_ULONG> to;
    from.AddItemToTail(0, "/new/a");
    from.AddItemToTail(1, "/new/b.txt");
    // The destination starts with an entry of its own. A count of 2 after the copy, and not 3,
    // shows that the old entry was dropped.
    to.AddItemToTail(0, "/saved");
    ASSERT_TRUE(SPP_Command::CopyInputs(&from, &to));
    ASSERT_EQ(to.Count(), 2u);
    EXPECT_STREQ(to.GetHead()->name, "/new/a");
    EXPECT_EQ(to.GetHead()->next->element, 1u);
    EXPECT_EQ(from.Count(), 2u);
}

TEST(UpdateManagerTest, AnswersThatUpdatesComeFromThePackageManagerAndEnds)
{
    SPP_UpdateManager manager(nullptr, nullptr, nullptr);
    ASSERT_TRUE(manager.CheckUpdates());
    // The status and the text are read only after the ready event, which marks the end of the
    // check; the limit of 5000 keeps a stuck manager from hanging the test.
    EXPECT_EQ(manager.GetReadyEvent()->Wait(5000), SCA_WAIT_OK);
    EXPECT_EQ(manager.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(manager.GetStatusString(),
                 "Updates of this program come from the system's package manager; no check is made here.");
    // Stopping after the check has already ended still reports success.
    EXPECT_TRUE(manager.StopAll());
}

class ReportFileNameTest : public pelmr_test::Sandbox {};

TEST_F(ReportFileNameTest, GeneratedNameNeverNamesAnExistingFile)
{
    std::string dir = Path("out").string();
    std::filesystem::create_directories(dir);
    char first[SCA_PATH_SIZE];
    char second[SCA_PATH_SIZE];
    char third[SCA_PATH_SIZE];
    int manage = 0;
    ASSERT_TRUE(
        SPP_BuildReportFileNameEx(SPP_PRODUCT_SERVER, SPP_REPORT_HTML, dir.c_str(), first, sizeof(first), &manage));
    EXPECT_EQ(manage, 1);
    // The builder only returns a name and creates no file, so the test writes one under it.
    // Without this the second call would have no taken name to avoid. Only the file name is
    // reused, as WriteFile takes a path inside the sandbox.
    WriteFile("out/" + std::filesystem::path(first).filename().string(), "x");
    ASSERT_TRUE(
        SPP_BuildReportFileNameEx(SPP_PRODUCT_SERVER, SPP_REPORT_HTML, dir.c_str(), second, sizeof(second), &manage));
    // Within one second (or the next) the names differ; a counter keeps
    // them apart when the stamp is the same.
    EXPECT_STRNE(first, second);
    EXPECT_FALSE(std::filesystem::exists(second));
    // A zipped report takes its name too.
    WriteFile("out/" + std::filesystem::path(second).filename().string() + ".zip", "x");
    ASSERT_TRUE(
        SPP_BuildReportFileNameEx(SPP_PRODUCT_SERVER, SPP_REPORT_HTML, dir.c_str(), third, sizeof(third), &manage));
    // The second name itself is free on disk; only its ".zip" form exists, and that alone is
    // enough to rule it out.
    EXPECT_STRNE(third, second);
    EXPECT_STRNE(third, first);
    EXPECT_FALSE(std::filesystem::exists(third));
}

} // namespace
