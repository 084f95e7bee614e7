// A backup put in place of a server's whole configuration through each door
// that takes one: the client's Restore Configuration (chosen from its menu,
// its file dialog and message boxes answered as a user answers them),
// pelimor's -server_import_config, and the web's restore (posted as its
// form posts it), against a real pelmrs on 127.0.0.1. One table holds the
// rules every door keeps: a backup the server refuses stops no search and
// changes nothing, and the door shows the reason; the commands keep their
// run states; the figures the server changed as it ran since the backup (the
// task counters, a command's last run) are no change a right is asked for,
// and stay the server's; a password the file holds sealed (a copy of a data
// root's user.conf) arrives where the server's key opens it, and every door
// names each one that did not arrive; a data root without room for the new
// configuration beside a copy of the old one refuses it before any search
// stops.
#include "ClientTestSupport.h"
#include "ImmutableDir.h"
#include "ModalScript.h"
#include "ModalSteps.h"
#include "RunTool.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SecretBox.h"
#include "SCA_UserConfigFile.h"
#include "SCA_UserConfigParts.h"
#include "SPP_CfgFields.h"
#include "SPP_Product.h"
#include "SPP_ReportFormat.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

using namespace client_test;

namespace {

// The server's own account logs in with every right.
constexpr SCA_ULONG kEveryRight = 0xFFFFFFFF;
constexpr SCA_ULONG kConfigRight = 16;
constexpr SCA_ULONG kServerRight = 32;
constexpr SCA_ULONG kCommandRights = 128 | 256 | 512;
constexpr SCA_ULONG kRunRight = 1024;
constexpr SCA_ULONG kAllBits = 0x3FFF;
// The listed user who restores when a case names rights of its own.
constexpr char kRestorer[] = "pelmr-restorer";
constexpr char kRestorerSecret[] = "Restorer-Secret-6";
// A name no system lists: a user of that name is no account of the server's
// machine.
constexpr char kNoAccount[] = "pelmr-no-such-account";

constexpr SCA_ULONG kRunning = 11;
constexpr SCA_ULONG kPaused = 12;
constexpr SCA_ULONG kCanceled = 17;
constexpr SCA_ULONG kWithErrors = 22;

enum class Door { Client, Pelimor, Web };

const char* DoorName(Door d)
{
    return d == Door::Client ? "client" : d == Door::Pelimor ? "pelimor" : "web";
}

// A user entry the server lacks: an administrator of users and settings.
void AddAdministrator(SCA_ConfigObj* backup, const char* name)
{
    SCA_ConfigObj* users = nullptr;
    if (!backup->GetField("UserList", &users))
        users = backup->AddConfigObj("UserList");
    SCA_ConfigObj* entry = users ? users->AddConfigObj("77") : nullptr;
    if (!entry)
        return;
    entry->AddField("UserId", SCA_ULONG(77));
    entry->AddField("UserName", name);
    entry->AddField("Password", SPP_SECRET_PLACEHOLDER_TEXT);
    entry->AddField("Permissions", SCA_ULONG(16 | 64));
    users->SetField("NextId", SCA_ULONG(78));
}

// The entry of a command copied once more under another entry name, its own
// name kept: a hand edit.
void CopyCommandEntry(SCA_ConfigObj* backup, const char* command, const char* entryName)
{
    SCA_ConfigObj* list = nullptr;
    SCA_ConfigObj* entry = nullptr;
    if (!backup->GetField("CommandList", &list) || !list->GetField(command, &entry))
        return;
    if (SCA_ConfigObj* copy = list->AddConfigObj(entryName))
        copy->SetContent(entry);
}

// A next start no schedule of the server gives: the year 2100.
constexpr SCA_UINT64 kHandEditedNextStart = 4102444800ull;

// The next start of the backup's periodic job set by hand.
void SetJobsNextStart(SCA_ConfigObj* backup)
{
    SCA_ConfigObj* jobs = nullptr;
    if (!backup->GetField("PeriodicJobs", &jobs))
        return;
    for (SCA_Field* f = jobs->GetHead(); f; f = f->GetNext())
        if (f->IsConfigObj())
            static_cast<SCA_ConfigObj*>(f)->SetField("NextStart", kHandEditedNextStart);
}

// A search command's entry added to the backup under name, its inputs three
// long folder names: a backup larger than the server's file by far.
void AddLargeCommand(SCA_ConfigObj* backup, const std::string& name)
{
    SCA_ConfigObj* list = nullptr;
    if (!backup->GetField("CommandList", &list))
        list = backup->AddConfigObj("CommandList");
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand command(&user);
    command.SetName(name.c_str());
    for (char c : {'a', 'b', 'c'})
        command.AddInputDir(("/srv/" + std::string(240, c) + "/" + name).c_str());
    SCA_ConfigObj* entry = list ? list->AddConfigObj(name.c_str()) : nullptr;
    if (entry)
        command.Serialize(entry);
}

void GrowBackup(SCA_ConfigObj* backup)
{
    for (int i = 0; i < 250; ++i)
        AddLargeCommand(backup, "Filler " + std::to_string(i));
}

// The passwords a copy of a data root's user.conf holds, sealed: those of a
// user, the mail and the database (the field's and the data source's own)
// with another data root's key, another user's with the server's own.
constexpr char kCarriedUser[] = "dave";
constexpr char kCarriedSecret[] = "Dave-Secret-12";
constexpr char kLostUser[] = "carol";
constexpr char kLostSecret[] = "Carol-Secret-13";
const char* const kLostLabels[] = {"password of user carol", "e-mail password", "database password",
                                   "password in the data source"};

bool AddSealedPasswords(SCA_ConfigObj* backup, const fs::path& serverKey, const fs::path& otherKey)
{
    SCA_SecretBox server, other;
    std::string carol, dave, mail, odbc, source;
    if (!server.LoadKey(serverKey.c_str(), 0) || !other.LoadKey(otherKey.c_str(), 1) ||
        !other.Seal(kLostSecret, &carol) || !server.Seal(kCarriedSecret, &dave) ||
        !other.Seal("Mail-Secret-14", &mail) || !other.Seal("Odbc-Secret-15", &odbc) ||
        !other.Seal("Source-Secret-16", &source))
        return false;
    SCA_ConfigObj* users = nullptr;
    if (!backup->GetField("UserList", &users))
        users = backup->AddConfigObj("UserList");
    if (!users)
        return false;
    SCA_ULONG id = 81;
    for (const auto& [name, sealed] : {std::pair{kLostUser, carol}, std::pair{kCarriedUser, dave}}) {
        SCA_ConfigObj* entry = users->AddConfigObj(std::to_string(id).c_str());
        if (!entry)
            return false;
        entry->AddField("UserId", id++);
        entry->AddField("UserName", name);
        entry->AddField("Password", sealed.c_str());
        entry->AddField("Permissions", SCA_ULONG(1));
    }
    users->SetField("NextId", id);
    backup->SetField("EmailPassword", mail.c_str());
    backup->SetField("OdbcPassword", odbc.c_str());
    backup->SetField("OdbcDataSource", ("Driver=SQLite3;Database=/nonexistent/reports.db;Pwd=" + source).c_str());
    return true;
}

// The password of the user entry of that name sealed with the server's key,
// in place of the placeholder. false when there is no such entry.
bool SealOwnPassword(SCA_ConfigObj* backup, const fs::path& serverKey, const char* name, const char* password)
{
    SCA_SecretBox server;
    std::string sealed;
    SCA_ConfigObj* users = nullptr;
    if (!server.LoadKey(serverKey.c_str(), 0) || !server.Seal(password, &sealed) ||
        !backup->GetField("UserList", &users))
        return false;
    for (SCA_Field* f = users->GetHead(); f; f = f->GetNext()) {
        auto* entry = static_cast<SCA_ConfigObj*>(f);
        const char* n = f->IsConfigObj() ? entry->GetFieldText("UserName") : nullptr;
        if (n && std::string(n) == name)
            return entry->SetField("Password", sealed.c_str()) != 0;
    }
    return false;
}

// Logs in to the server as name; the login's status (1: logged in).
SCA_ULONG LoginStatus(int port, const char* name, const char* password)
{
    SCA_PelimorInterface client;
    SCA_ULONG error = 0, status = 0, userId = 0, rights = 0;
    if (!client.Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 30000, &error) ||
        !client.Login(name, password, &status, &userId, &rights))
        return 0;
    return status;
}

