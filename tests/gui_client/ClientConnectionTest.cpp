// The client against a real pelmrs: the silent connect, the connect dialog,
// refused logins and changed certificates, and what the polls show. The
// waits a server names are also told against the protocol's real server
// with a recording agent behind it, which names any wait.
#include "../libpelcore/PelimorTestAgent.h"
#include "ClientTestSupport.h"
#include "SCA_ClientConnectDlg.h"
#include "SCA_ClientUpdateLock.h"
#include "SCA_DataLabelStats.h"
#include "SCA_DiskStatusLabel.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupReportsDlg.h"
#include "SCA_MultiView.h"
#include "SCA_MultiViewDisk.h"
#include "SCA_MultiViewHeader.h"
#include "SCA_MultiViewSystem.h"
#include "SCA_PelimorClient.h"
#include "SCA_PeriodicJobsDlg.h"
#include "SCA_Report.h"
#include "SCA_SideBar.h"
#include "SCA_SystemStatusLabel.h"

#include <QCursor>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimerEvent>

#include <QFontMetrics>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace client_test;

namespace {

// Fills the connect dialog and presses Connect.
gui_test::ModalAnswer::Action FillConnect(int port, const QString& password)
{
    return [port, password](QWidget* w) {
        auto* dialog = qobject_cast<SCA_ClientConnectDlg*>(w);
        if (!dialog)
            return;
        dialog->GetHostEdit()->setText("127.0.0.1");
        dialog->GetPortEdit()->setValue(port);
        dialog->GetUserEdit()->setText(SPP_BUILTIN_USER_NAME);
        dialog->GetPasswordEdit()->setText(password);
        dialog->findChild<QPushButton*>("ConnectButton")->click();
    };
}

QString CommandStatus(SCA_PelimorCln* window, const QString& name)
{
    for (int i = 0; i < window->GetCommandView()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = window->GetCommandView()->topLevelItem(i);
        if (row->text(1) == name)
            return row->text(4);
    }
    return QString();
}

// A field of /proc/meminfo in kB.
double MemInfoKb(const std::string& field)
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    double value = 0;
    std::string unit;
    while (in >> name >> value) {
        std::getline(in, unit);
        if (name == field + ":")
            return value;
    }
    return -1;
}

// Sectors read and written by every device of /proc/diskstats, in MB.
double DiskTrafficMb()
{
    std::ifstream in("/proc/diskstats");
    std::string line;
    double sectors = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string major, minor, name;
        double v[7] = {};
        fields >> major >> minor >> name;
        for (double& x : v)
            fields >> x;
        sectors += v[2] + v[6];
    }
    return sectors * 512 / 1048576;
}

// The statistics line fits its label: wrapped within its width, no line
// cut at the bottom.
// The wait window a call that lasts shows, when it is up.
QWidget* ShownWaitWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ServerWaitWindow" && w->isVisible())
            return w;
    return nullptr;
}

// Connections the kernel took for the listening socket on port that its
// process has not accepted yet (the accept queue /proc shows as the listening
// socket's receive queue); -1 when no socket listens there.
int ConnectionsWaitingAt(int port)
{
    int waiting = -1;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues;
            fields >> slot >> local >> remote >> state >> queues;
            const std::size_t colon = local.rfind(':');
            const std::size_t queueColon = queues.find(':');
            if (state != "0A" || colon == std::string::npos || queueColon == std::string::npos ||
                std::stoi(local.substr(colon + 1), nullptr, 16) != port)
                continue;
            waiting = std::max(waiting, 0) + std::stoi(queues.substr(queueColon + 1), nullptr, 16);
        }
    }
    return waiting;
}

bool StatsLineFits(QLabel* label)
{
    QFontMetrics metrics(label->font());
    QRect needed =
        metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::AlignCenter | Qt::TextWordWrap, label->text());
    return needed.width() <= label->width() && needed.height() <= label->height();
}

} // namespace

class ClientConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void ServerDownIsSilentAndRetriedUntilItAnswers();
    void WrongPasswordIsReportedOnceAndNotRetried();
    void LoginTooSoonAfterFailuresIsToldApartFromAWrongPassword();
    void LoginWaitIsBelievedUpToTheLongestTheServerAsks_data();
    void LoginWaitIsBelievedUpToTheLongestTheServerAsks();
    void ChangedCertificateIsReportedOnceWithBothFingerprints();
    void DialogConnectIsRememberedWithoutThePlainPassword();
    void PollsKeepRowsAndSelectionUntilTheCommandSetChanges();
    void UpdateLockHoldsPollsAndReconnects();
    void DebugLogArrivesInTheLogView();
    void StoppedServerNeverFreezesTheWindow();
    void CancelOnTheWaitClosesTheConnection();
    void CancelledConnectionLoggedInAgainStillReconnectsAfterALoss();
    void CancelInAPollingWindowIsToldOnce();
    void SystemFiguresAreThoseOfTheMachine();
    void MainPath();
};

