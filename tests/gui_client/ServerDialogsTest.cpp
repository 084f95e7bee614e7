// The server's batch search commands, periodic jobs and disk space monitors
// as the client manages them, against a real pelmrs: banners, the loops
// over selected rows and where they stop, the progress dialog's polls, the
// job editor's controls, and a job made in the editor running its command.
#include "ClientTestSupport.h"
#include "ModalSteps.h"
#include "SCA_BatchCommand.h"
#include "SCA_BatchCommandDlg.h"
#include "SCA_BatchCommandsDlg.h"
#include "SCA_BatchProcessDlg.h"
#include "SCA_CheckBox.h"
#include "SCA_ClientSession.h"
#include "SCA_CommandSelectDlg.h"
#include "SCA_ConnectNetworkDriveDlg.h"
#include "SCA_EntryDlg.h"
#include "SCA_GuiText.h"
#include "SCA_NetShareListDlg.h"
#include "SCA_PeriodicJobDlg.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_PeriodicJobsDlg.h"
#include "SCA_SelectCommandDlg.h"
#include "SCA_SpaceMonChartDlg.h"
#include "SCA_SpaceMonDlg.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SpaceMonitorsDlg.h"
#include "SCA_StatusLabel.h"
#include "SCA_ToolButton.h"
#include "SPP_UserPermission.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimeEdit>

#include <mutex>

using namespace client_test;

namespace {

// Collects the texts of error reports while it lives.
class Reports {
public:
    // Passes this object as the callback's context, which is how the static Receive finds its
    // list. Create it just before the act under test, so that reports made earlier are not in the
    // counts.
    Reports() { SCA_SetErrorCallback(&Reports::Receive, this); }
    // Runs before the members are destroyed, so a later report finds no callback rather than a
    // dead list. It sets null and does not put back a callback set before, so keep one Reports
    // alive at a time.
    ~Reports() { SCA_SetErrorCallback(nullptr, nullptr); }
    // Hands out a copy taken under the lock; the caller can walk it while more reports come in.
    QStringList Texts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }
    // Compares whole texts. A message that ends in the server's reason, such as "Cannot delete ...
    // (", has to be counted with Starting instead.
    int Count(const QString& text) { return Texts().count(text); }
    // The reports that begin with head.
    int Starting(const QString& head)
    {
        // The loop below calls Texts() once, so it counts over a single snapshot even if reports
        // arrive meanwhile.
        int n = 0;
        for (const QString& t : Texts())
            n += t.startsWith(head) ? 1 : 0;
        return n;
    }

private:
    // Static because the callback gets its object through the context pointer. It answers 1 for
    // every report, stored or not.
    static int Receive(tagSCA_ERROR_DESCR* d, void* context)
    {
        auto* self = static_cast<Reports*>(context);
        // Lower levels are dropped, so that a test expecting exactly one report is not upset by
        // warnings or notices around it.
        if (d->level >= SCA_LEVEL_ERROR) {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_texts << QString::fromUtf8(d->text);
        }
        return 1;
    }
    // Guards m_texts: Receive may run on another thread than the test that reads the texts.
    std::mutex m_mutex;
    QStringList m_texts;
};

// Answers the modal windows that open, in order: each step waits for a
// window its test accepts (a title or a class), so the dialog under it is
// never taken for the next one. Steps left when the time is up fail the
// test; the window then open is rejected so the test never hangs.
class WindowSteps : public QObject {
public:
    using Match = std::function<bool(QWidget*)>;
    using Action = std::function<void(QWidget*)>;

    // Starts polling at once, every 10 ms. Build the script before the call that opens the first
    // window: that call usually blocks in the modal window's own event loop, and the timer firing
    // inside that loop is what answers the window. waitMs is the time for the whole script, not
    // for one step.
    explicit WindowSteps(int waitMs = 20000) : m_waitMs(waitMs)
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start(10);
    }
    // Returns the script so that steps can be chained. Add the steps before the event loop next
    // runs: a poll that finds no step left stops the timer, and nothing starts it again.
    WindowSteps& Then(Match match, Action action)
    {
        m_steps.push_back({std::move(match), std::move(action)});
        return *this;
    }
    // Turns true when the last action begins, not when it ends, because Poll moves m_next on
    // before it calls the action. A test that needs results from work the action posted for later
    // has to wait for something more, as the refusal tests do with their editor pointer.
    bool Done() const { return m_next == m_steps.size(); }
    // Holds one entry per step taken, in step order: the text of a message box, the title of any
    // other window. Index 3 is therefore what the fourth step met, and the size tells how many
    // windows the script answered.
    QStringList Seen() const { return m_seen; }

    // The title has to match exactly. It is captured by value, since the match runs long after the
    // caller's string may be gone.
    static Match Titled(const QString& title)
    {
        return [title](QWidget* w) { return w->windowTitle() == title; };
    }
    template <class T>
    static Match Is()
    {
        // Accepts subclasses of T too, as qobject_cast does.
        return [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; };
    }
    static Action Reject()
    {
        // Needs a window that is a QDialog, which a QMessageBox is as well; the cast is not
        // checked.
        return [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); };
    }
    // Types text into the first entry of an entry dialog and accepts it.
    static Action Enter(const QString& text)
    {
        // Sets the text instead of typing it, so it also serves for an empty name, and calls
        // accept() directly. Whether the keyboard's Return does the same is tested in
        // ReturnAcceptsEachNameDialog.
        return [text](QWidget* w) {
            auto* dlg = qobject_cast<SCA_EntryDlg*>(w);
            dlg->GetEdit(0)->setText(text);
            dlg->accept();
        };
    }

private:
    // Takes at most one step per tick. For a list that opens an editor and then comes back: the
    // list is taken and kept in m_last, the editor is another window and is taken next, and once
    // it closes the list differs from m_last again, so a third step can match the same list a
    // second time.
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // The test on m_last keeps two steps in a row from landing on one window that has not
        // closed yet. The visibility test leaves out a window that is modal but not shown.
        if (m_next < m_steps.size() && modal && modal != m_last && modal->isVisible() && m_steps[m_next].match(modal)) {
            m_last = modal;
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                m_seen << box->text();
            else
                m_seen << modal->windowTitle();
            // m_next moves on before the call. Qt does not fire a timer again while its slot is
            // still running, so an action that itself waits for a later window of this script
            // would stall it. Such actions post their work with a zero timer and return, which
            // frees this poll for the next step.
            m_steps[m_next++].action(modal);
            return;
        }
        // Another window, or none, is active now, so the last one is forgotten. If it becomes
        // active again, for instance after a box over it has closed, a later step may take it.
        if (modal != m_last)
            m_last = nullptr;
        // With no step left the time limit no longer applies: a long last action, or a dialog left
        // open after it, is not cut short.
        if (Done()) {
            m_timer.stop();
            return;
        }
        // Acts just when a modal window is open, as that is what would block the test; with none
        // open, the test's own check of Done() reports the unfinished script. qFail records the
        // failure without leaving the function, so the window is still rejected here, and later
        // ticks reject further windows beneath it.
        if (m_clock.elapsed() > m_waitMs && modal) {
            QTest::qFail("A modal window the script waited for did not come", __FILE__, __LINE__);
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
        }
    }

    struct Step {
        Match match;
        Action action;
    };
    // Kept whole after use; m_next alone tells which steps have run.
    std::vector<Step> m_steps;
    // Index of the step waited for. It only grows, and equals the size of m_steps when the script
    // is done.
    size_t m_next = 0;
    // A QPointer, so it clears itself when the window is destroyed. A new window that happens to
    // get the old one's address is then not mistaken for the one already answered.
    QPointer<QWidget> m_last;
    QStringList m_seen;
    QTimer m_timer;
    // Started in the constructor and not restarted between steps.
    QElapsedTimer m_clock;
    int m_waitMs;
};

// Builds a monitor as a server's answer would hold it and appends it to list. status and rep are
// separate: the tests use status 10 for a monitor without a reading, whose sizes show as "--",
// while rep decides between active, warning and error in the banner.
SCA_SpaceMon* Monitor(SCA_SpaceMonList* list, SCA_ULONG id, int enabled, SCA_ULONG status, SCA_ULONG rep,
                      SCA_UINT64 total, SCA_UINT64 free, double percent)
{
    auto* mon = new SCA_SpaceMon("/data");
    mon->SetEnabled(enabled);
    mon->SetStatus(status);
    mon->SetRepStatus(rep);
    mon->SetTotalDiskSpace(total);
    mon->SetFreeDiskSpace(free);
    mon->SetFreeSpacePercent(percent);
    list->AddItemToTail(mon, "/data", id);
    // The id is set twice, as the list item's key above and in the monitor itself, which is where
    // ServerMonitors reads it for the server's own lists.
    mon->SetMonitorId(id);
    return mon;
}

// The texts of one column, top to bottom. Child rows are left out, so on the batch editor's server
// tree it gives the servers without their shares.
QStringList Column(QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// Qt keeps the current row apart from the selection, so both are set. The list needs at least one
// row, and a selection mode that allows several.
void SelectAll(QTreeWidget* list)
{
    list->setCurrentItem(list->topLevelItem(0));
    list->selectAll();
}

// The ids of the server's monitors and whether each is enabled.
QList<QPair<SCA_ULONG, int>> ServerMonitors(SCA_PelimorInterface* client)
{
    // Asks the server, not a dialog, so a test can tell a change that was stored from one merely
    // shown. An empty result means no monitors or a failed request alike.
    QList<QPair<SCA_ULONG, int>> result;
    SCA_SpaceMonList list;
    if (client->GetSpaceMonitorList(&list, 0))
        for (auto& item : list)
            result << qMakePair(item.element->GetMonitorId(), item.element->IsEnabled());
    return result;
}

// Adds a monitor and returns its id, or SCA_NONE when the server refuses it.
SCA_ULONG AddServerMonitor(SCA_PelimorInterface* client, const std::string& path, int enabled)
{
    SCA_SpaceMon mon(path.c_str());
    mon.SetEnabled(enabled);
    if (!client->AddSpaceMonitor(&mon))
        return SCA_NONE;
    // AddSpaceMonitor reports success but no id, so the id is read from the last entry of the
    // server's list. This relies on new monitors being appended and on no other client adding one
    // in between.
    SCA_SpaceMonList list;
    client->GetSpaceMonitorList(&list, 0);
    return list.GetTail() ? list.GetTail()->element->GetMonitorId() : SCA_NONE;
}

// Stores a batch with one host, one share and one command, which makes a single task when it runs;
// ProgressFollowsARunAndFetchesTasksOnlyOnChange counts on "Tasks: 1". The command's label is
// "Photos" whatever id is given, so pass the id of that command.
bool AddBatch(SCA_PelimorInterface* client, const char* name, const std::string& dir, SCA_ULONG commandId)
{
    SCA_BatchCommand batch(name);
    SCA_BatchHost* host = nullptr;
    if (!batch.AddHost("localhost", &host))
        return false;
    host->AddShare(dir.c_str());
    batch.AddCommand(commandId, "Photos");
    return client->AddBatchCommand(name, &batch) != 0;
}

// The names in the server's order and with their raw characters, not in the escaped form the
// dialogs show. Fields that are not objects of their own describe no batch and are skipped.
QStringList BatchNames(SCA_PelimorInterface* client)
{
    QStringList names;
    SCA_ConfigObj* index = nullptr;
    if (client->GetBatchCommandsIndex(&index) && index) {
        for (SCA_Field* f = index->GetHead(); f; f = f->GetNext())
            if (f->IsConfigObj())
                names << static_cast<SCA_ConfigObj*>(f)->GetFieldText("CommandName");
        // The request hands the index over and it is deleted here; the names were copied into
        // QStrings before.
        delete index;
    }
    return names;
}

// Clicks the shown button of that text (or tool tip) in the window, as a
// user does; false when it has none.
bool ClickShownButton(QWidget* window, const QString& text)
{
    // Searches nested children too and takes the first shown match. True means that a button was
    // found and clicked, not that the click had an effect: a disabled button ignores it. If the
    // click opens a modal window, the call returns after that window has closed, so the script
    // answering it must exist already.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && (b->text() == text || b->toolTip() == text)) {
            // The search ends with the click, since the window and its buttons may be gone
            // afterwards.
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
            return true;
        }
    return false;
}

// Answers a message box with Ok.
void PressOk(QWidget* w)
{
    // For a step whose match lets only message boxes with an Ok button through; neither cast nor
    // button is checked.
    qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
}

// The pointer from AddJobA is the entry in the list, not a copy, so enabling it here changes what
// ShowJobs later reads.
SCA_PeriodicJob* Job(SCA_PeriodicJobs* jobs, const char* name, int enabled)
{
    SCA_PeriodicJob* job = nullptr;
    jobs->AddJobA(name, &job);
    job->SetEnabled(enabled);
    return job;
}

} // namespace

// One server, one admin client and the command "Photos" serve nearly all tests; the test that
// kills its server starts its own. What a test stores stays on the server, so a test that compares
// whole lists of monitors, jobs or batches begins by deleting that kind. Dialogs come in three
// setups: without a session to test display alone, with a session to call methods directly, and
// inside a real main window.
class ServerDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void MonitorBanner_data();
    void MonitorBanner();
    void MonitorSizesOfAZeroTotalAreNeverNan();
    void MonitorEnableDisableAndDeleteLoops();
    void MonitorDeleteStopsAtTheFirstFailure();
    void MonitorEnableStopsAtTheFirstFailure();
    void MonitorChartOfAZeroTotalIsEmpty();
    void MonitorChartShowsItsPathEscaped();
    void MonitorPathMustBeFull_data();
    void MonitorPathMustBeFull();
    void RefusalShowsAtOnceOverItsDialog_data();
    void RefusalShowsAtOnceOverItsDialog();

    void BatchBanner_data();
    void BatchBanner();
    void BatchAddWithANameInUseOpensNoEditor();
    void BatchAddMadeInTheEditorListsEachHostOnce();
    void BatchDeleteOfThreeStopsAtTheFailingSecond();
    void BatchSelectionMessages();
    void BatchRefusalShowsAtOnceOverItsDialog_data();
    void BatchRefusalShowsAtOnceOverItsDialog();
    void BatchEditorTakesHostNamesOnly_data();
    void BatchEditorTakesHostNamesOnly();
    void CommandPickersShowDirectionMarksEscaped();
    void ProgressFollowsARunAndFetchesTasksOnlyOnChange();
    void ProgressUpdatesRowsInPlaceWithinASession();
    void ProgressBanner_data();
    void ProgressBanner();
    void ProgressClosesWhenTheBatchIsDeleted();

    void JobBanner_data();
    void JobBanner();
    void JobGoneFromTheServerShowsDeletedAndNA();
    void JobAddWithANameInUseOpensNoEditor();
    void JobWhoseResetFailsIsStoredInactive();
    void EditorTimeOfDay_data();
    void EditorTimeOfDay();
    void EditorTimeControls_data();
    void EditorTimeControls();
    void EditorNeedsACommandAndShowsMissingOnes();

    void ScheduledJobShowsItsNextStart();
    void ReturnAcceptsEachNameDialog_data();
    void ReturnAcceptsEachNameDialog();
    void ReturnOnTheMonitorsDeleteKeepsThem();
    void AddNetworkDriveSaysItAdds();
    void RefusedDriveConnectionSaysWhyInFront();

    void JobMadeInTheEditorRunsItsCommand();

