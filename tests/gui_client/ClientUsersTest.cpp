// The client's users against a real pelmrs on 127.0.0.1: a login asks for
// nothing the user may not read, and the Options dialog's Users page adds,
// edits and deletes the server's users through clicks, as far as the
// logged-in user's rights reach.
#include "ClientTestSupport.h"
#include "ModalScript.h"
#include "ModalSteps.h"
#include "SCA_LogonUser.h"
#include "SCA_Owner.h"
#include "SCA_PelimorOperation.h"
#include "SCA_Report.h"
#include "SCA_SppUserList.h"
#include "SPP_OptionsDlg.h"
#include "SPP_UserDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

using namespace client_test;

namespace {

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

// The texts of the rows of the window's server-log pane.
QStringList LogRows(SCA_PelimorCln* window)
{
    QStringList rows;
    for (int i = 0; i < window->GetLogView()->topLevelItemCount(); ++i)
        rows << window->GetLogView()->topLevelItem(i)->text(3);
    return rows;
}

// The server's users as its own client reads them: name to rights.
std::map<QString, SCA_ULONG> ServerUsers(SCA_PelimorInterface* admin)
{
    std::map<QString, SCA_ULONG> users;
    SCA_SppUserList list;
    if (admin->GetUserList(&list))
        for (auto& item : list)
            if (item.element)
                users[QString::fromUtf8(item.element->GetUserNameA())] = item.element->GetPermissions();
    return users;
}

// Whether name logs in to the server with password.
bool LogsIn(int port, const char* name, const char* password)
{
    SCA_PelimorInterface client;
    SCA_ULONG error = 0, status = 0, id = 0, rights = 0;
    return client.Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 30000, &error) &&
           client.Login(name, password, &status, &id, &rights) && status == 1;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Fills the user dialog as a user types and ticks: the name when it may
// be given, the password twice (unless empty), and exactly the rights.
void FillUser(QWidget* w, const QString& name, const QString& password, SCA_ULONG rights)
{
    auto* edit = w->findChild<QLineEdit*>("UserName");
    if (edit->isEnabled())
        QTest::keyClicks(edit, name);
    QTest::keyClicks(w->findChild<QLineEdit*>("Password"), password);
    QTest::keyClicks(w->findChild<QLineEdit*>("ConfirmPassword"), password);
    for (SCA_ULONG bit : SPP_UserDlg::RightBits()) {
        auto* box = w->findChild<QCheckBox*>(QString("Right%1").arg(bit));
        if (box->isChecked() != ((rights & bit) != 0))
            Click(box);
    }
}

} // namespace

class ClientUsersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void LoginAsksNothingTheUserMayNotRead_data();
    void LoginAsksNothingTheUserMayNotRead();
    void UsersPageAddsEditsAndDeletesUsers();
    void EditedPasswordsThatLookLikeTheMarkersLogIn();
    void UsersPageIsForTheUsersRightOnly_data();
    void UsersPageIsForTheUsersRightOnly();
    void OkSendsOnlySettingsTheUserChangedAndMayChange_data();
    void OkSendsOnlySettingsTheUserChangedAndMayChange();
    void UsersPageShowsTheServersReasonForALockout();
    void WebServerLeftAsItIsIsSaidWithoutTheSettingsRight();

private:
    std::unique_ptr<Server> m_server;
};

void ClientUsersTest::initTestCase()
{
    m_server = std::make_unique<Server>("users");
    QVERIFY2(m_server->Started(), m_server->Output().c_str());
}

void ClientUsersTest::cleanupTestCase()
{
    m_server.reset();
}

// A login and the polls after it ask only for what the user may read: a
// user without the settings right meets no refusal in the log pane or the
// console.
void ClientUsersTest::LoginAsksNothingTheUserMayNotRead_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<quint32>("rights");
    QTest::newRow("reports only") << "reader" << quint32(SCA_PERM_VIEW_REPORTS);
    QTest::newRow("commands, no settings") << "runner"
                                           << quint32(SCA_PERM_VIEW_REPORTS | SCA_PERM_ADD_COMMAND |
                                                      SCA_PERM_EDIT_COMMAND | SCA_PERM_RUN | SCA_PERM_CONFIG);
    QTest::newRow("settings") << "keeper" << quint32(SCA_PERM_VIEW_REPORTS | SCA_PERM_SERVER);
}

