// The main window's command operations against a real pelmrs: the name
// checks of add, copy and rename, delete and edit of active commands,
// export and import of XML profiles, starting commands, double clicks, the
// progress window over real searches and the whole path from adding a
// command through the dialogs to its finished search.
#include "ClientTestSupport.h"
#include "SCA_ClientUpdateLock.h"
#include "SCA_DataLabelEx.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupDlg.h"
#include "SCA_DupProcessDlg.h"
#include "SCA_DupReportIndex.h"
#include "SCA_DupReportInfo.h"
#include "SCA_EntryDlg.h"
#include "SCA_GuiText.h"
#include "SCA_InputsWidget.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_ProcessLogDlg.h"
#include "SCA_SqlInterface.h"
#include "SCA_SqlManager.h"
#include "SCA_StatusLabelEx.h"
#include "SCA_StatusList.h"
#include "SCA_ToolButton.h"
#include "SPP_ReportFormat.h"

#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>

#include <csignal>
#include <future>
#include <mutex>
#include <thread>

using namespace client_test;

namespace {

// Answers the modal windows a slot opens, one step per window in order. A
// step may name the class it expects and be optional: an optional step whose
// class does not match is passed over. A window no step is left for is
// closed after a while and counted as unexpected, so a test fails instead of
// hanging.
class ModalScript : public QObject {
public:
    using Action = std::function<void(QWidget*)>;
    struct Step {
        const char* className;
        Action action;
        bool optional;
    };

    explicit ModalScript(QList<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    // "Class|title|text" of every window answered, in order.
    QStringList Seen() const { return m_seen; }
    QStringList Unexpected() const { return m_unexpected; }
    bool Done() const { return m_next >= m_steps.size(); }

private:
    void Poll()
    {
        if (m_inAction)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (m_current && m_current->isVisible() && modal == m_current) {
            if (m_clock.elapsed() > 8000) {
                m_unexpected << QString("stayed open: ") + m_current->metaObject()->className();
                if (auto* d = qobject_cast<QDialog*>(m_current.data()))
                    d->reject();
            }
            return;
        }
        m_current = nullptr;
        if (!modal)
            return;
        const char* cls = modal->metaObject()->className();
        while (m_next < m_steps.size() && m_steps[m_next].optional && m_steps[m_next].className &&
               !modal->inherits(m_steps[m_next].className))
            ++m_next;
        if (m_next >= m_steps.size() || (m_steps[m_next].className && !modal->inherits(m_steps[m_next].className))) {
            if (!m_stray.isValid()) {
                m_stray.start();
            } else if (m_stray.elapsed() > 3000) {
                QString text;
                if (auto* box = qobject_cast<QMessageBox*>(modal))
                    text = "|" + box->text();
                m_unexpected << QString(cls) + "|" + modal->windowTitle() + text;
                m_stray.invalidate();
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
            }
            return;
        }
        m_stray.invalidate();
        QString text;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text = box->text();
        m_seen << QString(cls) + "|" + modal->windowTitle() + "|" + text;
        m_current = modal;
        m_clock.start();
        Action action = m_steps[m_next++].action;
        m_inAction = true;
        action(modal);
        m_inAction = false;
    }

    QList<Step> m_steps;
    int m_next = 0;
    QTimer m_timer;
    QPointer<QWidget> m_current;
    QElapsedTimer m_clock;
    QElapsedTimer m_stray;
    bool m_inAction = false;
    QStringList m_seen;
    QStringList m_unexpected;
};

using Step = ModalScript::Step;

Step Press(QMessageBox::StandardButton button)
{
    return {"QMessageBox", gui_test::ModalAnswer::Press(button), false};
}

Step Entry(const QString& text)
{
    return {"SCA_EntryDlg",
            [text](QWidget* w) {
                auto* d = static_cast<SCA_EntryDlg*>(w);
                d->GetEdit(0)->setText(text);
                d->accept();
            },
            false};
}

Step Cancel(const char* cls)
{
    return {cls, gui_test::ModalAnswer::Reject(), false};
}

// The command dialog with one more directory input, accepted.
Step CommandDialog(const std::string& addDir)
{
    return {"SCA_DupDlg",
            [addDir](QWidget* w) {
                auto* d = static_cast<SCA_DupDlg*>(w);
                if (!addDir.empty())
                    d->GetInputsWidget()->AddInput(addDir.c_str(), 0);
                d->Accept();
            },
            false};
}

// Where the last file chooser started.
QString g_chooserStart;

Step ChooseDirectory(const std::string& dir)
{
    return {"QFileDialog",
            [dir](QWidget* w) {
                auto* d = static_cast<QFileDialog*>(w);
                g_chooserStart = d->directory().absolutePath();
                d->setDirectory(QString::fromStdString(dir));
                static_cast<QDialog*>(d)->accept();
            },
            false};
}

Step ChooseFiles(const std::string& dir, const QStringList& names)
{
    return {"QFileDialog",
            [dir, names](QWidget* w) {
                auto* d = static_cast<QFileDialog*>(w);
                d->setDirectory(QString::fromStdString(dir));
                QStringList quoted;
                for (const QString& n : names)
                    quoted << "\"" + n + "\"";
                d->findChild<QLineEdit*>("fileNameEdit")->setText(quoted.join(' '));
                static_cast<QDialog*>(d)->accept();
            },
            false};
}

Step CloseProgress()
{
    return {"SCA_DupProcessDlg", [](QWidget* w) { static_cast<SCA_DupProcessDlg*>(w)->GetCloseButton()->click(); },
            false};
}

// Whatever results window the report opens: closed.
Step AnyResults()
{
    return {"SCA_DupResultsDlg", gui_test::ModalAnswer::Reject(), true};
}

Server* g_server = nullptr;
SCA_PelimorCln* g_window = nullptr;

SCA_PelimorInterface* Proto()
{
    return g_server->Client();
}

SCA_ULONG FindCommand(const std::string& name)
{
    SCA_ULONG status = 0, id = SCA_NONE;
    if (!Proto()->IsCommandExists(name.c_str(), &status, &id) || status != 1)
        return SCA_NONE;
    return id;
}

SCA_ULONG StatusOf(SCA_ULONG id, SCA_ULONG* taskId = nullptr)
{
    SCA_ULONG status = SCA_NONE, task = SCA_NONE;
    Proto()->GetCommandStatus(id, &status, &task);
    if (taskId)
        *taskId = task;
    return status;
}

struct FullStatus {
    SCA_ULONG status = SCA_NONE, lastTaskId = SCA_NONE, lastReportId = SCA_NONE, dupFiles = 0, errors = 0;
};

FullStatus StatusEx(SCA_ULONG id)
{
    FullStatus s;
    Proto()->GetCommandStatusEx(id, &s.status, &s.lastTaskId, &s.lastReportId, &s.dupFiles, &s.errors);
    return s;
}

QStringList InputsOf(SCA_ULONG id)
{
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand command(&user);
    QStringList inputs;
    if (Proto()->GetCommand(id, &command))
        for (SCA_ListItem<SCA_ULONG>& item : *command.GetInputs())
            inputs << QString::fromUtf8(item.name);
    return inputs;
}

// A tree that a low-speed search takes many seconds over: 240 small files,
// half of them copies.
std::string SlowTree(const std::string& name)
{
    fs::path dir = TestDirs().sandbox() / name;
    for (int i = 0; i < 120; ++i) {
        std::string body = "file " + std::to_string(i) + std::string(200, 'x');
        WriteFile(dir / ("a" + std::to_string(i) + ".txt"), body);
        WriteFile(dir / "copies" / ("a" + std::to_string(i) + ".txt"), body);
    }
    return dir.string();
}

SCA_ULONG AddSlowCommand(const std::string& name)
{
    static std::string tree = SlowTree("slow");
    SCA_ULONG id = g_server->AddCommand(name, {tree});
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand command(&user);
    if (id == SCA_NONE || !Proto()->GetCommand(id, &command))
        return SCA_NONE;
    command.SetPerfMode(2);
    return Proto()->SetCommand(id, &command) ? id : SCA_NONE;
}

// A command of the slow tree, started and paused.
SCA_ULONG AddPausedCommand(const std::string& name)
{
    SCA_ULONG id = AddSlowCommand(name), task = 0;
    if (id == SCA_NONE || !Proto()->StartCommand(id, 1, 0, &task) || !Proto()->PauseCommand(id))
        return SCA_NONE;
    if (!QTest::qWaitFor([id] { return StatusOf(id) == 12; }, 20000))
        return SCA_NONE;
    return id;
}

bool WaitFinished(SCA_ULONG id)
{
    return QTest::qWaitFor(
        [id] {
            SCA_ULONG s = StatusOf(id);
            return s == 0 || s == 1 || s == 17 || s == 22 || s == 24;
        },
        60000);
}

// Reloads the view and selects the rows of these commands, the first one
// current.
bool SelectRows(const QStringList& names)
{
    g_window->ReloadCommandList();
    SCA_DupCmdView* view = g_window->GetCommandView();
    view->clearSelection();
    int found = 0;
    for (const QString& name : names)
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = view->topLevelItem(i);
            if (row->text(1) != name)
                continue;
            if (found == 0)
                view->setCurrentItem(row);
            row->setSelected(true);
            ++found;
        }
    return found == names.size();
}

QStringList SelectedNames()
{
    QStringList names;
    for (QTreeWidgetItem* row : g_window->GetCommandView()->selectedItems())
        names << row->text(1);
    return names;
}

QStringList XmlFiles(const fs::path& dir)
{
    QStringList names;
    if (fs::exists(dir))
        for (const auto& e : fs::recursive_directory_iterator(dir))
            names << QString::fromStdString(fs::relative(e.path(), dir).string());
    names.sort();
    return names;
}

int ConsoleCount(const QString& text)
{
    return g_window->GetConsoleText().count(text);
}

// A command whose report goes to a SQLite report database that a reader
// holds: once started, its search ends and its save waits on the database
// (for the driver's busy time-out at most) until Release.
class HeldSave {
public:
    explicit HeldSave(const std::string& name) : m_user(&m_config, nullptr), m_name(name) { m_ready = Prepare(name); }

