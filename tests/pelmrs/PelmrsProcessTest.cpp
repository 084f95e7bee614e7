// The pelmrs program as systemd and a console user run it: start-up
// failures and their exit codes, the console start, the stop signals, pause
// and continue, ESC on a terminal, syslog and the unit file.
#include "RunTool.h"
#include "SCA_PelimorInterface.h"
#include "SCA_SqlInterface.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "ServerProcess.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <regex>

namespace pelmr_test {
namespace {

class PelmrsProcessTest : public Sandbox {
protected:
    fs::path Out(const std::string& name = "out.txt") const { return Path(name); }

    // A console server on a free port, started up to its completion line.
    std::unique_ptr<ServerProcess> StartConsole(std::vector<std::string> extra = {}, int stdinFd = -1)
    {
        std::vector<std::string> args{"-console", "-control_port", "0"};
        // The web interface is on by default: on a free port unless the
        // test names one.
        if (std::find(extra.begin(), extra.end(), "-web_access_port") == extra.end())
            extra.insert(extra.end(), {"-web_access_port", "0"});
        args.insert(args.end(), extra.begin(), extra.end());
        auto server = std::make_unique<ServerProcess>(Out(), args, stdinFd);
        EXPECT_TRUE(server->WaitForText("Pelimor Server Initialization Completed")) << server->Output();
        return server;
    }

    void WriteProductType(SCA_ULONG type)
    {
        SPP_Config config(type);
        SCA_ULONG error = 0;
        ASSERT_TRUE(config.Init("pelmr", &error));
        ASSERT_TRUE(config.SaveConfig(&error));
    }