// Fills the file system of dir until room bytes (whole pages) are left:
// a filler file written to the end of the room, then cut back.
bool LeaveRoom(const fs::path& dir, std::size_t room)
{
    int fd = open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    off_t size = 0;
    for (std::size_t block : {std::size_t(65536), std::size_t(4096)}) {
        const std::string bytes(block, 'f');
        for (;;) {
            ssize_t n = write(fd, bytes.data(), bytes.size());
            if (n <= 0)
                break;
            size += n;
        }
    }
    const off_t cut = static_cast<off_t>((room + 4095) / 4096 * 4096);
    const bool left = size > cut && ftruncate(fd, size - cut) == 0 && fsync(fd) == 0;
    close(fd);
    return left;
}

struct DoorCase {
    const char* name;
    // The rights of the user who restores.
    SCA_ULONG rights;
    // A hand edit of the backup beside its one changed setting.
    std::function<void(SCA_ConfigObj* backup)> edit;
    // A search runs while the backup is put in place.
    bool running;
    // The server takes the backup; else the door refuses it with reason.
    bool taken;
    std::string reason;
    // The doors the case goes through: the web logs in listed users through
    // the system's logon only, so the cases of a listed user's rights go
    // through the other two (the web's are the system-logon rights tests').
    std::vector<Door> doors;
    // The server's data root takes no copy of the file a backup replaces
    // while the door is used (made immutable).
    bool rootTakesNoCopy = false;
    // The server's configuration file cannot be replaced while the door is
    // used (made immutable; its directory still takes new files).
    bool fileFixed = false;
    // The backup holds passwords sealed as user.conf holds them
    // (AddSealedPasswords).
    bool sealedElsewhere = false;
    // The server's data root is a file system of its own that has room for
    // a copy of its configuration file and the file saved again, not for
    // the (much larger) new configuration beside that copy.
    bool rootNearlyFull = false;
    // The backup holds the restoring user's own password sealed with the
    // server's key, as the server's user.conf holds it: no change.
    bool sealedOwn = false;
};