    ~HeldSave()
    {
        Release();
        m_user.SetEnableOdbc(0);
        Proto()->SetUserConfig(&m_user, 0xFFFFFFFF);
    }

    bool Ready() const { return m_ready; }
    const std::string& Error() const { return m_error; }
    SCA_ULONG Id() const { return m_id; }
    SCA_ULONG Task() const { return m_task; }

    // Starts the command and waits until its report is in the server's store
    // and its save waits on the held database.
    bool StartAndHold()
    {
        if (!Proto()->StartCommand(m_id, 1, 0, &m_task))
            return Fail("cannot start the command");
        if (!QTest::qWaitFor([&] { return Listed() > 0; }, 60000))
            return Fail("the report did not reach the store");
        if (StatusOf(m_id) != SCA_STATUS_RUNNING)
            return Fail("the run ended: its save did not wait - " + std::to_string(StatusOf(m_id)));
        return true;
    }

    void Release() { m_reader.Disconnect(); }

private:
    bool Prepare(const std::string& name)
    {
        // A database of its own: the save skips a report the database holds
        // already (one of the same second), and would not wait.
        static int made = 0;
        const std::string file = "held_save_" + std::to_string(++made) + ".db";
        const std::string dsn = "Driver=SQLite3;Database=" + (TestDirs().sandbox() / file).string();
        {
            SCA_SqlManager catalogue(&m_config, &m_user, nullptr);
            char error[1024] = {};
            if (!catalogue.Connect(dsn.c_str(), nullptr, nullptr, error, sizeof(error)))
                return Fail(error);
        }
        if (!Proto()->GetProductConfig(&m_config) || !Proto()->GetUserConfig(&m_config, &m_user))
            return Fail("cannot read the server's configuration");
        m_user.SetEnableOdbc(1);
        m_user.SetOdbcDataSource(dsn.c_str());
        if (!Proto()->SetUserConfig(&m_user, 0xFFFFFFFF))
            return Fail("cannot set the report database");
        m_id = g_server->AddCommand(name, {SmallTree("held_save")});
        SCA_DupCommand command(&m_user);
        if (m_id == SCA_NONE || !Proto()->GetCommand(m_id, &command))
            return Fail("cannot add the command");
        command.SetSaveReport(1);
        command.SetSaveReportFormat(SPP_REPORT_SQL);
        command.SetSaveReportMode(5);
        command.SetSaveReportFile("");
        if (!Proto()->SetCommand(m_id, &command))
            return Fail("cannot set the command's report save");
        char error[1024] = {};
        SCA_ULONG st = 0, tables = 0;
        if (!m_reader.Connect(dsn.c_str(), nullptr, nullptr, error, sizeof(error)) || !m_reader.BeginTransaction() ||
            !m_reader.CreateSqlStatement(&st) ||
            !m_reader.ExecuteSqlStatement(st, "SELECT count(*) FROM sqlite_master;") ||
            !m_reader.BindResultColumn(st, 1, &tables) || m_reader.GetNextRowData(st) != 1)
            return Fail(std::string("cannot hold the report database: ") + error);
        return true;
    }

    bool Fail(const std::string& why)
    {
        m_error = why;
        return false;
    }

    // The reports of this command in the server's store.
    int Listed()
    {
        SCA_DupReportIndex index(&m_config, &m_user, nullptr);
        SCA_ULONG reportsStatus = 0;
        int count = 0;
        if (Proto()->GetReportIndex(0, &reportsStatus, &index))
            for (SCA_ListItem<SCA_DupReportInfo*>& item : index)
                count += item.element && m_name == item.element->GetLabel();
        return count;
    }

    SPP_Config m_config;
    SCA_DupConfigUser m_user;
    std::string m_name;
    SCA_SqlInterface m_reader;
    SCA_ULONG m_id = SCA_NONE, m_task = SCA_NONE;
    std::string m_error;
    bool m_ready = false;
};

} // namespace

class ClientCommandOpsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void NameChecks_data();
    void NameChecks();
    void DeleteStopsActiveCommandsFirst();
    void DeleteQuestionNamesThePeriodicJobsThatNameTheCommands();
    void ReturnNamesACommandAndNeverDeletesOne();
    void EditOfAPausedCommand_data();
    void EditOfAPausedCommand();
    void ExportStopsAtTheFirstMissingCommand();
    void ExportRefusesAServerNameThatIsNoFileName();
    void ImportSkipsKnownNamesAndStopsAtABrokenFile();
    void StartOneFollowsItStartTwoDoesNot();
    void StartOneTitlesItsProgressWithTheShownName();
    void StopTakesAQueuedCommandOffTheQueue();
    void DoubleClick_data();
    void DoubleClick();
    void MovesFollowTheServerAndKeepTheRowSelected();
    void ErrorsOfACommandWithoutErrors();
    void BatchSearchAddsReusesOrLeavesAlone();
    void ProgressWindowStates_data();
    void ProgressWindowStates();
    void ProgressWindowReappliesOnlyAFailure();
    void ProgressWindowFollowsARealSearch();
    void ProgressWindowHoldsItsPollWhileACallWaits();
    void ProgressWindowOfAFinishedSearchRunsNothing();
    void ProgressWindowClosesItselfOnlyWithDuplicates_data();
    void ProgressWindowClosesItselfOnlyWithDuplicates();
    void ReportSaveThatFailsEndsTheRunWithErrors();
    void StopOfARunFinishingItsReportSaveSaysSo();
    void DeleteOrRestartOfARunFinishingItsReportSave_data();
    void DeleteOrRestartOfARunFinishingItsReportSave();
    void DeleteOnAServerThatStopsAnsweringSaysSoAndAsksNothingMore();
    void StartOnAServerThatStopsAnsweringSaysSoAndAsksNothingMore();
    void OneOffSearchIsSavedUnderADatedNameAndFollowed();
    void OneOffSearchFindingNothingSaysSo();
    void AddedThroughTheDialogsAndStartedWithF9();
    void DirectionMarksInANameShowEscaped_data();
    void DirectionMarksInANameShowEscaped();

private:
    std::unique_ptr<Server> m_server;
    std::unique_ptr<SCA_PelimorCln> m_window;
};

void ClientCommandOpsTest::initTestCase()
{
    m_server = std::make_unique<Server>("commands");
    QVERIFY2(m_server->Started(), m_server->Output().c_str());
    g_server = m_server.get();
    QVERIFY(Proto());
    m_window = StartWindow("cmdops_conf", m_server->Port());
    QVERIFY(m_window);
    QVERIFY(WaitConnected(m_window.get()));
    g_window = m_window.get();
    // The window's console holds reports; it is never shown as a window of
    // its own during the tests.
    QVERIFY(g_server->AddCommand("Alpha", {SmallTree("alpha")}) != SCA_NONE);
    QVERIFY(g_server->AddCommand("Beta", {SmallTree("beta")}) != SCA_NONE);
}

void ClientCommandOpsTest::cleanupTestCase()
{
    g_window = nullptr;
    m_window.reset();
    g_server = nullptr;
    m_server.reset();
}

void ClientCommandOpsTest::NameChecks_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: the name is taken
    // clang-format off
    QTest::newRow("add: empty") << "add" << "" << "Command name is missing";
    QTest::newRow("add: existing name") << "add" << "Alpha"
                                        << "The specified command name already exists.\nEnter a unique command name.";
    QTest::newRow("add: a dot") << "add" << "my.cmd"
                                << "The specified command name contains one\nor more special characters: "
                                   "'\\/.:*?<>\"'.\n";
    QTest::newRow("add: a slash") << "add" << "a/b"
                                  << "The specified command name contains one\nor more special characters: "
                                     "'\\/.:*?<>\"'.\n";
    QTest::newRow("add: new name") << "add" << "Gamma" << "";
    QTest::newRow("copy: same name") << "copy" << "Beta"
                                     << "The new command name is identical to the old one.\nEnter a different "
                                        "command name.";
    QTest::newRow("copy: existing name") << "copy" << "Alpha"
                                         << "The specified command name already exists.\nEnter a unique command "
                                            "name.";
    QTest::newRow("copy: empty") << "copy" << "" << "Command name is missing";
    QTest::newRow("copy: new name") << "copy" << "Beta Copy" << "";
    QTest::newRow("rename: same name") << "rename" << "Beta"
                                       << "The new command name is identical to the old one.\nEnter a different "
                                          "command name.";
    QTest::newRow("rename: a colon") << "rename" << "c:d"
                                     << "The specified command name contains one\nor more special characters: "
                                        "'\\/.:*?<>\"'.\n";
    QTest::newRow("rename: new name") << "rename" << "Beta Renamed" << "";
    // clang-format on
}

