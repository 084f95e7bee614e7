// End-to-end tests of pelimor's connection to a server and of its search
// commands on the server, against a real "pelmrs -console" on 127.0.0.1 in
// its own data root: the connection settings and their defaults, the login,
// the pinned server certificate, passwords kept off the command line, and
// adding, listing, running, pausing, resuming, stopping and deleting
// commands, one at a time and all at once.
#include "ImmutableDir.h"
#include "PelimorServerFixture.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_NetIdentity.h"
#include "SCA_Pelimor.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SppUserList.h"
#include "SPP_Config.h"
#include "SystemDirTree.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

// Sets an environment variable for the life of the scope (children started
// meanwhile inherit it).
class EnvScope {
public:
    EnvScope(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        m_old = old ? old : "";
        setenv(name, value, 1);
    }
    ~EnvScope()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

class PelimorServerCommandsTest : public pelmr_test::PelimorServerFixture {
protected:
    // A set of three among other files, under the work directory pelimor
    // runs in.
    void MakeSmallTree()
    {
        WriteFile("work/small tree/a/one.txt", std::string(4000, 'o'));
        WriteFile("work/small tree/b/one.txt", std::string(4000, 'o'));
        WriteFile("work/small tree/b/two.txt", std::string(4000, 'o'));
        WriteFile("work/small tree/a/other.txt", "other\n");
    }

    // Two sparse files of one large size: comparing them reads every byte,
    // so a search of them runs far longer than a test needs to act on it
    // (the test stops it; holes take no disk space).
    std::string MakeSlowTree()
    {
        fs::create_directories(Path("slow"));
        for (const char* name : {"slow/one.bin", "slow/two.bin"}) {
            std::ofstream(Path(name)).close();
            fs::resize_file(Path(name), std::uintmax_t{256} << 30);
        }
        return Path("slow").string();
    }

    // Commands over the slow tree, stored in the server's configuration
    // before it starts; one hashing stream each. also, when given, changes
    // more of that configuration.
    void AddSlowCommands(const std::vector<std::string>& names,
                         const std::function<void(SCA_DupConfigUser&)>& also = {})
    {
        std::string tree = MakeSlowTree();
        EditServerUserConfig([names, tree, also](SCA_DupConfigUser& user) {
            if (also)
                also(user);
            for (const std::string& name : names) {
                SCA_DupCommand command(&user);
                command.SetName(name.c_str());
                ASSERT_TRUE(command.AddInputDir(tree.c_str()));
                command.SetPerfMode(2);
                command.SetStreamCount(1);
                SCA_ULONG id = 0;
                ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
            }
        });
    }

    // The command run until the server checks its login: after a failed
    // login the next one from this address waits a second, and pelimor says
    // so. The last result.
    RunResult ServerAfterFailedLogin(const std::vector<std::string>& args)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            RunResult r = Server(args);
            if (!Contains(r.out, "Too many failed logins from this address") || std::chrono::steady_clock::now() >= end)
                return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    // pelimor's own product configuration, changed before a run.
    template <class F>
    void EditClientConfig(F edit)
    {
        SPP_Config config;
        ASSERT_TRUE(config.Init("pelmr", nullptr));
        ASSERT_TRUE(config.LoadConfig(nullptr));
        edit(config);
        ASSERT_TRUE(config.SaveConfig(nullptr));
    }

    // The status text "-server_command_status" prints for the command.
    std::string StatusOf(const std::string& name)
    {
        RunResult r = Server({"-server_command_status", name});
        std::string marker = name + " - command is - ";
        std::size_t at = r.out.find(marker);
        if (r.code != 0 || at == std::string::npos)
            return "?" + r.out;
        std::size_t end = r.out.find('\n', at);
        return r.out.substr(at + marker.size(), end - at - marker.size());
    }

    // Waits (generously) until the command's status text is one of those
    // given; the last text seen.
    std::string WaitStatus(const std::string& name, const std::vector<std::string>& wanted)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::string seen;
        while (std::chrono::steady_clock::now() < deadline) {
            seen = StatusOf(name);
            for (const std::string& w : wanted)
                if (seen == w)
                    return seen;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return seen;
    }

    static std::string ConnectedLine() { return "Connected To: Pelimor Server v"; }

    // Starts pelimor against the server with its output in a file of its
    // own, so that other runs meanwhile do not write over it.
    pid_t StartServerRun(std::vector<std::string> args, const std::string& outName)
    {
        args.insert(args.end(), {"-host", "127.0.0.1", "-port", std::to_string(Port())});
        return StartProgram(PELIMOR_PATH, args, {outName, "", "/dev/null"});
    }

