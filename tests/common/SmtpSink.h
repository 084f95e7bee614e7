// An SMTP sink on 127.0.0.1 for the mail tests: tests/tools/smtp_sink.py
// (aiosmtpd under /usr/bin/python3) started with an argument list, its port
// read from its first line, stopped with the object. Every message it takes
// lands in OUT/msg-N/ (see the script for the files).
//
// Arguments: "--out DIR", "--tls none|starttls|implicit" with "--certs DIR",
// "--require-starttls", "--auth USER:PASS", "--silent" (accepts and never
// answers). SmtpTestCerts() makes the test authority and the server's
// certificate once per test program.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelmr_test {

class SmtpSink {
public:
    explicit SmtpSink(std::vector<std::string> args)
    {
        static const char* const kPython = "/usr/bin/python3";
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        args.insert(args.begin(), {kPython, PELMR_TESTS_DIR "/tools/smtp_sink.py"});
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, kPython, &fa, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_pid > 0 && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            char c[64];
            ssize_t n = read(out[0], c, sizeof(c));
            if (n <= 0)
                break;
            line.append(c, static_cast<size_t>(n));
        }
        close(out[0]);
        if (line.rfind("PORT ", 0) == 0)
            m_port = static_cast<unsigned>(std::stoul(line.substr(5)));
    }
    ~SmtpSink()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    unsigned Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    unsigned m_port = 0;
};

// The directory holding ca.pem (the test authority), server.pem and
// server.key, made once per test program.
inline std::string SmtpTestCerts()
{
    static std::string dir;
    if (dir.empty()) {
        dir = (std::filesystem::temp_directory_path() / ("pelmr-smtp-certs-" + std::to_string(getpid()))).string();
        SmtpSink make({"--make-certs", dir});
        EXPECT_TRUE(std::filesystem::exists(dir + "/ca.pem")) << "the test authority could not be made";
    }
    return dir;
}

inline std::string SmtpReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits until the sink has written message n under out.
inline bool SmtpWaitMessage(const std::filesystem::path& out, int n, int timeoutMs = 60000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::filesystem::path dir = out / ("msg-" + std::to_string(n));
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(dir))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::filesystem::exists(dir);
}

} // namespace pelmr_test
