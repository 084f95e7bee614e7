// End-to-end tests of "pelimor -test": the built program checks itself on a
// small tree full of traps (a set of three with an extra hard-link name,
// empty files, a file with two names, a symbolic link, a FIFO, names with
// "&", "<" and blanks), in a private data root, home and TMPDIR.
#include "PelimorFixture.h"
#include "SCA_SqlInterface.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

// Step lines "NNN <name> ... Ok" (or without a number in a single test).
int CountLines(const std::string& out, const std::string& pattern)
{
    std::regex re(pattern);
    int n = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
        ++n;
    return n;
}

class SelfTestFixture : public pelmr_test::PelimorFixture {
protected:
    void SetUp() override
    {
        PelimorFixture::SetUp();
        fs::create_directories(Path("tmp"));
        const char* old = std::getenv("TMPDIR");
        m_hadTmp = old != nullptr;
        if (old)
            m_oldTmp = old;
        setenv("TMPDIR", Path("tmp").c_str(), 1);
    }

    void TearDown() override
    {
        if (m_hadTmp)
            setenv("TMPDIR", m_oldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        PelimorFixture::TearDown();
    }

    // The trap tree; its root's name needs escaping in XML.
    std::string MakeTrapTree()
    {
        std::string root = "trap & <tree>";
        std::string three(5000, 't');
        WriteFile(root + "/a/one.txt", three);
        WriteFile(root + "/b/one copy.txt", three);
        WriteFile(root + "/c & d/one.txt", three);
        WriteFile(root + "/a/empty1", "");
        WriteFile(root + "/b/empty2", "");
        WriteFile(root + "/a/unique.txt", "only here\n");
        WriteFile(root + "/a/linked.dat", std::string(700, 'l'));
        std::string base = Path(root).string();
        EXPECT_EQ(link((base + "/a/linked.dat").c_str(), (base + "/b/linked-2.dat").c_str()), 0);
        // A second name of a member of the set: the search keeps one of them.
        EXPECT_EQ(link((base + "/a/one.txt").c_str(), (base + "/c & d/one-link.txt").c_str()), 0);
        EXPECT_EQ(symlink((base + "/a/one.txt").c_str(), (base + "/b/link-to-one").c_str()), 0);
        EXPECT_EQ(symlink((base + "/a").c_str(), (base + "/b/link-to-a").c_str()), 0);
        EXPECT_EQ(mkfifo((base + "/a/pipe").c_str(), 0600), 0);
        return base;
    }

    std::vector<std::string> TmpEntries()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(Path("tmp")))
            names.push_back(e.path().string());
        return names;
    }

private:
    bool m_hadTmp = false;
    std::string m_oldTmp;
};

// ---------------------------------------------------------------------------
// The options of the command, as one table.

struct SelfTestCase {
    const char* name;
    // The command line; "{tree}" is the trap tree, "{long}" an existing
    // directory whose name is over the 259-byte limit.
    std::vector<std::string> args;
    int odbc; // 0 off, 1 SQLite
    int exitCode;
    std::vector<std::string> lines; // texts the output holds
    int okSteps; // step lines ending in "Ok" (-1: not counted)
    int errorSteps; // step lines ending in "Error"
};

// Laid out by hand: a case per option set, its expectations on its lines.
// clang-format off
const SelfTestCase kCases[] = {
    {"every step passes", {"-test", "{tree}"}, 0, 0,
     {"001 -------------------------------------------------------\n\n",
      "001 Test Dir Scout                               ... Ok --> Files: 9, Space: ",
      "002 Test File Scanner                            ... Ok --> Sets: 1, Dups: 2, Space: ",
      "003 Test Duplicates 1                            ... Ok --> Validated Sets: 1, Validated Files: 3\n",
      "006 Test Duplicates SHA512                       ... Ok --> Validated Sets: 1, Validated Files: 3\n",
      "007 Test HTML Report                             ... Ok --> HTML Report Saved To: dup_test_report.html\n",
      "024 Test Excel Summary                           ... Ok --> Excel Summary Saved To: dup_test_summary.xlsx\n",
      "028 Test BKR Report                              ... Ok --> BKR Report Saved To: dup_test_report.bkr\n",
      "029 Test SQL Database                            ... Ok --> SQL Database Test Disabled\n"},
     29, 0},
    {"no iteration", {"-test", "{tree}", "-i", "0"}, 0, 0, {}, 0, 0},
    {"two iterations", {"-test", "{tree}", "-i", "2", "-stop_test", "Test Duplicates 2"}, 0, 0,
     {"001 -------------------------------------------------------\n\n",
      "002 -------------------------------------------------------\n\n",
      "004 Test Duplicates 2                            ... Ok --> Validated Sets: 1, Validated Files: 3\n"},
     8, 0},
    {"single test", {"-test", "{tree}", "-single_test", "Test Duplicates SHA512"}, 0, 0,
     {"\nTest Dir Scout                               ... Ok --> Files: 9, Space: ",
      "\nTest Duplicates SHA512                       ... Ok --> Validated Sets: 1, Validated Files: 3\n"},
     2, 0},
    {"start test after the first row", {"-test", "{tree}", "-start_test", "Test JSON Summary"}, 0, 0,
     {"001 Test Dir Scout ", "002 Test JSON Summary                            ... Ok --> JSON Summary Saved To: "
                             "dup_test_summary.json\n",
      "003 Test BKR Report ", "004 Test SQL Database "},
     4, 0},
    {"start test naming the first row", {"-test", "{tree}", "-start_test", "Test Dir Scout"}, 0, 1,
     {"001 Test Dir Scout ", "Invalid start test name - Test Dir Scout\n"}, 1, 0},
    {"stop test", {"-test", "{tree}", "-stop_test", "Test Dir Scout"}, 0, 0, {"001 Test Dir Scout "}, 1, 0},
    {"database switched off", {"-test", "{tree}", "-start_test", "Test SQL Database", "-test_database"}, 0, 1,
     {"002 Test SQL Database                            ... Error --> SQL Database is Disabled in User "
      "Configuration\n"},
     1, 1},
    {"database on SQLite", {"-test", "{tree}", "-start_test", "Test SQL Database", "-test_database"}, 1, 0,
     {"002 Test SQL Database                            ... Ok --> Report Saved to the SQL Database\n"}, 2, 0},
    {"missing value", {"-test"}, 0, 1, {"Test directory is missing.\n"}, 0, 0},
    {"missing directory", {"-test", "/nonexistent-pelmr-dir"}, 0, 1,
     {"/nonexistent-pelmr-dir - Test directory does not exist.\n"}, 0, 0},
    {"missing second directory", {"-test", "{tree};/nonexistent-pelmr-dir"}, 0, 1,
     {"/nonexistent-pelmr-dir - Test directory does not exist.\n"}, 0, 0},
    {"only separators", {"-test", ";;"}, 0, 1, {"No valid test directories specified.\n"}, 0, 0},
    {"directory name too long", {"-test", "{long}"}, 0, 1, {" - Test directory is too long: at most 259 bytes.\n"},
     0, 0},
};
// clang-format on

