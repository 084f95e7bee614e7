// The main window's results, database reports, server options, backup and
// restore and the wizard, against a real pelmrs on 127.0.0.1 and an SQLite
// reports database through unixODBC. Every modal window the client opens is
// answered by a script that knows it by its class or its title.
#include "ClientTestSupport.h"
#include "DamagedBackups.h"
#include "DupReportBuilder.h"
#include "ModalScript.h"
#include "ModalSteps.h"
#include "PgPasswordTrap.h"
#include "SCA_ClnCommandLine.h"
#include "SCA_ClnMain.h"
#include "SCA_DiskVolumeList.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupReporterSql.h"
#include "SCA_DupReportsDlg.h"
#include "SCA_DupReportsGui.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_DupSaveReportDlg.h"
#include "SCA_DupView.h"
#include "SCA_EntryDlg.h"
#include "SCA_LoaderProgressDlg.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_ProgressDlgEx.h"
#include "SCA_SearchRuleCategory.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleLength.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_SearchRuleTime.h"
#include "SCA_SearchRuleUser.h"
#include "SCA_SecretBox.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SqlInterface.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportInfo.h"
#include "SCA_SqlReportsDlg.h"
#include "SCA_StatusLabel.h"
#include "SCA_TimeFormat.h"
#include "SCA_ToolButton.h"
#include "SCA_UserConfigFile.h"
#include "SPP_CfgFields.h"
#include "SPP_OptionsDlg.h"
#include "TestSandbox.h"
#include "UserConfigLists.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

using namespace client_test;
using pelmr_test::AddOneOfEachList;
using pelmr_test::kOtherLists;

namespace {

// Chooses a file in Qt's own file dialog.
void ChooseFile(QWidget* w, const QString& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog)
        return Reject(w);
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
}

// A report of exactly count duplicate files: pairs, and one set of three
// when the count is odd.
// A report made elsewhere on another day, unless made here today.
std::unique_ptr<SCA_DupReport> SyntheticReport(SPP_Config* config, SCA_DupConfigUser* user, SCA_ULONG count,
                                               bool madeHereToday = false)
{
    auto report = std::make_unique<SCA_DupReport>(config, user, nullptr);
    report->SetReportTitle("Synthetic");
    char host[SCA_NAME_SIZE] = "fixture-host", date[SCA_DATE_SIZE] = "2026/01/02";
    if (madeHereToday) {
        ::gethostname(host, sizeof(host));
        host[sizeof(host) - 1] = 0;
        SCA_GetDateStringEx(date, sizeof(date), "/");
    }
    report->SetHostName(host);
    report->SetDate(date);
    report->SetTime("03:04:05");
    char a[32], b[32], c[32];
    SCA_ULONG i = 0;
    for (SCA_ULONG left = count; left > 0; ++i) {
        std::snprintf(a, sizeof(a), "a%u.dat", unsigned(i));
        std::snprintf(b, sizeof(b), "b%u.dat", unsigned(i));
        std::snprintf(c, sizeof(c), "c%u.dat", unsigned(i));
        if (left == 3) {
            pelmr_test::AddTestSet(*report, 100 + i, {{"/data/s", a}, {"/data/s", b}, {"/data/s", c}});
            left = 0;
        } else {
            pelmr_test::AddTestSet(*report, 100 + i, {{"/data/s", a}, {"/data/s", b}});
            left -= 2;
        }
    }
    return report;
}

std::string CurrentUserName()
{
    struct passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : "";
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The secret the server keeps on disk under a field name of its user
// configuration, opened with the server's own key.
std::string StoredSecret(const fs::path& serverHome, const char* field)
{
    SCA_ConfigObj stored("UserConfig");
    std::string value;
    if (!stored.Load((serverHome / "user.conf").c_str()) || !stored.GetField(field, &value))
        return "<missing>";
    if (!SCA_SecretBox::IsSealed(value.c_str()))
        return value;
    SCA_SecretBox box;
    std::string plain;
    if (box.LoadKey((serverHome / SCA_SECRET_KEY_FILE).c_str(), 0) && box.Open(value.c_str(), &plain))
        return plain;
    return "<unopened>";
}

// The server's user configuration as a client receives it.
// The server's stored data source with the password values in it opened.
std::string StoredDataSource(const fs::path& serverHome)
{
    SCA_ConfigObj stored("UserConfig");
    std::string value;
    if (!stored.Load((serverHome / "user.conf").c_str()) || !stored.GetField("OdbcDataSource", &value))
        return "<missing>";
    SCA_SecretBox box;
    if (!box.LoadKey((serverHome / SCA_SECRET_KEY_FILE).c_str(), 0))
        return "<no key>";
    SCA_SqlInterface::ReplacePasswordValues(&value, [&](const std::string& v, std::string* by) {
        if (!SCA_SecretBox::IsSealed(v.c_str()))
            *by = "<not sealed: " + v + ">";
        else if (!box.Open(v.c_str(), by))
            *by = "<unopened>";
        return 1;
    });
    return value;
}

std::unique_ptr<SCA_DupConfigUser> ServerUser(Server& server, SPP_Config* config)
{
    auto user = std::make_unique<SCA_DupConfigUser>(config, nullptr);
    SCA_PelimorInterface* client = server.Client();
    if (!client || !client->GetProductConfig(config) || !client->GetUserConfig(config, user.get()))
        return nullptr;
    return user;
}

// Changes the server's user configuration through the protocol, as change
// says; false when a step fails.
bool ChangeServerUser(Server& server, const std::function<void(SCA_DupConfigUser*)>& change)
{
    SPP_Config config;
    auto user = ServerUser(server, &config);
    if (!user)
        return false;
    change(user.get());
    return server.Client()->SetUserConfig(user.get(), 0xFFFFFFFF);
}

// The secrets the backup and restore tests give the server to keep.
bool GiveServerSecrets(Server& server)
{
    return ChangeServerUser(server, [](SCA_DupConfigUser* user) {
        user->SetEmailPassword("smtp-secret");
        user->SetOdbcPassword("db-secret");
    });
}

// A main window logged in to the server; null when it cannot connect.
std::unique_ptr<SCA_PelimorCln> WindowOn(Server& server, const char* conf)
{
    auto window = StartWindow(conf, server.Port());
    if (!window || !WaitConnected(window.get()))
        return nullptr;
    return window;
}

// A file named name in a directory of its own under the sandbox.
fs::path SandboxFile(const char* dir, const char* name)
{
    fs::path file = TestDirs().sandbox() / dir / name;
    fs::create_directories(file.parent_path());
    return file;
}

// Answers the file dialog with file and every other window with Ok.
ModalScript::Handler ChooseThenOk(const fs::path& file)
{
    return [file](QWidget* w) {
        if (qobject_cast<QFileDialog*>(w))
            ChooseFile(w, QString::fromStdString(file.string()));
        else
            Press(w, QMessageBox::Ok);
    };
}

} // namespace

class ClientResultsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void ReportOpensThroughTheRightPath_data();
    void ReportOpensThroughTheRightPath();
    void CancelledDownloadOpensNothing();
    void CancelOnAServerThatStoppedAnsweringEndsAtOnce();
    void DownloadEndClosesItsDialogWithoutAPoll();
    void ReopenedReportFindsItsMemoryKept();
    void CommandWithoutDuplicatesShowsTheMessage();

    void DatabaseReportOpensOnlyDuplicateReports_data();
    void DatabaseReportOpensOnlyDuplicateReports();

    void DatabaseDialogBacksUpDeletesAndRestores();
    void ClientAsksForThePasswordInTheDataSourceAtEachDatabaseDoor_data();
    void ClientAsksForThePasswordInTheDataSourceAtEachDatabaseDoor();
    void DatabaseNamedByItsDataSourceKeepsAnImport();

    void OptionsKeepTheServersSecretsUnlessTyped_data();
    void OptionsKeepTheServersSecretsUnlessTyped();
    void OptionsKeepThePasswordInTheDataSourceForItsServer_data();
    void OptionsKeepThePasswordInTheDataSourceForItsServer();
    void OptionsBringBackNothingTheServerDeleted();
    void ControlPortChangeAsksOkOrCancel_data();
    void ControlPortChangeAsksOkOrCancel();
    void OnePortForControlAndWebIsRefused_data();
    void OnePortForControlAndWebIsRefused();
    void ServerOnItsOwnPortSurvivesOptionsAndRestore();
    void ReturnOnTheRestoreWarningRestoresNothing();
    void UsersPageFollowsTheMask_data();
    void UsersPageFollowsTheMask();

    void BackupHoldsPlaceholdersAtMode0600();
    void RestoreRefusesAnotherProductType();
    void RestoreKeepsTheServersSecretsAndReconnects();
    void RestoreFromTheMenuKeepsTheReplacedConfigurationAside();
    void RestoreLeavesTheServerTheBackupsLists_data();
    void RestoreLeavesTheServerTheBackupsLists();
    void RestoreOfADamagedBackupChangesNothing_data();
    void RestoreOfADamagedBackupChangesNothing();
    void RestoreOntoAnotherServerNamesThePasswordsToSetAgain();
    void RestoreOfAClearBackupKeepsAPasswordThatBeginsAsTheMark();
    void RestoreBeyondTheUsersRightsChangesNothing();

    void PresetRules_data();
    void PresetRules();
    void WizardSearchesTheServersLocalDisksOnly();

private:
    SCA_ULONG AddSyntheticReport(SCA_ULONG dupFiles, bool madeHereToday = false, Server* on = nullptr);
    std::unique_ptr<SCA_PelimorCln> ConnectedWindow(const char* conf);

    std::unique_ptr<Server> m_server;
    std::unique_ptr<SCA_PelimorCln> m_presetWindow;
};

void ClientResultsTest::initTestCase()
{
    m_server = std::make_unique<Server>("results");
    QVERIFY(m_server->Started());
    QVERIFY(m_server->Client());
}

void ClientResultsTest::cleanupTestCase()
{
    m_presetWindow.reset();
    m_server.reset();
}

SCA_ULONG ClientResultsTest::AddSyntheticReport(SCA_ULONG dupFiles, bool madeHereToday, Server* on)
{
    Server* server = on ? on : m_server.get();
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    auto report = SyntheticReport(&config, &user, dupFiles, madeHereToday);
    // Imported from a file beside the server, as a large report comes.
    char file[SCA_PATH_SIZE] = {};
    SCA_ULONG status = 0, id = SCA_NONE;
    pelmr_test::ReportCatcher catcher;
    int named = server->Client()->GetNextReportFileName(file);
    int saved = named && report->Save(file, nullptr, nullptr);
    int imported = saved && server->Client()->ImportReport(0, file, &status, &id);
    // The import answers an error code: 0 when taken.
    if (!imported || status != 0 || id == SCA_NONE) {
        qWarning("synthetic report: named %d saved %d imported %d status %u file %s", named, saved, imported,
                 unsigned(status), file);
        for (const auto& e : catcher.Entries())
            qWarning("report: %s", e.text.c_str());
        return SCA_NONE;
    }
    return id;
}

std::unique_ptr<SCA_PelimorCln> ClientResultsTest::ConnectedWindow(const char* conf)
{
    return WindowOn(*m_server, conf);
}

