// The main window's warning about a server that runs under the local system
// account, and the reports of a one-off search whose steps fail, against a
// real pelmrs on 127.0.0.1. The system account is a server started in a user
// and mount namespace of its own, where its user's name reads from a passwd
// file of the test; the failing steps come from users who lack the right for
// them, and from a server that dies while the search runs.
#include "ClientTestSupport.h"
#include "ModalScript.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupDlg.h"
#include "SCA_DupProcessDlg.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_EntryDlg.h"
#include "SCA_InputsWidget.h"
#include "SCA_PelimorOperation.h"
#include "TestSandbox.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTreeWidget>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace client_test;

namespace {

const char* const kWarningText = "Pelimor Server is currently running under a local system account,\n"
                                 "which does not have permissions to access network shares.\n\n"
                                 "In order to enable Pelimor Server to access network shares,\n"
                                 "open the system services control panel and setup the Pelimor\n"
                                 "service to run under a user account with required permissions.\n";

const char* const kShare = "//fileserver/public";

// Writes text to a file of /proc in the child before exec: no allocation.
bool WriteProc(const char* path, const char* text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write(fd, text, strlen(text)) == static_cast<ssize_t>(strlen(text));
    close(fd);
    return ok;
}

// A pelmrs whose effective user is named serviceUser: it runs as user 0 of a
// user namespace of its own, whose /etc/passwd is a file of the test bound
// over the real one in a mount namespace of its own. A child that cannot
// make the namespaces ends with 125 before the server starts.
class NamedServiceServer {
public:
    NamedServiceServer(const std::string& name, const std::string& serviceUser) : m_home(TestDirs().sandbox() / name)
    {
        fs::create_directories(m_home);
        m_passwd = (m_home / "passwd").string();
        WriteFile(m_passwd, serviceUser + ":x:0:0:service:/:/bin/sh\n");
        std::snprintf(m_uidMap, sizeof(m_uidMap), "0 %u 1\n", unsigned(geteuid()));
        std::snprintf(m_gidMap, sizeof(m_gidMap), "0 %u 1\n", unsigned(getegid()));
        m_port = pelmr_test::StartOnKernelPort([this] {
            m_process.reset();
            m_process = std::make_unique<pelmr_test::ServerProcess>(
                m_home / "out.txt", std::vector<std::string>{"-console", "-control_port", "0", "-web_access_port", "0"},
                -1,
                [this] {
                    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !WriteProc("/proc/self/setgroups", "deny") ||
                        !WriteProc("/proc/self/uid_map", m_uidMap) || !WriteProc("/proc/self/gid_map", m_gidMap) ||
                        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                        mount(m_passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
                        _exit(125);
                },
                std::vector<std::string>{"PELMR_HOME=" + m_home.string()});
            m_started = m_process->WaitForText("Pelimor Server Initialization Completed");
            return m_started ? m_process->StartedPort() : 0;
        });
        m_refused = !m_started && m_process->WaitExit() == 125;
    }
    bool Started() const { return m_started; }
    // The machine gives no user namespaces: the test cannot run here.
    bool NamespacesRefused() const { return m_refused; }
    int Port() const { return m_port; }
    std::string Output() const { return m_process->Output(); }

private:
    fs::path m_home;
    int m_port = 0;
    std::string m_passwd;
    char m_uidMap[64] = {};
    char m_gidMap[64] = {};
    std::unique_ptr<pelmr_test::ServerProcess> m_process;
    bool m_started = false;
    bool m_refused = false;
};

// A main window logged in to the server on port as the given user.
std::unique_ptr<SCA_PelimorCln> WindowAs(const char* conf, int port, const char* user, const char* password)
{
    auto window = std::make_unique<SCA_PelimorCln>();
    Args args({"-conf_name", conf});
    if (!window->ParseParams(args.argc(), args.argv()) || !window->InitConfiguration())
        return nullptr;
    SCA_DupConfigUser* remembered = window->GetClientUserConfig();
    remembered->SetConnectHostName("127.0.0.1");
    remembered->SetConnectControlPort(static_cast<SCA_USHORT>(port));
    remembered->SetConnectUserName(user);
    remembered->SetConnectPassword(password);
    if (!window->StartWindow(qApp) || !WaitConnected(window.get()))
        return nullptr;
    return window;
}

// One input directory, as the dialogs hand inputs to the window.
struct Inputs {
    explicit Inputs(const std::vector<std::string>& paths)
    {
        for (const std::string& p : paths)
            list.AddItemToTail(SCA_DUP_INPUT_DIR, p.c_str());
    }
    SCA_List<SCA_ULONG> list;
};

// What the client showed: "title|text" of each message box, in order.
struct Shown {
    QStringList boxes;
    bool Warned() const { return boxes.contains(QString("Warning|") + kWarningText); }
};

// Answers the windows of an add, edit or search: the name prompt gets name,
// the command dialog is accepted as filled (with addDir added to its inputs
// when given), a progress dialog runs to its end, a results window is
// closed, and each message box is recorded and confirmed.
ModalScript::Handler Answer(Shown* shown, const QString& name = "Warned Command", const QString& addDir = {})
{
    return [shown, name, addDir](QWidget* w) {
        if (auto* entry = qobject_cast<SCA_EntryDlg*>(w)) {
            entry->GetEdit(0)->setText(name);
            entry->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            shown->boxes << box->windowTitle() + "|" + box->text();
            Press(w, QMessageBox::Ok);
        } else if (auto* command = qobject_cast<SCA_DupDlg*>(w)) {
            if (!addDir.isEmpty())
                command->GetInputsWidget()->AddInput(addDir.toUtf8().constData(), SCA_DUP_INPUT_DIR);
            command->accept();
        } else if (qobject_cast<SCA_DupResultsDlg*>(w)) {
            QTimer::singleShot(0, w, [w] { Reject(w); });
        }
    };
}

// How many inputs the server's command has; -1 when it cannot be read.
int InputsCount(SCA_PelimorInterface* client, SCA_ULONG id)
{
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand command(&user);
    return client->GetCommand(id, &command) ? static_cast<int>(command.GetInputs()->Count()) : -1;
}

bool SelectCommand(SCA_PelimorCln* window, SCA_ULONG id)
{
    QTreeWidget* view = window->GetCommandView();
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = view->topLevelItem(i);
        if (row->data(0, Qt::UserRole).toUInt() == id) {
            view->setCurrentItem(row);
            row->setSelected(true);
            return true;
        }
    }
    return false;
}

} // namespace

class ClientSearchWarningsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void LocalSystemAccountWarning_data();
    void LocalSystemAccountWarning();
    void OneOffSearchReportsTheFailedStep_data();
    void OneOffSearchReportsTheFailedStep();
    void AddWithoutTheEditRightSaysWhatItLeft_data();
    void AddWithoutTheEditRightSaysWhatItLeft();
    void DeleteWithoutTheDeleteRightStopsNoSearch();

private:
    NamedServiceServer* ServiceServer(const QString& user);

    std::unique_ptr<NamedServiceServer> m_system;
    std::unique_ptr<NamedServiceServer> m_lowerCase;
    std::unique_ptr<Server> m_server;
};

void ClientSearchWarningsTest::initTestCase()
{
    m_server = std::make_unique<Server>("rights");
    QVERIFY(m_server->Started());
    SCA_PelimorInterface* admin = m_server->Client();
    QVERIFY(admin);
    // Each user lacks the right of one step of the search.
    struct User {
        const char* name;
        SCA_ULONG rights;
    };
    for (User u :
         {User{"no-add", SCA_PERM_EDIT_COMMAND | SCA_PERM_RUN | SCA_PERM_VIEW_REPORTS},
          User{"no-edit", SCA_PERM_ADD_COMMAND | SCA_PERM_RUN | SCA_PERM_VIEW_REPORTS},
          User{"no-run", SCA_PERM_ADD_COMMAND | SCA_PERM_EDIT_COMMAND | SCA_PERM_VIEW_REPORTS},
          User{"no-edit-may-delete",
               SCA_PERM_ADD_COMMAND | SCA_PERM_DELETE_COMMAND | SCA_PERM_RUN | SCA_PERM_VIEW_REPORTS},
          User{"no-delete", SCA_PERM_ADD_COMMAND | SCA_PERM_EDIT_COMMAND | SCA_PERM_RUN | SCA_PERM_VIEW_REPORTS}}) {
        SCA_ULONG id = SCA_NONE;
        QVERIFY(admin->AddUser(u.name, "Rights-Pw-1", u.rights, &id));
    }
}