void ClientCommandOpsTest::NameChecks()
{
    QFETCH(QString, op);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // Each row works on its own source command.
    std::string source = "Beta";
    if (op != "add") {
        if (FindCommand("Beta") == SCA_NONE)
            QVERIFY(g_server->AddCommand("Beta", {SmallTree("beta")}) != SCA_NONE);
        QVERIFY(SelectRows({"Beta"}));
    }
    SCA_ULONG sourceId = FindCommand(source);
    QList<Step> steps{Entry(typed)};
    if (message.isEmpty()) {
        if (op == "add")
            steps << CommandDialog(SmallTree("gamma"));
    } else {
        steps << Press(QMessageBox::Ok) << Cancel("SCA_EntryDlg");
    }
    ModalScript script(steps);
    if (op == "add")
        g_window->AddCommand();
    else if (op == "copy")
        g_window->CopyCommand();
    else
        g_window->RenameCommand();
    QVERIFY(script.Done());
    QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    if (!message.isEmpty()) {
        QCOMPARE(script.Seen().value(1), QString("QMessageBox|Message|") + message);
        // The refused name reached the server as a question only.
        if (!typed.isEmpty() && typed != "Alpha" && typed != "Beta")
            QCOMPARE(FindCommand(typed.toStdString()), SCA_NONE);
        QCOMPARE(FindCommand(source), sourceId);
        return;
    }
    SCA_ULONG made = FindCommand(typed.toStdString());
    QVERIFY(made != SCA_NONE);
    QCOMPARE(FindCommand(source) != SCA_NONE, op != "rename");
    if (op == "add")
        QCOMPARE(InputsOf(made), QStringList{QString::fromStdString(SmallTree("gamma"))});
    // The view was reloaded from the server.
    bool shown = false;
    for (int i = 0; i < g_window->GetCommandView()->topLevelItemCount(); ++i)
        shown = shown || g_window->GetCommandView()->topLevelItem(i)->text(1) == typed;
    QVERIFY(shown);
}

void ClientCommandOpsTest::DeleteStopsActiveCommandsFirst()
{
    SCA_ULONG paused = AddPausedCommand("Delete Paused");
    QVERIFY(paused != SCA_NONE);
    SCA_ULONG idle = g_server->AddCommand("Delete Idle", {SmallTree("idle")});
    QVERIFY(idle != SCA_NONE);
    // Cancel deletes nothing.
    QVERIFY(SelectRows({"Delete Paused"}));
    {
        ModalScript script({Press(QMessageBox::Cancel)});
        g_window->DeleteCommand();
        QCOMPARE(script.Seen().value(0),
                 QString("QMessageBox|Warning|Are you sure you want to delete 1 selected command?"));
    }
    QCOMPARE(StatusOf(paused), 12u);
    QVERIFY(SelectRows({"Delete Paused", "Delete Idle"}));
    ModalScript script({Press(QMessageBox::Ok)});
    g_window->DeleteCommand();
    QCOMPARE(script.Seen().value(0),
             QString("QMessageBox|Warning|Are you sure you want to delete 2 selected commands?"));
    QCOMPARE(FindCommand("Delete Paused"), SCA_NONE);
    QCOMPARE(FindCommand("Delete Idle"), SCA_NONE);
    QCOMPARE(ConsoleCount("Cannot delete command - Delete Paused"), 0);
}

// A periodic job that names a command stops working once the command is
// gone: the delete question names the jobs that name any of the selected
// commands, and only those.
void ClientCommandOpsTest::DeleteQuestionNamesThePeriodicJobsThatNameTheCommands()
{
    SCA_ULONG named = g_server->AddCommand("Job Named", {SmallTree("job_named")});
    SCA_ULONG other = g_server->AddCommand("Job Other", {SmallTree("job_other")});
    QVERIFY(named != SCA_NONE && other != SCA_NONE);
    for (auto [job, id] : {std::pair{"Weekly Sweep", named}, std::pair{"Nightly Sweep", other}}) {
        SCA_PeriodicJob entry;
        QVERIFY(entry.AddCommand(id));
        QVERIFY(Proto()->AddPeriodicJob(job, &entry));
    }
    QVERIFY(SelectRows({"Job Named"}));
    {
        ModalScript script({Press(QMessageBox::Cancel)});
        QVERIFY(ClickToolButton(g_window, "Delete"));
        QVERIFY(script.Done());
        QCOMPARE(script.Seen().value(0),
                 QString("QMessageBox|Warning|Are you sure you want to delete 1 selected command?\n\nPeriodic jobs "
                         "that name it: Weekly Sweep. Each is disabled when it next starts, until the command is "
                         "taken out of it."));
    }
    QVERIFY(FindCommand("Job Named") != SCA_NONE);
    QVERIFY(SelectRows({"Job Named", "Job Other"}));
    ModalScript script({Press(QMessageBox::Ok)});
    QVERIFY(ClickToolButton(g_window, "Delete"));
    QVERIFY(script.Done());
    QVERIFY2(script.Seen().value(0).contains("Periodic jobs that name them: Weekly Sweep, Nightly Sweep.") ||
                 script.Seen().value(0).contains("Periodic jobs that name them: Nightly Sweep, Weekly Sweep."),
             qPrintable(script.Seen().value(0)));
    QCOMPARE(FindCommand("Job Named"), SCA_NONE);
    QCOMPARE(FindCommand("Job Other"), SCA_NONE);
    SCA_PeriodicJobs jobs;
    QVERIFY(Proto()->GetPeriodicJobs(&jobs));
    for (SCA_ListItem<SCA_PeriodicJob*>& item : jobs)
        Proto()->DeletePeriodicJob(item.id);
}

// Return is Ok in the name dialog and the safe answer on the delete
// question: a reflex Return renames, and never deletes.
void ClientCommandOpsTest::ReturnNamesACommandAndNeverDeletesOne()
{
    QVERIFY(g_server->AddCommand("Keyed", {SmallTree("keyed")}) != SCA_NONE);
    QVERIFY(SelectRows({"Keyed"}));
    QAction* rename = nullptr;
    for (QAction* a : g_window->findChildren<QAction*>())
        if (a->text() == "Rename Command ...")
            rename = a;
    QVERIFY(rename);
    {
        ModalScript script({{"SCA_EntryDlg",
                             [](QWidget* w) {
                                 QLineEdit* edit = static_cast<SCA_EntryDlg*>(w)->GetEdit(0);
                                 edit->selectAll();
                                 QTest::keyClicks(edit, "Keyed Again");
                                 QTest::keyClick(edit, Qt::Key_Return);
                             },
                             false}});
        rename->trigger();
        QVERIFY(script.Done());
        QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    }
    QVERIFY(FindCommand("Keyed Again") != SCA_NONE);
    QCOMPARE(FindCommand("Keyed"), SCA_NONE);

    QVERIFY(SelectRows({"Keyed Again"}));
    ModalScript script({{"QMessageBox", gui_test::ModalAnswer::Return(), false}});
    QVERIFY(ClickToolButton(g_window, "Delete"));
    QVERIFY(script.Done());
    QCOMPARE(script.Seen().value(0),
             QString("QMessageBox|Warning|Are you sure you want to delete 1 selected command?"));
    QVERIFY(FindCommand("Keyed Again") != SCA_NONE);
}

void ClientCommandOpsTest::EditOfAPausedCommand_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("restarted");
    QTest::newRow("Yes saves and restarts") << int(QMessageBox::Yes) << true << true;
    QTest::newRow("No saves, stays paused") << int(QMessageBox::No) << true << false;
    QTest::newRow("Cancel saves nothing") << int(QMessageBox::Cancel) << false << false;
}

void ClientCommandOpsTest::EditOfAPausedCommand()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, restarted);
    std::string name = std::string("Edit ") + QTest::currentDataTag();
    SCA_ULONG id = AddPausedCommand(name);
    QVERIFY(id != SCA_NONE);
    SCA_ULONG taskBefore = SCA_NONE;
    QCOMPARE(StatusOf(id, &taskBefore), 12u);
    QStringList before = InputsOf(id);
    std::string added = SmallTree("edit_more");
    QVERIFY(SelectRows({QString::fromStdString(name)}));
    ModalScript script({CommandDialog(added), Press(static_cast<QMessageBox::StandardButton>(answer))});
    g_window->EditCommand();
    QVERIFY(script.Done());
    QCOMPARE(script.Seen().value(1), QString("QMessageBox|Warning|The command you have requested to save is "
                                             "active.\nWould you like to save and restart the command?"));
    QCOMPARE(InputsOf(id), saved ? before + QStringList{QString::fromStdString(added)} : before);
    SCA_ULONG taskAfter = SCA_NONE;
    SCA_ULONG status = StatusOf(id, &taskAfter);
    if (restarted) {
        QVERIFY(taskAfter != taskBefore);
        QVERIFY(status != 12);
    } else {
        QCOMPARE(taskAfter, taskBefore);
        QCOMPARE(status, 12u);
    }
    Proto()->StopCommand(id);
}

void ClientCommandOpsTest::ExportStopsAtTheFirstMissingCommand()
{
    for (const char* n : {"Exp One", "Exp Two", "Exp Three"})
        QVERIFY(g_server->AddCommand(n, {SmallTree("exp")}) != SCA_NONE);
    fs::path all = TestDirs().sandbox() / "export_all";
    fs::create_directories(all);
    QVERIFY(SelectRows({"Exp One", "Exp Two", "Exp Three"}));
    {
        ModalScript script({ChooseDirectory(all.string()), Press(QMessageBox::Ok)});
        g_window->ExportCommand();
        QCOMPARE(script.Seen().value(0).section('|', 1, 1), QString("Select Destination Directory"));
        QCOMPARE(script.Seen().value(1), QString("QMessageBox|Message|Export Successfully Completed"));
    }
    QCOMPARE(g_chooserStart, QString::fromStdString(TestDirs().clientHome().string()));
    QCOMPARE(XmlFiles(all), (QStringList{"Exp One.xml", "Exp Three.xml", "Exp Two.xml"}));
    QVERIFY(SelectedNames().isEmpty());
    // The second one goes from the server while the view still shows it:
    // the window's polls are held meanwhile, else one of them could drop
    // it from the view before the export reads the selection.
    fs::path part = TestDirs().sandbox() / "export_part";
    fs::create_directories(part);
    SCA_ClientUpdateLock hold(g_window->GetSession());
    QVERIFY(SelectRows({"Exp One", "Exp Two", "Exp Three"}));
    QVERIFY(Proto()->DeleteCommand(FindCommand("Exp Two")));
    ModalScript script({ChooseDirectory(part.string())});
    g_window->ExportCommand();
    QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    QCOMPARE(script.Seen().size(), 1);
    QCOMPARE(XmlFiles(part), QStringList{"Exp One.xml"});
    QCOMPARE(SelectedNames().size(), 3);
}