const std::vector<DoorCase>& Cases()
{
    static const std::vector<DoorCase> cases = {
        {"SystemLogonWhoseAdministratorsAreNoAccounts",
         kEveryRight,
         [](SCA_ConfigObj* b) {
             b->SetField("EnableOsLogon", SCA_ULONG(1));
             b->SetField("ServerLogonMode", SCA_ULONG(1));
             AddAdministrator(b, kNoAccount);
         },
         true,
         false,
         SCA_UserConfigParts::LockedOutReason(),
         {Door::Client, Door::Pelimor, Door::Web}},
        {"TwoCommandsOfOneNameUnderTwoEntries",
         kEveryRight,
         [](SCA_ConfigObj* b) { CopyCommandEntry(b, "Long Search", "Photos"); },
         true,
         false,
         "CommandList holds two search commands named \"Long Search\" (entries \"Long Search\" and \"Photos\")",
         {Door::Client, Door::Pelimor, Door::Web}},
        {"ActiveSearchWithoutTheRightToRun",
         kConfigRight | kCommandRights,
         {},
         true,
         false,
         "its active commands cannot be stopped: Permission to 'Run Commands' has been denied",
         {Door::Client, Door::Pelimor}},
        {"DataRootTakesNoCopyOfTheReplacedFile",
         kEveryRight,
         {},
         true,
         false,
         "user.conf cannot be replaced: its directory takes no new file (Operation not permitted); nothing is "
         "restored",
         {Door::Client, Door::Pelimor, Door::Web},
         true},
        {"ConfigurationFileCannotBeReplaced",
         kEveryRight,
         {},
         true,
         false,
         "user.conf cannot be replaced: it is marked immutable; nothing is restored",
         {Door::Client, Door::Pelimor, Door::Web},
         false,
         true},
        {"DataRootWithoutRoomForTheNewConfiguration",
         kEveryRight,
         GrowBackup,
         true,
         false,
         "user.conf cannot be replaced: its directory has no room for the new configuration (",
         {Door::Client, Door::Pelimor},
         false,
         false,
         false,
         true},
        {"PasswordsSealedWithAnotherDataRootsKey",
         kEveryRight,
         {},
         false,
         true,
         "",
         {Door::Client, Door::Pelimor, Door::Web},
         false,
         false,
         true},
        {"TheServersOwnSealWithTheConfigurationRight",
         kConfigRight,
         {},
         false,
         true,
         "",
         {Door::Client, Door::Pelimor},
         false,
         false,
         false,
         false,
         true},
        {"RunTimeFiguresOnlyWithEveryRight", kEveryRight, {}, true, true, "", {Door::Client, Door::Pelimor, Door::Web}},
        {"AJobsNextStartOfTheFileWithTheConfigurationRight",
         kConfigRight,
         SetJobsNextStart,
         false,
         true,
         "",
         {Door::Client, Door::Pelimor}},
        {"AJobsNextStartOfTheFileWithEveryRight",
         kEveryRight,
         SetJobsNextStart,
         false,
         true,
         "",
         {Door::Pelimor, Door::Web}},
        {"RunTimeFiguresOnlyWithTheConfigurationRight",
         kConfigRight,
         {},
         false,
         true,
         "",
         {Door::Client, Door::Pelimor}},
        {"RunTimeFiguresOnlyWithConfigurationAndRun",
         kConfigRight | kRunRight,
         {},
         true,
         true,
         "",
         {Door::Client, Door::Pelimor}},
        {"RunTimeFiguresOnlyWithEveryRightButServerSettings",
         kAllBits & ~kServerRight,
         {},
         true,
         true,
         "",
         {Door::Client, Door::Pelimor}},
    };
    return cases;
}