void ClientSearchWarningsTest::cleanupTestCase()
{
    m_system.reset();
    m_lowerCase.reset();
    m_server.reset();
}

NamedServiceServer* ClientSearchWarningsTest::ServiceServer(const QString& user)
{
    std::unique_ptr<NamedServiceServer>& server = user == "SYSTEM" ? m_system : m_lowerCase;
    if (!server)
        server = std::make_unique<NamedServiceServer>(user == "SYSTEM" ? "as-system" : "as-lower-system",
                                                      user.toStdString());
    return server.get();
}

// The warning shows after the command dialog of an add, an edit or a
// one-off search when the server's user is "SYSTEM" exactly and an input is
// a network location; it only informs: the command reaches the server all
// the same.
void ClientSearchWarningsTest::LocalSystemAccountWarning_data()
{
    QTest::addColumn<QString>("serviceUser");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("share");
    QTest::addColumn<bool>("warned");
    // clang-format off
    QTest::newRow("SYSTEM, add with a share") << "SYSTEM" << "add" << true << true;
    QTest::newRow("SYSTEM, edit with a share") << "SYSTEM" << "edit" << true << true;
    QTest::newRow("SYSTEM, one-off search with a share") << "SYSTEM" << "search" << true << true;
    QTest::newRow("SYSTEM, add with local directories only") << "SYSTEM" << "add" << false << false;
    QTest::newRow("SYSTEM, one-off search with local directories only") << "SYSTEM" << "search" << false << false;
    QTest::newRow("lower-case system, add with a share") << "system" << "add" << true << false;
    // clang-format on
}

void ClientSearchWarningsTest::LocalSystemAccountWarning()
{
    QFETCH(QString, serviceUser);
    QFETCH(QString, operation);
    QFETCH(bool, share);
    QFETCH(bool, warned);
    NamedServiceServer* server = ServiceServer(serviceUser);
    if (server->NamespacesRefused())
        QSKIP("user namespaces are not available here");
    QVERIFY2(server->Started(), server->Output().c_str());
    auto window =
        WindowAs(qPrintable("warn-" + serviceUser), server->Port(), SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD);
    QVERIFY(window);
    QCOMPARE(window->GetLocalSystemAccount(), serviceUser == "SYSTEM" ? 1 : 0);

    const std::string local = SmallTree("warn-tree");
    std::vector<std::string> paths{local};
    if (share)
        paths.push_back(kShare);
    Inputs inputs(paths);
    SCA_PelimorInterface* check = window->GetInterface();
    QString name = QString("Warned %1 %2").arg(operation).arg(QTest::currentDataTag()).replace(',', ' ');
    Shown shown;
    SCA_ULONG id = SCA_NONE;
    if (operation == "add") {
        ModalScript script(Answer(&shown, name));
        QCOMPARE(window->DoAddCommand(&inputs.list), 1);
    } else if (operation == "search") {
        ModalScript script(Answer(&shown));
        // A share the server has not mounted cannot start; the command is
        // added all the same.
        QCOMPARE(window->DoSearchDuplicates(&inputs.list), share ? 0 : 1);
    } else {
        // A saved command with the local directory, edited: the share is
        // added in its dialog and the command saved with it.
        QVERIFY(check->AddCommand(qPrintable(name), &id));
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupCommand command(&user);
        QVERIFY(check->GetCommand(id, &command));
        QVERIFY(command.AddInputDir(local.c_str()));
        QVERIFY(check->SetCommand(id, &command));
        window->ReloadCommandList();
        QVERIFY(SelectCommand(window.get(), id));
        ModalScript script(Answer(&shown, "Warned Command", share ? QString(kShare) : QString()));
        window->EditCommand();
    }
    QCOMPARE(shown.Warned(), warned);
    QCOMPARE(int(shown.boxes.count(QString("Warning|") + kWarningText)), warned ? 1 : 0);
    // The command is on the server with every input, the share included;
    // a search names its command by the guess and the date.
    if (operation == "search") {
        SCA_DupCommand guessed(window->GetServerUserConfig());
        for (const std::string& p : paths)
            QVERIFY(guessed.AddInput(SCA_DUP_INPUT_DIR, p.c_str()));
        char guess[SCA_NAME_SIZE] = {};
        guessed.GuessCommandName(guess, sizeof(guess));
        name.clear();
        QTreeWidget* view = window->GetCommandView();
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (view->topLevelItem(i)->text(1).startsWith(QString::fromUtf8(guess) + " ("))
                name = view->topLevelItem(i)->text(1);
        QVERIFY(!name.isEmpty());
    }
    SCA_ULONG exists = 0;
    QVERIFY(check->IsCommandExists(qPrintable(name), &exists, &id) && exists == 1);
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand command(&user);
    QVERIFY(check->GetCommand(id, &command));
    QCOMPARE(int(command.GetInputs()->Count()), int(paths.size()));
    QCOMPARE(bool(command.IncludesNetworkLocations()), share);
    QVERIFY(check->DeleteCommand(id));
}