void ClientUsersTest::LoginAsksNothingTheUserMayNotRead()
{
    QFETCH(QString, user);
    QFETCH(quint32, rights);
    SCA_PelimorInterface* admin = m_server->Client();
    QVERIFY(admin);
    SCA_ULONG id = SCA_NONE;
    QVERIFY(admin->AddUser(qPrintable(user), "Login-Pw-1", rights, &id));
    QVERIFY(admin->ClearDebugLog());
    auto window = WindowAs(qPrintable("login-" + user), m_server->Port(), qPrintable(user), "Login-Pw-1");
    QVERIFY(window);
    // The log pane shows the login; by then every call of the login and the
    // first poll has been answered.
    QTRY_VERIFY_WITH_TIMEOUT(!LogRows(window.get()).filter(user + "@").isEmpty(), 20000);
    SCA_ULONG ticks = window->GetTickCount();
    QTRY_VERIFY_WITH_TIMEOUT(window->GetTickCount() > ticks + 4, 20000);
    const QStringList rows = LogRows(window.get());
    QVERIFY2(rows.filter("denied").isEmpty() && rows.filter("not enough permissions").isEmpty(),
             qPrintable(rows.join(" / ")));
    QVERIFY2(!window->GetConsoleText().contains("denied"), qPrintable(window->GetConsoleText()));
    window.reset();
    QVERIFY(admin->DeleteUser(qPrintable(user)));
}