SCA_ULONG CommandStatus(SCA_PelimorInterface* client, SCA_ULONG id)
{
    SCA_ULONG status = 0, task = SCA_NONE;
    return client->GetCommandStatus(id, &status, &task) ? status : 0;
}

// The next start of the server's one periodic job; 0 when it has none.
SCA_INT64 JobsNextStart(SCA_PelimorInterface* client)
{
    SCA_PeriodicJobs jobs;
    if (!client || !client->GetPeriodicJobs(&jobs))
        return 0;
    for (auto& item : jobs)
        if (item.element)
            return item.element->GetNextStart();
    return 0;
}

// The command's search still runs: it can be paused. (A search whose stop is
// under way shows "Running" until its stop has finished, and is not paused.)
bool StillRuns(SCA_PelimorInterface* client, SCA_ULONG id)
{
    return CommandStatus(client, id) == kRunning && client->PauseCommand(id) && CommandStatus(client, id) == kPaused;
}

bool WaitStatus(SCA_PelimorInterface* client, SCA_ULONG id, SCA_ULONG wanted)
{
    return QTest::qWaitFor([&] { return CommandStatus(client, id) == wanted; }, 120000);
}

// The server's user configuration as a client reads it; null when it cannot.
std::unique_ptr<SCA_DupConfigUser> ServerUserOf(SCA_PelimorInterface* client, SPP_Config* config)
{
    auto user = std::make_unique<SCA_DupConfigUser>(config, nullptr);
    if (!client || !client->GetProductConfig(config) || !client->GetUserConfig(config, user.get()))
        return nullptr;
    return user;
}

// A command whose report save fails (its directory is gone): its run ends
// with errors.
SCA_ULONG AddSaveFailsCommand(Server& server, const std::string& name)
{
    const fs::path dir = TestDirs().sandbox() / name;
    SCA_ULONG id = server.AddCommand("Save Fails", {SmallTree(name + "/tree")});
    SCA_PelimorInterface* client = server.Client();
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand command(&user);
    if (id == SCA_NONE || !client->GetCommand(id, &command))
        return SCA_NONE;
    command.SetSaveReport(1);
    command.SetSaveReportFormat(SPP_REPORT_HTML);
    command.SetSaveReportMode(5);
    command.SetSaveReportFile((dir / "gone" / "report.html").c_str());
    return client->SetCommand(id, &command) ? id : SCA_NONE;
}

