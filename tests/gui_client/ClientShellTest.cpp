// The client's shell against a real pelmrs on 127.0.0.1: what the user
// clicks while a call waits, what the console shows, why a share search, a
// batch or a mount failed, and lists whose texts are seen whole.
#include "ClientTestSupport.h"
#include "ModalScript.h"
#include "ModalSteps.h"
#include "SCA_BatchCommand.h"
#include "SCA_BatchCommandsDlg.h"
#include "SCA_BatchHost.h"
#include "SCA_BatchProcessDlg.h"
#include "SCA_ConnectNetworkDriveDlg.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupDlg.h"
#include "SCA_DupServerDlg.h"
#include "SCA_Field.h"
#include "SCA_InputsWidget.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace client_test;

namespace {

// A console pelmrs on a free port whose environment has more entries
// ("NAME=value"), in a data root of its own under the sandbox.
class ServerWith {
public:
    ServerWith(const std::string& name, const std::vector<std::string>& env) : m_home(TestDirs().sandbox() / name)
    {
        fs::create_directories(m_home);
        std::vector<std::string> all{"PELMR_HOME=" + m_home.string()};
        all.insert(all.end(), env.begin(), env.end());
        m_port = pelmr_test::StartOnKernelPort([&] {
            m_process.reset();
            m_process = std::make_unique<pelmr_test::ServerProcess>(
                m_home / "out.txt", std::vector<std::string>{"-console", "-control_port", "0", "-web_access_port", "0"},
                -1, all);
            m_started = m_process->WaitForText("Pelimor Server Initialization Completed");
            return m_started ? m_process->StartedPort() : 0;
        });
    }
    bool Started() const { return m_started; }
    int Port() const { return m_port; }
    std::string Output() const { return m_process->Output(); }

private:
    fs::path m_home;
    int m_port = 0;
    std::unique_ptr<pelmr_test::ServerProcess> m_process;
    bool m_started = false;
};

// The row of the view whose column shows text.
QTreeWidgetItem* Row(QTreeWidget* view, int column, const QString& text)
{
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->text(column) == text)
            return view->topLevelItem(i);
    return nullptr;
}

void ClickItem(QTreeWidget* view, QTreeWidgetItem* row)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(row).center());
}

// A double click as the mouse makes it: press, release, the second press
// (a double click) and its release.
void DoubleClickItem(QTreeWidget* view, QTreeWidgetItem* row)
{
    const QPoint at = view->visualItemRect(row).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

void TriggerMenu(SCA_PelimorCln* window, const QString& entry)
{
    for (QAction* a : window->menuBar()->findChildren<QAction*>())
        if (a->text() == entry)
            a->trigger();
}

// Each column of the view is wide enough for its header and its rows.
QStringList CutColumns(QTreeWidget* view)
{
    QStringList cut;
    QAbstractItemView* asView = view;
    for (int c = 0; c < view->columnCount(); ++c) {
        const bool last = c == view->columnCount() - 1;
        const int shown = last ? view->viewport()->width() - view->header()->sectionPosition(c) : view->columnWidth(c);
        const int needed = std::max(view->header()->sectionSizeHint(c), asView->sizeHintForColumn(c));
        if (shown < needed)
            cut << QString("%1 (%2 of %3)").arg(view->headerItem()->text(c)).arg(shown).arg(needed);
    }
    return cut;
}

} // namespace

class ClientShellTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ClicksWhileACallKeepsTheWindowBusyAreDropped();
    void BoxOpenedDuringACallTakesItsAnswer();
    void WindowTheProgramClosesDuringACallCloses();
    void DebugReportsReachTheConsoleOnlyWithDebugLogging_data();
    void DebugReportsReachTheConsoleOnlyWithDebugLogging();
    void ShareSearchThatCannotStartSaysWhy();
    void BatchTaskThatFailedSaysWhy();
    void MountFailureNamesItsCause_data();
    void MountFailureNamesItsCause();
    void ListsShowTheirTextsWhole();

private:
    // A main window on the test's server; one at a time, since the window
    // is the process's report receiver.
    std::unique_ptr<SCA_PelimorCln> Window(const char* conf)
    {
        auto window = StartWindow(conf, m_server->Port());
        return window && WaitConnected(window.get()) ? std::move(window) : nullptr;
    }

    std::unique_ptr<Server> m_server;
};

void ClientShellTest::initTestCase()
{
    m_server = std::make_unique<Server>("shell");
    QVERIFY2(m_server->Started(), m_server->Output().c_str());
}

