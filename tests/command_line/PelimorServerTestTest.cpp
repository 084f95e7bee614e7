// End-to-end tests of "pelimor -server_test": the refusals before any
// connection, a server that is not there, and (when the server program is
// built) the whole self-test against a real "pelmrs -console" on 127.0.0.1
// in its own data root.
#include "PelimorFixture.h"
#include "SCA_PelimorInterface.h"
#include "SPP_Config.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

// A loopback port nobody listens on now.
unsigned short FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

[[maybe_unused]] bool Accepts(unsigned short port)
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

class PelimorServerTest : public pelmr_test::PelimorFixture {
protected:
    void TearDown() override
    {
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            int status = 0;
            waitpid(m_server, &status, 0);
        }
        PelimorFixture::TearDown();
    }

    // A set of three among other files: a server search that finds no
    // duplicate keeps no report to fetch.
    std::string MakeTree()
    {
        WriteFile("tree & co/a/one.txt", std::string(4000, 'o'));
        WriteFile("tree & co/b/one.txt", std::string(4000, 'o'));
        WriteFile("tree & co/b/two <copy>.txt", std::string(4000, 'o'));
        WriteFile("tree & co/a/other.txt", "other\n");
        WriteFile("tree & co/a/empty", "");
        return Path("tree & co").string();
    }

#ifdef PELMRS_PATH
    // Starts "pelmrs -console" in its own data root, listening on port; waits
    // until the port accepts.
    void StartServer(unsigned short port)
    {
        std::string root = Path("server-home").string();
        fs::create_directories(root);
        {
            // The server's product configuration names the port.
            std::string old = std::getenv("PELMR_HOME") ? std::getenv("PELMR_HOME") : "";
            setenv("PELMR_HOME", root.c_str(), 1);
            SPP_Config config;
            ASSERT_TRUE(config.Init("pelmr", nullptr));
            ASSERT_TRUE(config.LoadConfig(nullptr));
            config.SetControlPort(port);
            ASSERT_TRUE(config.SaveConfig(nullptr));
            setenv("PELMR_HOME", old.c_str(), 1);
        }
        std::string log = Path("server.out").string();
        m_server = fork();
        if (m_server == 0) {
            setenv("PELMR_HOME", root.c_str(), 1);
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            execl(PELMRS_PATH, PELMRS_PATH, "-console", static_cast<char*>(nullptr));
            _exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!Accepts(port)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << ReadFile(log);
            int status = 0;
            ASSERT_EQ(waitpid(m_server, &status, WNOHANG), 0) << "pelmrs ended: " << ReadFile(log);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
#endif

    pid_t m_server = -1;
};

TEST_F(PelimorServerTest, RefusesMissingDirectoriesBeforeConnecting)
{
    unsigned short port = FreePort();
    RunResult r = Pelimor({"-server_test", "/nonexistent-pelmr-dir", "-port", std::to_string(port)});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "/nonexistent-pelmr-dir - Test directory does not exist.\n")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Cannot connect")) << r.out;

    r = Pelimor({"-server_test"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Test directory is missing.\n")) << r.out;
}

TEST_F(PelimorServerTest, NoServerIsCannotConnectBeforeAnyStep)
{
    std::string tree = MakeTree();
    unsigned short port = FreePort();
    RunResult r = Pelimor({"-server_test", tree, "-host", "127.0.0.1", "-port", std::to_string(port)});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nCannot connect to Pelimor Server @ 127.0.0.1:" + std::to_string(port) + "\n"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "Test Dir Scout")) << r.out;
}

TEST_F(PelimorServerTest, PassesAgainstServerAndStopsAtLeftOverTestCommand)
{
#ifndef PELMRS_PATH
    GTEST_SKIP() << "the server program pelmrs is not built in this tree";
#else
    if (access(PELMRS_PATH, X_OK) != 0)
        GTEST_SKIP() << "the server program pelmrs is not built: " << PELMRS_PATH;
    std::string tree = MakeTree();
    unsigned short port = FreePort();
    StartServer(port);
    std::vector<std::string> args = {"-server_test", tree, "-host", "127.0.0.1", "-port", std::to_string(port)};
    RunResult r = Pelimor(args);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "003 Test Duplicates 1                            ... Ok --> Validated Sets: 1, "
                                "Validated Files: 3\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "016 Test XML Summary ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "017 Test XML Compact ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "028 Test SQL Database                            ... Ok --> SQL Database Test "
                                "Disabled\n"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "SHA512")) << r.out;

    // A test command left on the server stops the first server search.
    {
        SCA_PelimorInterface client;
        SCA_ULONG error = 0;
        ASSERT_TRUE(client.Connect("127.0.0.1", port, 5000, &error)) << error;
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        ASSERT_TRUE(client.Login("admin", "vetro", &status, &userId, &permissions));
        SCA_ULONG id = 0;
        ASSERT_TRUE(client.AddCommand("Pelimor Test Command", &id));
    }
    r = Pelimor(args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "003 Test Duplicates 1                            ... ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Pelimor Test Command - test command already exists")) << r.out;
    EXPECT_FALSE(Contains(r.out, "004 Test Duplicates 2")) << r.out;
#endif
}

} // namespace