    fs::path UserConfigFile() const { return Home() / "user.conf"; }
};

// --- Start-up failures.

struct StartFailure {
    std::string name;
    std::vector<std::string> args; // after the program name, without "-console"
    int serviceCode;
    std::string text; // printed by a console start ("" when a console start cannot make it)
    SCA_ULONG productType = SPP_PRODUCT_SERVER;
    friend void PrintTo(const StartFailure& c, std::ostream* os) { *os << c.name; }
};

class PelmrsStartFailureTest : public PelmrsProcessTest, public testing::WithParamInterface<StartFailure> {};

TEST_P(PelmrsStartFailureTest, ServiceExitsWithItsCodeAndConsoleWithOneAndTheText)
{
    const StartFailure& c = GetParam();
    if (c.productType != SPP_PRODUCT_SERVER)
        WriteProductType(c.productType);

    ServerProcess service(Out("service.txt"), c.args);
    EXPECT_EQ(service.WaitExit(), c.serviceCode) << service.Output();
    // Service mode prints nothing: its reports go to the debug log and syslog.
    EXPECT_EQ(service.Output(), "");

    if (c.text.empty())
        return;
    std::vector<std::string> args{"-console"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ServerProcess console(Out("console.txt"), args);
    EXPECT_EQ(console.WaitExit(), 1);
    EXPECT_NE(console.Output().find("ERR"), std::string::npos) << console.Output();
    EXPECT_NE(console.Output().find(c.text), std::string::npos) << console.Output();
    EXPECT_EQ(console.Output().find("Started on"), std::string::npos) << console.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PelmrsStartFailureTest,
    testing::Values(
        StartFailure{"word before any option", {"word", "-control_port", "0"}, 104, ""},
        StartFailure{"over-long value",
                     {"-conf_name", std::string(600, 'a'), std::string(439, 'b')},
                     104,
                     "the value of -conf_name is longer than 1039 bytes"},
        StartFailure{"control port not a number", {"-control_port", "x"}, 104, "invalid port -control_port x"},
        StartFailure{"control port over 65535", {"-control_port", "70000"}, 104, "invalid port -control_port 70000"},
        StartFailure{"web port with a sign",
                     {"-control_port", "0", "-web_access_port", "+8"},
                     104,
                     "invalid port -web_access_port +8"},
        StartFailure{"negative idle time-out",
                     {"-control_port", "0", "-idle_timeout", "-5"},
                     104,
                     "invalid idle time-out -idle_timeout "},
        // Selects the service mode (which prints nothing), then is refused.
        StartFailure{
            "console word in another case", {"-Console", "-control_port", "0"}, 104, "unknown option -Console"},
        // Two of one option would join their values into a name no one gave.
        StartFailure{"repeated option",
                     {"-control_port", "0", "-conf_name", "aa", "-conf_name", "bb"},
                     104,
                     "-conf_name is given twice"},
        // A word after the console flag is no value of it.
        StartFailure{"word after the console flag",
                     {"-control_port", "0", "-console", "19617"},
                     104,
                     "-console takes no value, not \"19617\""},
        StartFailure{"configuration name with a slash",
                     {"-conf_name", "../pelmr"},
                     105,
                     "Unable to load product configuration."},
        StartFailure{"desktop product type 133",
                     {"-control_port", "0"},
                     106,
                     "Product configuration file is invalid.",
                     SPP_PRODUCT_DESKTOP}),
    [](const testing::TestParamInfo<StartFailure>& info) { return CaseName(info.param.name); });

TEST_F(PelmrsProcessTest, ValueOfExactlyTheLimitIsTaken)
{
    // 1039 bytes: two words and the blank between them, in an option the
    // start does not read.
    ServerProcess console(
        Out(), {"-console", "-control_port", "0", "-mount_table", std::string(600, 'a'), std::string(438, 'b')});
    EXPECT_TRUE(console.WaitForText("Initialization Completed")) << console.Output();
    kill(console.Pid(), SIGTERM);
    EXPECT_EQ(console.WaitExit(), 0);
}

// --- Console start and stop.

TEST_F(PelmrsProcessTest, ConsoleStartPrintsItsLinesAndServesTls)
{
    auto server = StartConsole();
    int port = server->StartedPort();
    ASSERT_GT(port, 0) << server->Output();
    char host[256] = {};
    gethostname(host, sizeof(host) - 1);
    EXPECT_NE(server->Output().find(std::string(" I ")), std::string::npos);
    EXPECT_NE(server->Output().find(std::string("Started on - ") + host + ":" + std::to_string(port)),
              std::string::npos)
        << server->Output();
    // A new installation still has the built-in account: the start warns.
    EXPECT_NE(server->Output().find(" W "), std::string::npos) << server->Output();
    EXPECT_NE(server->Output().find("built-in default (admin), accepted only from this machine"), std::string::npos)
        << server->Output();
    // The web interface is on by default, over HTTPS.
    EXPECT_TRUE(std::regex_search(server->Output(), std::regex("Web server started on port - [1-9][0-9]* \\(HTTPS\\)")))
        << server->Output();

    // The real client: TLS handshake, certificate pinned in the client's own
    // data root.
    fs::path clientHome = Path("client");
    fs::create_directories(clientHome);
    setenv("PELMR_HOME", clientHome.c_str(), 1);
    {
        SCA_PelimorInterface client;
        SCA_ULONG error = 0;
        ASSERT_TRUE(client.Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 30000, &error)) << error;
        // A new installation's account.
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        ASSERT_TRUE(client.Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions));
        EXPECT_EQ(status, 1u);
    }
    setenv("PELMR_HOME", Home().c_str(), 1);
    EXPECT_TRUE(fs::exists(Home() / "control.crt"));
    EXPECT_TRUE(fs::exists(clientHome / "known_servers"));

    kill(server->Pid(), SIGTERM);
    EXPECT_EQ(server->WaitExit(), 0) << server->Output();
}

// Logs a client in as the new installation's account; its pinned certificate
// lives in a data root of its own.
class LoggedInClient {
public:
    LoggedInClient(const fs::path& clientHome, const fs::path& serverHome, int port)
    {
        fs::create_directories(clientHome);
        setenv("PELMR_HOME", clientHome.c_str(), 1);
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        ok = client.Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 30000, &error) &&
             client.Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions) && status == 1;
        setenv("PELMR_HOME", serverHome.c_str(), 1);
    }
    SCA_PelimorInterface client;
    bool ok = false;
};