// Below 100,000 duplicate files the report comes in the call; from 100,000
// on the loader downloads it under its progress dialog. Either way the
// results window, built while the report comes, shows the whole report,
// asks before acting on one made elsewhere or on another day, holds the
// server's custom rules, and its edit of them goes back.
void ClientResultsTest::ReportOpensThroughTheRightPath_data()
{
    QTest::addColumn<int>("dupFiles");
    QTest::addColumn<bool>("throughLoader");
    QTest::addColumn<bool>("madeHereToday");
    QTest::newRow("99,999 in the call") << 99999 << false << false;
    QTest::newRow("100,000 through the loader") << 100000 << true << false;
    QTest::newRow("99,999 made here today") << 99999 << false << true;
    QTest::newRow("100,000 made here today") << 100000 << true << true;
}

void ClientResultsTest::ReportOpensThroughTheRightPath()
{
    QFETCH(int, dupFiles);
    QFETCH(bool, throughLoader);
    QFETCH(bool, madeHereToday);
    SCA_ULONG id = AddSyntheticReport(dupFiles, madeHereToday);
    QVERIFY(id != SCA_NONE);
    SCA_PelimorInterface* client = m_server->Client();
    SCA_SearchRuleSet serverRules(nullptr);
    SCA_SearchRuleList list(nullptr);
    QVERIFY(serverRules.AddRuleList("Kept", &list));
    QVERIFY(client->SetCustomRules(&serverRules));
    auto window = ConnectedWindow("threshold");
    QVERIFY(window);
    SCA_ULONG shownFiles = 0;
    QStringList rulesShown;
    int goAhead = -1;
    bool asked = false;
    ModalScript script([&](QWidget* w) {
        auto* results = qobject_cast<SCA_DupResultsDlg*>(w);
        if (!results)
            return Press(w, QMessageBox::No);
        if (asked)
            return;
        asked = true;
        shownFiles = results->GetReport() ? SCA_ULONG(results->GetReport()->GetDupFiles()) : 0;
        for (auto& item : *results->GetCustomRules())
            rulesShown << QString::fromUtf8(item.name ? item.name : "");
        results->GetCustomRules()->AddRuleList("Added", &list);
        QTimer::singleShot(0, results, [&goAhead, results] {
            goAhead = results->CheckReportValid();
            Reject(results);
        });
    });
    QCOMPARE(window->ViewReport(id), 1);
    QCOMPARE(script.Saw("SCA_LoaderProgressDlg"), throughLoader);
    QVERIFY(script.Saw("SCA_DupResultsDlg"));
    QCOMPARE(shownFiles, SCA_ULONG(dupFiles));
    QCOMPARE(goAhead, madeHereToday ? 1 : 0);
    QCOMPARE(script.Seen().filter("The report was created on a different").size(), madeHereToday ? 0 : 1);
    QCOMPARE(rulesShown, QStringList{"Kept"});
    SCA_SearchRuleSet after(nullptr);
    QVERIFY(client->GetCustomRules(&after));
    QStringList rulesAfter;
    for (auto& item : after)
        rulesAfter << QString::fromUtf8(item.name ? item.name : "");
    QCOMPARE(rulesAfter, (QStringList{"Kept", "Added"}));
    QCOMPARE(script.LeftOpen(), 0);
    QCOMPARE(window->GetUpdateLock(), 0);
    SCA_SearchRuleSet noRules(nullptr);
    QVERIFY(client->SetCustomRules(&noRules));
}

// Below 100,000 duplicate files a report is loaded in the window's call
// helper's thread, so into that thread's heap, and freed when its results
// window closes. Under the client's heap policy the next open finds that
// memory kept; a heap that gave the report's pages (some 5,000) back to the
// system faults them in again.
void ClientResultsTest::ReopenedReportFindsItsMemoryKept()
{
#ifdef PELMR_SANITIZED
    QSKIP("the sanitizer's allocator keeps its own heaps: the C library's pad does not apply");
#endif
    SCA_ClnSetHeapPolicy();
    SCA_ULONG id = AddSyntheticReport(99999);
    QVERIFY(id != SCA_NONE);
    auto window = ConnectedWindow("reopen");
    QVERIFY(window);
    ModalScript script([](QWidget* w) {
        if (qobject_cast<SCA_DupResultsDlg*>(w))
            QTimer::singleShot(0, w, [w] { Reject(w); });
    });
    auto minorFaults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    };
    QCOMPARE(window->ViewReport(id), 1);
    // Whether a heap without the policy gave its memory back depends on what
    // else it holds: of three reopens at least one found it gone.
    for (int reopen = 1; reopen <= 3; ++reopen) {
        long before = minorFaults();
        QCOMPARE(window->ViewReport(id), 1);
        long faults = minorFaults() - before;
        QVERIFY2(faults < 1000, qPrintable(QString("reopen %1 faulted in %2 pages").arg(reopen).arg(faults)));
    }
    QCOMPARE(script.Seen().count("SCA_DupResultsDlg"), 4);
}

void ClientResultsTest::CancelledDownloadOpensNothing()
{
    SCA_ULONG id = AddSyntheticReport(100000);
    QVERIFY(id != SCA_NONE);
    auto window = ConnectedWindow("cancel");
    QVERIFY(window);
    pelmr_test::ReportCatcher catcher;
    ModalScript script([](QWidget* w) { Reject(w); });
    QCOMPARE(window->ViewReport(id), 0);
    QCOMPARE(script.Seen(), QStringList{"SCA_LoaderProgressDlg"});
    // The user's own cancel is no error.
    for (const auto& e : catcher.Entries())
        QVERIFY2(e.level < SCA_LEVEL_WARNING, e.text.c_str());
    // The connection is still usable: the loader is stopped, not left on it.
    QCOMPARE(window->ViewReport(id) == 0, true);
}

// A report opened from the reports window while the server has stopped
// answering (stopped, its connections open): Cancel on the download's
// progress dialog ends it at once, long before the server's reply time-out;
// the user's own cancel is no error and raises no console. Once the server
// answers again, the same reports window logs in anew: Refresh lists the
// reports and the report opens.
void ClientResultsTest::CancelOnAServerThatStoppedAnsweringEndsAtOnce()
{
    SCA_ULONG id = AddSyntheticReport(100000);
    QVERIFY(id != SCA_NONE);
    auto window = ConnectedWindow("stalled");
    QVERIFY(window);
    QAction* allReports = nullptr;
    for (QAction* a : window->menuBar()->findChildren<QAction*>())
        if (a->text() == "View All Reports ..." && !allReports)
            allReports = a;
    QVERIFY(allReports);
    const pid_t server = m_server->Pid();
    std::atomic<bool> resumedBySafety{false};
    // When the server was stopped (none before).
    std::atomic<std::chrono::steady_clock::time_point> stoppedAt{};
    bool stopped = false, resumed = false, closing = false;
    bool canceledWhileStopped = false;
    int listedAfter = -1, listedBefore = -2;
    int reopened = 0;
    SCA_ULONG reportsBefore = 0, reportsAfter = 0;
    QString failure, consoleAfterCancel;
    bool consoleShown = false;
    QStringList boxes;
    QElapsedTimer sinceCancel, sinceResume;
    QTimer script;
    script.setInterval(20);
    // The report's row in the reports window.
    auto reportRow = [id](SCA_DupReportsDlg* reports) -> QTreeWidgetItem* {
        QTreeWidget* view = reports->GetReportsView();
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (view->topLevelItem(i)->data(0, Qt::UserRole).toUInt() == id)
                return view->topLevelItem(i);
        return nullptr;
    };
    // The row clicked, then double-clicked, which opens the report; from a
    // timer of its own: the download runs while this script goes on.
    auto openRow = [reportRow](SCA_DupReportsDlg* reports) {
        QTimer::singleShot(0, reports, [reports, reportRow] {
            QTreeWidget* view = reports->GetReportsView();
            QTreeWidgetItem* row = reportRow(reports);
            if (!row)
                return;
            QPoint at = view->visualItemRect(row).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        });
    };
    connect(&script, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            canceledWhileStopped =
                canceledWhileStopped || (box->text() == "Operation Canceled" && stopped && !resumedBySafety.load());
            box->button(QMessageBox::Ok)->click();
            return;
        }
        if (auto* progress = qobject_cast<SCA_ProgressDlgEx*>(modal)) {
            if (!sinceCancel.isValid() && progress->GetCancelButton()) {
                sinceCancel.start();
                QTest::mouseClick(progress->GetCancelButton(), Qt::LeftButton);
            }
            return;
        }
        if (auto* results = qobject_cast<SCA_DupResultsDlg*>(modal)) {
            ++reopened;
            results->reject();
            return;
        }
        auto* reports = qobject_cast<SCA_DupReportsDlg*>(modal);
        if (!reports)
            return;
        if (!stopped && !sinceCancel.isValid()) {
            QTreeWidgetItem* row = reportRow(reports);
            if (!row) {
                failure = "the report is not listed";
                return reports->reject();
            }
            // The row on screen first.
            if (!reports->isVisible() || reports->GetReportsView()->visualItemRect(row).isEmpty())
                return;
            listedBefore = reports->GetReportsView()->topLevelItemCount();
            // The console as the user left it: closed, everything read.
            if (window->GetConsole())
                window->GetConsole()->hide();
            window->SetShownReportCount(window->GetReportCount());
            reportsBefore = window->GetReportCount();
            stopped = StopProcess(server);
            stoppedAt = std::chrono::steady_clock::now();
            openRow(reports);
            return;
        }
        if (stopped && !boxes.isEmpty()) {
            stopped = !(kill(server, SIGCONT) == 0);
            resumed = true;
            sinceResume.start();
            consoleAfterCancel = window->GetConsoleText();
            reportsAfter = window->GetReportCount();
            // The same window goes on: Refresh, then the report again.
            QTimer::singleShot(0, reports, [&, reports] {
                ClickButton(reports, "Refresh");
                listedAfter = reports->GetReportsView()->topLevelItemCount();
                openRow(reports);
            });
            return;
        }
        // The report reopened, or a bounded wait for it over: the window
        // closes, so that a test that fails never hangs.
        if (resumed && (reopened || sinceResume.elapsed() > 20000) && !closing) {
            closing = true;
            consoleShown = window->GetConsole() && window->GetConsole()->isVisible();
            ClickButton(reports, "Close");
        }
    });
    script.start();
    // Never left stopped, also while a cancel that waits freezes this
    // thread: half the reply time-out the cancel must not wait for, counted
    // from the stop (a busy machine may take long to open the window before
    // it), then the server answers again.
    std::mutex safetyLock;
    std::condition_variable safetyWake;
    bool ended = false;
    std::thread safety([&] {
        const auto half = std::chrono::milliseconds(SCA_PelimorClient::kReplyTimeoutMs / 2);
        auto stoppedLongEnough = [&] {
            const auto at = stoppedAt.load();
            return at != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() - at >= half;
        };
        std::unique_lock<std::mutex> hold(safetyLock);
        while (!safetyWake.wait_for(hold, std::chrono::milliseconds(100), [&] { return ended; }))
            if (stoppedLongEnough()) {
                resumedBySafety = kill(server, SIGCONT) == 0;
                return;
            }
    });
    allReports->trigger();
    script.stop();
    {
        std::lock_guard<std::mutex> hold(safetyLock);
        ended = true;
    }
    safetyWake.notify_all();
    safety.join();
    kill(server, SIGCONT);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(sinceCancel.isValid());
    QCOMPARE(boxes, QStringList{"Operation Canceled"});
    QVERIFY2(canceledWhileStopped,
             qPrintable(QString("the cancel took %1 ms, until the server answered").arg(sinceCancel.elapsed())));
    // The cancel is the user's own: nothing was logged as an error.
    QCOMPARE(reportsAfter, reportsBefore);
    QVERIFY2(!consoleAfterCancel.contains(QRegularExpression(" E ")), qPrintable(consoleAfterCancel));
    QVERIFY2(!consoleShown, qPrintable(window->GetConsoleText()));
    QCOMPARE(listedAfter, listedBefore);
    QCOMPARE(reopened, 1);
    QVERIFY2(!window->GetConsoleText().contains(QRegularExpression(" E ")), qPrintable(window->GetConsoleText()));
    // The main window goes on with the connection the dialog logged in.
    QTRY_VERIFY_WITH_TIMEOUT(window->GetInterface() && window->GetInterface()->GetNetTransport()->IsConnected(), 30000);
    QVERIFY(window->PollServerStatus());
}

