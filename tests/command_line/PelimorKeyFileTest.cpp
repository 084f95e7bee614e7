// The data root's key under the real programs. Names that hold the system's
// own markers (the sealed prefix, a whole value sealed under another key,
// the placeholder of a kept password, escape forms), given to commands,
// their folders, users, batch commands and jobs through the doors, never
// keep the server or pelimor from starting again. A key file taken away,
// replaced by another data root's key or damaged while the server runs is
// put back by its next save, the stop's too: the data root stays sealed
// under its one key, every password works after the next start. A data root
// sealed under two keys is refused with which key opens which file.
#include "HostileNames.h"
#include "LoadedConfig.h"
#include "PelimorFixture.h"
#include "RestartWalkTexts.h"
#include "SCA_BatchCommand.h"
#include "SCA_BatchCommandList.h"
#include "SCA_BatchHost.h"
#include "SCA_DataRootKey.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupSealedSecrets.h"
#include "SCA_Escape.h"
#include "SCA_KorvetText.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PeriodicJob.h"
#include "SCA_SearchRuleContent.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SearchRuleText.h"
#include "SCA_SecretBox.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonAction.h"
#include "SCA_SpaceMonList.h"
#include "SPP_Config.h"

#include "../pelmrs/ServerProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#if defined(PELMRS_PATH)

