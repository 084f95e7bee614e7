// The data root's key under the real programs. Names that hold the system's
// own markers (the sealed prefix, a whole value sealed under another key,
// the placeholder of a kept password, escape forms), given to commands,
// their folders, users, batch commands and jobs through the doors, never
// keep the server or pelimor from starting again. A key file taken away,
// replaced by another data root's key or damaged while the server runs is
// put back by its next save, the stop's too: the data root stays sealed
// under its one key, every password works after the next start. A data root
// sealed under two keys is refused with which key opens which file.
#include "PelimorFixture.h"
#include "SCA_BatchCommand.h"
#include "SCA_BatchCommandList.h"
#include "SCA_DataRootKey.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupSealedSecrets.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PeriodicJob.h"
#include "SCA_SecretBox.h"
#include "SPP_Config.h"

#include "../pelmrs/ServerProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#if defined(PELMRS_PATH)

// Named: the test programs are built in unity chunks, where an unnamed
// namespace is shared with the other files of the chunk.
namespace pelimor_key_file {

namespace fs = std::filesystem;

using pelmr_test::RunResult;
using pelmr_test::ServerProcess;

const unsigned char kStrangerKey[SCA_SECRET_KEY_SIZE] = {42, 42};

class KeyFileTest : public pelmr_test::PelimorFixture {
protected:
    void SetUp() override
    {
        PelimorFixture::SetUp();
        SCA_DataRootKey::Release();
        m_port = pelmr_test::FreePort();
    }
    void TearDown() override
    {
        m_server.reset();
        SCA_DataRootKey::Release();
        PelimorFixture::TearDown();
    }

    // The server's data root; pelimor as its client keeps its own (the
    // test's), as a client on another machine would.
    fs::path ServerRoot() const { return Path("server-home"); }

    // Starts pelmrs in its data root; true once it is up.
    bool Start()
    {
        fs::create_directories(ServerRoot());
        for (int attempt = 1;; ++attempt) {
            m_server = std::make_unique<ServerProcess>(
                Path("server.out"),
                std::vector<std::string>{"-console", "-control_port", std::to_string(m_port), "-web_access_port", "0"},
                -1, std::vector<std::string>{"PELMR_HOME=" + ServerRoot().string()});
            if (m_server->WaitForText("Pelimor Server Initialization Completed") && !m_server->HasExited())
                return true;
            if (attempt == 5 || !pelmr_test::SaysPortTaken(m_server->Output(), m_port))
                return false;
            m_port = pelmr_test::FreePort();
        }
    }
    // The plain stop (SIGTERM): its exit code.
    int Stop()
    {
        int code = m_server->Stop();
        m_output = m_server->Output();
        m_server.reset();
        return code;
    }

    RunResult Door(std::vector<std::string> args)
    {
        args.insert(args.end(), {"-host", "127.0.0.1", "-port", std::to_string(m_port)});
        return FinishProgram(StartProgram(PELIMOR_PATH, args), 120);
    }

    std::unique_ptr<SCA_PelimorInterface> Client()
    {
        auto client = std::make_unique<SCA_PelimorInterface>();
        SCA_ULONG error = 0, status = 0, userId = 0, rights = 0;
        EXPECT_TRUE(client->Connect("127.0.0.1", static_cast<SCA_USHORT>(m_port), 30000, &error)) << error;
        EXPECT_TRUE(client->Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &rights));
        EXPECT_EQ(status, 1u);
        return client;
    }

    fs::path KeyPath() const { return ServerRoot() / SCA_SECRET_KEY_FILE; }

    // PELMR_HOME names the server's data root while the scope lives (the
    // test's own threads are the only readers of the environment here).
    class ServerHome {
    public:
        explicit ServerHome(const fs::path& root)
        {
            const char* old = std::getenv("PELMR_HOME");
            m_old = old ? old : "";
            setenv("PELMR_HOME", root.c_str(), 1);
            SCA_DataRootKey::Release();
        }
        ~ServerHome()
        {
            setenv("PELMR_HOME", m_old.c_str(), 1);
            SCA_DataRootKey::Release();
        }