private:
    // A client logged in as a user who may only view reports.
    SCA_PelimorInterface* Looker();
    // A main window logged in to the server, as admin or as the looker.
    std::unique_ptr<SCA_PelimorCln> BatchWindow(const char* confName, bool looker = false);
    // Opens "Manage Batch Search Commands ..." from the window's menu, as a
    // user does, and runs body on the dialog the window filled, while it is
    // open; the dialog is closed afterwards when body left it open.
    void WithBatchCommands(SCA_PelimorCln* window, const std::function<void(SCA_BatchCommandsDlg*)>& body);

    // Declared before m_looker, so that the looker's connection would be destroyed first even
    // without cleanupTestCase.
    std::unique_ptr<Server> m_server;
    // Empty until Looker() is first called.
    std::unique_ptr<SCA_PelimorInterface> m_looker;
    // Borrowed from m_server, so it is valid only as long as that lives. Tests also use it as
    // "another client" that changes things behind an open dialog.
    SCA_PelimorInterface* m_client = nullptr;
    // The id of the command "Photos", which jobs and batches made by the tests run.
    SCA_ULONG m_commandId = SCA_NONE;
    // The directory searched by that command; it also serves as the share of test batches.
    std::string m_tree;
};

void ServerDialogsTest::initTestCase()
{
    // Qt Test runs none of the test functions when a check in here fails, so the tests may take
    // the server, the client and the command for granted.
    m_server = std::make_unique<Server>("dialogs_server");
    QVERIFY2(m_server->Started(), qPrintable(QString::fromStdString(m_server->Output())));
    m_client = m_server->Client();
    QVERIFY(m_client);
    m_tree = SmallTree("photos");
    m_commandId = m_server->AddCommand("Photos", {m_tree});
    QVERIFY(m_commandId != SCA_NONE);
}

// Connections go before the server: the looker logs off first, and m_client is cleared because the
// object it points to belongs to m_server.
void ServerDialogsTest::cleanupTestCase()
{
    m_looker.reset();
    m_client = nullptr;
    m_server.reset();
}

// ---- Disk space monitors.

void ServerDialogsTest::MonitorBanner_data()
{
    // Each row gives the monitors' enabled flags and report states, then the banner's code and
    // text. The rules the rows fix: disabled monitors do not count, 5 is an error and 4 a warning,
    // and the most serious kind present is the one counted. {5, 4} therefore reads "1 Disk Space
    // Monitoring Error" and leaves the warning out, and {4, 1, 4} reads two warnings.
    QTest::addColumn<QList<int>>("enabled");
    QTest::addColumn<QList<int>>("repStatus");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QList<int>{} << QList<int>{} << 7 << "No Active Disk Space Monitors";
    QTest::newRow("one active") << QList<int>{1} << QList<int>{1} << 3 << "1 Active Disk Space Monitor";
    QTest::newRow("two active") << QList<int>{1, 1} << QList<int>{1, 1} << 3 << "2 Active Disk Space Monitors";
    QTest::newRow("only disabled") << QList<int>{0, 0} << QList<int>{10, 10} << 7 << "No Active Disk Space Monitors";
    QTest::newRow("error beats warning") << QList<int>{1, 1} << QList<int>{5, 4} << 5
                                         << "1 Disk Space Monitoring Error";
    QTest::newRow("two warnings") << QList<int>{1, 1, 1} << QList<int>{4, 1, 4} << 4
                                  << "2 Disk Space Monitoring Warnings";
}

void ServerDialogsTest::MonitorBanner()
{
    QFETCH(QList<int>, enabled);
    QFETCH(QList<int>, repStatus);
    QFETCH(int, code);
    QFETCH(QString, text);
    // No session is given, so nothing here asks a server: ShowMonitors alone turns the list into
    // rows and banner.
    SCA_SpaceMonitorsDlg dlg(nullptr, nullptr, nullptr, nullptr, "pelmr", nullptr, "host");
    SCA_SpaceMonList list;
    for (int i = 0; i < enabled.size(); ++i)
        Monitor(&list, i + 1, enabled[i], 1, repStatus[i], 1000, 400, 40.0);
    dlg.ShowMonitors(&list);
    QCOMPARE(dlg.GetList()->topLevelItemCount(), enabled.size());
    QCOMPARE(dlg.GetBanner()->GetStatusCode(), static_cast<SCA_ULONG>(code));
    QCOMPARE(dlg.GetBanner()->GetStatusText(), text);
}

void ServerDialogsTest::MonitorSizesOfAZeroTotalAreNeverNan()
{
    SCA_SpaceMonitorsDlg dlg(nullptr, nullptr, nullptr, nullptr, "pelmr", nullptr, "host");
    SCA_SpaceMonList list;
    // A total of 0 with a percentage that is not a number, as 0 divided by 0 gives. Monitor 2 is
    // disabled, and monitor 3 has status 10, so its sizes must stay hidden although 1000 and 250
    // are set.
    Monitor(&list, 1, 1, 1, 1, 0, 0, std::nan(""));
    Monitor(&list, 2, 0, 1, 1, 1000, 250, 25.0);
    Monitor(&list, 3, 1, 10, 10, 1000, 250, 25.0);
    dlg.ShowMonitors(&list);
    // After a fill: a zero total and a disabled monitor show no percentage,
    // a monitor without a reading no sizes.
    QCOMPARE(Column(dlg.GetList(), 6), (QStringList{"--", "--", "--"}));
    QCOMPARE(dlg.GetList()->topLevelItem(2)->text(3), QString("--"));
    // Counted here by the enabled flag: monitors 1 and 3.
    QCOMPARE(dlg.GetBanner()->GetStatusText(), QString("2 Active Disk Space Monitors"));

    // The timed update: the disabled monitor's percentage shows, the zero
    // total's reads 0, and the active count is the monitors with a reading.
    SCA_ConfigObj status("MonitorsStatus");
    // The same three monitors as a status update brings them. Monitor 3 keeps status 10, no
    // reading, while monitor 2 reports although it is disabled.
    const struct {
        SCA_ULONG id, status;
        SCA_UINT64 total, free;
        double percent;
    } rows[] = {{1, 1, 0, 0, std::nan("")}, {2, 1, 1000, 250, 25.0}, {3, 10, 0, 0, 0.0}};
    for (const auto& r : rows) {
        // The name of each sub-object is the monitor's id as text; the rows must use the ids the
        // list was filled with.
        SCA_ConfigObj* m = status.AddConfigObj(std::to_string(r.id).c_str());
        m->AddField("Status", r.status, 0);
        m->AddField("RepStatus", static_cast<SCA_ULONG>(1), 0);
        m->AddField("RepString", "ok", 0);
        m->AddField("Total", r.total, 0);
        m->AddField("Free", r.free, 0);
        m->AddField("Percent", r.percent, 0);
    }
    dlg.ApplyStatus(&status);
    // The same column by other rules than after the fill: the zero total changes from "--" to "0.0
    // %", and the disabled monitor from "--" to "25.0 %".
    QCOMPARE(Column(dlg.GetList(), 6), (QStringList{"0.0 %", "25.0 %", "--"}));
    for (const QString& text : Column(dlg.GetList(), 6))
        QVERIFY(!text.contains("nan", Qt::CaseInsensitive));
    // The text equals the one after the fill, but the count is made from other monitors: 1 and 2
    // have a reading now, whereas before it was 1 and 3 that were enabled.
    QCOMPARE(dlg.GetBanner()->GetStatusText(), QString("2 Active Disk Space Monitors"));
    QCOMPARE(Column(dlg.GetList(), 2).at(2), QString("ok"));
}