// A command over two very large sparse files of one size: their full
// signatures take minutes, so its search stays active while the test works.
SCA_ULONG AddLongSearchCommand(Server& server, const fs::path& dir)
{
    fs::create_directories(dir / "long");
    for (const char* name : {"a.bin", "b.bin"}) {
        int fd = open((dir / "long" / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return SCA_NONE;
        const bool sized = ftruncate(fd, static_cast<off_t>(256) << 30) == 0;
        close(fd);
        if (!sized)
            return SCA_NONE;
    }
    return server.AddCommand("Long Search", {(dir / "long").string()});
}

// Answers the open-file dialog as a user does: its directory, the file's
// name typed, Return.
void TypeFileName(QFileDialog* dialog, const fs::path& file)
{
    dialog->setDirectory(QString::fromStdString(file.parent_path().string()));
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!name)
        return Reject(dialog);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QString::fromStdString(file.filename().string()));
    QTest::keyClick(name, Qt::Key_Return);
}

// The web interface's port, as the server's output names it (0 before).
int WebPortOf(const Server& server)
{
    static const std::regex line("Web server started on port - ([0-9]+) \\(");
    const std::string out = server.Output();
    int port = 0;
    for (std::sregex_iterator m(out.begin(), out.end(), line), end; m != end; ++m)
        port = std::stoi((*m)[1]);
    return port;
}

struct WebAnswer {
    int status = 0;
    std::string head;
    std::string body;
};

// One request of curl to the web interface, a redirect to the message that
// ends a post followed with the same cookie, as a browser does.
WebAnswer Web(int port, const std::string& page, std::vector<std::string> args)
{
    std::vector<std::string> cmd{"curl", "-sk", "-i", "--max-time", "90"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    cmd.push_back("https://127.0.0.1:" + std::to_string(port) + "/" + page);
    std::string out;
    pelmr_test::RunTool(cmd, &out);
    WebAnswer a;
    const std::size_t split = out.find("\r\n\r\n");
    a.head = out.substr(0, split);
    a.body = split == std::string::npos ? "" : out.substr(split + 4);
    std::smatch m;
    if (std::regex_search(a.head, m, std::regex("^HTTP/[0-9.]+ ([0-9]+)")))
        a.status = std::stoi(m[1]);
    if (a.status == 303 && std::regex_search(a.head, m, std::regex("\r\nLocation: (message\\?id=[0-9]+)")) &&
        args.size() >= 2 && args[0] == "-H") {
        WebAnswer message = Web(port, m[1], {"-H", args[1]});
        return message;
    }
    return a;
}

std::string Captured(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? std::string(m[1]) : std::string();
}

} // namespace

class ClientRestoreDoorsTest : public QObject {
    Q_OBJECT
private slots:
    void SameRulesAtEveryDoor_data();
    void SameRulesAtEveryDoor();
};

void ClientRestoreDoorsTest::SameRulesAtEveryDoor_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("door");
    for (std::size_t i = 0; i < Cases().size(); ++i)
        for (Door d : Cases()[i].doors)
            QTest::addRow("%s at the %s", Cases()[i].name, DoorName(d)) << int(i) << int(d);
}