void ClientCommandOpsTest::ExportRefusesAServerNameThatIsNoFileName()
{
    QVERIFY(g_server->AddCommand("Plain", {SmallTree("plain")}) != SCA_NONE);
    QVERIFY(g_server->AddCommand("../x", {SmallTree("plain")}) != SCA_NONE);
    QVERIFY(g_server->AddCommand("After", {SmallTree("plain")}) != SCA_NONE);
    fs::path outer = TestDirs().sandbox() / "export_outer";
    fs::path inner = outer / "inner";
    fs::create_directories(inner);
    QVERIFY(SelectRows({"Plain", "../x", "After"}));
    ModalScript script({ChooseDirectory(inner.string())});
    g_window->ExportCommand();
    QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    QCOMPARE(script.Seen().size(), 1); // no "Export Successfully Completed"
    QCOMPARE(XmlFiles(outer), (QStringList{"inner", "inner/Plain.xml"}));
    QTRY_VERIFY(ConsoleCount("Invalid file name for command - ../x") == 1);
    QVERIFY(Proto()->DeleteCommand(FindCommand("../x")));
    // A name that reads as another is told in its one shown form.
    const std::string mirrored = "Evil\xe2\x80\xae"
                                 "fdp.exe";
    QVERIFY(g_server->AddCommand(mirrored, {SmallTree("plain")}) != SCA_NONE);
    QVERIFY(SelectRows({"Evil\\u202efdp.exe"}));
    {
        ModalScript again({ChooseDirectory(inner.string())});
        g_window->ExportCommand();
        QCOMPARE(again.Seen().size(), 1);
    }
    QTRY_VERIFY(ConsoleCount("Invalid file name for command - Evil\\u202efdp.exe") == 1);
    QVERIFY(Proto()->DeleteCommand(FindCommand(mirrored)));
}

void ClientCommandOpsTest::ImportSkipsKnownNamesAndStopsAtABrokenFile()
{
    fs::path dir = TestDirs().sandbox() / "import";
    fs::create_directories(dir);
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    auto profile = [&](const std::string& name, const std::string& file) {
        SCA_DupCommand command(&user);
        command.SetName(name.c_str());
        command.AddInputDir(SmallTree("imp").c_str());
        return command.ExportXml(&config, (dir / file).c_str()) != 0;
    };
    for (int i = 1; i <= 5; ++i)
        QVERIFY(profile(i == 3 ? "Alpha" : "Imp " + std::to_string(i), "imp" + std::to_string(i) + ".xml"));
    {
        ModalScript script({ChooseFiles(dir.string(), {"imp1.xml", "imp2.xml", "imp3.xml", "imp4.xml", "imp5.xml"}),
                            Press(QMessageBox::Ok)});
        g_window->ImportCommand();
        QCOMPARE(script.Seen().value(0).section('|', 1, 1), QString("Import Commands"));
        QCOMPARE(script.Seen().value(1), QString("QMessageBox|Message|4 Commands Imported"));
    }
    QTRY_VERIFY(ConsoleCount("Duplicate command name - Alpha") == 1);
    // A known name that reads as another is told in its one shown form.
    const std::string mirrored = "Known\xe2\x80\xae"
                                 "emaN";
    QVERIFY(g_server->AddCommand(mirrored, {SmallTree("imp")}) != SCA_NONE);
    QVERIFY(profile(mirrored, "mirrored.xml"));
    {
        ModalScript script({ChooseFiles(dir.string(), {"mirrored.xml"}), Press(QMessageBox::Ok)});
        g_window->ImportCommand();
        QCOMPARE(script.Seen().value(1), QString("QMessageBox|Message|0 Commands Imported"));
    }
    QTRY_VERIFY(ConsoleCount("Duplicate command name - Known\\u202eemaN") == 1);
    QVERIFY(Proto()->DeleteCommand(FindCommand(mirrored)));
    for (int i : {1, 2, 4, 5})
        QVERIFY(FindCommand("Imp " + std::to_string(i)) != SCA_NONE);
    QCOMPARE(InputsOf(FindCommand("Imp 4")), QStringList{QString::fromStdString(SmallTree("imp"))});
    // One imported: the ending without "s".
    QVERIFY(profile("Imp Single", "single.xml"));
    {
        ModalScript script({ChooseFiles(dir.string(), {"single.xml"}), Press(QMessageBox::Ok)});
        g_window->ImportCommand();
        QCOMPARE(script.Seen().value(1), QString("QMessageBox|Message|1 Command Imported"));
    }
    // A name that is no file name is reported and skipped.
    QVERIFY(profile("Imp.Dotted", "dotted.xml"));
    {
        ModalScript script({ChooseFiles(dir.string(), {"dotted.xml"}), Press(QMessageBox::Ok)});
        g_window->ImportCommand();
        QCOMPARE(script.Seen().value(1), QString("QMessageBox|Message|0 Commands Imported"));
    }
    QCOMPARE(FindCommand("Imp.Dotted"), SCA_NONE);
    QTRY_VERIFY(ConsoleCount("The specified command name contains one\nor more special characters: "
                             "'\\/.:*?<>\"'.") == 1);
    // A broken second file: the first is added, then the import ends
    // without a summary.
    QVERIFY(profile("Imp Before Broken", "b1.xml"));
    WriteFile(dir / "b2.xml", "<duplicates name='cut");
    QVERIFY(profile("Imp After Broken", "b3.xml"));
    ModalScript script({ChooseFiles(dir.string(), {"b1.xml", "b2.xml", "b3.xml"})});
    g_window->ImportCommand();
    QCOMPARE(script.Seen().size(), 1);
    QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    QVERIFY(FindCommand("Imp Before Broken") != SCA_NONE);
    QCOMPARE(FindCommand("Imp After Broken"), SCA_NONE);
    QTRY_VERIFY(ConsoleCount("Cannot load XML command file - " + QString::fromStdString((dir / "b2.xml").string())) ==
                1);
}

void ClientCommandOpsTest::StartOneFollowsItStartTwoDoesNot()
{
    SCA_ULONG first = AddSlowCommand("Start First");
    SCA_ULONG second = AddSlowCommand("Start Second");
    QVERIFY(first != SCA_NONE && second != SCA_NONE);
    // Two selected, F9: both start, no progress window.
    QVERIFY(SelectRows({"Start First", "Start Second"}));
    {
        ModalScript script({});
        QTest::keyClick(g_window->GetCommandView(), Qt::Key_F9);
        QVERIFY(script.Seen().isEmpty());
        QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    }
    for (SCA_ULONG id : {first, second}) {
        SCA_ULONG s = StatusOf(id);
        QVERIFY2(s == 11 || s == 14 || s == 1, qPrintable(QString::number(s)));
        Proto()->StopCommand(id);
    }
    QVERIFY(WaitFinished(first) && WaitFinished(second));
    // One selected, in parallel: its progress window follows.
    QVERIFY(SelectRows({"Start First"}));
    ModalScript script({CloseProgress(), AnyResults()});
    g_window->StartInParallel();
    QCOMPARE(script.Seen().value(0), QString("SCA_DupProcessDlg|Start First|"));
    QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    QCOMPARE(g_window->GetUpdateLock(), 0);
    Proto()->StopCommand(first);
    QVERIFY(WaitFinished(first));
    // Nothing selected: the message, nothing started.
    g_window->GetCommandView()->clearSelection();
    ModalScript none({Press(QMessageBox::Ok)});
    g_window->StartCommand();
    QCOMPARE(none.Seen().value(0), QString("QMessageBox|Message|Select one or more commands to start."));
}

// A command whose name reads as another unless shown escaped (a byte that
// is not UTF-8, a backslash, a name that is itself an escape form), started
// alone with F9: its progress window is titled with the name's shown form,
// as a double click on its row titles it.
void ClientCommandOpsTest::StartOneTitlesItsProgressWithTheShownName()
{
    const std::vector<std::pair<std::string, QString>> names = {
        {"Start caf\xe9", "Start caf\\xe9"},
        {"Start back\\slash", "Start back\\\\slash"},
        {"Start \\x41", "Start \\\\x41"},
    };
    for (const auto& [bytes, shown] : names) {
        SCA_ULONG id = AddSlowCommand(bytes);
        QVERIFY2(id != SCA_NONE, qPrintable(shown));
        QVERIFY2(SelectRows({shown}), qPrintable(shown));
        ModalScript script({CloseProgress(), AnyResults()});
        QTest::keyClick(g_window->GetCommandView(), Qt::Key_F9);
        QCOMPARE(script.Seen().value(0), "SCA_DupProcessDlg|" + shown + "|");
        QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
        Proto()->StopCommand(id);
        QVERIFY(WaitFinished(id));
    }
}

// Two searches take the server's two places; a third started behind them
// waits in the queue. F12 on its row takes it off the queue for good: it
// stays canceled when a place frees.
void ClientCommandOpsTest::StopTakesAQueuedCommandOffTheQueue()
{
    SCA_ULONG running[2] = {AddSlowCommand("Queue First"), AddSlowCommand("Queue Second")};
    SCA_ULONG queued = AddSlowCommand("Queue Third");
    QVERIFY(running[0] != SCA_NONE && running[1] != SCA_NONE && queued != SCA_NONE);
    SCA_ULONG task = 0;
    for (SCA_ULONG id : running) {
        QVERIFY(Proto()->StartCommand(id, 1, 0, &task));
        QTRY_COMPARE_WITH_TIMEOUT(StatusOf(id), 11u, 20000);
    }
    QVERIFY(Proto()->StartCommand(queued, 0, 0, &task));
    QCOMPARE(StatusOf(queued), 14u);

    QVERIFY(SelectRows({"Queue Third"}));
    {
        ModalScript script({});
        QTest::keyClick(g_window->GetCommandView(), Qt::Key_F12);
        QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(StatusOf(queued), 17u, 20000);
    Proto()->StopCommand(running[0]);
    QVERIFY(WaitFinished(running[0]));
    QCOMPARE(StatusOf(queued), 17u);
    Proto()->StopCommand(running[1]);
    QVERIFY(WaitFinished(running[1]));
    QCOMPARE(StatusOf(queued), 17u);
}

void ClientCommandOpsTest::DoubleClick_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("progress");
    QTest::newRow("idle: progress window") << "idle" << true;
    QTest::newRow("completed with a duplicate: the report") << "dups" << false;
    QTest::newRow("completed without duplicates: progress window") << "nodups" << true;
}