// Named: the test programs are built in unity chunks, where an unnamed
// namespace is shared with the other files of the chunk.
namespace pelimor_key_file {

namespace fs = std::filesystem;

using pelmr_test::RunResult;
using pelmr_test::ServerProcess;
using pelmr_test::UseLoadedConfig;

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
    std::size_t commands = 0;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        SCOPED_TRACE(markers[i].label);
        const std::string name = markers[i].name;
        // Its folder holds the name too (a sealed value's '/' makes folders).
        const fs::path folder = Path("data/" + std::to_string(i) + "/PMS1:keep/" + name);
        fs::create_directories(folder);
        // A command's name rule refuses the markers' ':' and '*', and says
        // so; the folder holds them under a plain name.
        r = Door({"-server_add_command", name, folder.string()});
        if (r.code == 0)
            ++commands;
        else
            EXPECT_TRUE(Contains(r.out, "special characters")) << r.out;
        r = Door({"-server_add_command", "cmd" + std::to_string(i), folder.string()});
        ASSERT_EQ(r.code, 0) << r.out;
        ASSERT_TRUE(Contains(r.out, "added")) << r.out;
        ++commands;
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
        ASSERT_NO_FATAL_FAILURE(UseLoadedConfig([&](SPP_Config&, SCA_DupConfigUser& user) {
            EXPECT_EQ(user.GetCommandList()->Count(), commands);
            EXPECT_EQ(user.GetPeriodicJobs()->Count(), markers.size());
            EXPECT_GE(user.GetUserList()->Count(), markers.size() + 1);
            SCA_SppUser* bob = nullptr;
            ASSERT_TRUE(user.GetUserList()->GetUser("bob", &bob));
            EXPECT_TRUE(bob->CheckPassword("Bob-s3cret"));
            SCA_BatchCommandList batches;
            ASSERT_TRUE(batches.Load());
            EXPECT_EQ(batches.Count(), markers.size());
        }));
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

// A user deleted and added again under the same name with another password
// while the key file is gone or another data root's: the new password logs
// in after a stop and a start, the old one never does, and one key seals
// the whole root.
TEST_F(KeyFileTest, AUserAddedAgainUnderAChangedKeyFileLogsInWithTheNewPasswordOnly)
{
    for (const KeyEvent* event : {&kAway, &kOther, &kDamaged}) {
        SCOPED_TRACE(event->name);
        const std::string dave = std::string("dave-") + event->name;
        ASSERT_TRUE(Start()) << m_server->Output();
        RunResult r = Door({"-server_add_user", "-user_name", dave, "-user_password", "Old-s3cret"});
        ASSERT_EQ(r.code, 0) << r.out;
        const std::string key = ReadFile(KeyPath());
        event->spoil(KeyPath());
        r = Door({"-server_delete_user", "-user_name", dave});
        ASSERT_EQ(r.code, 0) << r.out;
        event->spoil(KeyPath());
        r = Door({"-server_add_user", "-user_name", dave, "-user_password", "New-s3cret"});
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(ReadFile(KeyPath()), key);
        r = Door({"-server_show_users", "-user", dave, "-password", "Old-s3cret"});
        EXPECT_NE(r.code, 0) << r.out;
        ASSERT_EQ(Stop(), 0) << m_output;
        EXPECT_EQ(ReadFile(KeyPath()), key);
        EXPECT_EQ(CheckAsAStartDoes(), "opens");

        ASSERT_TRUE(Start()) << m_server->Output();
        r = Door({"-server_show_users", "-user", dave, "-password", "New-s3cret"});
        EXPECT_EQ(r.code, 0) << r.out;
        r = Door({"-server_show_users", "-user", dave, "-password", "Old-s3cret"});
        EXPECT_NE(r.code, 0) << r.out;
        ASSERT_EQ(Stop(), 0) << m_output;
        fs::remove(ServerRoot() / "secret.key.bad");
    }
}

// Saves racing from several pelimor programs and the control port while the
// key file is taken away: every password opens after a stop and a start,
// under the one key the server held.
TEST_F(KeyFileTest, SavesRacingFromTwoDoorsAfterTheKeyFileWentKeepOneKey)
{
    ASSERT_TRUE(Start()) << m_server->Output();
    RunResult r = Door({"-server_add_user", "-user_name", "bob", "-user_password", "Bob-s3cret"});
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string key = ReadFile(KeyPath());
    fs::remove(KeyPath());
    constexpr int kRacers = 4;
    std::vector<pid_t> racers;
    for (int i = 0; i < kRacers; ++i) {
        std::vector<std::string> args{"-server_add_user",
                                      "-user_name",
                                      "racer" + std::to_string(i),
                                      "-user_password",
                                      "PMSC:Racer-" + std::to_string(i),
                                      "-host",
                                      "127.0.0.1",
                                      "-port",
                                      std::to_string(m_port)};
        pelmr_test::ProgramIo io;
        io.outName = "racer" + std::to_string(i) + ".out";
        racers.push_back(StartProgram(PELIMOR_PATH, args, io));
    }
    {
        auto client = Client();
        SCA_ULONG status = 0;
        EXPECT_TRUE(client->SetupSmtpServer("mail.example.org", "mailer", "PMS1:Mail-s3cret", "pelmr@example.org", 25,
                                            0, 0, 1, 0, &status));
        EXPECT_EQ(status, 1u);
    }
    for (int i = 0; i < kRacers; ++i) {
        r = FinishProgram(racers[i], 120, "racer" + std::to_string(i) + ".out");
        EXPECT_EQ(r.code, 0) << r.out;
    }
    EXPECT_EQ(ReadFile(KeyPath()), key);
    ASSERT_EQ(Stop(), 0) << m_output;
    EXPECT_EQ(ReadFile(KeyPath()), key);
    EXPECT_EQ(CheckAsAStartDoes(), "opens");

    ASSERT_TRUE(Start()) << m_server->Output();
    for (int i = 0; i < kRacers; ++i) {
        r = Door({"-server_show_users", "-user", "racer" + std::to_string(i), "-password",
                  "PMSC:Racer-" + std::to_string(i)});
        EXPECT_EQ(r.code, 0) << r.out;
    }
    r = Door({"-server_show_users", "-user", "bob", "-password", "Bob-s3cret"});
    EXPECT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(Stop(), 0) << m_output;
    ServerHome home(ServerRoot());
    UseLoadedConfig(
        [](SPP_Config&, SCA_DupConfigUser& user) { EXPECT_STREQ(user.GetEmailPassword(), "PMS1:Mail-s3cret"); });
}

// A restore of a copy of the data root's user.conf while its key file is
// gone or another data root's: the server opens the copy's seals with the
// key it holds, so the restored user logs in with his password, and the
// key file is put back.
TEST_F(KeyFileTest, ARestoreUnderAChangedKeyFileOpensTheCopyWithTheKeyTheServerHolds)
{
    for (const KeyEvent* event : {&kAway, &kOther}) {
        SCOPED_TRACE(event->name);
        const std::string bob = std::string("bob-") + event->name;
        ASSERT_TRUE(Start()) << m_server->Output();
        RunResult r = Door({"-server_add_user", "-user_name", bob, "-user_password", "Bob-s3cret"});
        ASSERT_EQ(r.code, 0) << r.out;
        const std::string key = ReadFile(KeyPath());
        const fs::path copy = Path("user-copy.conf");
        fs::copy_file(ServerRoot() / "user.conf", copy, fs::copy_options::overwrite_existing);
        ASSERT_NE(ReadFile(copy).find(SCA_SECRET_PREFIX), std::string::npos);
        r = Door({"-server_delete_user", "-user_name", bob});
        ASSERT_EQ(r.code, 0) << r.out;

        event->spoil(KeyPath());
        r = Door({"-server_import_config", copy.string()});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_FALSE(Contains(r.out, "without their password")) << r.out;
        EXPECT_EQ(ReadFile(KeyPath()), key);
        r = Door({"-server_show_users", "-user", bob, "-password", "Bob-s3cret"});
        EXPECT_EQ(r.code, 0) << r.out;
        ASSERT_EQ(Stop(), 0) << m_output;
        EXPECT_FALSE(Contains(m_output, "does not open the sealed")) << m_output;
        EXPECT_EQ(CheckAsAStartDoes(), "opens");

        ASSERT_TRUE(Start()) << m_server->Output();
        r = Door({"-server_show_users", "-user", bob, "-password", "Bob-s3cret"});
        EXPECT_EQ(r.code, 0) << r.out;
        ASSERT_EQ(Stop(), 0) << m_output;
    }
}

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

// --- The restart walk: every stored text through its door, then a stop
// and a start of the real server, and each text read back as the loader
// reads it, every sealed value opening.

using pelmr_test::HoldsText;

// The settings of one text each a restore carries, and those holding a folder.
const char* const kSettingTexts[] = {
    "ProxyServer",    "ErrorNotificationsAddress", "StatusNotificationsAddress", "StatusReportsAddress", "NetScanHosts",
    "NetScanUserName"};
const char* const kSettingFolders[] = {"ErrorLogDirectory", "TaskLogDirectory", "MessageLogDirectory"};

class RestartWalk : public KeyFileTest {
protected:
    // What a door left after a restart, as the loader reads the data root.
    struct Loaded {
        SPP_Config config;
        std::unique_ptr<SCA_DupConfigUser> user;
        SCA_BatchCommandList batches;
    };
    // A field a door stores: store gives "" when stored, else what the door
    // said; check gives "" when the text came back whole, else what came.
    struct Row {
        const char* field;
        const char* door;
        std::function<std::string(const std::string& text, std::size_t i)> store;
        std::function<std::string(Loaded&, const std::string& text, std::size_t i)> check;
    };
    fs::path Folder(const std::string& text, std::size_t i) const
    {
        return Path("walk/" + std::to_string(i) + "/" + text);
    }
    std::string DoorSaid(const std::vector<std::string>& args)
    {
        RunResult r = Door(args);
        return r.code == 0 ? std::string() : "rc " + std::to_string(r.code) + ": " + r.out;
    }
    // "" when name logs in with password at the control port.
    std::string LogsIn(const std::string& name, const std::string& password)
    {
        SCA_PelimorInterface client;
        SCA_ULONG error = 0, status = 0, userId = 0, rights = 0;
        if (!client.Connect("127.0.0.1", static_cast<SCA_USHORT>(m_port), 30000, &error))
            return "cannot connect";
        if (!client.Login(name.c_str(), password.c_str(), &status, &userId, &rights) || status != 1)
            return "cannot log in";
        return std::string();
    }
    // The server's configuration exported by pelimor, changed by set and
    // restored by pelimor: "" when it was taken whole, else what was said.
    std::string Restore(const std::function<void(SCA_ConfigObj&)>& set)
    {
        const std::string file = Path("walk.cfg").string();
        RunResult r = Door({"-server_export_config", file});
        if (r.code != 0)
            return "export: " + r.out;
        SCA_ConfigObj obj;
        if (!obj.Load(file.c_str()))
            return std::string("export unreadable");
        set(obj);
        if (!obj.Save(file.c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION, nullptr, 0600))
            return std::string("cannot write the file");
        r = Door({"-server_import_config", file});
        if (r.code != 0)
            return r.out;
        // What the server cannot hold whole is named, not cut unsaid.
        return Contains(r.out, "cut short") ? "said: " + r.out : std::string();
    }
    // "" when pelimor's listing shows name in its one shown form.
    std::string ListedAsShown(const std::vector<std::string>& args, const std::string& name)
    {
        RunResult r = Door(args);
        if (r.code != 0)
            return "the listing failed: " + r.out;
        return Contains(r.out, " " + SCA_ShownName(name) + " ") ? std::string()
                                                                : "pelimor lists it otherwise: " + r.out;
    }
    // pelimor reads a name as typed, its escapes standing for their bytes.
    static std::string Typed(const std::string& text) { return SCA_ReadShownName(text); }
    static std::string Came(const char* got, const std::string& text)
    {
        return got && text == got ? std::string() : std::string("came back as '") + (got ? got : "(none)") + "'";
    }
    // Sets each of the fields named, in obj and every object under it, to text.
    static bool WholeTexts(SCA_ConfigObj* obj, std::initializer_list<const char*> fields, const std::string& text)
    {
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext())
            if (f->IsConfigObj() && !WholeTexts(static_cast<SCA_ConfigObj*>(f), fields, text))
                return false;
        for (const char* name : fields)
            if (obj->GetFieldText(name) && !obj->SetField(name, text.c_str()))
                return false;
        return true;
    }
    // A new command of the given name with what set gives it, through the
    // control port as the client's dialogs send it.
    // The rule names go whole, past what a rule of this side would hold.
    std::string StoreInCommand(const std::string& name, const std::function<bool(SCA_DupCommand&)>& set,
                               const std::string& ruleNames = std::string())
    {
        auto client = Client();
        SCA_ULONG id = 0;
        if (!client->AddCommand(name.c_str(), &id))
            return "said: " + client->GetLastReason();
        SCA_DupCommand command(nullptr);
        SCA_ConfigObj obj("Command");
        if (!client->GetCommand(id, &command) || !set(command) || !command.Serialize(&obj) ||
            (!ruleNames.empty() && !WholeTexts(&obj, {"RuleName"}, ruleNames)))
            return "cannot make the command";
        return client->SetCommandObj(id, &obj) ? std::string() : "said: " + client->GetLastReason();
    }
    // The command of that name as the loader read it, or why not.
    static std::string LoadedCommand(Loaded& l, const std::string& name, SCA_DupCommand** command)
    {
        return l.user->GetCommandList()->GetCommand(name.c_str(), command) ? std::string() : "no command " + name;
    }
    // A list of one file-name rule, named text and matching text, and one
    // extensions rule of text.
    static bool AddTextRules(SCA_SearchRuleList* list, const std::string& text)
    {
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRule* rule = nullptr;
        if (!list->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE) || !rule)
            return false;
        rule->SetRuleName(text.c_str());
        if (!static_cast<SCA_SearchRuleText*>(rule)->SetValue(text.c_str()))
            return false;
        return list->AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE) && rule &&
               static_cast<SCA_SearchRuleExt*>(rule)->SetExtData(text.c_str());
    }
    // "" when list holds the two rules AddTextRules made of text.
    static std::string HasTextRules(SCA_SearchRuleList* list, const std::string& text)
    {
        std::vector<std::string> got;
        for (SCA_ListItem<SCA_SearchRule*>& item : *list->GetRuleList()) {
            SCA_SearchRule* rule = item.element;
            if (rule->GetRuleType() == SCA_RULE_FILE_NAME) {
                got.push_back(rule->GetRuleName());
                got.push_back(static_cast<SCA_SearchRuleText*>(rule)->GetValue());
            } else if (rule->GetRuleType() == SCA_RULE_EXTENSIONS) {
                got.push_back(static_cast<SCA_SearchRuleExt*>(rule)->GetExtData());
            }
        }
        // A value matched without a pattern is kept in capitals, as matched.
        std::string capitals = text;
        SCA_KorvetToUpper(capitals.data());
        if (got == std::vector<std::string>{text, capitals, capitals})
            return std::string();
        std::string came = "came back as";
        for (const std::string& g : got)
            came += " '" + g + "'";
        return came;
    }
};

