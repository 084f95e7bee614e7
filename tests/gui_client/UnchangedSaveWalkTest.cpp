// The client's editors against a real pelmrs whose configuration holds the
// hostile texts in every stored text an editor shows (each name of the table
// and the system's own markers): commands named by them and filled with them
// (title, save file, mail address and subject, inputs, excluded directories,
// rules, removal actions), periodic jobs, disk-space monitors, batch
// commands, network drives, the options' directories, addresses and data
// source, the users and an advanced option.
//
// The walk finds the editors as a user does: it clicks every entry of the
// menus that opens a window ("..."), each command entry once per command
// row, and the side bar's disk space; every window that comes up is
// answered by its class: a list has each of its rows opened, an editor that
// shows a stored value is accepted as it is shown (Ok, Save, Select), one
// that would make something new (an empty entry, a search, a file to
// choose) is cancelled. After each entry the server's configuration files
// are byte for byte as they were. Then one field typed into in each kind of
// editor changes that field alone.
#include "ClientTestSupport.h"
#include "ConfigTreeDiff.h"
#include "HostileStoredTexts.h"
#include "ModalSteps.h"

#include "SCA_BatchCommand.h"
#include "SCA_BatchCommandDlg.h"
#include "SCA_CommandSelectDlg.h"
#include "SCA_ConnectNetworkDriveDlg.h"
#include "SCA_DiskSpaceLabel.h"
#include "SCA_DupAction.h"
#include "SCA_DupActionDlg.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupCommandDlg.h"
#include "SCA_DupCommandTabO.h"
#include "SCA_DupConfigUser.h"
#include "SCA_EmailOptionsDlg.h"
#include "SCA_EntryDlg.h"
#include "SCA_GuiText.h"
#include "SCA_InputDlg.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_PeriodicJob.h"
#include "SCA_SearchRuleDlg.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleText.h"
#include "SCA_SearchRules.h"
#include "SCA_SecretBox.h"
#include "SCA_SideBar.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonAction.h"
#include "SCA_SpaceMonActionDlg.h"
#include "SCA_SpaceMonDlg.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ToolButton.h"
#include "SPP_OptionsDlg.h"
#include "SPP_ReportFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

using namespace client_test;
using gui_test::WindowAnswers;
using pelmr_test::HostileName;
using pelmr_test::HostileStoredTexts;

namespace {

constexpr char kUserPassword[] = "Walker-Secret-5";

// The server's configuration files, by name, with their bytes.
std::map<std::string, std::string> ConfigFiles(const fs::path& home)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(home))
        if (entry.is_regular_file() && entry.path().extension() == ".conf") {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[entry.path().filename().string()] = bytes.str();
        }
    return files;
}

// A configuration file's tree read from its bytes.
std::unique_ptr<SCA_ConfigObj> TreeOf(const std::string& bytes)
{
    const fs::path file = TestDirs().sandbox() / "tree.conf";
    std::ofstream(file, std::ios::binary) << bytes;
    auto tree = std::make_unique<SCA_ConfigObj>("Root");
    SCA_ULONG error = 0;
    if (!tree->Load(file.c_str(), &error))
        return nullptr;
    return tree;
}

// The names of the files whose bytes differ, each with the fields that
// differ where the file reads.
QStringList Changed(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    QStringList names;
    for (const auto& [name, bytes] : after) {
        auto it = before.find(name);
        if (it != before.end() && it->second == bytes)
            continue;
        QString text = QString::fromStdString(name);
        auto was = it == before.end() ? nullptr : TreeOf(it->second);
        auto now = TreeOf(bytes);
        if (was && now) {
            QStringList fields;
            for (const std::string& f : pelmr_test::DiffTrees(was.get(), now.get()))
                fields << SCA_ToShownQString(f.c_str());
            text += " (" + fields.mid(0, 8).join(", ") + ")";
        }
        names << text;
    }
    for (const auto& [name, bytes] : before)
        if (!after.count(name))
            names << QString::fromStdString(name) + " (gone)";
    return names;
}