void ClientCommandOpsTest::DoubleClick()
{
    QFETCH(QString, kind);
    QFETCH(bool, progress);
    std::string name = "Click " + kind.toStdString();
    std::string tree = kind == "nodups" ? (TestDirs().sandbox() / "nodups").string() : SmallTree("click");
    if (kind == "nodups")
        WriteFile(fs::path(tree) / "only.txt", "single\n");
    SCA_ULONG id = g_server->AddCommand(name, {tree});
    QVERIFY(id != SCA_NONE);
    if (kind != "idle") {
        SCA_ULONG task = 0;
        QVERIFY(Proto()->StartCommand(id, 1, 0, &task));
        QVERIFY(WaitFinished(id));
        QCOMPARE(StatusEx(id).dupFiles, kind == "dups" ? 1u : 0u);
    }
    QVERIFY(SelectRows({QString::fromStdString(name)}));
    QTreeWidgetItem* row = g_window->GetCommandView()->currentItem();
    ModalScript script(progress ? QList<Step>{CloseProgress()} : QList<Step>{AnyResults()});
    emit g_window->GetCommandView()->itemDoubleClicked(row, 1);
    QCOMPARE(script.Seen().value(0).startsWith("SCA_DupProcessDlg|" + QString::fromStdString(name)), progress);
    QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    // The report is opened for the command's own row.
    if (!progress)
        QCOMPARE(SelectedNames(), QStringList{QString::fromStdString(name)});
}

void ClientCommandOpsTest::MovesFollowTheServerAndKeepTheRowSelected()
{
    QVERIFY(g_server->AddCommand("Move Last", {SmallTree("move")}) != SCA_NONE);
    auto order = [] {
        QStringList names;
        SCA_List<SCA_ULONG> list;
        Proto()->GetCommandInfoList(&list);
        for (SCA_ListItem<SCA_ULONG>& item : list)
            names << QString::fromUtf8(item.name);
        return names;
    };
    QStringList before = order();
    QCOMPARE(before.last(), QString("Move Last"));
    QVERIFY(SelectRows({"Move Last"}));
    g_window->MoveCommandUp();
    QStringList after = order();
    QCOMPARE(after.at(after.size() - 2), QString("Move Last"));
    QCOMPARE(after.last(), before.at(before.size() - 2));
    QCOMPARE(SelectedNames(), QStringList{"Move Last"});
    QCOMPARE(g_window->GetCommandView()->currentItem()->text(1), QString("Move Last"));
    // The first command up: the server decides; the order stays.
    QVERIFY(SelectRows({after.first()}));
    g_window->MoveCommandUp();
    QCOMPARE(order(), after);
    // Nothing selected.
    g_window->GetCommandView()->clearSelection();
    ModalScript script({Press(QMessageBox::Ok)});
    g_window->MoveCommandDown();
    QCOMPARE(script.Seen().value(0), QString("QMessageBox|Message|Select a command to move."));
}

void ClientCommandOpsTest::ErrorsOfACommandWithoutErrors()
{
    QVERIFY(SelectRows({"Alpha"}));
    ModalScript script({Press(QMessageBox::Ok)});
    g_window->ViewCommandErrors();
    QCOMPARE(script.Seen().value(0), QString("QMessageBox|Message|No duplicate files search errors to display."));
    // Without a selection nothing happens.
    g_window->GetCommandView()->clearSelection();
    ModalScript none({});
    g_window->ViewCommandErrors();
    QVERIFY(none.Seen().isEmpty() && none.Unexpected().isEmpty());
}

void ClientCommandOpsTest::BatchSearchAddsReusesOrLeavesAlone()
{
    std::string share = SmallTree("share_one");
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand probe(&user);
    probe.AddInput(0, share.c_str());
    char guessed[SCA_NAME_SIZE] = {};
    QVERIFY(probe.GuessCommandName(guessed, sizeof(guessed)));
    // New: added with that one input and queued.
    QCOMPARE(g_window->DoBatchSearch(share.c_str()), 1);
    SCA_ULONG id = FindCommand(guessed);
    QVERIFY(id != SCA_NONE);
    QCOMPARE(InputsOf(id), QStringList{QString::fromStdString(share)});
    QVERIFY(WaitFinished(id));
    SCA_ULONG firstTask = StatusEx(id).lastTaskId;
    // Existing and idle: overwritten with defaults and that share, queued
    // again.
    SCA_DupCommand changed(&user);
    QVERIFY(Proto()->GetCommand(id, &changed));
    changed.AddInputDir(SmallTree("share_extra").c_str());
    QVERIFY(Proto()->SetCommand(id, &changed));
    QCOMPARE(g_window->DoBatchSearch(share.c_str()), 1);
    QCOMPARE(InputsOf(id), QStringList{QString::fromStdString(share)});
    QVERIFY(WaitFinished(id));
    SCA_ULONG secondTask = StatusEx(id).lastTaskId;
    QVERIFY(secondTask != firstTask);
    // Existing and active: left alone.
    QVERIFY(Proto()->GetCommand(id, &changed));
    changed.GetInputs()->Clear();
    changed.AddInputDir(SlowTree("slow").c_str());
    changed.SetPerfMode(2);
    QVERIFY(Proto()->SetCommand(id, &changed));
    SCA_ULONG task = 0;
    QVERIFY(Proto()->StartCommand(id, 1, 0, &task) && Proto()->PauseCommand(id));
    QTRY_COMPARE(StatusOf(id), 12u);
    SCA_ULONG pausedTask = SCA_NONE;
    StatusOf(id, &pausedTask);
    QCOMPARE(g_window->DoBatchSearch(share.c_str()), 1);
    SCA_ULONG nowTask = SCA_NONE;
    QCOMPARE(StatusOf(id, &nowTask), 12u);
    QCOMPARE(nowTask, pausedTask);
    QCOMPARE(InputsOf(id), QStringList{QString::fromStdString(SlowTree("slow"))});
    Proto()->StopCommand(id);
    QVERIFY(WaitFinished(id));
}

void ClientCommandOpsTest::ProgressWindowStates_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("enabled"); // S start, P pause, T stop, V speed, E errors
    // The look drawn: the warning's (4) only where something went wrong.
    QTest::addColumn<int>("look");
    QTest::newRow("0 failed") << 0 << "Duplicate Files Search Operation Failed" << 5 << "SE" << 5;
    QTest::newRow("1 completed") << 1 << "Duplicate Files Search Successfully Completed" << 1 << "S" << 1;
    QTest::newRow("10 idle") << 10 << "Press the 'Start' Button to Begin Search Operation" << 0 << "S" << 0;
    QTest::newRow("11 running") << 11 << "Please Wait, Search Operation In Progress ..." << 4 << "PTV" << 2;
    QTest::newRow("12 paused") << 12 << "Press the 'Start' Button to Resume Search Operation" << 4 << "STV" << 3;
    QTest::newRow("14 pending") << 14 << "Duplicate Files Search Operation is Pending" << 4 << "S" << 0;
    QTest::newRow("17 canceled") << 17 << "Duplicate Files Search Operation Canceled" << 4 << "SE" << 4;
    QTest::newRow("22 with errors") << 22 << "Duplicate Files Search Completed With Errors" << 4 << "SE" << 4;
    QTest::newRow("24 aborted") << 24 << "Duplicate Files Search Operation Aborted" << 5 << "S" << 5;
    QTest::newRow("23 unknown") << 23 << "Invalid Task Status" << 5 << "S" << 5;
}

void ClientCommandOpsTest::ProgressWindowStates()
{
    QFETCH(int, status);
    QFETCH(QString, banner);
    QFETCH(int, style);
    QFETCH(QString, enabled);
    QFETCH(int, look);
    SCA_DupProcessDlg dialog(nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1, "States");
    SCA_ConfigObj labels("StatusLabels"), values("StatusList");
    labels.AddField("32 Processed Files", "file_attr_16px.png", 0);
    labels.AddField("1024 Process Time", "time_16px.png", 0);
    values.AddField("1024", "00:00:07", 0);
    values.AddField("32", "118", 0);
    values.AddField("256", "6", 0);
    dialog.AddStatusRows(&labels);
    // Errors are there; only a failed, canceled or partly failed search
    // offers them. A completed search keeps its window (duplicates 0).
    QCOMPARE(dialog.ApplyStatus(static_cast<SCA_ULONG>(status), 0, 3, 0, &values), 1);
    QCOMPARE(dialog.GetBanner()->GetStatusText(), banner);
    QCOMPARE(dialog.GetBanner()->GetStatusCode(), static_cast<SCA_ULONG>(style));
    QCOMPARE(dialog.GetBanner()->IsActive(), status == 11);
    QCOMPARE(dialog.GetBanner()->GetStatusLook(), static_cast<SCA_ULONG>(look));
    QString shown;
    if (dialog.GetStartButton()->isEnabled())
        shown += 'S';
    if (dialog.GetPauseButton()->isEnabled())
        shown += 'P';
    if (dialog.GetStopButton()->isEnabled())
        shown += 'T';
    if (dialog.GetSpeedCombo()->isEnabled())
        shown += 'V';
    if (dialog.GetErrorsButton()->isEnabled())
        shown += 'E';
    QCOMPARE(shown, enabled);
    QVERIFY(dialog.GetCloseButton()->isEnabled());
    // Values by label id, whatever their order in the answer.
    QCOMPARE(dialog.GetStatusList()->topLevelItem(0)->text(1), QString("Processed Files"));
    QCOMPARE(dialog.GetStatusList()->GetStatusValue(0), QString("118"));
    QCOMPARE(dialog.GetStatusList()->GetStatusValue(1), QString("00:00:07"));
    QCOMPARE(dialog.GetCounter(4)->GetValueLabel()->text(), QString("6"));
    QCOMPARE(dialog.GetCounter(0)->GetValueLabel()->text(), QString("0"));
}