    private:
        std::string m_old;
    };

    // Whether one key opens every sealed value of the server's data root,
    // as a program starting on it finds them.
    std::string CheckAsAStartDoes() const
    {
        ServerHome home(ServerRoot());
        std::string problem;
        if (SCA_DupSealedSecrets::CheckDataRoot(&problem))
            problem.clear();
        return problem.empty() ? "opens" : problem;
    }

    int m_port = 0;
    std::unique_ptr<ServerProcess> m_server;
    std::string m_output;
};

// --- Names that hold the markers.

TEST_F(KeyFileTest, NamesHoldingTheMarkersNeverStopTheNextStart)
{
    // A whole sealed value of a key no data root here has: the strongest
    // name, one a search of the files' text could not open.
    SCA_SecretBox stranger;
    ASSERT_TRUE(stranger.SetKey(kStrangerKey, sizeof(kStrangerKey)));
    std::string sealedElsewhere;
    ASSERT_TRUE(stranger.Seal("not-a-password", &sealedElsewhere));
    const std::string body = sealedElsewhere.substr(sizeof(SCA_SECRET_PREFIX) - 1);
    struct Marker {
        const char* label;
        std::string name;
    };
    const std::vector<Marker> markers{{"the sealed prefix", "PMS1:Photos"},
                                      {"a whole sealed value", sealedElsewhere},
                                      {"the placeholder", "********"},
                                      {"a typed escape of the prefix", "\\x50MS1:" + body},
                                      {"the file's escape form", "F\\0" + sealedElsewhere}};
    ASSERT_TRUE(Start()) << m_server->Output();
    // A sealed password beside them, which the key file must open.
    RunResult r = Door({"-server_add_user", "-user_name", "bob", "-user_password", "Bob-s3cret"});
    ASSERT_EQ(r.code, 0) << r.out;
    auto client = Client();
    for (std::size_t i = 0; i < markers.size(); ++i) {
        SCOPED_TRACE(markers[i].label);
        const std::string name = markers[i].name;
        // Its folder holds the name too (a sealed value's '/' makes folders).
        const fs::path folder = Path("data/" + std::to_string(i) + "/PMS1:keep/" + name);
        fs::create_directories(folder);
        r = Door({"-server_add_command", name, folder.string()});
        ASSERT_EQ(r.code, 0) << r.out;
        ASSERT_TRUE(Contains(r.out, "added")) << r.out;
        r = Door({"-server_add_user", "-user_name", name, "-user_password", "Pw-" + std::to_string(i)});
        ASSERT_EQ(r.code, 0) << r.out;
        SCA_BatchCommand batch(name.c_str());
        SCA_BatchHost* host = nullptr;
        ASSERT_TRUE(batch.AddHost("localhost", &host));
        host->AddShare(folder.c_str());
        ASSERT_TRUE(client->AddBatchCommand(name.c_str(), &batch)) << m_server->Output();
        SCA_PeriodicJob job(name.c_str());
        job.SetEnabled(0);
        ASSERT_TRUE(client->AddPeriodicJob(name.c_str(), &job)) << m_server->Output();
    }
    client.reset();
    ASSERT_EQ(Stop(), 0) << m_output;
    // The names stand in the files as the doors stored them.
    for (const char* file : {"user.conf", "batch_commands.conf"})
        ASSERT_NE(ReadFile(ServerRoot() / file).find(body), std::string::npos) << file;

    ASSERT_TRUE(Start()) << m_server->Output();
    EXPECT_EQ(m_server->Output().find("cannot be opened"), std::string::npos) << m_server->Output();
    // bob's password still opens his login.
    r = Door({"-server_show_users", "-user", "bob", "-password", "Bob-s3cret"});
    EXPECT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(Stop(), 0) << m_output;
    // Every name came back: a command, a user, a job each, and the batches.
    {
        ServerHome home(ServerRoot());
        SPP_Config config;
        ASSERT_TRUE(config.Init("pelmr", nullptr));
        ASSERT_TRUE(config.LoadConfig(nullptr));
        SCA_DupConfigUser user(&config, nullptr);
        ASSERT_TRUE(user.Init(&config, nullptr));
        ASSERT_TRUE(user.LoadConfig(&config));
        EXPECT_EQ(user.GetCommandList()->Count(), markers.size());
        EXPECT_EQ(user.GetPeriodicJobs()->Count(), markers.size());
        EXPECT_GE(user.GetUserList()->Count(), markers.size() + 1);
        SCA_SppUser* bob = nullptr;
        ASSERT_TRUE(user.GetUserList()->GetUser("bob", &bob));
        EXPECT_TRUE(bob->CheckPassword("Bob-s3cret"));
        SCA_BatchCommandList batches;
        ASSERT_TRUE(batches.Load());
        EXPECT_EQ(batches.Count(), markers.size());
    }

    // pelimor on the server's data root reads it.
    {
        ServerHome home(ServerRoot());
        r = Pelimor({"-show_commands"});
    }
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(Contains(r.out, "cannot be opened")) << r.out;
    EXPECT_EQ(CheckAsAStartDoes(), "opens");
}