TEST_F(RestartWalk, EveryStoredTextComesBackAfterAStopAndAStart)
{
    // The hostile names of the name walk, and the system's own markers.
    const std::vector<std::pair<std::string, std::string>> texts = pelmr_test::RestartWalkTexts();
    ASSERT_FALSE(texts.empty());

    const std::vector<Row> rows{
        {"command name", "pelimor -server_add_command",
         [this](const std::string& t, std::size_t i) {
             fs::create_directories(Folder(t, i));
             return DoorSaid({"-server_add_command", t, Folder(t, i).string()});
         },
         [this](Loaded& l, const std::string& t, std::size_t) {
             SCA_DupCommand* c = nullptr;
             if (!l.user->GetCommandList()->GetCommand(Typed(t).c_str(), &c))
                 return std::string("no command of that name");
             // The listing shortens a name past its column.
             return SCA_ShownName(Typed(t)).size() > 36 ? std::string()
                                                        : ListedAsShown({"-server_show_commands"}, Typed(t));
         }},
        {"command input folder", "pelimor -server_add_command", nullptr,
         [this](Loaded& l, const std::string& t, std::size_t i) {
             SCA_DupCommand* c = nullptr;
             SCA_ConfigObj obj("Command");
             if (!l.user->GetCommandList()->GetCommand(Typed(t).c_str(), &c) || !c->Serialize(&obj))
                 return std::string("no command");
             return HoldsText(&obj, Folder(t, i).string()) ? std::string() : "the folder is not held";
         }},
        {"user name", "pelimor -server_add_user",
         [this](const std::string& t, std::size_t) {
             return DoorSaid({"-server_add_user", "-user_name", t, "-user_password", "Walk-pw1"});
         },
         [this](Loaded& l, const std::string& t, std::size_t) {
             SCA_SppUser* u = nullptr;
             if (!l.user->GetUserList()->GetUser(Typed(t).c_str(), &u))
                 return std::string("no user of that name");
             if (!u->CheckPassword("Walk-pw1"))
                 return std::string("the password does not open");
             if (std::string no = LogsIn(Typed(t), "Walk-pw1"); !no.empty())
                 return no;
             return ListedAsShown({"-server_show_users"}, Typed(t));
         }},
        {"user password (sealed)", "pelimor -server_add_user",
         [this](const std::string& t, std::size_t i) {
             return DoorSaid({"-server_add_user", "-user_name", "pw" + std::to_string(i), "-user_password", t});
         },
         [this](Loaded& l, const std::string& t, std::size_t i) {
             SCA_SppUser* u = nullptr;
             if (!l.user->GetUserList()->GetUser(("pw" + std::to_string(i)).c_str(), &u) ||
                 !u->CheckPassword(t.c_str()))
                 return std::string("the password does not open");
             RunResult r = Door({"-server_show_users", "-user", "pw" + std::to_string(i), "-password", t});
             return r.code == 0 ? std::string() : "cannot log in: " + r.out;
         }},
        {"batch name + share", "control port AddBatchCommand",
         [this](const std::string& t, std::size_t i) {
             auto client = Client();
             SCA_BatchCommand batch(t.c_str());
             SCA_BatchHost* host = nullptr;
             if (!batch.AddHost("localhost", &host))
                 return std::string("no host");
             host->AddShare(Folder(t, i).c_str());
             return client->AddBatchCommand(t.c_str(), &batch) ? std::string() : "said: " + client->GetLastReason();
         },
         [this](Loaded& l, const std::string& t, std::size_t i) {
             SCA_BatchCommand* b = nullptr;
             SCA_ConfigObj obj("Batch");
             if (!l.batches.GetCommand(t.c_str(), &b))
                 return std::string("no batch of that name");
             if (!b->Serialize(&obj) || !HoldsText(&obj, Folder(t, i).string()))
                 return std::string("the share is not held");
             return std::string();
         }},
        {"job name", "control port AddPeriodicJob",
         [this](const std::string& t, std::size_t) {
             auto client = Client();
             SCA_PeriodicJob job(t.c_str());
             job.SetEnabled(0);
             return client->AddPeriodicJob(t.c_str(), &job) ? std::string() : "said: " + client->GetLastReason();
         },
         [this](Loaded& l, const std::string& t, std::size_t) {
             SCA_PeriodicJob* j = nullptr;
             return l.user->GetPeriodicJobs()->GetJobA(t.c_str(), &j) ? std::string() : "no job of that name";
         }},
        {"mail server, account, address, password (sealed)", "control port SetupSmtpServer",
         [this](const std::string& t, std::size_t) {
             auto client = Client();
             SCA_ULONG status = 0;
             if (!client->SetupSmtpServer(t.c_str(), t.c_str(), ("m" + t).c_str(), t.c_str(), 25, 0, 0, 1, 0, &status))
                 return std::string("refused");
             return status == 1 ? std::string() : "status " + std::to_string(status);
         },
         [this](Loaded& l, const std::string& t, std::size_t) {
             for (const char* got : {l.user->GetEmailServer(), l.user->GetEmailAccount(), l.user->GetEmailAddress()})
                 if (std::string c = Came(got, t); !c.empty())
                     return c;
             return Came(l.user->GetEmailPassword(), "m" + t);
         }},
        {"database data source (its PWD sealed), user, password (sealed)", "pelimor -server_import_config (restore)",
         [this](const std::string& t, std::size_t) {
             return Restore([&](SCA_ConfigObj& obj) {
                 obj.SetField("OdbcDataSource", ("DSN=" + t + ";PWD=d" + t).c_str());
                 obj.SetField("OdbcUser", t.c_str());
                 obj.SetField("OdbcPassword", ("o" + t).c_str());
             });
         },
         [this](Loaded& l, const std::string& t, std::size_t) {
             if (std::string c = Came(l.user->GetOdbcDataSource(), "DSN=" + t + ";PWD=d" + t); !c.empty())
                 return c;
             if (std::string c = Came(l.user->GetOdbcUser(), t); !c.empty())
                 return c;
             return Came(l.user->GetOdbcPassword(), "o" + t);
         }},
        {"settings: proxy, log folders, notification addresses, network scan hosts, user, password (sealed)",
         "pelimor -server_import_config (restore)",
         [this](const std::string& t, std::size_t i) {
             return Restore([&](SCA_ConfigObj& obj) {
                 for (const char* field : kSettingTexts)
                     obj.SetField(field, t.c_str());
                 for (const char* field : kSettingFolders)
                     obj.SetField(field, (Folder(t, i) / field).c_str());
                 obj.SetField("NetScanPassword", ("n" + t).c_str());
             });
         },
         [this](Loaded& l, const std::string& t, std::size_t i) {
             SPP_ConfigUser* u = l.user.get();
             const std::vector<std::pair<const char*, std::string>> kept{
                 {u->GetProxyServer(), t},
                 {u->GetErrorNotificationsAddress(), t},
                 {u->GetStatusNotificationsAddress(), t},
                 {u->GetStatusReportsAddress(), t},
                 {u->GetNetScanHosts(), t},
                 {u->GetNetScanUserName(), t},
                 {u->GetErrorLogDirectory(), (Folder(t, i) / "ErrorLogDirectory").string()},
                 {u->GetTaskLogDirectory(), (Folder(t, i) / "TaskLogDirectory").string()},
                 {u->GetMessageLogDirectory(), (Folder(t, i) / "MessageLogDirectory").string()},
                 {u->GetNetScanPassword(), "n" + t}};
             for (const auto& [got, want] : kept)
                 if (std::string came = Came(got, want); !came.empty())
                     return came;
             return std::string();
         }},
        {"command report title, host name, shortcut", "control port SetCommand",
         [this](const std::string& t, std::size_t i) {
             return StoreInCommand("title" + std::to_string(i), [&](SCA_DupCommand& c) {
                 c.SetReportTitle(t.c_str());
                 c.SetHostName(t.c_str());
                 c.SetShortcut(t.c_str());
                 return true;
             });
         },
         [this](Loaded& l, const std::string& t, std::size_t i) {
             SCA_DupCommand* c = nullptr;
             if (std::string no = LoadedCommand(l, "title" + std::to_string(i), &c); !no.empty())
                 return no;
             for (const char* got : {c->GetReportTitle(), c->GetHostName(), c->GetShortcut()})
                 if (std::string came = Came(got, t); !came.empty())
                     return came;
             return std::string();
         }},
        {"command report save path", "control port SetCommand",
         [this](const std::string& t, std::size_t i) {
             return StoreInCommand("save" + std::to_string(i), [&](SCA_DupCommand& c) {
                 c.SetSaveReport(1);
                 c.SetSaveReportFile((Folder(t, i) / "report.pdf").c_str());
                 return true;
             });
         },
         [this](Loaded& l, const std::string& t, std::size_t i) {
             SCA_DupCommand* c = nullptr;
             if (std::string no = LoadedCommand(l, "save" + std::to_string(i), &c); !no.empty())
                 return no;
             return Came(c->GetSaveReportFile(), (Folder(t, i) / "report.pdf").string());
         }},
        {"command report mail address, subject", "control port SetCommand",
         [this](const std::string& t, std::size_t i) {
             return StoreInCommand("mail" + std::to_string(i), [&](SCA_DupCommand& c) {
                 c.SetSendReport(1);
                 c.SetSendReportAddress(t.c_str());
                 c.GetSendReportOptions()->SetSubject(t.c_str());
                 return true;
             });
         },
         [this](Loaded& l, const std::string& t, std::size_t i) {
             SCA_DupCommand* c = nullptr;
             if (std::string no = LoadedCommand(l, "mail" + std::to_string(i), &c); !no.empty())
                 return no;
             if (std::string came = Came(c->GetSendReportAddress(), t); !came.empty())
                 return came;
             return Came(c->GetSendReportOptions()->GetSubject(), t);
         }},
        {"command exclude folder", "control port SetCommand",
         [this](const std::string& t, std::size_t i) {
             return StoreInCommand("exclude" + std::to_string(i), [&](SCA_DupCommand& c) {
                 return c.GetExcludeDirs()->AddField(Folder(t, i).c_str(), "", 0) != 0;
             });
         },
         [this](Loaded& l, const std::string& t, std::size_t i) {
             SCA_DupCommand* c = nullptr;
             if (std::string no = LoadedCommand(l, "exclude" + std::to_string(i), &c); !no.empty())
                 return no;
             return c->GetExcludeDirs()->IsFieldExists(Folder(t, i).c_str()) ? std::string()
                                                                             : "the folder is not excluded";
         }},
        {"command rules (file-name rule's name and value, extensions)", "control port SetCommand",
         [this](const std::string& t, std::size_t i) {
             return StoreInCommand(
                 "rules" + std::to_string(i), [&](SCA_DupCommand& c) { return AddTextRules(c.GetSearchRules(), t); },
                 t);
         },
         [this](Loaded& l, const std::string& t, std::size_t i) {
             SCA_DupCommand* c = nullptr;
             if (std::string no = LoadedCommand(l, "rules" + std::to_string(i), &c); !no.empty())
                 return no;
             return HasTextRules(c->GetSearchRules(), t);
         }},
        {"command action's target folder and original location", "control port SetCommand",
         [this](const std::string& t, std::size_t i) {
             return StoreInCommand("action" + std::to_string(i), [&](SCA_DupCommand& c) {
                 SCA_DupAction* action = nullptr;
                 if (!c.AddAction(&action) || !action)
                     return false;
                 action->SetActionType(SCA_DUP_ACTION_MOVE);
                 action->SetActionValue(Folder(t, i).c_str());
                 action->SetOriginalLocation((Folder(t, i) / "kept").c_str());
                 return true;
             });
         },
         [this](Loaded& l, const std::string& t, std::size_t i) {
             SCA_DupCommand* c = nullptr;
             if (std::string no = LoadedCommand(l, "action" + std::to_string(i), &c); !no.empty())
                 return no;
             if (c->GetActionList()->Count() != 1)
                 return "holds " + std::to_string(c->GetActionList()->Count()) + " actions";
             SCA_DupAction* a = c->GetActionList()->GetHead()->element;
             if (std::string came = Came(a->GetActionValue(), Folder(t, i).string()); !came.empty())
                 return came;
             return Came(a->GetOriginalLocation(), (Folder(t, i) / "kept").string());
         }},
        {"disk space monitor path, action's mail address and command", "control port AddSpaceMonitor",
         [this](const std::string& t, std::size_t i) {
             auto client = Client();
             SCA_SpaceMon monitor(Folder(t, i).c_str());
             monitor.SetEnabled(0);
             auto action = std::make_unique<SCA_SpaceMonAction>();
             action->SetSendEmail(1);
             action->SetEmailAddress(t.c_str());
             action->SetExecuteCommand(1);
             action->SetCommandName(t.c_str());
             if (!monitor.AddAction(action.get()))
                 return std::string("cannot make the monitor");
             action.release();
             // The texts go whole to the server, past what a monitor record
             // of this side would hold, as any client may send them.
             SCA_ConfigObj obj("SpaceMon");
             if (!monitor.Serialize(&obj, 0) || !obj.SetField("Path", Folder(t, i).c_str()) ||
                 !WholeTexts(&obj, {"EmailAddress", "CommandName"}, t))
                 return std::string("cannot make the monitor");
             return client->AddSpaceMonitorObj(&obj) ? std::string() : "said: " + client->GetLastReason();
         },
         [this](Loaded& l, const std::string& t, std::size_t i) {
             SCA_SpaceMon* m = nullptr;
             if (!l.user->GetSpaceMonitors()->GetMonitor(Folder(t, i).c_str(), &m))
                 return std::string("no monitor of that path");
             if (m->GetActionCount() != 1)
                 return "holds " + std::to_string(m->GetActionCount()) + " actions";
             SCA_SpaceMonAction* a = m->GetActionList()->GetHead()->element;
             if (std::string came = Came(a->GetEmailAddress(), t); !came.empty())
                 return came;
             return Came(a->GetCommandName(), t);
         }},
        {"network share name, drive letter, user, password (sealed)", "control port SetNetShareList",
         [this](const std::string& t, std::size_t i) {
             auto client = Client();
             SCA_NetShareList shares;
             SCA_NetShareInfo* share = nullptr;
             if (!client->GetNetShareList(&shares))
                 return "said: " + client->GetLastReason();
             const std::string name = "//walk" + std::to_string(i) + "/" + t;
             if (!shares.AddShare(name.c_str(), &share) || !share)
                 return std::string("cannot make the share");
             share->SetShareName(name.c_str());
             share->SetDriveLetter(t.c_str());
             share->SetUseCustomLogin(1);
             share->SetUserName(t.c_str());
             share->SetPassword(("s" + t).c_str());
             // The texts go whole to the server, past what a share record of
             // this side would hold, as any client may send them.
             SCA_ConfigObj obj("NetShares");
             if (!shares.Serialize(&obj, SPP_SECRET_CLEAR))
                 return std::string("cannot make the share");
             SCA_ConfigObj* mine = nullptr;
             for (SCA_Field* f = obj.GetHead(); f; f = f->GetNext())
                 if (f->IsConfigObj() &&
                     Came(static_cast<SCA_ConfigObj*>(f)->GetFieldText("ShareName"), share->GetShareName()).empty())
                     mine = static_cast<SCA_ConfigObj*>(f);
             if (!mine || !mine->SetField("ShareName", name.c_str()) ||
                 !WholeTexts(mine, {"DriveLetter", "UserName"}, t))
                 return std::string("cannot make the share");
             return client->SetNetShareList(&obj) ? std::string() : "said: " + client->GetLastReason();
         },
         [this](Loaded& l, const std::string& t, std::size_t i) {
             const std::string name = "//walk" + std::to_string(i) + "/" + t;
             SCA_NetShareInfo* s = nullptr;
             if (!l.user->GetNetShares()->GetShare(name.c_str(), &s))
                 return std::string("no share of that name");
             for (const auto& [got, want] :
                  std::vector<std::pair<const char*, std::string>>{{s->GetShareName(), name},
                                                                   {s->GetDriveLetter(), t},
                                                                   {s->GetUserNameA(), t},
                                                                   {s->GetPassword(), "s" + t}})
                 if (std::string came = Came(got, want); !came.empty())
                     return came;
             return std::string();
         }},
        {"custom rule list name, its rules", "control port SetCustomRules",
         [this](const std::string& t, std::size_t) {
             auto client = Client();
             SCA_SearchRuleSet rules(nullptr);
             SCA_SearchRuleList list;
             if (!client->GetCustomRules(&rules))
                 return "said: " + client->GetLastReason();
             SCA_ConfigObj obj("RuleSet");
             if (!AddTextRules(&list, t) || !rules.AddRuleList(t.c_str(), &list) || !rules.Serialize(&obj) ||
                 !WholeTexts(&obj, {"RuleName"}, t))
                 return std::string("cannot make the rules");
             return client->SetCustomRulesObj(&obj) ? std::string() : "said: " + client->GetLastReason();
         },
         [this](Loaded& l, const std::string& t, std::size_t) {
             SCA_SearchRuleList* list = nullptr;
             if (!l.user->GetCustomRules()->GetRuleList(t.c_str(), &list) || !list)
                 return std::string("no rule list of that name");
             return HasTextRules(list, t);
         }},
    };

    // Found by this walk and not mended yet; each is printed as OPEN and
    // leaves the walk passing until it is mended and taken off this list.
    const std::set<std::pair<std::string, std::string>> kOpen{};
    ASSERT_TRUE(Start()) << m_server->Output();
    // What each row found, by text.
    std::map<std::string, std::map<std::string, std::string>> found;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& [label, text] = texts[i];
        std::vector<std::string> refused(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].store)
                refused[r] = rows[r].store(text, i);
        ASSERT_EQ(Stop(), 0) << label << "\n" << m_output;
        // No line the server wrote shows a password the doors carried (the
        // ones these texts make, which no other row uses as a name).
        if (text.size() >= 5) {
            for (const std::string& password :
                 {std::string("Walk-pw1"), "m" + text, "o" + text, "d" + text, "s" + text, "n" + text})
                EXPECT_FALSE(Contains(m_output, password)) << label << ": the server wrote " << password;
        }
        ASSERT_EQ(CheckAsAStartDoes(), "opens") << label;
        ASSERT_TRUE(Start()) << label << "\n" << m_server->Output();
        EXPECT_FALSE(Contains(m_server->Output(), "cannot be opened")) << label;
        Loaded l;
        {
            ServerHome home(ServerRoot());
            ASSERT_TRUE(l.config.Init("pelmr", nullptr));
            ASSERT_TRUE(l.config.LoadConfig(nullptr));
            l.user = std::make_unique<SCA_DupConfigUser>(&l.config, nullptr);
            ASSERT_TRUE(l.user->Init(&l.config, nullptr));
            ASSERT_TRUE(l.user->LoadConfig(&l.config));
            ASSERT_TRUE(l.batches.Load());
        }
        std::size_t stored = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // A row without a store of its own reads what the row before stored.
            stored = rows[r].store ? r : stored;
            const std::string check = rows[r].check(l, text, i);
            std::string what;
            if (refused[stored].empty()) {
                what = check.empty() ? "ok" : check;
            } else {
                // A door that refuses a text, or cannot carry it whole, says
                // so, and keeps nothing of it whole.
                what = "refused";
                EXPECT_FALSE(check.empty()) << rows[r].field << ", text " << label << ": refused but stored";
                EXPECT_GT(refused[stored].size(), std::string("said: ").size())
                    << rows[r].field << ", text " << label << ": refused without a word";
            }
            const bool open = kOpen.count({rows[r].field, label}) != 0;
            found[rows[r].field][label] = open ? "OPEN(" + what + ")" : what;
            if (!open) {
                EXPECT_TRUE(what == "ok" || what == "refused")
                    << rows[r].field << " through " << rows[r].door << ", text " << label << ": " << what;
            }
        }
    }
    ASSERT_EQ(Stop(), 0) << m_output;
    EXPECT_EQ(CheckAsAStartDoes(), "opens");
    for (const Row& row : rows) {
        std::string line = std::string(row.field) + " [" + row.door + "]:";
        for (const auto& [label, text] : texts)
            line += " " + label + "=" + found[row.field][label];
        std::printf("%s\n", line.c_str());
    }
}