// A user with the users right adds a user, edits its password and rights,
// and deletes another, each through the Users page's buttons; the server
// holds every change at once, and the options saved on OK keep them. The
// user logged in cannot delete itself.
void ClientUsersTest::UsersPageAddsEditsAndDeletesUsers()
{
    SCA_PelimorInterface* admin = m_server->Client();
    QVERIFY(admin);
    SCA_ULONG id = SCA_NONE;
    const SCA_ULONG managerRights = SCA_PERM_USERS | SCA_PERM_CONFIG | SCA_PERM_VIEW_REPORTS;
    QVERIFY(admin->AddUser("manager", "Manager-Pw-1", managerRights, &id));
    // Every right but one: a list of rights longer than the page is wide.
    QVERIFY(admin->AddUser("leaver", "Leaver-Pw-1", SCA_PERM_ALL_BITS & ~SCA_PERM_USERS, &id));
    auto window = WindowAs("users-manager", m_server->Port(), "manager", "Manager-Pw-1");
    QVERIFY(window);

    const SCA_ULONG added = SCA_PERM_VIEW_REPORTS | SCA_PERM_RUN | SCA_PERM_ADD_COMMAND;
    const SCA_ULONG edited = SCA_PERM_VIEW_REPORTS | SCA_PERM_DELETE_REPORT;
    std::map<QString, SCA_ULONG> afterAdd, afterEdit, afterDelete;
    bool addedLogsIn = false, oldPasswordRefused = false, editedLogsIn = false;
    QStringList shownAfterAdd, messages;
    int rightsWidth = 0, rightsNeeded = 0;
    Steps steps;
    auto* options = static_cast<SPP_OptionsDlg*>(nullptr);
    auto users = [&] { return options->findChild<QTreeWidget*>("Users"); };
    steps.steps = {
        {"SPP_OptionsDlg",
         [&](QWidget* w) {
             options = qobject_cast<SPP_OptionsDlg*>(w);
             ClickRow(w->findChild<QListWidget*>(), "Users");
             ClickLater(w, "AddUser");
         }},
        {"SPP_UserDlg",
         [&](QWidget* w) {
             FillUser(w, "carol", "Carol-Pw-1", added);
             ClickOkLater(w);
         }},
        {"SPP_OptionsDlg",
         [&](QWidget* w) {
             afterAdd = ServerUsers(admin);
             addedLogsIn = LogsIn(m_server->Port(), "carol", "Carol-Pw-1");
             for (int i = 0; i < users()->topLevelItemCount(); ++i)
                 shownAfterAdd << users()->topLevelItem(i)->text(0) + ": " + users()->topLevelItem(i)->text(1);
             QAbstractItemView* asView = users();
             rightsWidth = users()->columnWidth(1);
             rightsNeeded = asView->sizeHintForColumn(1);
             ClickRow(users(), "carol");
             ClickLater(w, "EditUser");
         }},
        {"SPP_UserDlg",
         [&](QWidget* w) {
             FillUser(w, "carol", "Carol-Pw-2", edited);
             ClickOkLater(w);
         }},
        {"SPP_OptionsDlg",
         [&](QWidget* w) {
             afterEdit = ServerUsers(admin);
             editedLogsIn = LogsIn(m_server->Port(), "carol", "Carol-Pw-2");
             oldPasswordRefused = !LogsIn(m_server->Port(), "carol", "Carol-Pw-1");
             ClickRow(users(), "manager");
             ClickLater(w, "DeleteUser");
         }},
        {"QMessageBox",
         [&](QWidget* w) {
             messages << qobject_cast<QMessageBox*>(w)->text();
             Press(w, QMessageBox::Ok);
         }},
        {"SPP_OptionsDlg",
         [&](QWidget* w) {
             ClickRow(users(), "leaver");
             ClickLater(w, "DeleteUser");
         }},
        {"QMessageBox",
         [&](QWidget* w) {
             messages << qobject_cast<QMessageBox*>(w)->text();
             Press(w, QMessageBox::Yes);
         }},
        {"SPP_OptionsDlg",
         [&](QWidget* w) {
             afterDelete = ServerUsers(admin);
             ClickOkLater(w);
         }},
    };
    {
        ModalScript script(steps.Handler());
        QVERIFY(ClickToolButton(window.get(), "Options"));
        QVERIFY2(script.LeftOpen() == 0,
                 qPrintable(script.Seen().join(" / ") + " at step " + QString::number(steps.next)));
    }
    QCOMPARE(steps.next, steps.steps.size());
    QVERIFY2(steps.extra.isEmpty(), qPrintable(steps.extra.join(" / ")));
    // The refused old password makes the next login from this address wait
    // a second: the tests after this one start once a login is taken again.
    QVERIFY(QTest::qWaitFor([&] { return LogsIn(m_server->Port(), "carol", "Carol-Pw-2"); }, 30000));
    QCOMPARE(afterAdd.count("carol"), std::size_t(1));
    QCOMPARE(afterAdd["carol"], added);
    QVERIFY(addedLogsIn);
    QVERIFY2(shownAfterAdd.contains("carol: View Reports, Add Commands, Run Commands"),
             qPrintable(shownAfterAdd.join(" / ")));
    // The rights column holds the longest list whole; the list scrolls.
    QVERIFY2(rightsWidth >= rightsNeeded, qPrintable(QString("%1 of %2").arg(rightsWidth).arg(rightsNeeded)));
    QCOMPARE(afterEdit["carol"], edited);
    QVERIFY(editedLogsIn);
    QVERIFY(oldPasswordRefused);
    QCOMPARE(messages, (QStringList{"The user you are logged in as cannot be deleted.",
                                    "Are you sure you want to delete the user leaver?"}));
    QCOMPARE(afterDelete.count("leaver"), std::size_t(0));
    QCOMPARE(afterDelete.count("manager"), std::size_t(1));
    // The options the dialog saved on OK left the users as the page made
    // them.
    const std::map<QString, SCA_ULONG> saved = ServerUsers(admin);
    QCOMPARE(saved.count("leaver"), std::size_t(0));
    QCOMPARE(saved.count("carol"), std::size_t(1));
    QCOMPARE(saved.at("carol"), edited);
    QCOMPARE(saved.at("manager"), managerRights);
    window.reset();
    QVERIFY(admin->DeleteUser("manager"));
    QVERIFY(admin->DeleteUser("carol"));
}