void ServerDialogsTest::MonitorEnableDisableAndDeleteLoops()
{
    // The comparisons below are with whole lists, so monitors left by other tests have to go
    // first.
    QVERIFY(m_client->DeleteAllSpaceMonitors());
    std::string a = (TestDirs().sandbox() / "mon_a").string(), b = (TestDirs().sandbox() / "mon_b").string();
    fs::create_directories(a);
    fs::create_directories(b);
    SCA_ULONG first = AddServerMonitor(m_client, a, 0);
    SCA_ULONG second = AddServerMonitor(m_client, b, 0);
    QVERIFY(first != SCA_NONE && second != SCA_NONE && first != second);

    SCA_ClientSession session(m_client);
    SCA_SpaceMonitorsDlg dlg(nullptr, nullptr, nullptr, nullptr, "pelmr", &session, "host");
    QCOMPARE(dlg.FillDialog(), 1);
    // A timer id other than -1 shows that filling the dialog also started its timed refresh.
    QVERIFY(dlg.GetTimerId() != -1);
    QCOMPARE(Column(dlg.GetList(), 1), (QStringList{QString::fromStdString(a), QString::fromStdString(b)}));

    SelectAll(dlg.GetList());
    dlg.EnableMonitor();
    // Read back from the server: the rows could look right without anything having been sent.
    QCOMPARE(ServerMonitors(m_client), (QList<QPair<SCA_ULONG, int>>{{first, 1}, {second, 1}}));
    QCOMPARE(dlg.GetBanner()->GetStatusText(), QString("2 Active Disk Space Monitors"));

    // Only the selected rows change.
    dlg.GetList()->clearSelection();
    // With the selection cleared, making row 1 current selects that row alone.
    dlg.GetList()->setCurrentItem(dlg.GetList()->topLevelItem(1));
    dlg.DisableMonitor();
    QCOMPARE(ServerMonitors(m_client), (QList<QPair<SCA_ULONG, int>>{{first, 1}, {second, 0}}));

    // No selection: nothing is sent.
    dlg.GetList()->clearSelection();
    // clearSelection leaves the current row as it was, so this also proves that the loop goes by
    // the selection and not by the current row.
    dlg.DisableMonitor();
    QCOMPARE(ServerMonitors(m_client), (QList<QPair<SCA_ULONG, int>>{{first, 1}, {second, 0}}));

    // Works without a selection: the first monitor, still enabled, goes off although no row is
    // marked.
    dlg.DisableAllMonitors();
    QCOMPARE(ServerMonitors(m_client), (QList<QPair<SCA_ULONG, int>>{{first, 0}, {second, 0}}));
    QCOMPARE(dlg.GetBanner()->GetStatusText(), QString("No Active Disk Space Monitors"));

    // Delete asks once; No sends nothing, Yes deletes every selected row.
    SelectAll(dlg.GetList());
    {
        WindowSteps script;
        script.Then(WindowSteps::Titled("Warning"),
                    [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::No)->click(); });
        // Blocks in the question box until the script, whose timer runs in the box's event loop,
        // has clicked No. One entry in Seen then means that two selected rows led to one question.
        dlg.DeleteMonitor();
        QVERIFY(script.Done());
        QCOMPARE(script.Seen(), QStringList{"Are you sure you want to delete selected monitors?"});
    }
    QCOMPARE(ServerMonitors(m_client).size(), 2);
    {
        WindowSteps script;
        script.Then(WindowSteps::Titled("Warning"),
                    [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
        // The same call with Yes. This time the list is refilled as well, so the dialog ends with
        // no rows.
        dlg.DeleteMonitor();
        QVERIFY(script.Done());
        QCOMPARE(script.Seen().size(), 1);
    }
    QVERIFY(ServerMonitors(m_client).isEmpty());
    QCOMPARE(dlg.GetList()->topLevelItemCount(), 0);

    // View on an empty list does nothing (no window opens).
    dlg.ViewMonitor();
}

void ServerDialogsTest::MonitorDeleteStopsAtTheFirstFailure()
{
    QVERIFY(m_client->DeleteAllSpaceMonitors());
    SCA_ULONG ids[3];
    for (int i = 0; i < 3; ++i) {
        std::string dir = (TestDirs().sandbox() / ("del_" + std::to_string(i))).string();
        fs::create_directories(dir);
        // Kept in the order the rows will have, so that ids[1] is the middle row and ids[2] tells
        // below which monitor survived.
        ids[i] = AddServerMonitor(m_client, dir, 0);
    }
    SCA_ClientSession session(m_client);
    SCA_SpaceMonitorsDlg dlg(nullptr, nullptr, nullptr, nullptr, "pelmr", &session, "host");
    QCOMPARE(dlg.FillDialog(), 1);
    // Another client deletes the second one meanwhile.
    QVERIFY(m_client->DeleteSpaceMonitor(ids[1]));
    SelectAll(dlg.GetList());
    Reports reports;
    WindowSteps script;
    script.Then(WindowSteps::Titled("Warning"),
                [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    script.Then(WindowSteps::Titled("Error"), PressOk);
    dlg.DeleteMonitor();
    QVERIFY(script.Done());
    // With the server's reason, in a box too.
    const QString refused = QString("Cannot delete disk space monitor - %1 (")
                                .arg(QString::fromStdString((TestDirs().sandbox() / "del_1").string()));
    QCOMPARE(reports.Starting(refused), 1);
    QVERIFY2(script.Seen().value(1).startsWith(refused), qPrintable(script.Seen().join("\n")));
    // The first went, the third was never asked for, the rows stay.
    QList<QPair<SCA_ULONG, int>> left = ServerMonitors(m_client);
    // How one remains: ids[0] was deleted by the loop, ids[1] by the other client, and the loop
    // ended on the refusal for ids[1] before it came to ids[2]. Had it gone on, nothing would be
    // left.
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().first, ids[2]);
    QCOMPARE(dlg.GetList()->topLevelItemCount(), 3);
}

void ServerDialogsTest::MonitorEnableStopsAtTheFirstFailure()
{
    // A server of its own that goes away with the dialog open.
    Server server("enable_server");
    QVERIFY(server.Started());
    QVERIFY(AddServerMonitor(server.Client(), TestDirs().sandbox().string(), 0) != SCA_NONE);
    AddServerMonitor(server.Client(), TestDirs().root.string(), 0);
    SCA_ClientSession session(server.Client());
    SCA_SpaceMonitorsDlg dlg(nullptr, nullptr, nullptr, nullptr, "pelmr", &session, "host");
    QCOMPARE(dlg.FillDialog(), 1);
    SelectAll(dlg.GetList());
    // After the fill and the selection, so that the first request to fail is the one that enables
    // the first row.
    server.Kill();
    Reports reports;
    WindowSteps script;
    script.Then(WindowSteps::Titled("Error"), PressOk);
    dlg.EnableMonitor();
    QVERIFY(script.Done());
    const QString refused =
        QString("Cannot enable disk space monitor - %1").arg(QString::fromStdString(TestDirs().sandbox().string()));
    // Counted as a whole text: with the connection gone the message carries no reason in brackets,
    // unlike the refused delete above.
    QCOMPARE(reports.Count(refused), 1);
    // Looks for a report about any monitor. One in total means that the loop did not try the
    // second row.
    QCOMPARE(reports.Texts().filter("disk space monitor").size(), 1);
    QCOMPARE(script.Seen(), QStringList{refused});
    QCOMPARE(dlg.GetList()->topLevelItemCount(), 2);
}

void ServerDialogsTest::MonitorChartOfAZeroTotalIsEmpty()
{
    SCA_SpaceMon mon("/srv/empty");
    mon.SetEnabled(1);
    mon.SetStatus(1);
    mon.SetRepStatus(1);
    mon.SetTotalDiskSpace(0);
    mon.SetFreeDiskSpace(0);
    // The dialog keeps a pointer to mon and reads it again at each FillDialog, which is why the
    // new sizes set further down show after a second fill. mon must outlive the dialog.
    SCA_SpaceMonChartDlg dlg(nullptr, nullptr, &mon);
    QCOMPARE(dlg.FillDialog(), 1);
    // Without a total there is no share to work out, so the bar is empty instead of the result of
    // dividing by zero.
    QCOMPARE(dlg.GetBarFraction(), 0.0);
    for (QLabel* label : {dlg.GetUsedLabel(), dlg.GetFreeLabel()}) {
        QVERIFY2(label->text().contains("0.0 %"), qPrintable(label->text()));
        QVERIFY(!label->text().contains("nan", Qt::CaseInsensitive));
    }
    mon.SetTotalDiskSpace(1000);
    mon.SetFreeDiskSpace(250);
    QCOMPARE(dlg.FillDialog(), 1);
    // The used part: (1000 - 250) / 1000 = 0.75, which the label gives as 75.0 %.
    QCOMPARE(dlg.GetBarFraction(), 0.75);
    QVERIFY(dlg.GetUsedLabel()->text().contains("75.0 %"));
}

// A double click on a monitor's row shows its chart, titled and labelled
// with the path in the one shown form.
void ServerDialogsTest::MonitorChartShowsItsPathEscaped()
{
    QVERIFY(m_client->DeleteAllSpaceMonitors());
    // The name holds the three UTF-8 bytes of the mark U+202E, one backslash and the single byte
    // E9, which is not valid UTF-8 there. It goes to the server as raw bytes.
    const std::string watched = (TestDirs().sandbox() / "chart\xe2\x80\xae\\watch\xe9").string();
    fs::create_directories(watched);
    QVERIFY(AddServerMonitor(m_client, watched, 0) != SCA_NONE);
    SCA_ClientSession session(m_client);
    SCA_SpaceMonitorsDlg dlg(nullptr, nullptr, nullptr, nullptr, "pelmr", &session, "host");
    QCOMPARE(dlg.FillDialog(), 1);
    // The mouse events below need a shown list, since a row's place on screen is known only after
    // layout.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidget* list = dlg.GetList();
    QCOMPARE(list->topLevelItemCount(), 1);
    const QString shown = QString::fromStdString(TestDirs().sandbox().string()) + "/chart\\u202e\\\\watch\\xe9";
    QCOMPARE(list->topLevelItem(0)->text(1), shown);
    QString title, label;
    WindowSteps script;
    script.Then([](QWidget* w) { return qobject_cast<SCA_SpaceMonChartDlg*>(w) != nullptr; },
                [&](QWidget* w) {
                    // Title and label are copied while the chart is open, as the window is gone by
                    // the time they are compared.
                    title = w->windowTitle();
                    label = static_cast<SCA_SpaceMonChartDlg*>(w)->GetPathLabel()->text();
                    static_cast<QDialog*>(w)->reject();
                });
    const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // Waits instead of checking once, so it does not matter whether the chart opens within the
    // double click or just after it.
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 20000);
    QCOMPARE(title, shown);
    QCOMPARE(label, shown);
    QVERIFY(m_client->DeleteAllSpaceMonitors());
}

// A refusal of the server inside the periodic jobs and disk space monitors
// dialogs shows at once, in a box over the window the user acted in, while
// that window is open: an editor whose save is refused stays open with
// what was typed, and nothing changes on the server.
void ServerDialogsTest::RefusalShowsAtOnceOverItsDialog_data()
{
    // jobs picks the dialog, periodic jobs or monitors; right is the permission whose name the
    // refusal must give. Editing and deleting a job need different rights, while the three monitor
    // actions share one.
    QTest::addColumn<bool>("jobs");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("what"); // the box's text before the reason
    QTest::addColumn<SCA_ULONG>("right");
    // The stored names in the one shown form.
    const QString path = QString::fromStdString(TestDirs().sandbox().string()) + "/refused\\u202e\\\\watch\\xe9";
    const QString job = "Refused\\u202efdp\\xe9";
    QTest::newRow("job edit") << true << "Edit"
                              << "Cannot update periodic job - " + job << SCA_PERM_EDIT_JOB;
    QTest::newRow("job delete") << true << "Delete"
                                << "Cannot delete periodic job - " + job << SCA_PERM_DELETE_JOBS;
    QTest::newRow("monitor add") << false << "Add"
                                 << "Cannot add disk space monitor - /srv/ty\\xe9ped" << SCA_PERM_SERVER;
    QTest::newRow("monitor edit") << false << "Edit"
                                  << "Cannot update disk space monitor - " + path << SCA_PERM_SERVER;
    QTest::newRow("monitor delete") << false << "Delete"
                                    << "Cannot delete disk space monitor - " + path << SCA_PERM_SERVER;
}

void ServerDialogsTest::RefusalShowsAtOnceOverItsDialog()
{
    QFETCH(bool, jobs);
    QFETCH(QString, button);
    QFETCH(QString, what);
    QFETCH(SCA_ULONG, right);
    // What the server holds before: one job, one monitor.
    QVERIFY(m_client->DeleteAllPeriodicJobs());
    QVERIFY(m_client->DeleteAllSpaceMonitors());
    // A job name and a watched path that read as others unless shown
    // escaped: a direction mark, a backslash, a byte that is not UTF-8.
    const std::string jobName = "Refused\xe2\x80\xae"
                                "fdp\xe9";
    // The name above is written as two literals because a hex escape takes in every hex digit
    // after it: in one literal the f and d of "fdp" would become part of \xae.
    SCA_PeriodicJob stored(jobName.c_str());
    stored.SetEnabled(1);
    // The value 5 is the probe of this test: the editor tries to save 7, and a server that still
    // answers 5 has taken nothing.
    stored.SetTimeValue(5);
    stored.AddCommand(m_commandId);
    QVERIFY(stored.Reset());
    QVERIFY(m_client->AddPeriodicJob(jobName.c_str(), &stored));
    const std::string watched = (TestDirs().sandbox() / "refused\xe2\x80\xae\\watch\xe9").string();
    fs::create_directories(watched);
    QVERIFY(AddServerMonitor(m_client, watched, 1) != SCA_NONE);
    // Reads the stored value through the admin client. It gives -1 when the request fails or the
    // job is gone, so a lost job cannot pass for an unchanged one.
    auto jobValue = [this, &jobName] {
        SCA_PeriodicJobs list;
        SCA_PeriodicJob* job = nullptr;
        return m_client->GetPeriodicJobs(&list) && list.GetJobA(jobName.c_str(), &job) && job ? int(job->GetTimeValue())
                                                                                              : -1;
    };
    QCOMPARE(jobValue(), 5);

    // The dialogs run on the looker's session, so the refusals below come from the server itself
    // and are not simulated.
    SCA_PelimorInterface* looker = Looker();
    QVERIFY(looker);
    SCA_ClientSession session(looker);
    // Held by the base class so that everything after the two branches can be shared; the typed
    // pointers are needed just for the fill and the list.
    std::unique_ptr<QDialog> dlg;
    QTreeWidget* list = nullptr;
    if (jobs) {
        auto* d = new SCA_PeriodicJobsDlg(nullptr, nullptr, &session);
        dlg.reset(d);
        QCOMPARE(d->FillDialog(), 1);
        list = d->GetList();
    } else {
        auto* d = new SCA_SpaceMonitorsDlg(nullptr, nullptr, nullptr, nullptr, "pelmr", &session, "host");
        dlg.reset(d);
        QCOMPARE(d->FillDialog(), 1);
        list = d->GetList();
    }
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QCOMPARE(list->topLevelItemCount(), 1);
    // Selects the only row with the mouse. Edit and Delete act on it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());

    // The box: its text, the window it stands over, and whether that window
    // was open under it.
    QString boxText;
    // Used after the box has closed just to compare addresses. Whether that window was open is
    // read inside the step, while the box stands over it.
    QWidget* boxOver = nullptr;
    bool overOpen = false;
    // The editor, whether it stayed open after the refused Save, and what
    // it then held.
    QPointer<QWidget> editor;
    bool stayed = false;
    QString kept;
    // Edit and Add go through an editor; Delete meets the refusal straight from the list.
    const bool edits = button != "Delete";
    WindowSteps script;
    // Three shapes of script follow: the editor and then the error box; for deleting a monitor its
    // question and then the error box; for deleting a job, which asks nothing, the error box
    // alone.
    if (edits)
        script.Then(
            [](QWidget* w) { return qobject_cast<SCA_PeriodicJobDlg*>(w) || qobject_cast<SCA_SpaceMonDlg*>(w); },
            [&](QWidget* w) {
                editor = w;
                // Later, so that the script answers the refusal's box
                // while Save waits.
                QTimer::singleShot(0, w, [&, w] {
                    // Selecting the old number first makes the typed 7 replace it; otherwise the
                    // digit would be added to what is there.
                    if (auto* job = qobject_cast<SCA_PeriodicJobDlg*>(w)) {
                        job->GetValueBox()->setFocus();
                        job->GetValueBox()->selectAll();
                        QTest::keyClicks(job->GetValueBox(), "7");
                    } else if (auto* mon = qobject_cast<SCA_SpaceMonDlg*>(w)) {
                        // Only a new monitor gets a path typed. For Edit the stored path stays,
                        // and the frequency is the one change.
                        if (button == "Add") {
                            mon->GetPath()->setFocus();
                            QTest::keyClicks(mon->GetPath(), "/srv/ty\\xe9ped");
                        }
                        mon->GetFrequency()->setFocus();
                        mon->GetFrequency()->selectAll();
                        QTest::keyClicks(mon->GetFrequency(), "7");
                    }
                    // Returns after the script has answered the refusal's box, so the next lines
                    // see the editor as the refusal left it.
                    ClickShownButton(w, "Save");
                    stayed = w->isVisible();
                    if (auto* job = qobject_cast<SCA_PeriodicJobDlg*>(w))
                        kept = QString::number(job->GetValueBox()->value());
                    else if (auto* mon = qobject_cast<SCA_SpaceMonDlg*>(w))
                        kept = mon->GetPath()->text() + " " + QString::number(mon->GetFrequency()->value());
                    // An editor that had closed on the refusal is not clicked again; stayed then
                    // fails the test below.
                    if (stayed)
                        ClickShownButton(w, "Cancel");
                });
            });
    else if (!jobs)
        script.Then(WindowSteps::Titled("Warning"),
                    [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    script.Then(WindowSteps::Titled("Error"), [&](QWidget* w) {
        boxText = qobject_cast<QMessageBox*>(w)->text();
        boxOver = w->parentWidget();
        overOpen = boxOver && boxOver->isVisible();
        PressOk(w);
    });
    QVERIFY(ClickShownButton(dlg.get(), button));
    // Done() is true as soon as the box's step starts, while the posted work above still has to
    // finish. The editor pointer clears when the editor is destroyed, so with both conditions met
    // stayed and kept have their final values.
    QTRY_VERIFY_WITH_TIMEOUT(script.Done() && (!edits || !editor), 20000);

    // Built from the name the permission library gives for the right. The bracket stays open,
    // because the server's text may go on after "denied.".
    const QString reason =
        QString(" (Permission to '%1' has been denied.").arg(QString::fromUtf8(SPP_GetUserPermissionName(right)));
    QVERIFY2(boxText.startsWith(what + reason), qPrintable(boxText));
    QVERIFY(overOpen);
    if (edits) {
        QVERIFY(stayed);
        // For example "7" for the job, "/srv/ty\xe9ped 7" for the new monitor, and the stored path
        // in its shown form followed by " 7" for the edited one.
        QCOMPARE(kept, jobs ? QString("7")
                            : (button == "Add" ? "/srv/ty\\xe9ped 7" : SCA_ToShownQString(watched.c_str()) + " 7"));
    } else {
        // With no editor in between, the box has to stand over the list dialog itself.
        QCOMPARE(boxOver, dlg.get());
    }
    // Nothing changed on the server.
    QCOMPARE(jobValue(), 5);
    QList<QPair<SCA_ULONG, int>> monitors = ServerMonitors(m_client);
    QCOMPARE(monitors.size(), 1);
    SCA_SpaceMonList held;
    QVERIFY(m_client->GetSpaceMonitorList(&held, 0));
    // Compared as raw bytes: the path must not have come back to the server in its escaped form.
    QCOMPARE(std::string(held.GetHead()->element->GetPath()), watched);
}

SCA_PelimorInterface* ServerDialogsTest::Looker()
{
    // The user and the connection are made on the first call and shared by later ones until
    // cleanupTestCase, as the same user can't be expected to be added twice.
    if (!m_looker) {
        SCA_ULONG id = SCA_NONE, error = 0, status = 0, userId = 0, permissions = 0;
        if (!m_client->AddUser("looker", "Looker-Pw-1", SCA_PERM_VIEW_REPORTS, &id))
            return nullptr;
        auto client = std::make_unique<SCA_PelimorInterface>();
        // Connecting has to come before logging in, and a login counts only if the call succeeds
        // and its status is 1.
        if (!client->Connect("127.0.0.1", static_cast<SCA_USHORT>(m_server->Port()), 30000, &error) ||
            !client->Login("looker", "Looker-Pw-1", &status, &userId, &permissions) || status != 1)
            return nullptr;
        // Stored only after the login, so m_looker is either empty or ready for use.
        m_looker = std::move(client);
    }
    return m_looker.get();
}

std::unique_ptr<SCA_PelimorCln> ServerDialogsTest::BatchWindow(const char* confName, bool looker)
{
    // The looker's account must exist on the server before a window can log in with it; calling
    // Looker() makes sure of that.
    if (looker && !Looker())
        return nullptr;
    auto window = looker ? StartWindow(confName, m_server->Port(), "Looker-Pw-1", {}, "looker")
                         : StartWindow(confName, m_server->Port());
    if (!window || !WaitConnected(window.get()))
        return nullptr;
    // The window has to be on screen before its menu and dialogs get mouse clicks. A null result
    // stands for a failure at any stage, and the tests check for it.
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

void ServerDialogsTest::WithBatchCommands(SCA_PelimorCln* window,
                                          const std::function<void(SCA_BatchCommandsDlg*)>& body)
{
    bool ran = false;
    // The 60 seconds limit the wait for the dialog and not the work of body: once the step has
    // started, the script counts as done.
    WindowSteps script(60000);
    script.Then(WindowSteps::Is<SCA_BatchCommandsDlg>(), [&](QWidget* w) {
        ran = true;
        // body runs inside this step, with the dialog's event loop waiting beneath it. Scripts
        // that body creates work all the same, since each has its own timer. A check that fails in
        // body leaves just body, so the dialog is still closed below.
        body(qobject_cast<SCA_BatchCommandsDlg*>(w));
        // The menu entry's call returns only when the dialog closes, so a dialog left open by body
        // is closed here.
        if (w->isVisible())
            qobject_cast<QDialog*>(w)->reject();
    });
    QVERIFY(ChooseMenuEntry(window, "Manage Batch Search Commands ..."));
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 60000);
    // Tells a body that ran from a menu entry that opened nothing.
    QVERIFY(ran);
}

// ---- Batch commands.

// A monitor watches a full path or a share: the editor refuses anything
// else with its reason and stays open (the user cancels), and the server
// refuses it too when a client sends it anyway, added or changed.
void ServerDialogsTest::MonitorPathMustBeFull_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");
    QTest::newRow("relative") << "photos/2024" << false;
    QTest::newRow("relative to here") << "./data" << false;
    QTest::newRow("home of a user") << "~/data" << false;
    QTest::newRow("full path") << "/srv/data" << true;
    QTest::newRow("share") << "//nas/photos" << true;
    // Typed as every field shows a stored text: a backslash doubled.
    QTest::newRow("share in backslashes") << "\\\\\\\\nas\\\\photos" << true;
}

void ServerDialogsTest::MonitorPathMustBeFull()
{
    QFETCH(QString, path);
    QFETCH(bool, taken);
    QVERIFY(m_client->DeleteAllSpaceMonitors());
    SCA_ClientSession session(m_client);
    SCA_SpaceMonitorsDlg dlg(nullptr, nullptr, nullptr, nullptr, "pelmr", &session, "host");
    QCOMPARE(dlg.FillDialog(), 1);
    dlg.show();
    bool stayed = false;
    WindowSteps script;
    script.Then(WindowSteps::Is<SCA_SpaceMonDlg>(), [&](QWidget* w) {
        // Later, so that the script answers a refusal's box (its next step)
        // while Save waits.
        QTimer::singleShot(0, w, [&, w] {
            auto* editor = qobject_cast<SCA_SpaceMonDlg*>(w);
            editor->GetPath()->setFocus();
            // Typed in the shown form. The row with backslashes types four, "nas", two, "photos",
            // which stands for a stored \\nas\photos.
            QTest::keyClicks(editor->GetPath(), path);
            ClickShownButton(editor, "Save");
            // After a refusal the editor must still be there; after an accepted path Save has
            // closed it.
            stayed = editor->isVisible();
            if (stayed)
                ClickShownButton(editor, "Cancel");
        });
    });
    // Only a refused path brings a second window, so only then is a second step added; an accepted
    // path would leave it waiting.
    if (!taken)
        script.Then(WindowSteps::Titled("Message"), PressOk);
    QVERIFY(ClickShownButton(&dlg, "Add"));
    QVERIFY(script.Done());
    QCOMPARE(stayed, !taken);
    if (!taken)
        QCOMPARE(script.Seen().value(1), QString("Please, specify the disk or share as a full path on the server "
                                                 "(/srv/data or //server/share)."));
    QCOMPARE(ServerMonitors(m_client).size(), taken ? 1 : 0);
    // The new row shows the path just as it was typed, which also checks that reading the shown
    // form and writing it again give the same text.
    QCOMPARE(Column(dlg.GetList(), 1), taken ? QStringList{path} : QStringList{});
    if (taken)
        return;
    // The server's door: the same path added, or given to a monitor.
    const std::string bytes = SCA_FromShownQString(path);
    // Turns the shown form into the bytes the server would store. This part goes round the editor,
    // to prove that the server applies the rule by itself.
    SCA_SpaceMon sent(bytes.c_str());
    QCOMPARE(m_client->AddSpaceMonitor(&sent), 0);
    QVERIFY(ServerMonitors(m_client).isEmpty());
    const std::string full = (TestDirs().sandbox() / "mon_full").string();
    SCA_ULONG id = AddServerMonitor(m_client, full, 0);
    QVERIFY(id != SCA_NONE);
    // Changing an existing monitor must be refused like adding one; otherwise a full path could be
    // swapped for a relative one later. The path read back below shows that the refused change
    // left nothing behind.
    QCOMPARE(m_client->SetSpaceMonitor(id, &sent), 0);
    SCA_SpaceMon stored;
    QVERIFY(m_client->GetSpaceMonitor(id, 0, &stored));
    QCOMPARE(std::string(stored.GetPath()), full);
}

void ServerDialogsTest::BatchBanner_data()
{
    // shown is the state column: 0 is Failed, 1 Completed, 10 Idle, 11 Running and 22 Completed
    // With Errors, and a code without a name reads "INV". The banner depends on the number of
    // batches alone, so failed ones do not change its code.
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("none") << QList<int>{} << 0 << "No Batch Search Commands Configured" << QStringList{};
    QTest::newRow("one") << QList<int>{10} << 3 << "1 Batch Search Command Configured" << QStringList{"Idle"};
    QTest::newRow("codes") << QList<int>{0, 1, 11, 12, 22, 2} << 3 << "6 Batch Search Commands Configured"
                           << QStringList{"Failed", "Completed", "Running", "INV", "Completed With Errors", "INV"};
}

void ServerDialogsTest::BatchBanner()
{
    QFETCH(QList<int>, statuses);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    SCA_BatchCommandsDlg dlg(nullptr, nullptr, nullptr, nullptr);
    SCA_ConfigObj index("BatchCommandsIndex");
    for (int i = 0; i < statuses.size(); ++i) {
        // The shape of the server's index: one sub-object per batch. The counts are given as text
        // and the status and id as numbers.
        SCA_ConfigObj* c = index.AddConfigObj(std::to_string(i).c_str());
        c->AddField("CommandName", ("Sweep " + std::to_string(i)).c_str(), 0);
        c->AddField("HostCount", "2", 0);
        c->AddField("ShareCount", "5", 0);
        c->AddField("CommandCount", "1", 0);
        c->AddField("ProcessStatus", static_cast<SCA_ULONG>(statuses[i]), 0);
        // Ids start at 40 so that an id cannot pass for a row number; the first row must carry 40
        // in its user data.
        c->AddField("CommandId", static_cast<SCA_ULONG>(40 + i), 0);
    }
    dlg.ShowIndex(&index);
    QCOMPARE(dlg.GetBanner()->GetStatusCode(), static_cast<SCA_ULONG>(code));
    QCOMPARE(dlg.GetBanner()->GetStatusText(), text);
    QCOMPARE(Column(dlg.GetList(), 5), shown);
    if (!statuses.isEmpty()) {
        QCOMPARE(dlg.GetList()->topLevelItem(0)->text(2), QString("2"));
        QCOMPARE(dlg.GetList()->topLevelItem(0)->data(0, Qt::UserRole).toUInt(), 40u);
    }
}

void ServerDialogsTest::BatchAddWithANameInUseOpensNoEditor()
{
    QVERIFY(m_client->DeleteAllBatchCommands());
    QVERIFY(AddBatch(m_client, "Nightly", m_tree, m_commandId));
    auto window = BatchWindow("batch_in_use");
    QVERIFY(window);
    WithBatchCommands(window.get(), [&](SCA_BatchCommandsDlg* dlg) {
        QCOMPARE(Column(dlg->GetList(), 1), QStringList{"Nightly"});
        WindowSteps script;
        // Two windows are expected, the name dialog and the message. An editor opening in place of
        // the message would match no step, and the script would fail when its time is up.
        script.Then(WindowSteps::Is<SCA_EntryDlg>(), WindowSteps::Enter("Nightly"))
            .Then(WindowSteps::Titled("Message"),
                  [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); });
        QVERIFY(ClickShownButton(dlg, "Add"));
        QVERIFY(script.Done());
        QCOMPARE(script.Seen(),
                 (QStringList{"Add Batch Search Command", "The specified batch command name already in use."}));
        QCOMPARE(BatchNames(m_client), QStringList{"Nightly"});

        // Cancel and an empty name do nothing.
        WindowSteps cancel;
        cancel.Then(WindowSteps::Is<SCA_EntryDlg>(), WindowSteps::Reject());
        QVERIFY(ClickShownButton(dlg, "Add"));
        QVERIFY(cancel.Done());
        WindowSteps empty;
        empty.Then(WindowSteps::Is<SCA_EntryDlg>(), WindowSteps::Enter(""));
        QVERIFY(ClickShownButton(dlg, "Add"));
        QVERIFY(empty.Done());
        // One window seen: the empty name led neither to a message nor to an editor.
        QCOMPARE(empty.Seen().size(), 1);
    });
    QCOMPARE(BatchNames(m_client), QStringList{"Nightly"});
}

void ServerDialogsTest::BatchAddMadeInTheEditorListsEachHostOnce()
{
    QVERIFY(m_client->DeleteAllBatchCommands());
    auto window = BatchWindow("batch_hosts");
    QVERIFY(window);
    WithBatchCommands(window.get(), [&](SCA_BatchCommandsDlg* dlg) {
        const QString share = QString::fromStdString(m_tree);
        WindowSteps script;
        // The steps use the editor's methods in place of its dialogs, as the point here is what
        // gets stored and listed.
        script.Then(WindowSteps::Is<SCA_EntryDlg>(), WindowSteps::Enter("Weekly"))
            .Then(WindowSteps::Is<SCA_BatchCommandDlg>(), [share, this](QWidget* w) {
                auto* editor = qobject_cast<SCA_BatchCommandDlg*>(w);
                // One host typed twice, the second time with a share of its own.
                editor->AddShare(editor->AddServer("alpha"), share);
                editor->AddShare(editor->AddServer("alpha"), "docs");
                editor->AddServer("beta");
                // The second "alpha" gave back the existing row, so two hosts remain and its share
                // went to the first one.
                QCOMPARE(editor->GetServerList()->topLevelItemCount(), 2);
                SCA_List<SCA_ULONG>* chosen = editor->GetChosenCommands();
                // The list belongs to the editor. An entry holds the command's id as its element,
                // then its name, then the id again as key.
                chosen->AddItemToTail(m_commandId, "Photos", m_commandId);
                editor->GetProcessMode()->setCurrentIndex(1);
                editor->accept();
            });
        QVERIFY(ClickShownButton(dlg, "Add"));
        QVERIFY(script.Done());
        // The same text twice is right: the name dialog and the editor have the same title.
        QCOMPARE(script.Seen(), (QStringList{"Add Batch Search Command", "Add Batch Search Command"}));
        QCOMPARE(BatchNames(m_client), QStringList{"Weekly"});
        QCOMPARE(Column(dlg->GetList(), 2), QStringList{"2"});
        // Two shares in total: both belong to alpha, and beta has none.
        QCOMPARE(Column(dlg->GetList(), 3), QStringList{"2"});
        QCOMPARE(dlg->GetBanner()->GetStatusText(), QString("1 Batch Search Command Configured"));
    });
    SCA_BatchCommand stored;
    QVERIFY(m_client->GetBatchCommand("Weekly", &stored));
    QCOMPARE(stored.GetHostList()->Count(), 2u);
    QCOMPARE(stored.GetProcessMode(), 1u);
    SCA_BatchHost* alpha = nullptr;
    QVERIFY(stored.GetHost("alpha", &alpha));
    QCOMPARE(alpha->GetShareCount(), 2u);
}

void ServerDialogsTest::BatchDeleteOfThreeStopsAtTheFailingSecond()
{
    QVERIFY(m_client->DeleteAllBatchCommands());
    for (const char* name : {"A", "B", "C"})
        QVERIFY(AddBatch(m_client, name, m_tree, m_commandId));
    auto window = BatchWindow("batch_delete");
    QVERIFY(window);
    WithBatchCommands(window.get(), [&](SCA_BatchCommandsDlg* dlg) {
        QCOMPARE(Column(dlg->GetList(), 1), (QStringList{"A", "B", "C"}));
        // As in the monitors' test, another client removes the middle one while the dialog still
        // lists it.
        QVERIFY(m_client->DeleteBatchCommand("B"));
        SelectAll(dlg->GetList());
        Reports reports;
        // No confirmation: the one window is the refusal, with the reason.
        WindowSteps script;
        script.Then(WindowSteps::Titled("Error"), PressOk);
        QVERIFY(ClickShownButton(dlg, "Delete"));
        QVERIFY(script.Done());
        QCOMPARE(reports.Starting("Cannot delete batch search command - B ("), 1);
        QVERIFY2(script.Seen().value(0).startsWith("Cannot delete batch search command - B ("),
                 qPrintable(script.Seen().join("\n")));
        // A was deleted by the loop, B was already gone and stopped it, and C was not asked for.
        QCOMPARE(BatchNames(m_client), QStringList{"C"});
        // The list is the server's: the deleted first row is gone.
        QCOMPARE(Column(dlg->GetList(), 1), (QStringList{"C"}));

        // Without a failure every selected row goes, then the list is rebuilt.
        // A batch added meanwhile shows once the user has opened C's progress
        // by a double click and closed it again: its close brings the server's
        // list.
        QVERIFY(AddBatch(m_client, "D", m_tree, m_commandId));
        QTreeWidget* list = dlg->GetList();
        WindowSteps progress;
        progress.Then(WindowSteps::Is<SCA_BatchProcessDlg>(), [](QWidget* w) { ClickShownButton(w, "Close"); });
        // Taken before the clicks, since closing the progress dialog rebuilds the rows.
        const QPoint c = list->visualItemRect(list->topLevelItem(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, c);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, c);
        QVERIFY(progress.Done());
        QCOMPARE(Column(dlg->GetList(), 1), (QStringList{"C", "D"}));
        SelectAll(dlg->GetList());
        // No script is needed: deleting batches asks no question, and without a failure no box
        // opens.
        QVERIFY(ClickShownButton(dlg, "Delete"));
        QVERIFY(BatchNames(m_client).isEmpty());
        QCOMPARE(dlg->GetList()->topLevelItemCount(), 0);
        QCOMPARE(dlg->GetBanner()->GetStatusCode(), 0u);
    });
}

// A refusal of the server inside the batch commands dialog shows at once,
// in a box over the window the user acted in, while that window is open:
// the editor whose save is refused stays open with what was typed, the box
// names the batch in its shown form, and nothing changes on the server.
void ServerDialogsTest::BatchRefusalShowsAtOnceOverItsDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("what"); // the box's text before the reason
    // A direction mark in the stored name: shown escaped, the reason after
    // it is not turned round.
    const QString shown = SCA_ToShownQString("Night\u202Ely");
    QTest::newRow("add") << "Add"
                         << "Cannot add batch search command - Typed";
    QTest::newRow("edit") << "Edit"
                          << "Cannot update batch search command - " + shown;
    QTest::newRow("delete") << "Delete"
                            << "Cannot delete batch search command - " + shown;
}