// The loader posts its end to its progress dialog, which closes on that
// alone: only posted calls are delivered here, never the dialog's poll
// timer. A dialog gone before the loader ends gets nothing.
void ClientResultsTest::DownloadEndClosesItsDialogWithoutAPoll()
{
    SCA_ULONG id = AddSyntheticReport(100000);
    QVERIFY(id != SCA_NONE);
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    {
        SCA_DupReport report(&config, &user, nullptr);
        SCA_DupReportLoader loader(&config, &user, nullptr, m_server->Client());
        SCA_LoaderProgressDlg dialog(nullptr, &loader);
        loader.SetEndNotice(dialog.EndNotice());
        // Shown before the start, its first poll dropped: nothing but the
        // loader's notice can end it.
        dialog.show();
        QCoreApplication::removePostedEvents(&dialog, QEvent::MetaCall);
        QVERIFY(loader.DownloadReport(id, &report));
        QCOMPARE(loader.Wait(60000), 1u);
        QVERIFY(dialog.isVisible());
        QCoreApplication::sendPostedEvents(&dialog, QEvent::MetaCall);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), 1);
        QCOMPARE(loader.GetProcessStatus(), SCA_ULONG(SCA_STATUS_COMPLETED));
        QCOMPARE(SCA_ULONG(report.GetDupFiles()), SCA_ULONG(100000));
    }
    {
        SCA_DupReport report(&config, &user, nullptr);
        SCA_DupReportLoader loader(&config, &user, nullptr, m_server->Client());
        auto dialog = std::make_unique<SCA_LoaderProgressDlg>(nullptr, &loader);
        loader.SetEndNotice(dialog->EndNotice());
        QVERIFY(loader.DownloadReport(id, &report));
        dialog.reset();
        QCOMPARE(loader.Wait(60000), 1u);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(loader.GetProcessStatus(), SCA_ULONG(SCA_STATUS_COMPLETED));
    }
}

void ClientResultsTest::CommandWithoutDuplicatesShowsTheMessage()
{
    fs::path tree = TestDirs().sandbox() / "unique";
    WriteFile(tree / "one.txt", "1");
    WriteFile(tree / "two.txt", "22");
    SCA_ULONG id = m_server->AddCommand("Unique Files", {tree.string()});
    QVERIFY(id != SCA_NONE);
    auto window = ConnectedWindow("nodups");
    QVERIFY(window);
    ModalScript script([](QWidget* w) { Press(w, QMessageBox::Ok); });
    // Without a selection the user is told to pick one.
    window->GetCommandView()->clearSelection();
    window->ViewCommandReport();
    QVERIFY(script.Saw("Please, select a duplicate files search command."));
    // Never searched: no report to open.
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < window->GetCommandView()->topLevelItemCount(); ++i)
        if (window->GetCommandView()->topLevelItem(i)->data(0, Qt::UserRole).toUInt() == id)
            row = window->GetCommandView()->topLevelItem(i);
    QVERIFY(row);
    window->GetCommandView()->setCurrentItem(row);
    row->setSelected(true);
    window->ViewCommandReport();
    QVERIFY(script.Saw("No duplicate files search results to display."));
    QVERIFY(!script.Saw("SCA_DupResultsDlg"));
}

// A database holding a duplicate-files report (type 201) lists and opens it
// in the results window; one holding a report of another type lists nothing
// and opens nothing. The password the server keeps is asked for, masked.
void ClientResultsTest::DatabaseReportOpensOnlyDuplicateReports_data()
{
    QTest::addColumn<bool>("duplicateReport");
    QTest::newRow("type 201 opens") << true;
    QTest::newRow("another type is not offered") << false;
}

void ClientResultsTest::DatabaseReportOpensOnlyDuplicateReports()
{
    QFETCH(bool, duplicateReport);
    fs::path dbDir = TestDirs().sandbox() / (duplicateReport ? "db201" : "db301");
    fs::create_directories(dbDir);
    std::string dsn = "Driver=SQLite3;Database=" + (dbDir / "reports.db").string() + ";Timeout=30000";
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_ULONG id = SCA_NONE;
    {
        SCA_SqlManager sql(&config, &user, nullptr);
        char error[1024] = {};
        QVERIFY2(sql.Connect(dsn.c_str(), "", "", error, sizeof(error)), error);
        if (duplicateReport) {
            auto report = SyntheticReport(&config, &user, 4);
            QCOMPARE(report->Save(&sql, nullptr, &id), 1);
        } else {
            QVERIFY(sql.CreateReport(301, "2026/01/02", "03:04:05", "host", "user", "Other Kind", "label", 4, 40,
                                     "input", "sig", &id, 0));
            QVERIFY(sql.CloseReport(id));
        }
    }
    Server server(duplicateReport ? "db201-server" : "db301-server");
    QVERIFY(server.Started());
    QVERIFY(ChangeServerUser(server, [&dsn](SCA_DupConfigUser* user) {
        user->SetEnableOdbc(1);
        user->SetOdbcDataSource(dsn.c_str());
        user->SetOdbcUser("");
        user->SetOdbcPassword("kept-by-the-server");
    }));
    auto window = WindowOn(server, duplicateReport ? "db201" : "db301");
    QVERIFY(window);
    SCA_DupConfigUser* serverUser = window->GetServerUserConfig();

    bool masked = false;
    int listed = 0;
    ModalScript script([&](QWidget* w) {
        if (auto* ask = qobject_cast<QInputDialog*>(w)) {
            masked = ask->textEchoMode() == QLineEdit::Password;
            ask->setTextValue("typed-password");
            ask->accept();
        } else if (auto* reports = qobject_cast<SCA_SqlReportsDlg*>(w)) {
            listed = reports->GetReportList()->topLevelItemCount();
            if (listed == 0)
                return Reject(w);
            reports->GetReportList()->setCurrentItem(reports->GetReportList()->topLevelItem(0));
            reports->GetReportList()->topLevelItem(0)->setSelected(true);
            reports->OpenReport();
        } else if (qobject_cast<SCA_DupResultsDlg*>(w)) {
            QTimer::singleShot(0, w, [w] { Reject(w); });
        } else {
            Press(w, QMessageBox::Ok);
        }
    });
    window->ViewDatabaseReports();
    QVERIFY(masked);
    QCOMPARE(listed, duplicateReport ? 1 : 0);
    QCOMPARE(script.Saw("SCA_DupResultsDlg"), duplicateReport);
    // The typed password is for this connection only.
    QCOMPARE(QString(serverUser->GetOdbcPassword()), QString(SPP_SECRET_PLACEHOLDER_TEXT));
}

// The database reports, and the results window of a report from the server
// as it saves to the reports database and exports to it, connect to the
// database on their own, from a client that has just started. A password the
// server keeps (in the data source, or in the password field) comes as the
// placeholder: each door asks for it, and the database is sent what the user
// typed, never the placeholder nor nothing.
void ClientResultsTest::ClientAsksForThePasswordInTheDataSourceAtEachDatabaseDoor_data()
{
    QTest::addColumn<QString>("door");
    QTest::addColumn<bool>("inDataSource");
    QTest::addColumn<bool>("detached");
    const char* const doors[] = {"Export", "Save", "View SQL Database Reports ..."};
    for (bool inDataSource : {true, false}) {
        const char* kept = inDataSource ? "data source" : "password field";
        for (const char* door : doors)
            QTest::newRow(qPrintable(QString("%1, kept in the %2").arg(door, kept)))
                << QString(door) << inDataSource << false;
        // The viewer the client starts on its own for one report.
        for (const char* door : {"Export", "Save"})
            QTest::newRow(qPrintable(QString("detached viewer's %1, kept in the %2").arg(door, kept)))
                << QString(door) << inDataSource << true;
    }
}

void ClientResultsTest::ClientAsksForThePasswordInTheDataSourceAtEachDatabaseDoor()
{
    QFETCH(QString, door);
    QFETCH(bool, inDataSource);
    QFETCH(bool, detached);
    const std::string stored = "Stored-Source-Secret-9";
    const QString typed = "Typed-For-Once-2";
    pelmr_test::PgPasswordTrap trap;
    QVERIFY(trap.Port() != 0);
    Server pelmrs("results-db-ask");
    QVERIFY(pelmrs.Started());
    QVERIFY(ChangeServerUser(pelmrs, [&](SCA_DupConfigUser* user) {
        user->SetEnableOdbc(1);
        user->SetOdbcDataSource((trap.DataSource() + (inDataSource ? ";Uid=rep;Pwd=" + stored : "")).c_str());
        user->SetOdbcUser("rep");
        user->SetOdbcPassword(inDataSource ? "" : stored.c_str());
    }));
    SCA_ULONG id = AddSyntheticReport(40, true, &pelmrs);
    QVERIFY(id != SCA_NONE);

    // Once the window lists the sets, one is highlighted (the results tests'
    // way) and the door clicked.
    auto clickDoor = [door](SCA_DupResultsDlg* results) {
        auto* listed = new QTimer(results);
        listed->setInterval(10);
        QObject::connect(listed, &QTimer::timeout, results, [listed, results, door] {
            QTreeWidget* view = results->GetDupView();
            QTreeWidgetItem* first = view->topLevelItem(0);
            if (!first)
                return;
            listed->stop();
            first->setSelected(true);
            view->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
            ClickLater(results, door);
        });
        listed->start();
    };
    int resultsShown = 0;
    QString asked;
    ModalScript script([&](QWidget* w) {
        if (auto* results = qobject_cast<SCA_DupResultsDlg*>(w)) {
            // Shown again each time a window it opened closes.
            if (++resultsShown > 1)
                return Reject(w);
            clickDoor(results);
        } else if (auto* save = qobject_cast<SCA_DupSaveReportDlg*>(w)) {
            QComboBox* format = save->GetFormatCombo();
            format->setCurrentIndex(format->findText("SQL Database"));
            save->GetSaveButton()->click();
        } else if (auto* ask = qobject_cast<QInputDialog*>(w)) {
            asked = ask->labelText();
            QTest::keyClicks(ask->findChild<QLineEdit*>(), typed);
            ask->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        } else {
            Press(w, QMessageBox::Ok);
        }
    });
    const bool results = door == "Export" || door == "Save";
    std::unique_ptr<SCA_PelimorCln> window;
    if (detached) {
        // A fresh process's viewer: its window is not modal, so it is found
        // as the program's top window, and closed once the database was
        // reached and every box answered.
        SCA_ConfigObj params("Params");
        Args args({"-vdr", std::to_string(id), "-conf_name", "results-db-detached", "-host", "127.0.0.1", "-port",
                   std::to_string(pelmrs.Port()), "-user", SPP_BUILTIN_USER_NAME, "-password", SPP_BUILTIN_PASSWORD});
        QVERIFY(ParseCommandLine(&params, args.argc(), args.argv(), "test") == 1);
        SCA_DupReportsGui gui(nullptr, &params);
        QTimer poll;
        poll.setInterval(10);
        bool clicked = false;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* top = qobject_cast<SCA_DupResultsDlg*>(gui.GetTopWindow());
            if (!top || !top->isVisible())
                return;
            if (!clicked) {
                clicked = true;
                ++resultsShown;
                clickDoor(top);
            } else if (!QApplication::activeModalWidget() && (!trap.Passwords().empty() || clock.elapsed() > 60000)) {
                ++resultsShown;
                top->reject();
            }
        });
        poll.start();
        QCOMPARE(gui.Run(), 1);
    } else if (!(window = WindowOn(pelmrs, "results-db-ask"))) {
        QFAIL("no main window");
    } else if (results) {
        window->ViewReport(id);
    } else {
        QAction* view = nullptr;
        for (QAction* a : window->menuBar()->findChildren<QAction*>())
            if (a->text() == door)
                view = a;
        QVERIFY(view);
        view->trigger();
    }
    QCOMPARE(resultsShown, results ? 2 : 0);
    QCOMPARE(QString::fromStdString(trap.Passwords()), typed + "\n");
    QVERIFY2(!asked.isEmpty(), qPrintable(script.Seen().join(" / ")));
    if (inDataSource)
        QVERIFY2(asked.contains("Pwd=********"), qPrintable(asked));
    QVERIFY(!asked.contains(QString::fromStdString(stored)));
    QCOMPARE(script.LeftOpen(), 0);
}

