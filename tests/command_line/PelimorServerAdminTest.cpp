// End-to-end tests of pelimor's server commands for analyses, network shares,
// the server's configuration and its users: the refusals made before any
// connection, then each command against a real "pelmrs -console" on
// 127.0.0.1 in its own data root.
#include "DamagedBackups.h"
#include "ImmutableDir.h"
#include "PdfTools.h"
#include "PelimorServerFixture.h"
#include "RunTool.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_PelimorInterface.h"
#include "SCA_SppUserList.h"
#include "SCA_UserConfigFile.h"
#include "SPP_CfgFields.h"
#include "SPP_Config.h"
#include "TestCaseName.h"
#include "TestPrivileges.h"
#include "TestRegex.h"
#include "UserConfigLists.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

constexpr SCA_ULONG kStatusActive = 11;
constexpr SCA_ULONG kStatusPaused = 12;
constexpr SCA_ULONG kStatusCanceled = 17;

// --- Refusals before connecting (no server runs).

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class PelimorAdminRefusalTest : public pelmr_test::PelimorFixture, public testing::WithParamInterface<RefusalCase> {};

TEST_P(PelimorAdminRefusalTest, RefusesBeforeConnecting)
{
    std::vector<std::string> args = GetParam().args;
    // A port nothing listens on: reaching the connection would print
    // "Cannot connect".
    pelmr_test::RefusingLoopbackPort refusing;
    args.insert(args.end(), {"-host", "127.0.0.1", "-port", refusing.Text()});
    RunResult r = Pelimor(args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, GetParam().message)) << r.out;
    EXPECT_FALSE(Contains(r.out, "Cannot connect")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Connected To")) << r.out;
}

const RefusalCase kRefusals[] = {
    {"add user without name", {"-server_add_user", "-user_password", "pw"}, "Please, specify a user name.\n"},
    {"add user without password", {"-server_add_user", "-user_name", "bob"}, "Please, specify a user password.\n"},
    {"delete user without name", {"-server_delete_user"}, "Please, specify a user name.\n"},
    {"export without file name", {"-server_export_config"}, "\nConfiguration file name is missing.\n"},
    {"map without share", {"-server_map_network_share"}, "\nPlease specify a network share to map.\n"},
    {"map share without slashes",
     {"-server_map_network_share", "-share_name", "host/share"},
     "\nThe specified network share is invalid.\n"},
    {"map share with one backslash",
     {"-server_map_network_share", "-share_name", "\\host\\share"},
     "\nThe specified network share is invalid.\n"},
    {"map host without share",
     {"-server_map_network_share", "-share_name", "//host"},
     "\nThe specified network share is invalid.\n"},
    {"map host with empty share",
     {"-server_map_network_share", "-share_name", "\\\\host\\"},
     "\nThe specified network share is invalid.\n"},
    {"map share without host",
     {"-server_map_network_share", "-share_name", "///share"},
     "\nThe specified network share is invalid.\n"},
    {"map drive path",
     {"-server_map_network_share", "-share_name", "C:\\share"},
     "\nThe specified network share is invalid.\n"},
    {"map host that reads as an option",
     {"-server_map_network_share", "-share_name", "//-oremount/share"},
     "\nThe specified network share is invalid.\n"},
    {"map share that reads as an option",
     {"-server_map_network_share", "-share_name", "\\\\host\\-o"},
     "\nThe specified network share is invalid.\n"},
};