void ServerDialogsTest::BatchRefusalShowsAtOnceOverItsDialog()
{
    QFETCH(QString, button);
    QFETCH(QString, what);
    const char* stored = "Night\u202Ely";
    // Guards the test itself: an expected text holding the raw mark would accept the very output
    // this test rules out.
    QVERIFY(!what.contains(QChar(0x202E)));
    QVERIFY(m_client->DeleteAllBatchCommands());
    QVERIFY(AddBatch(m_client, stored, m_tree, m_commandId));
    // The process mode is the probe here: 0 as stored, 1 as the editor tries to save, and -1 when
    // the batch cannot be read.
    auto storedMode = [&] {
        SCA_BatchCommand batch;
        return m_client->GetBatchCommand(stored, &batch) ? int(batch.GetProcessMode()) : -1;
    };
    QCOMPARE(storedMode(), 0);

    auto window = BatchWindow("batch_refusal", true);
    QVERIFY(window);
    WithBatchCommands(window.get(), [&](SCA_BatchCommandsDlg* dlg) {
        QTreeWidget* list = dlg->GetList();
        // The looker may see the batches; it is changing them that the server refuses.
        QCOMPARE(Column(list, 1), QStringList{SCA_ToShownQString(stored)});
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());

        QString boxText;
        QWidget* boxOver = nullptr;
        bool overOpen = false;
        QPointer<QWidget> editor;
        bool stayed = false;
        int kept = -1;
        const bool edits = button != "Delete";
        WindowSteps script;
        // Adding asks for a name first, which puts one more step before the editor.
        if (button == "Add")
            script.Then(WindowSteps::Is<SCA_EntryDlg>(), WindowSteps::Enter("Typed"));
        if (edits)
            script.Then(WindowSteps::Is<SCA_BatchCommandDlg>(), [&](QWidget* w) {
                editor = w;
                // Later, so that the script answers the refusal's box while Save
                // waits.
                QTimer::singleShot(0, w, [&, w] {
                    auto* batch = qobject_cast<SCA_BatchCommandDlg*>(w);
                    // A new batch starts empty, so it gets a host with a share and a command
                    // before Save. An edited one has them already.
                    if (button == "Add") {
                        batch->AddShare(batch->AddServer("localhost"), QString::fromStdString(m_tree));
                        batch->GetChosenCommands()->AddItemToTail(m_commandId, "Photos", m_commandId);
                    }
                    batch->GetProcessMode()->setFocus();
                    // A key press moves the mode from the first entry to the second, so kept must
                    // be 1 if the refused editor still holds the user's choice.
                    QTest::keyClick(batch->GetProcessMode(), Qt::Key_Down);
                    ClickShownButton(w, "Save");
                    stayed = w->isVisible();
                    kept = batch->GetProcessMode()->currentIndex();
                    if (stayed)
                        ClickShownButton(w, "Cancel");
                });
            });
        script.Then(WindowSteps::Titled("Error"), [&](QWidget* w) {
            boxText = qobject_cast<QMessageBox*>(w)->text();
            boxOver = w->parentWidget();
            overOpen = boxOver && boxOver->isVisible();
            PressOk(w);
        });
        QVERIFY(ClickShownButton(dlg, button));
        // Waits for the box's step and for the editor to be destroyed; after that the values set
        // by the posted work no longer change.
        QTRY_VERIFY_WITH_TIMEOUT(script.Done() && (!edits || !editor), 20000);

        // The three actions are refused for the same right, so no column of the table is needed
        // for it.
        const QString reason = QString(" (Permission to '%1' has been denied.")
                                   .arg(QString::fromUtf8(SPP_GetUserPermissionName(SCA_PERM_RUN)));
        QVERIFY2(boxText.startsWith(what + reason), qPrintable(boxText));
        QVERIFY(overOpen);
        if (edits) {
            QVERIFY(stayed);
            QCOMPARE(kept, 1);
        } else {
            QCOMPARE(boxOver, dlg);
        }
        // Nothing changed on the server; the list still shows the batch.
        QCOMPARE(BatchNames(m_client), QStringList{QString::fromUtf8(stored)});
        QCOMPARE(storedMode(), 0);
        QCOMPARE(Column(list, 1), QStringList{SCA_ToShownQString(stored)});
    });
}