void ClientCommandOpsTest::ProgressWindowReappliesOnlyAFailure()
{
    SCA_DupProcessDlg dialog(nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1, "Again");
    // A failure is applied on every poll: errors that arrive later show.
    dialog.ApplyStatus(0, 0, 0, 0, nullptr);
    QVERIFY(!dialog.GetErrorsButton()->isEnabled());
    dialog.ApplyStatus(0, 0, 2, 0, nullptr);
    QVERIFY(dialog.GetErrorsButton()->isEnabled());
    // Any other unchanged state is left as it was.
    SCA_DupProcessDlg canceled(nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1, "Once");
    canceled.ApplyStatus(17, 0, 0, 0, nullptr);
    canceled.ApplyStatus(17, 0, 2, 0, nullptr);
    QVERIFY(!canceled.GetErrorsButton()->isEnabled());
    // Completed with duplicates ends an auto-closing window at once.
    SCA_DupProcessDlg done(nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1, "Done");
    QCOMPARE(done.ApplyStatus(1, 5, 0, 0, nullptr), 0);
    QVERIFY(done.IsEnded());
}

void ClientCommandOpsTest::ProgressWindowFollowsARealSearch()
{
    SCA_ULONG id = AddSlowCommand("Progress Window");
    QVERIFY(id != SCA_NONE);
    SCA_DupProcessDlg dialog(g_window, g_window->GetClientConfig(), g_window->GetClientUserConfig(),
                             g_window->GetParams(), Proto(), id, 1, "Progress Window");
    QCOMPARE(dialog.GetBanner()->GetStatusText(), QString("Please Wait, Inquiring Command Status ..."));
    QVERIFY(dialog.FillDialog());
    dialog.show();
    struct Look {
        QString banner;
        bool start, pause, stop, speed;
    };
    auto look = [&] {
        return Look{dialog.GetBanner()->GetStatusText(), dialog.GetStartButton()->isEnabled(),
                    dialog.GetPauseButton()->isEnabled(), dialog.GetStopButton()->isEnabled(),
                    dialog.GetSpeedCombo()->isEnabled()};
    };
    Look idle = look();
    QCOMPARE(idle.banner, QString("Press the 'Start' Button to Begin Search Operation"));
    QVERIFY(idle.start && !idle.pause && !idle.stop && !idle.speed);
    QCOMPARE(dialog.GetStatusList()->topLevelItemCount(), 0);
    dialog.GetStartButton()->click();
    QTRY_COMPARE(dialog.GetLastStatus(), 11u);
    Look running = look();
    QCOMPARE(running.banner, QString("Please Wait, Search Operation In Progress ..."));
    QVERIFY(!running.start && running.pause && running.stop && running.speed);
    QVERIFY(dialog.GetBanner()->IsActive());
    // The status list holds the task's labels, each with its id.
    SCA_StatusList* list = dialog.GetStatusList();
    QVERIFY(list->topLevelItemCount() > 0);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        SCA_ULONG labelId = list->topLevelItem(i)->data(0, Qt::UserRole).toUInt();
        QVERIFY2(labelId & SCA_DupProcessDlg::kStatusMask, qPrintable(list->topLevelItem(i)->text(1)));
        QVERIFY(!list->topLevelItem(i)->text(1).isEmpty());
        QVERIFY(!list->topLevelItem(i)->text(1).at(0).isDigit());
    }
    QTRY_VERIFY(dialog.GetCounter(1)->GetValueLabel()->text() != "0");
    // Escape is ignored.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    // A speed change goes to the server.
    dialog.GetSpeedCombo()->setCurrentIndex(1);
    SCA_ULONG status = 0, task = 0, report = 0, dups = 0, errors = 0, perf = 0;
    SCA_ConfigObj* values = nullptr;
    QVERIFY(Proto()->GetCommandStatusFull(id, &status, &task, &report, &dups, &errors, &perf, &values));
    delete values;
    QCOMPARE(perf, 1u);
    dialog.GetPauseButton()->click();
    QTRY_COMPARE(dialog.GetLastStatus(), 12u);
    Look paused = look();
    QCOMPARE(paused.banner, QString("Press the 'Start' Button to Resume Search Operation"));
    QVERIFY(paused.start && !paused.pause && paused.stop && paused.speed);
    QVERIFY(!dialog.GetBanner()->IsActive());
    // A speed the server reports moves the combo without an echo.
    QVERIFY(Proto()->SetCommandPerfMode(id, 2));
    QTRY_COMPARE(dialog.GetSpeedCombo()->currentIndex(), 2);
    dialog.GetStartButton()->click();
    QTRY_COMPARE(dialog.GetLastStatus(), 11u);
    dialog.GetStopButton()->click();
    QTRY_COMPARE(dialog.GetLastStatus(), 17u);
    QCOMPARE(dialog.GetBanner()->GetStatusText(), QString("Duplicate Files Search Operation Canceled"));
    QVERIFY(dialog.GetStartButton()->isEnabled() && !dialog.GetStopButton()->isEnabled());
    QVERIFY(!dialog.GetErrorsButton()->isEnabled());
    // Close ends the window and its polls.
    dialog.GetCloseButton()->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.GetTimerId(), -1);
}

void ClientCommandOpsTest::ProgressWindowHoldsItsPollWhileACallWaits()
{
    SCA_ULONG id = AddSlowCommand("Held Poll");
    QVERIFY(id != SCA_NONE);
    SCA_DupProcessDlg dialog(g_window, g_window->GetClientConfig(), g_window->GetClientUserConfig(),
                             g_window->GetParams(), Proto(), id, 1, "Held Poll");
    QVERIFY(dialog.FillDialog());
    dialog.show();
    // Another thread holds the connection: Start waits for it for several
    // poll periods, and the ticks that come meanwhile are skipped, not
    // taken for a lost server.
    std::promise<void> release;
    std::promise<void> locked;
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> hold(Proto()->GetCallLock());
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    QTimer::singleShot(5 * SCA_DupProcessDlg::kPollMs, [&] { release.set_value(); });
    ModalScript script({});
    dialog.GetStartButton()->click();
    holder.join();
    QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    QVERIFY(!dialog.IsEnded());
    QVERIFY(dialog.isVisible());
    QTRY_COMPARE(dialog.GetLastStatus(), 11u);
    dialog.StopProcess();
    dialog.CloseDialog();
    QVERIFY(WaitFinished(id));
}

void ClientCommandOpsTest::ProgressWindowOfAFinishedSearchRunsNothing()
{
    SCA_ULONG id = g_server->AddCommand("Finished Before", {SmallTree("finished")});
    SCA_ULONG task = 0;
    QVERIFY(id != SCA_NONE && Proto()->StartCommand(id, 1, 0, &task));
    QVERIFY(WaitFinished(id));
    SCA_DupProcessDlg dialog(g_window, g_window->GetClientConfig(), g_window->GetClientUserConfig(),
                             g_window->GetParams(), Proto(), id, 1, "Finished Before");
    // The first poll sees the duplicates and ends the window: there is
    // nothing to run.
    QCOMPARE(dialog.FillDialog(), 0);
    QCOMPARE(dialog.GetTimerId(), -1);
    QVERIFY(dialog.IsEnded());
}

void ClientCommandOpsTest::ProgressWindowClosesItselfOnlyWithDuplicates_data()
{
    QTest::addColumn<bool>("duplicates");
    QTest::addColumn<int>("autoClose");
    QTest::addColumn<bool>("closes");
    QTest::newRow("duplicates, auto-close") << true << 1 << true;
    QTest::newRow("duplicates, no auto-close") << true << 0 << false;
    QTest::newRow("no duplicates, auto-close") << false << 1 << false;
}

void ClientCommandOpsTest::ProgressWindowClosesItselfOnlyWithDuplicates()
{
    QFETCH(bool, duplicates);
    QFETCH(int, autoClose);
    QFETCH(bool, closes);
    std::string tree = duplicates ? SmallTree("auto") : (TestDirs().sandbox() / "auto_single").string();
    if (!duplicates)
        WriteFile(fs::path(tree) / "one.txt", "one\n");
    std::string name = std::string("Auto ") + QTest::currentDataTag();
    SCA_ULONG id = g_server->AddCommand(name, {tree});
    QVERIFY(id != SCA_NONE);
    SCA_DupProcessDlg dialog(g_window, g_window->GetClientConfig(), g_window->GetClientUserConfig(),
                             g_window->GetParams(), Proto(), id, autoClose, name.c_str());
    QVERIFY(dialog.FillDialog());
    dialog.show();
    dialog.GetStartButton()->click();
    QVERIFY(WaitFinished(id));
    if (closes) {
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.IsEnded());
        QCOMPARE(dialog.GetTimerId(), -1);
        return;
    }
    QTRY_COMPARE(dialog.GetLastStatus(), 1u);
    // Later polls of the same state leave it open.
    QVERIFY(dialog.UpdateStatus() && dialog.UpdateStatus());
    QVERIFY(dialog.isVisible() && !dialog.IsEnded());
    QCOMPARE(dialog.GetBanner()->GetStatusText(), QString("Duplicate Files Search Successfully Completed"));
    QVERIFY(dialog.GetStartButton()->isEnabled());
    QCOMPARE(dialog.GetCounter(4)->GetValueLabel()->text(), duplicates ? QString("1") : QString("0"));
    dialog.CloseDialog();
}