INSTANTIATE_TEST_SUITE_P(Admin, PelimorAdminRefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

// Both spellings of a share go on to the connection.
class PelimorAdminShareFormTest : public pelmr_test::PelimorFixture, public testing::WithParamInterface<const char*> {};

TEST_P(PelimorAdminShareFormTest, ValidShareNameGoesOnToConnect)
{
    pelmr_test::RefusingLoopbackPort refusing;
    const std::string port = refusing.Text();
    RunResult r =
        Pelimor({"-server_map_network_share", "-share_name", GetParam(), "-host", "127.0.0.1", "-port", port});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_FALSE(Contains(r.out, "invalid")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nCannot connect to Pelimor Server @ 127.0.0.1:" + port + "\n")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Admin, PelimorAdminShareFormTest,
                         testing::Values("//files.example/public", "\\\\files.example\\public",
                                         "//files.example/public/sub/dir"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return pelmr_test::CaseName(info.index, info.param);
                         });

// --- Against a real server.

class PelimorServerAdminTest : public pelmr_test::PelimorServerFixture {
protected:
    void SetUp() override
    {
        PelimorServerFixture::SetUp();
        if (!ServerBuilt())
            GTEST_SKIP() << "the server program pelmrs is not built";
    }

    void TearDown() override
    {
        // The server first: it may still read below a mount.
        StopServer();
        for (const std::string& dir : m_mounts)
            pelmr_test::RunTool({"umount", "-l", dir});
        PelimorServerFixture::TearDown();
    }

    // A client logged in as the built-in account.
    std::unique_ptr<SCA_PelimorInterface> Client()
    {
        auto client = std::make_unique<SCA_PelimorInterface>();
        SCA_ULONG error = 0;
        if (!client->Connect("127.0.0.1", Port(), 5000, &error))
            return nullptr;
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        if (!client->Login("admin", "vetro", &status, &userId, &permissions) || status != 1)
            return nullptr;
        return client;
    }

    // A tree with one set of three copies among other files.
    std::string MakeTree(const std::string& name)
    {
        WriteFile(name + "/a/one.txt", std::string(5000, 'o'));
        WriteFile(name + "/b/one.txt", std::string(5000, 'o'));
        WriteFile(name + "/b/one copy.txt", std::string(5000, 'o'));
        WriteFile(name + "/a/other.txt", "other\n");
        return Path(name).string();
    }

    // A report of a local search over tree saved as <reports>/<host>.bkr,
    // the report's host name given with -host.
    std::string MakeReport(const std::string& tree, const std::string& host, std::vector<std::string> extra = {})
    {
        fs::create_directories(Path("reports"));
        std::string file = Path("reports/" + host + ".bkr").string();
        std::vector<std::string> args = {"-search", tree, "-host", host, "-save_report", file};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = Pelimor(args);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(fs::exists(file)) << r.out;
        return file;
    }

    // Puts a saved report into the server's file reports.
    void AddReportToServer(SCA_PelimorInterface* client, const std::string& file)
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupReport report(&config, &user, nullptr);
        SCA_ULONG error = 0;
        ASSERT_TRUE(report.Load(file.c_str(), nullptr, 0, &error)) << file << " " << error;
        SCA_ULONG status = 0, id = 0;
        ASSERT_TRUE(client->AddReport(0, &report, &status, &id)) << file;
        EXPECT_EQ(status, 1u) << file;
    }

    // Starts a search on the server over two very large sparse files of one
    // size: their full signatures take minutes, so the command stays active
    // while the test works (the server stops it when it stops).
    void StartLongCommand(SCA_PelimorInterface* client, SCA_ULONG* id)
    {
        fs::create_directories(Path("long"));
        for (const char* name : {"long/a.bin", "long/b.bin"}) {
            int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ftruncate(fd, static_cast<off_t>(256) << 30), 0);
            close(fd);
        }
        ASSERT_TRUE(client->AddCommand("Long Search", id));
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupCommand command(&user);
        ASSERT_TRUE(client->GetCommand(*id, &command));
        ASSERT_TRUE(command.AddInputDir(Path("long").c_str()));
        ASSERT_TRUE(client->SetCommand(*id, &command));
        SCA_ULONG task = 0;
        ASSERT_TRUE(client->StartCommand(*id, 1, 0, &task));
        ASSERT_TRUE(WaitForStatus(client, *id, kStatusActive));
    }

    SCA_ULONG CommandStatus(SCA_PelimorInterface* client, SCA_ULONG id)
    {
        SCA_ULONG status = 0, task = 0;
        EXPECT_TRUE(client->GetCommandStatus(id, &status, &task));
        return status;
    }

    bool WaitForStatus(SCA_PelimorInterface* client, SCA_ULONG id, SCA_ULONG wanted)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            if (CommandStatus(client, id) == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Mounts a tmpfs whose source reads as the share (root only).
    bool MountAsShare(const std::string& share, const std::string& dir)
    {
        fs::create_directories(dir);
        if (geteuid() != 0 || pelmr_test::RunTool({"mount", "-t", "tmpfs", "-o", "size=1m", share, dir}) != 0)
            return false;
        m_mounts.push_back(dir);
        return true;
    }

    std::vector<std::string> m_mounts;
};

constexpr const char kSmtpSecret[] = "smtp-Secret-4711";
constexpr const char kOdbcSecret[] = "odbc-Secret-0815";
constexpr const char kUserSecret[] = "carol-Secret-2024";
constexpr const char kConnectSecret[] = "connect-Secret-99";
// A report database given by a connection string that holds its password.
constexpr const char kSourceSecret[] = "source-Secret-S3";
const std::string kSourceBeforePassword = "Driver=PostgreSQL Unicode;Server=db;Database=rep;Uid=rep;Pwd=";

TEST_F(PelimorServerAdminTest, ExportHoldsNoSecretAndImportKeepsThem)
{
    EditServerUserConfig([](SCA_DupConfigUser& user) {
        user.SetEmailPassword(kSmtpSecret);
        user.SetOdbcPassword(kOdbcSecret);
        user.SetOdbcDataSource((kSourceBeforePassword + kSourceSecret).c_str());
        user.SetConnectPassword(kConnectSecret);
    });
    StartServer();
    RunResult r = Server({"-server_add_user", "-user_name", "carol", "-user_password", kUserSecret});
    ASSERT_EQ(r.code, 0) << r.out;

    // An older file of a looser mode is replaced, not rewritten in place.
    std::string file = Path("work/server.cfg").string();
    WriteFile("work/server.cfg", "old\n");
    chmod(file.c_str(), 0644);
    r = Server({"-server_export_config", file});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Pelimor configuration exported to - " + file + "\n")) << r.out;
    struct stat st = {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << pelmr_test::Octal(st.st_mode & 07777);

    std::string bytes = ReadFile(file);
    for (const char* secret : {kSmtpSecret, kOdbcSecret, kSourceSecret, kConnectSecret, kUserSecret, "vetro"})
        EXPECT_FALSE(Contains(bytes, secret)) << secret;
    SCA_ConfigObj exported;
    ASSERT_TRUE(exported.Load(file.c_str()));
    EXPECT_EQ(exported.GetFileType(), 1011u);
    EXPECT_EQ(exported.GetFileVersion(), 9u);
    SCA_ULONG productType = 0;
    EXPECT_TRUE(exported.GetField("ProductType", &productType));
    EXPECT_EQ(productType, 136u);
    // The secrets the server keeps stay marked as set.
    for (const char* field : {"EmailPassword", "OdbcPassword", "ConnectPassword", "ServerPassword"})
        EXPECT_STREQ(exported.GetFieldText(field), "********") << field;
    EXPECT_EQ(std::string(exported.GetFieldText("OdbcDataSource")), kSourceBeforePassword + "********");
    SCA_ConfigObj* users = nullptr;
    ASSERT_TRUE(exported.GetField("UserList", &users));
    int carols = 0;
    for (SCA_Field* f = users->GetHead(); f; f = f->GetNext()) {
        if (f->GetType() != SCA_FIELD_TYPE_OBJECT)
            continue;
        auto* user = static_cast<SCA_ConfigObj*>(f);
        if (const char* name = user->GetFieldText("UserName"); name && std::string(name) == "carol") {
            ++carols;
            EXPECT_STREQ(user->GetFieldText("Password"), "********");
        }
    }
    EXPECT_EQ(carols, 1);

    // Imported back with one setting changed: the change arrives, the
    // secrets stay those of the server.
    exported.SetField("MaxReportFiles", static_cast<SCA_ULONG>(77));
    ASSERT_TRUE(exported.Save(file.c_str(), 1011, 9, nullptr, 0600));
    const fs::path stored = fs::path(ServerHome()) / "user.conf";
    const std::string replaced = ReadFile(stored);
    r = Server({"-server_import_config", file});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Pelimor configuration imported from - " + file + "\n")) << r.out;
    // The configuration the import replaced is kept beside it.
    EXPECT_EQ(ReadFile(stored.string() + ".bad"), replaced);

    // The imported user still logs in with the password the server kept.
    {
        SCA_PelimorInterface client;
        SCA_ULONG error = 0;
        ASSERT_TRUE(client.Connect("127.0.0.1", Port(), 5000, &error));
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        ASSERT_TRUE(client.Login("carol", kUserSecret, &status, &userId, &permissions));
        EXPECT_EQ(status, 1u);
    }
    r = Server({"-server_show_users"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "carol")) << r.out;

    StopServer();
    // Sealed at rest, the data source's password with the others.
    for (const char* secret : {kSmtpSecret, kOdbcSecret, kSourceSecret, kConnectSecret})
        EXPECT_FALSE(Contains(ReadFile(stored), secret)) << secret;
    ReadServerUserConfig([](SCA_DupConfigUser& user) {
        EXPECT_STREQ(user.GetEmailPassword(), kSmtpSecret);
        EXPECT_STREQ(user.GetOdbcPassword(), kOdbcSecret);
        EXPECT_EQ(std::string(user.GetOdbcDataSource()), kSourceBeforePassword + kSourceSecret);
        EXPECT_STREQ(user.GetConnectPassword(), kConnectSecret);
        EXPECT_STREQ(user.GetServerPassword(), "vetro");
        EXPECT_EQ(user.GetMaxReportFiles(), 77u);
    });
}

// A backup an earlier build wrote with its passwords in clear holds what was
// typed, the clear copy's mark included: imported, carol logs in with her
// password as the file holds it after a real stop and start, and not with
// what follows the mark.
TEST_F(PelimorServerAdminTest, ImportOfAClearBackupKeepsAPasswordThatBeginsAsTheMark)
{
    StartServer();
    RunResult r = Server({"-server_add_user", "-user_name", "carol", "-user_password", kUserSecret});
    ASSERT_EQ(r.code, 0) << r.out;
    std::string file = Path("work/clear.cfg").string();
    fs::create_directories(Path("work"));
    r = Server({"-server_export_config", file});
    ASSERT_EQ(r.code, 0) << r.out;
    SCA_ConfigObj exported;
    ASSERT_TRUE(exported.Load(file.c_str()));
    const std::string typed = std::string(SPP_SECRET_CLEAR_MARK) + kUserSecret;
    SCA_ConfigObj* users = nullptr;
    ASSERT_TRUE(exported.GetField("UserList", &users));
    for (SCA_Field* f = users->GetHead(); f; f = f->GetNext()) {
        auto* user = static_cast<SCA_ConfigObj*>(f);
        const char* name = f->IsConfigObj() ? user->GetFieldText("UserName") : nullptr;
        if (name && std::string(name) == "carol")
            user->SetField("Password", typed.c_str());
    }
    ASSERT_TRUE(exported.Save(file.c_str(), 1011, 9, nullptr, 0600));
    r = Server({"-server_import_config", file});
    EXPECT_EQ(r.code, 0) << r.out;
    StopServer();
    StartServer();
    auto login = [&](const std::string& password) {
        SCA_PelimorInterface client;
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        return client.Connect("127.0.0.1", Port(), 30000, &error) &&
               client.Login("carol", password.c_str(), &status, &userId, &permissions) && status == 1;
    };
    EXPECT_TRUE(login(typed));
    EXPECT_FALSE(login(kUserSecret));
}

// Files the server must not take: each is refused before anything is sent,
// so a running search goes on and the server's settings stay.
TEST_F(PelimorServerAdminTest, RefusedImportLeavesServerAndRunningCommand)
{
    StartServer();
    auto client = Client();
    ASSERT_TRUE(client);
    SCA_ULONG id = 0;
    StartLongCommand(client.get(), &id);
    std::string good = Path("work/good.cfg").string();
    RunResult r = Server({"-server_export_config", good});
    ASSERT_EQ(r.code, 0) << r.out;

    struct Bad {
        const char* name;
        std::function<void(SCA_ConfigObj&)> edit;
        SCA_ULONG fileType;
        const char* message;
    };
    const Bad bad[] = {
        {"desktop.cfg", [](SCA_ConfigObj& o) { o.SetField("ProductType", static_cast<SCA_ULONG>(103)); }, 1011,
         "The specified configuration file is invalid (product type mismatch).\n"},
        {"untyped.cfg", [](SCA_ConfigObj& o) { o.DeleteField("ProductType"); }, 1011,
         "The specified configuration file is invalid (product type mismatch).\n"},
        {"other-file.cfg", [](SCA_ConfigObj&) {}, 1010,
         "The specified configuration file is invalid (file type mismatch).\n"},
    };
    for (const Bad& b : bad) {
        SCA_ConfigObj obj;
        ASSERT_TRUE(obj.Load(good.c_str()));
        obj.SetField("MaxReportFiles", static_cast<SCA_ULONG>(77));
        b.edit(obj);
        ASSERT_TRUE(obj.Save(Path(std::string("work/") + b.name).c_str(), b.fileType, 9, nullptr, 0600));
    }
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        r = Server({"-server_import_config", Path(std::string("work/") + b.name).string()});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(Contains(r.out, b.message)) << r.out;
        EXPECT_FALSE(Contains(r.out, "imported")) << r.out;
        EXPECT_EQ(CommandStatus(client.get(), id), kStatusActive);
    }
    // Files that are no configuration (or none at all) are the user's: they
    // stay where they are, as they are.
    WriteFile("work/notes.txt", "not a configuration\n");
    WriteFile("work/empty.cfg", "");
    std::string cut = ReadFile(good);
    WriteFile("work/cut.cfg", cut.substr(0, cut.size() / 2));
    for (const char* name : {"work/missing.cfg", "work/notes.txt", "work/empty.cfg", "work/cut.cfg"}) {
        SCOPED_TRACE(name);
        std::string path = Path(name).string();
        bool existed = fs::exists(path);
        std::string before = existed ? ReadFile(path) : "";
        r = Server({"-server_import_config", path});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(Contains(r.out, "Cannot load configuration file - " + path + "\n")) << r.out;
        EXPECT_EQ(fs::exists(path), existed);
        if (existed) {
            EXPECT_EQ(ReadFile(path), before);
        }
        EXPECT_FALSE(fs::exists(path + ".bad"));
        EXPECT_EQ(CommandStatus(client.get(), id), kStatusActive);
    }
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        ASSERT_TRUE(client->GetUserConfig(&config, &user));
        EXPECT_NE(user.GetMaxReportFiles(), 77u);
    }

    // A sound file stops the running search, then replaces the settings;
    // the command keeps its row, which shows the stopped run once its stop
    // has finished.
    r = Server({"-server_import_config", good});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(WaitForStatus(client.get(), id, kStatusCanceled));
}