void ServerDialogsTest::BatchSelectionMessages()
{
    QVERIFY(m_client->DeleteAllBatchCommands());
    QVERIFY(AddBatch(m_client, "Nightly", m_tree, m_commandId));
    auto window = BatchWindow("batch_selection");
    QVERIFY(window);
    WithBatchCommands(window.get(), [&](SCA_BatchCommandsDlg* dlg) {
        QCOMPARE(Column(dlg->GetList(), 1), QStringList{"Nightly"});
        // Removes any selection made when the list was filled; both buttons must then explain
        // themselves instead of acting on some row.
        dlg->GetList()->clearSelection();
        for (const QString& button : {QString("Edit"), QString("Delete")}) {
            WindowSteps script;
            script.Then(WindowSteps::Titled("Message"),
                        [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); });
            QVERIFY(ClickShownButton(dlg, button));
            QVERIFY(script.Done());
            // The message repeats the button's word, for example "Select a batch command to
            // edit.".
            QCOMPARE(script.Seen().value(0), "Select a batch command to " + button.toLower() + ".");
        }
    });
    QCOMPARE(BatchNames(m_client), QStringList{"Nightly"});
    SCA_ClientSession session(m_client);
    SCA_BatchCommandsDlg dlg(nullptr, nullptr, nullptr, &session);
    // The caller owns the menu. Declared after dlg, it is destroyed before it, so the dialog
    // cannot delete it a second time.
    std::unique_ptr<QMenu> menu(dlg.BuildContextMenu());
    QStringList entries;
    // Separators have no text of interest, so only real entries are compared, in their order.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            entries << a->text();
    QCOMPARE(entries, (QStringList{"Edit Batch Command ...", "Delete Batch Command", "Delete All Batch Commands"}));
}

// "Add Server ..." in the batch editor takes a host name or an address and
// refuses with its reason any other text, which a task could only fail to
// reach; the editor stays as it was.
void ServerDialogsTest::BatchEditorTakesHostNamesOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a slash and a blank") << "bad host/with slash" << false;
    QTest::newRow("a blank") << "bad host" << false;
    QTest::newRow("a backslash") << "nas\\docs" << false;
    QTest::newRow("a leading dash") << "-nas" << false;
    QTest::newRow("an empty label") << "nas..example" << false;
    // The invisible characters in this and the next rows are put in by number, so that the source
    // shows which one is meant. Each is refused although a user would see an ordinary name.
    QTest::newRow("a direction mark") << QString("nas%1exe").arg(QChar(0x202E)) << false;
    QTest::newRow("a soft hyphen") << QString("nas%1docs").arg(QChar(0x00AD)) << false;
    QTest::newRow("a variation selector") << QString("nas%1docs").arg(QChar(0xFE0F)) << false;
    QTest::newRow("a zero width space") << QString("nas%1docs").arg(QChar(0x200B)) << false;
    QTest::newRow("a byte order mark") << QString("nas%1docs").arg(QChar(0xFEFF)) << false;
    QTest::newRow("a name") << "nas-01.example.org" << true;
    QTest::newRow("a fully qualified name") << "nas.example.org." << true;
    QTest::newRow("an IPv4 address") << "192.168.1.20" << true;
    QTest::newRow("an IPv6 address") << "fe80::1" << true;
    QTest::newRow("letters beyond ASCII") << QString::fromUtf8("b\xc3\xbcro-nas") << true;
}

void ServerDialogsTest::BatchEditorTakesHostNamesOnly()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QVERIFY(m_client->DeleteAllBatchCommands());
    auto window = BatchWindow("batch_host_names");
    QVERIFY(window);
    WithBatchCommands(window.get(), [&](SCA_BatchCommandsDlg* dlg) {
        QStringList servers;
        WindowSteps script;
        // The order of windows: the batch's name dialog, its editor, the "Add Server" dialog, and
        // for refused names a message. The message is thus index 3 in Seen.
        script.Then(WindowSteps::Is<SCA_EntryDlg>(), WindowSteps::Enter("Hosts"))
            .Then(WindowSteps::Is<SCA_BatchCommandDlg>(),
                  [&](QWidget* w) {
                      // Later, so that the script answers the name dialog and a
                      // refusal's box (its next steps) while the click waits.
                      QTimer::singleShot(0, w, [&, w] {
                          auto* editor = qobject_cast<SCA_BatchCommandDlg*>(w);
                          // Blocks until the server dialog, and the message if there is one, has
                          // been answered. The server list read next is therefore the outcome.
                          ClickShownButton(editor, "Add Server ...");
                          servers = Column(editor->GetServerList(), 0);
                          ClickShownButton(editor, "Cancel");
                      });
                  })
            .Then(WindowSteps::Titled("Add Server"), [&](QWidget* w) {
                auto* entry = qobject_cast<SCA_EntryDlg*>(w);
                entry->GetEdit(0)->setFocus();
                // Pasted: a direction mark is no key a keyboard types.
                QGuiApplication::clipboard()->setText(typed);
                QTest::keyClick(entry->GetEdit(0), Qt::Key_V, Qt::ControlModifier);
                // Return, not accept(), so the text goes through the same check as a user's entry.
                QTest::keyClick(entry->GetEdit(0), Qt::Key_Return);
            });
        if (!taken)
            script.Then(WindowSteps::Titled("Message"), PressOk);
        QVERIFY(ClickShownButton(dlg, "Add"));
        QVERIFY(script.Done());
        QCOMPARE(servers, taken ? QStringList{typed} : QStringList{});
        if (!taken)
            QCOMPARE(script.Seen().value(3), QString("The specified server name is not a host name.\n"
                                                     "Enter a host name or an IP address."));
    });
    // The editor was cancelled for accepted names too, so no batch may have been stored.
    QVERIFY(BatchNames(m_client).isEmpty());
}

// A command whose name holds a direction mark is listed with the mark's
// escape by both command pickers (the periodic job's and the batch
// editor's), and the picked row still stands for that command: the job and
// the batch get its id and true name.
void ServerDialogsTest::CommandPickersShowDirectionMarksEscaped()
{
    // Drawn with the mark in force, the name's end is turned round and reads like "exe.jpg",
    // though it really ends in ".exe".
    const std::string name = "Photos\u202Egpj.exe";
    const QString shown = "Photos\\u202egpj.exe";
    SCA_ULONG id = m_server->AddCommand(name, {m_tree});
    QVERIFY(id != SCA_NONE);
    // Removes the extra command on every way out, including a failed check that returns early, so
    // the later tests do not meet it.
    auto cleanUp = qScopeGuard([&] { m_client->DeleteCommand(id); });
    SPP_Config config;
    // user points to config, so config is declared first and outlives it.
    SCA_DupConfigUser user(&config, nullptr);
    QVERIFY(m_client->GetUserConfig(&config, &user));
    // Finds the row by its escaped name and clicks it. The name is in column 1 of one picker and
    // in column 0 of the other, hence the parameter. A name that is not found gives index -1 and
    // so no row, and the check then prints the texts the list has.
    auto pick = [&](QTreeWidget* list, int column) {
        QStringList texts = Column(list, column);
        QTreeWidgetItem* row = list->topLevelItem(static_cast<int>(texts.indexOf(shown)));
        QVERIFY2(row, qPrintable(texts.join(";")));
        // Checked over the whole column: no row may let a raw mark through.
        QVERIFY(!texts.join(";").contains(QChar(0x202E)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(row).center());
    };

    SCA_PeriodicJob job("Marks");
    SCA_PeriodicJobDlg jobEditor(nullptr, &user, &job, "Marks");
    jobEditor.FillDialog();
    jobEditor.show();
    {
        WindowSteps script;
        script.Then(WindowSteps::Is<SCA_CommandSelectDlg>(), [&](QWidget* w) {
            auto* picker = qobject_cast<SCA_CommandSelectDlg*>(w);
            pick(picker->GetCommandList(), 1);
            ClickShownButton(picker, "Select");
        });
        QVERIFY(ClickShownButton(&jobEditor, "Add Command"));
        QVERIFY(script.Done());
    }
    QCOMPARE(Column(jobEditor.GetCommandsView(), 1), QStringList{shown});
    // The editor works on the job it was given, so the picked command is in it at once, without
    // Save.
    QCOMPARE(job.GetScheduledCommands()->Count(), 1u);
    QCOMPARE(job.GetScheduledCommands()->GetHead()->element, id);

    SCA_List<SCA_ULONG> commands;
    QVERIFY(m_client->GetCommandInfoList(&commands));
    SCA_BatchCommand batch("Marks");
    SCA_BatchCommandDlg batchEditor(nullptr, nullptr, nullptr, &commands, &batch, "Edit Batch Search Command", nullptr);
    QCOMPARE(batchEditor.FillDialog(), 1);
    batchEditor.show();
    {
        WindowSteps script;
        script.Then(WindowSteps::Is<SCA_SelectCommandDlg>(), [&](QWidget* w) {
            auto* picker = qobject_cast<SCA_SelectCommandDlg*>(w);
            QTreeWidget* list = picker->findChild<QTreeWidget*>();
            pick(list, 0);
            QTreeWidgetItem* row = list->currentItem();
            // This picker wants the row double clicked before Ok; a single click just makes it
            // current.
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(row).center());
            ClickShownButton(picker, "Ok");
        });
        QVERIFY(ClickShownButton(&batchEditor, "Select ..."));
        QVERIFY(script.Done());
    }
    QCOMPARE(Column(batchEditor.GetCommandView(), 0), QStringList{shown});
    SCA_List<SCA_ULONG>* chosen = batchEditor.GetChosenCommands();
    QCOMPARE(chosen->Count(), 1u);
    QCOMPARE(chosen->GetHead()->element, id);
    // The view shows the escape, but the entry that will be stored keeps the true name with its
    // mark.
    QCOMPARE(std::string(chosen->GetHead()->name), name);
}