void ClientRestoreDoorsTest::SameRulesAtEveryDoor()
{
    QFETCH(int, row);
    QFETCH(int, door);
    const DoorCase& c = Cases()[std::size_t(row)];
    const Door d = Door(door);
    const std::string name = std::string("doors-") + DoorName(d) + "-" + c.name;
    const fs::path dir = TestDirs().sandbox() / name;
    // The server's data root on a small file system of its own (root only),
    // let go after the server ends.
    struct Unmount {
        fs::path dir;
        ~Unmount()
        {
            if (!dir.empty())
                umount2(dir.c_str(), MNT_DETACH);
        }
    } unmount;
    if (c.rootNearlyFull) {
        fs::create_directories(dir);
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16m") != 0)
            QSKIP("a file system cannot be mounted here");
        unmount.dir = dir;
    }
    // A client restore restarts the server on the port it was started on.
    Server server(name, Server::kDrawnPort);
    QVERIFY(server.Started());
    const bool asRestorer = c.rights != kEveryRight;
    if (asRestorer) {
        SCA_ULONG userId = 0;
        QVERIFY(server.Client()->AddUser(kRestorer, kRestorerSecret, c.rights, &userId));
    }
    const SCA_ULONG saveFails = AddSaveFailsCommand(server, name);
    const SCA_ULONG longSearch =
        AddLongSearchCommand(server, c.rootNearlyFull ? TestDirs().sandbox() / (name + "-long") : dir);
    QVERIFY(saveFails != SCA_NONE && longSearch != SCA_NONE);
    // A periodic job, its next start worked out by the server.
    SCA_INT64 nextStartBefore = 0;
    {
        SCA_PeriodicJob job("Every Five Hours");
        job.SetEnabled(1);
        job.SetTimeUnits(SCA_JOB_UNITS_HOURS);
        job.SetTimeValue(5);
        job.AddCommand(saveFails);
        QVERIFY(server.Client()->AddPeriodicJob("Every Five Hours", &job));
        QVERIFY(QTest::qWaitFor([&] { return (nextStartBefore = JobsNextStart(server.Client())) > 0; }, 60000));
    }

    // The server seals a password of its own: its key file is made.
    if (c.sealedElsewhere && !fs::exists(server.Home() / "secret.key")) {
        SCA_ULONG userId = 0;
        QVERIFY(server.Client()->AddUser("erin", "Erin-Secret-17", 1, &userId));
        QVERIFY(fs::exists(server.Home() / "secret.key"));
    }
    // The backup, taken before any search ran, one setting changed.
    const fs::path file = dir / "server.bkx";
    {
        SCA_ConfigObj* served = nullptr;
        QVERIFY(server.Client()->GetUserConfig(&served));
        std::unique_ptr<SCA_ConfigObj> backup(served);
        backup->SetField("MaxReportFiles", SCA_ULONG(77));
        if (c.edit)
            c.edit(backup.get());
        if (c.sealedElsewhere)
            QVERIFY(AddSealedPasswords(backup.get(), server.Home() / "secret.key",
                                       TestDirs().sandbox() / (name + "-other.key")));
        if (c.sealedOwn)
            QVERIFY(SealOwnPassword(backup.get(), server.Home() / "secret.key", kRestorer, kRestorerSecret));
        QVERIFY(backup->Save(file.c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION, nullptr, 0600));
    }
    // Since then a search ended with errors, and another runs.
    SCA_ULONG task = 0;
    QVERIFY(server.Client()->StartCommand(saveFails, 1, 0, &task));
    QVERIFY(WaitStatus(server.Client(), saveFails, kWithErrors));
    if (c.running) {
        QVERIFY(server.Client()->StartCommand(longSearch, 1, 0, &task));
        QVERIFY(WaitStatus(server.Client(), longSearch, kRunning));
    }
    // The run-time figures as the server holds them now.
    SCA_ULONG tasksBefore = 0;
    std::string lastRunBefore;
    {
        SPP_Config config;
        auto user = ServerUserOf(server.Client(), &config);
        QVERIFY(user);
        tasksBefore = user->GetTotalTasks();
        QVERIFY(tasksBefore > 0);
        SCA_DupCommand* ran = nullptr;
        QVERIFY(user->GetCommandList()->GetCommand("Save Fails", &ran) && ran);
        lastRunBefore = std::string(ran->GetLastSearchDate()) + " " + ran->GetLastSearchTime();
        QVERIFY(ran->GetLastSearchDate()[0]);
    }
    const char* userName = asRestorer ? kRestorer : SPP_BUILTIN_USER_NAME;
    const char* password = asRestorer ? kRestorerSecret : SPP_BUILTIN_PASSWORD;

    // The directory of the server's configuration file.
    fs::path root;
    if (c.rootTakesNoCopy) {
        for (const auto& e : fs::recursive_directory_iterator(server.Home()))
            if (e.path().filename() == "user.conf")
                root = e.path().parent_path();
        if (root.empty() || !pelmr_test::SetImmutable(root, true))
            QSKIP("the data root cannot be made immutable here");
    }
    fs::path fixedFile;
    if (c.fileFixed) {
        for (const auto& e : fs::recursive_directory_iterator(server.Home()))
            if (e.path().filename() == "user.conf")
                fixedFile = e.path();
        if (fixedFile.empty() || !pelmr_test::SetImmutableFile(fixedFile, true))
            QSKIP("the configuration file cannot be made immutable here");
    }
    struct MutableAgain {
        fs::path dir;
        fs::path file;
        ~MutableAgain()
        {
            if (!dir.empty())
                pelmr_test::SetImmutable(dir, false);
            if (!file.empty())
                pelmr_test::SetImmutableFile(file, false);
        }
    } mutableAgain{root, fixedFile};

    // Room for the file as it is twice (a copy, and its save when the search
    // stops) and some, far less than the new configuration takes beside it.
    if (c.rootNearlyFull) {
        const auto current = fs::file_size(server.Home() / "user.conf");
        QVERIFY(fs::file_size(file) > current + 256 * 1024);
        QVERIFY(LeaveRoom(server.Home(), 2 * current + 64 * 1024));
    }

    // The door. What it answered, and whether it said the backup was taken.
    std::string answer;
    // What the door reported besides its answer (the client's message
    // console, pelimor's errors).
    std::string console;
    bool saysTaken = false;
    bool restarted = false;
    if (d == Door::Client) {
        auto window = StartWindow(name.c_str(), server.Port(), password, {}, userName);
        QVERIFY(window && WaitConnected(window.get()));
        server.DropClient();
        ModalScript script([&](QWidget* w) {
            if (auto* chooser = qobject_cast<QFileDialog*>(w))
                return TypeFileName(chooser, file);
            Press(w, QMessageBox::Ok);
        });
        QVERIFY(ChooseMenuEntry(window.get(), "Restore Configuration ..."));
        QVERIFY(script.Saw("The current server configuration will be lost.\nAre you sure you want to continue?"));
        QCOMPARE(script.LeftOpen(), 0);
        answer = script.Seen().join("\n").toStdString();
        // What the window reported meanwhile is in its message console.
        QCoreApplication::processEvents();
        console = window->GetConsoleText().toStdString();
        saysTaken = answer.find("Server configuration imported.") != std::string::npos;
        restarted = saysTaken && answer.find("The server was not restarted") == std::string::npos;
        if (restarted)
            QVERIFY(WaitConnected(window.get(), 60000));
    } else if (d == Door::Pelimor) {
        std::vector<std::string> args{PELIMOR_PATH, "-server_import_config",       file.string(), "-host",  "127.0.0.1",
                                      "-port",      std::to_string(server.Port()), "-user",       userName, "-password",
                                      password};
        // Its errors too.
        qputenv("PELMR_TEST_TOOL_STDERR", "1");
        const int code = pelmr_test::RunTool(args, &answer);
        qunsetenv("PELMR_TEST_TOOL_STDERR");
        console = answer;
        saysTaken = answer.find("Pelimor configuration imported from - " + file.string()) != std::string::npos;
        QCOMPARE(code, saysTaken ? 0 : 1);
    } else {
        const int port = WebPortOf(server);
        QVERIFY2(port > 0, server.Output().c_str());
        WebAnswer login = Web(port, "login",
                              {"--data-urlencode", std::string("username=") + userName, "--data-urlencode",
                               std::string("password=") + password});
        const std::string sid = Captured(login.head, "Set-Cookie: sid=([0-9a-f]{32});");
        QVERIFY2(!sid.empty(), login.head.c_str());
        const std::string cookie = "Cookie: sid=" + sid;
        const std::string token =
            Captured(Web(port, "restore_configuration", {"-H", cookie}).body, "name='token' value='([0-9a-f]+)'");
        QVERIFY(!token.empty());
        WebAnswer restored = Web(port, "restore_configuration",
                                 {"-H", cookie, "-F", "token=" + token, "-F", "backup_file=@" + file.string()});
        answer = restored.head + "\n" + restored.body;
        // Straight on to the restart, or first a message of what did not
        // arrive.
        saysTaken =
            (restored.status == 303 && restored.head.find("\r\nLocation: restart_server") != std::string::npos) ||
            (restored.status == 200 && restored.body.find("Product configuration restored.") != std::string::npos);
    }

    if (!root.empty())
        QVERIFY(pelmr_test::SetImmutable(root, false));
    if (!fixedFile.empty())
        QVERIFY(pelmr_test::SetImmutableFile(fixedFile, false));
    SCA_PelimorInterface* client = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (client = server.Client()) != nullptr; }, 60000));
    SPP_Config config;
    auto after = ServerUserOf(client, &config);
    QVERIFY(after);
    if (!c.taken) {
        QVERIFY2(!saysTaken, answer.c_str());
        std::string shown = c.reason;
        if (d == Door::Web) {
            shown.clear();
            SCA_AppendHtmlString(shown, c.reason);
        }
        QVERIFY2(answer.find(shown) != std::string::npos, (shown + "\n---\n" + answer).c_str());
        // Nothing stopped and nothing changed: the search runs on, the
        // other command's row still shows how its run ended.
        QVERIFY(after->GetMaxReportFiles() != 77);
        if (c.running)
            QVERIFY(StillRuns(client, longSearch));
        QCOMPARE(CommandStatus(client, saveFails), kWithErrors);
        QCOMPARE(after->GetTotalTasks(), tasksBefore);
        QCOMPARE(JobsNextStart(client), nextStartBefore);
        return;
    }
    QVERIFY2(saysTaken, answer.c_str());
    QCOMPARE(after->GetMaxReportFiles(), SCA_ULONG(77));
    // The seal opened to the password the user had: no change of the users
    // was asked of a user who may not make one, and it logs in with it.
    if (c.sealedOwn) {
        QVERIFY2(server.Output().find("Permission to 'Manage Users' has been denied") == std::string::npos,
                 server.Output().c_str());
        QCOMPARE(LoginStatus(server.Port(), kRestorer, kRestorerSecret), SCA_ULONG(1));
    }
    if (c.sealedElsewhere) {
        // Each password the server's key did not open is named, and what to
        // do; the one it opened arrived and is not named.
        const std::string head = "without their password (set it again): ";
        const std::size_t at = answer.find(head);
        QVERIFY2(at != std::string::npos, answer.c_str());
        const std::string line = answer.substr(at, answer.find('\n', at) - at);
        for (const char* label : kLostLabels)
            QVERIFY2(line.find(label) != std::string::npos, (std::string(label) + "\n---\n" + line).c_str());
        QVERIFY2(line.find(kCarriedUser) == std::string::npos, line.c_str());
        // The client and pelimor do not open the seals: none is met there.
        QVERIFY2(console.find("cannot decrypt") == std::string::npos, console.c_str());
        QVERIFY2(console.find("does not open") == std::string::npos, console.c_str());
        QCOMPARE(LoginStatus(server.Port(), kCarriedUser, kCarriedSecret), SCA_ULONG(1));
        QVERIFY(LoginStatus(server.Port(), kLostUser, kLostSecret) != 1);
        QCOMPARE(after->GetEmailPassword(), "");
        QCOMPARE(after->GetOdbcPassword(), "");
    }
    // The counters and a command's last run are the server's, not the
    // backup's older ones.
    QVERIFY(after->GetTotalTasks() >= tasksBefore);
    SCA_DupCommand* kept = nullptr;
    QVERIFY(after->GetCommandList()->GetCommand("Save Fails", &kept) && kept);
    QCOMPARE(std::string(kept->GetLastSearchDate()) + " " + kept->GetLastSearchTime(), lastRunBefore);
    if (restarted)
        return;
    // A job's next start is the server's, never the file's.
    QCOMPARE(JobsNextStart(client), nextStartBefore);
    // Without a restart the rows show how each run ended: the search that
    // ran was stopped once the backup was taken (its row leaves "Running"
    // when its stop has finished).
    QCOMPARE(CommandStatus(client, saveFails), kWithErrors);
    if (c.running)
        QVERIFY(QTest::qWaitFor([&] { return CommandStatus(client, longSearch) == kCanceled; }, 60000));
}

PELMR_CLIENT_TEST_MAIN(ClientRestoreDoorsTest)
#include "ClientRestoreDoorsTest.moc"