// A damaged configuration, through each door of the control port that
// replaces the server's whole configuration: pelimor's import, and a
// "SetUserConfig" with every part as any client (an older one too) may send
// it. Each is refused with its reason, and nothing of the server's changes,
// in memory or on disk.
enum class WholeConfigDoor { PelimorImport, SetUserConfig };

struct DamagedImport {
    pelmr_test::BackupDamage damage;
    WholeConfigDoor door;
};

void PrintTo(const DamagedImport& c, std::ostream* os)
{
    *os << (c.door == WholeConfigDoor::PelimorImport ? "pelimor " : "SetUserConfig ") << c.damage.name;
}

std::vector<DamagedImport> DamagedImports()
{
    std::vector<DamagedImport> cases;
    for (const pelmr_test::BackupDamage& d : pelmr_test::BackupDamages())
        cases.push_back({d, WholeConfigDoor::PelimorImport});
    // A file version is not part of the tree a client sends.
    for (const pelmr_test::BackupDamage& d : pelmr_test::BackupDamagesInTree())
        cases.push_back({d, WholeConfigDoor::SetUserConfig});
    return cases;
}

class PelimorDamagedImportTest : public PelimorServerAdminTest, public testing::WithParamInterface<DamagedImport> {};

TEST_P(PelimorDamagedImportTest, IsRefusedWithTheReasonAndChangesNothing)
{
    const DamagedImport& c = GetParam();
    const std::string watched = Path("watched").string();
    fs::create_directories(watched);
    EditServerUserConfig([&](SCA_DupConfigUser& user) { pelmr_test::AddDamageTargets(&user, watched.c_str()); });
    StartServer();
    fs::create_directories(Path("work"));
    const std::string good = Path("work/server.cfg").string();
    RunResult r = Server({"-server_export_config", good});
    ASSERT_EQ(r.code, 0) << r.out;
    SCA_ConfigObj exported("UserConfig");
    SCA_ULONG fileType = 0;
    ASSERT_TRUE(SCA_ReadUserConfigFile(good.c_str(), &exported, &fileType));
    const std::string damaged = Path("work/damaged.cfg").string();
    ASSERT_TRUE(pelmr_test::WriteDamagedBackup(&exported, c.damage, damaged));

    auto client = Client();
    ASSERT_TRUE(client);
    SCA_ConfigObj* served = nullptr;
    ASSERT_TRUE(client->GetUserConfig(&served));
    std::unique_ptr<SCA_ConfigObj> before(served);
    const fs::path stored = fs::path(ServerHome()) / "user.conf";
    const std::string fileBefore = ReadFile(stored);

    if (c.door == WholeConfigDoor::PelimorImport) {
        r = Server({"-server_import_config", damaged});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(Contains(r.out, std::string("The specified configuration file is invalid (") + c.damage.reason))
            << r.out;
        EXPECT_FALSE(Contains(r.out, "imported")) << r.out;
    } else {
        SCA_ConfigObj tree("UserConfig");
        ASSERT_TRUE(SCA_ReadUserConfigFile(damaged.c_str(), &tree, &fileType));
        EXPECT_FALSE(client->SetUserConfig(&tree, SCA_DUP_CFG_ALL));
        EXPECT_TRUE(Contains(ServerOutput(), std::string("Cannot replace the configuration: ") + c.damage.reason))
            << ServerOutput();
    }
    ASSERT_TRUE(client->GetUserConfig(&served));
    std::unique_ptr<SCA_ConfigObj> after(served);
    EXPECT_TRUE(after->IsEqualTree(before.get()));
    EXPECT_EQ(ReadFile(stored), fileBefore);
    EXPECT_FALSE(fs::exists(stored.string() + ".bad"));
}