void ServerDialogsTest::ProgressFollowsARunAndFetchesTasksOnlyOnChange()
{
    QVERIFY(m_client->DeleteAllBatchCommands());
    QVERIFY(AddBatch(m_client, "Run", m_tree, m_commandId));
    SCA_ClientSession session(m_client);
    SCA_BatchProcessDlg dlg(nullptr, nullptr, nullptr, &session, "Run");
    QCOMPARE(dlg.windowTitle(), QString("Run"));
    QCOMPARE(dlg.FillDialog(), 1);
    QVERIFY(dlg.GetTimerId() != -1);
    QCOMPARE(dlg.GetBanner()->GetStatusText(), QString("Press the 'Start' Button to Start Batch Command"));
    QCOMPARE(dlg.GetBanner()->GetStatusCode(), 7u);
    QVERIFY(dlg.GetStartButton()->isEnabled());
    QVERIFY(!dlg.GetStopButton()->isEnabled());
    // The one fetch is the fill's. The counter is how this test sees whether a poll asked for the
    // tasks again.
    QCOMPARE(dlg.GetTaskFetches(), 1u);
    // Nothing changed on the server: polls fetch no tasks.
    QCOMPARE(dlg.UpdateStatus(), 1);
    QCOMPARE(dlg.UpdateStatus(), 1);
    QCOMPARE(dlg.GetTaskFetches(), 1u);

    dlg.show();
    // Start is disabled by the call itself, without waiting for the next poll, so that a second
    // press cannot follow at once.
    dlg.StartProcess();
    QVERIFY(!dlg.GetStartButton()->isEnabled());
    // The wait runs the event loop, and in it the dialog's own timer, which fetches the state; the
    // test does not poll by hand here.
    QTRY_COMPARE_WITH_TIMEOUT(dlg.GetBanner()->GetStatusText(), QString("Batch Command Successfully Completed"), 60000);
    QCOMPARE(dlg.GetBanner()->GetStatusCode(), 1u);
    // Waited for separately, since the rows may be brought up to date after the banner.
    QTRY_COMPARE_WITH_TIMEOUT(Column(dlg.GetList(), 4), QStringList{"Completed"}, 10000);
    QCOMPARE(Column(dlg.GetList(), 1), QStringList{"localhost"});
    QCOMPARE(Column(dlg.GetList(), 2), QStringList{"Photos"});
    QCOMPARE(Column(dlg.GetList(), 3), QStringList{"1"});
    QCOMPARE(dlg.GetTasksLabel()->text(), QString("Tasks: 1"));
    QCOMPARE(dlg.GetReadyLabel()->text(), QString("Ready: 1"));
    QCOMPARE(dlg.GetErrorsLabel()->text(), QString("Errors: 0"));
    QVERIFY(dlg.GetStartButton()->isEnabled());
    QVERIFY(!dlg.GetStopButton()->isEnabled());

    // A second run is a new session: its rows replace the old ones.
    // A mark on the old row: a rebuilt list has none (a new row may reuse
    // the old one's address).
    dlg.GetList()->topLevelItem(0)->setData(2, Qt::UserRole + 1, "old");
    // Taken before the second start. Banner and rows still read "Completed" from the first run, so
    // they alone could not show that the second has finished; the wait below also asks for a fetch
    // later than this one.
    SCA_ULONG fetches = dlg.GetTaskFetches();
    dlg.StartProcess();
    QTRY_VERIFY_WITH_TIMEOUT(dlg.GetTaskFetches() > fetches && dlg.GetBanner()->GetStatusCode() == 1 &&
                                 Column(dlg.GetList(), 4) == QStringList{"Completed"},
                             60000);
    // The mark is gone, so the row was built anew for the new session.
    QVERIFY(!dlg.GetList()->topLevelItem(0)->data(2, Qt::UserRole + 1).isValid());
    dlg.hide();
}

void ServerDialogsTest::ProgressUpdatesRowsInPlaceWithinASession()
{
    SCA_BatchProcessDlg dlg(nullptr, nullptr, nullptr, nullptr, "Fixture");
    SCA_BatchTaskList tasks;
    const SCA_ULONG states[] = {14, 11, 10};
    for (SCA_ULONG i = 0; i < 3; ++i) {
        auto* task = new SCA_BatchTask;
        // The ids run from 7 to 9, away from the row numbers, so rows matched by position instead
        // of id would show.
        task->SetBatchTaskId(i + 7);
        task->SetProcessStatus(states[i]);
        task->SetHostName(("host" + std::to_string(i)).c_str());
        task->SetParentCommandName("Photos");
        tasks.AddItemToTail(task, i + 7);
    }
    dlg.ShowTasks(&tasks);
    QCOMPARE(Column(dlg.GetList(), 4), (QStringList{"Pending", "Running", "Idle"}));
    // Kept to compare addresses: an update within a session must leave the row object in place.
    QTreeWidgetItem* first = dlg.GetList()->topLevelItem(0);

    // A state change keeps the rows; an unknown state shows "INV"; a task
    // missing from the answer keeps its row as it was.
    SCA_BatchTaskList changed;
    // New states for tasks 7 and 8 alone. Task 9 is left out, and these new tasks carry no host
    // name either.
    const SCA_ULONG next[] = {1, 12};
    for (SCA_ULONG i = 0; i < 2; ++i) {
        auto* task = new SCA_BatchTask;
        task->SetBatchTaskId(i + 7);
        task->SetProcessStatus(next[i]);
        changed.AddItemToTail(task, i + 7);
    }
    dlg.ApplyTasks(&changed);
    QCOMPARE(dlg.GetList()->topLevelItem(0), first);
    QCOMPARE(Column(dlg.GetList(), 4), (QStringList{"Completed", "INV", "Idle"}));
    // The hosts are still there although the update had none, so just the state was written.
    QCOMPARE(Column(dlg.GetList(), 1), (QStringList{"host0", "host1", "host2"}));
    // The raw state is kept in the row's data even when its text is "INV".
    QCOMPARE(dlg.GetList()->topLevelItem(1)->data(1, Qt::UserRole).toUInt(), 12u);
}

void ServerDialogsTest::ProgressBanner_data()
{
    // start tells whether the Start button is enabled. Of these states only 11, running, disables
    // it; even a pending batch leaves it on. A status outside the table gives kind 7 and "Invalid
    // Process Status".
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("start");
    QTest::newRow("failed") << 0 << 5 << "Batch Command Failed" << true;
    QTest::newRow("completed") << 1 << 1 << "Batch Command Successfully Completed" << true;
    QTest::newRow("running") << 11 << 4 << "Please Wait, Batch Command is Running ..." << false;
    QTest::newRow("pending") << 14 << 0 << "Please Wait, Batch Command is Pending ..." << true;
    QTest::newRow("canceled") << 17 << 4 << "Batch Command Canceled" << true;
    QTest::newRow("with errors") << 22 << 4 << "Batch Command Completed With Errors" << true;
    QTest::newRow("aborted") << 24 << 5 << "Batch Command Aborted" << true;
    QTest::newRow("unlisted") << 2 << 7 << "Invalid Process Status" << true;
}

void ServerDialogsTest::ProgressBanner()
{
    QFETCH(int, status);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, start);
    SCA_BatchProcessDlg dlg(nullptr, nullptr, nullptr, nullptr, "Fixture");
    // Called without a session: the state and the counts are given directly. The last argument is
    // the number of errors checked below.
    dlg.ShowStatus(status, 4, 3, 1);
    QCOMPARE(dlg.GetBanner()->GetStatusCode(), static_cast<SCA_ULONG>(kind));
    QCOMPARE(dlg.GetBanner()->GetStatusText(), text);
    QCOMPARE(dlg.GetStartButton()->isEnabled(), start);
    // Stop is the exact opposite of Start in each of these states.
    QCOMPARE(dlg.GetStopButton()->isEnabled(), !start);
    QCOMPARE(dlg.GetErrorsLabel()->text(), QString("Errors: 1"));
}

void ServerDialogsTest::ProgressClosesWhenTheBatchIsDeleted()
{
    QVERIFY(m_client->DeleteAllBatchCommands());
    QVERIFY(AddBatch(m_client, "Gone", m_tree, m_commandId));
    SCA_ClientSession session(m_client);
    SCA_BatchProcessDlg dlg(nullptr, nullptr, nullptr, &session, "Gone");
    QCOMPARE(dlg.FillDialog(), 1);
    dlg.show();
    // Deleted behind the open dialog, which learns of it at its next poll.
    QVERIFY(m_client->DeleteBatchCommand("Gone"));
    Reports reports;
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 10000);
    QCOMPARE(dlg.result(), static_cast<int>(QDialog::Rejected));
    // One report: the dialog closes on the first poll that fails, and does not go on asking.
    QCOMPARE(reports.Count("SCA_BatchProcessDlg::UpdateStatus: Cannot get batch command status."), 1);
}

// ---- Periodic jobs.

void ServerDialogsTest::JobBanner_data()
{
    // Kind 3 goes with no active job and 4 with at least one. Disabled jobs are listed but not
    // counted, so {0, 1, 0} reads "1 Active Periodic Job".
    QTest::addColumn<QList<int>>("enabled");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QList<int>{} << 3 << "No Active Periodic Jobs";
    QTest::newRow("all disabled") << QList<int>{0, 0} << 3 << "No Active Periodic Jobs";
    QTest::newRow("one of three") << QList<int>{0, 1, 0} << 4 << "1 Active Periodic Job";
    QTest::newRow("two") << QList<int>{1, 0, 1} << 4 << "2 Active Periodic Jobs";
}

void ServerDialogsTest::JobBanner()
{
    QFETCH(QList<int>, enabled);
    QFETCH(int, kind);
    QFETCH(QString, text);
    SCA_PeriodicJobsDlg dlg(nullptr, nullptr, nullptr);
    // Before ShowJobs the banner has a text of its own; an empty list shown afterwards reads "No
    // Active Periodic Jobs" instead.
    QCOMPARE(dlg.GetBanner()->GetStatusText(), QString("No Periodic Jobs Configured"));
    SCA_PeriodicJobs jobs;
    for (int i = 0; i < enabled.size(); ++i)
        Job(&jobs, ("job" + std::to_string(i)).c_str(), enabled[i]);
    dlg.ShowJobs(&jobs);
    QCOMPARE(dlg.GetBanner()->GetStatusCode(), static_cast<SCA_ULONG>(kind));
    QCOMPARE(dlg.GetBanner()->GetStatusText(), text);
    // Active jobs are the normal state: drawn as done, not as a warning.
    QCOMPARE(dlg.GetBanner()->GetStatusLook(), kind == 4 ? 1u : 3u);
    QStringList states;
    for (int e : enabled)
        states << (e ? "Active" : "Inactive");
    QCOMPARE(Column(dlg.GetList(), 2), states);
}

void ServerDialogsTest::JobGoneFromTheServerShowsDeletedAndNA()
{
    QVERIFY(m_client->DeleteAllPeriodicJobs());
    for (const char* name : {"keep", "gone"}) {
        SCA_PeriodicJob job(name);
        job.SetEnabled(1);
        job.AddCommand(m_commandId);
        // Called once the job's settings are complete; it returns false for a schedule it cannot
        // use, as JobWhoseResetFailsIsStoredInactive relies on.
        QVERIFY(job.Reset());
        QVERIFY(m_client->AddPeriodicJob(name, &job));
    }
    SCA_ClientSession session(m_client);
    SCA_PeriodicJobsDlg dlg(nullptr, nullptr, &session);
    QCOMPARE(dlg.FillDialog(), 1);
    QCOMPARE(dlg.GetBanner()->GetStatusText(), QString("2 Active Periodic Jobs"));
    // A job is deleted by its id, which AddPeriodicJob does not return, so the job is looked up by
    // name first.
    SCA_PeriodicJobs jobs;
    QVERIFY(m_client->GetPeriodicJobs(&jobs));
    SCA_PeriodicJob* gone = nullptr;
    QVERIFY(jobs.GetJobA("gone", &gone));
    QVERIFY(m_client->DeletePeriodicJob(gone->GetJobId()));
    // The timer brings it within a second or two.
    QTRY_COMPARE_WITH_TIMEOUT(Column(dlg.GetList(), 2), (QStringList{"Active", "Deleted"}), 10000);
    QCOMPARE(Column(dlg.GetList(), 3).at(1), QString("NA"));
    // The row of the deleted job keeps its place and name; only a refill takes it away. The banner
    // has already stopped counting it.
    QCOMPARE(Column(dlg.GetList(), 1), (QStringList{"keep", "gone"}));
    QCOMPARE(dlg.GetBanner()->GetStatusText(), QString("1 Active Periodic Job"));

    // A delete made here refills; no confirmation is asked.
    dlg.GetList()->setCurrentItem(dlg.GetList()->topLevelItem(0));
    // Stands ready to reject a modal window, so that an unexpected question would show in
    // Answered() and not block the test.
    gui_test::ModalAnswer none(gui_test::ModalAnswer::Reject(), 200);
    dlg.DeleteJob();
    QVERIFY(!none.Answered());
    // Both rows are gone: "keep" by the delete, and "gone" because the refill takes the server's
    // list.
    QCOMPARE(dlg.GetList()->topLevelItemCount(), 0);
    QCOMPARE(dlg.GetBanner()->GetStatusText(), QString("No Active Periodic Jobs"));
}

