// End-to-end tests of "pelimor -server_batch_search" and
// "-server_batch_search_test" against a real "pelmrs -console" on 127.0.0.1.
//
// As root, each test runs in network and mount namespaces of its own: the
// loopback there has no SMB server unless the test starts one (Samba's smbd
// on port 445, serving a share whose directory is a tmpfs mounted with the
// share's name as its source, the way the server finds mounted shares), and
// every mount and process of the test goes with the namespaces.
#include "PelimorServerFixture.h"
#include "SCA_ConfigObj.h"
#include "SCA_NetEnum.h"
#include "SCA_PelimorInterface.h"
#include "SmbSandbox.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

constexpr const char* kCommand = "Net Search";
constexpr int kBatchTimeoutSeconds = 240;

using pelmr_test::PrivateNamespaces;

class PelimorBatchSearchTest : public pelmr_test::PelimorServerFixture {
protected:
    void SetUp() override
    {
        pelmr_test::PelimorServerFixture::SetUp();
        m_whyNoNamespaces = m_namespaces.Enter();
    }

    void TearDown() override
    {
        StopServer();
        StopSmbd();
        m_namespaces.Leave();
        pelmr_test::PelimorServerFixture::TearDown();
    }

    // The server with the search command the batch searches run.
    void StartServerWithCommand()
    {
        StartServer();
        SCA_PelimorInterface client;
        ASSERT_NO_FATAL_FAILURE(Login(&client));
        SCA_ULONG id = 0;
        ASSERT_TRUE(client.AddCommand(kCommand, &id));
    }

    void Login(SCA_PelimorInterface* client)
    {
        SCA_ULONG error = 0;
        ASSERT_TRUE(client->Connect("127.0.0.1", Port(), 5000, &error)) << error;
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        ASSERT_TRUE(client->Login("admin", "vetro", &status, &userId, &permissions));
        ASSERT_EQ(status, 1u);
    }

    // The number of batch commands the server keeps.
    SCA_ULONG BatchCommandCount()
    {
        SCA_PelimorInterface client;
        Login(&client);
        SCA_ConfigObj* index = nullptr;
        EXPECT_TRUE(client.GetBatchCommandsIndex(&index));
        std::unique_ptr<SCA_ConfigObj> owned(index);
        return owned ? owned->GetFieldCount() : SCA_NONE;
    }

    // pelimor against the server, killed when it runs longer than the limit.
    RunResult BatchRun(std::vector<std::string> args)
    {
        args.insert(args.end(), {"-host", "127.0.0.1", "-port", std::to_string(Port())});
        return FinishProgram(StartProgram(PELIMOR_PATH, args), kBatchTimeoutSeconds);
    }

    // pelimor with its standard input read from a file (no terminal) that
    // holds an Esc, killed when it runs longer than the limit.
    RunResult BatchRunWithEscInFile(std::vector<std::string> args)
    {
        args.insert(args.end(), {"-host", "127.0.0.1", "-port", std::to_string(Port())});
        std::string input = WriteFile("esc.in", "\x1b\x1b\x1b").string();
        return FinishProgram(StartProgram(PELIMOR_PATH, args, {"run.out", "", input}), kBatchTimeoutSeconds);
    }

    // pelimor at a terminal whose first typed key is Esc; what the terminal
    // showed, and the exit code (-1 when it ran past the limit).
    RunResult TerminalRunWithEsc(std::vector<std::string> args)
    {
        args.insert(args.end(), {"-host", "127.0.0.1", "-port", std::to_string(Port())});
        return PelimorOnTerminal(args, "", "\x1b", kBatchTimeoutSeconds);
    }

    // Samba's smbd on port 445 of the private loopback, anonymous, with one
    // read-only share "pelshare" of the directory. Empty when it lists the
    // share, else why not.
    std::string StartSmbd(const std::string& shareDir)
    {
        if (!m_namespaces.Entered())
            return m_whyNoNamespaces;
        return m_smbd.Start(Path("samba").string(), {{"pelshare", shareDir, true}});
    }

    void StopSmbd() { m_smbd.Stop(); }