// A password changed on the Users page to a text that looks like the
// system's own markers (the sealed prefix, the copy mark) logs in as typed;
// the kept password's placeholder cannot be told from "unchanged" on the
// way to the server, so it is refused with the reason, and the password
// stays what it was.
void ClientUsersTest::EditedPasswordsThatLookLikeTheMarkersLogIn()
{
    SCA_PelimorInterface* admin = m_server->Client();
    QVERIFY(admin);
    SCA_ULONG id = SCA_NONE;
    QVERIFY(admin->AddUser("dora", "Dora-Pw-1", SCA_PERM_VIEW_REPORTS, &id));
    auto window = WindowAs("users-markers", m_server->Port(), SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD);
    QVERIFY(window);

    // The first is the password dora has: that save changes nothing, and
    // leaves the server's file as it was, its sealed password byte for byte.
    const QStringList typed{"Dora-Pw-1", "PMS1:Dora-Pw-2", "PMSC:Dora-Pw-3", "PMSC:PMS1:Dora-Pw-4"};
    const fs::path userConf = m_server->Home() / "user.conf";
    std::string storedBefore = ReadAll(userConf), storedAfterSame;
    QStringList loggedIn, warnings;
    bool refusedKeptOld = false, placeholderLogsIn = true;
    Steps steps;
    auto* options = static_cast<SPP_OptionsDlg*>(nullptr);
    auto users = [&] { return options->findChild<QTreeWidget*>("Users"); };
    auto edit = [&](QWidget* w) {
        ClickRow(users(), "dora");
        ClickLater(w, "EditUser");
    };
    steps.steps = {{"SPP_OptionsDlg", [&](QWidget* w) {
                        options = qobject_cast<SPP_OptionsDlg*>(w);
                        ClickRow(w->findChild<QListWidget*>(), "Users");
                        edit(w);
                    }}};
    for (const QString& password : typed) {
        steps.steps.push_back({"SPP_UserDlg", [&, password](QWidget* w) {
                                   FillUser(w, "dora", password, SCA_PERM_VIEW_REPORTS);
                                   ClickOkLater(w);
                               }});
        steps.steps.push_back({"SPP_OptionsDlg", [&, password](QWidget* w) {
                                   if (LogsIn(m_server->Port(), "dora", password.toUtf8().constData()))
                                       loggedIn << password;
                                   if (storedAfterSame.empty())
                                       storedAfterSame = ReadAll(userConf);
                                   edit(w);
                               }});
    }
    steps.steps.push_back({"SPP_UserDlg", [&](QWidget* w) {
                               FillUser(w, "dora", SPP_SECRET_PLACEHOLDER_TEXT, SCA_PERM_VIEW_REPORTS);
                               ClickOkLater(w);
                           }});
    steps.steps.push_back({"QMessageBox", [&](QWidget* w) {
                               warnings << qobject_cast<QMessageBox*>(w)->text();
                               Press(w, QMessageBox::Ok);
                           }});
    steps.steps.push_back({"SPP_UserDlg", [&](QWidget* w) {
                               w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
                           }});
    steps.steps.push_back({"SPP_OptionsDlg", [&](QWidget* w) {
                               refusedKeptOld = LogsIn(m_server->Port(), "dora", "PMSC:PMS1:Dora-Pw-4");
                               placeholderLogsIn = LogsIn(m_server->Port(), "dora", SPP_SECRET_PLACEHOLDER_TEXT);
                               ClickOkLater(w);
                           }});
    {
        ModalScript script(steps.Handler());
        QVERIFY(ClickToolButton(window.get(), "Options"));
        QVERIFY2(script.LeftOpen() == 0,
                 qPrintable(script.Seen().join(" / ") + " at step " + QString::number(steps.next)));
    }
    QCOMPARE(steps.next, steps.steps.size());
    QVERIFY2(steps.extra.isEmpty(), qPrintable(steps.extra.join(" / ")));
    QCOMPARE(loggedIn, typed);
    QVERIFY(storedBefore == storedAfterSame);
    QCOMPARE(warnings, QStringList{"The password ******** stands for the password left unchanged: type another one, "
                                   "or none to keep the password."});
    QVERIFY(refusedKeptOld);
    QVERIFY(!placeholderLogsIn);
    // The refused placeholder makes the next login from this address wait.
    QVERIFY(QTest::qWaitFor([&] { return LogsIn(m_server->Port(), "dora", "PMSC:PMS1:Dora-Pw-4"); }, 30000));
    window.reset();
    QVERIFY(admin->DeleteUser("dora"));
}