// A command whose options save its report to a file that cannot be written
// (its directory is gone) ends with errors: the progress window and the
// command's row say so, never "Completed", and its errors are counted.
void ClientCommandOpsTest::ReportSaveThatFailsEndsTheRunWithErrors()
{
    std::string tree = SmallTree("save_fails");
    fs::path target = TestDirs().sandbox() / "save_fails_gone" / "report.html";
    SCA_ULONG id = g_server->AddCommand("Save Fails", {tree});
    QVERIFY(id != SCA_NONE);
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupCommand command(&user);
        QVERIFY(Proto()->GetCommand(id, &command));
        command.SetSaveReport(1);
        command.SetSaveReportFormat(SPP_REPORT_HTML);
        command.SetSaveReportMode(5);
        command.SetSaveReportFile(target.c_str());
        QVERIFY(Proto()->SetCommand(id, &command));
    }
    SCA_DupProcessDlg dialog(g_window, g_window->GetClientConfig(), g_window->GetClientUserConfig(),
                             g_window->GetParams(), Proto(), id, 0, "Save Fails");
    QVERIFY(dialog.FillDialog());
    dialog.show();
    QTest::mouseClick(dialog.GetStartButton(), Qt::LeftButton);
    QVERIFY(WaitFinished(id));
    QTRY_COMPARE(dialog.GetLastStatus(), 22u);
    QCOMPARE(dialog.GetBanner()->GetStatusText(), QString("Duplicate Files Search Completed With Errors"));
    QVERIFY(dialog.GetErrorsButton()->isEnabled());
    dialog.CloseDialog();
    QVERIFY(!fs::exists(target));
    FullStatus s = StatusEx(id);
    QCOMPARE(s.status, 22u);
    QVERIFY(s.errors >= 1);
    QVERIFY(SelectRows({"Save Fails"}));
    QCOMPARE(g_window->GetCommandView()->currentItem()->text(4), QString("Completed With Errors"));
}

// A stop while the search's report save waits on a report database that a
// reader holds: the command menu's Stop and the progress window's Stop
// button each answer in a message that the report is being saved and the
// actions after it will not run, and the command still runs; freed, the
// save completes and the run ends canceled.
void ClientCommandOpsTest::StopOfARunFinishingItsReportSaveSaysSo()
{
    HeldSave held("Held Save");
    QVERIFY2(held.Ready(), held.Error().c_str());
    const SCA_ULONG id = held.Id();
    // The save waits on the held database only for the driver's busy
    // time-out: the progress window is open and the command's row chosen
    // before the save begins.
    SCA_DupProcessDlg dialog(g_window, g_window->GetClientConfig(), g_window->GetClientUserConfig(),
                             g_window->GetParams(), Proto(), id, 0, "Held Save");
    QVERIFY(dialog.FillDialog());
    dialog.show();
    QVERIFY(SelectRows({"Held Save"}));
    QAction* stop = nullptr;
    for (QAction* a : g_window->findChildren<QAction*>())
        if (a->text() == "Stop Command")
            stop = a;
    QVERIFY(stop);
    QVERIFY2(held.StartAndHold(), held.Error().c_str());
    QTRY_VERIFY_WITH_TIMEOUT(dialog.GetStopButton()->isEnabled(), 20000);

    const QString said = "Held Save - the report is being saved; the actions after it will not run";
    QString boxText;
    auto readBox = [&boxText](QWidget* w) {
        boxText = static_cast<QMessageBox*>(w)->text();
        gui_test::ModalAnswer::Press(QMessageBox::Ok)(w);
    };
    {
        ModalScript script({{"QMessageBox", readBox, false}});
        stop->trigger();
        QVERIFY(QTest::qWaitFor([&] { return script.Done(); }, 20000));
        QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    }
    QCOMPARE(boxText, said);
    QCOMPARE(StatusOf(id), 11u);

    boxText.clear();
    QVERIFY(dialog.GetStopButton()->isEnabled());
    {
        ModalScript script({{"QMessageBox", readBox, false}});
        QTest::mouseClick(dialog.GetStopButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return script.Done(); }, 20000));
    }
    QCOMPARE(boxText, said);

    held.Release();
    QVERIFY(WaitFinished(id));
    QCOMPARE(StatusOf(id), 17u);
    dialog.CloseDialog();
}

// Delete, and Edit answered "save and restart", of a command whose search
// has ended and whose report save waits: the server does not stop it (the
// save goes on; the actions after it are cancelled). The user is told that
// answer and what was not done; that command is not deleted, the edit is
// kept, and no new run starts once the save is over. An idle command
// selected with it, listed after it, is deleted all the same.
void ClientCommandOpsTest::DeleteOrRestartOfARunFinishingItsReportSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("beside");
    QTest::newRow("Delete") << "Held Delete" << false
                            << "Cannot delete command - Held Delete (Held Delete - the report is being saved; the "
                               "actions after it will not run). It was not deleted; delete it once its search has "
                               "ended."
                            << "Idle Beside Held Delete";
    QTest::newRow("Edit and restart")
        << "Held Edit" << true
        << "Cannot restart command - Held Edit (Held Edit - the report is being saved; the actions after it will not "
           "run). Its changes are saved; they apply when it next starts."
        << QString();
}

void ClientCommandOpsTest::DeleteOrRestartOfARunFinishingItsReportSave()
{
    QFETCH(QString, name);
    QFETCH(bool, edit);
    QFETCH(QString, told);
    QFETCH(QString, beside);
    HeldSave held(name.toStdString());
    QVERIFY2(held.Ready(), held.Error().c_str());
    const SCA_ULONG id = held.Id();
    const QStringList inputsBefore = InputsOf(id);
    const std::string added = SmallTree("held_edit_more");
    QStringList rows{name};
    if (!beside.isEmpty()) {
        QVERIFY(g_server->AddCommand(beside.toStdString(), {SmallTree("idle_beside")}) != SCA_NONE);
        rows << beside;
    }
    QVERIFY(SelectRows(rows));
    // The search starts while the first window is open, and the window is
    // answered once the save waits: the driver's busy time-out bounds that
    // wait, so the steps after it are the client's own.
    bool heldOk = false;
    auto holdThen = [&](const ModalScript::Action& answer) {
        return [&held, &heldOk, answer](QWidget* w) {
            heldOk = held.StartAndHold();
            answer(w);
        };
    };
    const int consoleBefore = ConsoleCount(told);
    QList<Step> steps;
    if (edit)
        steps = {{"SCA_DupDlg", holdThen(CommandDialog(added).action), false}, Press(QMessageBox::Yes)};
    else
        steps = {{"QMessageBox", holdThen(gui_test::ModalAnswer::Press(QMessageBox::Ok)), false}};
    {
        ModalScript script(steps);
        if (edit) {
            QAction* action = nullptr;
            for (QAction* a : g_window->findChildren<QAction*>())
                if (a->text() == "Edit Command ...")
                    action = a;
            QVERIFY(action);
            action->trigger();
        } else {
            QVERIFY(ClickToolButton(g_window, "Delete"));
        }
        QVERIFY(QTest::qWaitFor([&] { return script.Done(); }, 60000));
        QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
        if (edit)
            QCOMPARE(script.Seen().value(1), QString("QMessageBox|Warning|The command you have requested to save is "
                                                     "active.\nWould you like to save and restart the command?"));
    }
    QVERIFY2(heldOk, held.Error().c_str());
    QTRY_COMPARE(ConsoleCount(told), consoleBefore + 1);
    QCOMPARE(ConsoleCount(name + " - its search was stopped"), 0);
    QCOMPARE(FindCommand(name.toStdString()), id);
    QCOMPARE(InputsOf(id), edit ? inputsBefore + QStringList{QString::fromStdString(added)} : inputsBefore);
    if (!beside.isEmpty())
        QCOMPARE(FindCommand(beside.toStdString()), SCA_NONE);

    held.Release();
    QVERIFY(WaitFinished(id));
    SCA_ULONG task = SCA_NONE;
    QCOMPARE(StatusOf(id, &task), 17u);
    QCOMPARE(task, held.Task());
    QCOMPARE(FindCommand(name.toStdString()), id);
}