    // A tmpfs mounted with the source "//127.0.0.1/pelshare" holding a set of
    // three equal files and one other; its mount point.
    std::string MountShare(std::string* why)
    {
        std::string dir = Path("pelshare").string();
        fs::create_directories(dir);
        if (mount("//127.0.0.1/pelshare", dir.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0) {
            *why = std::string("cannot mount a tmpfs for the share: ") + std::strerror(errno);
            return "";
        }
        WriteFile("pelshare/a/one.txt", std::string(4000, 'o'));
        WriteFile("pelshare/b/one.txt", std::string(4000, 'o'));
        WriteFile("pelshare/b/two.txt", std::string(4000, 'o'));
        WriteFile("pelshare/a/other.txt", "other\n");
        return dir;
    }

    // The share, smbd and the server with its search command; empty when
    // all run, else why not.
    std::string StartShareAndServer()
    {
        if (!m_namespaces.Entered())
            return m_whyNoNamespaces;
        std::string why;
        std::string share = MountShare(&why);
        if (share.empty())
            return why;
        why = StartSmbd(share);
        if (!why.empty())
            return why;
        StartServerWithCommand();
        return "";
    }

    PrivateNamespaces m_namespaces;
    std::string m_whyNoNamespaces;
    pelmr_test::SmbSandbox m_smbd;
};

TEST_F(PelimorBatchSearchTest, RefusesMissingCommandOrServer)
{
    if (!ServerBuilt())
        GTEST_SKIP() << "the server program pelmrs is not built";
    StartServerWithCommand();
    RunResult r = BatchRun({"-server_batch_search", "-server", "127.0.0.1"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Please, specify a duplicate files search command name.\n")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Searching Network Shares")) << r.out;

    r = BatchRun({"-server_batch_search", "-command", kCommand});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Please, specify one or more servers to search duplicate files in.\n")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Searching Network Shares")) << r.out;
    EXPECT_EQ(BatchCommandCount(), 0u);
}

// Each save option whose value names no directory: a missing path, a file,
// and an empty value.
class BatchSaveOptionTest : public PelimorBatchSearchTest, public testing::WithParamInterface<const char*> {};