void ServerDialogsTest::JobAddWithANameInUseOpensNoEditor()
{
    QVERIFY(m_client->DeleteAllPeriodicJobs());
    SCA_PeriodicJob job("Nightly");
    job.AddCommand(m_commandId);
    QVERIFY(m_client->AddPeriodicJob("Nightly", &job));
    SCA_ClientSession session(m_client);
    SCA_PeriodicJobsDlg dlg(nullptr, nullptr, &session);
    QCOMPARE(dlg.FillDialog(), 1);
    WindowSteps script;
    script.Then(WindowSteps::Is<SCA_EntryDlg>(), WindowSteps::Enter("Nightly"))
        .Then(WindowSteps::Titled("Message"),
              [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); });
    dlg.AddJob();
    QVERIFY(script.Done());
    // Two windows, the name dialog and the message: the name was refused before any editor opened.
    QCOMPARE(script.Seen(), (QStringList{"Add Periodic Job", "The specified periodic name already exists."}));
    QCOMPARE(dlg.GetList()->topLevelItemCount(), 1);
}

void ServerDialogsTest::JobWhoseResetFailsIsStoredInactive()
{
    QVERIFY(m_client->DeleteAllPeriodicJobs());
    SCA_PeriodicJob job("Broken");
    job.SetEnabled(1);
    job.AddCommand(m_commandId);
    // Stored as enabled, so that "Inactive" at the end must come from the edit.
    QVERIFY(m_client->AddPeriodicJob("Broken", &job));
    SCA_ClientSession session(m_client);
    SCA_PeriodicJobsDlg dlg(nullptr, nullptr, &session);
    QCOMPARE(dlg.FillDialog(), 1);
    dlg.GetList()->setCurrentItem(dlg.GetList()->topLevelItem(0));
    WindowSteps script;
    script.Then(WindowSteps::Is<SCA_PeriodicJobDlg>(), [](QWidget* w) {
        auto* editor = qobject_cast<SCA_PeriodicJobDlg*>(w);
        // Enabled in the editor, but a schedule without units.
        editor->GetEnableBox()->setChecked(true);
        // Index -1 leaves the combo without a choice. The job then has no valid unit, Reset fails,
        // and the job is stored switched off although its box is checked.
        editor->GetUnitsCombo()->setCurrentIndex(-1);
        editor->GetSaveButton()->click();
    });
    dlg.EditJob();
    QVERIFY(script.Done());
    QCOMPARE(Column(dlg.GetList(), 2), QStringList{"Inactive"});
    SCA_PeriodicJobs jobs;
    QVERIFY(m_client->GetPeriodicJobs(&jobs));
    // The server has it as inactive too, so the row does not just say so.
    QCOMPARE(jobs.GetHead()->element->IsEnabled(), 0);

    // PrepareJob alone: a sound schedule stays enabled.
    SCA_PeriodicJob good("Good");
    good.SetEnabled(1);
    // Static, so it can be tried without a dialog; it shows that switching off follows from the
    // failed reset and not from saving as such.
    SCA_PeriodicJobsDlg::PrepareJob(&good);
    QCOMPARE(good.IsEnabled(), 1);
}

void ServerDialogsTest::EditorTimeOfDay_data()
{
    // stored is what the job holds, shown the 12-hour text in the editor, written what UpdateJob
    // puts back. Written times have two digits on both sides: "7:5" becomes "07:05", and an absent
    // minute or time counts as zero.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    // clang-format off
    QTest::newRow("one-digit parts") << "7:5" << "07:05 AM" << "07:05";
    QTest::newRow("afternoon") << "14:30" << "02:30 PM" << "14:30";
    QTest::newRow("midnight") << "00:00" << "12:00 AM" << "00:00";
    QTest::newRow("hour only") << "9" << "09:00 AM" << "09:00";
    QTest::newRow("empty") << "" << "12:00 AM" << "00:00";
    // clang-format on
}

void ServerDialogsTest::EditorTimeOfDay()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    SCA_PeriodicJob job("T");
    job.SetTimeUnits(SCA_JOB_UNITS_DAYS);
    job.SetTimeOfDay(stored.toUtf8().constData());
    SCA_PeriodicJobDlg dlg(nullptr, nullptr, &job, "T");
    QCOMPARE(dlg.FillDialog(), 1);
    QCOMPARE(dlg.GetTimeEdit()->text(), shown);
    // Writes the controls into the job without closing the dialog. Even with nothing changed by
    // the user, the time is put into its regular form.
    QCOMPARE(dlg.UpdateJob(), 1);
    QCOMPARE(QString(job.GetTimeOfDay()), written);
    // A time chosen as 2:30 PM is stored in 24-hour form.
    dlg.GetTimeEdit()->setTime(QTime(14, 30));
    dlg.UpdateJob();
    QCOMPARE(QString(job.GetTimeOfDay()), QString("14:30"));
}

void ServerDialogsTest::EditorTimeControls_data()
{
    // hasUnit tells whether the number selects an entry of the combo; time and day tell which
    // controls it enables. Days need a time, weeks a time and a weekday, and minutes and hours
    // neither.
    QTest::addColumn<int>("units");
    QTest::addColumn<bool>("hasUnit");
    QTest::addColumn<bool>("time");
    QTest::addColumn<bool>("day");
    QTest::newRow("minutes") << 1 << true << false << false;
    QTest::newRow("hours") << 2 << true << false << false;
    QTest::newRow("days") << 3 << true << true << false;
    QTest::newRow("weeks") << 4 << true << true << true;
    // No unit: the controls keep their state from construction.
    QTest::newRow("zero") << 0 << false << false << false;
    QTest::newRow("nine") << 9 << false << false << false;
}

void ServerDialogsTest::EditorTimeControls()
{
    QFETCH(int, units);
    QFETCH(bool, hasUnit);
    QFETCH(bool, time);
    QFETCH(bool, day);
    SCA_PeriodicJob job("T");
    job.SetTimeUnits(units);
    // Days count from 1 for Sunday, so 6 is the "Friday" expected below.
    job.SetDayOfWeek(6);
    job.SetTimeValue(5);
    job.SetStartMode(1);
    job.SetEnabled(1);
    SCA_PeriodicJobDlg dlg(nullptr, nullptr, &job, "T");
    // A fresh editor: minutes, both controls off.
    QCOMPARE(dlg.GetUnitsCombo()->currentText(), QString("Minutes"));
    QVERIFY(!dlg.GetTimeEdit()->isEnabled());
    QCOMPARE(dlg.FillDialog(), 1);
    QCOMPARE(dlg.GetUnitsCombo()->currentIndex() >= 0, hasUnit);
    QCOMPARE(dlg.GetTimeEdit()->isEnabled(), time);
    QCOMPARE(dlg.GetDayCombo()->isEnabled(), day);
    QCOMPARE(dlg.GetDayCombo()->currentText(), QString("Friday"));
    QCOMPARE(dlg.GetValueBox()->value(), 5);
    QCOMPARE(dlg.GetStartModeCombo()->currentText(), QString("Start Commands In Parallel"));
    QVERIFY(dlg.GetEnableBox()->isChecked());
    // Disabled controls are still written back.
    dlg.GetDayCombo()->setCurrentIndex(1);
    dlg.GetEnableBox()->setChecked(false);
    dlg.UpdateJob();
    QCOMPARE(job.GetDayOfWeek(), 2u);
    QCOMPARE(job.IsEnabled(), 0);
    QCOMPARE(job.GetStartMode(), 1u);
}

void ServerDialogsTest::EditorNeedsACommandAndShowsMissingOnes()
{
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    QVERIFY(m_client->GetUserConfig(&config, &user));
    SCA_PeriodicJob job("T");
    // The editor takes the commands' names from user; the job itself holds nothing but their ids.
    SCA_PeriodicJobDlg dlg(nullptr, &user, &job, "T");
    dlg.FillDialog();
    dlg.show();
    {
        WindowSteps script;
        script.Then(WindowSteps::Titled("Message"),
                    [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); });
        dlg.Accept();
        QVERIFY(script.Done());
        QCOMPARE(script.Seen(), QStringList{"Add at least one command to execute."});
        QVERIFY(dlg.isVisible());
        // QDialog::Rejected is also the value of a dialog that has not finished yet. Together with
        // the visibility check above it shows that Accept did not close the editor.
        QCOMPARE(dlg.result(), static_cast<int>(QDialog::Rejected));
    }
    // A real command by name, a gone one by its id; Save takes both.
    job.AddCommand(m_commandId);
    job.AddCommand(9999);
    // The job was changed behind the editor's back, so its view has to be refilled by hand.
    dlg.FillCommandsView();
    QCOMPARE(Column(dlg.GetCommandsView(), 1),
             (QStringList{"Photos", "Invalid Command ID (9999) - Command Does Not Exist"}));
    // Adding a command already scheduled leaves the list as it is.
    {
        WindowSteps script;
        script.Then(WindowSteps::Is<SCA_CommandSelectDlg>(), [this](QWidget* w) {
            auto* picker = qobject_cast<SCA_CommandSelectDlg*>(w);
            picker->SelectCommand(m_commandId);
            picker->Accept();
        });
        dlg.AddCommand();
        QVERIFY(script.Done());
    }
    // Still the two entries added above: the picked command was already among them.
    QCOMPARE(job.GetScheduledCommands()->Count(), 2u);
    dlg.Accept();
    // A command that does not exist is no reason to refuse: one entry, whichever it is, satisfies
    // the check.
    QCOMPARE(dlg.result(), static_cast<int>(QDialog::Accepted));
}

// A weekly job three days ahead: the list the main window opens shows the
// day and time the server will start it, and each refresh keeps it.
void ServerDialogsTest::ScheduledJobShowsItsNextStart()
{
    QVERIFY(m_client->DeleteAllPeriodicJobs());
    // Three days ahead, so the next start is neither today nor a week off, whatever the time at
    // which the test runs.
    const QDate day = QDate::currentDate().addDays(3);
    SCA_PeriodicJob job("Weekly");
    job.SetEnabled(1);
    job.SetTimeUnits(SCA_JOB_UNITS_WEEKS);
    job.SetTimeValue(1);
    // Qt counts Monday 1 to Sunday 7. Sunday: 7 % 7 + 1 = 1; Monday: 1 % 7 + 1 = 2; Saturday: 6 %
    // 7 + 1 = 7.
    job.SetDayOfWeek(static_cast<SCA_ULONG>(day.dayOfWeek() % 7 + 1)); // 1 Sunday ... 7 Saturday
    job.SetTimeOfDay("10:30");
    job.AddCommand(m_commandId);
    QVERIFY(m_client->AddPeriodicJob("Weekly", &job));
    const QString expected = "Next Start: " + day.toString("yyyy-MM-dd") + " 10:30";

    auto window = StartWindow("jobs_next", m_server->Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    QStringList first, refreshed;
    WindowSteps script(60000);
    script.Then(WindowSteps::Is<SCA_PeriodicJobsDlg>(), [&](QWidget* w) {
        auto* jobs = qobject_cast<SCA_PeriodicJobsDlg*>(w);
        first = Column(jobs->GetList(), 3);
        // The dialog refreshes once a second, rewriting each row's cells:
        // the cell blanked here is the next refresh's.
        if (QTreeWidgetItem* row = jobs->GetList()->topLevelItem(0)) {
            row->setText(3, QString());
            (void)QTest::qWaitFor([row] { return !row->text(3).isEmpty(); }, 30000);
        }
        // If the wait ran out the cell is still blank, and the comparison at the end fails on it.
        refreshed = Column(jobs->GetList(), 3);
        jobs->reject();
    });
    // Returns when the script has closed the jobs dialog, so both readings are complete after it.
    QVERIFY(ClickToolButton(window.get(), "Jobs"));
    QVERIFY(script.Done());
    QCOMPARE(first, QStringList{expected});
    QCOMPARE(refreshed, QStringList{expected});
}

// Each dialog that asks for a name takes Return as its Ok: the name typed,
// Return pressed, and the next step of the work follows with that name.
void ServerDialogsTest::ReturnAcceptsEachNameDialog_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("periodic job") << "job";
    QTest::newRow("batch search command") << "batch";
    QTest::newRow("server of a batch") << "server";
    QTest::newRow("share of a batch server") << "share";
}