void ClientShellTest::cleanupTestCase()
{
    m_server.reset();
}

// A call that keeps the window busy (its server stopped) shows the busy
// cursor; a click on another command row and a key press made then are
// dropped, neither taken during the call nor replayed after it. A click
// made when the call has ended is taken.
void ClientShellTest::ClicksWhileACallKeepsTheWindowBusyAreDropped()
{
    Server server("clicks");
    QVERIFY2(server.Started(), server.Output().c_str());
    QVERIFY(server.AddCommand("First", {}) != SCA_NONE);
    QVERIFY(server.AddCommand("Second", {}) != SCA_NONE);
    auto window = StartWindow("clicks", server.Port());
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(WaitConnected(window.get()));
    SCA_DupCmdView* view = window->GetCommandView();
    QTRY_COMPARE(view->topLevelItemCount(), 2);
    QTRY_VERIFY(NoCallInFlight());
    ClickItem(view, view->topLevelItem(0));
    QCOMPARE(view->currentItem(), view->topLevelItem(0));

    bool clicked = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        QCursor* cursor = QGuiApplication::overrideCursor();
        if (clicked || !window->IsBusy() || !cursor || cursor->shape() != Qt::BusyCursor)
            return;
        clicked = true;
        ClickItem(view, view->topLevelItem(1));
        QTest::keyClick(view, Qt::Key_Down);
        kill(server.Pid(), SIGCONT);
    });
    probe.start(20);
    QCOMPARE(kill(server.Pid(), SIGSTOP), 0);
    QTRY_VERIFY_WITH_TIMEOUT(clicked, 30000);
    probe.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::overrideCursor(), 30000);
    // The polls after the call pass as well; the first row stays chosen.
    SCA_ULONG ticks = window->GetTickCount();
    QTRY_VERIFY_WITH_TIMEOUT(window->GetTickCount() > ticks + 2, 20000);
    QCOMPARE(view->currentItem(), view->topLevelItem(0));
    QVERIFY(!view->topLevelItem(1)->isSelected());
    QVERIFY(window->GetInterface());

    QTRY_VERIFY(NoCallInFlight());
    ClickItem(view, view->topLevelItem(1));
    QCOMPARE(view->currentItem(), view->topLevelItem(1));
}

// A box that opens while a call keeps the main window busy (the help's
// handler fails while a status poll waits on a stopped server) stands above
// the held window: it shows the normal cursor and takes the user's click.
void ClientShellTest::BoxOpenedDuringACallTakesItsAnswer()
{
    QTemporaryDir bin;
    const QString go = QDir(bin.path()).filePath("go");
    {
        // The handler fails once the test lets it: while the call is busy.
        QFile script(QDir(bin.path()).filePath("xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.05; done\nexit 4\n").arg(go).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);
    auto window = Window("box-in-call");
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    SCA_DupCmdView* view = window->GetCommandView();
    QTRY_VERIFY(NoCallInFlight());
    QTest::keyClick(view, Qt::Key_F1);
    qputenv("PATH", path);
    const pid_t server = m_server->Pid();
    QVERIFY(StopProcess(server));
    bool released = false, inCall = false, seen = false, closed = false;
    QStringList failures;
    QPointer<QMessageBox> answered;
    QElapsedTimer since;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        QCursor* cursor = QGuiApplication::overrideCursor();
        const bool busy = cursor && cursor->shape() == Qt::BusyCursor;
        if (!released) {
            if (busy && window->IsBusy()) {
                QFile(go).open(QIODevice::WriteOnly);
                released = true;
            }
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box is gone once its answer was taken (and its exec returned).
        if (seen && (!answered || !answered->isVisible())) {
            closed = true;
            kill(server, SIGCONT);
            return;
        }
        if (box && box == answered) {
            // The test hides a box that took no answer, and fails.
            if (since.elapsed() > 10000) {
                failures << "the box took no click";
                box->hide();
            }
            return;
        }
        if (!box)
            return;
        answered = box;
        seen = true;
        since.start();
        inCall = window->IsBusy() != 0;
        if (busy)
            failures << "the busy cursor stands over the box";
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    probe.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(closed || !failures.isEmpty(), 30000);
    probe.stop();
    kill(server, SIGCONT);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(", ")));
    QVERIFY(inCall);
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::overrideCursor(), 30000);
}