// Without the users right the dialog has no Users page; a user whose right
// is taken away while the page is open is refused by the server, and the
// page says why.
void ClientUsersTest::UsersPageIsForTheUsersRightOnly_data()
{
    QTest::addColumn<quint32>("rights");
    QTest::addColumn<bool>("taken");
    QTest::newRow("no users right") << quint32(SCA_PERM_CONFIG | SCA_PERM_VIEW_REPORTS) << false;
    QTest::newRow("right taken while the page is open")
        << quint32(SCA_PERM_USERS | SCA_PERM_CONFIG | SCA_PERM_VIEW_REPORTS) << true;
}

void ClientUsersTest::UsersPageIsForTheUsersRightOnly()
{
    QFETCH(quint32, rights);
    QFETCH(bool, taken);
    SCA_PelimorInterface* admin = m_server->Client();
    QVERIFY(admin);
    SCA_ULONG id = SCA_NONE;
    QVERIFY(admin->AddUser("deputy", "Deputy-Pw-1", rights, &id));
    auto window =
        WindowAs(qPrintable("users-deputy-" + QString::number(taken)), m_server->Port(), "deputy", "Deputy-Pw-1");
    QVERIFY(window);
    QStringList pages, messages;
    Steps steps;
    steps.steps = {{"SPP_OptionsDlg", [&](QWidget* w) {
                        auto* options = qobject_cast<SPP_OptionsDlg*>(w);
                        for (int i = 0; i < options->GetPageCount(); ++i)
                            pages << options->GetPageTitle(i);
                        if (!taken) {
                            QTimer::singleShot(0, w, [w] { Reject(w); });
                            return;
                        }
                        SCA_SppUser deputy("deputy", SPP_SECRET_PLACEHOLDER_TEXT,
                                           SCA_PERM_CONFIG | SCA_PERM_VIEW_REPORTS);
                        SCA_ConfigObj obj("User");
                        deputy.Serialize(&obj, SPP_SECRET_CLEAR);
                        admin->SetUserObj("deputy", &obj);
                        ClickRow(w->findChild<QListWidget*>(), "Users");
                        ClickLater(w, "AddUser");
                    }}};
    if (taken)
        steps.steps.insert(steps.steps.end(),
                           {{"SPP_UserDlg",
                             [&](QWidget* w) {
                                 FillUser(w, "dave", "Dave-Pw-1", SCA_PERM_VIEW_REPORTS);
                                 ClickOkLater(w);
                             }},
                            {"QMessageBox",
                             [&](QWidget* w) {
                                 messages << qobject_cast<QMessageBox*>(w)->text();
                                 Press(w, QMessageBox::Ok);
                             }},
                            {"SPP_OptionsDlg", [&](QWidget* w) { QTimer::singleShot(0, w, [w] { Reject(w); }); }}});
    {
        ModalScript script(steps.Handler());
        QVERIFY(ClickToolButton(window.get(), "Options"));
        QVERIFY2(script.LeftOpen() == 0,
                 qPrintable(script.Seen().join(" / ") + " at step " + QString::number(steps.next)));
    }
    QCOMPARE(steps.next, steps.steps.size());
    QVERIFY2(steps.extra.isEmpty(), qPrintable(steps.extra.join(" / ")));
    QCOMPARE(pages.contains("Users"), taken);
    if (taken)
        QCOMPARE(messages, QStringList{"Cannot add user - dave (Permission to 'Manage Users' has been denied.; The "
                                       "client user has not enough permissions to perform the requested operation.)"});
    QCOMPARE(ServerUsers(admin).count("dave"), std::size_t(0));
    window.reset();
    QVERIFY(admin->DeleteUser("deputy"));
}