TEST_P(BatchSaveOptionTest, NamingNoDirectoryIsRefusedBeforeListingShares)
{
    if (!ServerBuilt())
        GTEST_SKIP() << "the server program pelmrs is not built";
    StartServerWithCommand();
    std::string file = WriteFile("a file", "x").string();
    for (const std::string& value : {Path("no such dir").string(), file, std::string()}) {
        std::vector<std::string> args = {"-server_batch_search",       "-command", kCommand, "-server", "127.0.0.1",
                                         std::string("-") + GetParam()};
        if (!value.empty())
            args.push_back(value);
        RunResult r = BatchRun(args);
        EXPECT_EQ(r.code, 1) << value << "\n" << r.out;
        EXPECT_TRUE(Contains(r.out, "Please, specify an existing directory to save report files in.\n"))
            << value << "\n"
            << r.out;
        EXPECT_FALSE(Contains(r.out, "Searching Network Shares")) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(SaveOptions, BatchSaveOptionTest,
                         testing::Values("save_html_reports", "save_pdf_reports", "save_text_reports",
                                         "save_csv_reports", "save_xml_reports"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return pelmr_test::CaseName(info.param);
                         });

TEST_F(PelimorBatchSearchTest, OnlyTheFirstSaveOptionOfTheTableCounts)
{
    if (!ServerBuilt())
        GTEST_SKIP() << "the server program pelmrs is not built";
    StartServerWithCommand();
    fs::create_directories(Path("out"));
    std::string dir = Path("out").string();
    std::string missing = Path("missing").string();
    // HTML comes first: a bad PDF directory after it is not looked at.
    RunResult r = BatchRun({"-server_batch_search", "-command", kCommand, "-server", "127.0.0.1", "-save_pdf_reports",
                            missing, "-save_html_reports", dir});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Searching Network Shares ...\n\n")) << r.out;

    r = BatchRun({"-server_batch_search", "-command", kCommand, "-server", "127.0.0.1", "-save_html_reports", missing,
                  "-save_xml_reports", dir});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Please, specify an existing directory to save report files in.\n")) << r.out;
}

TEST_F(PelimorBatchSearchTest, HostsWithoutSharesLeaveNothingOnTheServer)
{
    if (!ServerBuilt())
        GTEST_SKIP() << "the server program pelmrs is not built";
    StartServerWithCommand();
    // Several hosts, split at ';', ',' and blanks; none has a share here.
    RunResult r =
        BatchRun({"-server_batch_search", "-command", "no such command", "-server", "127.0.0.1;127.0.0.1, 127.0.0.1"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Searching Network Shares ...\n\n\nNo accessible network shares detected.\n")) << r.out;
    // No share: the command name is never looked at.
    EXPECT_FALSE(Contains(r.out, "Invalid duplicate files search command name")) << r.out;
    EXPECT_FALSE(Contains(r.out, "detected on -")) << r.out;
    EXPECT_EQ(BatchCommandCount(), 0u);
}

TEST_F(PelimorBatchSearchTest, BatchSearchTestRunsItsPasses)
{
    if (!ServerBuilt())
        GTEST_SKIP() << "the server program pelmrs is not built";
    StartServerWithCommand();
    RunResult r = BatchRun({"-server_batch_search_test", "-i", "0", "-command", kCommand, "-server", "127.0.0.1"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(Contains(r.out, "Batch Search Test")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Searching Network Shares")) << r.out;

    r = BatchRun({"-server_batch_search_test", "-i", "2", "-command", kCommand, "-server", "127.0.0.1"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "0000 ------------- Batch Search Test -------------\n\nSearching Network Shares"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "0001 ------------- Batch Search Test -------------\n\nSearching Network Shares"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "0002 ")) << r.out;
    std::size_t first = r.out.find("No accessible network shares detected.\n");
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("No accessible network shares detected.\n", first + 1), std::string::npos) << r.out;

    // A failed pass ends the run at once.
    r = BatchRun({"-server_batch_search_test", "-i", "3", "-server", "127.0.0.1"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "0000 ------------- Batch Search Test -------------\n\n")) << r.out;
    EXPECT_FALSE(Contains(r.out, "0001 ")) << r.out;
    EXPECT_EQ(BatchCommandCount(), 0u);
}

TEST_F(PelimorBatchSearchTest, UnknownCommandOnAHostWithSharesIsRefused)
{
    if (!ServerBuilt())
        GTEST_SKIP() << "the server program pelmrs is not built";
    std::string why = StartShareAndServer();
    if (!why.empty())
        GTEST_SKIP() << why;
    RunResult r = BatchRun({"-server_batch_search", "-command", "no such command", "-server", "127.0.0.1"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "1 - network share detected on - 127.0.0.1\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Invalid duplicate files search command name - no such command\n")) << r.out;
    // The command is named as typed in its shown form: "\xe9" is that byte,
    // and the refusal shows it so again.
    r = BatchRun({"-server_batch_search", "-command", "no such caf\\xe9", "-server", "127.0.0.1"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Invalid duplicate files search command name - no such caf\\xe9\n")) << r.out;
    EXPECT_EQ(BatchCommandCount(), 0u);
}

TEST_F(PelimorBatchSearchTest, SearchesAShareAndSavesItsHtmlReport)
{
    if (!ServerBuilt())
        GTEST_SKIP() << "the server program pelmrs is not built";
    std::string why = StartShareAndServer();
    if (!why.empty())
        GTEST_SKIP() << why;
    fs::create_directories(Path("reports"));
    // Keys are read from a terminal only: the Esc in the input file is not
    // looked at and the run waits for its task.
    RunResult r = BatchRunWithEscInFile({"-server_batch_search", "-command", kCommand, "-server", "127.0.0.1",
                                         "-save_html_reports", Path("reports").string()});
    ASSERT_EQ(r.code, 0) << r.out << "\n--- server:\n" << ServerOutput();
    EXPECT_TRUE(Contains(r.out, "Searching Network Shares ...\n\n1 - network share detected on - 127.0.0.1\n\n"))
        << r.out;
    std::smatch m;
    std::regex started("Batch Duplicate Files Search \\((\\d{4}-\\d\\d-\\d\\d \\d{6})\\) - batch duplicate files "
                       "search command started \\(1 Task\\)\n\nPlease Wait, Search In Progress ...\n\n");
    EXPECT_TRUE(std::regex_search(r.out, m, started)) << r.out;
    std::regex completed("(\\d+) - Duplicate Files Search Task Completed: 2 Duplicates, [^\n]+\n");
    ASSERT_TRUE(std::regex_search(r.out, m, completed)) << r.out << "\n--- server:\n" << ServerOutput();
    std::string taskId = m[1];
    EXPECT_TRUE(Contains(r.out, "\nBatch Duplicate Files Search Completed\n\n")) << r.out;

    std::vector<std::string> files = FilesIn("reports");
    ASSERT_EQ(files.size(), 1u) << r.out;
    std::regex name("Pelimor Report " + taskId + " \\(\\d{4}-\\d\\d-\\d\\d \\d{6}\\)\\.html");
    EXPECT_TRUE(std::regex_match(files[0], name)) << files[0];
    std::string html = ReadFile(Path("reports") / files[0]);
    EXPECT_TRUE(Contains(html, "two.txt")) << html.substr(0, 2000);
    EXPECT_TRUE(Contains(html, "one.txt")) << html.substr(0, 2000);
    EXPECT_FALSE(Contains(html, "other.txt")) << html.substr(0, 2000);
    // The batch command goes after the run; the search command stays.
    EXPECT_EQ(BatchCommandCount(), 0u);
    SCA_PelimorInterface client;
    ASSERT_NO_FATAL_FAILURE(Login(&client));
    SCA_ULONG status = 0, id = 0;
    ASSERT_TRUE(client.IsCommandExists(kCommand, &status, &id));
    EXPECT_EQ(status, 1u);
}

// A share given as an input, at its top or a folder inside it, is searched
// where it is mounted: by pelimor's own search and by a server command alike.
struct ShareInputCase {
    const char* name;
    const char* input;
    bool wholeShare; // else the folder "b" alone
};

void PrintTo(const ShareInputCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorShareInputTest : public PelimorBatchSearchTest, public testing::WithParamInterface<ShareInputCase> {};

TEST_P(PelimorShareInputTest, IsSearchedWhereTheShareIsMounted)
{
    const ShareInputCase& c = GetParam();
    if (!ServerBuilt())
        GTEST_SKIP() << "the server program pelmrs is not built";
    if (!m_namespaces.Entered())
        GTEST_SKIP() << m_whyNoNamespaces;
    std::string why;
    std::string share = MountShare(&why);
    if (share.empty())
        GTEST_SKIP() << why;
    auto expectTheSet = [&](const RunResult& r) {
        EXPECT_FALSE(Contains(r.out, "does not exist")) << r.out;
        EXPECT_FALSE(Contains(r.out, "unreachable")) << r.out;
        EXPECT_TRUE(Contains(r.out, "1 Duplicate File Sets:")) << r.out;
        EXPECT_TRUE(Contains(r.out, share + "/b/one.txt")) << r.out;
        EXPECT_TRUE(Contains(r.out, share + "/b/two.txt")) << r.out;
        EXPECT_EQ(Contains(r.out, share + "/a/one.txt"), c.wholeShare) << r.out;
    };

    RunResult local = Pelimor({"-search", c.input});
    EXPECT_EQ(local.code, 0) << local.out;
    expectTheSet(local);

    StartServer();
    RunResult added = Server({"-server_add_command", "Share Search", c.input});
    ASSERT_EQ(added.code, 0) << added.out;
    RunResult run = Server({"-server_execute_command", "Share Search"});
    EXPECT_EQ(run.code, 0) << run.out << "\n--- server:\n" << ServerOutput();
    EXPECT_TRUE(Contains(run.out, "Please Wait, Operation in Progress ... Ok.")) << run.out;
    expectTheSet(run);
}

INSTANTIATE_TEST_SUITE_P(Cases, PelimorShareInputTest,
                         testing::Values(ShareInputCase{"top of the share", "//127.0.0.1/pelshare", true},
                                         ShareInputCase{"folder inside the share", "//127.0.0.1/pelshare/b", false},
                                         ShareInputCase{"backslashes another case and a trailing separator",
                                                        "\\\\127.0.0.1\\PELSHARE\\b\\", false}),
                         [](const testing::TestParamInfo<ShareInputCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

TEST_F(PelimorBatchSearchTest, EscAtATerminalEndsTheWaitAndTheTestPasses)
{
    if (!ServerBuilt())
        GTEST_SKIP() << "the server program pelmrs is not built";
    std::string why = StartShareAndServer();
    if (!why.empty())
        GTEST_SKIP() << why;
    // Esc waits in the terminal's input until the first wait for the tasks
    // reads it (the server needs longer than that for the task): the first
    // pass ends canceled and no further pass runs.
    RunResult r =
        TerminalRunWithEsc({"-server_batch_search_test", "-i", "3", "-command", kCommand, "-server", "127.0.0.1"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "0000 ------------- Batch Search Test -------------")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Batch Duplicate Files Search Completed")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Duplicate Files Search Task Completed")) << r.out;
    EXPECT_FALSE(Contains(r.out, "0001 ")) << r.out;
    // The batch command goes also after Esc.
    EXPECT_EQ(BatchCommandCount(), 0u);
}

} // namespace
