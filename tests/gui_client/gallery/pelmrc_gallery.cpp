// Saves one picture of every window of the desktop client, filled with
// fixture data, so their look can be checked without a display: the main
// window in its three layouts, each side-bar panel kind, and the dialogs.
//
// Usage: pelmrc_gallery --out DIR
#include "LoopbackPort.h"
#include "SCA_ClientAboutDlg.h"
#include "SCA_ClientConnectDlg.h"
#include "SCA_ClientLogView.h"
#include "SCA_ClientRulesWriteBack.h"
#include "SCA_ConfigObj.h"
#include "SCA_ConnectNetworkDriveDlg.h"
#include "SCA_DebugLog.h"
#include "SCA_Directory.h"
#include "SCA_DupNetDlg.h"
#include "SCA_DupProcessDlg.h"
#include "SCA_DupReportsDlg.h"
#include "SCA_DupServerDlg.h"
#include "SCA_DupSharesDlg.h"
#include "SCA_EntryDlg.h"
#include "SCA_ListDlg.h"
#include "SCA_MultiView.h"
#include "SCA_NetEnumDlg.h"
#include "SCA_NetEnumManager.h"
#include "SCA_NetEnumModeDlg.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_NetShareListDlg.h"
#include "SCA_NetworkServerDlg.h"
#include "SCA_PelimorCln.h"
#include "SCA_PelimorInterface.h"
#include "SCA_ProcessLog.h"
#include "SCA_ProcessLogDlg.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SideBar.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportsDlg.h"
#include "SCA_SummaryReportDlg.h"
#include "SCA_Time.h"
#include "SCA_UpdateDlg.h"
#include "SPP_CfgFields.h"
#include "SPP_OptionsDlg.h"
#include "SPP_UserDlg.h"

#include "../AnalysisFixture.h"
#include "SCA_ChartOptionsDlg.h"
#include "SCA_CustomChartDlg.h"
#include "SCA_DupAnalysisDlg.h"
#include "SCA_DupChartOptionsDlg.h"
#include "SCA_DupHistoryDlg.h"
#include "SCA_DupSelectorDlg.h"

#include <QComboBox>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

// The server's batch, job and monitor dialogs (ServerDialogsGallery.cpp).
void SaveServerDialogs(QWidget* parent, const std::function<void(QWidget*, const QString&)>& save);

namespace {

// Target directory, taken from --out. main refuses to go on while it is empty and creates it
// before the first picture, so Save can join names to it without checking.
QString g_out;
// Pictures that could not be taken or written. A miss is counted and the run goes on, so one bad
// window does not hide the state of the others; main turns any count above zero into exit code 1.
int g_failures = 0;
// The client's server: a port that refuses every connection.
pelmr_test::RefusingLoopbackPort g_refusing;

// Takes the picture of one widget and writes it as name.png into g_out. The widget is left
// visible, so hiding or closing it is up to the caller. A name used twice overwrites the earlier
// picture.
void Save(QWidget* widget, const QString& name)
{
    // The widget is shown first and pending events are run, so that layout, styling and queued
    // updates are done before the grab. Timers that are due fire here as well, which
    // SaveLaterModal has to allow for.
    widget->show();
    QApplication::processEvents();
    // grab() renders the widget into a pixmap by itself, so it needs no screen and is not spoiled
    // by other windows lying on top.
    QPixmap picture = widget->grab();
    QString path = QDir(g_out).filePath(name + ".png");
    // An empty grab and a file that cannot be written both end here and count as one failure.
    if (picture.isNull() || !picture.save(path, "PNG")) {
        std::fprintf(stderr, "pelmrc_gallery: cannot save %s\n", qPrintable(path));
        ++g_failures;
    }
}

// Saves the modal window that open() shows, then closes it.
void SaveModal(const QString& name, const std::function<void()>& open)
{
    // The timer has to be armed before open(), because open() normally blocks in the modal
    // window's own event loop; the shot fires inside that loop 300 ms later. The name is captured
    // by value so that the lambda does not depend on the caller's string.
    QTimer::singleShot(300, [name] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            Save(modal, name);
            // reject() ends the dialog's loop and so lets open() return. It is also the answer
            // that confirms nothing, so a question shown here does not go on to its action.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        } else {
            std::fprintf(stderr, "pelmrc_gallery: no window for %s\n", qPrintable(name));
            ++g_failures;
        }
    });
    // Blocks until the shot above has closed the window.
    open();
}