void ServerDialogsTest::ReturnAcceptsEachNameDialog()
{
    QFETCH(QString, what);
    QVERIFY(m_client->DeleteAllPeriodicJobs());
    const QString name = "Typed " + what;
    // A dialog that Return left open is closed: the test fails, never hangs.
    auto typeAndReturn = [name](QWidget* w) {
        // Real key presses go to the entry field, as the test is about what the field and its
        // dialog do with Return.
        QLineEdit* edit = qobject_cast<SCA_EntryDlg*>(w)->GetEdit(0);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        if (w->isVisible())
            WindowSteps::Reject()(w);
    };
    // The title of the window that followed the name dialog. It stays empty if none came.
    QString reached;
    if (what == "job") {
        SCA_ClientSession session(m_client);
        SCA_PeriodicJobsDlg dlg(nullptr, nullptr, &session);
        QCOMPARE(dlg.FillDialog(), 1);
        dlg.show();
        WindowSteps script;
        script.Then(WindowSteps::Is<SCA_EntryDlg>(), typeAndReturn)
            .Then(WindowSteps::Is<SCA_PeriodicJobDlg>(), [&](QWidget* w) {
                reached = w->windowTitle();
                WindowSteps::Reject()(w);
            });
        QVERIFY(ClickButton(&dlg, "Add"));
        QVERIFY(script.Done());
        QCOMPARE(reached, QString("Add Periodic Job"));
        return;
    }
    if (what == "batch") {
        auto window = BatchWindow("batch_return");
        QVERIFY(window);
        WithBatchCommands(window.get(), [&](SCA_BatchCommandsDlg* dlg) {
            WindowSteps script;
            script.Then(WindowSteps::Is<SCA_EntryDlg>(), typeAndReturn)
                .Then(WindowSteps::Is<SCA_BatchCommandDlg>(), [&](QWidget* w) {
                    reached = w->windowTitle();
                    WindowSteps::Reject()(w);
                });
            QVERIFY(ClickShownButton(dlg, "Add"));
            QVERIFY(script.Done());
        });
        QCOMPARE(reached, QString("Add Batch Search Command"));
        return;
    }
    // Servers and shares are named inside the batch command's editor; a
    // server's name is a host name.
    const QString host = "typed-server";
    SCA_BatchCommand batch("Editor");
    SCA_List<SCA_ULONG> commands;
    QVERIFY(m_client->GetCommandInfoList(&commands));
    SCA_BatchCommandDlg editor(nullptr, nullptr, nullptr, &commands, &batch, "Edit", ":/images/pelmr_16px.png");
    QVERIFY(editor.FillDialog());
    editor.show();
    {
        WindowSteps script;
        script.Then(WindowSteps::Titled("Add Server"), [&](QWidget* w) {
            QLineEdit* edit = qobject_cast<SCA_EntryDlg*>(w)->GetEdit(0);
            // For the share's case the server is mere preparation, so any valid host name will do.
            QTest::keyClicks(edit, what == "server" ? host : QString("host"));
            QTest::keyClick(edit, Qt::Key_Return);
            if (w->isVisible())
                WindowSteps::Reject()(w);
        });
        QVERIFY(ClickButton(&editor, "Add Server ..."));
        QVERIFY(script.Done());
    }
    QTreeWidget* servers = editor.GetServerList();
    QCOMPARE(servers->topLevelItemCount(), 1);
    if (what == "server") {
        QCOMPARE(servers->topLevelItem(0)->text(0), host);
        return;
    }
    // A share is added to the current server, so one has to be current before the button is
    // clicked.
    servers->setCurrentItem(servers->topLevelItem(0));
    WindowSteps script;
    script.Then(WindowSteps::Titled("Add Share"), typeAndReturn);
    QVERIFY(ClickButton(&editor, "Add Share ..."));
    QVERIFY(script.Done());
    QCOMPARE(servers->topLevelItem(0)->childCount(), 1);
    QCOMPARE(servers->topLevelItem(0)->child(0)->text(0), name);
}

// A reflex Return on the delete question keeps the monitors.
void ServerDialogsTest::ReturnOnTheMonitorsDeleteKeepsThem()
{
    QVERIFY(m_client->DeleteAllSpaceMonitors());
    QVERIFY(AddServerMonitor(m_client, m_tree, 1) != SCA_NONE);
    SCA_ClientSession session(m_client);
    SCA_SpaceMonitorsDlg dlg(nullptr, nullptr, nullptr, nullptr, "pelmr", &session, "host");
    QCOMPARE(dlg.FillDialog(), 1);
    dlg.show();
    SelectAll(dlg.GetList());
    WindowSteps script;
    QString asked;
    script.Then(WindowSteps::Titled("Warning"), [&](QWidget* w) {
        asked = qobject_cast<QMessageBox*>(w)->text();
        // Presses Return in place of choosing a button, so the box's own default decides; the
        // monitor still being there shows that the default is not Yes.
        gui_test::ModalAnswer::Return()(w);
    });
    QVERIFY(ClickButton(&dlg, "Delete"));
    QVERIFY(script.Done());
    QCOMPARE(asked, QString("Are you sure you want to delete selected monitors?"));
    QCOMPARE(ServerMonitors(m_client).size(), 1);
}

// The drive list's "Add ..." opens an editor whose button says what it
// does: it adds a row, it connects nothing.
void ServerDialogsTest::AddNetworkDriveSaysItAdds()
{
    auto window = StartWindow("drives_add", m_server->Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    QString acceptText;
    QStringList rows;
    WindowSteps script(60000);
    // Three steps over two windows: the list, the editor, and the list again. The first click is
    // posted for later because it opens the window that the second step has to answer.
    script
        .Then(WindowSteps::Is<SCA_NetShareListDlg>(),
              [](QWidget* w) { QTimer::singleShot(0, w, [w] { ClickButton(w, "Add ..."); }); })
        .Then(WindowSteps::Titled("Add Network Drive"),
              [&](QWidget* w) {
                  auto* editor = qobject_cast<SCA_ConnectNetworkDriveDlg*>(w);
                  acceptText = editor->GetAcceptButton()->text();
                  editor->GetRemoteEdit()->setText("//fileserver/projects");
                  QTest::mouseClick(editor->GetAcceptButton(), Qt::LeftButton);
              })
        .Then(
            [](QWidget* w) {
                // Asks for a row as well, so the list is not taken until the new drive is in it.
                auto* list = qobject_cast<SCA_NetShareListDlg*>(w);
                return list && list->GetView()->topLevelItemCount() > 0;
            },
            [&](QWidget* w) {
                rows = Column(qobject_cast<SCA_NetShareListDlg*>(w)->GetView(), 0);
                WindowSteps::Reject()(w);
            });
    // The entry is found by its text among the menu bar's actions. Triggering it returns when the
    // script has closed the list.
    for (QAction* a : window->menuBar()->findChildren<QAction*>())
        if (a->text() == "Manage Network Drives ...")
            a->trigger();
    QVERIFY(script.Done());
    QCOMPARE(acceptText, QString("Add"));
    QCOMPARE(rows, QStringList{"//fileserver/projects"});
}

// A drive whose connection the server refuses says why in the message in
// front of the user: the list is modal, and a console opened behind it
// would stay out of reach until it closes. The list shows each status
// whole.
void ServerDialogsTest::RefusedDriveConnectionSaysWhyInFront()
{
    auto window = StartWindow("drives_refused", m_server->Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    QString said, status;
    // Starts as true so that the check below fails if the last step does not run.
    bool consoleShownOverList = true;
    int statusWidth = 0, statusNeeds = 0;
    WindowSteps script(60000);
    // The list is answered three times here: empty, to add the drive; with its row, to connect it;
    // and after the refusal's message, to look at what is left on screen.
    script
        .Then(WindowSteps::Is<SCA_NetShareListDlg>(),
              [](QWidget* w) { QTimer::singleShot(0, w, [w] { ClickButton(w, "Add ..."); }); })
        .Then(WindowSteps::Titled("Add Network Drive"),
              [](QWidget* w) {
                  auto* editor = qobject_cast<SCA_ConnectNetworkDriveDlg*>(w);
                  // No server of this share answers: the server, without
                  // root, cannot mount it; as root, it cannot reach it.
                  QTest::keyClicks(editor->GetRemoteEdit(), "//127.0.0.1/pelmr-no-such-share");
                  QTest::mouseClick(editor->GetAcceptButton(), Qt::LeftButton);
              })
        .Then(
            [](QWidget* w) {
                auto* list = qobject_cast<SCA_NetShareListDlg*>(w);
                return list && list->GetView()->topLevelItemCount() > 0;
            },
            [](QWidget* w) {
                QTreeWidget* view = qobject_cast<SCA_NetShareListDlg*>(w)->GetView();
                // Connect acts on the selected drive, so its row is clicked first. The button
                // itself is pressed from a posted call, since it ends in the message the next step
                // answers.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualItemRect(view->topLevelItem(0)).center());
                QTimer::singleShot(0, w, [w] { ClickButton(w, "Connect"); });
            })
        .Then(WindowSteps::Is<QMessageBox>(),
              [&](QWidget* w) {
                  said = qobject_cast<QMessageBox*>(w)->text();
                  qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
              })
        .Then(WindowSteps::Is<SCA_NetShareListDlg>(), [&](QWidget* w) {
            // A report made while the list is open waits with the console
            // until the list closes: a console shown now would stand behind
            // it, out of reach.
            // (The window's timer, every 500 ms, shows the console.)
            // Two ticks of that timer after the report: the first may be
            // the one this script runs inside, past its console check.
            SCA_REPORT(SCA_LEVEL_ERROR, "a report while the drive list is open");
            const SCA_ULONG ticks = window->GetTickCount();
            (void)QTest::qWaitFor([&] { return window->GetTickCount() >= ticks + 2; }, 30000);
            consoleShownOverList = window->GetConsole() && window->GetConsole()->isVisible();
            QTreeWidget* view = qobject_cast<SCA_NetShareListDlg*>(w)->GetView();
            status = view->topLevelItem(0)->text(4);
            // The status column's room within the list's visible width,
            // against the text with the cell's margins.
            statusWidth = std::min(view->header()->sectionSize(4),
                                   view->viewport()->width() - view->header()->sectionViewportPosition(4));
            // The width of the text plus a margin on both sides: the style's focus frame margin
            // and one more pixel.
            statusNeeds = view->fontMetrics().horizontalAdvance(status) +
                          2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
            WindowSteps::Reject()(w);
        });
    for (QAction* a : window->menuBar()->findChildren<QAction*>())
        if (a->text() == "Manage Network Drives ...")
            a->trigger();
    QVERIFY(script.Done());
    QVERIFY2(said.startsWith("Cannot connect the network drive.\nCannot connect network share ("), qPrintable(said));
    // The reason is in the message itself, so it must not send the user to the console, which
    // can't be reached behind the modal list.
    QVERIFY2(!said.contains("message console"), qPrintable(said));
    QVERIFY(!consoleShownOverList);
    // With the list closed, the window's next tick may show the console; the report made meanwhile
    // must be in it.
    QTRY_VERIFY(window->GetConsole() && window->GetConsole()->isVisible());
    QVERIFY(window->GetConsoleText().contains("a report while the drive list is open"));
    QCOMPARE(status, QString("Not Connected"));
    QVERIFY2(statusWidth > statusNeeds, qPrintable(QString("%1 of %2").arg(statusWidth).arg(statusNeeds)));
}

// ---- The main path.

void ServerDialogsTest::JobMadeInTheEditorRunsItsCommand()
{
    QVERIFY(m_client->DeleteAllPeriodicJobs());
    SCA_ULONG status = 0, before = 0, lastTask = 0, dupFiles = 0, errors = 0;
    // The third output is the command's latest report. It is kept as before, and a different one
    // later proves that the command ran again.
    QVERIFY(m_client->GetCommandStatusEx(m_commandId, &status, &lastTask, &before, &dupFiles, &errors));
    auto window = StartWindow("jobs_main", m_server->Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    const SCA_ULONG commandId = m_commandId;
    QStringList names, states;
    QString banner;
    int lockWhileOpen = 0;
    // Under this name for the lambdas below; the last step calls its own parameter widget so as
    // not to hide it.
    SCA_PelimorCln* w = window.get();
    WindowSteps script(60000);
    script
        .Then(WindowSteps::Is<SCA_PeriodicJobsDlg>(),
              [](QWidget* w) {
                  // AddJob opens the name dialog and waits for it, so it is posted and this step
                  // can end before the next one is due.
                  QTimer::singleShot(0, qobject_cast<SCA_PeriodicJobsDlg*>(w), &SCA_PeriodicJobsDlg::AddJob);
              })
        .Then(WindowSteps::Is<SCA_EntryDlg>(), WindowSteps::Enter("Every Minute"))
        .Then(WindowSteps::Is<SCA_PeriodicJobDlg>(),
              [](QWidget* w) {
                  auto* editor = qobject_cast<SCA_PeriodicJobDlg*>(w);
                  // The first unit is minutes. With a value of 1 the job is due after a minute,
                  // which keeps the wait at the end short.
                  editor->GetUnitsCombo()->setCurrentIndex(0);
                  editor->GetValueBox()->setValue(1);
                  editor->GetEnableBox()->setChecked(true);
                  QTimer::singleShot(0, editor, &SCA_PeriodicJobDlg::AddCommand);
              })
        .Then(WindowSteps::Is<SCA_CommandSelectDlg>(),
              [commandId](QWidget* w) {
                  auto* picker = qobject_cast<SCA_CommandSelectDlg*>(w);
                  picker->SelectCommand(commandId);
                  picker->Accept();
              })
        // Back in the editor with its command: save it.
        .Then(
            [](QWidget* w) {
                // The editor was answered once already; asking for the command's row keeps this
                // step from saving before the picker has delivered it.
                auto* editor = qobject_cast<SCA_PeriodicJobDlg*>(w);
                return editor && editor->GetCommandsView()->topLevelItemCount() == 1;
            },
            [](QWidget* w) { qobject_cast<SCA_PeriodicJobDlg*>(w)->GetSaveButton()->click(); })
        // Back in the list with the new job.
        .Then(
            [](QWidget* w) {
                auto* jobs = qobject_cast<SCA_PeriodicJobsDlg*>(w);
                return jobs && jobs->GetList()->topLevelItemCount() == 1;
            },
            [&](QWidget* widget) {
                auto* jobs = qobject_cast<SCA_PeriodicJobsDlg*>(widget);
                names = Column(jobs->GetList(), 1);
                states = Column(jobs->GetList(), 2);
                banner = jobs->GetBanner()->GetStatusText();
                // Read while the dialog is still open: a count above 0 means that the window's own
                // polling is held off.
                lockWhileOpen = w->GetUpdateLock();
                jobs->reject();
            });
    // Opens the jobs dialog and returns when the last step has closed it, so the values copied by
    // the script can be compared right after.
    window->SchedulePeriodicJobs();
    QVERIFY(script.Done());
    QCOMPARE(names, QStringList{"Every Minute"});
    QCOMPARE(states, QStringList{"Active"});
    QCOMPARE(banner, QString("1 Active Periodic Job"));
    // The window's own poll waited while the dialog was open.
    QVERIFY(lockWhileOpen > 0);
    // The lock is a count that must come back to 0; left above it, the window would go on without
    // its updates.
    QCOMPARE(window->GetUpdateLock(), 0);
    // The server starts the command within the minute.
    SCA_PelimorInterface* client = m_client;
    // Asks the server afresh at each call. A failed request counts as "not yet", and so does a
    // command that has no report at all.
    auto ran = [client, commandId, before] {
        SCA_ULONG s = 0, report = SCA_NONE, t = 0, d = 0, e = 0;
        return client->GetCommandStatusEx(commandId, &s, &t, &report, &d, &e) && report != before && report != SCA_NONE;
    };
    // Well over the one-minute interval, so that a slow machine has time for the start and the
    // search.
    QTRY_VERIFY_WITH_TIMEOUT(ran(), 150000);
}

// The test class is declared in this source file, so the code moc makes for its Q_OBJECT has to be
// included at the end, after the class.
PELMR_CLIENT_TEST_MAIN(ServerDialogsTest)
#include "ServerDialogsTest.moc"