INSTANTIATE_TEST_SUITE_P(Doors, PelimorDamagedImportTest, testing::ValuesIn(DamagedImports()),
                         [](const testing::TestParamInfo<DamagedImport>& info) {
                             return std::string(info.param.door == WholeConfigDoor::PelimorImport ? "Pelimor_"
                                                                                                  : "SetUserConfig_") +
                                    info.param.damage.name;
                         });

// Every import keeps the configuration it replaces beside it, and only the
// newest ten of those copies stay.
TEST_F(PelimorServerAdminTest, ImportsKeepTheNewestTenReplacedConfigurations)
{
    StartServer();
    fs::create_directories(Path("work"));
    const std::string file = Path("work/server.cfg").string();
    RunResult r = Server({"-server_export_config", file});
    ASSERT_EQ(r.code, 0) << r.out;
    SCA_ConfigObj exported;
    ASSERT_TRUE(exported.Load(file.c_str()));
    const fs::path home = ServerHome();
    // Import n sets the limit to 100 + n: the copy made at import n holds
    // the one import n - 1 set.
    for (SCA_ULONG n = 1; n <= 14; ++n) {
        exported.SetField("MaxReportFiles", SCA_ULONG(100 + n));
        ASSERT_TRUE(exported.Save(file.c_str(), 1011, 9, nullptr, 0600));
        r = Server({"-server_import_config", file});
        ASSERT_EQ(r.code, 0) << n << r.out;
    }
    std::vector<SCA_ULONG> kept;
    for (const auto& e : fs::directory_iterator(home)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("user.conf.bad", 0) != 0)
            continue;
        SCA_ConfigObj copy;
        ASSERT_TRUE(copy.Load(e.path().c_str())) << name;
        SCA_ULONG limit = 0;
        ASSERT_TRUE(copy.GetField("MaxReportFiles", &limit)) << name;
        kept.push_back(limit);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<SCA_ULONG>{104, 105, 106, 107, 108, 109, 110, 111, 112, 113}));
}

// An import leaves the server exactly the file's jobs, shares, rules and
// monitors, whatever the server holds by then, and the server's own secrets.
// The row says whether the file has them.
class PelimorImportListsTest : public PelimorServerAdminTest, public testing::WithParamInterface<bool> {};

