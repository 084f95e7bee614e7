// Saves one picture of every window of the desktop client, filled with
// fixture data, so their look can be checked without a display: the main
// window in its three layouts, each side-bar panel kind, and the dialogs.
//
// Usage: pelmrc_gallery --out DIR
#include "SCA_ClientAboutDlg.h"
#include "SCA_ClientConnectDlg.h"
#include "SCA_ClientLogView.h"
#include "SCA_ConfigObj.h"
#include "SCA_DebugLog.h"
#include "SCA_MultiView.h"
#include "SCA_PelimorCln.h"
#include "SCA_Report.h"
#include "SCA_SideBar.h"
#include "SCA_UpdateDlg.h"
#include "../AnalysisFixture.h"
#include "SCA_ChartOptionsDlg.h"
#include "SCA_DupAnalysisDlg.h"
#include "SCA_DupChartOptionsDlg.h"
#include "SCA_DupHistoryDlg.h"
#include "SCA_DupSelectorDlg.h"

#include <QComboBox>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

QString g_out;
int g_failures = 0;

void Save(QWidget* widget, const QString& name)
{
    widget->show();
    QApplication::processEvents();
    QPixmap picture = widget->grab();
    QString path = QDir(g_out).filePath(name + ".png");
    if (picture.isNull() || !picture.save(path, "PNG")) {
        std::fprintf(stderr, "pelmrc_gallery: cannot save %s\n", qPrintable(path));
        ++g_failures;
    }
}

void AddCommand(SCA_ConfigObj* list, SCA_ULONG id, const char* name, SCA_ULONG status, SCA_ULONG dupFiles)
{
    SCA_ConfigObj* c = list->AddConfigObj(std::to_string(id).c_str());
    c->AddField("Id", id, 0);
    c->AddField("Name", name, 0);
    c->AddField("Status", status, 0);
    c->AddField("LastSearchDate", dupFiles ? "2026-12-14" : "", 0);
    c->AddField("LastSearchTime", dupFiles ? "05:12:40" : "", 0);
    c->AddField("DupFiles", dupFiles, 0);
    c->AddField("DupSpace", static_cast<SCA_UINT64>(dupFiles) * 7340032u, 0);
}