TEST_F(PelmrsProcessTest, ClientRestartRequestRestartsTheServerAndStopRequestEndsTheConsoleWithZero)
{
    auto server = StartConsole();
    int port = server->StartedPort();
    ASSERT_GT(port, 0);
    {
        LoggedInClient c(Path("client"), Home(), port);
        ASSERT_TRUE(c.ok);
        EXPECT_TRUE(c.client.RestartServer());
    }
    ASSERT_TRUE(server->WaitForText("------------ SERVER RESTART COMMAND ------------")) << server->Output();
    // The second start prints its lines again.
    auto end = std::chrono::steady_clock::now() + kStartLimit;
    auto completions = [&] {
        std::string out = server->Output();
        size_t n = 0;
        for (size_t at = out.find("Initialization Completed"); at != std::string::npos;
             at = out.find("Initialization Completed", at + 1))
            ++n;
        return n;
    };
    while (completions() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(completions(), 2u) << server->Output();
    int newPort = 0;
    {
        std::smatch m;
        std::string out = server->Output();
        std::regex line("Started on - [^:\n]+:([0-9]+)");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
            newPort = std::stoi((*it)[1]);
    }
    ASSERT_GT(newPort, 0);

    LoggedInClient again(Path("client2"), Home(), newPort);
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(again.client.StopServer());
    EXPECT_EQ(server->WaitExit(), 0) << server->Output();
}

TEST_F(PelmrsProcessTest, ClientWebStartAndStopAreAnsweredWithTheirResult)
{
    // The web port is taken: the start at server start fails, and so does
    // the client's, each logged; once the port is free the client's start
    // succeeds and its stop closes the port.
    int busy = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool bound = false;
    int webPort = StartOnDrawnPort([&](int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        bound = bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        return !bound && errno == EADDRINUSE;
    });
    ASSERT_TRUE(bound) << webPort;
    ASSERT_EQ(listen(busy, 1), 0);
    const std::string failure = "Cannot start web server on port - " + std::to_string(webPort);

    auto server = StartConsole({"-web_access_port", std::to_string(webPort)});
    int port = server->StartedPort();
    ASSERT_GT(port, 0);
    LoggedInClient c(Path("client"), Home(), port);
    ASSERT_TRUE(c.ok);
    EXPECT_FALSE(c.client.StartWebServer());
    auto logged = [&] {
        std::string out = server->Output();
        size_t n = 0;
        for (size_t at = out.find(failure); at != std::string::npos; at = out.find(failure, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(logged(), 2u) << server->Output();

    close(busy);
    EXPECT_TRUE(c.client.StartWebServer()) << server->Output();
    EXPECT_TRUE(WaitForPort(webPort, true));
    EXPECT_NE(server->Output().find("Web server started on port - " + std::to_string(webPort) + " (HTTPS)"),
              std::string::npos);
    EXPECT_TRUE(c.client.StopWebServer());
    EXPECT_TRUE(WaitForPort(webPort, false));
    EXPECT_TRUE(c.client.StopServer());
    EXPECT_EQ(server->WaitExit(), 0) << server->Output();
}

TEST_F(PelmrsProcessTest, ClientStopRequestEndsTheServiceWithZero)
{
    int port = FreePort();
    ServerProcess service(Out(), {"-control_port", std::to_string(port)});
    ASSERT_TRUE(WaitForPort(port, true));
    LoggedInClient c(Path("client"), Home(), port);
    ASSERT_TRUE(c.ok);
    EXPECT_TRUE(c.client.StopServer());
    EXPECT_EQ(service.WaitExit(), 0);
}

TEST_F(PelmrsProcessTest, FirstStartCreatesTheConfigurationQuietlyAndThePrivateLogsDirectory)
{
    auto server = StartConsole();
    EXPECT_EQ(server->Output().find("corrupted"), std::string::npos) << server->Output();
    EXPECT_TRUE(fs::exists(UserConfigFile()));
    struct stat st {};
    ASSERT_EQ(stat((Home() / "logs").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    kill(server->Pid(), SIGTERM);
    EXPECT_EQ(server->WaitExit(), 0);
}

// Temporary files that saves killed with the server left in the data root
// and the reports directory are cleared at the next start; a save still
// running (its file open, or just made) and every other file stay.
TEST_F(PelmrsProcessTest, StartClearsTheTemporaryFilesKilledSavesLeft)
{
    fs::create_directories(Home() / "reports");
    const std::vector<fs::path> left = {Home() / "user.conf.tmpAb12Cd", Home() / "reports/report_000001.bkr.tmpXy34Zw",
                                        Home() / "reports/report_index.bkx.tmpQ1w2E3", Home() / ".pelmr-summary-Rt56Yu",
                                        Home() / ".pelmr-export-4242-0-0.tmp"};
    const std::vector<fs::path> kept = {Home() / "user.conf.tmpFr3sh1", Home() / "reports/report_000002.bkr.tmpOp3n00",
                                        Home() / "reports/notes.txt", Home() / "user.conf.tmp"};
    for (const fs::path& p : left)
        std::ofstream(p) << "half a save";
    for (const fs::path& p : kept)
        std::ofstream(p) << "still wanted";
    // Untouched for two minutes, all but the one that was just made.
    const struct timespec old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    for (const std::vector<fs::path>* list : {&left, &kept})
        for (const fs::path& p : *list) {
            if (p.filename() != "user.conf.tmpFr3sh1") {
                ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), old, 0), 0) << p;
            }
        }
    // A save in another process still writing its file.
    int held = ::open((Home() / "reports/report_000002.bkr.tmpOp3n00").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);

    auto server = StartConsole();
    for (const fs::path& p : left)
        EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept)
        EXPECT_EQ(ReadFile(p), "still wanted") << p;
    ::close(held);
    kill(server->Pid(), SIGTERM);
    EXPECT_EQ(server->WaitExit(), 0);
}

TEST_F(PelmrsProcessTest, DamagedUserConfigurationIsKeptAsideAndTheServerStarts)
{
    {
        std::ofstream(UserConfigFile()) << "this is not a configuration file\n";
    }
    auto server = StartConsole();
    EXPECT_NE(server->Output().find("User configuration file is corrupted."), std::string::npos) << server->Output();
    EXPECT_TRUE(fs::exists(Home() / "user.conf.bad"));
    EXPECT_EQ(ReadFile(Home() / "user.conf.bad"), "this is not a configuration file\n");
    EXPECT_TRUE(fs::exists(UserConfigFile()));
    kill(server->Pid(), SIGTERM);
    EXPECT_EQ(server->WaitExit(), 0);
}

class PelmrsStopSignalTest : public PelmrsProcessTest, public testing::WithParamInterface<int> {};

TEST_P(PelmrsStopSignalTest, StopsCleanlyWithZeroAndSavesTheConfiguration)
{
    auto server = StartConsole();
    ASSERT_TRUE(fs::exists(UserConfigFile()));
    // The file comes back only through the save at the stop.
    fs::remove(UserConfigFile());
    auto sent = std::chrono::steady_clock::now();
    kill(server->Pid(), GetParam());
    EXPECT_EQ(server->WaitExit(), 0) << server->Output();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    RecordProperty("stop_seconds", std::to_string(seconds));
    struct stat st {};
    ASSERT_EQ(stat(UserConfigFile().c_str(), &st), 0) << server->Output();
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Signals, PelmrsStopSignalTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST_F(PelmrsProcessTest, EscOnTheTerminalStopsTheConsoleAndRestoresTheTerminal)
{
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios before {};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);

    auto server = StartConsole({}, slave);
    // Other keys do nothing.
    ASSERT_EQ(write(master, "x", 1), 1);
    ASSERT_EQ(write(master, "\x1b", 1), 1);
    EXPECT_EQ(server->WaitExit(), 0) << server->Output();

    struct termios after {};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
    close(master);
    close(slave);
}

TEST_F(PelmrsProcessTest, ConsoleWithoutTerminalNeverReadsStandardInput)
{
    // An ESC waiting on a pipe is not a key: the server runs on.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "\x1b\x1b", 2), 2);
    auto server = StartConsole({}, fds[0]);
    ASSERT_TRUE(WaitForPort(server->StartedPort(), true));
    EXPECT_FALSE(server->HasExited());
    char buf[4];
    // Both bytes are still there.
    int flags = fcntl(fds[0], F_GETFL);
    fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
    EXPECT_EQ(read(fds[0], buf, sizeof(buf)), 2);
    kill(server->Pid(), SIGTERM);
    EXPECT_EQ(server->WaitExit(), 0);
    close(fds[0]);
    close(fds[1]);
}

// --- Service mode.

TEST_F(PelmrsProcessTest, ServicePausesOnSigusr1ContinuesOnSigusr2AndStopsOnSigterm)
{
    int port = FreePort();
    ServerProcess service(Out(), {"-control_port", std::to_string(port)});
    ASSERT_TRUE(WaitForPort(port, true)) << service.Output();

    kill(service.Pid(), SIGUSR1);
    EXPECT_TRUE(WaitForPort(port, false));
    EXPECT_FALSE(service.HasExited());

    kill(service.Pid(), SIGUSR2);
    EXPECT_TRUE(WaitForPort(port, true));

    kill(service.Pid(), SIGTERM);
    EXPECT_EQ(service.WaitExit(), 0);
    EXPECT_EQ(service.Output(), "");
}

class PelmrsModeWordTest : public PelmrsProcessTest, public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(PelmrsModeWordTest, OnlyAnExactFirstConsoleWordSelectsTheConsole)
{
    int port = FreePort();
    std::vector<std::string> args = GetParam();
    args.insert(args.end(), {"-control_port", std::to_string(port)});
    ServerProcess service(Out(), args);
    ASSERT_TRUE(WaitForPort(port, true)) << service.Output();
    kill(service.Pid(), SIGTERM);
    EXPECT_EQ(service.WaitExit(), 0);
    // Service mode prints nothing.
    EXPECT_EQ(service.Output(), "");
}

// "-Console" in another case selects the service mode too, which refuses it
// as an option it does not take (a start failure below).
INSTANTIATE_TEST_SUITE_P(Words, PelmrsModeWordTest,
                         testing::Values(std::vector<std::string>{"-conf_name", "pelmr", "-console"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>&) {
                             return std::string("AfterAnOption");
                         });

TEST_F(PelmrsProcessTest, ServiceStopsOnSigtermWhilePaused)
{
    int port = FreePort();
    ServerProcess service(Out(), {"-control_port", std::to_string(port)});
    ASSERT_TRUE(WaitForPort(port, true));
    kill(service.Pid(), SIGUSR1);
    ASSERT_TRUE(WaitForPort(port, false));
    kill(service.Pid(), SIGINT);
    EXPECT_EQ(service.WaitExit(), 0);
}

TEST_F(PelmrsProcessTest, ServiceOnABusyPortFailsToStartAndExitsWithOne)
{
    // The start fails inside the run, after the configuration: systemd is
    // told by exit code 1 and starts it again.
    auto first = StartConsole();
    int port = first->StartedPort();
    ASSERT_GT(port, 0);
    ServerProcess second(Out("second.txt"), {"-control_port", std::to_string(port)});
    EXPECT_EQ(second.WaitExit(), 1);
    kill(first->Pid(), SIGTERM);
    EXPECT_EQ(first->WaitExit(), 0);
}

// --- Syslog: the start failures of service mode go there with the event id.

// Runs the server in a private mount namespace whose /dev/log is a socket of
// the test. The messages read, or a reason why the test cannot own /dev/log.
struct SyslogCapture {
    bool owned = false;
    std::string why;
    int exitCode = -1;
    std::string messages;
};

SyslogCapture RunWithPrivateDevLog(const std::vector<std::string>& args)
{
    SyslogCapture result;
    int pipeFd[2];
    if (pipe(pipeFd) != 0) {
        result.why = "pipe failed";
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        auto report = [&](const std::string& text) {
            (void)!write(pipeFd[1], text.data(), text.size());
            _exit(0);
        };
        if (unshare(CLONE_NEWNS) != 0)
            report(std::string("SKIP unshare(CLONE_NEWNS): ") + std::strerror(errno));
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            report(std::string("SKIP making / private: ") + std::strerror(errno));
        if (mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0)
            report(std::string("SKIP mounting a private /dev: ") + std::strerror(errno));
        int sock = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, "/dev/log");
        if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
            report(std::string("SKIP binding /dev/log: ") + std::strerror(errno));
        pid_t server = fork();
        if (server == 0) {
            close(sock);
            std::vector<char*> argv;
            static std::string path = PELMRS_PATH;
            argv.push_back(path.data());
            for (const std::string& s : args)
                argv.push_back(const_cast<char*>(s.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(server, &status, 0);
        std::string text = "EXIT " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
        fcntl(sock, F_SETFL, O_NONBLOCK);
        char buf[2048];
        ssize_t n;
        while ((n = recv(sock, buf, sizeof(buf), 0)) > 0)
            text += std::string(buf, static_cast<size_t>(n)) + "\n";
        report(text);
    }
    close(pipeFd[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFd[0], buf, sizeof(buf))) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(pipeFd[0]);
    waitpid(pid, nullptr, 0);
    if (text.rfind("SKIP ", 0) == 0) {
        result.why = text.substr(5);
        return result;
    }
    result.owned = true;
    if (text.rfind("EXIT ", 0) == 0)
        result.exitCode = std::stoi(text.substr(5));
    result.messages = text;
    return result;
}

TEST_F(PelmrsProcessTest, ServiceStartFailuresGoToSyslogWithTheEventId)
{
    WriteProductType(SPP_PRODUCT_DESKTOP);
    SyslogCapture capture = RunWithPrivateDevLog({"-control_port", "0"});
    if (!capture.owned)
        GTEST_SKIP() << "this test cannot own /dev/log here (" << capture.why << ")";
    EXPECT_EQ(capture.exitCode, 106) << capture.messages;
    EXPECT_NE(capture.messages.find("event 26602: Product configuration file is invalid."), std::string::npos)
        << capture.messages;
}

TEST_F(PelmrsProcessTest, ServiceCommandLineFailureGoesToSyslog)
{
    SyslogCapture capture = RunWithPrivateDevLog({"word"});
    if (!capture.owned)
        GTEST_SKIP() << "this test cannot own /dev/log here (" << capture.why << ")";
    EXPECT_EQ(capture.exitCode, 104) << capture.messages;
    EXPECT_NE(capture.messages.find("event 27202: SCA_PelimorCtrl::ParseCommandLine: \"word\" comes before any option"),
              std::string::npos)
        << capture.messages;
}

// --- The systemd unit.

TEST_F(PelmrsProcessTest, UnitFilePassesSystemdVerify)
{
    std::string probe;
    if (RunTool({"sh", "-c", "command -v systemd-analyze"}, &probe) != 0)
        GTEST_SKIP() << "systemd-analyze is not installed";
    std::string unit = ReadFile(PELMRS_UNIT_IN);
    ASSERT_NE(unit.find("Type=simple"), std::string::npos);
    ASSERT_NE(unit.find("RestartPreventExitStatus=104 105 106 107 108 109"), std::string::npos);
    // The unit as installed, naming the built program.
    std::string bindir = fs::path(PELMRS_PATH).parent_path().string();
    size_t at = unit.find("@CMAKE_INSTALL_FULL_BINDIR@");
    ASSERT_NE(at, std::string::npos);
    unit.replace(at, std::strlen("@CMAKE_INSTALL_FULL_BINDIR@"), bindir);
    fs::path dir = Path("units");
    fs::create_directories(dir);
    {
        std::ofstream(dir / "pelmrs.service") << unit;
    }
    std::string output;
    int rc = RunTool({"systemd-analyze", "verify", (dir / "pelmrs.service").string()}, &output);
    EXPECT_EQ(rc, 0) << output;
}

// A stop during a held report save ends after one statement's lock wait at
// most: the unit lets it run well past that before systemd kills the
// server (which would leave the save's database work half done).
TEST_F(PelmrsProcessTest, UnitStopTimeOutIsWellAboveTheSaveLockWait)
{
    std::string unit = ReadFile(PELMRS_UNIT_IN);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(unit, found, std::regex("\nTimeoutStopSec=([0-9]+)\n"))) << unit;
    const unsigned long seconds = std::stoul(found[1].str());
    EXPECT_GE(seconds, 3ul * SCA_SQL_LOCK_WAIT_MS / 1000) << unit;
    EXPECT_EQ(unit.find("TimeoutStopSec=", found.position(0) + found.length(0)), std::string::npos)
        << "the unit sets the stop time-out twice";
}

} // namespace
} // namespace pelmr_test