// A window open before a call is held while the call shows its busy sign,
// yet the program's own close of it (a progress dialog the work's end
// closes) goes through: the window system hands that close on as its own.
void ClientShellTest::WindowTheProgramClosesDuringACallCloses()
{
    QDialog held;
    held.resize(200, 100);
    held.show();
    QVERIFY(QTest::qWaitForWindowExposed(&held));
    SCA_ClientCall call;
    std::atomic<bool> release{false};
    bool closed = false, busy = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        QCursor* cursor = QGuiApplication::overrideCursor();
        if (!cursor || cursor->shape() != Qt::BusyCursor)
            return;
        probe.stop();
        busy = true;
        closed = held.close() && !held.isVisible();
        release = true;
    });
    probe.start(20);
    // Bounded: the call ends by itself after 10 s should the probe not.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(call.Run([&] {
        while (!release && clock.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 1;
    }),
             1);
    probe.stop();
    QVERIFY(busy);
    QVERIFY(closed);
}

// A debug report ("Different field value", from a comparison of two
// fields) reaches the message console only while the client's debug level
// is set; an information report always does.
void ClientShellTest::DebugReportsReachTheConsoleOnlyWithDebugLogging_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("debug logging off") << 0;
    QTest::newRow("debug logging on") << 1;
}

void ClientShellTest::DebugReportsReachTheConsoleOnlyWithDebugLogging()
{
    QFETCH(int, level);
    const QString conf = QString("debug-%1").arg(level);
    {
        // The level as the client's configuration keeps it.
        SCA_PelimorCln first;
        Args args({"-conf_name", conf.toStdString()});
        QVERIFY(first.ParseParams(args.argc(), args.argv()) && first.InitConfiguration());
        first.GetClientUserConfig()->SetDebugLevel(static_cast<SCA_ULONG>(level));
        SCA_ULONG error = 0;
        QVERIFY(first.GetClientUserConfig()->SaveConfig(&error));
    }
    auto window = StartWindow(qPrintable(conf), 1);
    QVERIFY(window);
    SCA_Field one("Field", nullptr), other("Field", nullptr);
    one.SetValue("one");
    other.SetValue("other");
    QVERIFY(!one.IsEqual(&other));
    SCA_REPORT(SCA_LEVEL_INFO, "Compared fields of %s", qPrintable(conf));
    QTRY_VERIFY(window->GetConsoleText().contains("I Compared fields of " + conf));
    QCOMPARE(window->GetConsoleText().contains("D Different field value"), level != 0);
}

// A one-off search over a share the server has not mounted cannot start:
// the message says so, naming the share, as the server's log does.
void ClientShellTest::ShareSearchThatCannotStartSaysWhy()
{
    auto window = Window("share-search");
    QVERIFY(window);
    const QString share = "//fileserver/public";
    Steps steps;
    steps.steps = {{"SCA_DupDlg", [&](QWidget* w) {
                        qobject_cast<SCA_DupDlg*>(w)->GetInputsWidget()->AddInput(qPrintable(share), SCA_DUP_INPUT_DIR);
                        ClickLater(w, "Search");
                    }}};
    {
        ModalScript script(steps.Handler());
        QVERIFY(ClickToolButton(window.get(), "Search"));
        QCOMPARE(script.LeftOpen(), 0);
    }
    QCOMPARE(steps.next, steps.steps.size());
    QVERIFY2(steps.extra.isEmpty(), qPrintable(steps.extra.join(" / ")));
    static const QRegularExpression failed("Cannot start command - [^\n]+ \\(" + QRegularExpression::escape(share) +
                                           " - Network Share Is Not Mounted\\)\n");
    QTRY_VERIFY2(failed.match(window->GetConsoleText() + "\n").hasMatch(), qPrintable(window->GetConsoleText()));
}