TEST_P(PelimorImportListsTest, ImportLeavesTheServerTheFilesLists)
{
    const bool fileHasThem = GetParam();
    const std::string watched = Path("watched").string();
    fs::create_directories(watched);
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        user.SetEmailPassword(kSmtpSecret);
        user.SetOdbcPassword(kOdbcSecret);
        if (fileHasThem)
            pelmr_test::AddOneOfEachList(&user, watched.c_str());
    });
    StartServer();
    fs::create_directories(Path("work"));
    const std::string file = Path("work/server.cfg").string();
    RunResult r = Server({"-server_export_config", file});
    ASSERT_EQ(r.code, 0) << r.out;
    SCA_ConfigObj exported;
    ASSERT_TRUE(exported.Load(file.c_str()));
    for (const char* list : pelmr_test::kOtherLists) {
        SCA_ConfigObj* inFile = nullptr;
        ASSERT_EQ(exported.GetField(list, &inFile) != 0, fileHasThem) << list;
    }

    // After the export the server loses the file's lists, or gains some.
    {
        auto client = Client();
        ASSERT_TRUE(client);
        if (fileHasThem) {
            SCA_SearchRuleSet noRules(nullptr);
            SCA_NetShareList noShares;
            ASSERT_TRUE(client->DeleteAllPeriodicJobs() && client->DeleteAllSpaceMonitors());
            ASSERT_TRUE(client->SetCustomRules(&noRules) && client->SetNetShareList(&noShares));
        } else {
            SPP_Config config;
            SCA_DupConfigUser user(&config, nullptr);
            ASSERT_TRUE(client->GetUserConfig(&config, &user));
            pelmr_test::AddOneOfEachList(&user, watched.c_str());
            ASSERT_TRUE(client->SetUserConfig(&user, SCA_DUP_CFG_ALL));
        }
    }

    r = Server({"-server_import_config", file});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Pelimor configuration imported from - " + file + "\n")) << r.out;
    StopServer();
    ReadServerUserConfig([&](SCA_DupConfigUser& user) {
        SCA_ConfigObj now("UserConfig");
        ASSERT_TRUE(user.Serialize(&now, SPP_SECRET_PLACEHOLDER));
        for (const char* list : pelmr_test::kOtherLists) {
            SCA_ConfigObj* inFile = nullptr;
            SCA_ConfigObj* onServer = nullptr;
            const bool fileHas = exported.GetField(list, &inFile), serverHas = now.GetField(list, &onServer);
            EXPECT_EQ(serverHas, fileHas) << list;
            if (fileHas && serverHas) {
                EXPECT_TRUE(inFile->IsEqualTree(onServer)) << list;
            }
        }
        EXPECT_EQ(user.GetPeriodicJobs()->Count(), fileHasThem ? 1u : 0u);
        EXPECT_EQ(user.GetSpaceMonitors()->Count(), fileHasThem ? 1u : 0u);
        EXPECT_STREQ(user.GetEmailPassword(), kSmtpSecret);
        EXPECT_STREQ(user.GetOdbcPassword(), kOdbcSecret);
    });
}

INSTANTIATE_TEST_SUITE_P(Admin, PelimorImportListsTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "FileWithLists" : "FileWithoutLists");
});

// What an import cannot bring is told, by whom it cannot be done before
// anything stops: parts the user's rights do not cover (told by pelimor),
// active searches the user may not stop, a configuration nobody could log
// in to change back (told by the server, its reason printed), each refused
// whole, exit 1; passwords that arrive empty (imported, and named to be set
// again).
struct ImportOutcomeCase {
    const char* name;
    // The importing user's rights; every right for the server's account.
    SCA_ULONG rights;
    // Changes the exported file before the import.
    std::function<void(SCA_ConfigObj* file)> edit;
    // A search runs while the file is imported.
    bool running;
    int code;
    std::vector<std::string> says;
    // Checked on the server's configuration once the run is over.
    std::function<void(SCA_DupConfigUser& after)> check;
    // The server's data root takes no copy of the file it would replace
    // while the file is imported (made immutable).
    bool rootTakesNoCopy = false;
    // The server's configuration file cannot be replaced while the file is
    // imported (made immutable; its directory still takes new files).
    bool fileFixed = false;
};

void PrintTo(const ImportOutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorImportOutcomeTest : public PelimorServerAdminTest,
                                 public testing::WithParamInterface<ImportOutcomeCase> {};

constexpr SCA_ULONG kConfigRight = 16;
constexpr SCA_ULONG kEveryRight = 0xFFFFFFFF;
constexpr char kOperatorSecret[] = "Operator-Secret-5";

TEST_P(PelimorImportOutcomeTest, SaysWhatIsLeftOut)
{
    const ImportOutcomeCase& c = GetParam();
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        user.SetEmailServer("mail.one.invalid");
        user.SetEmailPassword(kSmtpSecret);
        // The server's own account imports with every right; a listed
        // user with the rights of the case otherwise.
        SCA_SppUser* u = nullptr;
        ASSERT_TRUE(
            user.GetUserList()->AddUser("operator", kOperatorSecret, c.rights == kEveryRight ? 1 : c.rights, &u));
    });
    StartServer();
    fs::create_directories(Path("work"));
    const std::string file = Path("work/server.cfg").string();
    RunResult r = Server({"-server_export_config", file});
    ASSERT_EQ(r.code, 0) << r.out;
    SCA_ConfigObj tree("UserConfig");
    SCA_ULONG fileType = 0;
    ASSERT_TRUE(SCA_ReadUserConfigFile(file.c_str(), &tree, &fileType));
    tree.SetField("MaxReportFiles", static_cast<SCA_ULONG>(77));
    c.edit(&tree);
    ASSERT_TRUE(tree.Save(file.c_str(), 1011, 9, nullptr, 0600));

    auto client = Client();
    ASSERT_TRUE(client);
    SCA_ULONG id = 0;
    if (c.running)
        StartLongCommand(client.get(), &id);
    fs::path stored;
    ReadServerUserConfig([&](SCA_DupConfigUser& u) { stored = u.GetConfigFileName(); });
    ASSERT_FALSE(stored.empty());
    const std::string storedBefore = ReadFile(stored.string());
    fs::path root;
    if (c.rootTakesNoCopy) {
        root = stored.parent_path();
        if (!pelmr_test::SetImmutable(root, true))
            GTEST_SKIP() << "the data root cannot be made immutable here";
    }
    fs::path fixedFile;
    if (c.fileFixed) {
        if (!pelmr_test::SetImmutableFile(stored, true))
            GTEST_SKIP() << "the configuration file cannot be made immutable here";
        fixedFile = stored;
    }
    if (c.rights == kEveryRight)
        r = Server({"-server_import_config", file});
    else
        r = Server({"-server_import_config", file, "-user", "operator", "-password", kOperatorSecret});
    if (!root.empty()) {
        ASSERT_TRUE(pelmr_test::SetImmutable(root, false));
    }
    if (!fixedFile.empty()) {
        ASSERT_TRUE(pelmr_test::SetImmutableFile(fixedFile, false));
    }
    // A refused file leaves the stored one as it was; one that could not
    // be saved is refused before a copy of the stored one is kept.
    if (c.code != 0) {
        EXPECT_EQ(ReadFile(stored.string()), storedBefore);
    }
    if (c.fileFixed || c.rootTakesNoCopy) {
        EXPECT_FALSE(fs::exists(stored.string() + ".bad"));
    }
    EXPECT_EQ(r.code, c.code) << r.out;
    for (const std::string& text : c.says)
        EXPECT_TRUE(Contains(r.out, text)) << text << "\n" << r.out;
    EXPECT_FALSE(Contains(r.out, "Cannot stop active commands.\n")) << r.out;
    EXPECT_EQ(Contains(r.out, "Pelimor configuration imported from - "), c.code == 0) << r.out;
    if (c.running) {
        // Nothing stops before the file is taken: the search still runs, so
        // it can be paused (one whose stop is under way shows active until
        // its stop has finished, and is not paused).
        EXPECT_EQ(CommandStatus(client.get(), id), kStatusActive);
        EXPECT_TRUE(client->PauseCommand(id));
        EXPECT_EQ(CommandStatus(client.get(), id), kStatusPaused);
    }
    client.reset();
    StopServer();
    ReadServerUserConfig([&](SCA_DupConfigUser& user) {
        EXPECT_EQ(user.GetMaxReportFiles() == 77u, c.code == 0);
        if (c.check)
            c.check(user);
    });
}