// Each failed step of a one-off search reports its own text, under the
// prefix of the entry point, with the server's reason where it gave one, and
// ends the search there: refused rights stop the add, the update and the
// start; a server that dies while the progress dialog runs fails the status
// query after it.
void ClientSearchWarningsTest::OneOffSearchReportsTheFailedStep_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("withInputs");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("reason"); // the server's, after the command's name
    const QString prefix = "SCA_PelimorCln::DoSearchDuplicates: ";
    const QString addRight = "(Permission to 'Add Commands' has been denied.";
    const QString editRight = "(Permission to 'Edit Commands' has been denied.";
    const QString runRight = "(Permission to 'Run Commands' has been denied.";
    QTest::newRow("search: add refused") << "no-add" << false << "Cannot add command - " << false << addRight;
    QTest::newRow("search: update refused") << "no-edit" << false << "Cannot update command - " << true << editRight;
    QTest::newRow("search: start refused") << "no-run" << false << "Cannot start command - " << true << runRight;
    QTest::newRow("search: server gone") << "" << false << "Cannot get command status for - " << true << QString();
    QTest::newRow("inputs: add refused") << "no-add" << true << prefix + "Cannot add command - " << false << addRight;
    QTest::newRow("inputs: update refused")
        << "no-edit" << true << prefix + "Cannot update command - " << true << editRight;
    QTest::newRow("inputs: start refused")
        << "no-run" << true << prefix + "Cannot start command - " << true << runRight;
    QTest::newRow("inputs: server gone") << "" << true << prefix + "Cannot get command status for - " << true
                                         << QString();
}

void ClientSearchWarningsTest::OneOffSearchReportsTheFailedStep()
{
    QFETCH(QString, user);
    QFETCH(bool, withInputs);
    QFETCH(QString, expected);
    QFETCH(bool, added);
    QFETCH(QString, reason);
    // The server that dies is one of the row's own.
    std::unique_ptr<Server> own;
    Server* server = m_server.get();
    if (user.isEmpty()) {
        own = std::make_unique<Server>(withInputs ? "gone-inputs" : "gone-search");
        QVERIFY(own->Started());
        server = own.get();
    }
    auto window = user.isEmpty()
                      ? WindowAs(qPrintable("gone-" + QString::number(withInputs)), server->Port(),
                                 SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD)
                      : WindowAs(qPrintable("fail-" + user), server->Port(), qPrintable(user), "Rights-Pw-1");
    QVERIFY(window);
    // Given to the window, or added in the command dialog as a user does.
    // No two of its files are alike: a search that finds duplicates closes
    // its progress dialog by itself, at times (a loaded machine) before the
    // script has seen it and stopped the server under it.
    const std::string tree = (TestDirs().sandbox() / "failing-search").string();
    WriteFile(fs::path(tree) / "a.txt", "one\n");
    WriteFile(fs::path(tree) / "b/c.txt", "two\n");
    Inputs inputs({tree});
    // The name the search gives its command: the guess, then the date.
    SCA_DupCommand guessed(window->GetServerUserConfig());
    QVERIFY(guessed.AddInput(SCA_DUP_INPUT_DIR, tree.c_str()));
    char guess[SCA_NAME_SIZE] = {};
    guessed.GuessCommandName(guess, sizeof(guess));

    pelmr_test::ReportCatcher catcher;
    Shown shown;
    bool progressShown = false;
    ModalScript script([&](QWidget* w) {
        if (qobject_cast<SCA_DupProcessDlg*>(w)) {
            progressShown = true;
            if (own)
                own->Kill();
            return;
        }
        Answer(&shown, {}, withInputs ? QString() : QString::fromStdString(tree))(w);
    });
    if (withInputs)
        QCOMPARE(window->DoSearchDuplicates(&inputs.list), 0);
    else
        window->SearchDuplicates();
    QCOMPARE(script.LeftOpen(), 0);
    const QRegularExpression text("^" + QRegularExpression::escape(expected + guess) + " \\(.+\\)$");
    QStringList errors;
    for (const auto& e : catcher.Entries())
        if (e.level == SCA_LEVEL_ERROR && QString::fromStdString(e.text).contains(" command"))
            errors << QString::fromStdString(e.text);
    QVERIFY2(errors.filter(text).size() == 1, qPrintable(errors.join(" / ")));
    // The command's name is the guess and its date, then comes the reason.
    const QString rest = errors.filter(text).value(0).mid(expected.size());
    const QString name = rest.left(rest.indexOf(')') + 1);
    QVERIFY2(reason.isEmpty() ? rest == name : rest.mid(name.size()).startsWith(" " + reason), qPrintable(rest));
    // The operation ended at the failed step: no progress dialog before the
    // start, and no message box but the progress dialog's own when the
    // server went away under it.
    QCOMPARE(progressShown, user.isEmpty());
    QCOMPARE(shown.boxes, user.isEmpty() ? QStringList{"Error|Cannot communicate with Pelimor server"} : QStringList());
    if (!own) {
        // An added command stays, idle, in the server's list.
        SCA_PelimorInterface* admin = m_server->Client();
        QVERIFY(admin);
        SCA_ULONG exists = 0, id = SCA_NONE;
        QVERIFY(admin->IsCommandExists(qPrintable(name), &exists, &id));
        QCOMPARE(exists == 1, added);
        if (added)
            QVERIFY(admin->DeleteCommand(id));
    }
}