// A batch task whose share is not mounted fails before its search runs:
// its row in the batch's progress window says why, whole.
void ClientShellTest::BatchTaskThatFailedSaysWhy()
{
    SCA_PelimorInterface* admin = m_server->Client();
    QVERIFY(admin);
    const SCA_ULONG command = m_server->AddCommand("Shares Sweep", {});
    QVERIFY(command != SCA_NONE);
    SCA_BatchCommand batch("Unmounted");
    SCA_BatchHost* host = nullptr;
    QVERIFY(batch.AddHost("fileserver", &host));
    QVERIFY(host->AddShare("//fileserver/public"));
    batch.AddCommand(command, "Shares Sweep");
    batch.SetProcessMode(1);
    QVERIFY(admin->AddBatchCommand("Unmounted", &batch));
    auto window = Window("batch-failure");
    QVERIFY(window);

    QString state, toolTip;
    QStringList cut;
    Steps steps;
    steps.steps = {
        {"SCA_BatchCommandsDlg",
         [&](QWidget* w) {
             auto* list = w->findChild<QTreeWidget*>();
             QTreeWidgetItem* row = Row(list, 1, "Unmounted");
             WhenIdle(w, [list, row] {
                 if (row)
                     DoubleClickItem(list, row);
             });
         }},
        {"SCA_BatchProcessDlg",
         [&](QWidget* w) {
             ClickLater(w, "Start");
             auto* list = w->findChild<QTreeWidget*>();
             auto* watch = new QTimer(w);
             connect(watch, &QTimer::timeout, w, [&, w, list, watch] {
                 QTreeWidgetItem* row = list->topLevelItem(0);
                 if (!row || !row->text(4).startsWith("Failed"))
                     return;
                 watch->stop();
                 state = row->text(4);
                 toolTip = row->toolTip(4);
                 cut = CutColumns(list);
                 ClickLater(w, "Close");
             });
             watch->start(50);
         }},
        {"SCA_BatchCommandsDlg", [&](QWidget* w) { ClickLater(w, "Close"); }},
    };
    {
        ModalScript script(steps.Handler());
        TriggerMenu(window.get(), "Manage Batch Search Commands ...");
        QVERIFY2(script.LeftOpen() == 0, qPrintable(script.Seen().join(" / ")));
    }
    QCOMPARE(steps.next, steps.steps.size());
    QVERIFY2(steps.extra.isEmpty(), qPrintable(steps.extra.join(" / ")));
    QCOMPARE(state, QString("Failed: network share is not mounted - //fileserver/public"));
    QCOMPARE(toolTip, QString("network share is not mounted - //fileserver/public"));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    QVERIFY(admin->DeleteBatchCommand("Unmounted"));
}

// A share the server mounts through mount.cifs (here a stand-in first on the
// server's PATH that fails as the real one does): the message names the
// reason the program gave. Mounting is tried as root only.
void ClientShellTest::MountFailureNamesItsCause_data()
{
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("wrong password") << "mount error(13): Permission denied\nRefer to the mount.cifs(8) manual page "
                                       "(e.g. man mount.cifs) and kernel log messages (dmesg)\n"
                                    << "mount.cifs could not mount the share: Permission denied";
    QTest::newRow("no cifs in the kernel") << "mount error: cifs filesystem not supported by the system\n"
                                           << "mount.cifs could not mount the share: cifs filesystem not "
                                              "supported by the system";
    QTest::newRow("no reason given") << "" << "mount.cifs could not mount the share";
    // clang-format on
}