// A user entry the server lacks, its password held as the placeholder.
void AddUserEntry(SCA_ConfigObj* tree, const char* name)
{
    SCA_ConfigObj* users = nullptr;
    ASSERT_TRUE(tree->GetField("UserList", &users));
    SCA_ConfigObj* entry = users->AddConfigObj("77");
    ASSERT_NE(entry, nullptr);
    entry->AddField("UserId", static_cast<SCA_ULONG>(77));
    entry->AddField("UserName", name);
    entry->AddField("Password", SPP_SECRET_PLACEHOLDER_TEXT);
    entry->AddField("Permissions", static_cast<SCA_ULONG>(1));
    users->SetField("NextId", static_cast<SCA_ULONG>(78));
}

void AddCommandEntry(SCA_ConfigObj* tree, const char* name)
{
    SCA_ConfigObj* commands = nullptr;
    if (!tree->GetField("CommandList", &commands))
        commands = tree->AddConfigObj("CommandList");
    ASSERT_NE(commands, nullptr);
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand command(&user);
    command.SetName(name);
    SCA_ConfigObj* entry = commands->AddConfigObj(name);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(command.Serialize(entry));
}

INSTANTIATE_TEST_SUITE_P(
    Imports, PelimorImportOutcomeTest,
    testing::Values(
        ImportOutcomeCase{"ConfigurationRightAloneNoneActive", kConfigRight, [](SCA_ConfigObj*) {}, false, 0, {}, {}},
        ImportOutcomeCase{
            "ConfigurationRightAloneChangingCommands",
            kConfigRight,
            [](SCA_ConfigObj* t) { AddCommandEntry(t, "Brought Along"); },
            false,
            1,
            {"Cannot import server configuration: the file changes parts this user may not change:\n",
             "    the command list (Permission to 'Add Commands' has been denied.)\n", "Nothing is imported.\n"},
            [](SCA_DupConfigUser& u) { EXPECT_FALSE(u.GetCommandList()->IsCommandExists("Brought Along")); }},
        ImportOutcomeCase{"ActiveSearchWithoutTheRunRight",
                          kConfigRight | 128 | 256 | 512,
                          [](SCA_ConfigObj*) {},
                          true,
                          1,
                          {"Cannot import server configuration: Cannot replace the configuration: its active commands "
                           "cannot be stopped: Permission to 'Run Commands' has been denied; nothing is changed.\n"},
                          {}},
        ImportOutcomeCase{"MailServerOfTheFileIsAnother",
                          kEveryRight,
                          [](SCA_ConfigObj* t) { t->SetField("EmailServer", "mail.two.invalid"); },
                          false,
                          0,
                          {"Imported without their password (set it again): e-mail password.\n"},
                          [](SCA_DupConfigUser& u) {
                              EXPECT_STREQ(u.GetEmailServer(), "mail.two.invalid");
                              EXPECT_STREQ(u.GetEmailPassword(), "");
                          }},
        ImportOutcomeCase{"UserTheServerLacks",
                          kEveryRight,
                          [](SCA_ConfigObj* t) { AddUserEntry(t, "carol"); },
                          false,
                          0,
                          {"Imported without their password (set it again): password of user carol.\n"},
                          [](SCA_DupConfigUser& u) {
                              SCA_SppUser* carol = nullptr;
                              ASSERT_TRUE(u.GetUserList()->GetUser("carol", &carol));
                              EXPECT_STREQ(carol->GetPassword(), "");
                          }},
        ImportOutcomeCase{"UserOfAnotherNameUnderTheSameId",
                          kEveryRight,
                          [](SCA_ConfigObj* t) {
                              // Another server's user under the id this
                              // server's operator has.
                              SCA_ConfigObj* users = nullptr;
                              ASSERT_TRUE(t->GetField("UserList", &users));
                              for (SCA_Field* f = users->GetHead(); f; f = f->GetNext()) {
                                  auto* entry = static_cast<SCA_ConfigObj*>(f);
                                  const char* name = f->IsConfigObj() ? entry->GetFieldText("UserName") : nullptr;
                                  if (name && std::string(name) == "operator")
                                      entry->SetField("UserName", "mallory");
                              }
                          },
                          false,
                          0,
                          {"Imported without their password (set it again): password of user mallory.\n"},
                          [](SCA_DupConfigUser& u) {
                              SCA_SppUser* mallory = nullptr;
                              ASSERT_TRUE(u.GetUserList()->GetUser("mallory", &mallory));
                              EXPECT_STREQ(mallory->GetPassword(), "");
                          }},
        ImportOutcomeCase{"SystemLogonNobodyCouldTurnOff",
                          kEveryRight,
                          [](SCA_ConfigObj* t) {
                              t->SetField("EnableOsLogon", static_cast<SCA_ULONG>(1));
                              t->SetField("ServerLogonMode", static_cast<SCA_ULONG>(1));
                          },
                          false,
                          1,
                          {"Cannot import server configuration: SCA_PelimorAgent::SetUserConfig: with the system logon "
                           "on, no login could change it back",
                           "; nothing is changed.\n"},
                          [](SCA_DupConfigUser& u) { EXPECT_EQ(u.GetEnableOsLogon(), 0); }},
        ImportOutcomeCase{"DataRootTakesNoCopyOfTheReplacedFile",
                          kEveryRight,
                          [](SCA_ConfigObj*) {},
                          true,
                          1,
                          {"Cannot import server configuration: Cannot replace the configuration: the configuration "
                           "file ",
                           "user.conf cannot be replaced: its directory takes no new file (Operation not permitted); "
                           "nothing is restored.\n"},
                          {},
                          true},
        ImportOutcomeCase{"ConfigurationFileCannotBeReplaced",
                          kEveryRight,
                          [](SCA_ConfigObj*) {},
                          true,
                          1,
                          {"Cannot import server configuration: Cannot replace the configuration: the configuration "
                           "file ",
                           "user.conf cannot be replaced: it is marked immutable; nothing is restored.\n"},
                          {},
                          false,
                          true}),
    [](const testing::TestParamInfo<ImportOutcomeCase>& info) { return std::string(info.param.name); });