// A stop that changed nothing leaves user.conf's bytes as they were: its
// sealed passwords keep their sealed values.
TEST_F(KeyFileTest, AStopThatChangedNothingLeavesTheUserConfigurationAsItWas)
{
    ASSERT_TRUE(Start()) << m_server->Output();
    RunResult r = Door({"-server_add_user", "-user_name", "bob", "-user_password", "Bob-s3cret"});
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(Stop(), 0) << m_output;
    const std::string stored = ReadFile(ServerRoot() / "user.conf");
    ASSERT_NE(stored.find(SCA_SECRET_PREFIX), std::string::npos);

    ASSERT_TRUE(Start()) << m_server->Output();
    r = Door({"-server_show_users", "-user", "bob", "-password", "Bob-s3cret"});
    EXPECT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(Stop(), 0) << m_output;
    EXPECT_EQ(ReadFile(ServerRoot() / "user.conf"), stored);
}

// --- The key file under a running server.

struct KeyEvent {
    const char* name;
    std::function<void(const fs::path& key)> spoil;
    // What stands kept aside afterwards ("" for nothing).
    std::string keptAside;
    friend void PrintTo(const KeyEvent& e, std::ostream* os) { *os << e.name; }
};

struct KeyEventCase {
    KeyEvent event;
    // The save after it: a user added, or only the stop.
    bool addUser;
    friend void PrintTo(const KeyEventCase& c, std::ostream* os)
    {
        *os << c.event.name << (c.addUser ? ", then a user added" : ", then the stop");
    }
};

class KeyEventTest : public KeyFileTest, public testing::WithParamInterface<KeyEventCase> {};

TEST_P(KeyEventTest, NextSavePutsTheKeyBackAndEveryPasswordStillOpens)
{
    const KeyEventCase& c = GetParam();
    ASSERT_TRUE(Start()) << m_server->Output();
    RunResult r = Door({"-server_add_user", "-user_name", "bob", "-user_password", "Bob-s3cret"});
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string key = ReadFile(KeyPath());
    ASSERT_EQ(key.size(), SCA_SECRET_KEY_SIZE);
    ASSERT_EQ(CheckAsAStartDoes(), "opens");

    c.event.spoil(KeyPath());
    if (c.addUser) {
        r = Door({"-server_add_user", "-user_name", "carol", "-user_password", "Carol-s3cret"});
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(ReadFile(KeyPath()), key) << "the save did not put the key back";
    }
    ASSERT_EQ(Stop(), 0) << m_output;
    EXPECT_TRUE(Contains(m_output, "the key file " + KeyPath().string())) << m_output;
    EXPECT_EQ(ReadFile(KeyPath()), key);
    if (c.event.keptAside.empty()) {
        EXPECT_FALSE(fs::exists(ServerRoot() / "secret.key.bad"));
    } else {
        EXPECT_EQ(ReadFile(ServerRoot() / "secret.key.bad"), c.event.keptAside);
    }
    // One key opens the product and the user configuration alike.
    EXPECT_EQ(CheckAsAStartDoes(), "opens");

    ASSERT_TRUE(Start()) << m_server->Output();
    r = Door({"-server_show_users", "-user", "bob", "-password", "Bob-s3cret"});
    EXPECT_EQ(r.code, 0) << r.out;
    if (c.addUser) {
        r = Door({"-server_show_users", "-user", "carol", "-password", "Carol-s3cret"});
        EXPECT_EQ(r.code, 0) << r.out;
    }
    ASSERT_EQ(Stop(), 0) << m_output;
}