// The database dialog's own operations run the SQL reporter under their
// progress dialog and list the database again after each: a backup writes
// one file per report, a deleted report leaves the list, a restore of the
// backup brings it back, an export writes the chosen report only.
void ClientResultsTest::DatabaseDialogBacksUpDeletesAndRestores()
{
    fs::path dir = TestDirs().sandbox() / "db-operations";
    fs::create_directories(dir / "backup");
    fs::create_directories(dir / "export");
    std::string dsn = "Driver=SQLite3;Database=" + (dir / "reports.db").string() + ";Timeout=30000";
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_SqlManager sql(&config, &user, nullptr);
    char error[1024] = {};
    QVERIFY2(sql.Connect(dsn.c_str(), "", "", error, sizeof(error)), error);
    SCA_ULONG first = SCA_NONE, second = SCA_NONE;
    {
        auto a = SyntheticReport(&config, &user, 4);
        QCOMPARE(a->Save(&sql, nullptr, &first), 1);
        auto b = SyntheticReport(&config, &user, 6);
        b->SetTime("04:05:06");
        QCOMPARE(b->Save(&sql, nullptr, &second), 1);
    }
    SCA_DupReporterSql reporter(&config, &user, nullptr, &sql);
    SCA_SqlReportsDlg dialog(nullptr, &config, &user, nullptr, &sql, &reporter, 201);
    QCOMPARE(dialog.FillDialog(), 1);
    QCOMPARE(dialog.GetReportList()->topLevelItemCount(), 2);
    ModalScript script([](QWidget*) {});

    auto files = [](const fs::path& d) {
        int n = 0;
        for (const auto& e : fs::directory_iterator(d))
            n += e.path().extension() == ".bkr";
        return n;
    };
    QCOMPARE(dialog.BackupReports(QString::fromStdString((dir / "backup").string())), 1);
    QCOMPARE(files(dir / "backup"), 2);
    QCOMPARE(dialog.DeleteReports({first}), 1);
    QCOMPARE(dialog.GetReportList()->topLevelItemCount(), 1);
    QCOMPARE(dialog.GetReportList()->topLevelItem(0)->text(4), QString::number(second));
    QCOMPARE(dialog.RestoreReports(QString::fromStdString((dir / "backup").string())), 1);
    QCOMPARE(dialog.GetReportList()->topLevelItemCount(), 2);
    QCOMPARE(dialog.ExportReports({second}, QString::fromStdString((dir / "export").string())), 1);
    QCOMPARE(files(dir / "export"), 1);
    QVERIFY(script.Saw("SCA_LoaderProgressDlg"));
    // Closing hands back no report to open.
    dialog.reject();
    QCOMPARE(dialog.GetNoOpen(), 1);
    QVERIFY(!dialog.GetSelectedReport());
}

// A reports database given by the name of its ODBC data source, as a user
// sets one up: a report imported through the dialog's Import button is in
// the database file, and listed when the dialog is opened again.
void ClientResultsTest::DatabaseNamedByItsDataSourceKeepsAnImport()
{
    fs::path dir = TestDirs().sandbox() / "db-named";
    fs::create_directories(dir);
    fs::path database = dir / "reports.db";
    WriteFile(dir / "odbc.ini",
              "[pelmr_client_reports]\nDriver = SQLite3\nDatabase = " + database.string() + "\nTimeout = 30000\n");
    qputenv("ODBCINI", (dir / "odbc.ini").string().c_str());
    fs::path file = dir / "imported.bkr";
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        QVERIFY(SyntheticReport(&config, &user, 4)->Save(file.c_str(), nullptr, nullptr));
    }
    Server server("db-named-server");
    QVERIFY(server.Started());
    QVERIFY(ChangeServerUser(server, [](SCA_DupConfigUser* user) {
        user->SetEnableOdbc(1);
        user->SetOdbcDataSource("pelmr_client_reports");
        user->SetOdbcUser("");
        user->SetOdbcPassword("");
    }));
    auto window = WindowOn(server, "db-named");
    QVERIFY(window);
    QAction* view = nullptr;
    for (QAction* a : window->menuBar()->findChildren<QAction*>())
        if (a->text() == "View SQL Database Reports ...")
            view = a;
    QVERIFY(view);

    // First opening: empty; Import, then Close.
    QList<int> listed;
    QString status;
    {
        bool importStarted = false;
        ModalScript importing([&](QWidget* w) {
            if (auto* reports = qobject_cast<SCA_SqlReportsDlg*>(w)) {
                if (listed.isEmpty()) {
                    listed << reports->GetReportList()->topLevelItemCount();
                    ClickLater(w, "Import ...");
                } else if (!importStarted) {
                    // The dialog is on top again once the file is chosen,
                    // also for a moment before its progress window opens:
                    // its list is read when the import says it is done.
                    importStarted = true;
                    auto* done = new QTimer(reports);
                    QObject::connect(done, &QTimer::timeout, reports, [&, reports, done] {
                        QString text = reports->GetStatusLabel()->GetStatusText();
                        if (QApplication::activeModalWidget() != reports || !text.contains("report(s) done"))
                            return;
                        done->stop();
                        listed << reports->GetReportList()->topLevelItemCount();
                        status = text;
                        ClickLater(reports, "Close");
                    });
                    done->start(10);
                }
            } else if (qobject_cast<QFileDialog*>(w)) {
                ChooseFile(w, QString::fromStdString(file.string()));
            } else if (qobject_cast<QInputDialog*>(w)) {
                Reject(w);
            } else if (!qobject_cast<SCA_LoaderProgressDlg*>(w)) {
                Press(w, QMessageBox::Ok);
            }
        });
        view->trigger();
    }
    QCOMPARE(listed, (QList<int>{0, 1}));
    QVERIFY2(status.contains("1 of 1 report(s) done, 0 failed."), qPrintable(status));
    QVERIFY(fs::exists(database) && fs::file_size(database) > 0);

    // Opened again, over a new connection: the report is still there.
    listed.clear();
    ModalScript reopening([&](QWidget* w) {
        if (auto* reports = qobject_cast<SCA_SqlReportsDlg*>(w))
            listed << reports->GetReportList()->topLevelItemCount();
        if (qobject_cast<QDialog*>(w) && !qobject_cast<QMessageBox*>(w))
            ClickLater(w, "Close");
        else
            Press(w, QMessageBox::Ok);
    });
    view->trigger();
    QCOMPARE(listed, (QList<int>{1}));
    qunsetenv("ODBCINI");
}

// The options dialog shows the server's secrets as placeholders. One left
// alone goes back as the placeholder and the server keeps its own; one the
// user typed replaces it.
void ClientResultsTest::OptionsKeepTheServersSecretsUnlessTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // clang-format off
    QTest::newRow("left alone") << QString() << "smtp-secret";
    QTest::newRow("typed anew") << "fresh-secret" << "fresh-secret";
    // clang-format on
}

void ClientResultsTest::OptionsKeepTheServersSecretsUnlessTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Server server(typed.isEmpty() ? "opts-kept" : "opts-typed");
    QVERIFY(server.Started());
    QVERIFY(ChangeServerUser(server, [](SCA_DupConfigUser* user) {
        user->SetEmailPassword("smtp-secret");
        user->SetEmailServer("mail.example");
    }));
    QCOMPARE(StoredSecret(server.Home(), "EmailPassword"), std::string("smtp-secret"));

    auto window = WindowOn(server, typed.isEmpty() ? "opts-kept" : "opts-typed");
    QVERIFY(window);
    QString shown;
    ModalScript script([&](QWidget* w) {
        auto* options = qobject_cast<SPP_OptionsDlg*>(w);
        if (!options)
            return Press(w, QMessageBox::Ok);
        auto* password = options->Field<QLineEdit>("EmailPassword");
        shown = password ? password->text() : "<none>";
        if (!typed.isEmpty()) {
            password->selectAll();
            QTest::keyClicks(password, typed);
        }
        options->Field<QSpinBox>("MaxLogMessage")->setValue(4321);
        options->accept();
    });
    window->AdvancedOptions();
    QCOMPARE(shown, QString(SPP_SECRET_PLACEHOLDER_TEXT));
    QCOMPARE(StoredSecret(server.Home(), "EmailPassword"), stored.toStdString());
    SPP_Config config;
    auto after = ServerUser(server, &config);
    QVERIFY(after);
    QCOMPARE(after->GetMaxLogMessage(), SCA_ULONG(4321));
    QCOMPARE(QString(after->GetEmailServer()), QString("mail.example"));
    // The remembered login password is never the placeholder.
    QVERIFY(QString(window->GetClientUserConfig()->GetConnectPassword()) != SPP_SECRET_PLACEHOLDER_TEXT);
}

// The report database given by a connection string that holds its
// password: the options page shows the placeholder in its place, and the
// server keeps the password while the data source names the same server.
// Pointed at another server, the save is refused and nothing changes.
void ClientResultsTest::OptionsKeepThePasswordInTheDataSourceForItsServer_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("kept");
    QTest::newRow("same server") << "db" << true;
    QTest::newRow("another server") << "elsewhere" << false;
}