TEST_F(PelimorServerAdminTest, UsersAddShowDeleteAndDeleteAll)
{
    StartServer();
    RunResult r = Server({"-server_add_user", "-user_name", "bob", "-user_password", "bob-Secret-42"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "User 'bob' added.\n")) << r.out;
    r = Server({"-server_add_user", "-user_name", "eve", "-user_password", "eve-Secret-43"});
    EXPECT_EQ(r.code, 0) << r.out;

    r = Server({"-server_show_users"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "bob")) << r.out;
    EXPECT_TRUE(Contains(r.out, "eve")) << r.out;
    // Every permission.
    EXPECT_TRUE(Contains(r.out, "0xFFFFFFFF")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Secret")) << r.out;
    EXPECT_FALSE(Contains(r.out, "********")) << r.out;

    // The new user logs in with every right: it may add users itself.
    {
        SCA_PelimorInterface client;
        SCA_ULONG error = 0;
        ASSERT_TRUE(client.Connect("127.0.0.1", Port(), 5000, &error));
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        ASSERT_TRUE(client.Login("bob", "bob-Secret-42", &status, &userId, &permissions));
        EXPECT_EQ(status, 1u);
        EXPECT_EQ(permissions, 0xFFFFFFFFu);
    }

    r = Server({"-server_add_user", "-user_name", "bob", "-user_password", "another"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "The specified user name is already in use.\n")) << r.out;

    r = Server({"-server_delete_user", "-user_name", "bob"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "User 'bob' deleted.\n")) << r.out;
    r = Server({"-server_delete_user", "-user_name", "bob"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "The specified user name is invalid.\n")) << r.out;
    r = Server({"-server_show_users"});
    EXPECT_FALSE(Contains(r.out, "bob")) << r.out;
    EXPECT_TRUE(Contains(r.out, "eve")) << r.out;

    r = Server({"-server_delete_all_users"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "All users deleted.\n")) << r.out;
    // The server's own account is no listed user: it still logs in.
    r = Server({"-server_show_users"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(Contains(r.out, "eve")) << r.out;

    StopServer();
    std::string config = ReadFile(fs::path(ServerHome()) / "user.conf");
    for (const char* secret : {"bob-Secret-42", "eve-Secret-43"})
        EXPECT_FALSE(Contains(config, secret)) << secret;
}

// Wrong passwords one after the other from this machine: the server checks
// the first and turns away, unchecked, a try during the wait it brings;
// pelimor says so, with the seconds to wait, and fails the run. The waits
// grow with each failure, so a try soon comes during one however slow the
// machine. The right password during a wait is told the same way, and
// taken once the wait is over.
TEST_F(PelimorServerAdminTest, ALoginTooSoonAfterFailuresIsToldApartFromAWrongPassword)
{
    StartServer();
    const std::string told = "Too many failed logins from this address: try again in ";
    RunResult wrong, early;
    for (int i = 0; i < 8 && early.code < 0; ++i) {
        RunResult r = Server({"-server_show_users", "-user", "admin", "-password", "not-the-password"});
        (Contains(r.out, told) ? early : wrong) = r;
    }
    EXPECT_EQ(wrong.code, 1) << wrong.out;
    EXPECT_TRUE(Contains(wrong.out, "Pelimor Server authentication failed.")) << wrong.out;
    EXPECT_FALSE(Contains(wrong.out, told)) << wrong.out;
    ASSERT_EQ(early.code, 1) << "no try came during a wait: " << wrong.out;
    EXPECT_TRUE(std::regex_search(early.out, std::regex(told + "[1-9][0-9]* s\n"))) << early.out;
    EXPECT_FALSE(Contains(early.out, "authentication failed")) << early.out;
    // The right password: turned away as too soon until the wait is over,
    // then taken.
    RunResult right;
    for (int i = 0; i < 80; ++i) {
        right = Server({"-server_show_users"});
        if (right.code == 0)
            break;
        EXPECT_TRUE(Contains(right.out, told)) << right.out;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(right.code, 0) << right.out;
}

TEST_F(PelimorServerAdminTest, HostsAnalysisOfTwoHostsPrintsTableAndWritesPdf)
{
    std::string tree = MakeTree("tree");
    std::string alpha = MakeReport(tree, "alpha");
    std::string beta = MakeReport(tree, "beta");
    StartServer();
    {
        auto client = Client();
        ASSERT_TRUE(client);
        AddReportToServer(client.get(), alpha);
        AddReportToServer(client.get(), beta);
    }
    std::string pdf = Path("work/hosts.pdf").string();
    RunResult r = Server({"-server_analyze_hosts", "-save_pdf_report", pdf});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Hosts Analysis Operation Completed.\n\n2 - Unique Hosts In the Reports Database.\n\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "alpha")) << r.out;
    EXPECT_TRUE(Contains(r.out, "beta")) << r.out;
    EXPECT_FALSE(Contains(r.out, "No hosts analysis results")) << r.out;

    EXPECT_GE(pelmr_test::PdfPageCount(pdf), 1) << pelmr_test::PdfInfo(pdf);
    std::string text = pelmr_test::PdfText(pdf);
    EXPECT_TRUE(Contains(text, "Hosts Analysis Report")) << text;
    EXPECT_TRUE(Contains(text, "alpha")) << text;
    EXPECT_TRUE(Contains(text, "beta")) << text;

    // The views the analyses made are gone from the server again: a second
    // run answers the same.
    r = Server({"-server_analyze_hosts"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "2 - Unique Hosts In the Reports Database.\n")) << r.out;

    // A document that cannot be written fails the run.
    std::string nowhere = Path("work/no-such-dir/hosts.pdf").string();
    r = Server({"-server_analyze_hosts", "-save_pdf_report", nowhere});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Cannot save the hosts analysis report - " + nowhere + "\n")) << r.out;
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(PelimorServerAdminTest, AnalysesOfOneHostAndOneUserHaveNoResults)
{
    std::string tree = MakeTree("tree");
    std::string alpha = MakeReport(tree, "alpha", {"-show_users"});
    StartServer();
    {
        auto client = Client();
        ASSERT_TRUE(client);
        AddReportToServer(client.get(), alpha);
    }
    std::string pdf = Path("work/one.pdf").string();
    RunResult r = Server({"-server_analyze_hosts", "-save_pdf_report", pdf});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Hosts Analysis Operation Completed.\n\nNo hosts analysis results to display.\n"
                                "Please, search duplicate files in two or more hosts and try again.\n"))
        << r.out;
    EXPECT_FALSE(fs::exists(pdf));

    // Every file has one owner.
    r = Server({"-server_analyze_users", "-save_pdf_report", pdf});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Users Analysis Operation Completed.\n\nNo users analysis results to display.\n"
                                "Please, enable processing of user names and try again.\n"))
        << r.out;
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PelimorServerAdminTest, UsersAnalysisOfTwoOwnersPrintsTableAndWritesPdf)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "files of a second owner need root";
    // Two sets of three, each with two copies of one owner: whichever copy
    // the search keeps as the original, both owners hold duplicates.
    std::string tree = MakeTree("tree");
    WriteFile("tree/c/two.txt", std::string(7000, 't'));
    WriteFile("tree/c/two copy.txt", std::string(7000, 't'));
    WriteFile("tree/c/two again.txt", std::string(7000, 't'));
    for (const char* name : {"tree/b/one.txt", "tree/b/one copy.txt", "tree/c/two.txt"})
        ASSERT_EQ(chown(Path(name).c_str(), pelmr_test::kNobody, pelmr_test::kNobody), 0);
    std::string alpha = MakeReport(tree, "alpha", {"-show_users"});
    StartServer();
    {
        auto client = Client();
        ASSERT_TRUE(client);
        AddReportToServer(client.get(), alpha);
    }
    std::string pdf = Path("work/users.pdf").string();
    RunResult r = Server({"-server_analyze_users", "-save_pdf_report", pdf});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Users Analysis Operation Completed.\n\n2 - Unique Users In the Reports Database.\n\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "nobody")) << r.out;
    EXPECT_TRUE(Contains(r.out, "root")) << r.out;
    EXPECT_GE(pelmr_test::PdfPageCount(pdf), 1) << pelmr_test::PdfInfo(pdf);
    std::string text = pelmr_test::PdfText(pdf);
    EXPECT_TRUE(Contains(text, "Users Analysis Report")) << text;
    EXPECT_TRUE(Contains(text, "nobody")) << text;
}