const KeyEvent kAway{"TakenAway", [](const fs::path& key) { fs::remove(key); }, ""};
const KeyEvent kOther{"AnotherDataRootsKey",
                      [](const fs::path& key) {
                          fs::remove(key);
                          std::ofstream(key, std::ios::binary)
                              << std::string(reinterpret_cast<const char*>(kStrangerKey), SCA_SECRET_KEY_SIZE);
                      },
                      std::string(reinterpret_cast<const char*>(kStrangerKey), SCA_SECRET_KEY_SIZE)};
const KeyEvent kDamaged{
    "Damaged", [](const fs::path& key) { std::ofstream(key, std::ios::binary | std::ios::trunc) << "damaged"; },
    "damaged"};

INSTANTIATE_TEST_SUITE_P(Events, KeyEventTest,
                         testing::Values(KeyEventCase{kAway, true}, KeyEventCase{kAway, false},
                                         KeyEventCase{kOther, true}, KeyEventCase{kOther, false},
                                         KeyEventCase{kDamaged, true}, KeyEventCase{kDamaged, false}),
                         [](const testing::TestParamInfo<KeyEventCase>& info) {
                             return std::string(info.param.event.name) +
                                    (info.param.addUser ? "ThenAUserAdded" : "ThenTheStop");
                         });

// A data root sealed under two keys (as a save that made a new key left
// it): the start is refused, and says which key opens which file.
TEST_F(KeyFileTest, ADataRootSealedUnderTwoKeysIsRefusedNamingWhichKeyOpensWhichFile)
{
    fs::create_directories(ServerRoot());
    {
        ServerHome home(ServerRoot());
        SPP_Config config;
        ASSERT_TRUE(config.Init("pelmr", nullptr));
        ASSERT_TRUE(config.LoadConfig(nullptr));
        config.SetControlPort(static_cast<SCA_USHORT>(m_port));
        ASSERT_TRUE(config.SaveConfig(nullptr));
        fs::rename(KeyPath(), ServerRoot() / "secret.key.bad");
        // A program that found no key file made a new one for the next file.
        SCA_DataRootKey::Release();
        SCA_DupConfigUser user(&config, nullptr);
        ASSERT_TRUE(user.Init(&config, nullptr));
        ASSERT_TRUE(user.LoadOrCreateConfig(&config));
        user.SetEmailPassword("Mail-s3cret");
        ASSERT_TRUE(user.SaveConfig(nullptr));
    }
    const std::string productBefore = ReadFile(ServerRoot() / "pelmr.conf");
    const std::string userBefore = ReadFile(ServerRoot() / "user.conf");
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_server->WaitExit(), 1);
    const std::string said = m_server->Output();
    EXPECT_TRUE(Contains(said, "Sealed passwords in pelmr.conf cannot be opened with the key file " +
                                   KeyPath().string() +
                                   ": it is not theirs (another data root's key). It opens those in user.conf. The key "
                                   "kept as " +
                                   (ServerRoot() / "secret.key.bad").string() +
                                   " opens those in pelmr.conf. No one key opens them all; nothing was changed."))
        << said;
    EXPECT_EQ(ReadFile(ServerRoot() / "pelmr.conf"), productBefore);
    EXPECT_EQ(ReadFile(ServerRoot() / "user.conf"), userBefore);
}

} // namespace pelimor_key_file

#endif