// Saves the modal window that open() makes appear later (a window told by
// another thread's news), then closes it; waits for it on events, not for
// a set time.
void SaveLaterModal(const QString& name, const std::function<void()>& open)
{
    // Shared by the timer's lambda and the wait loop below. The lambda holds it by reference,
    // which is sound because poll is declared later and so is destroyed, and stops firing, before
    // this variable goes.
    bool saved = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Ticks without a modal window are simply skipped; the next one looks again 20 ms later.
        if (saved || !modal)
            return;
        // Set before Save, not after: Save runs the event loop, so this timer can tick again in
        // the middle of it, and without the flag that tick would save the same window a second
        // time.
        saved = true;
        Save(modal, name);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    // Started ahead of open() so that a window which open() itself runs modally is caught too, not
    // just one that appears after it has returned.
    poll.start();
    open();
    QElapsedTimer clock;
    // The clock starts after open() has returned, so time spent inside it does not count against
    // the limit.
    clock.start();
    // The 60 seconds are only the bound for giving up. Normally the loop ends as soon as the timer
    // has saved the window, however soon or late it came.
    while (!saved && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Reached without a picture when the limit ran out; the miss is counted like a failed save.
    if (!saved) {
        std::fprintf(stderr, "pelmrc_gallery: no window for %s\n", qPrintable(name));
        ++g_failures;
    }
}

// Adds one row to a command list in the form FillCommandList is given. dupFiles decides more than
// its own column: with 0 the row has no last search date or time and no duplicate space, as for a
// command that has found nothing yet.
void AddCommand(SCA_ConfigObj* list, SCA_ULONG id, const char* name, SCA_ULONG status, SCA_ULONG dupFiles)
{
    // The row's key is the id written as text, so ids have to differ within one list.
    SCA_ConfigObj* c = list->AddConfigObj(std::to_string(id).c_str());
    c->AddField("Id", id, 0);
    c->AddField("Name", name, 0);
    c->AddField("Status", status, 0);
    c->AddField("LastSearchDate", dupFiles ? "2026-12-14" : "", 0);
    c->AddField("LastSearchTime", dupFiles ? "05:12:40" : "", 0);
    c->AddField("DupFiles", dupFiles, 0);
    // Space is made up as 7340032 bytes (7 MiB) a file. The cast comes before the multiplication
    // because the product outgrows 32 bits: 1284 files give 9424601088 bytes.
    c->AddField("DupSpace", static_cast<SCA_UINT64>(dupFiles) * 7340032u, 0);
}

// One saved report of the reports dialog's fixture.
void AddReport(SCA_DupReportIndex* index, SCA_ULONG id, const char* date, const char* time, const char* label,
               const char* host, const char* inputs, SCA_ULONG dupFiles, SCA_UINT64 space, const char* title)
{
    // Allocated here and handed to the index at the end; nothing in this program deletes it
    // afterwards. Reports go in at the tail, so the order of the calls is the order of the index,
    // which main uses to reach the report it has just added.
    auto* info = new SCA_DupReportInfo();
    info->SetReportId(id);
    info->SetDate(date);
    info->SetTime(time);
    info->SetLabel(label);
    info->SetHostName(host);
    info->SetInputDescription(inputs);
    info->SetDupFiles(dupFiles);
    info->SetDiskSpace(space);
    info->SetReportTitle(title);
    index->AddItemToTail(info);
}

// Fills the two status objects that the side bar and the single panels are later fed with, so the
// same figures appear in all those pictures. The server object gets flat fields, the monitors
// object one child per watched path.
void FillStatus(SCA_ConfigObj* server, SCA_ConfigObj* monitors)
{
    const char* counters[] = {"CommandCount", "Reports",        "Jobs",       "TaskCount",  "RunningTasks",
                              "PendingTasks", "CompletedTasks", "ErrorTasks", "TotalErrors"};
    // Values pair with the counter names by position, and the loop's 9 has to follow both arrays.
    // The figures agree with each other: 1 running, 1 pending, 27 completed and 2 failed tasks
    // make the 31 of TaskCount.
    SCA_ULONG values[] = {4, 12, 2, 31, 1, 1, 27, 2, 5};
    for (int i = 0; i < 9; ++i)
        server->AddField(counters[i], values[i], 0);
    server->AddField("MonitorsStatusId", static_cast<SCA_ULONG>(3), 0);
    server->AddField("SysStatus", static_cast<SCA_ULONG>(1), 0);
    const char* doubles[] = {"CpuUsage", "MemUsage", "MemFree",   "DiskAct",  "ReadAct",  "WriteAct",
                             "DiskRate", "ReadRate", "WriteRate", "DiskIops", "ReadIops", "WriteIops"};
    // Paired by position as well, with 12 as the count. Each disk total is the sum of its read and
    // write part: 30.5 + 11.5 = 42.0, 96.1 + 22.3 = 118.4 and 610 + 210 = 820.
    double dv[] = {23.5, 61.2, 3120.4, 42.0, 30.5, 11.5, 118.4, 96.1, 22.3, 820, 610, 210};
    for (int i = 0; i < 12; ++i)
        server->AddField(doubles[i], dv[i], 0);
    // One monitored path, sizes in bytes: a shift by 30 counts GiB, by 40 TiB. The rows run from
    // roomy to nearly full, with about 36, 9 and 2 percent free, and each has a different
    // RepStatus.
    struct M {
        const char* path;
        SCA_ULONG rep;
        SCA_UINT64 total, free;
    } ms[] = {{"/", 1, 256ull << 30, 91ull << 30},
              {"/srv/archive", 4, 2ull << 40, 180ull << 30},
              {"//fileserver/projects", 5, 500ull << 30, 9ull << 30}};
    SCA_ULONG id = 1;
    for (const M& m : ms) {
        SCA_ConfigObj* c = monitors->AddConfigObj(std::to_string(id).c_str());
        // The key above was made from id before this line raises it, so key and Id field agree:
        // "1" with 1, then "2" with 2.
        c->AddField("Id", id++, 0);
        c->AddField("Enabled", static_cast<SCA_LONG>(1), 0);
        c->AddField("Path", m.path, 0);
        c->AddField("Status", static_cast<SCA_ULONG>(1), 0);
        c->AddField("RepStatus", m.rep, 0);
        c->AddField("RepString", "fixture", 0);
        c->AddField("Total", m.total, 0);
        c->AddField("Free", m.free, 0);
    }
}

// Builds a short log in memory and lets the view read it through Update. The log exists only until
// this function returns.
void FillLog(SCA_ClientLogView* view)
{
    SCA_DebugLog log;
    const char* texts[] = {"Pelimor Server v18.4.12 Started on - fileserver:2021", "admin@desktop - Connected",
                           "Photos - add command", "Photos - Search Completed, 1,284 Duplicate Files",
                           "Cannot open /srv/archive/locked.bin (Permission denied)"};
    // Paired with the texts by position: 3 for the ordinary messages, 5 for the file that could
    // not be opened.
    SCA_ULONG levels[] = {3, 3, 3, 3, 5};
    for (SCA_ULONG i = 0; i < 5; ++i) {
        // Cleared anew for each message, so fields not set below are zero and not left over from
        // the pass before.
        tagSCA_ERROR_DESCR d{};
        d.level = levels[i];
        // Copies into arrays inside the record without a length check. Both texts are fixed, 10
        // and 8 characters plus the terminator; longer ones would have to be measured against the
        // arrays first.
        std::strcpy(d.date, "2026-12-14");
        std::strcpy(d.time, "05:12:40");
        d.source = "fixture";
        d.text = texts[i];
        // d is reused on the next pass, so the log has to take its own copy here. Entries are
        // numbered from 1.
        log.AppendCopy(&d, i + 1);
    }
    SCA_ULONG last = SCA_NONE;
    view->Update(&log, 1, &last);
}

// The analysis windows over a fixture view: pie, bars, empty, the history
// line, both selectors and both option dialogs.
void SaveAnalysisWindows(QWidget* parent)
{
    // Declared first so that it outlives the dialogs below: they work on the view obtained from
    // it, and locals are destroyed in reverse order.
    analysis_test::ViewBuilder b;
    const char* hosts[] = {"fileserver", "mailserver", "backup-01", "workstation-17"};
    const char* users[] = {"alice", "bob", "carol", "dave", "Others of the lab"};
    for (int h = 0; h < 4; ++h)
        for (int day = 0; day < 4; ++day) {
            // Five owners whose figures grow with user, host and day, so slices and bars differ
            // visibly. alice on fileserver on day 0 has 10 files and 700000000 bytes; the last
            // owner on workstation-17 on day 3 has 53 files and 14270000000 bytes.
            std::vector<analysis_test::Owner> owners;
            for (int u = 0; u < 5; ++u)
                owners.push_back({users[u], static_cast<SCA_ULONG>(10 * (u + 1) + day),
                                  static_cast<SCA_UINT64>((u + 1) * (h + 1)) * 700000000ull + day * 90000000ull});
            char date[32];
            // The day counter becomes the month and the host the last digit of the day: day 2 of
            // host 1 gives 2026/03/11. The literal zero and one in the pattern hold only while
            // both loops stay in single digits.
            std::snprintf(date, sizeof(date), "2026/0%d/1%d", day + 1, h);
            // Even days are "daily" and odd ones "weekly", so each host gets two reports under
            // each label. Hosts 0 and 2 search /home, hosts 1 and 3 /srv/projects.
            b.Report(hosts[h], h % 2 ? "/srv/projects" : "/home", day % 2 ? "weekly" : "daily",
                     static_cast<SCA_ULONG>(120 + 40 * day + h), (h + 1) * 1500000000ull + day * 350000000ull, owners,
                     date, "09:30:00");
        }
    // Uses the same host, path and label combinations as the reports above: four hosts by two
    // labels, eight charts. Change the rules for path or label in one place and the other has to
    // follow.
    for (int h = 0; h < 4; ++h)
        for (const char* label : {"daily", "weekly"})
            b.Chart(hosts[h], h % 2 ? "/srv/projects" : "/home", label);
    SCA_DupReportView* view = b.View();

    SCA_DupUsersDlg usersPie(parent, nullptr, nullptr, view);
    usersPie.show();
    usersPie.FillDialog();
    Save(&usersPie, "SCA_DupUsersDlg_pie");
    // Choosing entries in the boxes is enough to change the chart; FillDialog is not called again,
    // so this picture also shows whether the dialog reacts to its own controls.
    usersPie.GetChartTypeBox()->setCurrentIndex(1);
    usersPie.GetChartModeBox()->setCurrentIndex(1);
    Save(&usersPie, "SCA_DupUsersDlg_bars");
    usersPie.UnselectAllUsers();
    Save(&usersPie, "SCA_DupUsersDlg_empty");
    // Brings the users back after the empty picture, because the chart options dialog further down
    // reads its data from this dialog, which is hidden but still alive.
    usersPie.SelectAllUsers();
    usersPie.hide();

    SCA_DupHostsDlg hostsDlg(parent, nullptr, nullptr, view);
    hostsDlg.resize(1100, 620);
    hostsDlg.show();
    hostsDlg.FillDialog();
    Save(&hostsDlg, "SCA_DupHostsDlg_pie");
    hostsDlg.GetChartTypeBox()->setCurrentIndex(1);
    Save(&hostsDlg, "SCA_DupHostsDlg_bars");
    hostsDlg.hide();

    // Two later searches of the first chart's input that did not cover it
    // (added after the hosts and users pictures, which count inputs by their
    // newest complete report): the history names them under its chart.
    for (SCA_ULONG status : {SCA_STATUS_COMPLETED_ERRORS, SCA_STATUS_CANCELED}) {
        // Host, path and label are those of the first chart made above, and the May date is later
        // than the fixture's last month, April. The builder returns the report, so its status can
        // be set afterwards.
        SCA_DupReportInfo* later = b.Report(hosts[0], "/home", "daily", 31, 900000000ull, {}, "2026/05/10", "09:30:00");
        later->SetProcessStatus(status);
        later->SetAbsTime(1);
    }
    SCA_DupHistoryDlg history(parent, nullptr, nullptr, view);
    history.show();
    history.FillDialog();
    Save(&history, "SCA_DupHistoryDlg");
    // The next chart, reached with the Down key: the picture follows.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so an event on the stack will do. It
    // goes straight to the list, whichever widget has the focus.
    QApplication::sendEvent(history.GetChartsList(), &down);
    Save(&history, "SCA_DupHistoryDlg_key_down");
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // Back to the first chart, so the remaining history pictures show the same one as the first.
    QApplication::sendEvent(history.GetChartsList(), &up);
    history.GetModeBox()->setCurrentIndex(1);
    Save(&history, "SCA_DupHistoryDlg_files");
    history.UnselectAllHosts();
    Save(&history, "SCA_DupHistoryDlg_empty");
    history.hide();

    SCA_DupInputsDlg inputs(parent, view->GetInputs());
    inputs.FillDialog();
    // Row 1 is the second row; the fixture must give the list at least two inputs. One cleared box
    // puts both check states into the picture.
    inputs.GetList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    Save(&inputs, "SCA_DupInputsDlg");
    inputs.hide();
    SCA_DupLabelsDlg labels(parent, view->GetLabels());
    labels.FillDialog();
    Save(&labels, "SCA_DupLabelsDlg");
    labels.hide();

    SCA_DupChartOptionsDlg historyOptions(parent);
    // Takes the first history chart without testing for an empty list, so it depends on the charts
    // added to the builder above.
    historyOptions.FillDialog(view->GetHistoryCharts()->GetHead()->element);
    Save(&historyOptions, "SCA_DupChartOptionsDlg");
    historyOptions.hide();
    SCA_ChartOptionsDlg chartOptions(parent);
    // Reads the chart of the users dialog, which is why that dialog is kept until the end of this
    // function.
    chartOptions.FillDialog(usersPie.GetChartData());
    Save(&chartOptions, "SCA_ChartOptionsDlg");
    chartOptions.hide();
    SCA_CustomChartDlg customChart(parent, nullptr, nullptr, nullptr, nullptr);
    customChart.FillDialog();
    customChart.GetFilterBox()->setCurrentIndex(2);
    Save(&customChart, "SCA_CustomChartDlg");
    customChart.hide();
}

} // namespace