// OK on the options dialog sends the server its settings only when the
// user changed one and may change them: a manager of users who adds a user
// meets no refusal (the page added it at once), an unchanged dialog sends
// nothing, a changed setting is saved, and one changed without the settings
// right is refused on this side with the right it needs.
void ClientUsersTest::OkSendsOnlySettingsTheUserChangedAndMayChange_data()
{
    QTest::addColumn<quint32>("rights");
    QTest::addColumn<bool>("addsUser");
    QTest::addColumn<bool>("changesSetting");
    QTest::addColumn<QString>("console"); // what the console says of the save
    const quint32 users = SCA_PERM_USERS | SCA_PERM_VIEW_REPORTS;
    const quint32 settings = SCA_PERM_CONFIG | SCA_PERM_VIEW_REPORTS;
    QTest::newRow("users right, a user added") << users << true << false << QString();
    QTest::newRow("settings right, nothing changed") << settings << false << false << QString();
    QTest::newRow("settings right, a setting changed")
        << settings << false << true << QString("Product configuration saved.");
    QTest::newRow("users right, a setting changed")
        << users << false << true
        << QString("Cannot save server configuration file: Permission to 'Configuration' has been denied.");
}

void ClientUsersTest::OkSendsOnlySettingsTheUserChangedAndMayChange()
{
    QFETCH(quint32, rights);
    QFETCH(bool, addsUser);
    QFETCH(bool, changesSetting);
    QFETCH(QString, console);
    SCA_PelimorInterface* admin = m_server->Client();
    QVERIFY(admin);
    // A row that failed before its end left its users behind.
    admin->DeleteUser("keeper");
    admin->DeleteUser("erin");
    SCA_ULONG id = SCA_NONE;
    QVERIFY(admin->AddUser("keeper", "Keeper-Pw-1", rights, &id));
    auto storedLogLimit = [admin] {
        SCA_ConfigObj* config = nullptr;
        SCA_ULONG limit = 0;
        if (admin->GetUserConfig(&config) && config)
            config->GetField("MaxLogMessage", &limit);
        delete config;
        return limit;
    };
    const SCA_ULONG limitBefore = storedLogLimit();
    QVERIFY(admin->ClearDebugLog());
    auto window = WindowAs(qPrintable(QString("ok-keeper-%1").arg(QTest::currentDataTag()).replace(' ', '-')),
                           m_server->Port(), "keeper", "Keeper-Pw-1");
    QVERIFY(window);
    const SCA_ULONG newLimit = limitBefore == 4321 ? 4322 : 4321;
    Steps steps;
    steps.steps = {{"SPP_OptionsDlg", [&](QWidget* w) {
                        auto* options = qobject_cast<SPP_OptionsDlg*>(w);
                        if (changesSetting) {
                            auto* spin = options->Field<QSpinBox>("MaxLogMessage");
                            spin->selectAll();
                            QTest::keyClicks(spin, QString::number(newLimit));
                        }
                        if (addsUser) {
                            ClickRow(w->findChild<QListWidget*>(), "Users");
                            ClickLater(w, "AddUser");
                        } else {
                            ClickOkLater(w);
                        }
                    }}};
    if (addsUser)
        steps.steps.insert(steps.steps.end(), {{"SPP_UserDlg",
                                                [&](QWidget* w) {
                                                    FillUser(w, "erin", "Erin-Pw-1", SCA_PERM_VIEW_REPORTS);
                                                    ClickOkLater(w);
                                                }},
                                               {"SPP_OptionsDlg", [&](QWidget* w) { ClickOkLater(w); }}});
    {
        ModalScript script(steps.Handler());
        QVERIFY(ClickToolButton(window.get(), "Options"));
        QVERIFY2(script.LeftOpen() == 0,
                 qPrintable(script.Seen().join(" / ") + " at step " + QString::number(steps.next)));
    }
    QCOMPARE(steps.next, steps.steps.size());
    QVERIFY2(steps.extra.isEmpty(), qPrintable(steps.extra.join(" / ")));
    // Reports reach the console in their order: once this one is there,
    // any the OK made is there too.
    SCA_REPORT(SCA_LEVEL_INFO, "options closed");
    QTRY_VERIFY(window->GetConsoleText().contains("options closed"));
    const QString text = window->GetConsoleText();
    if (console.isEmpty()) {
        QVERIFY2(!text.contains("configuration saved") && !text.contains("Cannot save server configuration"),
                 qPrintable(text));
    } else {
        QVERIFY2(text.contains(console), qPrintable(text));
    }
    QCOMPARE(storedLogLimit(), console.startsWith("Product") ? newLimit : limitBefore);
    QCOMPARE(ServerUsers(admin).count("erin"), std::size_t(addsUser ? 1 : 0));
    // No refusal reached the server's log either: the log pane, polled
    // after the dialog closed, shows none.
    SCA_ULONG ticks = window->GetTickCount();
    QTRY_VERIFY_WITH_TIMEOUT(window->GetTickCount() > ticks + 4, 20000);
    const QStringList rows = LogRows(window.get());
    QVERIFY2(rows.filter("denied").isEmpty(), qPrintable(rows.join(" / ")));
    window.reset();
    if (addsUser)
        QVERIFY(admin->DeleteUser("erin"));
    QVERIFY(admin->DeleteUser("keeper"));
}