QAbstractButton* ButtonOf(QWidget* window, const QString& text)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisible() && b->isEnabled())
            return b;
    return nullptr;
}

// A click on the window's button of that text; the window is closed and
// the walk fails when there is none.
void Press(QWidget* window, const QString& text)
{
    if (QAbstractButton* b = ButtonOf(window, text)) {
        Click(b);
        return;
    }
    QTest::qFail(qPrintable(QString("%1 has no button %2").arg(window->metaObject()->className(), text)), __FILE__,
                 __LINE__);
    Reject(window);
}

// The Ok of a window whose buttons are a standard button box.
void PressBoxOk(QWidget* window)
{
    auto* box = window->findChild<QDialogButtonBox*>();
    if (box && box->button(QDialogButtonBox::Ok))
        Click(box->button(QDialogButtonBox::Ok));
    else
        Reject(window);
}

// Each row of the list in turn, chosen with a click and opened: with a double
// click, or, where a double click does something else, with the button of
// that text.
void OpenEachRow(QTreeWidget* list, const QString& button = QString())
{
    if (!list)
        return QTest::qFail("no list to open the rows of", __FILE__, __LINE__);
    const int count = list->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (!row)
            break;
        list->scrollToItem(row);
        // Inside the viewport, however wide the row's columns run.
        const QRect rect = list->visualItemRect(row);
        const QPoint at(std::min(rect.center().x(), list->viewport()->width() / 2), rect.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (button.isEmpty())
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        else
            Press(list->window(), button);
    }
}

// The page of the options dialog, shown with a click on its row.
QWidget* ShowPage(SCA_DupCommandDlg* dialog, const char* name)
{
    auto* pages = dialog->findChild<QTreeWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; pages && i < pages->topLevelItemCount(); ++i)
        if (pages->topLevelItem(i)->text(1) == name)
            QTest::mouseClick(pages->viewport(), Qt::LeftButton, {},
                              pages->visualItemRect(pages->topLevelItem(i)).center());
    return dialog->GetTab(name);
}

// A rule whose value is the text, named with the text.
bool AddTextRule(SCA_SearchRuleList* list, SCA_DupConfigUser* user, const std::string& text)
{
    SCA_SearchRuleFactory factory(user, 1);
    SCA_SearchRule* rule = nullptr;
    if (!list->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE) || !rule)
        return false;
    rule->SetRuleName(text.c_str());
    return static_cast<SCA_SearchRuleText*>(rule)->SetValue(text.c_str()) != 0;
}

// The change of the second half of the walk: the window it is made in and
// what the user does there.
struct OneChange {
    QString window;
    std::function<void(QWidget*)> type;
};

// Types text at the end of the field, as a user adds to it.
void Append(QLineEdit* edit, const QString& text)
{
    if (!edit)
        return QTest::qFail("no field to type into", __FILE__, __LINE__);
    edit->setFocus(Qt::OtherFocusReason);
    edit->end(false);
    QTest::keyClicks(edit, text);
}

// Picks the combo's entry of that text with the keys.
void Pick(QComboBox* combo, const QString& text)
{
    if (!combo || combo->findText(text) < 0)
        return QTest::qFail("no entry to pick", __FILE__, __LINE__);
    combo->setFocus(Qt::OtherFocusReason);
    while (combo->currentText() != text)
        QTest::keyClick(combo, combo->findText(text) > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
}

// The fields the step changed in the server's files, each as file:path,
// leaving out a job's next start, which the server works out itself. A
// password is sealed anew at every save: two sealings that open to one
// password with the server's key are no change.
QStringList ChangedFields(const std::map<std::string, std::string>& before,
                          const std::map<std::string, std::string>& after, const fs::path& home)
{
    SCA_SecretBox box;
    box.LoadKey((home / "secret.key").c_str(), 0);
    auto same = [&box](const std::string& a, const std::string& b) {
        std::string pa, pb;
        return SCA_SecretBox::IsSealed(a.c_str()) && SCA_SecretBox::IsSealed(b.c_str()) && box.Open(a.c_str(), &pa) &&
               box.Open(b.c_str(), &pb) && pa == pb;
    };
    QStringList fields;
    for (const auto& [name, bytes] : after) {
        auto it = before.find(name);
        if (it == before.end() || it->second == bytes)
            continue;
        auto was = TreeOf(it->second);
        auto now = TreeOf(bytes);
        if (!was || !now) {
            fields << QString::fromStdString(name) + ": unreadable";
            continue;
        }
        for (const std::string& f : pelmr_test::DiffTrees(was.get(), now.get(), same))
            if (f.size() < 10 || f.compare(f.size() - 10, 10, "/NextStart") != 0)
                fields << QString::fromStdString(name) + ":" + SCA_ToShownQString(f.c_str());
    }
    return fields;
}

} // namespace

class UnchangedSaveWalkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Server> m_server;
    std::unique_ptr<SCA_PelimorCln> m_window;
    std::vector<SCA_ULONG> m_commands;
    // While set, the editor of that class gets this change before its Ok.
    const OneChange* m_change = nullptr;
    bool m_changed = false;
    // The titles of the name entries of the step under way: one that comes
    // back (its name refused, as the same name is on a rename) is cancelled.
    QStringList m_entries;

    // Every stored text of the server's configuration made hostile, through
    // the control port as any client could.
    bool FillServer()
    {
        SCA_PelimorInterface* client = m_server->Client();
        if (!client)
            return false;
        const fs::path trees = TestDirs().sandbox() / "walked";
        fs::create_directories(trees);
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        if (!client->GetProductConfig(&config) || !client->GetUserConfig(&config, &user))
            return false;
        const std::vector<HostileName>& texts = HostileStoredTexts();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string& text = texts[i].bytes;
            SCA_DupCommand command(&user);
            command.SetName(text.c_str());
            command.SetReportTitle(text.c_str());
            command.SetSaveReport(1);
            command.SetSaveReportFormat(SPP_REPORT_HTML);
            command.SetSaveReportFile((trees.string() + "/" + std::to_string(i) + text + ".html").c_str());
            command.SetSendReport(1);
            command.SetSendReportAddress(text.c_str());
            command.GetSendReportOptions()->SetSubject(text.c_str());
            command.AddInput(SCA_DUP_INPUT_DIR, (trees.string() + "/in/" + text).c_str());
            command.GetExcludeDirs()->Clear();
            command.GetExcludeDirs()->AddField((trees.string() + "/out/" + text).c_str(), "", 0);
            if (!AddTextRule(command.GetSearchRules(), &user, text))
                return false;
            SCA_DupAction* action = nullptr;
            if (!command.AddAction(&action))
                return false;
            action->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
            action->SetOriginalLocation((trees.string() + "/kept/" + text).c_str());
            action->SetActionType(SCA_DUP_ACTION_MOVE);
            action->SetActionValue((trees.string() + "/moved/" + text).c_str());
            if (!AddTextRule(action->GetSelectRules(), &user, text))
                return false;
            SCA_ULONG id = 0;
            if (!user.GetCommandList()->AddCommand(&command, &id))
                return false;
            m_commands.push_back(id);

            SCA_PeriodicJob* job = nullptr;
            if (!user.GetPeriodicJobs()->AddJobA(text.c_str(), &job) || !job)
                return false;
            job->SetEnabled(0);
            job->SetTimeValue(1);
            job->SetTimeUnits(SCA_JOB_UNITS_DAYS);
            job->SetTimeOfDay("03:00");
            job->AddCommand(id);

            auto* monitor = new SCA_SpaceMon((trees.string() + "/mon/" + text).c_str());
            monitor->SetEnabled(0);
            auto* alert = new SCA_SpaceMonAction;
            alert->SetCondValue(10);
            alert->SetSendEmail(1);
            alert->SetEmailAddress(text.c_str());
            alert->SetExecuteCommand(1);
            alert->SetCommandType(SCA_SPACEMON_COMMAND_NAMED);
            alert->SetCommandName(text.c_str());
            monitor->AddAction(alert);
            if (!user.GetSpaceMonitors()->AddMonitor(monitor))
                return false;

            SCA_NetShareInfo* share = nullptr;
            if (!user.GetNetShares()->AddShare(("//files/" + text).c_str(), &share) || !share)
                return false;
            share->SetAssignDriveLetter(1);
            share->SetDriveLetter((trees.string() + "/mnt/" + text).c_str());
            share->SetUseCustomLogin(1);
            share->SetUserName(text.c_str());
            share->SetPassword(kUserPassword);
        }
        const std::string& first = texts.front().bytes;
        user.SetErrorLogDirectory((trees.string() + "/errors/" + first).c_str());
        user.SetTaskLogDirectory((trees.string() + "/tasks/" + texts[2].bytes).c_str());
        user.SetMessageLogDirectory((trees.string() + "/messages/" + texts[8].bytes).c_str());
        user.SetEmailServer(texts[1].bytes.c_str());
        user.SetEmailAccount(texts[4].bytes.c_str());
        user.SetEmailAddress(texts[12].bytes.c_str());
        user.SetOdbcDataSource(texts[13].bytes.c_str());
        user.SetOdbcUser(texts[14].bytes.c_str());
        user.SetEnableOdbc(0);
        user.SetAdvancedOption(texts[3].bytes.c_str(), 1);
        if (!client->SetUserConfig(&user, 0xFFFFFFFF))
            return false;
        for (const HostileName& t : texts) {
            SCA_ULONG id = SCA_NONE;
            if (!client->AddUser(t.bytes.c_str(), kUserPassword, 1, &id))
                return false;
            SCA_BatchCommand batch(t.bytes.c_str());
            SCA_BatchHost* host = nullptr;
            if (!batch.AddHost(t.bytes.c_str(), &host) || !host)
                return false;
            host->AddShare(("//files/" + t.bytes).c_str());
            batch.AddCommand(m_commands.front(), texts.front().bytes.c_str());
            if (!client->AddBatchCommand(t.bytes.c_str(), &batch))
                return false;
        }
        return true;
    }

    // The answers of every window the walk meets, by class.
    std::vector<std::pair<QString, WindowAnswers::Handler>> Answers()
    {
        auto accept = [this](const QString& button) {
            return [this, button](QWidget* w) {
                Change(w);
                Press(w, button);
            };
        };
        auto close = [](const QString& button) { return [button](QWidget* w) { Press(w, button); }; };
        auto cancel = [](QWidget* w) { Reject(w); };
        return {
            // The command's editors.
            {"SCA_DupDlg",
             [this](QWidget* w) {
                 // A one-off search makes a new command: not an editor.
                 if (ButtonOf(w, "Search"))
                     return Reject(w);
                 Press(w, "Options");
                 Change(w);
                 Press(w, "Save");
             }},
            {"SCA_DupCommandDlg",
             [this](QWidget* w) {
                 auto* d = static_cast<SCA_DupCommandDlg*>(w);
                 Click(static_cast<SCA_DupCommandTabO*>(ShowPage(d, "General"))->GetSendOptionsButton());
                 OpenEachRow(ShowPage(d, "Rules")->findChild<QTreeWidget*>());
                 OpenEachRow(ShowPage(d, "Exclude")->findChild<QTreeWidget*>());
                 OpenEachRow(ShowPage(d, "Actions")->findChild<QTreeWidget*>());
                 Change(w);
                 Press(w, "Ok");
             }},
            {"SCA_DupActionDlg",
             [this](QWidget* w) {
                 OpenEachRow(w->findChild<SCA_SearchRules*>()->findChild<QTreeWidget*>());
                 Change(w);
                 Press(w, "Ok");
             }},
            {"SCA_EmailOptionsDlg", accept("Ok")},
            {"SCA_SearchRuleDlg", accept("Ok")},
            {"SCA_InputDlg", accept("Ok")},
            // A name entry: one that shows a stored name (a rename, a copy)
            // is accepted as shown; an empty one would make something new.
            {"SCA_EntryDlg",
             [this](QWidget* w) {
                 auto* entry = static_cast<SCA_EntryDlg*>(w);
                 const bool again = m_entries.contains(w->windowTitle());
                 m_entries << w->windowTitle();
                 if (entry->GetEdit(0) && !entry->GetEdit(0)->text().isEmpty() && !again) {
                     Change(w);
                     return Press(w, "Ok");
                 }
                 Reject(w);
             }},
            // The lists: each row's editor, then the list is closed.
            {"SCA_PeriodicJobsDlg",
             [](QWidget* w) {
                 OpenEachRow(w->findChild<QTreeWidget*>());
                 Press(w, "Hide");
             }},
            {"SCA_PeriodicJobDlg",
             [this](QWidget* w) {
                 OpenEachRow(w->findChild<QTreeWidget*>());
                 Change(w);
                 Press(w, "Save");
             }},
            {"SCA_CommandSelectDlg", close("Select")},
            // A double click there shows a batch command's progress.
            {"SCA_BatchCommandsDlg",
             [](QWidget* w) {
                 OpenEachRow(w->findChild<QTreeWidget*>(), "Edit");
                 Press(w, "Close");
             }},
            {"SCA_BatchCommandDlg",
             [this](QWidget* w) {
                 OpenEachRow(static_cast<SCA_BatchCommandDlg*>(w)->GetCommandView());
                 Change(w);
                 Press(w, "Save");
             }},
            {"SCA_SelectCommandDlg", close("Ok")},
            {"SCA_NetShareListDlg",
             [](QWidget* w) {
                 OpenEachRow(w->findChild<QTreeWidget*>());
                 PressBoxOk(w);
             }},
            {"SCA_ConnectNetworkDriveDlg",
             [this](QWidget* w) {
                 // Connecting a new drive makes something new.
                 auto* d = static_cast<SCA_ConnectNetworkDriveDlg*>(w);
                 if (d->GetRemoteEdit()->text().isEmpty())
                     return Reject(w);
                 Change(w);
                 PressBoxOk(w);
             }},
            {"SPP_OptionsDlg",
             [this](QWidget* w) {
                 auto* d = static_cast<SPP_OptionsDlg*>(w);
                 for (int i = 0; i < d->GetPageCount(); ++i)
                     if (d->GetPageTitle(i) == "Users") {
                         auto* pages = d->findChild<QListWidget*>();
                         QTest::mouseClick(pages->viewport(), Qt::LeftButton, {},
                                           pages->visualItemRect(pages->item(i)).center());
                     }
                 OpenEachRow(d->FindPage("Users") ? d->FindPage("Users")->findChild<QTreeWidget*>() : nullptr);
                 Change(w);
                 PressBoxOk(w);
             }},
            {"SPP_UserDlg",
             [this](QWidget* w) {
                 Change(w);
                 PressBoxOk(w);
             }},
            // A double click there shows a monitor's chart.
            {"SCA_SpaceMonitorsDlg",
             [](QWidget* w) {
                 OpenEachRow(w->findChild<QTreeWidget*>(), "Edit");
                 Press(w, "Close");
             }},
            {"SCA_SpaceMonDlg",
             [this](QWidget* w) {
                 OpenEachRow(w->findChild<QTreeWidget*>());
                 Change(w);
                 Press(w, "Save");
             }},
            {"SCA_SpaceMonActionDlg", accept("Ok")},
            // The client's own connection: its profile, not the server's.
            {"SCA_ClientConnectDlg", cancel},
            // Windows that show and make nothing stored.
            {"SCA_DupServerDlg", close("Close")},
            {"SCA_DupReportsDlg", close("Close")},
            {"SCA_ProcessLogDlg", close("Close")},
            {"SCA_NetEnumModeDlg", cancel},
            {"QFileDialog", cancel},
            {"QMessageBox",
             [](QWidget* w) {
                 auto* box = static_cast<QMessageBox*>(w);
                 for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
                     if (box->button(b))
                         return Click(box->button(b));
                 box->reject();
             }},
        };
    }

    // The change of the second half of the walk, in the window it names.
    void Change(QWidget* w)
    {
        if (m_change && !m_changed && m_change->window == w->metaObject()->className()) {
            m_change->type(w);
            m_changed = true;
        }
    }

    // The rows of the command view, each selected with a click, for the
    // command menu's entries.
    QList<int> CommandRows() const
    {
        QList<int> rows;
        for (int i = 0; i < m_window->GetCommandView()->topLevelItemCount(); ++i)
            rows << i;
        return rows;
    }

    void SelectCommandRow(int row)
    {
        QTreeWidget* view = m_window->GetCommandView();
        QTreeWidgetItem* item = view->topLevelItem(row);
        view->scrollToItem(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
    }

    // Runs one user step (a menu entry, a double click) with every window
    // answered; the windows it met, or a failure.
    QStringList Walk(const std::function<bool()>& step, QString* fault)
    {
        m_entries.clear();
        WindowAnswers answers(Answers());
        if (!step())
            *fault = "the step could not be taken";
        if (!QTest::qWaitFor([] { return NoCallInFlight() && !QApplication::activeModalWidget(); }, 60000))
            *fault = "the step did not end";
        if (!answers.Unexpected().isEmpty())
            *fault = "unexpected windows: " + answers.Unexpected().join(", ");
        if (answers.LeftOpen())
            *fault = "a window was left open";
        return answers.Seen();
    }

    // The menu entries that open a window: "..." entries of the menus but
    // Help's, which opens documents with the desktop's handler. Moving a
    // command acts at once, whatever its entry's dots say.
    QList<QPair<QString, QString>> MenuEntries() const
    {
        QList<QPair<QString, QString>> entries;
        for (QAction* title : m_window->menuBar()->actions()) {
            QMenu* menu = title->menu();
            if (!menu || title->text() == "Help")
                continue;
            for (QAction* a : menu->actions())
                if (a->text().endsWith(" ...") && !a->text().startsWith("Move "))
                    entries << qMakePair(title->text(), a->text());
        }
        return entries;
    }

    bool OpenDiskSpace()
    {
        for (SCA_DiskSpaceLabel* label : m_window->findChildren<SCA_DiskSpaceLabel*>())
            if (label->isVisible()) {
                QTest::mouseDClick(label, Qt::LeftButton);
                return true;
            }
        return false;
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<Server>("walk");
        QVERIFY2(m_server->Started(), m_server->Output().c_str());
        QVERIFY(FillServer());
        m_window = StartWindow("walk_conf", m_server->Port());
        QVERIFY(m_window);
        m_window->resize(1200, 800);
        m_window->show();
        QVERIFY(WaitConnected(m_window.get()));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->GetCommandView()->topLevelItemCount(),
                                  static_cast<int>(HostileStoredTexts().size()), 30000);
        SCA_MultiView* view = nullptr;
        if (m_window->findChildren<SCA_DiskSpaceLabel*>().isEmpty())
            QVERIFY(m_window->GetSideBar()->AddView(1, nullptr, &view));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_server.reset();
    }

    // Every entry, and every command row for the command menu's: the
    // server's files stay as they were, and the walk met each editor.
    void EveryEditorAcceptedUnchangedChangesNothing()
    {
        const auto before = ConfigFiles(m_server->Home());
        QVERIFY(before.count("user.conf"));
        QStringList met;
        auto check = [&](const QString& what, const QStringList& seen, const QString& fault) {
            QVERIFY2(fault.isEmpty(), qPrintable(what + ": " + fault + " (windows: " + seen.join(", ") + ")"));
            const QStringList changed = Changed(before, ConfigFiles(m_server->Home()));
            QVERIFY2(changed.isEmpty(), qPrintable(what + " changed " + changed.join(", ")));
            met << seen;
        };
        for (const auto& [menu, entry] : MenuEntries()) {
            const QList<int> rows = menu == "Command" ? CommandRows() : QList<int>{-1};
            for (int row : rows) {
                if (row >= 0)
                    SelectCommandRow(row);
                QString fault;
                const QStringList seen =
                    Walk([&, entry = entry] { return ChooseMenuEntry(m_window.get(), entry); }, &fault);
                check(QString("%1 (row %2)").arg(entry).arg(row), seen, fault);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        QString fault;
        const QStringList seen = Walk([this] { return OpenDiskSpace(); }, &fault);
        check("the disk space monitors", seen, fault);
        // Every editor of a stored value was met on the way.
        for (const char* editor : {"SCA_DupCommandDlg", "SCA_DupActionDlg", "SCA_EmailOptionsDlg", "SCA_SearchRuleDlg",
                                   "SCA_InputDlg", "SCA_EntryDlg", "SCA_PeriodicJobDlg", "SCA_CommandSelectDlg",
                                   "SCA_BatchCommandDlg", "SCA_SelectCommandDlg", "SCA_ConnectNetworkDriveDlg",
                                   "SPP_OptionsDlg", "SPP_UserDlg", "SCA_SpaceMonDlg", "SCA_SpaceMonActionDlg"})
            QVERIFY2(met.contains(editor), editor);
    }

    // One field changed in each kind of editor, reached as before: the
    // server's files change in that field alone. A typed \xe8 is that
    // byte.
    void OneChangedFieldChangesItAlone_data()
    {
        QTest::addColumn<QString>("entry"); // a menu entry, or "disk space"
        QTest::addColumn<int>("row"); // the command row chosen first, or -1
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field"); // the changed field's path ends so
        QTest::newRow("title") << "Edit Command ..." << 0 << "SCA_DupCommandDlg"
                               << "/ReportTitle";
        QTest::newRow("destination") << "Edit Command ..." << 1 << "SCA_DupActionDlg"
                                     << "/ActionValue";
        QTest::newRow("excluded directory") << "Edit Command ..." << 2 << "SCA_InputDlg"
                                            << "/ExcludeDirs";
        QTest::newRow("rule name") << "Edit Command ..." << 3 << "SCA_SearchRuleDlg"
                                   << "/RuleName";
        QTest::newRow("mail subject") << "Edit Command ..." << 4 << "SCA_EmailOptionsDlg"
                                      << "Subject";
        // The list's entry goes by the command's name: the entry is renamed.
        QTest::newRow("command name") << "Rename Command ..." << 5 << "SCA_EntryDlg"
                                      << "user.conf:CommandList/";
        QTest::newRow("job start mode") << "Schedule Periodic Jobs ..." << -1 << "SCA_PeriodicJobDlg"
                                        << "/StartMode";
        QTest::newRow("batch tasks") << "Manage Batch Search Commands ..." << -1 << "SCA_BatchCommandDlg"
                                     << "/ProcessMode";
        QTest::newRow("drive mount point") << "Manage Network Drives ..." << -1 << "SCA_ConnectNetworkDriveDlg"
                                           << "/DriveLetter";
        QTest::newRow("log directory") << "Advanced Options ..." << -1 << "SPP_OptionsDlg"
                                       << "ErrorLogDirectory";
        QTest::newRow("user rights") << "Advanced Options ..." << -1 << "SPP_UserDlg"
                                     << "/Permissions";
        QTest::newRow("monitor path") << "disk space" << -1 << "SCA_SpaceMonDlg"
                                      << "/Path";
        QTest::newRow("monitor mail") << "disk space" << -1 << "SCA_SpaceMonActionDlg"
                                      << "/EmailAddress";
    }

    void OneChangedFieldChangesItAlone()
    {
        QFETCH(QString, entry);
        QFETCH(int, row);
        QFETCH(QString, window);
        QFETCH(QString, field);
        const QString typed = " \\xe8";
        const std::map<QString, std::function<void(QWidget*)>> typing = {
            {"SCA_DupCommandDlg",
             [&](QWidget* w) {
                 auto* d = static_cast<SCA_DupCommandDlg*>(w);
                 Append(static_cast<SCA_DupCommandTabO*>(ShowPage(d, "General"))->GetTitleEdit(), typed);
             }},
            {"SCA_DupActionDlg", [&](QWidget* w) { Append(static_cast<SCA_DupActionDlg*>(w)->GetValueEdit(), typed); }},
            {"SCA_InputDlg", [&](QWidget* w) { Append(static_cast<SCA_InputDlg*>(w)->GetEdit(), typed); }},
            {"SCA_SearchRuleDlg", [&](QWidget* w) { Append(static_cast<SCA_SearchRuleDlg*>(w)->GetNameEdit(), "x"); }},
            {"SCA_EmailOptionsDlg",
             [&](QWidget* w) { Append(static_cast<SCA_EmailOptionsDlg*>(w)->GetSubjectEdit(), typed); }},
            // A new name: every name of the table holds a character a new
            // command's name may not (a dot, a colon, a star, a backslash).
            {"SCA_EntryDlg",
             [](QWidget* w) {
                 SCA_StoredTextEdit* name = static_cast<SCA_EntryDlg*>(w)->GetEdit(0);
                 name->setFocus(Qt::OtherFocusReason);
                 name->selectAll();
                 QTest::keyClicks(name, "Renamed \\xe8");
             }},
            {"SCA_PeriodicJobDlg",
             [](QWidget* w) { Pick(w->findChildren<QComboBox*>().last(), "Start Commands In Parallel"); }},
            {"SCA_BatchCommandDlg",
             [](QWidget* w) { Pick(static_cast<SCA_BatchCommandDlg*>(w)->GetProcessMode(), "One Task Per Share"); }},
            {"SCA_ConnectNetworkDriveDlg",
             [&](QWidget* w) { Append(static_cast<SCA_ConnectNetworkDriveDlg*>(w)->GetLocalEdit(), typed); }},
            {"SPP_OptionsDlg",
             [&](QWidget* w) {
                 auto* d = static_cast<SPP_OptionsDlg*>(w);
                 for (int i = 0; i < d->GetPageCount(); ++i)
                     if (d->GetPageTitle(i) == "Logs") {
                         auto* pages = d->findChild<QListWidget*>();
                         QTest::mouseClick(pages->viewport(), Qt::LeftButton, {},
                                           pages->visualItemRect(pages->item(i)).center());
                     }
                 Append(d->Field<QLineEdit>("ErrorLogDirectory"), typed);
             }},
            {"SPP_UserDlg",
             [](QWidget* w) {
                 for (QCheckBox* box : w->findChildren<QCheckBox*>())
                     if (!box->isChecked()) {
                         Click(box);
                         return;
                     }
             }},
            {"SCA_SpaceMonDlg", [&](QWidget* w) { Append(static_cast<SCA_SpaceMonDlg*>(w)->GetPath(), typed); }},
            {"SCA_SpaceMonActionDlg",
             [&](QWidget* w) { Append(static_cast<SCA_SpaceMonActionDlg*>(w)->GetEmailAddress(), typed); }},
        };
        const OneChange change{window, typing.at(window)};
        m_change = &change;
        m_changed = false;
        const auto before = ConfigFiles(m_server->Home());
        if (row >= 0)
            SelectCommandRow(row);
        QString fault;
        if (entry == "disk space")
            Walk([this] { return OpenDiskSpace(); }, &fault);
        else
            Walk([&] { return ChooseMenuEntry(m_window.get(), entry); }, &fault);
        m_change = nullptr;
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(m_changed);
        const QStringList changed = ChangedFields(before, ConfigFiles(m_server->Home()), m_server->Home());
        QVERIFY2(changed.size() == 1 && changed.first().contains(field), qPrintable(changed.join(", ")));
    }
};

PELMR_CLIENT_TEST_MAIN(UnchangedSaveWalkTest)
#include "UnchangedSaveWalkTest.moc"