    // Waits until a started run has printed text (or ended). Logins at the
    // same moment from one address each count the ones still being checked
    // as failures, so the test's own requests wait until the run's login is
    // through.
    void WaitRunSays(pid_t pid, const std::string& outName, const std::string& text)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        auto ended = [pid] {
            // Looked at without reaping it: its code is still to be waited for.
            siginfo_t info{};
            return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        };
        while (!Contains(ReadFile(Path(outName)), text) && std::chrono::steady_clock::now() < deadline && !ended())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // The exit code of a started run, waited for generously (-1 when it had
    // to be killed).
    static int WaitRun(pid_t pid, int seconds)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// ---------------------------------------------------------------------------
// Connection and login.

TEST_F(PelimorServerCommandsTest, NoServerIsCannotConnect)
{
    RunResult r = Server({"-server_status"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nCannot connect to Pelimor Server @ 127.0.0.1:" + std::to_string(Port()) + "\n"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, ConnectedLine())) << r.out;
}

struct PortCase {
    const char* value;
};

class PelimorServerPortRefused : public PelimorServerCommandsTest, public testing::WithParamInterface<PortCase> {};

TEST_P(PelimorServerPortRefused, BeforeConnecting)
{
    RunResult r = Pelimor({"-server_status", "-host", "127.0.0.1", "-port", GetParam().value});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "The value of -port must be a decimal number from 0 to 65535")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Cannot connect")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Values, PelimorServerPortRefused,
                         testing::Values(PortCase{"65536"}, PortCase{"70000"}, PortCase{"4294967296"}, PortCase{"12ab"},
                                         PortCase{"+80"}),
                         [](const testing::TestParamInfo<PortCase>& info) {
                             return pelmr_test::CaseName(info.index, info.param.value);
                         });

TEST_F(PelimorServerCommandsTest, DefaultsAndPortZeroUseTheConfiguredPortAndDefaultAccount)
{
    REQUIRE_SERVER();
    StartServer();
    // No -host, -user or -password: localhost, the configured control port,
    // the built-in account with the default password.
    EditUserConfig([this](SCA_DupConfigUser& user) { user.SetConnectControlPort(Port()); });
    RunResult r = Pelimor({"-server_about"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, ConnectedLine())) << r.out;

    r = Pelimor({"-server_status", "-host", "127.0.0.1", "-port", "0"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, ConnectedLine())) << r.out;
}

TEST_F(PelimorServerCommandsTest, WrongPasswordReportsBothLinesAndFails)
{
    REQUIRE_SERVER();
    StartServer();
    RunResult r = Server({"-server_status", "-password", "not-the-password"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Pelimor Server authentication failed.")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Please, login with a valid user name and password.")) << r.out;
    EXPECT_LT(r.out.find("authentication failed."), r.out.find("Please, login with")) << r.out;
    EXPECT_FALSE(Contains(r.out, ConnectedLine())) << r.out;

    r = ServerAfterFailedLogin({"-server_status", "-user", "nobody-here"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Pelimor Server authentication failed.")) << r.out;
}

TEST_F(PelimorServerCommandsTest, ChangedDefaultPasswordNeedsTheClientSettingToMatch)
{
    REQUIRE_SERVER();
    EditServerConfig([](SPP_Config& config) { config.SetDefaultPassword("Changed-Default-7"); });
    StartServer();
    RunResult r = Server({"-server_status"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Pelimor Server authentication failed.")) << r.out;

    EditClientConfig([](SPP_Config& config) { config.SetDefaultPassword("Changed-Default-7"); });
    r = ServerAfterFailedLogin({"-server_status"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, ConnectedLine())) << r.out;
}

TEST_F(PelimorServerCommandsTest, PasswordFromEnvironmentAndTheOptionWins)
{
    REQUIRE_SERVER();
    EditServerConfig([](SPP_Config& config) { config.SetDefaultPassword("Env-Secret-9"); });
    StartServer();
    {
        EnvScope env("PELMR_PASSWORD", "Env-Secret-9");
        RunResult r = Server({"-server_status"});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(Contains(r.out, ConnectedLine())) << r.out;
        EXPECT_FALSE(Contains(r.out, "Env-Secret-9")) << r.out;
    }
    {
        EnvScope env("PELMR_PASSWORD", "wrong-from-env");
        RunResult r = Server({"-server_status"});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(Contains(r.out, "Pelimor Server authentication failed.")) << r.out;

        r = ServerAfterFailedLogin({"-server_status", "-password", "Env-Secret-9"});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(Contains(r.out, ConnectedLine())) << r.out;
    }
}

TEST_F(PelimorServerCommandsTest, ChangedCertificateIsRefusedWithHowToAcceptIt)
{
    REQUIRE_SERVER();
    StartServer();
    RunResult r = Server({"-server_status"});
    ASSERT_EQ(r.code, 0) << r.out;
    StopServer();

    // A new identity for the server on the same host and port.
    int removed = 0;
    for (const auto& e : fs::recursive_directory_iterator(ServerHome())) {
        std::string name = e.path().filename().string();
        if (name == SCA_NET_KEY_FILE || name == SCA_NET_CERT_FILE) {
            fs::remove(e.path());
            ++removed;
        }
    }
    ASSERT_EQ(removed, 2);
    StartServer();
    r = Server({"-server_status"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "has changed")) << r.out;
    EXPECT_TRUE(Contains(r.out, "to accept the new certificate")) << r.out;
    EXPECT_TRUE(Contains(r.out, SCA_NetPinFilePath())) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nCannot connect to Pelimor Server @ 127.0.0.1:" + std::to_string(Port()) + "\n"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, ConnectedLine())) << r.out;

    // Accepting it as the message says: the pin goes, the next run pins anew.
    fs::remove(SCA_NetPinFilePath());
    r = Server({"-server_status"});
    EXPECT_EQ(r.code, 0) << r.out;
}

// ---------------------------------------------------------------------------
// Passwords off the command line.

struct WipeCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> after;
};

class PelimorWipeSecrets : public testing::TestWithParam<WipeCase> {};

TEST_P(PelimorWipeSecrets, OverwritesOnlyPasswordValues)
{
    std::vector<std::string> store = GetParam().args;
    std::vector<char*> argv;
    for (std::string& s : store)
        argv.push_back(s.data());
    SCA_Pelimor::WipeSecretArguments(static_cast<int>(argv.size()), argv.data());
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < store.size(); ++i) {
        std::string now(argv[i]);
        // In place: the pointer is the same, the bytes are gone.
        EXPECT_EQ(argv[i], store[i].data());
        seen.push_back(now);
    }
    EXPECT_EQ(seen, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PelimorWipeSecrets,
    testing::Values(WipeCase{"password",
                             {"pelimor", "-server_status", "-password", "s3cret"},
                             {"pelimor", "-server_status", "-password", ""}},
                    WipeCase{"all three and double dash",
                             {"pelimor", "--user_password", "u-pw", "-share_password", "sh-pw", "-password", "p"},
                             {"pelimor", "--user_password", "", "-share_password", "", "-password", ""}},
                    WipeCase{"given twice",
                             {"pelimor", "-password", "one", "-password", "two"},
                             {"pelimor", "-password", "", "-password", ""}},
                    WipeCase{"a following option is no value",
                             {"pelimor", "-password", "-host", "h"},
                             {"pelimor", "-password", "-host", "h"}},
                    WipeCase{"other options kept",
                             {"pelimor", "-user", "bob", "-user_name", "x", "free", "-password"},
                             {"pelimor", "-user", "bob", "-user_name", "x", "free", "-password"}}),
    [](const testing::TestParamInfo<WipeCase>& info) { return pelmr_test::CaseName(info.param.name); });

TEST_F(PelimorServerCommandsTest, PasswordLeavesTheProcessArgumentsWhileItRuns)
{
    REQUIRE_SERVER();
    AddSlowCommands({"Slow"});
    StartServer();
    // The right password, given on the command line.
    std::string password;
    EditClientConfig([&password](SPP_Config& config) { password = config.GetDefaultPassword(); });
    ASSERT_FALSE(password.empty());
    pid_t pid = StartProgram(PELIMOR_PATH, {"-server_execute_command", "Slow", "-password", password, "-host",
                                            "127.0.0.1", "-port", std::to_string(Port())});
    ASSERT_GT(pid, 0);
    std::string cmdline;
    bool gone = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "pelimor ended: " << ReadFile(Path("run.out"));
        cmdline = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
        if (Contains(cmdline, "-server_execute_command") && !Contains(cmdline, password)) {
            gone = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << cmdline;
    WaitRunSays(pid, "run.out", "Slow - command started.");
    // It logged in with the password it wiped: the command runs.
    EXPECT_EQ(WaitStatus("Slow", {"Active", "Paused"}), "Active");
    kill(pid, SIGKILL);
    FinishProgram(pid, 0);
}

// ---------------------------------------------------------------------------
// Commands.

struct MissingNameCase {
    const char* option;
};

class PelimorServerMissingName : public PelimorServerCommandsTest,
                                 public testing::WithParamInterface<MissingNameCase> {};

TEST_P(PelimorServerMissingName, RefusedBeforeConnecting)
{
    // No server runs: a connection attempt would print its own line.
    RunResult r = Server({std::string("-") + GetParam().option});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nCommand name is missing.\n")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Cannot connect")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PelimorServerMissingName,
    testing::Values(MissingNameCase{"server_start_command"}, MissingNameCase{"server_pause_command"},
                    MissingNameCase{"server_resume_command"}, MissingNameCase{"server_stop_command"},
                    MissingNameCase{"server_delete_command"}, MissingNameCase{"server_command_status"},
                    MissingNameCase{"server_command_debug_status"}, MissingNameCase{"server_execute_command"},
                    MissingNameCase{"server_add_command"}),
    [](const testing::TestParamInfo<MissingNameCase>& info) { return pelmr_test::CaseName(info.param.option); });

struct NewNameCase {
    const char* label;
    const char* name;
    const char* said;
};

class PelimorServerNewCommandName : public PelimorServerCommandsTest,
                                    public testing::WithParamInterface<NewNameCase> {};

// A new command's name is checked as the client and the web check it: one
// that shows as nothing, or holds a character its exported file's name may
// not hold (a colon), is refused before any connection is made.
TEST_P(PelimorServerNewCommandName, IsRefusedBeforeConnecting)
{
    const NewNameCase& c = GetParam();
    RunResult r = Server({"-server_add_command", c.name, "small tree"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, c.said)) << r.out;
    EXPECT_FALSE(Contains(r.out, "Cannot connect")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Names, PelimorServerNewCommandName,
    testing::Values(NewNameCase{"Colon", "Photos: 2024",
                                "Photos: 2024 - the command name contains one or more special characters: "
                                "'\\/.:*?<>\"'.\n"},
                    NewNameCase{"Slash", "Photos/2024", "Photos/2024 - the command name contains one or more"},
                    NewNameCase{"Dot", "photos.2024", "photos.2024 - the command name contains one or more"},
                    NewNameCase{"Blanks", "   ", "\nCommand name is missing.\n"},
                    NewNameCase{"ZeroWidthSpaces", "\xe2\x80\x8b\xe2\x80\x8b", "\nCommand name is missing.\n"}),
    [](const testing::TestParamInfo<NewNameCase>& info) { return std::string(info.param.label); });

TEST_F(PelimorServerCommandsTest, AddWithoutInputsNeverConnects)
{
    RunResult r = Server({"-server_add_command", "Small"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "No input directories specified.\n")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Cannot connect")) << r.out;
}

TEST_F(PelimorServerCommandsTest, AddShowStatusExecuteAndDelete)
{
    REQUIRE_SERVER();
    MakeSmallTree();
    StartServer();

    RunResult r = Server({"-server_show_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "No duplicate files search commands configured.\n\n")) << r.out;

    // A relative input, resolved against pelimor's working directory.
    r = Server({"-server_add_command", "Small", "small tree"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Small - command added.\n")) << r.out;
    r = Server({"-server_add_command", "Small", "small tree"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Small - command already exists.\n")) << r.out;

    r = Server({"-server_show_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "1 Duplicate Files Search Command:\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, " - Small                                    ")) << r.out;

    r = Server({"-server_start_command", "Nope"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Invalid command name - Nope\n")) << r.out;

    r = Server({"-server_execute_command", "Small"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Small - command started.\n\nPlease Wait, Operation in Progress ... Ok.\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Duplicate Set     1 : Duplicate Files - 3")) << r.out;
    std::string tree = Path("work/small tree").string();
    EXPECT_TRUE(Contains(r.out, tree)) << r.out;

    EXPECT_EQ(StatusOf("Small"), "Ready");
    r = Server({"-server_command_debug_status", "Small"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "DupFiles            : 2\n")) << r.out;

    r = Server({"-server_pause_command", "Small"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Small - command is not active.\n")) << r.out;

    // A run that finds no duplicates after one with sets shows none: the
    // command's last report is the earlier run's, whose files are gone.
    fs::remove(Path("work/small tree/b/one.txt"));
    fs::remove(Path("work/small tree/b/two.txt"));
    r = Server({"-server_execute_command", "Small"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Operation in Progress ... Ok.\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Duplicates                     - 0\n")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Duplicate Set")) << r.out;
    EXPECT_FALSE(Contains(r.out, "two.txt")) << r.out;

    // The server stored the absolute input.
    StopServer();
    ReadServerUserConfig([&](SCA_DupConfigUser& user) {
        SCA_DupCommand* stored = nullptr;
        ASSERT_TRUE(user.GetCommand("Small", &stored));
        ASSERT_EQ(stored->GetInputs()->Count(), 1u);
        EXPECT_EQ(std::string(stored->GetInputs()->GetHead()->name), tree);
    });
    StartServer();
    r = Server({"-server_delete_command", "Small"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Small - command deleted.\n\n")) << r.out;
    r = Server({"-server_command_status", "Small"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Invalid command name - Small\n")) << r.out;
}

// A command added or deleted while the server cannot save (no file can be
// made in its data root): the run fails, and the change is not kept either,
// neither listed nor written by a later save.
struct RefusedSaveCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const RefusedSaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorServerRefusedSave : public PelimorServerCommandsTest,
                                 public testing::WithParamInterface<RefusedSaveCase> {};

TEST_P(PelimorServerRefusedSave, FailsAndLeavesNothingApplied)
{
    REQUIRE_SERVER();
    const RefusedSaveCase& c = GetParam();
    MakeSmallTree();
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        for (const char* name : {"First", "Second"}) {
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(name, &id));
        }
    });
    StartServer();
    const std::string listedBefore = Server({"-server_show_commands"}).out;
    ASSERT_TRUE(Contains(listedBefore, "First")) << listedBefore;

    const fs::path home = ServerHome();
    if (!pelmr_test::SetImmutable(home, true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    RunResult r = Server(c.args);
    const std::string listedDuring = Server({"-server_show_commands"}).out;
    ASSERT_TRUE(pelmr_test::SetImmutable(home, false));
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, c.message)) << r.out;
    EXPECT_EQ(listedDuring, listedBefore);

    // A later save writes what the server holds.
    r = Server({"-server_add_command", "After", "small tree"});
    ASSERT_EQ(r.code, 0) << r.out;
    StopServer();
    ReadServerUserConfig([](SCA_DupConfigUser& user) {
        std::vector<std::string> names;
        for (auto& item : *user.GetCommandList())
            names.push_back(item.element->GetName());
        EXPECT_EQ(names, (std::vector<std::string>{"First", "Second", "After"}));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PelimorServerRefusedSave,
    testing::Values(RefusedSaveCase{"Add",
                                    {"-server_add_command", "New", "small tree"},
                                    "Cannot add command - New (Error saving user configuration file.; The refused "
                                    "change is taken back: the server goes on with what it had.)\n"},
                    RefusedSaveCase{"Delete",
                                    {"-server_delete_command", "First"},
                                    "Cannot delete command - First (Cannot save product configuration file.; The "
                                    "refused change is taken back: the server goes on with what it had.)\n"}),
    [](const testing::TestParamInfo<RefusedSaveCase>& info) { return std::string(info.param.name); });

// A command is added in two steps, its name and then its directories: a user
// who may add commands but not edit them gets the first and is refused the
// second. The first is taken back when the user may delete commands; when it
// may not, the run says that the command stands without its directories.
struct TwoStepAddCase {
    const char* name;
    SCA_ULONG rights;
    bool stays;
    const char* message;
};

void PrintTo(const TwoStepAddCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorServerTwoStepAdd : public PelimorServerCommandsTest, public testing::WithParamInterface<TwoStepAddCase> {};

TEST_P(PelimorServerTwoStepAdd, SaysWhichHalfStands)
{
    REQUIRE_SERVER();
    const TwoStepAddCase& c = GetParam();
    MakeSmallTree();
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        SCA_SppUser* u = nullptr;
        ASSERT_TRUE(user.GetUserList()->AddUser("adder", "Adder-Secret-1", c.rights, &u));
    });
    StartServer();
    RunResult r = Server({"-server_add_command", "New", "small tree", "-user", "adder", "-password", "Adder-Secret-1"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Cannot update command - New (Permission to 'Edit Commands' has been denied."))
        << r.out;
    EXPECT_TRUE(Contains(r.out, c.message)) << r.out;
    EXPECT_FALSE(Contains(r.out, "command added")) << r.out;
    r = Server({"-server_show_commands"});
    EXPECT_EQ(Contains(r.out, " - New "), c.stays) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Rights, PelimorServerTwoStepAdd,
    testing::Values(TwoStepAddCase{"MayDelete", 128 | 512, false, "New - command not added.\n"},
                    TwoStepAddCase{"MayNotDelete", 128, true,
                                   "New - the command was added without its input directories and could not be "
                                   "deleted again: it stays on the server without them."}),
    [](const testing::TestParamInfo<TwoStepAddCase>& info) { return std::string(info.param.name); });

// A command a periodic job names: the delete says which jobs name it, on
// pelimor's screen and in the server's log, since each of them is disabled
// when it next starts without it.
TEST_F(PelimorServerCommandsTest, DeleteNamesThePeriodicJobsThatNameTheCommand)
{
    REQUIRE_SERVER();
    EditServerUserConfig([](SCA_DupConfigUser& user) {
        SCA_ULONG named = 0, other = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand("Named", &named));
        ASSERT_TRUE(user.GetCommandList()->AddCommand("Other", &other));
        for (const char* name : {"Weekly", "Nightly"}) {
            SCA_PeriodicJob* job = nullptr;
            ASSERT_TRUE(user.GetPeriodicJobs()->AddJobA(name, &job));
            ASSERT_TRUE(job->AddCommand(std::string(name) == "Weekly" ? named : other));
        }
    });
    StartServer();
    RunResult r = Server({"-server_delete_command", "Named"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Named - command deleted.\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Periodic jobs that name the deleted command: Weekly. Each is disabled when it next "
                                "starts, until the command is taken out of it.\n"))
        << r.out;
    EXPECT_TRUE(Contains(ServerOutput(), "the deleted command Named is named by the periodic jobs Weekly:"))
        << ServerOutput();
    r = Server({"-server_delete_all_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Other                        - command deleted\nPeriodic jobs that name the deleted "
                                "command: Nightly."))
        << r.out;
}

// A command over several directories: each input goes out as one field named
// by its type, so two or three directories repeat that name as a list.
struct ManyInputsCase {
    const char* name;
    std::vector<std::string> dirs;
};

void PrintTo(const ManyInputsCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorServerManyInputs : public PelimorServerCommandsTest, public testing::WithParamInterface<ManyInputsCase> {};

TEST_P(PelimorServerManyInputs, AddedAndReadBackWhole)
{
    REQUIRE_SERVER();
    const ManyInputsCase& c = GetParam();
    // One copy of a file in each directory: only a search over all of them
    // finds the whole set.
    std::vector<std::string> args{"-server_add_command", "Many"};
    std::vector<std::string> absolute;
    for (const std::string& dir : c.dirs) {
        WriteFile("work/" + dir + "/same.txt", std::string(5000, 's'));
        args.push_back(dir);
        absolute.push_back(Path("work/" + dir).string());
    }
    StartServer();
    RunResult r = Server(args);
    ASSERT_EQ(r.code, 0) << r.out << ServerOutput();
    EXPECT_TRUE(Contains(r.out, "Many - command added.\n")) << r.out;

    r = Server({"-server_execute_command", "Many"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Duplicate Set     1 : Duplicate Files - " + std::to_string(c.dirs.size()))) << r.out;
    for (const std::string& dir : absolute)
        EXPECT_TRUE(Contains(r.out, dir)) << r.out;

    StopServer();
    ReadServerUserConfig([&](SCA_DupConfigUser& user) {
        SCA_DupCommand* stored = nullptr;
        ASSERT_TRUE(user.GetCommand("Many", &stored));
        std::vector<std::string> inputs;
        for (SCA_ListItem<SCA_ULONG>& item : *stored->GetInputs()) {
            EXPECT_EQ(item.element, 0u) << item.name;
            inputs.push_back(item.name);
        }
        EXPECT_EQ(inputs, absolute);
    });
}

INSTANTIATE_TEST_SUITE_P(Directories, PelimorServerManyInputs,
                         testing::Values(ManyInputsCase{"Two", {"first", "second"}},
                                         ManyInputsCase{"Three", {"first", "second", "third one"}}),
                         [](const testing::TestParamInfo<ManyInputsCase>& info) {
                             return std::string(info.param.name);
                         });

// One step of a command's life: what pelimor asks of the server, its exit
// code and answer, and the status the command then settles in ("Stopped":
// neither active nor paused; none: the status is not looked at).
struct CommandStep {
    const char* option;
    int code;
    const char* answer;
    const char* settlesIn;
};

TEST_F(PelimorServerCommandsTest, LongCommandStartPauseResumeStopDelete)
{
    REQUIRE_SERVER();
    AddSlowCommands({"Slow"});
    StartServer();

    // Each request is tried in every state where it is refused, and the
    // state it moves to is waited for before the next step.
    const CommandStep steps[] = {
        {"-server_stop_command", 1, "Slow - command is not active.\n", nullptr},
        {"-server_resume_command", 1, "Slow - command is not active.\n", nullptr},
        {"-server_start_command", 0, "Slow - command started.\n\n", "Active"},
        {"-server_start_command", 1, "Slow - command is already running.\n", nullptr},
        {"-server_resume_command", 1,
         "Unable to resume command - Slow (Slow - not resumed: the command is not paused)\n", nullptr},
        {"-server_pause_command", 0, "Slow - command paused.\n\n", "Paused"},
        {"-server_start_command", 1, "Slow - command is already running.\n", nullptr},
        {"-server_pause_command", 1, "Slow - command is not active.\n", nullptr},
        {"-server_delete_command", 1, "Slow - command is active.\n", nullptr},
        {"-server_resume_command", 0, "Slow - command resumed.\n\n", "Active"},
        {"-server_delete_command", 1, "Slow - command is active.\n", nullptr},
        {"-server_stop_command", 0, "Slow - command stopped.\n\n", "Stopped"},
        {"-server_delete_command", 0, "Slow - command deleted.\n\n", nullptr},
    };
    int number = 0;
    for (const CommandStep& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++number) + ": " + step.option);
        RunResult r = Server({step.option, "Slow"});
        ASSERT_EQ(r.code, step.code) << r.out;
        ASSERT_TRUE(Contains(r.out, step.answer)) << r.out;
        if (step.settlesIn == nullptr)
            continue;
        if (std::string(step.settlesIn) == "Stopped") {
            // Stopped: whatever status it ends in, it neither runs nor
            // waits paused.
            std::string after = WaitStatus("Slow", {"Canceled", "Ready", "Error", "Idle"});
            ASSERT_NE(after, "Active");
            ASSERT_NE(after, "Paused");
        } else {
            ASSERT_EQ(WaitStatus("Slow", {step.settlesIn, "Ready", "Error"}), step.settlesIn);
        }
    }
}

// A command whose input directory is gone cannot start: the answer keeps
// its words and adds the server's reason, which names the directory.
TEST_F(PelimorServerCommandsTest, ExecuteOfACommandWhoseInputIsGoneSaysWhy)
{
    REQUIRE_SERVER();
    const fs::path gone = Path("work/gone");
    fs::create_directories(gone);
    StartServer();
    RunResult added = Server({"-server_add_command", "Gone", gone.string()});
    ASSERT_EQ(added.code, 0) << added.out;
    fs::remove_all(gone);
    RunResult r = Server({"-server_execute_command", "Gone"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(
        Contains(r.out, "Unable to start command: Gone (Cannot start command - Gone (Directory does not exist - " +
                            gone.string() + "))\n"))
        << r.out;
}

// With one task at a time, a command started while another runs waits in
// the server's queue: the listing shows it "Pending" beside the running one,
// and it runs once that one ends.
TEST_F(PelimorServerCommandsTest, QueuedCommandIsListedPending)
{
    REQUIRE_SERVER();
    AddSlowCommands({"Slow", "Queued"}, [](SCA_DupConfigUser& user) { user.SetMaxActiveTasks(1); });
    StartServer();
    RunResult r = Server({"-server_start_command", "Slow"});
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(WaitStatus("Slow", {"Active", "Ready", "Error"}), "Active");
    r = Server({"-server_start_command", "Queued"});
    ASSERT_EQ(r.code, 0) << r.out;

    r = Server({"-server_show_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    auto line = [&r](const std::string& name) {
        std::size_t at = r.out.find(" - " + name + " ");
        return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('\n', at) - at);
    };
    EXPECT_TRUE(Contains(line("Slow"), "Active")) << r.out;
    EXPECT_TRUE(Contains(line("Queued"), "Pending")) << r.out;

    r = Server({"-server_stop_command", "Slow"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(WaitStatus("Queued", {"Active", "Ready", "Error"}), "Active");
    Server({"-server_stop_command", "Queued"});
}

// A stop takes a queued command off the queue for good, by its name or
// with every command: it shows "Canceled", stays so when the running one
// ends, and can be deleted.
struct QueuedStopCase {
    const char* name;
    std::vector<std::string> stop;
    const char* says;
};

void PrintTo(const QueuedStopCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorServerQueuedStop : public PelimorServerCommandsTest, public testing::WithParamInterface<QueuedStopCase> {};

TEST_P(PelimorServerQueuedStop, TakesTheCommandOffTheQueue)
{
    REQUIRE_SERVER();
    const QueuedStopCase& c = GetParam();
    AddSlowCommands({"Slow", "Queued"}, [](SCA_DupConfigUser& user) { user.SetMaxActiveTasks(1); });
    StartServer();
    RunResult r = Server({"-server_start_command", "Slow"});
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(WaitStatus("Slow", {"Active", "Ready", "Error"}), "Active");
    r = Server({"-server_start_command", "Queued"});
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(StatusOf("Queued"), "Pending");

    r = Server(c.stop);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, c.says)) << r.out;
    EXPECT_EQ(StatusOf("Queued"), "Canceled");

    Server({"-server_stop_command", "Slow"});
    std::string slow = WaitStatus("Slow", {"Canceled", "Ready", "Error", "Idle"});
    EXPECT_NE(slow, "Active");
    EXPECT_NE(slow, "Paused");
    EXPECT_EQ(StatusOf("Queued"), "Canceled");
    r = Server({"-server_delete_command", "Queued"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Queued - command deleted.\n\n")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Stops, PelimorServerQueuedStop,
    testing::Values(QueuedStopCase{"ByName", {"-server_stop_command", "Queued"}, "Queued - command stopped.\n\n"},
                    QueuedStopCase{"AllCommands",
                                   {"-server_stop_all_commands"},
                                   "Queued                       - command stopped\n"}),
    [](const testing::TestParamInfo<QueuedStopCase>& info) { return std::string(info.param.name); });

TEST_F(PelimorServerCommandsTest, ExecuteEndsItsWaitWhenTheCommandIsPaused)
{
    REQUIRE_SERVER();
    AddSlowCommands({"Slow"});
    StartServer();
    pid_t run = StartServerRun({"-server_execute_command", "Slow"}, "execute.out");
    ASSERT_GT(run, 0);
    WaitRunSays(run, "execute.out", "Slow - command started.");
    ASSERT_EQ(WaitStatus("Slow", {"Active", "Ready", "Error"}), "Active") << ReadFile(Path("execute.out"));
    RunResult r = Server({"-server_execute_command", "Slow"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow - command is already running.\n")) << r.out;

    r = Server({"-server_pause_command", "Slow"});
    ASSERT_EQ(r.code, 0) << r.out;
    int code = WaitRun(run, 120);
    std::string out = ReadFile(Path("execute.out"));
    // The wait ends on a status other than running; the paused search is no
    // success, and it has no report yet.
    // (The server's refusal of the results goes to stderr, which may land
    // inside the stdout lines in a file.)
    EXPECT_TRUE(Contains(out, "Slow - command started.\n\nPlease Wait, Operation in Progress ... ")) << out;
    EXPECT_TRUE(Contains(out, "Error.\n\n")) << out;
    EXPECT_FALSE(Contains(out, "Ok.\n")) << out;
    EXPECT_TRUE(Contains(out, "Cannot get command results (Slow - command is not ready)\n")) << out;
    EXPECT_EQ(code, 1) << out;
    EXPECT_EQ(StatusOf("Slow"), "Paused");
}

// A server search that could not read some of its files still ends with its
// results and sets on the screen, but its exit code tells it apart from a
// clean run, as a local search's does.
struct ExecuteEndCase {
    const char* name;
    bool locked; // the tree holds a directory the server may not read
    const char* ends; // what the wait line ends with
    int code;
    const char* errors; // what -server_command_errors then prints
};

void PrintTo(const ExecuteEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorServerExecuteEnd : public PelimorServerCommandsTest, public testing::WithParamInterface<ExecuteEndCase> {};

TEST_P(PelimorServerExecuteEnd, ExitCodeFollowsTheEndOfTheSearch)
{
    REQUIRE_SERVER();
    const ExecuteEndCase& c = GetParam();
    MakeSmallTree();
    WriteFile("work/small tree/locked/photo.jpg", std::string(3000, 'p'));
    if (c.locked) {
        ASSERT_EQ(chmod(Path("work/small tree/locked").c_str(), 0), 0);
    }
    BindServerToPermissions();
    StartServer();
    RunResult r = Server({"-server_add_command", "Small", "small tree"});
    ASSERT_EQ(r.code, 0) << r.out;

    r = Server({"-server_execute_command", "Small"});
    chmod(Path("work/small tree/locked").c_str(), 0755);
    EXPECT_TRUE(Contains(r.out, std::string("Please Wait, Operation in Progress ... ") + c.ends + ".\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Duplicate Set     1 : Duplicate Files - 3")) << r.out;
    EXPECT_EQ(r.code, c.code) << r.out;

    // The command's error log stays to be read after the run.
    r = Server({"-server_command_errors", "Small"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, c.errors)) << r.out;
    EXPECT_EQ(Contains(r.out, Path("work/small tree/locked").string()), c.locked) << r.out;
    r = Server({"-server_command_errors", "Nope"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Invalid command name - Nope\n")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Searches, PelimorServerExecuteEnd,
    testing::Values(ExecuteEndCase{"AllRead", false, "Ok", 0,
                                   "Small - no errors in the command's last finished run.\n"},
                    ExecuteEndCase{"UnreadableDirectory", true, "Error", 3,
                                   "Small - errors of the command's last finished run:\n\nProcess Errors (1):"}),
    [](const testing::TestParamInfo<ExecuteEndCase>& info) { return std::string(info.param.name); });

// A server command over a directory below one the command's default
// exclusions hold (/dev here, /run for a desktop's shares) searches it; a
// command that excludes its own input ends with that error listed, as a
// search that could not read everything does.
TEST_F(PelimorServerCommandsTest, InputUnderASystemDirectoryIsSearchedAndAnExcludedOneIsSaid)
{
    REQUIRE_SERVER();
    pelmr_test::SystemDirTree shm;
    if (!shm.Made())
        GTEST_SKIP() << "/dev/shm is not writable here";
    shm.WriteFile("share/keep/photo.jpg", std::string(3000, 'p'));
    shm.WriteFile("share/copy/photo.jpg", std::string(3000, 'p'));
    const std::string share = shm.Path("share");
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        for (const char* name : {"Shared", "Guarded"}) {
            SCA_DupCommand command(&user);
            command.SetName(name);
            ASSERT_TRUE(command.AddInputDir(share.c_str()));
            if (std::string(name) == "Guarded")
                command.GetExcludeDirs()->AddField(share.c_str(), "", 0);
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
        }
    });
    StartServer();

    RunResult r = Server({"-server_execute_command", "Shared"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Please Wait, Operation in Progress ... Ok.\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Duplicate Set     1 : Duplicate Files - 2")) << r.out;

    r = Server({"-server_execute_command", "Guarded"});
    EXPECT_EQ(r.code, 3) << r.out;
    EXPECT_TRUE(Contains(r.out, "Please Wait, Operation in Progress ... Error.\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Input Directory Is Excluded (" + share + ")")) << r.out;
}

// A search in Execute Actions mode goes on to act on its duplicates, and
// the run waits for that removal too: one the file system refuses (the
// duplicates' directory may not be changed) fails the run naming the
// duplicate that stayed, and the command's status, its error count and the
// server's log say it; one that succeeds leaves the run "Ok.".
struct RemovalEndCase {
    const char* name;
    SCA_ULONG actionType;
    bool movesAway; // the action takes the duplicate into a directory of its own
    bool refused; // the duplicates' directory may not be changed
};

void PrintTo(const RemovalEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorServerRemovalEnd : public PelimorServerCommandsTest, public testing::WithParamInterface<RemovalEndCase> {};

TEST_P(PelimorServerRemovalEnd, ExecuteWaitsForTheRemovalAndFailsWithItsErrors)
{
    REQUIRE_SERVER();
    const RemovalEndCase& c = GetParam();
    const std::string twin(5000, 't');
    WriteFile("work/dups/a/one.dat", twin);
    WriteFile("work/dups/b/two.dat", twin);
    fs::last_write_time(Path("work/dups/a/one.dat"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    fs::create_directories(Path("work/moved"));
    std::string tree = Path("work/dups").string(), moved = Path("work/moved").string();
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        SCA_DupCommand command(&user);
        command.SetName("Clean");
        ASSERT_TRUE(command.AddInputDir(tree.c_str()));
        SCA_DupAction* action = nullptr;
        ASSERT_TRUE(command.AddAction(&action));
        action->SetOriginalMode(SCA_DUP_ORIGINAL_OLDEST);
        action->SetActionType(c.actionType);
        if (c.movesAway)
            action->SetActionValue(moved.c_str());
        command.SetActionsMode(SCA_DUP_ACTIONS_EXECUTE);
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
    });
    BindServerToPermissions();
    StartServer();
    const fs::path dupDir = Path("work/dups/b");
    if (c.refused) {
        ASSERT_EQ(chmod(dupDir.c_str(), 0555), 0);
    }
    RunResult r = Server({"-server_execute_command", "Clean"});
    chmod(dupDir.c_str(), 0755);

    if (!c.refused) {
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(Contains(r.out, "Please Wait, Operation in Progress ... Ok.\n\n")) << r.out;
        EXPECT_FALSE(Contains(r.out, "Removal Errors")) << r.out;
        // Waited for: the duplicate is gone when the run ends.
        EXPECT_FALSE(fs::exists(dupDir / "two.dat"));
        return;
    }
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Please Wait, Operation in Progress ... Error.\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nProcess Errors (")) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n[^\n]*two\\.dat[^\n]* - [^\n]+\n"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Removal Errors +- 1\n"))) << r.out;
    EXPECT_EQ(ReadFile(dupDir / "two.dat"), twin);
    EXPECT_EQ(ReadFile(Path("work/dups/a/one.dat")), twin);

    RunResult debug = Server({"-server_command_debug_status", "Clean"});
    EXPECT_TRUE(std::regex_search(debug.out, std::regex("\nStatus +: 22\n"))) << debug.out;
    EXPECT_TRUE(std::regex_search(debug.out, std::regex("\nErrorCount +: [1-9]"))) << debug.out;
    RunResult log = Server({"-server_debug_log"});
    EXPECT_TRUE(Contains(log.out, "Clean - stop duplicates removal task")) << log.out;
}

INSTANTIATE_TEST_SUITE_P(
    Actions, PelimorServerRemovalEnd,
    testing::Values(RemovalEndCase{"DeleteRefused", SCA_DUP_ACTION_DELETE, false, true},
                    RemovalEndCase{"MoveRefused", SCA_DUP_ACTION_MOVE, true, true},
                    RemovalEndCase{"HardLinkRefused", SCA_DUP_ACTION_HARD_LINK, false, true},
                    RemovalEndCase{"ShortcutRefused", SCA_DUP_ACTION_SHORTCUT, false, true},
                    RemovalEndCase{"CompressRefused", SCA_DUP_ACTION_COMPRESS, false, true},
                    RemovalEndCase{"CompressAndMoveRefused", SCA_DUP_ACTION_COMPRESS_MOVE, true, true},
                    RemovalEndCase{"DeleteDone", SCA_DUP_ACTION_DELETE, false, false}),
    [](const testing::TestParamInfo<RemovalEndCase>& info) { return std::string(info.param.name); });

// A search whose report cannot be stored has lost what it found: the run
// ends as an error naming it, the command shows "Error", and no report is
// listed, now or after a restart. Once the store takes files again the
// next run is stored and listed, also after a restart.
enum class StoreBlock { DataRootFull, DirectoryRefusesFiles, IndexCannotBeReplaced };

struct LostReportCase {
    const char* name;
    StoreBlock block;
};

void PrintTo(const LostReportCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorServerLostReport : public PelimorServerCommandsTest, public testing::WithParamInterface<LostReportCase> {
protected:
    void TearDown() override
    {
        if (!m_mounted.empty()) {
            if (HasFailure())
                std::printf("%s", ServerOutput().c_str());
            StopServer();
            umount2(m_mounted.c_str(), MNT_DETACH);
        }
        PelimorServerCommandsTest::TearDown();
    }

    // Lays the block over the server's reports directory; false (the test
    // skips) when this machine cannot make it.
    bool Block(StoreBlock block, const fs::path& reports)
    {
        fs::create_directories(reports);
        switch (block) {
        case StoreBlock::DataRootFull: {
            if (mount("tmpfs", reports.c_str(), "tmpfs", 0, "size=256k") != 0)
                return false;
            m_mounted = reports.string();
            // Filled to the last block: a file can be made, not written.
            std::ofstream filler(reports / "filler", std::ios::binary);
            std::string block4k(4096, 'f');
            while (filler.write(block4k.data(), block4k.size()))
                ;
            return true;
        }
        case StoreBlock::DirectoryRefusesFiles: return chmod(reports.c_str(), 0555) == 0;
        case StoreBlock::IndexCannotBeReplaced:
            fs::create_directories(reports / "report_index.bkx" / "in-the-way");
            return true;
        }
        return false;
    }

    void Unblock(StoreBlock block, const fs::path& reports)
    {
        switch (block) {
        case StoreBlock::DataRootFull: fs::remove(reports / "filler"); break;
        case StoreBlock::DirectoryRefusesFiles: chmod(reports.c_str(), 0755); break;
        case StoreBlock::IndexCannotBeReplaced: fs::remove_all(reports / "report_index.bkx"); break;
        }
    }

    // The report lines -server_show_reports prints.
    std::vector<std::string> ListedReports()
    {
        RunResult r = Server({"-server_show_reports"});
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<std::string> lines;
        static const std::regex line("\\n([0-9]+ +[0-9]{4}/[0-9]{2}/[0-9]{2} [^\\n]*)");
        for (std::sregex_iterator it(r.out.begin(), r.out.end(), line), end; it != end; ++it)
            lines.push_back((*it)[1]);
        return lines;
    }

    static std::vector<std::string> ReportFiles(const fs::path& reports)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(reports))
            if (e.path().extension() == ".bkr")
                names.push_back(e.path().filename().string());
        return names;
    }

    std::string m_mounted;
};

TEST_P(PelimorServerLostReport, RunEndsAsAnErrorAndNothingIsListed)
{
    REQUIRE_SERVER();
    const LostReportCase& c = GetParam();
    MakeSmallTree();
    fs::path reports;
    EditServerUserConfig([&](SCA_DupConfigUser& user) { reports = user.GetReportsDirectory(); });
    BindServerToPermissions();
    StartServer();
    RunResult r = Server({"-server_add_command", "Small", "small tree"});
    ASSERT_EQ(r.code, 0) << r.out;
    if (!Block(c.block, reports))
        GTEST_SKIP() << "this machine cannot make the block";

    r = Server({"-server_execute_command", "Small"});
    EXPECT_EQ(r.code, 1) << r.out;
    // (The server's refusal of the results goes to stderr, which may land
    // inside the stdout lines in a file.)
    EXPECT_TRUE(Contains(r.out, "Error.\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nProcess Errors (1):\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, " - Cannot save the report of the search; its duplicate sets were not kept\n"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "Ok.")) << r.out;
    EXPECT_EQ(StatusOf("Small"), "Error");
    EXPECT_EQ(ListedReports(), std::vector<std::string>());
    EXPECT_EQ(ReportFiles(reports), std::vector<std::string>());

    Unblock(c.block, reports);
    StopServer();
    StartServer();
    EXPECT_EQ(ListedReports(), std::vector<std::string>());
    r = Server({"-server_execute_command", "Small"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Duplicate Set     1 : Duplicate Files - 3")) << r.out;
    std::vector<std::string> listed = ListedReports();
    ASSERT_EQ(listed.size(), 1u);
    StopServer();
    StartServer();
    EXPECT_EQ(ListedReports(), listed);
}

INSTANTIATE_TEST_SUITE_P(Stores, PelimorServerLostReport,
                         testing::Values(LostReportCase{"DataRootFull", StoreBlock::DataRootFull},
                                         LostReportCase{"DirectoryRefusesFiles", StoreBlock::DirectoryRefusesFiles},
                                         LostReportCase{"IndexCannotBeReplaced", StoreBlock::IndexCannotBeReplaced}),
                         [](const testing::TestParamInfo<LostReportCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PelimorServerCommandsTest, AllCommandForms)
{
    REQUIRE_SERVER();
    AddSlowCommands({"Slow One", "Slow Two"});
    StartServer();

    RunResult r = Server({"-server_stop_all_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow One                     - command is not active.\n")) << r.out;

    r = Server({"-server_start_all_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow One                     - command started\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow Two                     - command started\n")) << r.out;
    ASSERT_EQ(WaitStatus("Slow One", {"Active", "Ready", "Error"}), "Active");
    ASSERT_EQ(WaitStatus("Slow Two", {"Active", "Ready", "Error"}), "Active");

    r = Server({"-server_start_all_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow One                     - command already active.\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow Two                     - command already active.\n")) << r.out;

    // Refused items do not stop the loop; the run fails in the end.
    r = Server({"-server_delete_all_commands"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow One                     - cannot delete active command.\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow Two                     - cannot delete active command.\n")) << r.out;

    r = Server({"-server_stop_all_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow One                     - command stopped\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow Two                     - command stopped\n")) << r.out;
    for (const char* name : {"Slow One", "Slow Two"}) {
        std::string after = WaitStatus(name, {"Canceled", "Ready", "Error", "Idle"});
        EXPECT_NE(after, "Active") << name;
        EXPECT_NE(after, "Paused") << name;
    }

    r = Server({"-server_delete_all_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow One                     - command deleted\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Slow Two                     - command deleted\n")) << r.out;

    struct Empty {
        const char* option;
        const char* text;
    };
    for (const Empty& e : {Empty{"-server_show_commands", "No duplicate files search commands configured.\n\n"},
                           Empty{"-server_start_all_commands", "No duplicate files search commands to start.\n\n"},
                           Empty{"-server_stop_all_commands", "No duplicate files search commands to stop.\n\n"},
                           Empty{"-server_delete_all_commands", "No duplicate files search commands to delete.\n\n"}}) {
        r = Server({e.option});
        EXPECT_EQ(r.code, 0) << e.option << r.out;
        EXPECT_TRUE(Contains(r.out, e.text)) << e.option << r.out;
    }
}

// ---------------------------------------------------------------------------
// Server status and debug log.

TEST_F(PelimorServerCommandsTest, StatusAndDebugLog)
{
    REQUIRE_SERVER();
    StartServer();
    RunResult r = Server({"-server_about"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, ConnectedLine())) << r.out;

    // A refused login leaves its trace in the server's log, never the
    // password tried.
    r = Server({"-server_status", "-password", "Tried-Password-5"});
    EXPECT_EQ(r.code, 1) << r.out;
    r = ServerAfterFailedLogin({"-server_debug_log"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Server Debug Log:\n\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Messages: ")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Tried-Password-5")) << r.out;

    r = Server({"-server_clear_debug_log"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(Contains(r.out, "Cannot clear")) << r.out;
}

} // namespace