// A whole configuration or some of its parts sent at the control port with
// a text longer than the room the server keeps it in is refused whole and
// names the field; one at its bound is taken whole.
TEST_F(RestartWalk, AConfigurationSentWithATextPastItsRoomIsRefusedWhole)
{
    ASSERT_TRUE(Start()) << m_server->Output();
    {
        // A custom rule list, so that the configuration holds rule names.
        auto client = Client();
        SCA_SearchRuleSet rules(nullptr);
        SCA_SearchRuleList list;
        ASSERT_TRUE(client->GetCustomRules(&rules)) << client->GetLastReason();
        SCA_ConfigObj obj("RuleSet");
        ASSERT_TRUE(AddTextRules(&list, "walk") && rules.AddRuleList("walk", &list) && rules.Serialize(&obj));
        ASSERT_TRUE(client->SetCustomRulesObj(&obj)) << client->GetLastReason();
    }
    const std::string proxyRoom(SCA_NAME_SIZE - 1, 'p');
    // A name of two-byte characters one byte over: cut, it would end a
    // character early.
    std::string ruleOver(SCA_RULE_NAME_SIZE - 2, 'r');
    ruleOver += "\xC3\xA9";
    struct Case {
        const char* what;
        SCA_ULONG flags;
        const char* field;
        std::string text;
        bool taken;
    };
    const std::vector<Case> cases{
        {"the options' parts, the proxy one byte over", 0x8421, "ProxyServer", proxyRoom + "p", false},
        {"the whole configuration, the proxy one byte over", SCA_DUP_CFG_ALL, "ProxyServer", proxyRoom + "p", false},
        {"the options' parts, a rule name one byte over", 0x8421, "RuleName", ruleOver, false},
        {"the whole configuration, a rule name one byte over", SCA_DUP_CFG_ALL, "RuleName", ruleOver, false},
        {"the options' parts, the proxy at its bound", 0x8421, "ProxyServer", proxyRoom, true},
        {"the whole configuration, a rule name at its bound", SCA_DUP_CFG_ALL, "RuleName",
         std::string(SCA_RULE_NAME_SIZE - 1, 'r'), true},
    };
    const fs::path stored = ServerRoot() / "user.conf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = Client();
        SCA_ConfigObj* served = nullptr;
        ASSERT_TRUE(client->GetUserConfig(&served));
        std::unique_ptr<SCA_ConfigObj> tree(served);
        ASSERT_TRUE(WholeTexts(tree.get(), {c.field}, c.text));
        const std::string before = ReadFile(stored);
        const int taken = client->SetUserConfig(tree.get(), c.flags);
        const std::string said = client->GetLastReason();
        if (!c.taken) {
            EXPECT_FALSE(taken);
            EXPECT_TRUE(Contains(said, "longer than the server holds; nothing is changed")) << said;
            EXPECT_TRUE(Contains(said, std::string(c.field) == "RuleName" ? "rule name" : c.field)) << said;
            EXPECT_EQ(ReadFile(stored), before);
            continue;
        }
        EXPECT_TRUE(taken) << said;
        ASSERT_TRUE(client->GetUserConfig(&served));
        std::unique_ptr<SCA_ConfigObj> after(served);
        EXPECT_TRUE(Contains(ReadFile(stored), c.text));
    }
}