class PelimorSelfTest : public SelfTestFixture, public testing::WithParamInterface<SelfTestCase> {};

TEST_P(PelimorSelfTest, PrintsItsStepsAndExitCode)
{
    const SelfTestCase& c = GetParam();
    std::string tree = MakeTrapTree();
    std::string db = Path("reports.db").string();
    if (c.odbc) {
        EditUserConfig([&](SCA_DupConfigUser& user) {
            user.SetEnableOdbc(1);
            user.SetOdbcDataSource(("Driver=SQLite3;Database=" + db + ";Timeout=30000").c_str());
        });
    }
    std::string longDir = Path(std::string(200, 'x') + "/" + std::string(100, 'y')).string();
    fs::create_directories(longDir);
    std::vector<std::string> args;
    for (std::string a : c.args) {
        for (auto [key, value] : {std::pair<std::string, std::string>{"{tree}", tree}, {"{long}", longDir}}) {
            std::size_t at = a.find(key);
            if (at != std::string::npos)
                a.replace(at, key.size(), value);
        }
        args.push_back(a);
    }
    RunResult r = Pelimor(args);
    EXPECT_EQ(r.code, c.exitCode) << r.out;
    for (const std::string& line : c.lines) {
        EXPECT_TRUE(Contains(r.out, line)) << "missing: " << line << "\n" << r.out;
    }
    if (c.okSteps >= 0) {
        EXPECT_EQ(CountLines(r.out, R"(Test [^\n]* \.\.\. Ok)"), c.okSteps) << r.out;
    }
    EXPECT_EQ(CountLines(r.out, R"(Test [^\n]* \.\.\. Error)"), c.errorSteps) << r.out;

    // The private temporary directory, and the command file in it, are gone.
    EXPECT_TRUE(TmpEntries().empty()) << r.out;
    if (c.odbc) {
        // The test's report was deleted from the database again.
        SCA_SqlInterface sql;
        char error[512] = {};
        ASSERT_TRUE(sql.Connect(("Driver=SQLite3;Database=" + db).c_str(), nullptr, nullptr, error, sizeof(error)))
            << error;
        SCA_ULONG st = 0;
        ASSERT_TRUE(sql.CreateSqlStatement(&st));
        SCA_ULONG count = 99;
        ASSERT_TRUE(sql.ExecuteSqlStatement(st, "SELECT COUNT(*) FROM rp_reports;"));
        ASSERT_TRUE(sql.BindResultColumn(st, 1, &count));
        ASSERT_TRUE(sql.GetNextRowData(st));
        EXPECT_EQ(count, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, PelimorSelfTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SelfTestCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

// Relative test directories are learnt under the absolute names the search
// reports, and the reports land in the home directory.
TEST_F(SelfTestFixture, RelativeDirectoryPassesAndLeavesReportsInHome)
{
    MakeTrapTree();
    fs::rename(Path("trap & <tree>"), Path("work/trap & <tree>"));
    RunResult r = Pelimor({"-test", "trap & <tree>;./trap & <tree>/a/../b"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(CountLines(r.out, R"(Test [^\n]* \.\.\. Ok)"), 29) << r.out;
    for (const char* name :
         {"dup_test_report.html", "dup_test_compact.txt", "dup_test_summary.csv", "dup_test_report.xml",
          "dup_test_summary.pdf", "dup_test_compact.xlsx", "dup_test_report.json", "dup_test_report.bkr"}) {
        EXPECT_TRUE(fs::is_regular_file(Path("userhome") / name)) << name;
    }
    EXPECT_TRUE(TmpEntries().empty());
}

} // namespace