void ClientConnectionTest::ServerDownIsSilentAndRetriedUntilItAnswers()
{
    int port = pelmr_test::FreePort();
    auto window = StartWindow("down_conf", port);
    QVERIFY(window);
    // The first connect and at least one retry pass without a word.
    QTRY_VERIFY_WITH_TIMEOUT(window->GetTickCount() > 7, 20000);
    QVERIFY(!window->GetInterface());
    QCOMPARE(window->GetConnectionText()->text(), QString("Press the 'Connect' button to connect to Pelimor Server"));
    QVERIFY2(!window->GetConsoleText().contains("Cannot connect"), qPrintable(window->GetConsoleText()));
    QCOMPARE(window->GetAutoReconnect(), 1);
    // The server comes: a retry logs in.
    Server server("down_server", port);
    QVERIFY2(server.Started(), server.Output().c_str());
    QVERIFY(WaitConnected(window.get()));
    QCOMPARE(window->GetConnectionText()->text(), QString("Connected To: admin@127.0.0.1"));
}

void ClientConnectionTest::WrongPasswordIsReportedOnceAndNotRetried()
{
    Server server("password_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    // No remembered server: the dialog connect is the only attempt.
    auto window = StartWindow("password_conf", 1);
    QVERIFY(window);
    gui_test::ModalAnswer answer(FillConnect(server.Port(), "not the password"));
    window->ConnectToServer();
    QVERIFY(answer.Answered());
    QTRY_VERIFY(window->GetConsoleText().contains("Cannot login to Pelimor Server @ 127.0.0.1 as admin"));
    QCOMPARE(window->GetAutoReconnect(), 0);
    QVERIFY(!window->GetInterface());
    SCA_ULONG ticks = window->GetTickCount();
    QTRY_VERIFY_WITH_TIMEOUT(window->GetTickCount() > ticks + 8, 20000);
    QCOMPARE(CountOf(window->GetConsoleText(), "Cannot login"), 1);
    // The password is shown nowhere.
    QVERIFY(!window->GetConsoleText().contains("not the password"));
}

// Wrong passwords through the dialog, one after the other: the server checks
// the first and turns away, unchecked, a try during the wait it brings. The
// client says so, with the seconds to wait, not that the login failed for
// its password. The waits grow with each failure, so a try soon comes
// during one however slow the machine.
void ClientConnectionTest::LoginTooSoonAfterFailuresIsToldApartFromAWrongPassword()
{
    Server server("throttled_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    auto window = StartWindow("throttled_conf", 1);
    QVERIFY(window);
    const QString told = "Too many failed logins from this address: try again in ";
    for (int i = 0; i < 8 && !window->GetConsoleText().contains(told); ++i) {
        gui_test::ModalAnswer answer(FillConnect(server.Port(), "not the password"));
        QVERIFY(ClickToolButton(window.get(), "Connect"));
        QVERIFY(answer.Answered());
        QTRY_COMPARE(CountOf(window->GetConsoleText(), "Cannot login"), i + 1);
    }
    const QString text = window->GetConsoleText();
    QVERIFY2(
        QRegularExpression("Cannot login to Pelimor Server @ 127\\.0\\.0\\.1 as admin\\s+.*" + told + "[1-9][0-9]* s")
            .match(text)
            .hasMatch(),
        qPrintable(text));
    // Only the tries the server checked say nothing more.
    QCOMPARE(CountOf(text, told), 1);
    QVERIFY(!window->GetInterface());
}

// A server that turns the login away unchecked names its wait: shown up to
// the longest the server's throttle asks, and as "later" beyond it.
void ClientConnectionTest::LoginWaitIsBelievedUpToTheLongestTheServerAsks_data()
{
    QTest::addColumn<quint32>("sent");
    QTest::addColumn<QString>("told");
    QTest::newRow("the longest the throttle asks") << quint32(SCA_LOGIN_RETRY_AFTER_MAX) << "in 64 s";
    QTest::newRow("the largest number") << quint32(0xFFFFFFFF) << "later";
}

void ClientConnectionTest::LoginWaitIsBelievedUpToTheLongestTheServerAsks()
{
    QFETCH(quint32, sent);
    QFETCH(QString, told);
    pelmr_test::TestFactory factory;
    factory.state.loginStatus = 0;
    factory.state.retryAfter = sent;
    SCA_ULONG error = 0;
    SCA_PelimorServer server(&factory, 0, &error);
    QCOMPARE(server.GetStatus(), SCA_ULONG(1));
    auto window = StartWindow(told == "later" ? "wait_later_conf" : "wait_shown_conf", 1);
    QVERIFY(window);
    gui_test::ModalAnswer answer(FillConnect(server.GetPort(), "any password"));
    QVERIFY(ClickToolButton(window.get(), "Connect"));
    QVERIFY(answer.Answered());
    QTRY_VERIFY2(window->GetConsoleText().contains("Too many failed logins from this address: try again " + told),
                 qPrintable(window->GetConsoleText()));
    QVERIFY(!window->GetConsoleText().contains("4294967295"));
    QVERIFY(!window->GetInterface());
    QVERIFY(factory.state.Reached("LoginEx2"));
}

void ClientConnectionTest::ChangedCertificateIsReportedOnceWithBothFingerprints()
{
    Server server("cert_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    fs::path pins = TestDirs().clientHome() / "known_servers";
    std::string known = "127.0.0.1 " + std::to_string(server.Port()) + " " + std::string(64, 'A') + "\n";
    {
        std::ifstream in(pins);
        std::string line;
        while (std::getline(in, line))
            if (line.find(" " + std::to_string(server.Port()) + " ") == std::string::npos)
                known += line + "\n";
    }
    WriteFile(pins, known);
    chmod(pins.c_str(), 0600);
    auto window = StartWindow("cert_conf", server.Port());
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->GetConsoleText().contains("has changed"), 20000);
    QCOMPARE(window->GetAutoReconnect(), 0);
    QString text = window->GetConsoleText();
    QVERIFY2(text.contains(QString(64, 'A')), qPrintable(text));
    QVERIFY2(text.contains("delete line 1 of"), qPrintable(text));
    SCA_ULONG ticks = window->GetTickCount();
    QTRY_VERIFY_WITH_TIMEOUT(window->GetTickCount() > ticks + 8, 20000);
    QCOMPARE(CountOf(window->GetConsoleText(), "has changed"), 1);
    QVERIFY(!window->GetInterface());
}

void ClientConnectionTest::DialogConnectIsRememberedWithoutThePlainPassword()
{
    Server server("remember_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    {
        auto window = StartWindow("remember_conf", 1, "wrong");
        QVERIFY(window);
        gui_test::ModalAnswer answer(FillConnect(server.Port(), SPP_BUILTIN_PASSWORD));
        window->ConnectToServer();
        QVERIFY(answer.Answered());
        QVERIFY(WaitConnected(window.get()));
        QCOMPARE(window->GetClientUserConfig()->GetConnectControlPort(), static_cast<SCA_USHORT>(server.Port()));
    }
    fs::path profile = TestDirs().clientHome() / "user_client.conf";
    struct stat st {};
    QCOMPARE(stat(profile.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    std::ifstream in(profile, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QVERIFY(text.find(std::to_string(server.Port())) != std::string::npos);
    QVERIFY(text.find(SPP_BUILTIN_PASSWORD) == std::string::npos);
    // The next start logs in with what was remembered, silently.
    SPP_Config config;
    SCA_ULONG error = 0;
    QVERIFY(config.Init("remember_conf", &error));
    auto window = std::make_unique<SCA_PelimorCln>();
    Args args({"-conf_name", "remember_conf"});
    QVERIFY(window->ParseParams(args.argc(), args.argv()) && window->InitConfiguration() && window->StartWindow(qApp));
    QVERIFY(WaitConnected(window.get()));
}

void ClientConnectionTest::PollsKeepRowsAndSelectionUntilTheCommandSetChanges()
{
    Server server("poll_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    QVERIFY(server.AddCommand("First", {SmallTree("poll_tree")}) != SCA_NONE);
    QVERIFY(server.AddCommand("Second", {SmallTree("poll_tree")}) != SCA_NONE);
    auto window = StartWindow("poll_conf", server.Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    SCA_DupCmdView* view = window->GetCommandView();
    QTRY_COMPARE(view->topLevelItemCount(), 2);
    QTreeWidgetItem* second = view->topLevelItem(1);
    view->setCurrentItem(second);
    QVERIFY(second->isSelected());
    SCA_ULONG statusId = window->GetCommandsStatusId();
    SCA_ULONG ticks = window->GetTickCount();
    QTRY_VERIFY_WITH_TIMEOUT(window->GetTickCount() > ticks + 4, 20000);
    // Same command set: rows rewritten in place, the selection kept.
    QCOMPARE(window->GetCommandsStatusId(), statusId);
    QCOMPARE(view->topLevelItem(1), second);
    QVERIFY(second->isSelected());
    QCOMPARE(second->text(2), QString("NA"));
    QCOMPARE(second->text(4), QString("Idle"));
    // A new command rebuilds the rows.
    QVERIFY(server.AddCommand("Third", {}) != SCA_NONE);
    QTRY_COMPARE_WITH_TIMEOUT(view->topLevelItemCount(), 3, 20000);
    QVERIFY(window->GetCommandsStatusId() != statusId);
    QVERIFY(view->selectedItems().isEmpty());
    QCOMPARE(view->topLevelItem(2)->text(1), QString("Third"));
}

void ClientConnectionTest::UpdateLockHoldsPollsAndReconnects()
{
    Server server("lock_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    auto window = StartWindow("lock_conf", server.Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    {
        SCA_ClientUpdateLock lock(window->GetSession());
        SCA_ClientUpdateLock nested(window->GetSession());
        SCA_ULONG ticks = window->GetTickCount();
        QVERIFY(server.AddCommand("Behind The Lock", {}) != SCA_NONE);
        // Two ticks of the window's timer pass under the lock, one of
        // which would poll: each shows the console for a report made before
        // it, which the timer does ahead of the lock's hold.
        for (int tick = 0; tick < 2; ++tick) {
            SCA_REPORT(SCA_LEVEL_ERROR, "a report under the update lock");
            QVERIFY(QTest::qWaitFor([&] { return window->GetShownReportCount() == window->GetReportCount(); }, 30000));
        }
        QCOMPARE(window->GetTickCount(), ticks);
        QCOMPARE(window->GetCommandView()->topLevelItemCount(), 0);
        QVERIFY(window->IsBusy());
    }
    QCOMPARE(window->GetUpdateLock(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(window->GetCommandView()->topLevelItemCount(), 1, 20000);
}

void ClientConnectionTest::DebugLogArrivesInTheLogView()
{
    Server server("log_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    auto window = StartWindow("log_conf", server.Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    // Adding commands and saving them makes the server log.
    auto addLogged = [&server](const std::string& name) {
        SCA_PelimorInterface* client = server.Client();
        SCA_ULONG id = SCA_NONE;
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupCommand command(&user);
        return client && client->AddCommand(name.c_str(), &id) && client->GetCommand(id, &command) &&
               client->SetCommand(id, &command);
    };
    for (int i = 0; i < 3; ++i)
        QVERIFY(addLogged("Logged " + std::to_string(i)));
    auto rowsWith = [&](const QString& text) {
        int n = 0;
        for (int i = 0; i < window->GetLogView()->topLevelItemCount(); ++i)
            n += window->GetLogView()->topLevelItem(i)->text(3) == text;
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(rowsWith("Logged 2 - add command"), 1, 20000);
    QVERIFY(window->GetLastDebugMessageId() != SCA_NONE);
    // A name with a direction mark shows escaped: the mark would show the
    // line reordered ("evildnammoc dda - exe-txt").
    QVERIFY(addLogged("evil\xe2\x80\xaetxt-exe"));
    QTRY_COMPARE_WITH_TIMEOUT(rowsWith("evil\\u202etxt-exe - add command"), 1, 20000);
    QCOMPARE(rowsWith("evil\\u202etxt-exe - save command"), 1);
    for (int i = 0; i < window->GetLogView()->topLevelItemCount(); ++i)
        QVERIFY2(!window->GetLogView()->topLevelItem(i)->text(3).contains(QChar(0x202E)),
                 qPrintable(window->GetLogView()->topLevelItem(i)->text(3)));
    SCA_ULONG ticks = window->GetTickCount();
    QTRY_VERIFY_WITH_TIMEOUT(window->GetTickCount() > ticks + 4, 20000);
    // Seen messages are not fetched again, and each arrived once.
    for (const char* text : {"Pelimor Server Initialization Completed", "Logged 0 - add command",
                             "Logged 1 - save command", "Logged 2 - add command"})
        QCOMPARE(rowsWith(text), 1);
    // Clearing empties the view and the server's log.
    window->ClearServerDebugLog();
    window->GetLogView()->ClearDebugLog();
    QCOMPARE(window->GetLastDebugMessageId(), SCA_NONE);
}

void ClientConnectionTest::StoppedServerNeverFreezesTheWindow()
{
    Server server("stopped_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    auto window = StartWindow("stopped_conf", server.Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    SCA_PelimorInterface* connection = window->GetInterface();
    // A probe on the GUI thread: it runs inside the call helper's loop while
    // the poll hangs on the stopped server.
    int busyProbes = 0;
    int busySigns = 0;
    bool swapped = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        if (!window->IsBusy())
            return;
        if (++busyProbes == 1) {
            // Neither a deferred connect nor the dialog starts a call behind
            // it, and the connection is not deleted under the call.
            QTimer::singleShot(0, window.get(), &SCA_PelimorCln::DefaultConnect);
            QTimer::singleShot(0, window.get(), &SCA_PelimorCln::ConnectToServer);
        }
        swapped = swapped || window->GetInterface() != connection;
        // Clicks are not taken meanwhile: the busy cursor says so.
        QCursor* cursor = QGuiApplication::overrideCursor();
        busySigns += cursor && cursor->shape() == Qt::BusyCursor;
    });
    probe.start(20);
    QCOMPARE(kill(server.Pid(), SIGSTOP), 0);
    // The poll gives up after its time-out and the connection is dropped.
    QVERIFY(QTest::qWaitFor([&] { return !window->GetInterface(); }, 30000));
    probe.stop();
    QVERIFY2(busyProbes >= 20, qPrintable(QString::number(busyProbes)));
    QVERIFY2(busySigns >= busyProbes / 2, qPrintable(QString("%1 of %2").arg(busySigns).arg(busyProbes)));
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!swapped);
    QCOMPARE(window->GetAutoReconnect(), 1);
    kill(server.Pid(), SIGCONT);
    QVERIFY(WaitConnected(window.get()));
}

// The main window's wait on a server that stopped answering: Cancel ends
// the wait then and there, closes the connection and leaves the window
// usable, saying how to connect again. Cancel means stop trying: no new
// connection and no wait comes back while the server stays stopped, nor
// when it answers again, until the user connects.
void ClientConnectionTest::CancelOnTheWaitClosesTheConnection()
{
    Server server("cancel_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    QVERIFY(server.AddCommand("Kept", {SmallTree("cancel_tree")}) != SCA_NONE);
    auto window = StartWindow("cancel_conf", server.Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(window->GetCommandView()->topLevelItemCount(), 1, 30000);
    QCOMPARE(ConnectionsWaitingAt(server.Port()), 0);
    auto resume = qScopeGuard([&] { kill(server.Pid(), SIGCONT); });
    QVERIFY(StopProcess(server.Pid()));

    // The next poll waits on the stopped server: its wait window comes up,
    // and the user presses its Cancel at once. A timer watches, as the wait
    // runs in a loop of its own. The clock restarts each time the window is
    // seen idle: the poll that waits was sent after the last of these.
    QString waitTitle;
    bool busyAtWait = false;
    QElapsedTimer sinceIdle;
    sinceIdle.start();
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (!waitTitle.isEmpty())
            return;
        QWidget* wait = ShownWaitWindow();
        if (!wait) {
            if (!window->IsBusy())
                sinceIdle.restart();
            return;
        }
        waitTitle = wait->windowTitle();
        busyAtWait = window->IsBusy();
        if (auto* buttons = wait->findChild<QDialogButtonBox*>())
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    watch.start(20);
    QVERIFY(QTest::qWaitFor([&] { return !waitTitle.isEmpty() && !window->IsBusy(); }, 60000));
    // Ended by the Cancel: the poll's own time-out counts from its request,
    // so it could not have fired yet.
    const qint64 waited = sinceIdle.elapsed();
    watch.stop();
    QVERIFY2(waited < 10000, qPrintable(QString::number(waited)));
    QCOMPARE(waitTitle, QString("Waiting for the Server"));
    QVERIFY(busyAtWait);
    QCOMPARE(window->GetSession()->GetCallHelper()->WasCancelled(), 1);
    QVERIFY(!ShownWaitWindow());

    // The connection is closed and the window says so; it takes input.
    const QString howToConnect = "Press the 'Connect' button to connect to Pelimor Server";
    QVERIFY(!window->GetInterface());
    QCOMPARE(window->GetConnectionText()->text(), howToConnect);
    QCOMPARE(window->GetCommandView()->topLevelItemCount(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(window->isEnabled());
    QCOMPARE(window->GetAutoReconnect(), 0);

    // While the server stays stopped the window makes no new connection
    // (the stopped server's listening socket would hold it unaccepted) and
    // shows no wait: over two rounds of its reconnect ticks, a connection
    // would come before the tick after it is counted.
    bool waitAgain = false;
    QTimer look;
    connect(&look, &QTimer::timeout, [&] { waitAgain = waitAgain || ShownWaitWindow(); });
    look.start(20);
    const SCA_ULONG ticks = window->GetTickCount();
    QVERIFY(QTest::qWaitFor([&] { return window->GetTickCount() >= ticks + 13; }, 60000));
    look.stop();
    QCOMPARE(ConnectionsWaitingAt(server.Port()), 0);
    QVERIFY(!waitAgain);
    QVERIFY(!window->GetInterface());
    QCOMPARE(window->GetConnectionText()->text(), howToConnect);

    // Nor once the server answers again: the user's Connect brings it back.
    QCOMPARE(kill(server.Pid(), SIGCONT), 0);
    resume.dismiss();
    const SCA_ULONG resumed = window->GetTickCount();
    QVERIFY(QTest::qWaitFor([&] { return window->GetTickCount() >= resumed + 13; }, 60000));
    QVERIFY(!window->GetInterface());
    gui_test::ModalAnswer answer(FillConnect(server.Port(), SPP_BUILTIN_PASSWORD));
    QVERIFY(ClickToolButton(window.get(), "Connect"));
    QVERIFY(answer.Answered());
    QVERIFY(WaitConnected(window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(window->GetCommandView()->topLevelItemCount(), 1, 30000);
    QVERIFY(window->GetConnectionText()->text() != howToConnect);
    QCOMPARE(window->GetAutoReconnect(), 1);
}

// A Cancel in the reports window on a server that stopped answering closes
// the connection; a later Refresh there, once the server answers again,
// logs in anew on it. That connection is one the user made: lost later (the
// server killed and started again), the window reconnects by itself as
// after any lost connection.
void ClientConnectionTest::CancelledConnectionLoggedInAgainStillReconnectsAfterALoss()
{
    Server server("relogin_server", Server::kDrawnPort);
    QVERIFY2(server.Started(), server.Output().c_str());
    auto window = StartWindow("relogin_conf", server.Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    QAction* allReports = nullptr;
    for (QAction* a : window->menuBar()->findChildren<QAction*>())
        if (a->text() == "View All Reports ..." && !allReports)
            allReports = a;
    QVERIFY(allReports);
    auto resume = qScopeGuard([&] { kill(server.Pid(), SIGCONT); });

    // 0: the window is up; 1: its Refresh waits on the stopped server;
    // 2: cancelled; 3: the second Refresh ran on the resumed server.
    int step = 0;
    bool cancelled = false;
    QStringList boxes;
    QString failure;
    QTimer script;
    connect(&script, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            return;
        }
        if (QWidget* wait = ShownWaitWindow()) {
            if (step == 1 && !cancelled)
                if (auto* buttons = wait->findChild<QDialogButtonBox*>()) {
                    cancelled = true;
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                }
            return;
        }
        auto* reports = qobject_cast<SCA_DupReportsDlg*>(modal);
        if (!reports || !reports->isVisible())
            return;
        if (step == 0) {
            step = 1;
            if (!StopProcess(server.Pid())) {
                failure = "the server did not stop";
                reports->reject();
                return;
            }
            QTimer::singleShot(0, reports, [&, reports] {
                ClickButton(reports, "Refresh");
                step = 2;
            });
        } else if (step == 2) {
            step = 3;
            kill(server.Pid(), SIGCONT);
            QTimer::singleShot(0, reports, [&, reports] {
                ClickButton(reports, "Refresh");
                step = 4;
            });
        } else if (step == 4) {
            step = 5;
            ClickButton(reports, "Close");
        }
    });
    script.start(20);
    allReports->trigger();
    script.stop();
    resume.dismiss();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(cancelled);
    QCOMPARE(step, 5);
    QCOMPARE(window->GetSession()->GetCallHelper()->WasCancelled(), 0);
    // The second Refresh logged in again on the window's connection.
    QVERIFY(window->GetInterface() && window->GetInterface()->GetNetTransport()->IsConnected());
    QVERIFY(window->PollServerStatus());

    // The server is lost, not cancelled: the window reconnects by itself.
    server.Kill();
    QTRY_VERIFY_WITH_TIMEOUT(!window->GetInterface(), 30000);
    server.Start();
    QVERIFY2(server.Started(), server.Output().c_str());
    QCOMPARE(window->GetAutoReconnect(), 1);
    QVERIFY(WaitConnected(window.get()));
}

// The periodic jobs window asks its server each second. Cancel on the wait
// for a server that stopped answering: the poll that met it is told once,
// and no later poll tells it again while the window
// stays open. Closed, the main window finds its connection ended by the
// user and does not reconnect by itself, also once the server answers.
void ClientConnectionTest::CancelInAPollingWindowIsToldOnce()
{
    Server server("poll_cancel_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    auto window = StartWindow("poll_cancel_conf", server.Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    QAction* jobs = nullptr;
    for (QAction* a : window->menuBar()->findChildren<QAction*>())
        if (a->text() == "Schedule Periodic Jobs ..." && !jobs)
            jobs = a;
    QVERIFY(jobs);
    auto resume = qScopeGuard([&] { kill(server.Pid(), SIGCONT); });

    // The polls the window makes are its timer's ticks; counted on the
    // window, so that the test waits on them, never on a clock.
    struct TickCounter : QObject {
        SCA_PeriodicJobsDlg* dialog = nullptr;
        int ticks = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            ticks +=
                e->type() == QEvent::Timer && static_cast<QTimerEvent*>(e)->timerId() == dialog->GetTimerId() ? 1 : 0;
            return false;
        }
    } counter;
    // 0: the window is up; 1: the server stopped; 2: cancelled; 3: closed.
    int step = 0;
    int ticksAtCancel = 0;
    QString failure;
    QTimer script;
    connect(&script, &QTimer::timeout, [&] {
        if (QWidget* wait = ShownWaitWindow()) {
            if (step == 1)
                if (auto* buttons = wait->findChild<QDialogButtonBox*>()) {
                    step = 2;
                    ticksAtCancel = counter.ticks;
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                }
            return;
        }
        auto* dialog = qobject_cast<SCA_PeriodicJobsDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (step == 0) {
            step = 1;
            counter.dialog = dialog;
            dialog->installEventFilter(&counter);
            if (!StopProcess(server.Pid())) {
                failure = "the server did not stop";
                dialog->reject();
            }
        } else if (step == 2 && counter.ticks >= ticksAtCancel + 6) {
            step = 3;
            ClickButton(dialog, "Hide");
        }
    });
    script.start(20);
    jobs->trigger();
    script.stop();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(step, 3);

    // One line tells the failed poll.
    QTRY_VERIFY_WITH_TIMEOUT(window->GetConsoleText().contains("Cannot get periodic job list"), 30000);
    const QString console = window->GetConsoleText();
    QVERIFY2(console.count("Cannot get periodic job list") == 1, qPrintable(console));

    // The connection the user ended is not tried again by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!window->GetInterface(), 30000);
    QCOMPARE(window->GetAutoReconnect(), 0);
    QCOMPARE(kill(server.Pid(), SIGCONT), 0);
    resume.dismiss();
    const SCA_ULONG resumed = window->GetTickCount();
    QVERIFY(QTest::qWaitFor([&] { return window->GetTickCount() >= resumed + 13; }, 60000));
    QVERIFY(!window->GetInterface());
}

// The system and transfer-rate panels show what the server's own system
// monitor reads, in the units the panels print: free memory in MB near
// /proc's MemAvailable, and a transfer rate no faster than the disks moved
// meanwhile.
void ClientConnectionTest::SystemFiguresAreThoseOfTheMachine()
{
    Server server("figures_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    auto window = StartWindow("figures_conf", server.Port());
    QVERIFY(window);
    // The layout with the side bar, on screen at the window's least size.
    QVERIFY(window->InitLayout(0));
    window->resize(window->minimumSize());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The first two panels switched to the system figures and the transfer
    // rate through their header menus.
    auto* views = window->GetSideBar()->GetViews();
    QVERIFY(views->Count() >= 2);
    SCA_MultiView* panels[2] = {views->GetHead()->element, views->GetHead()->next->element};
    const int kinds[2] = {3, 6};
    for (int i = 0; i < 2; ++i)
        for (QAction* a : panels[i]->GetHeader()->GetMenuButton()->menu()->actions())
            if (a->data().toInt() == kinds[i])
                a->trigger();
    auto* system = qobject_cast<SCA_MultiViewSystem*>(panels[0]->GetBody());
    auto* rate = qobject_cast<SCA_MultiViewDisk*>(panels[1]->GetBody());
    QVERIFY(system && rate);
    QVERIFY(WaitConnected(window.get()));
    const double trafficBefore = DiskTrafficMb();
    QElapsedTimer span;
    span.start();

    static const QRegularExpression memory("^Memory Usage: [0-9.]+ %   Free: ([0-9.]+) MB$");
    SCA_DataLabelStats* memoryLine = system->GetLabel()->GetStatsLabel();
    QTRY_VERIFY_WITH_TIMEOUT(memory.match(memoryLine->GetText()).hasMatch(), 20000);
    const double shownFree = memory.match(memoryLine->GetText()).captured(1).toDouble();
    const double availableMb = MemInfoKb("MemAvailable") / 1024;
    const double totalMb = MemInfoKb("MemTotal") / 1024;
    QVERIFY(availableMb > 0 && totalMb > 0);
    // Memory moves while others run: the same order of size, never more
    // than the machine holds.
    QVERIFY2(shownFree > availableMb / 2 && shownFree < availableMb * 2 && shownFree <= totalMb,
             qPrintable(QString("shown %1 MB, /proc %2 MB").arg(shownFree).arg(availableMb)));

    // A rate shown once the server's samples all lie after the first read.
    static const QRegularExpression mbPerSec("^([0-9.]+) MB/Sec$");
    QTest::qWait(static_cast<int>(std::max<qint64>(0, 3500 - span.elapsed())));
    QTRY_VERIFY(mbPerSec.match(rate->GetLabel()->GetValueLabel()->text()).hasMatch());
    const double shownRate = mbPerSec.match(rate->GetLabel()->GetValueLabel()->text()).captured(1).toDouble();
    const double movedMb = DiskTrafficMb() - trafficBefore;
    QVERIFY2(
        shownRate <= movedMb + 1.0,
        qPrintable(QString("shown %1 MB/Sec, %2 MB moved in %3 ms").arg(shownRate).arg(movedMb).arg(span.elapsed())));

    // Neither statistics line loses its ends in the side bar.
    QVERIFY(memoryLine->isVisible());
    QVERIFY2(StatsLineFits(memoryLine), qPrintable(memoryLine->text()));
    SCA_DataLabelStats* rateLine = rate->GetLabel()->GetStatsLabel();
    QTRY_VERIFY(rateLine->GetText().startsWith("Read: "));
    QVERIFY2(StatsLineFits(rateLine), qPrintable(rateLine->text()));
}

void ClientConnectionTest::MainPath()
{
    Server server("main_server", Server::kDrawnPort);
    QVERIFY2(server.Started(), server.Output().c_str());
    std::string tree = SmallTree("main_tree");
    SCA_ULONG first = server.AddCommand("Main One", {tree});
    QVERIFY(first != SCA_NONE);
    QVERIFY(server.AddCommand("Main Two", {tree}) != SCA_NONE);
    // Started as a user starts it: nothing remembered, the connect dialog.
    auto window = StartWindow("main_conf", 1, "");
    QVERIFY(window);
    gui_test::ModalAnswer answer(FillConnect(server.Port(), SPP_BUILTIN_PASSWORD));
    window->ConnectToServer();
    QVERIFY(answer.Answered());
    QVERIFY(WaitConnected(window.get()));
    QTRY_COMPARE(window->GetCommandView()->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(window->GetCommandView()->topLevelItem(i)->text(2), QString("NA"));
        QCOMPARE(window->GetCommandView()->topLevelItem(i)->text(3), QString("NA"));
        QCOMPARE(window->GetCommandView()->topLevelItem(i)->text(4), QString("Idle"));
    }
    SCA_ULONG taskId = 0;
    QVERIFY(server.Client()->StartCommand(first, 0, 0, &taskId));
    QTRY_COMPARE_WITH_TIMEOUT(CommandStatus(window.get(), "Main One"), QString("Completed"), 60000);
    QTreeWidgetItem* row = window->GetCommandView()->topLevelItem(0);
    QTRY_VERIFY_WITH_TIMEOUT(row->text(3).startsWith("1 Duplicate\n"), 20000);
    QVERIFY(row->text(2) != "NA");
    QCOMPARE(CommandStatus(window.get(), "Main Two"), QString("Idle"));
    // Killed and started again on its port: logged into again by the
    // client's own retries (every 3 s), with no user action. How soon is a
    // figure for the benchmark, printed here, not a verdict: a loaded
    // machine may take longer.
    server.DropClient();
    server.Kill();
    QTRY_VERIFY_WITH_TIMEOUT(!window->GetInterface(), 20000);
    server.Start();
    QVERIFY2(server.Started(), server.Output().c_str());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(WaitConnected(window.get(), 20000));
    qInfo("logged into the restarted server again after %lld ms", static_cast<long long>(clock.elapsed()));
}

PELMR_CLIENT_TEST_MAIN(ClientConnectionTest)
#include "ClientConnectionTest.moc"
