// Fixture of the end-to-end tests of pelimor's server commands: a real
// "pelmrs -console" on a free port of 127.0.0.1 in its own data root
// (sandbox/server-home), pelimor run with its own data root (sandbox/home),
// the server stopped with SIGTERM (then SIGKILL) however the test ends.
#pragma once

#include "LoopbackPort.h"
#include "PelimorFixture.h"
#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Skips a test of a fixture that needs the server program when it is not built.
#ifdef PELMRS_PATH
#define REQUIRE_SERVER()                                                                                               \
    do {                                                                                                               \
        if (!ServerBuilt())                                                                                            \
            GTEST_SKIP() << "the server program pelmrs is not built: " << PELMRS_PATH;                                 \
    } while (0)
#else
#define REQUIRE_SERVER() GTEST_SKIP() << "the server program pelmrs is not built in this tree"
#endif

namespace pelmr_test {

// True when a server accepts on 127.0.0.1:port.
inline bool LoopbackAccepts(unsigned short port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

class PelimorServerFixture : public PelimorFixture {
protected:
    void SetUp() override
    {
        PelimorFixture::SetUp();
        m_port = FreeLoopbackPort();
    }

    void TearDown() override
    {
        if (HasFailure())
            DescribeServer();
        StopServer();
        PelimorFixture::TearDown();
    }

    // True when the server program is built beside the tests; a test that
    // needs it skips otherwise.
    static bool ServerBuilt()
    {
#ifdef PELMRS_PATH
        return access(PELMRS_PATH, X_OK) == 0;
#else
        return false;
#endif
    }

    std::string ServerHome() const
    {
        return Path("server-home").string();
    }

    // Runs edit on the server's product configuration (its control port
    // already set) before the start.
    void EditServerConfig(const std::function<void(SPP_Config&)>& edit)
    {
        m_editConfig = edit;
    }
    // Runs edit on the server's user configuration before the start.
    void EditServerUserConfig(const std::function<void(SCA_DupConfigUser&)>& edit)
    {
        m_editUser = edit;
    }
    // The server started next reads only what its user may read, even as
    // root (it runs without the capabilities that override permissions).
    void BindServerToPermissions()
    {
        m_boundByPermissions = true;
    }

    // Starts "pelmrs -console" in its data root, listening on Port(); waits
    // until the port accepts.
    void StartServer()
    {
        bool firstTry = true;
        auto startOn = [&](int port) {
            m_port = static_cast<unsigned short>(port);
            bool portTaken = false;
            StartServerOnce(firstTry, portTaken);
            firstTry = false;
            return portTaken;
        };
        if (!m_portKept) {
            // A port free when drawn can still be taken before the server
            // binds it; the server then ends at once saying so, and starts
            // again on another port.
            StartOnDrawnPort(startOn, m_port);
            m_portKept = true;
            return;
        }
        // Started again: on its port, where pelimor pinned its certificate.
        EXPECT_FALSE(startOn(m_port)) << "port " << m_port << " taken: " << ServerOutput();
    }

private:
    // The test's edits are made on the first try only; a later try moves
    // the server to its new port and changes nothing else.
    void StartServerOnce(bool firstTry, bool& portTaken)
    {
#ifndef PELMRS_PATH
        (void)firstTry;
        (void)portTaken;
        FAIL() << "the server program is not built";
#else
        std::string root = ServerHome();
        fs::create_directories(root);
        {
            ServerHomeScope scope(root);
            SPP_Config config;
            ASSERT_TRUE(config.Init("pelmr", nullptr));
            ASSERT_TRUE(config.LoadConfig(nullptr));
            config.SetControlPort(m_port);
            if (m_editConfig && firstTry)
                m_editConfig(config);
            ASSERT_TRUE(config.SaveConfig(nullptr));
            if (m_editUser && firstTry) {
                SCA_DupConfigUser user(&config, nullptr);
                ASSERT_TRUE(user.Init(&config, nullptr));
                ASSERT_TRUE(user.LoadOrCreateConfig(&config));
                m_editUser(user);
                ASSERT_TRUE(user.SaveConfig(nullptr));
            }
        }
        std::string log = Path("server.out").string();
        // Everything the child needs is made before the fork: a child of a
        // threaded test that allocates or takes the environment's lock can
        // block for ever on a lock another thread held.
        std::vector<std::string> envText{"PELMR_HOME=" + root};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "PELMR_HOME=", 11) != 0)
                envText.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char* const argv[] = {const_cast<char*>(PELMRS_PATH), const_cast<char*>("-console"), nullptr};
        m_server = fork();
        if (m_server == 0) {
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            if (m_boundByPermissions && geteuid() == 0 &&
                (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                 prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
                _exit(125);
            execve(PELMRS_PATH, argv, envp.data());
            _exit(127);
        }
        // The port is ours once our server says it listens there: another
        // test's server that drew the same port accepts on it too, and
        // ours then ends saying the address is in use.
        const std::string listening = "listening on port " + std::to_string(m_port) + "\n";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (ReadFile(log).find(listening) == std::string::npos || !LoopbackAccepts(m_port)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << ReadFile(log);
            int status = 0;
            if (waitpid(m_server, &status, WNOHANG) != 0) {
                m_server = -1;
                std::string said = ReadFile(log);
                portTaken = SaysPortTaken(said, m_port);
                ASSERT_TRUE(portTaken) << "pelmrs ended: " << said;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
#endif
    }

    // After a failure: whether the server still runs (or how it ended) and
    // the end of what it printed, so that a failed run tells why.
    void DescribeServer()
    {
        if (m_server <= 0)
            return;
        int status = 0;
        pid_t ended = waitpid(m_server, &status, WNOHANG);
        std::string state = "still running";
        if (ended == m_server) {
            m_server = -1;
            state = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                        : "ended with code " + std::to_string(WEXITSTATUS(status));
        }
        std::string said = ReadFile(Path("server.out"));
        if (said.size() > 8192)
            said = "..." + said.substr(said.size() - 8192);
        std::printf("pelmrs %s; its output:\n%s\n", state.c_str(), said.c_str());
        if (m_server <= 0)
            return;
        // A server that runs but no longer answers: where its threads wait.
        std::string command = "timeout 60 gdb -q -batch -p " + std::to_string(m_server) +
                              " -ex 'thread apply all bt 30' 2>&1 | grep -E '^(Thread|#)' | head -c 60000";
        if (FILE* gdb = popen(command.c_str(), "r")) {
            char line[1024];
            while (std::fgets(line, sizeof(line), gdb))
                std::fputs(line, stdout);
            pclose(gdb);
        }
    }

protected:
    void StopServer()
    {
        if (m_server <= 0)
            return;
        kill(m_server, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (waitpid(m_server, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_server, SIGKILL);
                waitpid(m_server, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_server = -1;
    }

    // The server's user configuration as it stored it (the server stopped).
    void ReadServerUserConfig(const std::function<void(SCA_DupConfigUser&)>& read)
    {
        ServerHomeScope scope(ServerHome());
        UseUserConfig(read, false);
    }

    std::string ServerOutput() const
    {
        return ReadFile(Path("server.out"));
    }
    unsigned short Port() const
    {
        return m_port;
    }

    // pelimor with the arguments, then "-host 127.0.0.1 -port <port>".
    RunResult Server(std::vector<std::string> args)
    {
        args.insert(args.end(), {"-host", "127.0.0.1", "-port", std::to_string(m_port)});
        return Pelimor(args);
    }

    // pelimor on a terminal (its stdin, stdout and stderr a pseudo-terminal):
    // feed is typed once the output holds waitFor (at once when empty). What
    // the terminal showed and the exit code; past limitSeconds the program is
    // killed and the code is -1.
    RunResult PelimorOnTerminal(const std::vector<std::string>& args, const std::string& waitFor,
                                const std::string& feed, int limitSeconds = 180)
    {
        RunResult r;
        ProgramExec exec = PrepareExec(PELIMOR_PATH, args);
        int master = -1;
        pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0)
            exec.Exec();
        if (pid < 0) {
            ADD_FAILURE() << "forkpty failed";
            return r;
        }
        bool fed = false;
        bool killed = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
        for (;;) {
            if (!fed && r.out.find(waitFor) != std::string::npos) {
                ssize_t written = write(master, feed.data(), feed.size());
                EXPECT_EQ(written, static_cast<ssize_t>(feed.size()));
                fed = true;
            }
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buffer[4096];
                ssize_t n = read(master, buffer, sizeof(buffer));
                if (n <= 0)
                    break; // the terminal closed with the program
                r.out.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                killed = true;
                break;
            }
        }
        // The terminal closes a moment before the process has ended.
        int status = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                killed = true;
                break;
            }
            usleep(20000);
        }
        close(master);
        r.code = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    // PELMR_HOME names the server's data root while the scope lives.
    class ServerHomeScope {
    public:
        explicit ServerHomeScope(const std::string& root)
        {
            const char* old = std::getenv("PELMR_HOME");
            m_old = old ? old : "";
            setenv("PELMR_HOME", root.c_str(), 1);
        }
        ~ServerHomeScope() { setenv("PELMR_HOME", m_old.c_str(), 1); }

    private:
        std::string m_old;
    };

    unsigned short m_port = 0;
    bool m_portKept = false; // a server started on m_port: it stays there
    pid_t m_server = -1;
    std::function<void(SPP_Config&)> m_editConfig;
    std::function<void(SCA_DupConfigUser&)> m_editUser;
    bool m_boundByPermissions = false;
};

} // namespace pelmr_test