// An add is made in two steps, the name and then the directories; a user
// who may add but not edit commands is refused the second. Add and the
// one-off Search take the first back, and say so; when the user may not
// delete either, they say that the command stays without its directories
// and what to do.
void ClientSearchWarningsTest::AddWithoutTheEditRightSaysWhatItLeft_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("stays");
    QTest::newRow("add, may delete") << "Add"
                                     << "no-edit-may-delete" << false;
    QTest::newRow("add, may not delete") << "Add"
                                         << "no-edit" << true;
    QTest::newRow("search, may delete") << "Search"
                                        << "no-edit-may-delete" << false;
    QTest::newRow("search, may not delete") << "Search"
                                            << "no-edit" << true;
}

void ClientSearchWarningsTest::AddWithoutTheEditRightSaysWhatItLeft()
{
    QFETCH(QString, button);
    QFETCH(QString, user);
    QFETCH(bool, stays);
    auto window = WindowAs(qPrintable("two-steps-" + user), m_server->Port(), qPrintable(user), "Rights-Pw-1");
    QVERIFY(window);
    const std::string tree = SmallTree("two-steps");
    // The name: typed for an add, the guess and the date for a search.
    const QString typed = "Two Steps " + QString(QTest::currentDataTag()).replace(',', ' ');
    SCA_DupCommand guessed(window->GetServerUserConfig());
    QVERIFY(guessed.AddInput(SCA_DUP_INPUT_DIR, tree.c_str()));
    char guess[SCA_NAME_SIZE] = {};
    guessed.GuessCommandName(guess, sizeof(guess));
    const QString head = button == "Add" ? typed : QString::fromUtf8(guess) + " (";

    pelmr_test::ReportCatcher catcher;
    Shown shown;
    {
        ModalScript script(Answer(&shown, typed, QString::fromStdString(tree)));
        QVERIFY(ClickToolButton(window.get(), button));
        QCOMPARE(script.LeftOpen(), 0);
    }
    QStringList said;
    for (const auto& e : catcher.Entries())
        if (e.level >= SCA_LEVEL_WARNING)
            said << QString::fromStdString(e.text);
    // The refused step with the server's reason, then what it left.
    const QRegularExpression refused("^" + QRegularExpression::escape("Cannot update command - " + head) +
                                     ".*\\(Permission to 'Edit Commands' has been denied\\.");
    QVERIFY2(said.filter(refused).size() == 1, qPrintable(said.join("\n")));
    const QString left = stays ? " - the command was added without its input directories and could not be deleted "
                                 "again: it stays in the command list without them. Give it its directories (Edit "
                                 "Command), or delete it; each needs its right on the server."
                               : " - command not added.";
    const QRegularExpression told("^" + QRegularExpression::escape(head) + ".*" + QRegularExpression::escape(left) +
                                  "$");
    QVERIFY2(said.filter(told).size() == 1, qPrintable(said.join("\n")));
    // No search started, no box but the client's own.
    QCOMPARE(shown.boxes, QStringList());
    // What the server holds: the empty command, or nothing.
    SCA_PelimorInterface* admin = m_server->Client();
    QStringList named;
    SCA_ULONG count = 0;
    QVERIFY(admin->GetCommandCount(&count));
    for (SCA_ULONG i = 0; i < count; ++i) {
        SCA_ULONG id = SCA_NONE, status = 0;
        char name[SCA_NAME_SIZE] = {};
        if (admin->GetCommandInfo(i, &id, name, &status) && QString::fromUtf8(name).startsWith(head)) {
            named << name;
            QCOMPARE(InputsCount(admin, id), 0);
            QVERIFY(admin->DeleteCommand(id));
        }
    }
    QCOMPARE(named.size(), stays ? 1 : 0);
}