// The server's own account, logged in, has turned the system logon on with
// one listed system account able to turn it off again: deleting that account
// on the Users page is refused by the server, and the page shows the
// server's reason, not a guess about the user's rights.
void ClientUsersTest::UsersPageShowsTheServersReasonForALockout()
{
    Server server("users-lockout");
    QVERIFY2(server.Started(), server.Output().c_str());
    SCA_PelimorInterface* admin = server.Client();
    QVERIFY(admin);
    const std::string system = SCA_GetUserName(geteuid());
    // Only an account a password may log on counts as the way back; the
    // suite runs this test once more under accounts of its own where this
    // machine's is not one.
    if (!SCA_CanLogOnByPassword(system.c_str()))
        QSKIP("runs under nss_wrapper only, or as an account a password may log on");
    SCA_ULONG id = SCA_NONE;
    QVERIFY(admin->AddUser(system.c_str(), "System-Pw-1", SCA_PERM_CONFIG | SCA_PERM_USERS, &id));
    auto window = WindowAs("users-lockout", server.Port(), SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD);
    QVERIFY(window);
    {
        SCA_ConfigObj* config = nullptr;
        QVERIFY(admin->GetUserConfig(&config) && config);
        std::unique_ptr<SCA_ConfigObj> held(config);
        held->SetField("EnableOsLogon", SCA_ULONG(1));
        held->SetField("ServerLogonMode", SCA_ULONG(1));
        QVERIFY(admin->SCA_PelimorClient::SetUserConfig(held.get(), 0x8421));
    }
    QStringList messages;
    Steps steps;
    steps.steps = {{"SPP_OptionsDlg",
                    [&](QWidget* w) {
                        ClickRow(w->findChild<QListWidget*>(), "Users");
                        ClickRow(w->findChild<QTreeWidget*>("Users"), QString::fromStdString(system));
                        ClickLater(w, "DeleteUser");
                    }},
                   {"QMessageBox", [&](QWidget* w) { Press(w, QMessageBox::Yes); }},
                   {"QMessageBox",
                    [&](QWidget* w) {
                        messages << qobject_cast<QMessageBox*>(w)->text();
                        Press(w, QMessageBox::Ok);
                    }},
                   {"SPP_OptionsDlg", [&](QWidget* w) { QTimer::singleShot(0, w, [w] { Reject(w); }); }}};
    {
        ModalScript script(steps.Handler());
        QVERIFY(ClickToolButton(window.get(), "Options"));
        QVERIFY2(script.LeftOpen() == 0,
                 qPrintable(script.Seen().join(" / ") + " at step " + QString::number(steps.next)));
    }
    QCOMPARE(steps.next, steps.steps.size());
    QCOMPARE(messages.size(), 1);
    const QString shown = messages.value(0);
    QVERIFY2(shown.startsWith(QString("Cannot delete user - %1 (").arg(QString::fromStdString(system))),
             qPrintable(shown));
    QVERIFY2(shown.contains("with the system logon on, no login could change it back"), qPrintable(shown));
    QVERIFY2(!shown.contains("Permission to"), qPrintable(shown));
    QCOMPARE(ServerUsers(admin).count(QString::fromStdString(system)), std::size_t(1));
    window.reset();
}

