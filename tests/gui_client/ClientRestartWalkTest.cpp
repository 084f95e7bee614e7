// The restart walk through the client, offscreen against a real pelmrs: the
// hostile names and the system's own markers (the sealed prefix, a whole
// value sealed under another key, the kept-password placeholder, typed
// escapes, a data source's and a file's separators) typed into every field
// of the Options dialog that stores a text, with clicks and keys: a user
// named by each text and a user whose password is each text on the Users
// page, the mail server, account, address and password, the report
// database's data source, user and password and the log directories; a
// periodic job named by each text running a command picked in its editor,
// and a disk space monitor on a folder named by each text. Then
// a real stop and start of the server, and each text read back in the
// reopened dialog (in the one shown form), through the loader (byte for
// byte what the typed shown form stands for) and with a login of each user.
// Likewise a stored command named by each text, with its input folder, an
// exclude folder and a file-name rule, and a batch named by each text with
// that command picked into it: read back in the commands and batch lists,
// through the loader and the server's listing, and each command run.
#include "ClientTestSupport.h"
#include "HostileNames.h"
#include "ModalScript.h"
#include "ModalSteps.h"
#include "RestartWalkTexts.h"
#include "SCA_BatchCommand.h"
#include "SCA_DataRootKey.h"
#include "SCA_DiskSpaceLabel.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandDlg.h"
#include "SCA_DupCommandTab.h"
#include "SCA_DupConfigUser.h"
#include "SCA_EntryDlg.h"
#include "SCA_Escape.h"
#include "SCA_GuiText.h"
#include "SCA_InputDlg.h"
#include "SCA_MultiView.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SearchRuleDlg.h"
#include "SCA_SearchRuleText.h"
#include "SCA_SideBar.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonDlg.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SppUserList.h"
#include "SCA_StoredTextEdit.h"
#include "SPP_Config.h"
#include "SPP_OptionsDlg.h"
#include "SPP_UserDlg.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>

using namespace client_test;

