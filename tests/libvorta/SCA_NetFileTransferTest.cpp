/*
 * Runs file uploads and downloads over loopback between a client and a test server in this
 * process, then judges them by what is left on disk on both sides. The fixture builds a sandbox
 * with one directory for the server and one for the client, and connects without logging in, so a
 * test chooses when to log in. Directory listings are compared as whole sets, so a leftover
 * partial file fails a test just as a missing one does. Round trips and refusals also send a
 * further request, because the connection must outlive the transfer.
 */
#include "NetTestServer.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pelmr_test::NetTestServer;
using pelmr_test::WaitFor;

constexpr SCA_ULONG kChunk = 64 * 1024;

// The same seed gives the same bytes on every run, so a failing size can be repeated.
std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// A server whose transfer root is "srv" in the sandbox, and a logged-in client.
class NetFiles : public pelmr_test::Sandbox {
protected:
    // The limits are set before the server and the connection exist, so both start under them.
    // Port 0 lets the system pick a free port, which GetPort then tells. A failed ASSERT here
    // skips the test body, but TearDown still runs.
    void SetUp() override
    {
        Sandbox::SetUp();
        SCA_NetLimits limits;
        limits.fileChunkBytes = kChunk;
        limits.stallTimeoutMs = 500;
        SCA_SetNetLimits(limits);
        fs::create_directories(Path("srv"));
        fs::create_directories(Path("local"));
        SCA_ULONG error = 0;
        m_server = std::make_unique<NetTestServer>(0, &error);
        ASSERT_EQ(m_server->GetStatus(), 1u);
        m_server->filesRoot = Path("srv").string();
        ASSERT_TRUE(m_client.Connect("127.0.0.1", m_server->GetPort(), 5000, &error)) << error;
    }
    // The limits are set by a free function, not on the server, so they are put back here or they
    // would reach later tests. Client and server go before the sandbox whose files they use.
    void TearDown() override
    {
        m_client.Close();
        m_server.reset();
        SCA_ResetNetLimits();
        Sandbox::TearDown();
    }
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes
    // on.
    void Login()
    {
        SCA_NetMessage reply;
        ASSERT_TRUE(pelmr_test::CallNamed(&m_client, "Login", &reply));
    }
    // Every name in a directory (links and specials included).
    static std::set<std::string> Names(const fs::path& dir)
    {
        // directory_iterator gives entries in no fixed order; a set makes the comparison
        // independent of it.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }

    std::unique_ptr<NetTestServer> m_server;
    SCA_NetTransport m_client;
};

class NetFilesRoundTrip : public NetFiles, public testing::WithParamInterface<std::size_t> {};

TEST_P(NetFilesRoundTrip, BytesArriveIdenticalBothWays)
{
    Login();
    std::string content = RandomBytes(GetParam(), static_cast<unsigned>(GetParam()));
    fs::path up = WriteFile("local/up.bin", content);
    SCA_ULONG error = 0;
    ASSERT_TRUE(m_client.UploadFile(up.c_str(), (Path("srv") / "report.pdr").c_str(), 1, &error, nullptr)) << error;
    EXPECT_EQ(ReadFile(Path("srv/report.pdr")), content);
    EXPECT_EQ(Names(Path("srv")), std::set<std::string>{"report.pdr"});

    // A bare name means the same file; the download replaces the local one.
    fs::path down = WriteFile("local/down.bin", "old content");
    ASSERT_TRUE(m_client.DownloadFile("report.pdr", down.c_str(), 1, &error, nullptr)) << error;
    EXPECT_EQ(ReadFile(down), content);
    EXPECT_EQ(Names(Path("local")), (std::set<std::string>{"down.bin", "up.bin"}));
    // The connection goes on serving requests.
    SCA_NetMessage reply;
    EXPECT_TRUE(pelmr_test::CallNamed(&m_client, "Echo", &reply));
}

// Counted in chunks of 65536 bytes: none, a part of one, exactly one, one and a byte, and 80 with
// 3 bytes over.
INSTANTIATE_TEST_SUITE_P(Sizes, NetFilesRoundTrip,
                         testing::Values(std::size_t(0), std::size_t(1), std::size_t(kChunk), std::size_t(kChunk + 1),
                                         std::size_t(5 * 1024 * 1024 + 3)),
                         [](const testing::TestParamInfo<std::size_t>& i) {
                             return "Bytes" + std::to_string(i.param);
                         });

struct Refusal {
    const char* name;
    bool login;
    bool upload;
    const char* serverPath; // relative to srv when it starts with '@'
};

class NetFilesRefused : public NetFiles, public testing::WithParamInterface<Refusal> {};

TEST_P(NetFilesRefused, NothingChanges)
{
    const Refusal& c = GetParam();
    WriteFile("srv/a.txt", "server copy");
    WriteFile("outside/secret.txt", "outside");
    fs::create_symlink(Path("outside/secret.txt"), Path("srv/link"));
    // Nothing opens this fifo for writing, so a plain blocking open for reading would wait without
    // end.
    ASSERT_EQ(mkfifo(Path("srv/fifo").c_str(), 0600), 0);
    fs::create_directories(Path("srv/dir"));
    // The case is picked by its name, so renaming it in the table would leave the root set and the
    // download of a.txt allowed.
    if (std::string(c.name) == "HookSaysNo")
        m_server->filesRoot.clear();
    if (c.login)
        Login();
    std::string serverPath = c.serverPath;
    // "@../x" becomes <sandbox>/srv/../x, which begins with the root's own path yet leads out of
    // it; "../x" without the mark is sent as it stands.
    if (serverPath[0] == '@')
        serverPath = (Path("srv") / serverPath.substr(1)).string();
    // Taken once all the entries are made. It holds names only, so contents are checked separately
    // below.
    std::set<std::string> before = Names(Path("srv"));
    fs::path local = WriteFile("local/mine.txt", "local copy");
    SCA_ULONG error = 0;
    if (c.upload)
        EXPECT_FALSE(m_client.UploadFile(local.c_str(), serverPath.c_str(), 1, &error, nullptr));
    else
        EXPECT_FALSE(m_client.DownloadFile(serverPath.c_str(), local.c_str(), 1, &error, nullptr));
    EXPECT_NE(error, 0u);
    EXPECT_EQ(Names(Path("srv")), before);
    EXPECT_EQ(ReadFile(Path("srv/a.txt")), "server copy");
    EXPECT_EQ(ReadFile(Path("outside/secret.txt")), "outside");
    EXPECT_EQ(ReadFile(local), "local copy");
    EXPECT_EQ(Names(Path("local")), std::set<std::string>{"mine.txt"});
    // The refusal ends the transfer, not the connection.
    SCA_NetMessage reply;
    EXPECT_TRUE(pelmr_test::CallNamed(&m_client, "Echo", &reply));
}

// ExistingFile shows that an upload does not replace a server file, whereas a download does
// replace the local one.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetFilesRefused,
    testing::Values(Refusal{"DownloadBeforeLogin", false, false, "@a.txt"},
                    Refusal{"UploadBeforeLogin", false, true, "@new.txt"},
                    Refusal{"EtcPasswd", true, false, "/etc/passwd"},
                    Refusal{"UploadOverEtcPasswd", true, true, "/etc/passwd"}, Refusal{"DotDot", true, false, "../x"},
                    Refusal{"DotDotInsideRoot", true, true, "@../x"}, Refusal{"LinkPointingOut", true, false, "@link"},
                    Refusal{"UploadThroughLink", true, true, "@link"}, Refusal{"Fifo", true, false, "@fifo"},
                    Refusal{"Directory", true, false, "@dir"}, Refusal{"ExistingFile", true, true, "@a.txt"},
                    Refusal{"Missing", true, false, "@none.txt"}, Refusal{"HookSaysNo", true, false, "@a.txt"}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST_F(NetFiles, AClientKilledMidUploadLeavesNothing)
{
    SCA_USHORT port = m_server->GetPort();
    // fork copies unwritten stdio buffers; emptying them first keeps the child from printing them
    // again.
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit, so the fixture objects it copied from the parent are not torn
    // down in it.
    if (child == 0) {
        // Offers 10 MiB, sends two chunks, then waits to be killed.
        SCA_NetTransport t;
        SCA_ULONG error = 0;
        SCA_NetMessage request, reply;
        request.Init("Login");
        if (!t.Connect("127.0.0.1", port, 5000, &error) || !pelmr_test::Call(&t, &request, &reply, &error))
            _exit(2);
        std::string put;
        // The size comes first, then the name. 10485760 bytes are offered and only 131072 sent, so
        // the upload is still open at the kill.
        SCA_NetPutU64(&put, 10u << 20);
        SCA_NetPutText(&put, "big.pdr");
        SCA_NetFrame ack;
        if (!t.GetLink()->WriteFrame(SCA_NET_FILE_PUT, 0, put.data(), put.size(), 5000, &error) ||
            !t.GetLink()->ReadFrame(&ack, 5000, 5000, 64, &error))
            _exit(3);
        std::string chunk(kChunk, 'x');
        for (int i = 0; i < 2; ++i)
            t.GetLink()->WriteFrame(SCA_NET_FILE_DATA, 0, chunk.data(), chunk.size(), 5000, &error);
        write(STDOUT_FILENO, "", 0);
        pause();
        _exit(0);
    }
    // The fixture's own client is one agent and the child the second. The count tells only that
    // the child connected, so the sleep gives its login and chunks time to arrive.
    ASSERT_TRUE(WaitFor([&] { return m_server->GetAgentCount() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Back to one agent means the server has dropped the child's connection; only then is the
    // directory looked at.
    ASSERT_TRUE(WaitFor([&] { return m_server->GetAgentCount() == 1; }));
    EXPECT_TRUE(Names(Path("srv")).empty());
}

TEST_F(NetFiles, AFullFileSystemLeavesNoPartialFile)
{
    fs::path tiny = Path("tiny");
    fs::create_directories(tiny);
    // Mounting needs privileges, so without them the test is skipped rather than failed. The 1 MiB
    // file is four times what this file system holds.
    if (mount("tmpfs", tiny.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    m_server->filesRoot = tiny.string();
    Login();
    fs::path big = WriteFile("local/big.bin", RandomBytes(1 << 20, 3));
    SCA_ULONG error = 0;
    EXPECT_FALSE(m_client.UploadFile(big.c_str(), "big.bin", 1, &error, nullptr));
    EXPECT_EQ(error, static_cast<SCA_ULONG>(ENOSPC));
    EXPECT_TRUE(Names(tiny).empty());
    // Space is given back, and the connection still carries a file that fits.
    fs::path small = WriteFile("local/small.bin", "fits");
    EXPECT_TRUE(m_client.UploadFile(small.c_str(), "small.bin", 1, &error, nullptr)) << error;
    EXPECT_EQ(ReadFile(tiny / "small.bin"), "fits");
    // A detaching unmount works even while something in it is still open. The checks above are
    // EXPECTs, so a failed one does not skip this.
    umount2(tiny.c_str(), MNT_DETACH);
}

// The stop races with the download, so either outcome is accepted: a complete new file or the
// untouched old one, but no mixture and no extra file.
TEST_F(NetFiles, ADownloadCutShortLeavesTheLocalFileAlone)
{
    Login();
    WriteFile("srv/report.pdr", RandomBytes(4 * kChunk, 9));
    fs::path local = WriteFile("local/report.pdr", "previous download");
    // The server goes away mid-transfer.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_server->StopAll();
    });
    SCA_ULONG error = 0;
    int ok = m_client.DownloadFile("report.pdr", local.c_str(), 1, &error, nullptr);
    // Joined before the checks, since the thread uses m_server and destroying a joinable
    // std::thread ends the program.
    stopper.join();
    if (ok) {
        EXPECT_EQ(ReadFile(local), ReadFile(Path("srv/report.pdr")));
    } else {
        EXPECT_EQ(ReadFile(local), "previous download");
    }
    EXPECT_EQ(Names(Path("local")), std::set<std::string>{"report.pdr"});
}

} // namespace