// A rule's pattern longer than the room a rule keeps it in is refused whole
// at the control port, in the custom rules and in a command's search rules,
// the rules in place staying as they were; one at its bound is taken whole.
TEST_F(RestartWalk, ARulePatternPastItsRoomIsRefusedAtTheControlPort)
{
    ASSERT_TRUE(Start()) << m_server->Output();
    std::string fits;
    for (SCA_ULONG i = 0; i + 1 < SCA_RULE_MAX_PATTERN; ++i)
        fits += "41 ";
    fits += "41";
    ASSERT_EQ(fits.size(), SCA_RULE_MAX_PATTERN * 3 - 1);
    const std::string over = "42 " + fits;
    // Rules of one content rule whose pattern is text.
    auto rulesOf = [](const std::string& text, SCA_SearchRuleList* list) {
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRule* rule = nullptr;
        if (!list->AddRule(&factory, SCA_RULE_BINARY_PATTERN, &rule, SCA_NONE, SCA_NONE) || !rule)
            return false;
        rule->SetRuleName("pattern");
        static_cast<SCA_SearchRuleContent*>(rule)->SetPattern(text.c_str());
        return true;
    };
    // The pattern goes whole, past what a rule of this side would hold.
    auto customRules = [&](const std::string& text) {
        auto client = Client();
        SCA_SearchRuleSet rules(nullptr);
        SCA_SearchRuleList list;
        SCA_ConfigObj obj("RuleSet");
        if (!rulesOf("41", &list) || !rules.AddRuleList("pattern", &list) || !rules.Serialize(&obj) ||
            !WholeTexts(&obj, {"Pattern"}, text))
            return std::string("cannot make the rules");
        return client->SetCustomRulesObj(&obj) ? std::string() : "said: " + client->GetLastReason();
    };
    auto storedPattern = [&]() {
        auto client = Client();
        SCA_SearchRuleSet rules(nullptr);
        SCA_SearchRuleList* list = nullptr;
        std::string got = "(none)";
        if (client->GetCustomRules(&rules) && rules.GetRuleList("pattern", &list) && list)
            for (SCA_ListItem<SCA_SearchRule*>& item : *list->GetRuleList())
                got = static_cast<SCA_SearchRuleContent*>(item.element)->GetPattern();
        return got;
    };
    EXPECT_EQ(customRules(fits), "");
    EXPECT_EQ(storedPattern(), fits);
    const std::string said = customRules(over);
    EXPECT_TRUE(Contains(said, "Pattern longer than a rule holds")) << said;
    EXPECT_EQ(storedPattern(), fits);

    fs::create_directories(Path("patterns"));
    auto inCommand = [&](const std::string& name, const std::string& text) {
        auto client = Client();
        SCA_ULONG id = 0;
        if (!client->AddCommand(name.c_str(), &id))
            return "said: " + client->GetLastReason();
        SCA_DupCommand command(nullptr);
        SCA_SearchRuleList list;
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_ConfigObj rules("Rules");
        SCA_ConfigObj obj("Command");
        if (!client->GetCommand(id, &command) || !command.AddInput(SCA_DUP_INPUT_DIR, Path("patterns").c_str()) ||
            !rulesOf("41", &list) || !list.Serialize(&rules) ||
            !command.GetSearchRules()->Deserialize(&rules, &factory) || !command.Serialize(&obj) ||
            !WholeTexts(&obj, {"Pattern"}, text))
            return std::string("cannot make the command");
        return client->SetCommandObj(id, &obj) ? std::string() : "said: " + client->GetLastReason();
    };
    EXPECT_EQ(inCommand("fits", fits), "");
    const std::string commandSaid = inCommand("over", over);
    EXPECT_TRUE(Contains(commandSaid, "Pattern longer than it holds")) << commandSaid;
}

