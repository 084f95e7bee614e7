// The real pelmrs program in a test's data root: started with an argument
// list, its standard output collected in a file of the sandbox, waited for
// with generous limits.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LoopbackPort.h"
#include "TestRegex.h"
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace pelmr_test {

// Limits of the waits: the machine may be loaded, so they are wide; a test
// that passes never waits them out.
constexpr std::chrono::seconds kStartLimit{60};
constexpr std::chrono::seconds kStopLimit{30};

class ServerProcess {
public:
    // stdinFd: the child's standard input (-1: /dev/null). beforeExec runs in
    // the child just before the program replaces it (its output already
    // redirected), e.g. to drop a capability; it may end the child with
    // _exit when it fails. env: "NAME=value" entries that replace or add to
    // this process's environment in the child (a test whose own threads read
    // the environment gives the server its data root this way, never by
    // setenv).
    ServerProcess(const std::filesystem::path& outFile, const std::vector<std::string>& args, int stdinFd,
                  const std::vector<std::string>& env)
        : ServerProcess(outFile, args, stdinFd, std::function<void()>(), env)
    {
    }

    ServerProcess(const std::filesystem::path& outFile, const std::vector<std::string>& args, int stdinFd = -1,
                  const std::function<void()>& beforeExec = {}, const std::vector<std::string>& env = {})
        : m_outFile(outFile)
    {
        // Built before fork: the child only execs.
        std::vector<std::string> envText;
        for (char** e = environ; e && *e; ++e) {
            std::string entry(*e);
            bool replaced = false;
            for (const std::string& mine : env)
                replaced = replaced || entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
            if (!replaced)
                envText.push_back(entry);
        }
        envText.insert(envText.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (std::string& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = PELMRS_PATH;
        std::vector<std::string> argText{path};
        argText.insert(argText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argText)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Emptied before the fork: a server started again over the same
        // output file must not be taken as started on the last run's text.
        int emptied = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (emptied >= 0)
            close(emptied);
        pid_t pid = fork();
        if (pid == 0) {
            int in = stdinFd >= 0 ? stdinFd : open("/dev/null", O_RDONLY);
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0)
                _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            // The test runner may block signals; the server sets its own mask.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            if (beforeExec)
                beforeExec();
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        m_pid = pid;
    }

    ~ServerProcess()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    std::string Output() const
    {
        std::ifstream in(m_outFile, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Whether this server's own web interface listens on the port: another
    // server holding the port would answer a test in its place.
    bool WebStartedOn(int port) const
    {
        return Output().find("Web server started on port - " + std::to_string(port) + " (") != std::string::npos;
    }

    // True once the output holds the text; false when the limit passed or the
    // process ended first.
    bool WaitForText(const std::string& text, std::chrono::seconds limit = kStartLimit)
    {
        return WaitForOutput([&](const std::string& out) { return out.find(text) != std::string::npos; }, limit);
    }

    // True once seen(output) holds; false when the limit passed or the
    // process ended first.
    bool WaitForOutput(const std::function<bool(const std::string& output)>& seen,
                       std::chrono::seconds limit = kStartLimit)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (seen(Output()))
                return true;
            if (HasExited())
                return seen(Output());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The exit code, or -1 when it did not exit within the limit (or died by
    // a signal).
    int WaitExit(std::chrono::seconds limit = kStopLimit)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!HasExited()) {
            if (std::chrono::steady_clock::now() >= end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return WIFEXITED(m_waitStatus) ? WEXITSTATUS(m_waitStatus) : -1;
    }

    // SIGTERM, then the exit code as WaitExit gives it.
    int Stop(std::chrono::seconds limit = kStopLimit)
    {
        if (m_pid <= 0 || HasExited())
            return WIFEXITED(m_waitStatus) ? WEXITSTATUS(m_waitStatus) : -1;
        kill(m_pid, SIGTERM);
        return WaitExit(limit);
    }

    bool HasExited()
    {
        if (m_exited)
            return true;
        if (waitpid(m_pid, &m_waitStatus, WNOHANG) == m_pid)
            m_exited = true;
        return m_exited;
    }

    // The port of the "Started on - host:port" line, 0 before it.
    int StartedPort() const
    {
        std::smatch m;
        std::string out = Output();
        static const std::regex line("Pelimor Server v18\\.4\\.12 Started on - [^:\\n]+:([0-9]+)");
        return std::regex_search(out, m, line) ? std::stoi(m[1]) : 0;
    }

    // The port of the last "Web server started on port - N" line: where the
    // web interface listens since its last start (-web_access_port 0 lets the
    // kernel choose). 0 before one.
    int WebPort() const
    {
        std::string out = Output();
        static const std::regex line("Web server started on port - ([0-9]+) \\(");
        int port = 0;
        for (std::sregex_iterator m(out.begin(), out.end(), line), end; m != end; ++m)
            port = std::stoi((*m)[1]);
        return port;
    }

private:
    std::filesystem::path m_outFile;
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_waitStatus = 0;
};

// 1 when a TCP connection to 127.0.0.1:port is accepted.
inline bool PortAnswers(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    close(fd);
    return ok;
}

// Waits until the port answers (want true) or refuses (want false).
inline bool WaitForPort(int port, bool want, std::chrono::seconds limit = kStartLimit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (PortAnswers(port) == want)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A port that was free a moment ago (see LoopbackPort.h).
inline int FreePort()
{
    return FreeLoopbackPort();
}

} // namespace pelmr_test