// An owner who first appears in a later report of the same input is a user
// of the analysis: the owners are those of the report the analysis takes.
TEST_F(PelimorServerAdminTest, UsersAnalysisTakesTheOwnersOfTheNewestReport)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "files of a second owner need root";
    std::string tree = MakeTree("tree");
    std::string first = MakeReport(tree, "alpha", {"-show_users"});
    fs::rename(first, Path("reports/alpha-first.bkr"));
    for (const char* name : {"tree/c/two.txt", "tree/c/two copy.txt", "tree/c/two again.txt"}) {
        WriteFile(name, std::string(6000, 't'));
        ASSERT_EQ(chown(Path(name).c_str(), pelmr_test::kNobody, pelmr_test::kNobody), 0);
    }
    std::string second = MakeReport(tree, "alpha", {"-show_users", "-label", "later"});
    StartServer();
    {
        auto client = Client();
        ASSERT_TRUE(client);
        AddReportToServer(client.get(), Path("reports/alpha-first.bkr").string());
        AddReportToServer(client.get(), second);
    }
    RunResult r = Server({"-server_analyze_users"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Users Analysis Operation Completed.\n\n2 - Unique Users In the Reports Database.\n\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "nobody")) << r.out;
    EXPECT_TRUE(Contains(r.out, "root")) << r.out;
}

TEST_F(PelimorServerAdminTest, ShareTheServerCannotMapFailsTheRun)
{
    StartServer();
    // Not mounted, and the server mounts nothing it cannot reach (as root no
    // SMB server answers on 127.0.0.1; otherwise it may not mount at all).
    RunResult r = Server({"-server_map_network_share", "-share_name", "//127.0.0.1/pelmr-no-such-share", "-share_user",
                          "guest", "-share_password", "share-Secret-7"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nCannot map the specified network share (")) << r.out;
    EXPECT_FALSE(Contains(r.out, "successfully connected")) << r.out;
    EXPECT_FALSE(Contains(r.out, "mapped as")) << r.out;
    EXPECT_FALSE(Contains(ServerOutput(), "share-Secret-7")) << ServerOutput();
    // The reason the server knows, not an errno text, reaches the user and
    // the server's log; no empty mount point is left behind.
    if (geteuid() != 0) {
        EXPECT_TRUE(Contains(r.out, "(the share is not mounted, and mounting it needs root).\n")) << r.out;
    } else {
        // With mount.cifs installed, its reason follows ("...: Connection
        // refused").
        EXPECT_TRUE(Contains(r.out, "(cannot run mount.cifs).\n") ||
                    Contains(r.out, "(mount.cifs could not mount the share).\n") ||
                    Contains(r.out, "(mount.cifs could not mount the share: "))
            << r.out;
    }
    EXPECT_FALSE(Contains(r.out, "No such file or directory")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Operation not permitted")) << r.out;
    EXPECT_TRUE(Contains(ServerOutput(), "Cannot map network share //127.0.0.1/pelmr-no-such-share: "))
        << ServerOutput();
    fs::path mounts = fs::path(ServerHome()) / "mnt";
    if (fs::exists(mounts)) {
        EXPECT_TRUE(fs::is_empty(mounts)) << "a mount point was left behind";
    }
}

TEST_F(PelimorServerAdminTest, ShareAlreadyMountedIsConnected)
{
    std::string dir = Path("mnt/admin-share").string();
    if (!MountAsShare("//127.0.0.1/pelmradmin", dir))
        GTEST_SKIP() << "cannot mount a tmpfs here";
    StartServer();
    RunResult r = Server({"-server_map_network_share", "-share_name", "\\\\127.0.0.1\\pelmradmin"});
    EXPECT_EQ(r.code, 0) << r.out;
    // Shown as the server knows the share, whichever separators were typed.
    EXPECT_TRUE(Contains(r.out, "//127.0.0.1/pelmradmin - successfully connected\n")) << r.out;

    r = Server({"-server_map_network_share", "-share_name", "//127.0.0.1/pelmradmin", "-drive_letter", dir});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "//127.0.0.1/pelmradmin - mapped as - " + dir + "\n")) << r.out;
}

} // namespace