// Sets up a private environment, starts the real client window against a port that refuses it,
// then walks through the windows one after another on this one thread. Returns 2 for wrong usage,
// 1 when start-up fails or a picture is missing, otherwise 0.
int main(int argc, char** argv)
{
    // QApplication chooses its platform plugin while it is constructed, so this has to come before
    // it. A value set by the caller wins, which allows the run to be watched on a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Stands in for the user's home directory, so the run does not depend on the settings of
    // whoever starts it. It is removed with its contents when main ends, after the block that
    // holds the window.
    QTemporaryDir home;
    QDir(home.path()).mkdir("run");
    // A runtime directory for XDG_RUNTIME_DIR has to be accessible to its owner alone; Qt
    // complains about looser permissions.
    chmod(QDir(home.path()).filePath("run").toLocal8Bit().constData(), 0700);
    // The variables are changed before QApplication and SCA_InitSystem, so whatever looks them up
    // from then on finds the temporary directory.
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", QDir(home.path()).filePath("run").toLocal8Bit());
    QApplication app(argc, argv);
    // Font and size are fixed so that text widths do not follow the desktop's settings. Where
    // DejaVu Sans is not installed Qt substitutes another font, and the pictures will differ.
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    QApplication::setFont(font);
    // Stopping one short of argc keeps argv[i + 1] valid: a trailing --out without a value leaves
    // g_out empty and leads to the usage text. If the option is repeated, the last one counts.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0)
            g_out = QString::fromLocal8Bit(argv[i + 1]);
    if (g_out.isEmpty()) {
        std::fprintf(stderr, "usage: %s --out DIR\n", argv[0]);
        return 2;
    }
    // mkpath also succeeds for a directory that already exists. The system is not initialised when
    // the directory cannot be made.
    if (!QDir().mkpath(g_out) || !SCA_InitSystem(SCA_NONE))
        return 1;
    {
        // The block ends the window's life before the return at the bottom, while app and the
        // temporary home still exist.
        SCA_PelimorCln window;
        // A writable array because the client takes char*, which a string literal does not convert
        // to. Only a program name is passed on, so the client does not see this tool's own
        // options.
        char arg0[] = "pelmrc_gallery";
        char* args[] = {arg0, nullptr};
        // The order matters: the configuration has to exist before the connection settings below
        // can be changed in it, and they have to be in place before StartWindow makes its first
        // connect.
        if (!window.ParseParams(1, args) || !window.InitConfiguration())
            return 1;
        // A port nothing listens on: the first connect fails at once and the
        // fixture rows stay.
        window.GetClientUserConfig()->SetConnectHostName("127.0.0.1");
        window.GetClientUserConfig()->SetConnectControlPort(g_refusing.Port());
        window.GetClientUserConfig()->SetConnectPassword("");
        if (!window.StartWindow(&app))
            return 1;
        window.SetSuppressConsole(1);
        QElapsedTimer wait;
        wait.start();
        // Keeps events running for 600 ms so that the start-up connect and its failure are over
        // before the fixture rows go in.
        while (wait.elapsed() < 600)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        // A mixed list: the statuses are those named in the states table below, completed,
        // running, errors and idle. It lives until the end of the block, because it is filled in
        // again after the single-state pictures.
        SCA_ConfigObj commands("StatusListObj");
        AddCommand(&commands, 1, "Photos", 1, 1284);
        AddCommand(&commands, 2, "Music Library", 11, 0);
        AddCommand(&commands, 3, "Projects Share", 22, 1);
        AddCommand(&commands, 4, "Archive", 10, 0);
        // A name with a right-to-left override shows it as its escape.
        AddCommand(&commands, 5, "Invoices\u202Efdp.exe", 10, 0);
        window.FillCommandList(&commands);
        SCA_ConfigObj server("ServerStatus"), monitors("MonitorsStatus");
        FillStatus(&server, &monitors);
        window.GetSideBar()->UpdateStatus(&server, &monitors);
        FillLog(window.GetLogView());
        for (SCA_ULONG layout = 0; layout < 3; ++layout) {
            window.InitLayout(layout);
            Save(&window, QString("SCA_PelimorCln_layout%1").arg(layout));
        }
        // The loop ended on layout 2; the state pictures are taken in the first layout.
        window.InitLayout(0);
        // The main window with its commands in one state each time.
        const struct {
            SCA_ULONG status;
            const char* name;
        } states[] = {{10, "idle"}, {11, "running"}, {1, "completed"}, {22, "errors"}};
        for (const auto& state : states) {
            SCA_ConfigObj same("StatusListObj");
            // Only the two finished states, with and without errors, show duplicates. Idle and
            // running rows get 0, which also blanks their last search date in AddCommand.
            const bool found = state.status == 1 || state.status == 22;
            AddCommand(&same, 1, "Photos", state.status, found ? 1284 : 0);
            AddCommand(&same, 2, "Music Library", state.status, found ? 36 : 0);
            AddCommand(&same, 3, "Projects Share", state.status, found ? 1 : 0);
            window.FillCommandList(&same);
            Save(&window, QString("SCA_PelimorCln_%1").arg(state.name));
        }
        // Puts the mixed rows back, so that the later picture of a lost connection shows them.
        window.FillCommandList(&commands);
        // Every panel kind, fed the same status.
        SCA_SideBar* bar = window.GetSideBar();
        for (SCA_ULONG kind = 0; kind < 9; ++kind) {
            // Kind 8 is left out and 9 taken in its place, so the nine passes write kind0 to kind7
            // and kind9.
            SCA_ULONG shown = kind == 8 ? 9 : kind;
            SCA_MultiView* view = nullptr;
            bar->AddView(shown, nullptr, &view);
            // Without a parent the panel becomes a window of its own, and the side bar's layout no
            // longer overrides the size set next.
            view->setParent(nullptr);
            view->resize(260, 210);
            // Kinds 1 and 4 also need the list of monitored paths; the others are content with the
            // server's figures.
            if (shown == 1 || shown == 4)
                view->UpdateMonitors(&server, &monitors);
            else
                view->UpdateStatus(&server);
            Save(view, QString("SCA_MultiView_kind%1").arg(shown));
            // The transfer rate in a side bar narrower than its line.
            if (shown == 6) {
                view->resize(150, 210);
                Save(view, "SCA_MultiView_kind6_narrow");
            }
            view->hide();
        }
        // The side bar after a lost connection.
        bar->SetDisconnected();
        window.InitLayout(0);
        Save(&window, "SCA_PelimorCln_disconnected");
        // Hidden but not finished: it remains the parent of the dialogs below and the source of
        // the configuration objects they are given.
        window.hide();

        // The plain dialogs from here on are stack objects that are shown by Save and then hidden.
        // They are not run with exec(), so none of them waits for an answer, and each is destroyed
        // before its parent window.
        SCA_ClientConnectDlg connect(&window, "Connect to Pelimor Server", ":/images/connect_48px.png",
                                     "fileserver.example.org", 2021, "admin", "secret");
        Save(&connect, "SCA_ClientConnectDlg");
        connect.hide();
        SCA_ClientAboutDlg about(&window, ":/images/pelmr_64px.png", 136, "Pelimor Server", "18.4.12");
        Save(&about, "SCA_ClientAboutDlg");
        about.hide();
        SCA_UpdateDlg update(&window, nullptr, nullptr, nullptr, "fileserver.example.org");
        Save(&update, "SCA_UpdateDlg");
        update.hide();
        SCA_DupReportsDlg reports(&window, window.GetServerConfig(), window.GetServerUserConfig(),
                                  window.GetClientUserConfig(), window.GetParams(), "pelmr", nullptr,
                                  "fileserver.example.org");
        // The index belongs to the dialog. Filling it directly replaces the download from a
        // server, but the visible list knows nothing of it until UpdateReportsView is called.
        SCA_DupReportIndex* index = reports.GetReportIndex();
        AddReport(index, 1, "2026-12-01", "02:00:11", "Photos", "fileserver", "/srv/photos", 1284, 9421337600ull,
                  "Weekly photos");
        AddReport(index, 2, "2026-12-08", "02:00:09", "Photos", "fileserver", "/srv/photos", 1301, 9533337600ull,
                  "Weekly photos");
        // The less usual rows: two inputs, a single duplicate file and no title here, and a search
        // that found nothing next.
        AddReport(index, 3, "2026-12-10", "14:31:52", "Projects Share", "fileserver", "/srv/projects, /srv/old", 1,
                  4096, "");
        AddReport(index, 4, "2026-12-13", "23:05:40", "Music Library", "mediabox", "/home/music", 0, 0, "Music");
        // A search whose input went away midway: marked in the list.
        AddReport(index, 5, "2026-12-14", "02:00:10", "Photos", "fileserver", "/srv/photos, /mnt/camera-uploads/2026",
                  412, 2831155200ull, "Weekly photos");
        // The tail is the report added just above, so this line has to stay directly behind that
        // call.
        index->GetTail()->element->SetProcessStatus(SCA_STATUS_COMPLETED_ERRORS);
        reports.UpdateReportsView();
        // Selects the second row before the menus are built and saved.
        reports.GetReportsView()->setCurrentItem(reports.GetReportsView()->topLevelItem(1));
        Save(&reports, "SCA_DupReportsDlg");
        // The caller owns the menu that is built, hence the unique_ptr. Save uses show() and not
        // exec(), so an open menu does not block the run.
        std::unique_ptr<QMenu> context(reports.BuildContextMenu());
        Save(context.get(), "SCA_DupReportsDlg_context_menu");
        context->hide();
        for (const char* button : {"Save Summary", "Analyze", "Export", "Delete"}) {
            // Buttons are looked up by their caption, and these menus stay the property of their
            // buttons. The caption goes into the file name with underscores: "Save Summary" gives
            // SCA_DupReportsDlg_menu_Save_Summary.
            QMenu* menu = reports.GetButton(button)->menu();
            Save(menu, QString("SCA_DupReportsDlg_menu_%1").arg(QString(button).replace(' ', '_')));
            menu->hide();
        }
        reports.hide();
        SCA_ConfigObj filterValues("FilterValues");
        // Still reads the index inside the reports dialog, which has been hidden but not
        // destroyed.
        index->FillFilterValues(0, SCA_DUP_COLUMN_LABEL, &filterValues, 0);
        SCA_ListDlg picker(&window, "Select Command Name", ":/images/profile_16px.png");
        picker.UpdateDialog(&filterValues);
        Save(&picker, "SCA_ListDlg");
        picker.hide();
        SCA_SummaryReportDlg summary(&window);
        summary.UpdateDialog(1);
        Save(&summary, "SCA_SummaryReportDlg");
        summary.hide();
        // One very long error and one short notice, logged before the console is opened, to show
        // how it lays out a message much wider than its window.
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::LoadReport: Cannot download report - 42 (ERR:110): the "
                                    "connection to fileserver.example.org timed out while the report of "
                                    "'Projects Share' was read; the search itself is kept on the server");
        SCA_REPORT(SCA_LEVEL_INFO, "Product configuration saved.");
        window.ViewMessageConsole();
        window.GetConsole()->resize(720, 240);
        Save(window.GetConsole(), "MessageConsole");
        window.GetConsole()->hide();

        {
            // The command progress window in each state, fed a task's labels and
            // values as the server sends them.
            SCA_ConfigObj labels("StatusLabels"), values("StatusList");
            const struct {
                const char* label;
                const char* icon;
                const char* value;
            } rows[] = {{"1 Current Dir", "folder_16px.png", "/srv/photos/2026/holidays"},
                        {"32 Processed Files", "file_attr_16px.png", "18452"},
                        {"64 Processed Space", "hard_disk_16px.png", "36.2 GB"},
                        {"1024 Process Time", "time_16px.png", "00:03:12"},
                        {"2048 Performance", "performance_16px.png", "96 Files/Sec"},
                        {"4096 Excluded Dirs", "lock_center_16px.png", "4"},
                        {"8192 Excluded Files", "file_attr_16px.png", "112"},
                        {"131072 Errors", "file_action_16px.png", "2"}};
            for (const auto& r : rows) {
                labels.AddField(r.label, r.icon, 0);
                // strtoul stops at the first character that is not a digit, so "32 Processed
                // Files" becomes the key "32". That number is what ties a value to its label, so
                // each label has to begin with it.
                values.AddField(std::to_string(std::strtoul(r.label, nullptr, 10)).c_str(), r.value, 0);
            }
            // Values under ids that have no row among the labels above.
            const struct {
                const char* id;
                const char* value;
            } counters[] = {{"2", "2731"},  {"4", "24018"},  {"8", "48.7 GB"},
                            {"128", "412"}, {"256", "1284"}, {"512", "8.96 GB"}};
            for (const auto& c : counters)
                values.AddField(c.id, c.value, 0);
            for (SCA_ULONG status : {10u, 11u, 12u, 14u, 1u, 0u, 17u, 22u, 24u, 99u}) {
                // A new dialog for each status, so that no row or text is carried over from the
                // state before.
                SCA_DupProcessDlg progress(&window, window.GetClientConfig(), window.GetClientUserConfig(),
                                           window.GetParams(), nullptr, 1, 0, "Photos");
                // Statuses 10 and 14 get neither label rows nor values, which shows the window
                // before there are any figures.
                if (status != 10 && status != 14)
                    progress.AddStatusRows(&labels);
                // The conditional binds more loosely than ||, so the third argument is 2 for
                // statuses 22 and 0 and otherwise 0. The fourth is 2 for status 12 alone.
                progress.ApplyStatus(status, 1284, status == 22 || status == 0 ? 2 : 0, status == 12 ? 2 : 0,
                                     status == 10 || status == 14 ? nullptr : &values);
                Save(&progress, QString("SCA_DupProcessDlg_status%1").arg(status));
                progress.hide();
            }
            SCA_ProcessLog errorsLog;
            errorsLog.AddError("/srv/photos/2026/locked/IMG_0412.jpg", "Permission denied");
            errorsLog.AddError("/srv/photos/2026/gone.jpg", "No such file or directory");
            // The byte 0xff cannot occur in UTF-8, so this path shows how a file name that does
            // not decode is displayed. The space after it also ends the hex escape.
            errorsLog.AddError("/srv/photos/archive/broken \xff name.png", "Input/output error");
            SCA_ProcessLogDlg logDialog(&window, &errorsLog);
            logDialog.UpdateLogView();
            Save(&logDialog, "SCA_ProcessLogDlg");
            logDialog.hide();
        }
        {
            // The network dialogs over a fixture scan of three servers.
            SCA_NetEnumManager scan;
            const struct {
                const char* host;
                const char* comment;
                SCA_UINT64 total, free;
            } servers[] = {{"FILESERVER", "Main file server", 4ull << 40, 1ull << 40},
                           {"nas-backup", "", 2ull << 40, 40ull << 30},
                           {"printer-room", "Old NAS", 0, 0}};
            for (const auto& f : servers) {
                // Hides the status object of the same name in the enclosing block; inside this
                // loop the name means the scanned host.
                auto* server = new SCA_NetEnumServer;
                server->SetHostName(f.host);
                server->SetComment(f.comment);
                // A total of 0 marks the host whose shares could not be listed. It gets status 5,
                // and of the three shares only "docs", without any disk figures.
                server->SetStatus(f.total ? 1 : 5);
                for (const char* name : {"docs", "media", "projects"}) {
                    if (!f.total && name[0] != 'd')
                        continue;
                    auto* share = new SCA_NetEnumShare;
                    // Gives names such as //FILESERVER/docs, the form the drive dialogs below use
                    // too. For that host "docs" and "media" each report 2 TiB with 512 GiB free,
                    // and "projects" 2 TiB with 256 GiB free.
                    share->SetName((std::string("//") + f.host + "/" + name).c_str());
                    // "docs" and "media" are folders of one volume, which
                    // the server's figures count once; "projects" has its
                    // own.
                    if (f.total)
                        share->SetDiskSpace(f.total / 2, name[0] == 'p' ? f.free / 4 : f.free / 2);
                    share->SetSelected(1);
                    server->GetShareList()->AddShare(share);
                }
                // Shares are handed to their server and servers to the scan; neither is deleted
                // here. The scan is declared before the dialogs that point to it and so outlives
                // them.
                scan.AddServer(server);
            }
            scan.GetNetEnumLog()->AddMessage(3, "3 - network shares detected on - FILESERVER");
            scan.GetNetEnumLog()->AddMessage(5,
                                             "Cannot list the network shares of - printer-room (Connection timed out)");
            SCA_NetEnumModeDlg mode(&window);
            Save(&mode, "SCA_NetEnumModeDlg");
            mode.hide();
            SCA_NetEnumDlg log(&window, &scan, 0, 0);
            log.UpdateDialog();
            Save(&log, "SCA_NetEnumDlg");
            log.hide();
            SCA_DupNetDlg net(&window, nullptr, window.GetServerConfig(), window.GetServerUserConfig(), &scan);
            net.FillDialog();
            Save(&net, "SCA_DupNetDlg");
            net.hide();
            SCA_DupSharesDlg shares(&window, nullptr, window.GetServerConfig(), window.GetServerUserConfig(), &scan);
            shares.FillDialog();
            Save(&shares, "SCA_DupSharesDlg");
            shares.hide();
            SCA_NetEnumServer* first = nullptr;
            // The result is used unchecked, so this name has to stay in step with the first row of
            // the servers table.
            scan.GetServer("FILESERVER", &first);
            SCA_NetworkServerDlg serverDlg(&window, nullptr, nullptr, first);
            serverDlg.FillDialog();
            Save(&serverDlg, "SCA_NetworkServerDlg");
            serverDlg.hide();
            SCA_ConnectNetworkDriveDlg drive(&window, nullptr, nullptr);
            drive.SetData("/mnt/docs", "//FILESERVER/docs", "backup", "secret", 0);
            Save(&drive, "SCA_ConnectNetworkDriveDlg");
            drive.hide();
            // As the drive list's "Add ..." opens it: it only adds a row.
            SCA_ConnectNetworkDriveDlg addDrive(&window, nullptr, nullptr);
            addDrive.setWindowTitle("Add Network Drive");
            addDrive.SetAcceptText("Add");
            addDrive.ShowAutoConnect(1);
            addDrive.SetData("", "//FILESERVER/projects", "", "", 1);
            Save(&addDrive, "SCA_ConnectNetworkDriveDlg_add");
            addDrive.hide();
            SCA_NetShareList driveList;
            SCA_NetShareInfo* info = nullptr;
            driveList.AddShare("//FILESERVER/docs", &info);
            info->SetAssignDriveLetter(1);
            // On this platform the drive letter field carries a mount point.
            info->SetDriveLetter("/mnt/docs");
            info->SetAutoConnect(1);
            info->SetStatus(1);
            // Points info at the second share, which is left as AddShare made it. The list
            // therefore shows one connected drive and one with nothing set.
            driveList.AddShare("//nas-backup/media", &info);
            SCA_NetShareListDlg drives(&window, nullptr, nullptr, &driveList, nullptr, nullptr, nullptr);
            drives.FillDialog();
            Save(&drives, "SCA_NetShareListDlg");
            drives.hide();
            // The browser over a directory of this machine.
            QTemporaryDir tree;
            // A small tree with known contents: two directories and a file of 1536 bytes, which is
            // 1.5 KiB.
            QDir(tree.path()).mkpath("Documents");
            QDir(tree.path()).mkpath("Pictures");
            QFile file(tree.filePath("notes.txt"));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(1536, 'n'));
            file.close();
            SCA_Directory listing(nullptr);
            SCA_ULONG error = 0;
            SCA_DupServerDlg browser(&window, nullptr, window.GetServerConfig(), window.GetServerUserConfig());
            browser.InitHeader(1);
            // Reads the local directory in place of an answer from the server. If it cannot be
            // read, the view is left without rows and the picture is still taken.
            if (listing.Parse(tree.path().toUtf8().constData(), "*", 4, 0, 1, &error))
                browser.UpdateDirView(&listing);
            // The location is set by hand because the listing did not come through the dialog. The
            // temporary directory's name changes with each run, and this part of the picture with
            // it.
            browser.GetLocation()->setText(tree.path());
            Save(&browser, "SCA_DupServerDlg");
            browser.hide();
            // Its disk list: mount points, a network share and a full disk.
            SCA_DupServerDlg disks(&window, nullptr, window.GetServerConfig(), window.GetServerUserConfig());
            const struct {
                const char* path;
                const char* label;
                const char* type;
                SCA_ULONG code;
                SCA_UINT64 total, free;
            } volumes[] = {{"/", "root", "ext4", SCA_VOLUME_FIXED, 256ull << 30, 91ull << 30},
                           {"/srv/archive/2024", "archive", "xfs", SCA_VOLUME_FIXED, 2048ull << 30, 40ull << 30},
                           {"/mnt/fileserver_public", "", "cifs", SCA_VOLUME_NETWORK, 500ull << 30, 9ull << 30},
                           {"/media/cdrom", "", "iso9660", SCA_VOLUME_OPTICAL, 0, 0}};
            for (const auto& v : volumes) {
                // Passed on to the dialog's own volume list below and not deleted here. The
                // optical drive has a total of 0, which covers a volume that has no size to take a
                // share of.
                auto* volume = new SCA_DiskVolume;
                volume->SetPath(v.path);
                volume->SetLabel(v.label);
                volume->SetDescription(v.type);
                volume->SetType(v.code);
                volume->SetTotalDiskSpace(v.total);
                volume->SetFreeDiskSpace(v.free);
                disks.GetVolumes()->AddDiskVolume(volume);
            }
            disks.ShowVolumes();
            Save(&disks, "SCA_DupServerDlg_disks");
            disks.hide();
        }
        {
            // The server's options, one picture per page, secrets as the
            // server sends them.
            SCA_DupConfigUser* serverUser = window.GetServerUserConfig();
            serverUser->InitDefaultAdvancedOptions(136);
            serverUser->SetEmailServer("smtp.example.org");
            serverUser->SetEmailAccount("pelimor");
            serverUser->SetEmailPassword(SPP_SECRET_PLACEHOLDER_TEXT);
            serverUser->SetEnableOdbc(1);
            serverUser->SetOdbcDataSource("PelimorReports");
            serverUser->SetOdbcUser("reports");
            serverUser->SetOdbcPassword(SPP_SECRET_PLACEHOLDER_TEXT);
            serverUser->SetServerUserName("admin");
            serverUser->SetServerPassword(SPP_SECRET_PLACEHOLDER_TEXT);
            // Users as one who may manage them sees them.
            serverUser->GetUserList()->AddUser("admin", SPP_SECRET_PLACEHOLDER_TEXT, 0x3FFF, nullptr);
            serverUser->GetUserList()->AddUser("reports", SPP_SECRET_PLACEHOLDER_TEXT, 1 | 2 | 4, nullptr);
            serverUser->GetUserList()->AddUser("operator", SPP_SECRET_PLACEHOLDER_TEXT, 1 | 128 | 256 | 1024, nullptr);
            SPP_OptionsDlg options(&window, window.GetServerConfig(), serverUser, nullptr, 0xFFF, 0);
            SPP_UserControl unchanged;
            // The four callbacks stand in for the server's user management: they report success
            // with 1, change nothing and leave the error text alone. They are installed before
            // FillDialog so that they are there if filling needs them.
            unchanged.list = [](SCA_SppUserList*, std::string*) { return 1; };
            unchanged.add = [](const char*, const char*, SCA_ULONG, std::string*) { return 1; };
            unchanged.set = [](const char*, SCA_SppUser*, std::string*) { return 1; };
            unchanged.remove = [](const char*, std::string*) { return 1; };
            options.SetUserControl(unchanged);
            options.FillDialog();
            for (int page = 0; page < options.GetPageCount(); ++page) {
                options.SetCurrentPage(page);
                // The file name comes from the page title, so two pages with the same title would
                // overwrite each other's picture.
                Save(&options, "SPP_OptionsDlg_" + options.GetPageTitle(page).replace(' ', '_'));
            }
            // Ok with both ports on one port: refused, with its reason.
            options.Field<QSpinBox>("ControlPort")->setValue(9611);
            options.Field<QSpinBox>("WebAccessPort")->setValue(9611);
            options.show();
            // accept() raises a message box, and that box, being the active modal window, is what
            // gets saved. Closing it leaves the options dialog open, hence the hide() that
            // follows.
            SaveModal("SPP_OptionsDlg_ports_on_one_port", [&] { options.accept(); });
            options.hide();
            SPP_UserDlg addUser(&window, nullptr, 1, {});
            Save(&addUser, "SPP_UserDlg_add");
            // With a user name the dialog edits, with a null name, as above, it adds. The rights
            // equal those given to "operator" in the list, 1409 in total.
            SPP_UserDlg editUser(&window, "operator", 1 | 128 | 256 | 1024, {});
            Save(&editUser, "SPP_UserDlg_edit");
        }
        {
            // The reports database: an SQLite file with three stored reports.
            QTemporaryDir dbDir;
            // Names the driver directly, so no data source has to be set up, but a driver called
            // SQLite3 must be registered on the machine. The database file goes away with dbDir.
            std::string dsn = "Driver=SQLite3;Database=" + dbDir.path().toStdString() + "/reports.db";
            SCA_SqlManager sql(window.GetClientConfig(), window.GetClientUserConfig(), nullptr);
            char error[1024] = {};
            if (sql.Connect(dsn.c_str(), "", "", error, sizeof(error))) {
                const char* titles[] = {"Daily Search of the File Server", "Images on the Shared Drives",
                                        "Home Directories"};
                for (int i = 0; i < 3; ++i) {
                    SCA_ULONG id = 0;
                    char time[16];
                    std::snprintf(time, sizeof(time), "0%d:15:00", i + 1);
                    SCA_UINT64 when = 0;
                    // Built from the same hour as the text above, so both forms of the time agree:
                    // 01:15, 02:15 and 03:15 for the three reports.
                    SCA_CalcAbsTimeEx(2026, 12, 14, i + 1, 15, 0, &when);
                    // 201 has to match the number given to the reports dialog below. Only a report
                    // that was really created has an id to close.
                    if (sql.CreateReport(201, "2026/12/14", time, "fileserver", "admin", titles[i], "", 1200u * (i + 1),
                                         0, "", "", &id, when))
                        sql.CloseReport(id);
                }
                SCA_SqlReportsDlg reports(&window, window.GetClientConfig(), window.GetClientUserConfig(), nullptr,
                                          &sql, nullptr, 201);
                reports.FillDialog();
                Save(&reports, "SCA_SqlReportsDlg");
                reports.hide();
            } else {
                // A missing driver counts as a failure, so on such a machine the whole run ends
                // with exit code 1.
                std::fprintf(stderr, "pelmrc_gallery: no SQLite data source: %s\n", error);
                ++g_failures;
            }
        }
        // The callback hides each window after its picture, so SaveServerDialogs does not have to.
        SaveServerDialogs(&window, [](QWidget* w, const QString& name) {
            Save(w, name);
            w->hide();
        });
        SaveAnalysisWindows(&window);

        // The name dialog and the questions a Return answers safely.
        SaveModal("SCA_EntryDlg_name", [&] {
            // The dialog is created inside the callback, so it exists only while exec() runs; the
            // timer in SaveModal ends that by rejecting it.
            SCA_EntryDlg entry(&window, "Rename Command", 0);
            entry.AddEntry("Command Name:", "Photos", 130);
            entry.exec();
        });
        SaveModal("QMessageBox_delete_commands", [&] {
            SCA_Prompt::WarningChoice(&window, "Warning", "Are you sure you want to delete 2 selected commands?",
                                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        });
        SaveModal("QMessageBox_delete_question", [&] {
            SCA_Prompt::Question(&window, "Warning", "Are you sure you want to delete selected monitors?");
        });
        // Help with no handler to open its page: the user is told why.
        {
            QTemporaryDir noHandler;
            const QByteArray path = qgetenv("PATH");
            // An empty directory as the whole search path means that no helper program can be
            // found by name. The old value is put back afterwards, since the next case builds on
            // it.
            qputenv("PATH", noHandler.path().toLocal8Bit());
            SaveModal("QMessageBox_help_not_opened", [&] { window.OnlineHelp(); });
            qputenv("PATH", path);
        }
        // Help whose handler starts but opens nothing (no program for text
        // files): told when the handler has ended.
        {
            QTemporaryDir failingHandler;
            QFile opener(QDir(failingHandler.path()).filePath("xdg-open"));
            opener.open(QIODevice::WriteOnly);
            opener.write("#!/bin/sh\nexit 4\n");
            // Closed before it is run: Linux refuses to execute a file that is still open for
            // writing.
            opener.close();
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            const QByteArray path = qgetenv("PATH");
            qputenv("PATH", failingHandler.path().toLocal8Bit() + ":" + path);
            // OnlineHelp returns while the handler is still running and the message comes once it
            // has ended, which is why SaveModal's single shot would not do here.
            SaveLaterModal("QMessageBox_help_handler_failed", [&] { window.OnlineHelp(); });
            qputenv("PATH", path);
        }
        // Custom filters the server could not be reached to save.
        {
            SCA_SearchRuleSet rules(nullptr);
            SCA_ClientRulesWriteBack writeBack(&rules);
            SCA_SearchRuleList added(nullptr);
            // Added after the write-back object was built on these rules, so the list comes in as
            // a later change.
            rules.AddRuleList("Custom Filter 1", &added);
            SCA_PelimorInterface unreachable;
            SCA_ClientRulesWriteBack::Login login;
            login.host = "127.0.0.1";
            // The same refusing port the main window was given, so sending cannot succeed and the
            // message has to appear.
            login.port = g_refusing.Port();
            login.user = "admin";
            SaveModal("QMessageBox_custom_filters_not_saved", [&] {
                // The third argument runs the call in place on this thread and passes its result
                // back, with no progress window around it that could be taken for the message.
                writeBack.Send(
                    &window, &unreachable, [](const std::function<int()>& call) { return call(); }, login);
            });
        }
    }
    // The block above has already destroyed the window, so the exit code is settled after the
    // client's own clean-up.
    return g_failures ? 1 : 0;
}