// A user with the Configuration right but not Server Settings switches the
// web server in the options: the setting is saved, and since only Server
// Settings starts or stops the running web server, the console says that
// it was left as it is, and why.
void ClientUsersTest::WebServerLeftAsItIsIsSaidWithoutTheSettingsRight()
{
    SCA_PelimorInterface* admin = m_server->Client();
    QVERIFY(admin);
    admin->DeleteUser("configurer");
    SCA_ULONG id = SCA_NONE;
    QVERIFY(admin->AddUser("configurer", "Configurer-Pw-1", SCA_PERM_CONFIG | SCA_PERM_VIEW_REPORTS, &id));
    auto stored = [admin] {
        SCA_ConfigObj* config = nullptr;
        SCA_ULONG on = 0;
        if (admin->GetUserConfig(&config) && config)
            config->GetField("EnableWebServer", &on);
        delete config;
        return on != 0;
    };
    const bool wasOn = stored();
    auto window = WindowAs("web-configurer", m_server->Port(), "configurer", "Configurer-Pw-1");
    QVERIFY(window);
    Steps steps;
    steps.steps = {{"SPP_OptionsDlg", [&](QWidget* w) {
                        ClickRow(w->findChild<QListWidget*>(), "Web Server");
                        // On the box's indicator: the row is wider than the
                        // box and its text.
                        auto* box = qobject_cast<SPP_OptionsDlg*>(w)->Field<QCheckBox>("EnableWebServer");
                        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
                        ClickOkLater(w);
                    }}};
    {
        ModalScript script(steps.Handler());
        QVERIFY(ClickToolButton(window.get(), "Options"));
        QVERIFY2(script.LeftOpen() == 0,
                 qPrintable(script.Seen().join(" / ") + " at step " + QString::number(steps.next)));
    }
    QCOMPARE(steps.next, steps.steps.size());
    SCA_REPORT(SCA_LEVEL_INFO, "options closed");
    QTRY_VERIFY(window->GetConsoleText().contains("options closed"));
    const QString text = window->GetConsoleText();
    QVERIFY2(text.contains("Product configuration saved."), qPrintable(text));
    QVERIFY2(text.contains(QString("The running web server was left as it is (%1): %2 it needs the right 'Server "
                                   "Settings'. The saved setting takes effect when the server starts again.")
                               .arg(wasOn ? "on" : "off", wasOn ? "stopping" : "starting")),
             qPrintable(text));
    QCOMPARE(stored(), !wasOn);
    window.reset();
    // The server's setting as it was, for the tests after this one.
    {
        SCA_ConfigObj* config = nullptr;
        QVERIFY(admin->GetUserConfig(&config) && config);
        std::unique_ptr<SCA_ConfigObj> held(config);
        held->SetField("EnableWebServer", SCA_ULONG(wasOn ? 1 : 0));
        QVERIFY(admin->SCA_PelimorClient::SetUserConfig(held.get(), 0x8421));
    }
    QVERIFY(admin->DeleteUser("configurer"));
}

PELMR_CLIENT_TEST_MAIN(ClientUsersTest)
#include "ClientUsersTest.moc"