// A command's own texts (its report title, its host) past their room in a
// configuration sent whole or as its commands are refused whole, naming the
// field, as a command saved alone is: never cut and taken.
TEST_F(RestartWalk, ACommandTextPastItsRoomInASentConfigurationIsRefusedWhole)
{
    ASSERT_TRUE(Start()) << m_server->Output();
    {
        auto client = Client();
        SCA_ULONG id = 0;
        ASSERT_TRUE(client->AddCommand("titled", &id)) << client->GetLastReason();
    }
    struct Case {
        const char* what;
        SCA_ULONG flags;
        const char* field;
        std::string text;
        bool taken;
    };
    const std::vector<Case> cases{
        {"the whole configuration, a report title one byte over", SCA_DUP_CFG_ALL, "ReportTitle",
         std::string(SCA_NAME_SIZE, 't'), false},
        {"the commands, a report title one byte over", SCA_DUP_CFG_COMMANDS, "ReportTitle",
         std::string(SCA_NAME_SIZE, 't'), false},
        {"the whole configuration, a command's host one byte over", SCA_DUP_CFG_ALL, "HostName",
         std::string(SCA_NAME_SIZE, 'h'), false},
        {"the whole configuration, a report title at its bound", SCA_DUP_CFG_ALL, "ReportTitle",
         std::string(SCA_NAME_SIZE - 1, 'b'), true},
    };
    const fs::path stored = ServerRoot() / "user.conf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = Client();
        SCA_ConfigObj* served = nullptr;
        ASSERT_TRUE(client->GetUserConfig(&served));
        std::unique_ptr<SCA_ConfigObj> tree(served);
        SCA_ConfigObj* commands = nullptr;
        ASSERT_TRUE(tree->GetField("CommandList", &commands) && commands);
        ASSERT_TRUE(WholeTexts(commands, {c.field}, c.text));
        const std::string before = ReadFile(stored);
        const int taken = client->SetUserConfig(tree.get(), c.flags);
        const std::string said = client->GetLastReason();
        if (!c.taken) {
            EXPECT_FALSE(taken);
            EXPECT_TRUE(Contains(said, c.field)) << said;
            EXPECT_EQ(ReadFile(stored), before);
            continue;
        }
        EXPECT_TRUE(taken) << said;
        EXPECT_TRUE(Contains(ReadFile(stored), c.text));
    }
}