void ClientShellTest::MountFailureNamesItsCause()
{
    QFETCH(QString, said);
    QFETCH(QString, reason);
    if (geteuid() != 0)
        QSKIP("the server mounts shares as root only");
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    const fs::path bin = TestDirs().sandbox() / ("mount-" + tag.toStdString());
    fs::create_directories(bin);
    WriteFile(bin / "said.txt", said.toStdString());
    WriteFile(bin / "mount.cifs", "#!/bin/sh\ncat '" + (bin / "said.txt").string() + "' >&2\nexit 32\n");
    fs::permissions(bin / "mount.cifs", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    ServerWith server("mount-" + tag.toStdString(), {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")});
    QVERIFY2(server.Started(), server.Output().c_str());
    auto window = StartWindow(qPrintable("mount-" + tag), server.Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));

    QString message;
    Steps steps;
    steps.steps = {{"SCA_ConnectNetworkDriveDlg",
                    [&](QWidget* w) {
                        auto* dlg = qobject_cast<SCA_ConnectNetworkDriveDlg*>(w);
                        QTest::keyClicks(dlg->GetRemoteEdit(), "//fileserver/public");
                        QTest::keyClicks(dlg->GetUserEdit(), "someone");
                        QTest::keyClicks(dlg->GetPasswordEdit(), "not-the-password");
                        ClickOkLater(w);
                    }},
                   {"QMessageBox", [&](QWidget* w) {
                        message = qobject_cast<QMessageBox*>(w)->text();
                        Press(w, QMessageBox::Ok);
                    }}};
    {
        ModalScript script(steps.Handler());
        TriggerMenu(window.get(), "Connect Network Drive ...");
        QCOMPARE(script.LeftOpen(), 0);
    }
    QVERIFY2(steps.extra.isEmpty(), qPrintable(steps.extra.join(" / ")));
    QCOMPARE(message, "Unable to connect to the specified network share (" + reason + ").");
    // The server's log has the program's own line.
    if (!said.isEmpty())
        QVERIFY2(server.Output().find(said.section('\n', 0, 0).toStdString()) != std::string::npos,
                 server.Output().c_str());
    QVERIFY(server.Output().find("not-the-password") == std::string::npos);
}

// The batch commands list shows every header and text whole, and has room
// for every status a batch may come to. The server's disks fit the window:
// every column but the disk's and the label's whole (a label is a mount
// point's last name where the file system has none), a mount point or label
// too long for the window shortened in its middle and whole in its tooltip.
void ClientShellTest::ListsShowTheirTextsWhole()
{
    SCA_PelimorInterface* admin = m_server->Client();
    QVERIFY(admin);
    SCA_BatchCommand batch("Header Check");
    SCA_BatchHost* host = nullptr;
    QVERIFY(batch.AddHost("fileserver", &host));
    QVERIFY(host->AddShare("//fileserver/public"));
    QVERIFY(admin->AddBatchCommand("Header Check", &batch));
    auto window = Window("lists");
    QVERIFY(window);
    QStringList batchCut, disksCut, tips;
    int disks = 0, used = 0, room = 0, diskWidth = 0, diskNeeded = 0, othersNeeded = 0;
    {
        Steps steps;
        steps.steps = {{"SCA_BatchCommandsDlg", [&](QWidget* w) {
                            auto* list = w->findChild<QTreeWidget*>();
                            batchCut = CutColumns(list);
                            // The status a batch may come to has room too.
                            const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
                            const int room = list->viewport()->width() - list->header()->sectionPosition(5);
                            for (SCA_ULONG status : {SCA_STATUS_FAILED, SCA_STATUS_COMPLETED, SCA_STATUS_IDLE,
                                                     SCA_STATUS_RUNNING, SCA_STATUS_PENDING, SCA_STATUS_CANCELED,
                                                     SCA_STATUS_COMPLETED_ERRORS, SCA_STATUS_ABORTED}) {
                                const QString text = SCA_BatchCommandsDlg::GetStatusText(status);
                                if (list->fontMetrics().horizontalAdvance(text) + margin > room)
                                    batchCut << text;
                            }
                            ClickLater(w, "Close");
                        }}};
        ModalScript script(steps.Handler());
        TriggerMenu(window.get(), "Manage Batch Search Commands ...");
        QCOMPARE(steps.next, steps.steps.size());
    }
    {
        Steps steps;
        steps.steps = {{"SCA_DupServerDlg", [&](QWidget* w) {
                            auto* view = qobject_cast<SCA_DupServerDlg*>(w)->GetView();
                            QAbstractItemView* asView = view;
                            disks = view->topLevelItemCount();
                            disksCut = CutColumns(view).filter(QRegularExpression("^(?!(Disk|Label) \\()"));
                            for (int c = 0; c < view->columnCount(); ++c) {
                                used += view->columnWidth(c);
                                const int needed =
                                    std::max(view->header()->sectionSizeHint(c), asView->sizeHintForColumn(c));
                                (c == 1 ? diskNeeded : othersNeeded) += needed;
                            }
                            diskWidth = view->columnWidth(1);
                            room = view->viewport()->width();
                            for (int i = 0; i < disks; ++i)
                                for (int c : {1, 2})
                                    if (view->topLevelItem(i)->toolTip(c) != view->topLevelItem(i)->text(c))
                                        tips << view->topLevelItem(i)->text(c);
                            ClickLater(w, "Close");
                        }}};
        ModalScript script(steps.Handler());
        QVERIFY(ClickToolButton(window.get(), "Server"));
        QCOMPARE(steps.next, steps.steps.size());
    }
    QVERIFY2(batchCut.isEmpty(), qPrintable(batchCut.join(", ")));
    QVERIFY(disks > 0);
    QVERIFY2(disksCut.isEmpty(), qPrintable(disksCut.join(", ")));
    QVERIFY2(used <= room, qPrintable(QString("%1 of %2").arg(used).arg(room)));
    // The disk column has all the room the others leave, or all it needs.
    QVERIFY2(diskWidth >= std::min(diskNeeded, room - othersNeeded),
             qPrintable(QString("%1 of %2 (%3 left)").arg(diskWidth).arg(diskNeeded).arg(room - othersNeeded)));
    QVERIFY2(tips.isEmpty(), qPrintable(tips.join(", ")));
    QVERIFY(admin->DeleteBatchCommand("Header Check"));
}

PELMR_CLIENT_TEST_MAIN(ClientShellTest)
#include "ClientShellTest.moc"