void ClientResultsTest::OptionsKeepThePasswordInTheDataSourceForItsServer()
{
    QFETCH(QString, server);
    QFETCH(bool, kept);
    const std::string secret = "source-secret-7";
    const std::string stored = "Driver=PostgreSQL Unicode;Server=db;Database=rep;Uid=rep;Pwd=" + secret;
    Server pelmrs(kept ? "source-kept" : "source-moved");
    QVERIFY(pelmrs.Started());
    QVERIFY(ChangeServerUser(pelmrs, [&](SCA_DupConfigUser* user) { user->SetOdbcDataSource(stored.c_str()); }));
    QCOMPARE(StoredDataSource(pelmrs.Home()), stored);

    auto window = WindowOn(pelmrs, kept ? "source-kept" : "source-moved");
    QVERIFY(window);
    QString shown;
    ModalScript script([&](QWidget* w) {
        auto* options = qobject_cast<SPP_OptionsDlg*>(w);
        if (!options)
            return Press(w, QMessageBox::Ok);
        auto* source = options->Field<QLineEdit>("OdbcDataSource");
        shown = source ? source->text() : "<none>";
        if (source) {
            source->selectAll();
            QTest::keyClicks(source, QString(shown).replace("Server=db", "Server=" + server));
        }
        options->Field<QSpinBox>("MaxLogMessage")->setValue(4321);
        options->accept();
    });
    window->AdvancedOptions();
    QCOMPARE(shown, QString("Driver=PostgreSQL Unicode;Server=db;Database=rep;Uid=rep;Pwd=********"));
    QCOMPARE(StoredDataSource(pelmrs.Home()), stored);
    SPP_Config config;
    auto after = ServerUser(pelmrs, &config);
    QVERIFY(after);
    QCOMPARE(after->GetMaxLogMessage() == 4321, kept);
    QVERIFY(!window->GetConsoleText().contains(QString::fromStdString(secret)));
    if (!kept)
        QTRY_VERIFY2(window->GetConsoleText().contains("Cannot save server configuration file"),
                     qPrintable(window->GetConsoleText()));
}

void ClientResultsTest::ControlPortChangeAsksOkOrCancel_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Ok saves the new port") << int(QMessageBox::Ok) << false;
    QTest::newRow("Cancel restores the old port") << int(QMessageBox::Cancel) << true;
}

void ClientResultsTest::ControlPortChangeAsksOkOrCancel()
{
    QFETCH(int, answer);
    QFETCH(bool, kept);
    Server server(kept ? "port-cancel" : "port-ok");
    QVERIFY(server.Started());
    auto window = WindowOn(server, kept ? "port-cancel" : "port-ok");
    QVERIFY(window);
    SPP_Config config;
    auto before = ServerUser(server, &config);
    QVERIFY(before);
    const SCA_USHORT oldPort = before->GetServerControlPort();
    const SCA_USHORT newPort = oldPort == 40111 ? 40112 : 40111;
    QString question;
    ModalScript script([&](QWidget* w) {
        if (auto* options = qobject_cast<SPP_OptionsDlg*>(w)) {
            options->Field<QSpinBox>("ControlPort")->setValue(newPort);
            options->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            question = box->text();
            Press(w, QMessageBox::StandardButton(answer));
        }
    });
    window->AdvancedOptions();
    QCOMPARE(question, QString("The server control port changes from %1 to %2.\n"
                               "In order to apply the changed server control port, you need to restart the server. "
                               "Press 'Ok' to save the new control port or press 'Cancel' to restore the last value.\n"
                               "This client goes on connecting to port %3 until you connect to another one.")
                           .arg(oldPort)
                           .arg(newPort)
                           .arg(server.Port()));
    SPP_Config config2;
    auto after = ServerUser(server, &config2);
    QVERIFY(after);
    QCOMPARE(after->GetServerControlPort(), kept ? oldPort : newPort);
    // The window stays with the server it is connected to.
    QCOMPARE(window->GetClientUserConfig()->GetConnectControlPort(), SCA_USHORT(server.Port()));
}

// The control port and the web access port cannot be one port (the web
// interface could not start), and a port set to 0 would have the server
// listen wherever the system puts it: Ok in the options refuses either with
// its reason and stays open on the Ports page. The server refuses one port
// for both too when a client sends it anyway, as a change of the options or
// as a whole configuration.
void ClientResultsTest::OnePortForControlAndWebIsRefused_data()
{
    // The ports typed (-1 leaves the field as it is) and the refusal.
    QTest::addColumn<int>("controlTyped");
    QTest::addColumn<int>("webTyped");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("one port for both") << 40121 << 40121
                                       << "The server control port and the web access port must be different ports.";
    QTest::newRow("web access port 0") << -1 << 0 << "The web access port must be a number from 1 to 65535.";
    QTest::newRow("control port 0") << 0 << -1 << "The server control port must be a number from 1 to 65535.";
}