// A backup whose command holds a report title longer than a command keeps
// is imported with the title cut and says so; one at its bound unsaid.
TEST_F(RestartWalk, AnImportedCommandTextPastItsRoomIsNamed)
{
    ASSERT_TRUE(Start()) << m_server->Output();
    {
        auto client = Client();
        SCA_ULONG id = 0;
        ASSERT_TRUE(client->AddCommand("titled", &id)) << client->GetLastReason();
    }
    auto titled = [&](const std::string& title) {
        return Restore([&](SCA_ConfigObj& obj) { WholeTexts(&obj, {"ReportTitle"}, title); });
    };
    EXPECT_EQ(titled(std::string(SCA_NAME_SIZE - 1, 't')), "");
    const std::string said = titled(std::string(SCA_NAME_SIZE, 'u'));
    EXPECT_TRUE(Contains(said, "cut short")) << said;
    EXPECT_TRUE(Contains(said, "ReportTitle")) << said;
}

// A backup whose rule name is longer than a rule holds is imported with the
// name cut and says so; a name at its bound is imported whole unsaid.
TEST_F(RestartWalk, AnImportedRuleNamePastItsRoomIsNamedCutShort)
{
    ASSERT_TRUE(Start()) << m_server->Output();
    {
        auto client = Client();
        SCA_SearchRuleSet rules(nullptr);
        SCA_SearchRuleList list;
        ASSERT_TRUE(client->GetCustomRules(&rules)) << client->GetLastReason();
        SCA_ConfigObj obj("RuleSet");
        ASSERT_TRUE(AddTextRules(&list, "walk") && rules.AddRuleList("walk", &list) && rules.Serialize(&obj));
        ASSERT_TRUE(client->SetCustomRulesObj(&obj)) << client->GetLastReason();
    }
    const std::string room(SCA_RULE_NAME_SIZE - 3, 'r');
    // 61 bytes and a two-byte character fit; 62 and one do not.
    const std::string fits = room + "\xC3\xA9";
    const std::string over = room + "r\xC3\xA9";
    EXPECT_EQ(Restore([&](SCA_ConfigObj& obj) { WholeTexts(&obj, {"RuleName"}, fits); }), "");
    const std::string said = Restore([&](SCA_ConfigObj& obj) { WholeTexts(&obj, {"RuleName"}, over); });
    EXPECT_TRUE(Contains(said, "cut short")) << said;
    EXPECT_TRUE(Contains(said, "rule name")) << said;
}

} // namespace pelimor_key_file

#endif