// A user who may run but not delete commands: Delete on a paused search is
// refused in the server's words before anything stops; the search stays
// paused and the command stays.
void ClientSearchWarningsTest::DeleteWithoutTheDeleteRightStopsNoSearch()
{
    SCA_PelimorInterface* admin = m_server->Client();
    // Many small files searched at the lowest speed: it is paused long
    // before it ends.
    const fs::path tree = TestDirs().sandbox() / "kept-running";
    for (int i = 0; i < 120; ++i)
        WriteFile(tree / ("f" + std::to_string(i) + ".txt"), "file " + std::to_string(i) + std::string(200, 'x'));
    const SCA_ULONG id = m_server->AddCommand("Kept Running", {tree.string()});
    QVERIFY(id != SCA_NONE);
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupCommand command(&user);
        QVERIFY(admin->GetCommand(id, &command));
        command.SetPerfMode(2);
        QVERIFY(admin->SetCommand(id, &command));
    }
    SCA_ULONG task = 0;
    QVERIFY(admin->StartCommand(id, 1, 0, &task));
    QVERIFY(admin->PauseCommand(id));
    auto status = [admin, id] {
        SCA_ULONG s = SCA_NONE, t = SCA_NONE;
        admin->GetCommandStatus(id, &s, &t);
        return s;
    };
    QVERIFY(QTest::qWaitFor([&] { return status() == SCA_STATUS_PAUSED; }, 20000));

    auto window = WindowAs("no-delete", m_server->Port(), "no-delete", "Rights-Pw-1");
    QVERIFY(window);
    window->ReloadCommandList();
    QTreeWidget* view = window->GetCommandView();
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->data(0, Qt::UserRole).toUInt() == id)
            row = view->topLevelItem(i);
    QVERIFY(row);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    view->scrollToItem(row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(row).center());
    QCOMPARE(view->currentItem(), row);

    pelmr_test::ReportCatcher catcher;
    Shown shown;
    {
        ModalScript script(Answer(&shown));
        QVERIFY(ClickToolButton(window.get(), "Delete"));
        QCOMPARE(script.LeftOpen(), 0);
    }
    QCOMPARE(shown.boxes, QStringList{"Warning|Are you sure you want to delete 1 selected command?"});
    // Still paused, never stopped.
    QCOMPARE(status(), SCA_STATUS_PAUSED);
    std::string said;
    for (const auto& e : catcher.Entries())
        said += e.text + "\n";
    QVERIFY2(catcher.Has(SCA_LEVEL_ERROR,
                         "Cannot delete command - Kept Running (Permission to 'Delete Commands' has been denied.)"),
             said.c_str());
    // And listed.
    SCA_ULONG exists = 0, found = SCA_NONE;
    QVERIFY(admin->IsCommandExists("Kept Running", &exists, &found));
    QCOMPARE(exists, 1u);
    QVERIFY(admin->StopCommand(id));
    QVERIFY(QTest::qWaitFor([&] { return status() != SCA_STATUS_PAUSED && status() != SCA_STATUS_RUNNING; }, 20000));
    QVERIFY(admin->DeleteCommand(id));
}

PELMR_CLIENT_TEST_MAIN(ClientSearchWarningsTest)
#include "ClientSearchWarningsTest.moc"