// A server that stops answering once the delete is confirmed: the first
// call waits the reply time-out (lowered here), the user is told that the
// server did not answer, and nothing more is asked of it: once it answers
// again the paused search is neither stopped nor deleted.
void ClientCommandOpsTest::DeleteOnAServerThatStopsAnsweringSaysSoAndAsksNothingMore()
{
    const SCA_ULONG id = AddPausedCommand("Unanswered Delete");
    QVERIFY(id != SCA_NONE);
    // No poll meanwhile: one on the stopped server would end the session.
    SCA_ClientUpdateLock hold(g_window->GetSession());
    QVERIFY(SelectRows({"Unanswered Delete"}));
    const pid_t server = g_server->Pid();
    g_window->GetInterface()->SetReplyTimeout(5000);
    auto resume = qScopeGuard([server] {
        kill(server, SIGCONT);
        g_window->GetInterface()->SetReplyTimeout(SCA_PelimorClient::kReplyTimeoutMs);
    });
    // The call the server leaves unanswered is the status asked before the
    // stop, or (where the server stopped a moment later) the stop itself.
    const QString told = "Unanswered Delete (the server did not answer in 5 s)";
    {
        ModalScript script({{"QMessageBox",
                             [server](QWidget* w) {
                                 StopProcess(server);
                                 gui_test::ModalAnswer::Press(QMessageBox::Ok)(w);
                             },
                             false}});
        QVERIFY(ClickToolButton(g_window, "Delete"));
        QVERIFY(QTest::qWaitFor([&] { return script.Done(); }, 60000));
        QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(ConsoleCount(told), 1, 60000);
    const bool statusUnanswered = ConsoleCount("Cannot get command status for - " + told) == 1;
    resume.dismiss();
    QCOMPARE(kill(server, SIGCONT), 0);
    g_window->GetInterface()->SetReplyTimeout(SCA_PelimorClient::kReplyTimeoutMs);
    // Nothing was deleted; after an unanswered status nothing else was sent,
    // so the search is still paused (an unanswered stop reaches the server
    // once it runs again).
    QCOMPARE(FindCommand("Unanswered Delete"), id);
    if (statusUnanswered) {
        QCOMPARE(StatusOf(id), 12u);
        QVERIFY(Proto()->StopCommand(id));
    }
    QVERIFY(WaitFinished(id));
}

// F9 on a server that stopped answering: the start waits the reply
// time-out (lowered here) once, the message names the command in its shown
// form (a direction mark escaped, the reason after it not turned round) and
// the time-out, and nothing more is asked of the server: once it answers
// again, the start it was sent runs.
void ClientCommandOpsTest::StartOnAServerThatStopsAnsweringSaysSoAndAsksNothingMore()
{
    const std::string name = "Unanswered\u202EStart";
    const SCA_ULONG id = AddSlowCommand(name);
    QVERIFY(id != SCA_NONE);
    const QString shown = SCA_ToShownQString(name.c_str());
    QVERIFY(!shown.contains(QChar(0x202E)));
    // No poll meanwhile: one on the stopped server would end the session.
    SCA_ClientUpdateLock hold(g_window->GetSession());
    QVERIFY(SelectRows({shown}));
    const pid_t server = g_server->Pid();
    auto resume = qScopeGuard([server] {
        kill(server, SIGCONT);
        g_window->GetInterface()->SetReplyTimeout(SCA_PelimorClient::kReplyTimeoutMs);
    });
    g_window->GetInterface()->SetReplyTimeout(5000);
    QVERIFY(StopProcess(server));
    const QString told = "Cannot start command - " + shown + " (the server did not answer in 5 s)";
    {
        ModalScript script({});
        QTest::keyClick(g_window->GetCommandView(), Qt::Key_F9);
        QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(ConsoleCount(told), 1, 60000);
    QCOMPARE(ConsoleCount("Cannot start command - "), 1);
    resume.dismiss();
    QCOMPARE(kill(server, SIGCONT), 0);
    g_window->GetInterface()->SetReplyTimeout(SCA_PelimorClient::kReplyTimeoutMs);
    // The server ran the start it was sent.
    QVERIFY(QTest::qWaitFor(
        [id] {
            SCA_ULONG s = StatusOf(id);
            return s == 11 || s == 14 || s == 1;
        },
        60000));
    Proto()->StopCommand(id);
    QVERIFY(WaitFinished(id));
}

void ClientCommandOpsTest::OneOffSearchIsSavedUnderADatedNameAndFollowed()
{
    auto names = [] {
        QStringList all;
        SCA_List<SCA_ULONG> list;
        Proto()->GetCommandInfoList(&list);
        for (SCA_ListItem<SCA_ULONG>& item : list)
            all << QString::fromUtf8(item.name);
        return all;
    };
    QStringList before = names();
    // Cancelled: nothing reaches the server.
    {
        ModalScript script({Cancel("SCA_DupDlg")});
        g_window->SearchDuplicates();
        QVERIFY(script.Done());
    }
    QCOMPARE(names(), before);
    std::string tree = SmallTree("one_off");
    QList<Step> steps{CommandDialog(tree), {"SCA_DupProcessDlg", [](QWidget*) {}, true}, AnyResults()};
    ModalScript script(steps);
    g_window->SearchDuplicates();
    QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    QStringList added = names();
    for (const QString& n : before)
        added.removeOne(n);
    QCOMPARE(added.size(), 1);
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand probe(&user);
    probe.AddInput(0, tree.c_str());
    char guessed[SCA_NAME_SIZE] = {};
    probe.GuessCommandName(guessed, sizeof(guessed));
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(QString::fromUtf8(guessed)) +
                                " \\(\\d{4}-\\d{2}-\\d{2} \\d{6}\\)$")
                 .match(added.first())
                 .hasMatch(),
             qPrintable(added.first()));
    SCA_ULONG id = FindCommand(added.first().toStdString());
    QCOMPARE(StatusEx(id).status, 1u);
    QCOMPARE(InputsOf(id), QStringList{QString::fromStdString(tree)});
    QCOMPARE(g_window->GetUpdateLock(), 0);
}

void ClientCommandOpsTest::OneOffSearchFindingNothingSaysSo()
{
    // Two directories: the one-off search before this one, named after its
    // one directory and the second, may have been made this very second.
    fs::path tree = TestDirs().sandbox() / "one_off_unique";
    WriteFile(tree / "a" / "one.txt", "one\n");
    WriteFile(tree / "b" / "two.txt", "two, longer\n");
    Step search{"SCA_DupDlg",
                [tree](QWidget* w) {
                    auto* d = static_cast<SCA_DupDlg*>(w);
                    d->GetInputsWidget()->AddInput((tree / "a").c_str(), 0);
                    d->GetInputsWidget()->AddInput((tree / "b").c_str(), 0);
                    d->Accept();
                },
                false};
    // The progress window stays open on a search without duplicates: it is
    // closed once the search has ended.
    Step progress{"SCA_DupProcessDlg",
                  [](QWidget* w) {
                      auto* d = static_cast<SCA_DupProcessDlg*>(w);
                      (void)QTest::qWaitFor([d] { return d->GetLastStatus() == 1 || !d->isVisible(); }, 60000);
                      if (d->isVisible())
                          d->GetCloseButton()->click();
                  },
                  true};
    ModalScript script({search, progress, Press(QMessageBox::Ok)});
    QVERIFY(ClickToolButton(g_window, "Search"));
    QVERIFY(script.Done());
    QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    QCOMPARE(script.Seen().last(), QString("QMessageBox|Message|No duplicate files search results to display."));
}

void ClientCommandOpsTest::AddedThroughTheDialogsAndStartedWithF9()
{
    std::string tree = SmallTree("main_path");
    {
        ModalScript script({Entry("Main Path"), CommandDialog(tree)});
        g_window->AddCommand();
        QVERIFY(script.Done());
        QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    }
    SCA_ULONG id = FindCommand("Main Path");
    QVERIFY(id != SCA_NONE);
    QCOMPARE(InputsOf(id), QStringList{QString::fromStdString(tree)});
    QVERIFY(SelectRows({"Main Path"}));
    // F9 starts it queued; its progress window (when the search outlives the
    // first poll) closes itself on the result, then the report opens.
    QList<Step> steps{{"SCA_DupProcessDlg", [](QWidget*) {}, true}, AnyResults()};
    ModalScript script(steps);
    QTest::keyClick(g_window->GetCommandView(), Qt::Key_F9);
    QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join(";")));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    FullStatus s = StatusEx(id);
    QCOMPARE(s.status, 1u);
    QCOMPARE(s.dupFiles, 1u);
    QVERIFY(s.lastReportId != SCA_NONE);
    QCOMPARE(SelectedNames(), QStringList{"Main Path"});
    QCOMPARE(g_window->GetUpdateLock(), 0);
}

// A command name holding an invisible direction mark ("Photos\u202egpj.exe"
// would read "Photosexe.jpg") shows the mark as its escape in the command
// list, in the title of its editor (opened with Ctrl+E) and in the title of
// its progress window (a double click on the idle row); the editor's save
// keeps the name's true characters on the server.
void ClientCommandOpsTest::DirectionMarksInANameShowEscaped_data()
{
    QTest::addColumn<uint>("mark");
    QTest::newRow("right-to-left override U+202E") << 0x202Eu;
    QTest::newRow("left-to-right mark U+200E") << 0x200Eu;
    QTest::newRow("right-to-left mark U+200F") << 0x200Fu;
    QTest::newRow("left-to-right isolate U+2066") << 0x2066u;
    QTest::newRow("pop directional isolate U+2069") << 0x2069u;
    QTest::newRow("Arabic letter mark U+061C") << 0x061Cu;
}

void ClientCommandOpsTest::DirectionMarksInANameShowEscaped()
{
    QFETCH(uint, mark);
    const QChar hidden(mark);
    const QString raw = QString("Photos%1gpj.exe").arg(hidden);
    const QString shown = QString("Photos\\u%1gpj.exe").arg(mark, 4, 16, QChar('0'));
    const std::string name = raw.toStdString();
    SCA_ULONG id = g_server->AddCommand(name, {SmallTree("marks")});
    QVERIFY(id != SCA_NONE);
    QVERIFY2(SelectRows({shown}), qPrintable(shown));
    SCA_DupCmdView* view = g_window->GetCommandView();
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        QVERIFY(!view->topLevelItem(i)->text(1).contains(hidden));

    ModalScript editor({CommandDialog("")});
    QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(editor.Done());
    QCOMPARE(editor.Seen().value(0), "SCA_DupDlg|" + shown + "|");
    QCOMPARE(FindCommand(name), id);

    QVERIFY(SelectRows({shown}));
    ModalScript progress({CloseProgress()});
    // A view takes a double click on the row its press went to.
    const QPoint onRow = view->visualItemRect(view->currentItem()).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
    QVERIFY(progress.Done());
    QCOMPARE(progress.Seen().value(0), "SCA_DupProcessDlg|" + shown + "|");
    QVERIFY2(progress.Unexpected().isEmpty(), qPrintable(progress.Unexpected().join(";")));
    QVERIFY(Proto()->DeleteCommand(id));
}

PELMR_CLIENT_TEST_MAIN(ClientCommandOpsTest)
#include "ClientCommandOpsTest.moc"