void ClientResultsTest::OnePortForControlAndWebIsRefused()
{
    QFETCH(int, controlTyped);
    QFETCH(int, webTyped);
    QFETCH(QString, refusal);
    Server server("port-clash");
    QVERIFY(server.Started());
    QVERIFY(ChangeServerUser(server, [](SCA_DupConfigUser* user) { user->SetWebAccessPort(40133); }));
    auto window = WindowOn(server, "port-clash");
    QVERIFY(window);
    SPP_Config config;
    auto before = ServerUser(server, &config);
    QVERIFY(before);
    const SCA_USHORT control = before->GetServerControlPort();
    const SCA_USHORT web = before->GetWebAccessPort();
    QCOMPARE(web, SCA_USHORT(40133));
    if (controlTyped == int(control))
        controlTyped = webTyped = controlTyped + 1;
    bool stayed = false;
    QString page;
    // The options window is on top again once the refusal's box closes; on a
    // busy machine the script may see it there before the Cancel below: it
    // is answered once.
    QPointer<SPP_OptionsDlg> answered;
    ModalScript script([&](QWidget* w) {
        if (auto* options = qobject_cast<SPP_OptionsDlg*>(w)) {
            if (options == answered)
                return;
            answered = options;
            // Later, so that the script answers the refusal's box while Ok
            // waits.
            QTimer::singleShot(0, options, [&, options] {
                if (controlTyped >= 0)
                    options->Field<QSpinBox>("ControlPort")->setValue(controlTyped);
                if (webTyped >= 0)
                    options->Field<QSpinBox>("WebAccessPort")->setValue(webTyped);
                options->SetCurrentPage(0);
                Click(options->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
                stayed = options->isVisible();
                if (auto* pages = options->findChild<QListWidget*>())
                    page = pages->currentItem() ? pages->currentItem()->text() : QString();
                Click(options->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
            });
        } else {
            Press(w, QMessageBox::Ok);
        }
    });
    window->AdvancedOptions();
    QVERIFY2(script.Seen() == (QStringList{"SPP_OptionsDlg", refusal}), qPrintable(script.Seen().join("\n")));
    QVERIFY(stayed);
    QCOMPARE(page, QString("Ports"));
    SPP_Config config2;
    auto after = ServerUser(server, &config2);
    QVERIFY(after);
    QCOMPARE(after->GetServerControlPort(), control);
    QCOMPARE(after->GetWebAccessPort(), web);
    if (controlTyped != webTyped)
        return;
    const SCA_USHORT both = SCA_USHORT(controlTyped);

    // The server's door, for the parts the options send and for all.
    for (SCA_ULONG parts : {SCA_ULONG(0x8421), SCA_ULONG(0xFFFFFFFF)}) {
        SPP_Config sent;
        auto user = ServerUser(server, &sent);
        QVERIFY(user);
        user->SetServerControlPort(both);
        user->SetWebAccessPort(both);
        QVERIFY(!server.Client()->SetUserConfig(user.get(), parts));
        SPP_Config config3;
        auto stored = ServerUser(server, &config3);
        QVERIFY(stored);
        QCOMPARE(stored->GetServerControlPort(), control);
        QCOMPARE(stored->GetWebAccessPort(), web);
    }
}

// A server started on a port of its own (-control_port) is not on its
// configuration's port: the options, a restore and the client's own restart
// all leave the client connecting to where the server listens.
void ClientResultsTest::ServerOnItsOwnPortSurvivesOptionsAndRestore()
{
    Server server("own-port", Server::kDrawnPort);
    QVERIFY(server.Started());
    SPP_Config config;
    auto stored = ServerUser(server, &config);
    QVERIFY(stored);
    QVERIFY(stored->GetServerControlPort() != server.Port());
    auto window = WindowOn(server, "own-port");
    QVERIFY(window);
    {
        ModalScript script([](QWidget* w) {
            if (auto* options = qobject_cast<SPP_OptionsDlg*>(w))
                options->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            else
                Press(w, QMessageBox::Ok);
        });
        QVERIFY(ClickToolButton(window.get(), "Options"));
        QCOMPARE(script.Seen(), QStringList{"SPP_OptionsDlg"});
    }
    QCOMPARE(window->GetClientUserConfig()->GetConnectControlPort(), SCA_USHORT(server.Port()));

    const fs::path file = SandboxFile("own-port-files", "server.bkx");
    {
        ModalScript script(ChooseThenOk(file));
        window->BackupConfiguration();
        QVERIFY(script.Saw("Product configuration exported."));
    }
    server.DropClient();
    {
        ModalScript script(ChooseThenOk(file));
        window->RestoreConfiguration();
        QVERIFY2(script.Saw("Server configuration imported."), qPrintable(script.Seen().join(" | ")));
    }
    QVERIFY(WaitConnected(window.get(), 60000));

    // Started again as the program starts: it finds the server by itself.
    window.reset();
    auto again = std::make_unique<SCA_PelimorCln>();
    Args args({"-conf_name", "own-port"});
    QVERIFY(again->ParseParams(args.argc(), args.argv()) && again->InitConfiguration());
    QCOMPARE(again->GetClientUserConfig()->GetConnectControlPort(), SCA_USHORT(server.Port()));
    QVERIFY(again->StartWindow(qApp));
    QVERIFY(WaitConnected(again.get(), 30000));
}

// A reflex Return on the restore's warning restores nothing: no file is
// asked for.
void ClientResultsTest::ReturnOnTheRestoreWarningRestoresNothing()
{
    auto window = WindowOn(*m_server, "restore-return");
    QVERIFY(window);
    ModalScript script([](QWidget* w) {
        if (qobject_cast<QMessageBox*>(w))
            gui_test::ModalAnswer::Return()(w);
        else
            Reject(w);
    });
    window->RestoreConfiguration();
    QCOMPARE(script.Seen(),
             QStringList{"The current server configuration will be lost.\nAre you sure you want to continue?"});
}

// Bit 1024 of the mask is the users page; the window chooses the mask by
// the user's right 64.
void ClientResultsTest::UsersPageFollowsTheMask_data()
{
    QTest::addColumn<uint>("mask");
    QTest::addColumn<bool>("users");
    QTest::newRow("with right 64: 0xFFF") << 0xFFFu << true;
    QTest::newRow("without right 64: 0xBFF") << 0xBFFu << false;
}

void ClientResultsTest::UsersPageFollowsTheMask()
{
    QFETCH(uint, mask);
    QFETCH(bool, users);
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SPP_OptionsDlg dialog(nullptr, &config, &user, nullptr, mask, 0);
    QCOMPARE(dialog.FillDialog(), 1);
    QCOMPARE(dialog.FindPage("Users") != nullptr, users);
    QCOMPARE(dialog.GetPageCount(), users ? 11 : 10);
    QVERIFY(dialog.FindPage("Ports"));

    // The administrator holds right 64 and sees the users page.
    auto window = ConnectedWindow("mask");
    QVERIFY(window);
    QVERIFY(window->GetPermissions() & 64);
    bool seen = false;
    ModalScript script([&](QWidget* w) {
        if (auto* options = qobject_cast<SPP_OptionsDlg*>(w))
            seen = options->FindPage("Users") != nullptr;
        Reject(w);
    });
    window->AdvancedOptions();
    QVERIFY(seen);
}

void ClientResultsTest::BackupHoldsPlaceholdersAtMode0600()
{
    Server server("backup");
    QVERIFY(server.Started());
    QVERIFY(GiveServerSecrets(server));
    auto window = WindowOn(server, "backup");
    QVERIFY(window);
    const fs::path file = SandboxFile("backup-files", "server.bkx");
    ModalScript script(ChooseThenOk(file));
    window->BackupConfiguration();
    QVERIFY(script.Saw("Product configuration exported."));
    struct stat st {};
    QCOMPARE(stat(file.c_str(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    std::string text = ReadAll(file);
    QVERIFY(text.find("db-secret") == std::string::npos);
    QVERIFY(text.find("smtp-secret") == std::string::npos);
    // Each secret the server keeps is marked so in the file, and a restore
    // of it keeps the server's own.
    SCA_ConfigObj saved("ServerConfig");
    SCA_ULONG fileType = 0;
    QVERIFY(SCA_ReadUserConfigFile(file.c_str(), &saved, &fileType));
    QCOMPARE(fileType, SCA_ULONG(1011));
    QCOMPARE(QString(saved.GetFieldText("EmailPassword")), QString(SPP_SECRET_PLACEHOLDER_TEXT));
    QCOMPARE(QString(saved.GetFieldText("OdbcPassword")), QString(SPP_SECRET_PLACEHOLDER_TEXT));
    SCA_ULONG productType = 0;
    QVERIFY(saved.GetField("ProductType", &productType));
    QCOMPARE(productType, window->GetServerProductType());
    // Nothing but the file itself is left beside it.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
        Q_UNUSED(e);
        ++entries;
    }
    QCOMPARE(entries, 1);
}

// A backup from a server of another product type is refused and leaves
// the server as it was.
void ClientResultsTest::RestoreRefusesAnotherProductType()
{
    Server server("restore");
    QVERIFY(server.Started());
    auto window = WindowOn(server, "restore");
    QVERIFY(window);
    const fs::path file = SandboxFile("restore-files", "other.bkx");
    {
        SPP_Config config;
        auto user = ServerUser(server, &config);
        QVERIFY(user);
        user->SetMaxLogMessage(777);
        SCA_ConfigObj obj("ServerConfig");
        QVERIFY(user->Serialize(&obj, SPP_SECRET_PLACEHOLDER));
        obj.SetField("ProductType", SCA_ULONG(window->GetServerProductType() + 1));
        QVERIFY(obj.Save(file.c_str(), 1011, 9, nullptr, 0600));
    }
    SCA_ULONG logBefore = 0;
    {
        SPP_Config config;
        auto user = ServerUser(server, &config);
        QVERIFY(user);
        logBefore = user->GetMaxLogMessage();
        QVERIFY(logBefore != 777);
    }
    pelmr_test::ReportCatcher catcher;
    ModalScript script(ChooseThenOk(file));
    window->RestoreConfiguration();
    QVERIFY(script.Saw("The current server configuration will be lost.\nAre you sure you want to continue?"));
    QVERIFY(catcher.Has(SCA_LEVEL_ERROR, "The specified configuration file is invalid."));
    QVERIFY(!script.Saw("Server configuration imported."));
    QVERIFY(window->GetInterface());
    SPP_Config config;
    auto after = ServerUser(server, &config);
    QVERIFY(after);
    QCOMPARE(after->GetMaxLogMessage(), logBefore);
}

// A backup of the server's own type is taken in whole, except the secrets
// it marks: the server keeps its own. The server restarts and the window
// connects again by itself.
void ClientResultsTest::RestoreKeepsTheServersSecretsAndReconnects()
{
    Server server("restore-ok", Server::kDrawnPort);
    QVERIFY(server.Started());
    QVERIFY(GiveServerSecrets(server));
    const std::string serverPasswordBefore = StoredSecret(server.Home(), "ServerPassword");
    auto window = WindowOn(server, "restore-ok");
    QVERIFY(window);
    const fs::path file = SandboxFile("restore-ok-files", "server.bkx");
    {
        ModalScript script(ChooseThenOk(file));
        window->BackupConfiguration();
        QVERIFY(script.Saw("Product configuration exported."));
    }
    {
        SCA_ConfigObj saved("ServerConfig");
        SCA_ULONG fileType = 0;
        QVERIFY(SCA_ReadUserConfigFile(file.c_str(), &saved, &fileType));
        saved.SetField("MaxLogMessage", SCA_ULONG(555));
        QVERIFY(saved.Save(file.c_str(), 1011, 9, nullptr, 0600));
    }
    server.DropClient();
    ModalScript script(ChooseThenOk(file));
    window->RestoreConfiguration();
    QVERIFY2(script.Saw("Server configuration imported."), qPrintable(script.Seen().join(" | ")));
    QVERIFY(WaitConnected(window.get(), 60000));
    QCOMPARE(StoredSecret(server.Home(), "EmailPassword"), std::string("smtp-secret"));
    QCOMPARE(StoredSecret(server.Home(), "OdbcPassword"), std::string("db-secret"));
    QCOMPARE(StoredSecret(server.Home(), "ServerPassword"), serverPasswordBefore);
    SPP_Config config;
    auto after = ServerUser(server, &config);
    QVERIFY(after);
    QCOMPARE(after->GetMaxLogMessage(), SCA_ULONG(555));
}

// Triggers the entry of the window's menu bar that has the text.
static bool TriggerMenuEntry(QMainWindow* window, const QString& text)
{
    for (QAction* a : window->menuBar()->findChildren<QAction*>())
        if (a->text() == text) {
            a->trigger();
            return true;
        }
    return false;
}

// A restore from the client's menu keeps the server's configuration it
// replaces aside, as numbered copies beside it, the old one whole and
// readable there; a second restore takes the next number.
void ClientResultsTest::RestoreFromTheMenuKeepsTheReplacedConfigurationAside()
{
    Server server("restore-aside", Server::kDrawnPort);
    QVERIFY(server.Started());
    auto window = WindowOn(server, "restore-aside");
    QVERIFY(window);
    const fs::path file = SandboxFile("restore-aside-files", "server.bkx");
    {
        ModalScript script(ChooseThenOk(file));
        QVERIFY(TriggerMenuEntry(window.get(), "Backup Configuration ..."));
        QVERIFY(script.Saw("Product configuration exported."));
    }
    // Made after the backup: only the configuration the restore replaces
    // holds it.
    SCA_ULONG id = SCA_NONE;
    QVERIFY(server.Client()->AddCommand("Made After The Backup", &id));
    const fs::path stored = server.Home() / "user.conf";
    const fs::path aside = server.Home() / "user.conf.bad";
    QVERIFY(!fs::exists(aside));
    const std::string replaced = ReadAll(stored);
    server.DropClient();

    for (const fs::path& copy : {aside, server.Home() / "user.conf.bad.1"}) {
        ModalScript script(ChooseThenOk(file));
        QVERIFY(TriggerMenuEntry(window.get(), "Restore Configuration ..."));
        QVERIFY2(script.Saw("Server configuration imported."), qPrintable(script.Seen().join(" | ")));
        QVERIFY(WaitConnected(window.get(), 60000));
        QVERIFY2(fs::exists(copy), copy.c_str());
    }
    QCOMPARE(ReadAll(aside), replaced);
    SCA_ConfigObj kept("UserConfig");
    SCA_ULONG fileType = 0;
    QVERIFY(SCA_ReadUserConfigFile(aside.c_str(), &kept, &fileType));
    SCA_ConfigObj* commands = nullptr;
    QVERIFY(kept.GetField("CommandList", &commands) && commands);
    QStringList names;
    for (SCA_Field* f = commands->GetHead(); f; f = f->GetNext())
        if (f->IsConfigObj())
            names << QString::fromUtf8(f->GetName());
    QVERIFY2(names.contains("Made After The Backup"), qPrintable(names.join(" | ")));
    SPP_Config config;
    auto after = ServerUser(server, &config);
    QVERIFY(after);
    QVERIFY(!after->GetCommandList()->IsCommandExists("Made After The Backup"));
}

// The options go back with the window's copy of the server's configuration,
// lists and all: what the server deleted since an earlier copy must not
// come back with them.
void ClientResultsTest::OptionsBringBackNothingTheServerDeleted()
{
    Server server("opts-lists");
    QVERIFY(server.Started());
    const fs::path watched = SandboxFile("opts-lists-watched", "x").parent_path();
    QVERIFY(ChangeServerUser(server, [&](SCA_DupConfigUser* u) { AddOneOfEachList(u, watched.c_str()); }));
    auto window = WindowOn(server, "opts-lists");
    QVERIFY(window);
    QCOMPARE(window->LoadServerConfig(), 1);
    SCA_PelimorInterface* client = server.Client();
    SCA_SearchRuleSet noRules(nullptr);
    SCA_NetShareList noShares;
    QVERIFY(client->DeleteAllPeriodicJobs() && client->DeleteAllSpaceMonitors());
    QVERIFY(client->SetCustomRules(&noRules) && client->SetNetShareList(&noShares));

    ModalScript script([&](QWidget* w) {
        auto* options = qobject_cast<SPP_OptionsDlg*>(w);
        if (!options)
            return Press(w, QMessageBox::Ok);
        options->Field<QSpinBox>("MaxLogMessage")->setValue(4321);
        options->accept();
    });
    window->AdvancedOptions();
    SPP_Config config;
    auto after = ServerUser(server, &config);
    QVERIFY(after);
    QCOMPARE(after->GetMaxLogMessage(), SCA_ULONG(4321));
    QCOMPARE(after->GetPeriodicJobs()->Count(), SCA_ULONG(0));
    QCOMPARE(after->GetNetShares()->Count(), SCA_ULONG(0));
    QCOMPARE(after->GetCustomRules()->Count(), SCA_ULONG(0));
    QCOMPARE(after->GetSpaceMonitors()->Count(), SCA_ULONG(0));
}

void ClientResultsTest::RestoreLeavesTheServerTheBackupsLists_data()
{
    QTest::addColumn<bool>("backupHasThem");
    // The server gains them after the backup: a file that leaves its empty
    // lists out must still take them away.
    QTest::newRow("backup without them") << false;
    // The server loses them after the backup: the restore brings them back.
    QTest::newRow("backup with them") << true;
}

// A restore leaves the server exactly the backup's jobs, shares, rules and
// monitors, whichever the window's copy of the server's configuration held
// before, and the server's own secrets.
void ClientResultsTest::RestoreLeavesTheServerTheBackupsLists()
{
    QFETCH(bool, backupHasThem);
    // A server and data root of its own for each row.
    const char* name = backupHasThem ? "restore-lists-with" : "restore-lists-without";
    // The restore restarts the server: on the port it was started on.
    Server server(name, Server::kDrawnPort);
    QVERIFY(server.Started());
    QVERIFY(GiveServerSecrets(server));
    const fs::path watched = SandboxFile(name, "x").parent_path();
    auto addLists = [&] {
        return ChangeServerUser(server, [&](SCA_DupConfigUser* u) { AddOneOfEachList(u, watched.c_str()); });
    };
    if (backupHasThem)
        QVERIFY(addLists());
    auto window = WindowOn(server, name);
    QVERIFY(window);
    const fs::path file = SandboxFile(name, "server.bkx");
    {
        ModalScript script(ChooseThenOk(file));
        window->BackupConfiguration();
        QVERIFY(script.Saw("Product configuration exported."));
    }
    SCA_ConfigObj backup("ServerConfig");
    SCA_ULONG fileType = 0;
    QVERIFY(SCA_ReadUserConfigFile(file.c_str(), &backup, &fileType));
    for (const char* list : kOtherLists) {
        SCA_ConfigObj* inFile = nullptr;
        QVERIFY2(backup.GetField(list, &inFile) == backupHasThem, list);
    }

    SCA_PelimorInterface* client = server.Client();
    if (backupHasThem) {
        SCA_SearchRuleSet noRules(nullptr);
        SCA_NetShareList noShares;
        QVERIFY(client->DeleteAllPeriodicJobs() && client->DeleteAllSpaceMonitors());
        QVERIFY(client->SetCustomRules(&noRules) && client->SetNetShareList(&noShares));
    } else {
        QVERIFY(addLists());
    }
    // The window's copy of the server's configuration holds the server's
    // lists as they are now, not the backup's.
    QCOMPARE(window->LoadServerConfig(), 1);
    server.DropClient();

    ModalScript script(ChooseThenOk(file));
    window->RestoreConfiguration();
    QVERIFY2(script.Saw("Server configuration imported."), qPrintable(script.Seen().join(" | ")));
    QVERIFY(WaitConnected(window.get(), 60000));
    SPP_Config config;
    auto after = ServerUser(server, &config);
    QVERIFY(after);
    SCA_ConfigObj now("UserConfig");
    QVERIFY(after->Serialize(&now, SPP_SECRET_PLACEHOLDER));
    for (const char* list : kOtherLists) {
        SCA_ConfigObj* inFile = nullptr;
        SCA_ConfigObj* onServer = nullptr;
        const bool fileHas = backup.GetField(list, &inFile), serverHas = now.GetField(list, &onServer);
        QVERIFY2(fileHas == serverHas, list);
        if (fileHas)
            QVERIFY2(inFile->IsEqualTree(onServer), list);
    }
    QCOMPARE(after->GetPeriodicJobs()->Count(), SCA_ULONG(backupHasThem ? 1 : 0));
    QCOMPARE(after->GetSpaceMonitors()->Count(), SCA_ULONG(backupHasThem ? 1 : 0));
    QCOMPARE(StoredSecret(server.Home(), "EmailPassword"), std::string("smtp-secret"));
    QCOMPARE(StoredSecret(server.Home(), "OdbcPassword"), std::string("db-secret"));
}

void ClientResultsTest::RestoreOfADamagedBackupChangesNothing_data()
{
    QTest::addColumn<int>("damage");
    for (std::size_t i = 0; i < pelmr_test::BackupDamages().size(); ++i)
        QTest::newRow(pelmr_test::BackupDamages()[i].name) << int(i);
}

// A backup damaged in a way the file form does not notice, restored from the
// menu: refused with the list and entry named before anything reaches the
// server, whose configuration stays as it was.
void ClientResultsTest::RestoreOfADamagedBackupChangesNothing()
{
    QFETCH(int, damage);
    const pelmr_test::BackupDamage& d = pelmr_test::BackupDamages()[std::size_t(damage)];
    const std::string name = std::string("restore-damaged-") + d.name;
    Server server(name.c_str());
    QVERIFY(server.Started());
    const fs::path watched = SandboxFile(name.c_str(), "x").parent_path();
    QVERIFY(ChangeServerUser(server, [&](SCA_DupConfigUser* u) { pelmr_test::AddDamageTargets(u, watched.c_str()); }));
    auto window = WindowOn(server, name.c_str());
    QVERIFY(window);
    const fs::path backupFile = SandboxFile(name.c_str(), "server.bkx");
    {
        ModalScript script(ChooseThenOk(backupFile));
        QVERIFY(TriggerMenuEntry(window.get(), "Backup Configuration ..."));
        QVERIFY(script.Saw("Product configuration exported."));
    }
    SCA_ConfigObj backup("ServerConfig");
    SCA_ULONG fileType = 0;
    QVERIFY(SCA_ReadUserConfigFile(backupFile.c_str(), &backup, &fileType));
    const fs::path damaged = SandboxFile(name.c_str(), "damaged.bkx");
    QVERIFY(pelmr_test::WriteDamagedBackup(&backup, d, damaged.string()));
    SCA_ConfigObj* served = nullptr;
    QVERIFY(server.Client()->GetUserConfig(&served));
    std::unique_ptr<SCA_ConfigObj> before(served);
    const fs::path stored = server.Home() / "user.conf";
    const std::string fileBefore = ReadAll(stored);
    auto homeNames = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(server.Home()))
            names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> homeBefore = homeNames();

    pelmr_test::ReportCatcher catcher;
    ModalScript script(ChooseThenOk(damaged));
    QVERIFY(TriggerMenuEntry(window.get(), "Restore Configuration ..."));
    QVERIFY(script.Saw("The current server configuration will be lost.\nAre you sure you want to continue?"));
    const std::string reason = std::string("Cannot restore the server configuration: ") + d.reason;
    QVERIFY2(catcher.Has(SCA_LEVEL_ERROR, reason), reason.c_str());
    QVERIFY(!script.Saw("Server configuration imported."));
    QVERIFY(window->GetInterface());
    QVERIFY(server.Client()->GetUserConfig(&served));
    std::unique_ptr<SCA_ConfigObj> after(served);
    QVERIFY(after->IsEqualTree(before.get()));
    QCOMPARE(ReadAll(stored), fileBefore);
    QVERIFY(homeNames() == homeBefore);
}

// A backup restored onto another server: the users it names are not that
// server's, so their passwords arrive empty, and the message says which to
// set again.
void ClientResultsTest::RestoreOntoAnotherServerNamesThePasswordsToSetAgain()
{
    SCA_ULONG userId = 0;
    QVERIFY(m_server->Client()->AddUser("carol", "Carol-Secret-8", 1, &userId));
    auto window = ConnectedWindow("restore-elsewhere-from");
    QVERIFY(window);
    const fs::path file = SandboxFile("restore-elsewhere-files", "server.bkx");
    {
        ModalScript script(ChooseThenOk(file));
        window->BackupConfiguration();
        QVERIFY(script.Saw("Product configuration exported."));
    }
    QVERIFY(m_server->Client()->DeleteUser("carol"));
    window.reset();

    Server elsewhere("restore-elsewhere", Server::kDrawnPort);
    QVERIFY(elsewhere.Started());
    auto other = WindowOn(elsewhere, "restore-elsewhere-to");
    QVERIFY(other);
    elsewhere.DropClient();
    ModalScript script(ChooseThenOk(file));
    other->RestoreConfiguration();
    QVERIFY2(script.Saw("Server configuration imported.\nRestored without their password (set it again): password "
                        "of user carol."),
             qPrintable(script.Seen().join(" | ")));
    QVERIFY(WaitConnected(other.get(), 60000));
    SPP_Config config;
    auto after = ServerUser(elsewhere, &config);
    QVERIFY(after);
    SCA_SppUser* carol = nullptr;
    QVERIFY(after->GetUserList()->GetUser("carol", &carol) && carol);
}

// A backup an earlier build wrote with its passwords in clear holds what was
// typed, the clear copy's mark included: restored from the menu, carol logs
// in with her password as the file holds it after a real stop and start,
// and not with what follows the mark.
void ClientResultsTest::RestoreOfAClearBackupKeepsAPasswordThatBeginsAsTheMark()
{
    Server server("restore-clear", Server::kDrawnPort);
    QVERIFY(server.Started());
    SCA_ULONG userId = 0;
    QVERIFY(server.Client()->AddUser("carol", "Carol-Secret-8", 1, &userId));
    server.DropClient();
    auto window = WindowOn(server, "restore-clear");
    QVERIFY(window);
    const fs::path file = SandboxFile("restore-clear-files", "server.bkx");
    {
        ModalScript script(ChooseThenOk(file));
        QVERIFY(TriggerMenuEntry(window.get(), "Backup Configuration ..."));
        QVERIFY(script.Saw("Product configuration exported."));
    }
    const std::string typed = std::string(SPP_SECRET_CLEAR_MARK) + "Carol-Secret-9";
    {
        SCA_ConfigObj saved("ServerConfig");
        SCA_ULONG fileType = 0;
        QVERIFY(SCA_ReadUserConfigFile(file.c_str(), &saved, &fileType));
        SCA_ConfigObj* users = nullptr;
        QVERIFY(saved.GetField("UserList", &users) && users);
        for (SCA_Field* f = users->GetHead(); f; f = f->GetNext()) {
            auto* user = static_cast<SCA_ConfigObj*>(f);
            const char* name = f->IsConfigObj() ? user->GetFieldText("UserName") : nullptr;
            if (name && std::string(name) == "carol")
                user->SetField("Password", typed.c_str());
        }
        QVERIFY(saved.Save(file.c_str(), 1011, 9, nullptr, 0600));
    }
    {
        ModalScript script(ChooseThenOk(file));
        QVERIFY(TriggerMenuEntry(window.get(), "Restore Configuration ..."));
        QVERIFY2(script.Saw("Server configuration imported."), qPrintable(script.Seen().join(" | ")));
        QVERIFY(WaitConnected(window.get(), 60000));
    }
    window.reset();
    QCOMPARE(server.Stop(), 0);
    server.Start();
    QVERIFY(server.Started());
    auto login = [&](const std::string& password) {
        SCA_PelimorInterface client;
        SCA_ULONG error = 0, status = 0, id = 0, permissions = 0;
        return client.Connect("127.0.0.1", static_cast<SCA_USHORT>(server.Port()), 30000, &error) &&
               client.Login("carol", password.c_str(), &status, &id, &permissions) && status == 1;
    };
    QVERIFY(login(typed));
    QVERIFY(!login("Carol-Secret-9"));
}

// A restore whose backup changes parts the logged-in user may not change is
// refused before anything stops or changes, naming the parts and rights.
void ClientResultsTest::RestoreBeyondTheUsersRightsChangesNothing()
{
    constexpr SCA_ULONG kConfigurationRight = 16;
    SCA_ULONG userId = 0;
    QVERIFY(m_server->Client()->AddUser("configurer", "Configurer-Secret-9", kConfigurationRight, &userId));
    auto window = StartWindow("restore-limited", m_server->Port(), "Configurer-Secret-9", {}, "configurer");
    QVERIFY(window && WaitConnected(window.get()));
    const fs::path file = SandboxFile("restore-limited-files", "server.bkx");
    {
        ModalScript script(ChooseThenOk(file));
        window->BackupConfiguration();
        QVERIFY(script.Saw("Product configuration exported."));
    }
    // The backup brings a command the user may not add.
    {
        SCA_ConfigObj saved("ServerConfig");
        SCA_ULONG fileType = 0;
        QVERIFY(SCA_ReadUserConfigFile(file.c_str(), &saved, &fileType));
        SCA_ConfigObj* commands = nullptr;
        if (!saved.GetField("CommandList", &commands))
            commands = saved.AddConfigObj("CommandList");
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupCommand command(&user);
        command.SetName("Brought Along");
        QVERIFY(command.Serialize(commands->AddConfigObj("Brought Along")));
        saved.SetField("MaxLogMessage", SCA_ULONG(606));
        QVERIFY(saved.Save(file.c_str(), 1011, 9, nullptr, 0600));
    }
    SCA_ConfigObj* served = nullptr;
    QVERIFY(m_server->Client()->GetUserConfig(&served));
    std::unique_ptr<SCA_ConfigObj> before(served);

    pelmr_test::ReportCatcher catcher;
    ModalScript script(ChooseThenOk(file));
    QVERIFY(TriggerMenuEntry(window.get(), "Restore Configuration ..."));
    const std::string reason = "Cannot restore the server configuration: the backup changes parts this user may not "
                               "change: the command list (Permission to 'Add Commands' has been denied.); nothing is "
                               "restored.";
    QVERIFY2(catcher.Has(SCA_LEVEL_ERROR, reason), reason.c_str());
    QVERIFY(!script.Saw("Server configuration imported."));
    QVERIFY(m_server->Client()->GetUserConfig(&served));
    std::unique_ptr<SCA_ConfigObj> after(served);
    QVERIFY(after->IsEqualTree(before.get()));
    // The window's copy of the server's configuration is the server's again.
    QVERIFY(!window->GetServerUserConfig()->GetCommandList()->IsCommandExists("Brought Along"));
    QVERIFY(m_server->Client()->DeleteUser("configurer"));
}

// Each preset's report title and rules, as the table of presets gives them.
struct ExpectRule {
    SCA_ULONG type;
    SCA_ULONG op;
    SCA_ULONG amount; // time and length rules; size: low bound
    SCA_ULONG units;
    QString text; // category name or owner value
};
Q_DECLARE_METATYPE(QList<ExpectRule>)

void ClientResultsTest::PresetRules_data()
{
    QTest::addColumn<uint>("preset");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<ExpectRule>>("rules");
    const ExpectRule size{SCA_RULE_SIZE, 2, 10, 2, {}};
    auto row = [](uint preset, const char* title, QList<ExpectRule> rules) {
        QTest::addRow("%u %s", preset, title) << preset << QString(title) << rules;
    };
    row(0, "All Files on the Computer", {});
    row(1, "Duplicate Images, Graphics and Picture Files", {{14, 0, 0, 0, "Images, Pictures and Graphic Files"}});
    row(2, "Duplicate Music, Sound and Audio Files", {{14, 0, 0, 0, "Music and Audio Files"}});
    row(3, "Duplicate Documents, Presentations and Help Files", {{14, 0, 0, 0, "Documents, Books and Help Files"}});
    row(4, "Duplicate Archives, Backup and Disk Image Files", {{14, 0, 0, 0, "Archive, Backup and Disk Image Files"}});
    row(5, "Files Created During This Week", {{9, 3, 7, 0, {}}});
    row(6, "Files Created During This Month", {{9, 3, 30, 0, {}}});
    row(7, "Files Created During This Year", {{9, 3, 365, 0, {}}});
    row(8, "Files Modified During This Week", {{10, 3, 7, 0, {}}});
    row(9, "Files Modified During This Month", {{10, 3, 30, 0, {}}});
    row(10, "Files Modified During This Year", {{10, 3, 365, 0, {}}});
    row(11, "Files Last Accessed More Than 1 Year Ago", {{8, 2, 1, 3, {}}});
    row(12, "Files Last Accessed More Than 3 Years Ago", {{8, 2, 3, 3, {}}});
    row(13, "Files Last Accessed More Than 5 Years Ago", {{8, 2, 5, 3, {}}});
    row(14, "Files With Long File Names", {{26, 2, 260, 0, {}}});
    row(15, "Large Duplicate Files Created Long Time Ago", {{9, 2, 3, 3, {}}, size});
    row(16, "Large Duplicate Files Modified Long Time Ago", {{10, 2, 3, 3, {}}, size});
    row(17, "Large Duplicate Files Accessed Long Time Ago", {{8, 2, 3, 3, {}}, size});
    row(18, "Duplicate Files Owned By User - alice", {{21, 0, 0, 0, "ALICE"}});
    row(19, "Duplicate Files Owned By Group - staff", {{32, 0, 0, 0, "STAFF"}});
    row(20, "Files Created Today", {{9, 0, 0, 0, {}}});
    row(21, "Files Modified Today", {{10, 0, 0, 0, {}}});
    row(22, "Files Last Accessed Today", {{8, 14, 0, 0, {}}});
}

void ClientResultsTest::PresetRules()
{
    QFETCH(uint, preset);
    QFETCH(QString, title);
    QFETCH(QList<ExpectRule>, rules);
    if (!m_presetWindow)
        m_presetWindow = StartWindow("presets", 1, "x");
    SCA_PelimorCln* window = m_presetWindow.get();
    QVERIFY(window);
    SCA_DupCommand command(window->GetServerUserConfig());
    // A rule left from before is replaced.
    SCA_SearchRule* old = nullptr;
    SCA_SearchRuleFactory factory(window->GetClientUserConfig(), 1);
    QVERIFY(command.GetSearchRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &old, SCA_NONE, SCA_NONE));
    QString typedOwner = preset == 18 ? "alice" : "staff";
    QString prompt;
    {
        ModalScript script([&](QWidget* w) {
            auto* entry = qobject_cast<SCA_EntryDlg*>(w);
            if (!entry)
                return Reject(w);
            prompt = entry->windowTitle();
            entry->GetEdit(0)->setText(typedOwner);
            entry->accept();
        });
        QCOMPARE(window->WizardSetupCommand(preset, &command), 1);
    }
    QCOMPARE(prompt, preset == 18   ? QString("Enter User Name")
                     : preset == 19 ? QString("Enter Group Name")
                                    : QString());
    QCOMPARE(QString(command.GetReportTitle()), title);
    SCA_List<SCA_SearchRule*>* list = command.GetSearchRules()->GetRuleList();
    QCOMPARE(int(list->Count()), rules.size());
    int i = 0;
    for (auto& item : *list) {
        SCA_SearchRule* rule = item.element;
        const ExpectRule& want = rules[i];
        QCOMPARE(rule->GetRuleType(), want.type);
        QCOMPARE(rule->GetOperator(), want.op);
        if (auto* time = dynamic_cast<SCA_SearchRuleTime*>(rule)) {
            QCOMPARE(time->GetValue1(), want.amount);
            QCOMPARE(time->GetUnits(), want.units);
        } else if (auto* length = dynamic_cast<SCA_SearchRuleLength*>(rule)) {
            QCOMPARE(length->GetValue1(), want.amount);
        } else if (auto* size = dynamic_cast<SCA_SearchRuleSize*>(rule)) {
            QCOMPARE(size->GetLowBound(), SCA_UINT64(want.amount));
            QCOMPARE(size->GetUnits(), want.units);
        } else if (auto* category = dynamic_cast<SCA_SearchRuleCategory*>(rule)) {
            QCOMPARE(QString(category->GetPluginName()), QString("Default File Classification Plugin"));
            QCOMPARE(QString(category->GetCategoryName()), want.text);
            QCOMPARE(QString(category->GetClassName()), want.text);
        } else if (auto* owner = dynamic_cast<SCA_SearchRuleUser*>(rule)) {
            QCOMPARE(QString(owner->GetValue()), want.text);
        } else {
            QFAIL("a rule of an unexpected class");
        }
        ++i;
    }
    // A cancelled owner prompt fails the setup.
    if (preset == 18 || preset == 19) {
        ModalScript cancel([](QWidget* w) { Reject(w); });
        QCOMPARE(window->WizardSetupCommand(preset, &command), 0);
    }
}

// A server whose mount table names a small tree as its one local disk,
// beside a network mount, a memory file system and a kernel one: the
// wizard's command searches the tree only, finds its pair of duplicates and
// opens the report.
void ClientResultsTest::WizardSearchesTheServersLocalDisksOnly()
{
    std::string tree = SmallTree("wizard-tree");
    fs::path home = TestDirs().sandbox() / "wizard-server";
    fs::create_directories(home);
    fs::path table = home / "mountinfo";
    // The network and memory mounts name real directories, so that only the
    // volume type keeps them out of the search.
    std::string remote = SmallTree("wizard-remote"), memory = SmallTree("wizard-memory");
    WriteFile(table, "21 1 8:1 / " + tree + " rw,relatime - ext4 /dev/sda1 rw\n" + "22 1 0:50 / " + remote +
                         " rw - nfs4 server:/export rw\n" + "23 1 0:22 / " + memory + " rw - tmpfs tmpfs rw\n" +
                         "24 1 0:5 / /proc rw - proc proc rw\n");
    std::unique_ptr<pelmr_test::ServerProcess> process;
    int port = pelmr_test::StartOnKernelPort([&] {
        process.reset();
        process = std::make_unique<pelmr_test::ServerProcess>(
            home / "out.txt",
            std::vector<std::string>{"-console", "-control_port", "0", "-web_access_port", "0", "-mount_table",
                                     table.string()},
            -1, std::vector<std::string>{"PELMR_HOME=" + home.string()});
        return process->WaitForText("Pelimor Server Initialization Completed") ? process->StartedPort() : 0;
    });
    QVERIFY2(port > 0, process->Output().c_str());
    auto window = StartWindow("wizard", port);
    QVERIFY(window && WaitConnected(window.get()));

    QMenu* menu = window->GetWizardMenu();
    QAction* userPreset = nullptr;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->data().toUInt() == 18)
            userPreset = a;
    QVERIFY(userPreset);
    const std::string owner = CurrentUserName();
    QVERIFY(!owner.empty());
    bool resultsShown = false;
    ModalScript script([&](QWidget* w) {
        if (auto* entry = qobject_cast<SCA_EntryDlg*>(w)) {
            entry->GetEdit(0)->setText(QString::fromStdString(owner));
            entry->accept();
        } else if (qobject_cast<SCA_DupResultsDlg*>(w)) {
            resultsShown = true;
            QTimer::singleShot(0, w, [w] { Reject(w); });
        } else if (qobject_cast<QMessageBox*>(w)) {
            Press(w, QMessageBox::Ok);
        }
    });
    window->WizardActionTriggered(userPreset);
    QVERIFY2(resultsShown, qPrintable(script.Seen().join(" | ")));

    SCA_PelimorInterface check;
    SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
    QVERIFY(check.Connect("127.0.0.1", SCA_USHORT(port), 30000, &error));
    QVERIFY(check.Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions) && status == 1);
    const std::string name = std::string("Search ") + SCA_PelimorCln::GetWizardFilesDescription(18);
    SCA_ULONG exists = 0, id = SCA_NONE;
    QVERIFY(check.IsCommandExists(name.c_str(), &exists, &id) && exists);
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand command(&user);
    QVERIFY(check.GetCommand(id, &command));
    QCOMPARE(int(command.GetInputs()->Count()), 1);
    QCOMPARE(QString(command.GetInputs()->GetHead()->name), QString::fromStdString(tree));
    auto* rule = dynamic_cast<SCA_SearchRuleUser*>(command.GetSearchRules()->GetRuleList()->GetHead()->element);
    QVERIFY(rule);
    QCOMPARE(QString(rule->GetValue()), QString::fromStdString(owner).toUpper());
    SCA_ULONG lastTask = 0, lastReport = SCA_NONE, dupFiles = 0, errors = 0;
    QVERIFY(check.GetCommandStatusEx(id, &status, &lastTask, &lastReport, &dupFiles, &errors));
    // The pair: one file and its one duplicate.
    QCOMPARE(dupFiles, SCA_ULONG(1));
}

PELMR_CLIENT_TEST_MAIN(ClientResultsTest)
#include "ClientResultsTest.moc"