void FillStatus(SCA_ConfigObj* server, SCA_ConfigObj* monitors)
{
    const char* counters[] = {"CommandCount", "Reports", "Jobs", "TaskCount", "RunningTasks",
                              "PendingTasks", "CompletedTasks", "ErrorTasks", "TotalErrors"};
    SCA_ULONG values[] = {4, 12, 2, 31, 1, 1, 27, 2, 5};
    for (int i = 0; i < 9; ++i)
        server->AddField(counters[i], values[i], 0);
    server->AddField("MonitorsStatusId", static_cast<SCA_ULONG>(3), 0);
    server->AddField("SysStatus", static_cast<SCA_ULONG>(1), 0);
    const char* doubles[] = {"CpuUsage", "MemUsage", "MemFree", "DiskAct", "ReadAct", "WriteAct", "DiskRate",
                             "ReadRate", "WriteRate", "DiskIops", "ReadIops", "WriteIops"};
    double dv[] = {23.5, 61.2, 3120.4, 42.0, 30.5, 11.5, 118.4, 96.1, 22.3, 820, 610, 210};
    for (int i = 0; i < 12; ++i)
        server->AddField(doubles[i], dv[i], 0);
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

void FillLog(SCA_ClientLogView* view)
{
    SCA_DebugLog log;
    const char* texts[] = {"Pelimor Server v18.4.12 Started on - fileserver:2021", "admin@desktop - Connected",
                           "Photos - add command", "Photos - Search Completed, 1,284 Duplicate Files",
                           "Cannot open /srv/archive/locked.bin (Permission denied)"};
    SCA_ULONG levels[] = {3, 3, 3, 3, 5};
    for (SCA_ULONG i = 0; i < 5; ++i) {
        tagSCA_ERROR_DESCR d{};
        d.level = levels[i];
        std::strcpy(d.date, "2026-12-14");
        std::strcpy(d.time, "05:12:40");
        d.source = "fixture";
        d.text = texts[i];
        log.AppendCopy(&d, i + 1);
    }
    SCA_ULONG last = SCA_NONE;
    view->Update(&log, 1, &last);
}

// The analysis windows over a fixture view: pie, bars, empty, the history
// line, both selectors and both option dialogs.
void SaveAnalysisWindows(QWidget* parent)
{
    analysis_test::ViewBuilder b;
    const char* hosts[] = {"fileserver", "mailserver", "backup-01", "workstation-17"};
    const char* users[] = {"alice", "bob", "carol", "dave", "Others of the lab"};
    for (int h = 0; h < 4; ++h)
        for (int day = 0; day < 4; ++day) {
            std::vector<analysis_test::Owner> owners;
            for (int u = 0; u < 5; ++u)
                owners.push_back({users[u], static_cast<SCA_ULONG>(10 * (u + 1) + day),
                                  static_cast<SCA_UINT64>((u + 1) * (h + 1)) * 700000000ull + day * 90000000ull});
            char date[32];
            std::snprintf(date, sizeof(date), "2026/0%d/1%d", day + 1, h);
            b.Report(hosts[h], h % 2 ? "/srv/projects" : "/home", day % 2 ? "weekly" : "daily",
                     static_cast<SCA_ULONG>(120 + 40 * day + h), (h + 1) * 1500000000ull + day * 350000000ull, owners,
                     date, "09:30:00");
        }
    for (int h = 0; h < 4; ++h)
        for (const char* label : {"daily", "weekly"})
            b.Chart(hosts[h], h % 2 ? "/srv/projects" : "/home", label);
    SCA_DupReportView* view = b.View();

    SCA_DupUsersDlg usersPie(parent, nullptr, nullptr, view);
    usersPie.show();
    usersPie.FillDialog();
    Save(&usersPie, "SCA_DupUsersDlg_pie");
    usersPie.GetChartTypeBox()->setCurrentIndex(1);
    usersPie.GetChartModeBox()->setCurrentIndex(1);
    Save(&usersPie, "SCA_DupUsersDlg_bars");
    usersPie.UnselectAllUsers();
    Save(&usersPie, "SCA_DupUsersDlg_empty");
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

    SCA_DupHistoryDlg history(parent, nullptr, nullptr, view);
    history.show();
    history.FillDialog();
    Save(&history, "SCA_DupHistoryDlg");
    history.GetModeBox()->setCurrentIndex(1);
    Save(&history, "SCA_DupHistoryDlg_files");
    history.UnselectAllHosts();
    Save(&history, "SCA_DupHistoryDlg_empty");
    history.hide();

    SCA_DupInputsDlg inputs(parent, view->GetInputs());
    inputs.FillDialog();
    inputs.GetList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    Save(&inputs, "SCA_DupInputsDlg");
    inputs.hide();
    SCA_DupLabelsDlg labels(parent, view->GetLabels());
    labels.FillDialog();
    Save(&labels, "SCA_DupLabelsDlg");
    labels.hide();

    SCA_DupChartOptionsDlg historyOptions(parent);
    historyOptions.FillDialog(view->GetHistoryCharts()->GetHead()->element);
    Save(&historyOptions, "SCA_DupChartOptionsDlg");
    historyOptions.hide();
    SCA_ChartOptionsDlg chartOptions(parent);
    chartOptions.FillDialog(usersPie.GetChartData());
    Save(&chartOptions, "SCA_ChartOptionsDlg");
    chartOptions.hide();
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    QDir(home.path()).mkdir("run");
    chmod(QDir(home.path()).filePath("run").toLocal8Bit().constData(), 0700);
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", QDir(home.path()).filePath("run").toLocal8Bit());
    QApplication app(argc, argv);
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    QApplication::setFont(font);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0)
            g_out = QString::fromLocal8Bit(argv[i + 1]);
    if (g_out.isEmpty()) {
        std::fprintf(stderr, "usage: %s --out DIR\n", argv[0]);
        return 2;
    }
    if (!QDir().mkpath(g_out) || !SCA_InitSystem(SCA_NONE))
        return 1;
    {
        SCA_PelimorCln window;
        char arg0[] = "pelmrc_gallery";
        char* args[] = {arg0, nullptr};
        if (!window.ParseParams(1, args) || !window.InitConfiguration())
            return 1;
        // A port nothing listens on: the first connect fails at once and the
        // fixture rows stay.
        window.GetClientUserConfig()->SetConnectHostName("127.0.0.1");
        window.GetClientUserConfig()->SetConnectControlPort(1);
        window.GetClientUserConfig()->SetConnectPassword("");
        if (!window.StartWindow(&app))
            return 1;
        window.SetSuppressConsole(1);
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 600)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        SCA_ConfigObj commands("StatusListObj");
        AddCommand(&commands, 1, "Photos", 1, 1284);
        AddCommand(&commands, 2, "Music Library", 11, 0);
        AddCommand(&commands, 3, "Projects Share", 22, 1);
        AddCommand(&commands, 4, "Archive", 10, 0);
        window.FillCommandList(&commands);
        SCA_ConfigObj server("ServerStatus"), monitors("MonitorsStatus");
        FillStatus(&server, &monitors);
        window.GetSideBar()->UpdateStatus(&server, &monitors);
        FillLog(window.GetLogView());
        for (SCA_ULONG layout = 0; layout < 3; ++layout) {
            window.InitLayout(layout);
            Save(&window, QString("SCA_PelimorCln_layout%1").arg(layout));
        }
        window.InitLayout(0);
        // Every panel kind, fed the same status.
        SCA_SideBar* bar = window.GetSideBar();
        for (SCA_ULONG kind = 0; kind < 9; ++kind) {
            SCA_ULONG shown = kind == 8 ? 9 : kind;
            SCA_MultiView* view = nullptr;
            bar->AddView(shown, nullptr, &view);
            view->setParent(nullptr);
            view->resize(260, 210);
            if (shown == 1 || shown == 4)
                view->UpdateMonitors(&server, &monitors);
            else
                view->UpdateStatus(&server);
            Save(view, QString("SCA_MultiView_kind%1").arg(shown));
            view->hide();
        }
        // The side bar after a lost connection.
        bar->SetDisconnected();
        window.InitLayout(0);
        Save(&window, "SCA_PelimorCln_disconnected");
        window.hide();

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
        window.ViewMessageConsole();
        window.GetConsole()->resize(720, 240);
        Save(window.GetConsole(), "MessageConsole");
        window.GetConsole()->hide();
        SaveAnalysisWindows(&window);
    }
    return g_failures ? 1 : 0;
}