namespace {

constexpr char kUserPassword[] = "Walk-pw1";
// The command every job of the walk runs.
constexpr char kCommand[] = "Walk Command";

// What a password field takes as typed: the text itself when a user types
// it key by key (printable characters only), else its shown form. A
// password is read as typed, with no escapes.
std::string TypedPassword(const std::string& text)
{
    std::string doubled;
    for (char c : text)
        doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return SCA_ShownName(text) == doubled ? text : SCA_ShownName(text);
}

QString Q(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Types into the field as a user does, over what it shows.
void TypeOver(QLineEdit* edit, const QString& text)
{
    if (!edit)
        return QTest::qFail("no field to type into", __FILE__, __LINE__);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// A click on the dialog's button that shows no text but its tool tip, once
// the window is idle.
void ClickTipLater(QWidget* dialog, const QString& tip)
{
    WhenIdle(dialog, [dialog, tip] {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->toolTip() == tip && b->isVisible())
                return Click(b);
    });
}

// The shown texts of a list's column.
QStringList ColumnTexts(QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// A list window of the main window, each text added through its editors:
// the steps of one text start on the list, so that a refusal, told in a
// message over the list or over the editor (which is then cancelled),
// moves the script on to the next text.
struct ListWalk {
    Steps steps;
    std::vector<std::size_t> starts; // the list's step of each text
    std::size_t text = 0; // the text whose steps run
    std::map<std::string, std::string>* refused = nullptr;
    std::vector<std::string> labels;
    // What the editor's field held when a refusal over it was told.
    std::map<std::string, QString>* held = nullptr;

    void Begin(const std::string& label, const char* list, std::function<void(QWidget*)> add)
    {
        starts.push_back(steps.steps.size());
        labels.push_back(label);
        const std::size_t index = labels.size() - 1;
        steps.steps.push_back({list, [this, index, add](QWidget* w) {
                                   text = index;
                                   add(w);
                               }});
    }
    ModalScript::Handler Handler()
    {
        ModalScript::Handler run = steps.Handler();
        return [this, run](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return run(w);
            (*refused)[labels.at(text)] = box->text().toStdString();
            QWidget* under = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            if (auto* field = under ? under->findChild<SCA_StoredTextEdit*>() : nullptr)
                (*held)[labels.at(text)] = field->text();
            // The refusal of a text too long for its field, for a person to
            // look at.
            if (box->text().contains("longer than the server holds")) {
                const char* shots = std::getenv("PELMR_CLIENT_SHOTS");
                box->grab().save(QString::fromStdString(
                    ((shots ? fs::path(shots) : TestDirs().sandbox()) / "restart_walk_too_long.png").string()));
            }
            QTimer::singleShot(0, box, [box] {
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            });
            steps.next = text + 1 < starts.size() ? starts[text + 1] : steps.steps.size() - 1;
            if (under && std::string(under->metaObject()->className()) != steps.steps[starts[0]].on)
                QTimer::singleShot(50, under, [under] { Reject(under); });
        };
    }
};

// Opens the disk space monitors' list with a double click on the side
// bar's disk space, which shows once the bar has a disk view.
bool OpenMonitors(SCA_PelimorCln* window)
{
    SCA_MultiView* view = nullptr;
    if (window->findChildren<SCA_DiskSpaceLabel*>().isEmpty() && !window->GetSideBar()->AddView(1, nullptr, &view))
        return false;
    for (SCA_DiskSpaceLabel* label : window->findChildren<SCA_DiskSpaceLabel*>())
        if (label->isVisible()) {
            QTest::mouseDClick(label, Qt::LeftButton);
            return true;
        }
    return false;
}

// Whether name logs in to the server with password.
bool LogsIn(int port, const std::string& name, const std::string& password)
{
    SCA_PelimorInterface client;
    SCA_ULONG error = 0, status = 0, id = 0, rights = 0;
    return client.Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 30000, &error) &&
           client.Login(name.c_str(), password.c_str(), &status, &id, &rights) && status == 1;
}

// The server's data root as the loader reads it.
struct Loaded {
    SPP_Config config;
    std::unique_ptr<SCA_DupConfigUser> user;
    bool ok = false;

    explicit Loaded(const fs::path& home)
    {
        const char* was = std::getenv("PELMR_HOME");
        const std::string before = was ? was : "";
        setenv("PELMR_HOME", home.c_str(), 1);
        SCA_DataRootKey::Release();
        user = std::make_unique<SCA_DupConfigUser>(&config, nullptr);
        ok = config.Init("pelmr", nullptr) && config.LoadConfig(nullptr) && user->Init(&config, nullptr) &&
             user->LoadConfig(&config);
        SCA_DataRootKey::Release();
        if (was)
            setenv("PELMR_HOME", before.c_str(), 1);
        else
            unsetenv("PELMR_HOME");
    }
};

// What the refusal of a text says: a text longer than its field's bound (in
// bytes) is "refused" when the message names the field and the bound and
// the editor still held the whole text as typed, else what was wrong; a
// text within the bound refused for another reason is "refused".
std::string TooLongTold(const std::string& message, const QString& held, const std::string& text, const char* field,
                        SCA_ULONG bound)
{
    if (text.size() <= bound)
        return message.find("longer than the server holds") == std::string::npos
                   ? "refused"
                   : "refused as too long within its bound: " + message;
    if (message.find(std::string("\"") + field + "\"") == std::string::npos ||
        message.find("at most " + std::to_string(bound) + " bytes") == std::string::npos ||
        message.find("has " + std::to_string(text.size()) + " bytes") == std::string::npos)
        return "refused, but the message does not say the bound: " + message;
    if (held != SCA_ToShownQString(text.c_str()))
        return "refused, but the editor held '" + held.toStdString() + "'";
    return "refused";
}

std::string Came(const char* got, const std::string& text)
{
    return got && text == got ? std::string() : "came back as '" + SCA_ShownName(got ? got : "(none)") + "'";
}

// A setting of the Options dialog that holds one text: its page, its field,
// the label of the text it takes and how the loader reads it.
struct Setting {
    const char* page;
    const char* field;
    const char* label;
    bool secret; // read as typed, shown as dots
    std::function<const char*(SCA_DupConfigUser*)> stored;
};

const std::vector<Setting>& Settings()
{
    static const std::vector<Setting> kSettings{
        {"E-Mail", "EmailServer", "TypedEscapes", false, [](SCA_DupConfigUser* u) { return u->GetEmailServer(); }},
        {"E-Mail", "EmailAccount", "RightToLeftMark", false, [](SCA_DupConfigUser* u) { return u->GetEmailAccount(); }},
        {"E-Mail", "EmailPassword", "SealedPrefix", true, [](SCA_DupConfigUser* u) { return u->GetEmailPassword(); }},
        {"E-Mail", "EmailAddress", "Latin1E9", false, [](SCA_DupConfigUser* u) { return u->GetEmailAddress(); }},
        {"Reports Database", "OdbcDataSource", "FileSeparators", false,
         [](SCA_DupConfigUser* u) { return u->GetOdbcDataSource(); }},
        {"Reports Database", "OdbcUser", "Noncharacter", false, [](SCA_DupConfigUser* u) { return u->GetOdbcUser(); }},
        {"Reports Database", "OdbcPassword", "WholeSealedValue", true,
         [](SCA_DupConfigUser* u) { return u->GetOdbcPassword(); }},
        {"Logs", "ErrorLogDirectory", "Tab", false, [](SCA_DupConfigUser* u) { return u->GetErrorLogDirectory(); }},
        {"Logs", "TaskLogDirectory", "Placeholder", false,
         [](SCA_DupConfigUser* u) { return u->GetTaskLogDirectory(); }},
        {"Logs", "MessageLogDirectory", "DataSourceSeparators", false,
         [](SCA_DupConfigUser* u) { return u->GetMessageLogDirectory(); }},
    };
    return kSettings;
}

// Whether the folder chooser can show a folder of that name: its names are
// text, so a name that is not UTF-8 comes out of it as another.
bool ChooserShows(const std::string& text)
{
    return Q(text).toUtf8() == QByteArray(text.data(), static_cast<int>(text.size()));
}

// Shows a page of the command editor with a click on its name.
QWidget* ShowPage(SCA_DupCommandDlg* dialog, const char* name)
{
    auto* pages = dialog->findChild<QTreeWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; pages && i < pages->topLevelItemCount(); ++i)
        if (pages->topLevelItem(i)->text(1) == name)
            QTest::mouseClick(pages->viewport(), Qt::LeftButton, {},
                              pages->visualItemRect(pages->topLevelItem(i)).center());
    return dialog->GetTab(name);
}

// A click, once the window is idle, on the button of that text inside one
// part of a window.
void ClickWithinLater(QWidget* part, const QString& text)
{
    WhenIdle(part, [part, text] {
        for (QAbstractButton* b : part->findChildren<QAbstractButton*>())
            if (b->text() == text && b->isVisible())
                return Click(b);
    });
}

// Picks the entry of the menu that pops up next, once it shows and no call
// to the server is in flight: a click taken inside a call's wait would open
// the entry's dialog inside that call, and the steps wait for the call.
void PickPopupEntryWhenShown(QObject* context, const QString& entry, int triesLeft = 3000)
{
    QTimer::singleShot(10, context, [context, entry, triesLeft] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* action = nullptr;
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->text() == entry)
                action = a;
        if (action && NoCallInFlight())
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        else if (triesLeft > 0)
            PickPopupEntryWhenShown(context, entry, triesLeft - 1);
    });
}

// Types the text into the rule dialog's name and value and clicks Ok.
void FillRule(QWidget* w, const std::string& name, const std::string& value)
{
    auto* d = static_cast<SCA_SearchRuleDlg*>(w);
    TypeOver(d->GetNameEdit(), Q(SCA_ShownName(name)));
    TypeOver(qobject_cast<QLineEdit*>(d->GetEditor("Value")), Q(SCA_ShownName(value)));
    ClickLater(w, "Ok");
}

} // namespace

class ClientRestartWalkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Server> m_server;

    // The text a setting stores: a log directory is a folder of the
    // sandbox named by its text.
    std::string Stored(const Setting& s, const std::string& text) const
    {
        return std::string(s.page) == "Logs" ? (TestDirs().sandbox() / "logs" / text).string() : text;
    }

    // A picture of a window, for a person to look at.
    static void Shoot(QWidget* w, const char* name)
    {
        const char* shots = std::getenv("PELMR_CLIENT_SHOTS");
        w->grab().save(QString::fromStdString(((shots ? fs::path(shots) : TestDirs().sandbox()) / name).string()));
    }

    // The folder a monitor of the walk watches: one named by its text.
    static std::string MonitorPath(const std::string& text)
    {
        return (TestDirs().sandbox() / "monitored" / text).string();
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<Server>("restart", Server::kDrawnPort);
        QVERIFY2(m_server->Started(), m_server->Output().c_str());
        fs::create_directories(TestDirs().sandbox() / "searched");
        QVERIFY(m_server->AddCommand(kCommand, {(TestDirs().sandbox() / "searched").string()}) != SCA_NONE);
    }

    void cleanupTestCase() { m_server.reset(); }

    void EveryStoredTextComesBackAfterAStopAndAStart()
    {
        const auto texts = pelmr_test::RestartWalkTexts();
        QVERIFY(!texts.empty());
        std::map<std::string, std::string> byLabel(texts.begin(), texts.end());
        for (const Setting& s : Settings())
            if (std::string(s.page) == "Logs")
                fs::create_directories(Stored(s, byLabel.at(s.label)));
        for (const auto& [label, text] : texts)
            fs::create_directories(MonitorPath(text));

        // Every text through the Options dialog: two users per text, then
        // the settings, then OK. What was refused, by row and label.
        std::map<std::pair<std::string, std::string>, std::string> refused;
        std::pair<std::string, std::string> current;
        {
            auto window = StartWindow("restart_store", m_server->Port());
            QVERIFY(window);
            QVERIFY(WaitConnected(window.get()));
            Steps steps;
            SPP_OptionsDlg* options = nullptr;
            steps.steps.push_back({"SPP_OptionsDlg", [&](QWidget* w) {
                                       options = qobject_cast<SPP_OptionsDlg*>(w);
                                       ClickRow(w->findChild<QListWidget*>(), "Users");
                                       ClickLater(w, "AddUser");
                                   }});
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const auto& [label, text] = texts[i];
                const bool last = i + 1 == texts.size();
                steps.steps.push_back({"SPP_UserDlg", [&, text, label](QWidget* w) {
                                           current = {"user name", label};
                                           TypeOver(w->findChild<QLineEdit*>("UserName"), Q(SCA_ShownName(text)));
                                           TypeOver(w->findChild<QLineEdit*>("Password"), kUserPassword);
                                           TypeOver(w->findChild<QLineEdit*>("ConfirmPassword"), kUserPassword);
                                           ClickOkLater(w);
                                       }});
                steps.steps.push_back({"SPP_OptionsDlg", [](QWidget* w) { ClickLater(w, "AddUser"); }});
                steps.steps.push_back({"SPP_UserDlg", [&, text, label, i](QWidget* w) {
                                           current = {"user password (sealed)", label};
                                           const QString password = Q(TypedPassword(text));
                                           TypeOver(w->findChild<QLineEdit*>("UserName"), QString("pw%1").arg(i));
                                           TypeOver(w->findChild<QLineEdit*>("Password"), password);
                                           TypeOver(w->findChild<QLineEdit*>("ConfirmPassword"), password);
                                           ClickOkLater(w);
                                       }});
                if (!last)
                    steps.steps.push_back({"SPP_OptionsDlg", [](QWidget* w) { ClickLater(w, "AddUser"); }});
            }
            steps.steps.push_back({"SPP_OptionsDlg", [&](QWidget* w) {
                                       for (const Setting& s : Settings()) {
                                           ClickRow(w->findChild<QListWidget*>(), s.page);
                                           const std::string& text = byLabel.at(s.label);
                                           TypeOver(options->Field<QLineEdit>(s.field),
                                                    Q(s.secret ? TypedPassword(text) : SCA_ShownName(Stored(s, text))));
                                       }
                                       ClickOkLater(w);
                                   }});
            {
                // A refusal is a message over the user dialog (which is
                // then cancelled) or over the Options dialog: noted, and
                // the script goes on.
                ModalScript::Handler run = steps.Handler();
                ModalScript script([&](QWidget* w) {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    if (!box)
                        return run(w);
                    refused[current] = box->text().toStdString();
                    QWidget* under = box->parentWidget() ? box->parentWidget()->window() : nullptr;
                    QTimer::singleShot(0, box, [box] {
                        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
                    });
                    if (qobject_cast<SPP_UserDlg*>(under))
                        QTimer::singleShot(50, under, [under] { Reject(under); });
                });
                QVERIFY(ClickToolButton(window.get(), "Options"));
                QVERIFY2(script.LeftOpen() == 0,
                         qPrintable(script.Seen().join(" / ") + " at step " + QString::number(steps.next)));
            }
            QVERIFY2(steps.extra.isEmpty(), qPrintable(steps.extra.join(" / ")));
            QCOMPARE(steps.next, steps.steps.size());
        }

        // A periodic job named by each text, running the walk's command
        // picked in the job editor; a disk space monitor on a folder named
        // by each text. Each through its list window, as a user adds one.
        std::map<std::string, std::string> jobRefused, monitorRefused;
        std::map<std::string, QString> jobHeld, monitorHeld;
        {
            auto window = StartWindow("restart_lists", m_server->Port());
            QVERIFY(window);
            window->resize(1100, 700);
            window->show();
            QVERIFY(WaitConnected(window.get()));
            ListWalk jobs;
            jobs.refused = &jobRefused;
            jobs.held = &jobHeld;
            for (const auto& [label, text] : texts) {
                jobs.Begin(label, "SCA_PeriodicJobsDlg", [](QWidget* w) { ClickLater(w, "Add"); });
                jobs.steps.steps.push_back({"SCA_EntryDlg", [text = text](QWidget* w) {
                                                TypeOver(static_cast<SCA_EntryDlg*>(w)->GetEdit(0),
                                                         Q(SCA_ShownName(text)));
                                                ClickLater(w, "Ok");
                                            }});
                jobs.steps.steps.push_back({"SCA_PeriodicJobDlg", [](QWidget* w) { ClickTipLater(w, "Add Command"); }});
                jobs.steps.steps.push_back({"SCA_CommandSelectDlg", [](QWidget* w) {
                                                auto* list = w->findChild<QTreeWidget*>();
                                                QTreeWidgetItem* row =
                                                    list->findItems(kCommand, Qt::MatchExactly, 1).value(0);
                                                if (row)
                                                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                                                      list->visualItemRect(row).center());
                                                ClickLater(w, "Select");
                                            }});
                jobs.steps.steps.push_back({"SCA_PeriodicJobDlg", [](QWidget* w) { ClickLater(w, "Save"); }});
            }
            jobs.steps.steps.push_back({"SCA_PeriodicJobsDlg", [](QWidget* w) { ClickLater(w, "Hide"); }});
            {
                ModalScript script(jobs.Handler());
                QVERIFY(ChooseMenuEntry(window.get(), "Schedule Periodic Jobs ..."));
                QVERIFY(QTest::qWaitFor([] { return NoCallInFlight() && !QApplication::activeModalWidget(); }, 600000));
                QVERIFY2(script.LeftOpen() == 0, qPrintable(script.Failure()));
            }
            QVERIFY2(jobs.steps.extra.isEmpty(), qPrintable(jobs.steps.extra.join(" / ")));
            QCOMPARE(jobs.steps.next, jobs.steps.steps.size());

            ListWalk monitors;
            monitors.refused = &monitorRefused;
            monitors.held = &monitorHeld;
            for (const auto& [label, text] : texts) {
                const std::string path = MonitorPath(text);
                monitors.Begin(label, "SCA_SpaceMonitorsDlg", [](QWidget* w) { ClickLater(w, "Add"); });
                monitors.steps.steps.push_back({"SCA_SpaceMonDlg", [path](QWidget* w) {
                                                    TypeOver(static_cast<SCA_SpaceMonDlg*>(w)->GetPath(),
                                                             Q(SCA_ShownName(path)));
                                                    ClickLater(w, "Save");
                                                }});
            }
            monitors.steps.steps.push_back({"SCA_SpaceMonitorsDlg", [](QWidget* w) { ClickLater(w, "Close"); }});
            {
                ModalScript script(monitors.Handler());
                QVERIFY(OpenMonitors(window.get()));
                QVERIFY(QTest::qWaitFor([] { return NoCallInFlight() && !QApplication::activeModalWidget(); }, 600000));
                QVERIFY2(script.LeftOpen() == 0, qPrintable(script.Failure()));
            }
            QVERIFY2(monitors.steps.extra.isEmpty(), qPrintable(monitors.steps.extra.join(" / ")));
            QCOMPARE(monitors.steps.next, monitors.steps.steps.size());
        }

        // The stop and the start.
        m_server->DropClient();
        QCOMPARE(m_server->Stop(), 0);
        m_server->Start();
        QVERIFY2(m_server->Started(), m_server->Output().c_str());
        QVERIFY2(m_server->Output().find("cannot be opened") == std::string::npos, m_server->Output().c_str());

        // The reopened dialog: the users listed, each setting's field.
        QStringList users;
        std::map<std::string, QString> fields;
        {
            auto window = StartWindow("restart_read", m_server->Port());
            QVERIFY(window);
            QVERIFY(WaitConnected(window.get()));
            Steps steps;
            steps.steps.push_back(
                {"SPP_OptionsDlg", [&](QWidget* w) {
                     auto* options = qobject_cast<SPP_OptionsDlg*>(w);
                     ClickRow(w->findChild<QListWidget*>(), "Users");
                     auto* list = w->findChild<QTreeWidget*>("Users");
                     for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                         users << list->topLevelItem(i)->text(0);
                     for (const Setting& s : Settings()) {
                         ClickRow(w->findChild<QListWidget*>(), s.page);
                         auto* edit = options->Field<QLineEdit>(s.field);
                         fields[s.field] = edit ? edit->text() : QString("(no field)");
                     }
                     ClickRow(w->findChild<QListWidget*>(), "Users");
                     const char* shots = std::getenv("PELMR_CLIENT_SHOTS");
                     w->grab().save(QString::fromStdString(
                         ((shots ? fs::path(shots) : TestDirs().sandbox()) / "restart_walk_users.png").string()));
                     QTimer::singleShot(0, w, [w] { Reject(w); });
                 }});
            ModalScript script(steps.Handler());
            QVERIFY(ClickToolButton(window.get(), "Options"));
            QVERIFY2(script.LeftOpen() == 0, qPrintable(script.Seen().join(" / ")));
            QCOMPARE(steps.next, steps.steps.size());
        }

        // The reopened lists: each job's name and the command its editor
        // names, each monitor's path.
        QStringList jobNames, monitorPaths, monitorTips;
        std::map<QString, QStringList> jobCommands;
        {
            auto window = StartWindow("restart_lists_read", m_server->Port());
            QVERIFY(window);
            window->resize(1100, 700);
            window->show();
            QVERIFY(WaitConnected(window.get()));
            Steps steps;
            steps.steps.push_back({"SCA_PeriodicJobsDlg", [&](QWidget* w) {
                                       auto* list = w->findChild<QTreeWidget*>();
                                       jobNames = ColumnTexts(list, 1);
                                       w->resize(700, 500);
                                       Shoot(w, "restart_walk_jobs.png");
                                       // The first job's editor shows its command.
                                       if (list && list->topLevelItemCount()) {
                                           QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                                             list->visualItemRect(list->topLevelItem(0)).center());
                                           ClickLater(w, "Edit");
                                       }
                                   }});
            steps.steps.push_back({"SCA_PeriodicJobDlg", [&](QWidget* w) {
                                       jobCommands[w->windowTitle()] = ColumnTexts(w->findChild<QTreeWidget*>(), 1);
                                       Shoot(w, "restart_walk_job.png");
                                       ClickLater(w, "Cancel");
                                   }});
            steps.steps.push_back({"SCA_PeriodicJobsDlg", [](QWidget* w) { ClickLater(w, "Hide"); }});
            {
                ModalScript script(steps.Handler());
                QVERIFY(ChooseMenuEntry(window.get(), "Schedule Periodic Jobs ..."));
                QVERIFY(QTest::qWaitFor([] { return NoCallInFlight() && !QApplication::activeModalWidget(); }, 60000));
                QVERIFY2(script.LeftOpen() == 0, qPrintable(script.Failure()));
            }
            QVERIFY2(steps.extra.isEmpty(), qPrintable(steps.extra.join(" / ")));
            QCOMPARE(steps.next, steps.steps.size());
            Steps monitors;
            monitors.steps.push_back({"SCA_SpaceMonitorsDlg", [&](QWidget* w) {
                                          auto* list = w->findChild<QTreeWidget*>();
                                          monitorPaths = ColumnTexts(list, 1);
                                          // A path cut to its column keeps
                                          // both ends; its tip shows it whole.
                                          for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                                              if (list->topLevelItem(i)->toolTip(1) != monitorPaths.value(i))
                                                  monitorTips << monitorPaths.value(i);
                                          w->resize(900, 500);
                                          Shoot(w, "restart_walk_monitors.png");
                                          ClickLater(w, "Close");
                                      }});
            {
                ModalScript script(monitors.Handler());
                QVERIFY(OpenMonitors(window.get()));
                QVERIFY(QTest::qWaitFor([] { return NoCallInFlight() && !QApplication::activeModalWidget(); }, 60000));
                QVERIFY2(script.LeftOpen() == 0, qPrintable(script.Failure()));
            }
            QCOMPARE(monitors.next, monitors.steps.size());
        }

        QVERIFY2(monitorTips.isEmpty(), qPrintable("rows whose tip is not their path: " + monitorTips.join(" / ")));
        Loaded l(m_server->Home());
        QVERIFY(l.ok);
        // Found by this walk and not mended yet; each is printed as OPEN
        // and leaves the walk passing until it is mended and taken off
        // this list.
        const std::set<std::pair<std::string, std::string>> kOpen;
        QStringList faults;
        auto record = [&](const std::string& field, const std::string& label, const std::string& what) {
            const bool open = kOpen.count({field, label}) != 0;
            std::printf("%s %s=%s\n", field.c_str(), label.c_str(), (open ? "OPEN(" + what + ")" : what).c_str());
            if (!open && what != "ok" && what != "refused")
                faults << Q(field + ", text " + label + ": " + what);
        };
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto& [label, text] = texts[i];
            SCA_SppUser* user = nullptr;
            std::string what = "ok";
            const bool nameRefused = refused.count({"user name", label}) != 0;
            if (nameRefused) {
                // A door that refuses a text says so, and keeps nothing of it.
                what = "refused";
                if (l.user->GetUserList()->GetUser(text.c_str(), &user))
                    what = "refused (" + refused[{"user name", label}] + ") but stored";
            } else if (!l.user->GetUserList()->GetUser(text.c_str(), &user) || !user)
                what = "no user of that name";
            else if (!user->CheckPassword(kUserPassword))
                what = "the password does not open";
            else if (!users.contains(SCA_ToShownQString(text.c_str())))
                what = "the Users page does not show it";
            else if (!LogsIn(m_server->Port(), text, kUserPassword))
                what = "cannot log in";
            record("user name", label, what);
            const std::string name = "pw" + std::to_string(i);
            const std::string password = TypedPassword(text);
            what = "ok";
            if (refused.count({"user password (sealed)", label}))
                what = "refused: " + refused[{"user password (sealed)", label}];
            else if (!l.user->GetUserList()->GetUser(name.c_str(), &user) || !user)
                what = "no user " + name;
            else if (!user->CheckPassword(password.c_str()))
                what = "the password does not open";
            else if (!LogsIn(m_server->Port(), name, password))
                what = "cannot log in";
            record("user password (sealed)", label, what);
        }
        for (const Setting& s : Settings()) {
            const std::string stored = Stored(s, byLabel.at(s.label));
            std::string what = Came(s.stored(l.user.get()), stored);
            const QString shown = s.secret ? QString(SPP_SECRET_PLACEHOLDER_TEXT) : SCA_ToShownQString(stored.c_str());
            if (what.empty() && fields[s.field] != shown)
                what = "the dialog shows '" + fields[s.field].toStdString() + "'";
            record(s.field, s.label, what.empty() ? "ok" : what);
        }
        SCA_DupCommand* command = nullptr;
        QVERIFY(l.user->GetCommand(kCommand, &command) && command);
        QCOMPARE(jobCommands.size(), std::size_t{1});
        QCOMPARE(jobCommands.begin()->second, QStringList{kCommand});
        for (const auto& [label, text] : texts) {
            // A job: its name, the command it runs, the list's row.
            SCA_PeriodicJob* job = nullptr;
            std::string what = "ok";
            if (jobRefused.count(label)) {
                what = "refused";
                if (l.user->GetPeriodicJobs()->GetJobA(text.c_str(), &job))
                    what = "refused (" + jobRefused[label] + ") but stored";
                else
                    what = TooLongTold(jobRefused[label], jobHeld[label], text, "Periodic Job Name", SCA_NAME_SIZE - 1);
            } else if (!l.user->GetPeriodicJobs()->GetJobA(text.c_str(), &job) || !job)
                what = "no job of that name";
            else if (job->GetScheduledCommands()->Count() != 1 ||
                     job->GetScheduledCommands()->begin()->element != command->GetId())
                what = "it runs another command";
            else if (!jobNames.contains(SCA_ToShownQString(text.c_str())))
                what = "the jobs list does not show it";
            record("job name", label, what);
            // A monitor: its path, the list's row.
            const std::string path = MonitorPath(text);
            SCA_SpaceMon* monitor = nullptr;
            what = "ok";
            if (monitorRefused.count(label)) {
                what = "refused";
                if (l.user->GetSpaceMonitors()->GetMonitor(path.c_str(), &monitor))
                    what = "refused (" + monitorRefused[label] + ") but stored";
                else
                    what = TooLongTold(monitorRefused[label], monitorHeld[label], path, "Disk or Share Path",
                                       SCA_NAME_SIZE - 1);
            } else if (!l.user->GetSpaceMonitors()->GetMonitor(path.c_str(), &monitor) || !monitor)
                what = "no monitor of that path";
            else if (!monitorPaths.contains(SCA_ToShownQString(path.c_str())))
                what = "the monitors list does not show it";
            record("monitor path", label, what);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // A command named by each text (a name the client refuses is told, and
    // the user names it otherwise), searching a folder named by the text
    // when a user can type that name in the folder chooser, excluding a
    // folder named by it and holding a file-name rule named by it and of
    // it; a batch named by each text with that command picked into it. All
    // through the menus and the editors by clicks and keys, then a stop and
    // a start, then the lists, the server's listing and loader, and a run of
    // each command.
    void EveryCommandAndBatchComesBackAfterAStopAndAStart()
    {
        const auto texts = pelmr_test::RestartWalkTexts();
        QVERIFY(!texts.empty());
        const fs::path root = TestDirs().sandbox() / "commands";
        auto inputOf = [&](std::size_t i) {
            const std::string& text = texts[i].second;
            return root / "in" / (ChooserShows(text) ? text : "plain" + std::to_string(i));
        };
        auto excludeOf = [&](std::size_t i) { return (root / "out" / texts[i].second).string(); };
        for (std::size_t i = 0; i < texts.size(); ++i) {
            WriteFile(inputOf(i) / "a.dat", "same\n");
            WriteFile(inputOf(i) / "b.dat", "same\n");
            fs::create_directories(excludeOf(i));
        }

        // What was refused, by field and label; the name each text's
        // command went under (empty when none was stored).
        std::map<std::pair<std::string, std::string>, std::string> refused;
        std::vector<std::string> commandName(texts.size());
        std::vector<std::string> ruleName(texts.size());
        std::map<std::string, std::string> batchRefused;
        std::map<std::string, QString> batchHeld;
        {
            auto window = StartWindow("restart_commands", m_server->Port());
            QVERIFY(window);
            window->resize(1100, 700);
            window->show();
            QVERIFY(WaitConnected(window.get()));
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const std::string label = texts[i].first, text = texts[i].second;
                const std::string otherName = "Walk " + std::to_string(i);
                const fs::path input = inputOf(i);
                commandName[i] = text;
                ruleName[i] = text;
                std::string field;
                bool gaveUp = false;
                Steps steps;
                steps.steps = {
                    {"SCA_EntryDlg",
                     [&](QWidget* w) {
                         field = "command name";
                         TypeOver(static_cast<SCA_EntryDlg*>(w)->GetEdit(0), Q(SCA_ShownName(text)));
                         ClickLater(w, "Ok");
                     }},
                    {"SCA_DupDlg", [](QWidget* w) { ClickLater(w, "Add Directory"); }},
                    {"QFileDialog",
                     [&](QWidget* w) {
                         field = "command input";
                         // Into the folder, and Choose with no name typed.
                         auto* d = static_cast<QFileDialog*>(w);
                         d->setDirectory(Q(input.string()));
                         auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
                         QAbstractButton* choose = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
                         if (!choose)
                             return Reject(w);
                         WhenIdle(w, [choose] { Click(choose); });
                     }},
                    {"SCA_DupDlg", [](QWidget* w) { ClickLater(w, "Options"); }},
                    {"SCA_DupCommandDlg",
                     [](QWidget* w) {
                         ClickWithinLater(ShowPage(static_cast<SCA_DupCommandDlg*>(w), "Exclude"), "Add");
                     }},
                    {"SCA_InputDlg",
                     [&](QWidget* w) {
                         field = "command exclude";
                         TypeOver(static_cast<SCA_InputDlg*>(w)->GetEdit(), Q(SCA_ShownName(excludeOf(i))));
                         ClickLater(w, "Ok");
                     }},
                    {"SCA_DupCommandDlg",
                     [](QWidget* w) {
                         QWidget* rules = ShowPage(static_cast<SCA_DupCommandDlg*>(w), "Rules");
                         PickPopupEntryWhenShown(w, "File Name");
                         ClickWithinLater(rules, "Add Rule");
                     }},
                    {"SCA_SearchRuleDlg",
                     [&](QWidget* w) {
                         field = "command rule";
                         FillRule(w, text, text);
                     }},
                    {"SCA_DupCommandDlg",
                     [&](QWidget* w) {
                         field = "command options";
                         ClickLater(w, "Ok");
                     }},
                    {"SCA_DupDlg",
                     [&](QWidget* w) {
                         field = "command";
                         ClickLater(w, "Save");
                     }},
                };
                ModalScript::Handler run = steps.Handler();
                ModalScript script([&](QWidget* w) {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    if (!box && gaveUp)
                        return QTimer::singleShot(0, w, [w] { Reject(w); });
                    if (!box)
                        return run(w);
                    const auto key = std::make_pair(field, label);
                    const bool again = refused.count(key) != 0;
                    refused[key] = box->text().toStdString();
                    QTimer::singleShot(0, box, [box] {
                        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
                    });
                    // A refused name: the name dialog comes again, and the
                    // user gives another; a refused rule name: another.
                    if (field == "command name" && !again) {
                        commandName[i] = otherName;
                        steps.steps.insert(steps.steps.begin() + static_cast<std::ptrdiff_t>(steps.next),
                                           {"SCA_EntryDlg", [&](QWidget* e) {
                                                TypeOver(static_cast<SCA_EntryDlg*>(e)->GetEdit(0), Q(otherName));
                                                ClickLater(e, "Ok");
                                            }});
                        return;
                    }
                    if (field == "command rule" && !again) {
                        ruleName[i] = "rule " + std::to_string(i);
                        steps.steps.insert(steps.steps.begin() + static_cast<std::ptrdiff_t>(steps.next),
                                           {"SCA_SearchRuleDlg", [&](QWidget* r) { FillRule(r, ruleName[i], text); }});
                        return;
                    }
                    // Else the user gives the command up: every window
                    // still open is cancelled.
                    gaveUp = true;
                    commandName[i].clear();
                    steps.next = steps.steps.size();
                    QWidget* under = box->parentWidget() ? box->parentWidget()->window() : nullptr;
                    if (under && under != window.get())
                        QTimer::singleShot(50, under, [under] { Reject(under); });
                });
                QVERIFY(ChooseMenuEntry(window.get(), "Add Search Command ..."));
                QVERIFY(QTest::qWaitFor([] { return NoCallInFlight() && !QApplication::activeModalWidget(); }, 120000));
                QVERIFY2(script.LeftOpen() == 0, qPrintable(QString::fromStdString(label) + ": " + script.Failure()));
                QVERIFY2(steps.extra.isEmpty(),
                         qPrintable(QString::fromStdString(label) + ": " + steps.extra.join(" / ")));
                QCOMPARE(steps.next, steps.steps.size());
            }

            ListWalk batches;
            batches.refused = &batchRefused;
            batches.held = &batchHeld;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const std::string text = texts[i].second;
                const QString picked = SCA_ToShownQString(commandName[i].empty() ? kCommand : commandName[i].c_str());
                batches.Begin(texts[i].first, "SCA_BatchCommandsDlg", [](QWidget* w) { ClickLater(w, "Add"); });
                batches.steps.steps.push_back({"SCA_EntryDlg", [text](QWidget* w) {
                                                   TypeOver(static_cast<SCA_EntryDlg*>(w)->GetEdit(0),
                                                            Q(SCA_ShownName(text)));
                                                   ClickLater(w, "Ok");
                                               }});
                batches.steps.steps.push_back(
                    {"SCA_BatchCommandDlg", [](QWidget* w) { ClickLater(w, "Add Server ..."); }});
                batches.steps.steps.push_back({"SCA_EntryDlg", [](QWidget* w) {
                                                   TypeOver(static_cast<SCA_EntryDlg*>(w)->GetEdit(0), "127.0.0.1");
                                                   ClickLater(w, "Ok");
                                               }});
                batches.steps.steps.push_back({"SCA_BatchCommandDlg", [](QWidget* w) { ClickLater(w, "Select ..."); }});
                batches.steps.steps.push_back({"SCA_SelectCommandDlg", [picked](QWidget* w) {
                                                   auto* list = w->findChild<QTreeWidget*>();
                                                   QTreeWidgetItem* row =
                                                       list->findItems(picked, Qt::MatchExactly, 0).value(0);
                                                   // The row's click, then Space ticks it.
                                                   if (row) {
                                                       list->scrollToItem(row);
                                                       QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                                                         list->visualItemRect(row).center());
                                                       QTest::keyClick(list, Qt::Key_Space);
                                                   }
                                                   ClickLater(w, "Ok");
                                               }});
                batches.steps.steps.push_back({"SCA_BatchCommandDlg", [](QWidget* w) { ClickLater(w, "Save"); }});
            }
            batches.steps.steps.push_back({"SCA_BatchCommandsDlg", [](QWidget* w) { ClickLater(w, "Close"); }});
            {
                ModalScript script(batches.Handler());
                QVERIFY(ChooseMenuEntry(window.get(), "Manage Batch Search Commands ..."));
                QVERIFY(QTest::qWaitFor([] { return NoCallInFlight() && !QApplication::activeModalWidget(); }, 600000));
                QVERIFY2(script.LeftOpen() == 0, qPrintable(script.Failure()));
            }
            QVERIFY2(batches.steps.extra.isEmpty(), qPrintable(batches.steps.extra.join(" / ")));
            QCOMPARE(batches.steps.next, batches.steps.steps.size());
        }

        // The stop and the start.
        m_server->DropClient();
        QCOMPARE(m_server->Stop(), 0);
        m_server->Start();
        QVERIFY2(m_server->Started(), m_server->Output().c_str());

        // The reopened lists: the main window's commands, the batches.
        std::size_t stored = 1;
        for (const std::string& name : commandName)
            stored += name.empty() ? 0 : 1;
        QStringList commandRows, batchRows;
        {
            auto window = StartWindow("restart_commands_read", m_server->Port());
            QVERIFY(window);
            window->resize(1100, 700);
            window->show();
            QVERIFY(WaitConnected(window.get()));
            auto* view = window->findChild<QTreeWidget*>("CommandView");
            QVERIFY(view);
            QVERIFY(
                QTest::qWaitFor([&] { return static_cast<std::size_t>(view->topLevelItemCount()) >= stored; }, 60000));
            commandRows = ColumnTexts(view, 1);
            Shoot(window.get(), "restart_walk_commands.png");
            Steps steps;
            steps.steps.push_back({"SCA_BatchCommandsDlg", [&](QWidget* w) {
                                       batchRows = ColumnTexts(w->findChild<QTreeWidget*>(), 1);
                                       w->resize(800, 500);
                                       Shoot(w, "restart_walk_batches.png");
                                       ClickLater(w, "Close");
                                   }});
            ModalScript script(steps.Handler());
            QVERIFY(ChooseMenuEntry(window.get(), "Manage Batch Search Commands ..."));
            QVERIFY(QTest::qWaitFor([] { return NoCallInFlight() && !QApplication::activeModalWidget(); }, 60000));
            QVERIFY2(script.LeftOpen() == 0, qPrintable(script.Failure()));
            QCOMPARE(steps.next, steps.steps.size());
        }

        Loaded l(m_server->Home());
        QVERIFY(l.ok);
        SCA_PelimorInterface* client = m_server->Client();
        QVERIFY(client);
        QStringList faults;
        auto record = [&](const std::string& field, const std::string& label, const std::string& what) {
            std::printf("%s %s=%s\n", field.c_str(), label.c_str(), what.c_str());
            if (what != "ok" && what != "refused")
                faults << Q(field + ", text " + label + ": " + what);
        };
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto& [label, text] = texts[i];
            SCA_DupCommand* command = nullptr;
            // The name: refused and told, and nothing under it; or listed.
            std::string what = "ok";
            // A name is refused only for a character no command name may
            // hold, and told so.
            const bool special = text.find_first_of("\\/.:*?<>\"") != std::string::npos;
            if (refused.count({"command name", label})) {
                const std::string& message = refused[{"command name", label}];
                if (l.user->GetCommand(text.c_str(), &command))
                    what = "refused but stored";
                else if (!special || message.find("special characters") == std::string::npos)
                    what = "refused with '" + message + "'";
                else
                    what = "refused";
            } else if (commandName[i].empty())
                what = "no command stored";
            else if (!l.user->GetCommand(text.c_str(), &command) || !command)
                what = "no command of that name";
            else if (!commandRows.contains(SCA_ToShownQString(text.c_str())))
                what = "the commands list does not show it";
            record("command name", label, what);
            if (commandName[i].empty()) {
                // Given up after a refusal: told, and nothing stored.
                std::string why;
                for (const auto& [key, message] : refused)
                    if (key.second == label)
                        why = key.first + ": " + message;
                command = nullptr;
                const bool kept = l.user->GetCommand(text.c_str(), &command) ||
                                  l.user->GetCommand(("Walk " + std::to_string(i)).c_str(), &command);
                record("command", label, kept ? "refused (" + why + ") but stored" : "refused (" + why + ")");
                continue;
            }
            command = nullptr;
            if (!l.user->GetCommand(commandName[i].c_str(), &command) || !command) {
                record("command", label, "not stored under " + SCA_ShownName(commandName[i]));
                continue;
            }
            if (commandName[i] != text && !commandRows.contains(SCA_ToShownQString(commandName[i].c_str())))
                record("command", label, "the commands list does not show " + commandName[i]);
            // Its input folder, as the chooser gave it.
            std::string inputs;
            for (SCA_ListItem<SCA_ULONG>& item : *command->GetInputs())
                inputs += std::string(item.name ? item.name : "") + " ";
            record("command input", label,
                   inputs == inputOf(i).string() + " " ? "ok" : "holds '" + SCA_ShownName(inputs) + "'");
            // The exclude folder, byte for byte what its typed shown form
            // stands for, beside the folders every command leaves out.
            std::string excludes;
            int typed = 0;
            for (SCA_Field* f = command->GetExcludeDirs()->GetHead(); f; f = f->GetNext()) {
                excludes += std::string(f->GetName()) + " ";
                typed += excludeOf(i) == f->GetName() ? 1 : 0;
            }
            record("command exclude", label, typed == 1 ? "ok" : "holds '" + SCA_ShownName(excludes) + "'");
            // The rule, its name and its value.
            what = "no file-name rule";
            for (SCA_ListItem<SCA_SearchRule*>& item : *command->GetSearchRules()->GetRuleList()) {
                auto* rule = dynamic_cast<SCA_SearchRuleText*>(item.element);
                if (!rule)
                    continue;
                what = rule->GetRuleName() != ruleName[i] ? "named '" + SCA_ShownName(rule->GetRuleName()) + "'"
                       : rule->GetValue() != text         ? "of '" + SCA_ShownName(rule->GetValue()) + "'"
                                                          : "ok";
            }
            // A rule's name is refused only when longer than a rule's name
            // holds, and told so.
            if (ruleName[i] != text && what == "ok")
                what = !refused.count({"command rule", label}) ? "renamed untold"
                       : text.size() < SCA_RULE_NAME_SIZE || refused[{"command rule", label}].find(
                                                                 "longer than the server holds") == std::string::npos
                           ? "refused with '" + refused[{"command rule", label}] + "'"
                           : "refused";
            record("command rule", label, what);
            // A run over its folder ends completed, with no error.
            SCA_ULONG id = command->GetId(), task = 0, status = 0, lastTask = 0, report = 0, dups = 0, errors = 0;
            what = "ok";
            if (!client->StartCommand(id, 1, 0, &task))
                what = "does not start: " + client->GetLastReason();
            else if (!QTest::qWaitFor(
                         [&] {
                             return client->GetCommandStatusEx(id, &status, &lastTask, &report, &dups, &errors) &&
                                    status != SCA_STATUS_RUNNING && status != SCA_STATUS_PENDING &&
                                    status != SCA_STATUS_PAUSED && status != SCA_STATUS_IDLE;
                         },
                         120000))
                what = "its run did not end";
            else if (status != SCA_STATUS_COMPLETED || errors != 0)
                what = "its run ended as " + std::to_string(status) + " with " + std::to_string(errors) + " errors";
            record("command run", label, what);
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto& [label, text] = texts[i];
            SCA_BatchCommand batch;
            std::string what = "ok";
            const bool listed = client->GetBatchCommand(text.c_str(), &batch);
            SCA_DupCommand* picked = nullptr;
            l.user->GetCommand(commandName[i].empty() ? kCommand : commandName[i].c_str(), &picked);
            // A batch's name is refused only when longer than the field
            // takes, and told so.
            constexpr SCA_ULONG kBatchNameBound = SCA_NAME_SIZE - 1;
            if (batchRefused.count(label))
                what = listed ? "refused (" + batchRefused[label] + ") but stored"
                       : text.size() <= kBatchNameBound
                           ? "refused with '" + batchRefused[label] + "'"
                           : TooLongTold(batchRefused[label], batchHeld[label], text, "Command Name", kBatchNameBound);
            else if (!listed)
                what = "the server lists no batch of that name";
            else if (!picked || batch.GetCommandList()->Count() != 1 ||
                     batch.GetCommandList()->begin()->element != picked->GetId())
                what = "it lists " + std::to_string(batch.GetCommandList()->Count()) + " commands, not " +
                       SCA_ShownName(picked ? picked->GetName() : "(none)");
            else if (!batchRows.contains(SCA_ToShownQString(text.c_str())))
                what = "the batch list does not show it";
            record("batch name", label, what);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }
};

PELMR_CLIENT_TEST_MAIN(ClientRestartWalkTest)
#include "ClientRestartWalkTest.moc"
