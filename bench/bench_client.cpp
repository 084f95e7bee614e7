// The desktop client against a real pelmrs, offscreen: the GUI thread's CPU
// while idle and connected, the cost of a status poll at 100 and 1,000
// commands beside a bare "GetStatusEx", the longest stall of the GUI thread
// (a 20 ms probe timer) while the server is stopped, restarted and floods
// its debug log, the start-up times, and the GUI thread's CPU while the
// command progress window follows a running search.
//
// The network and server windows: a scan of 50 hosts of which 45 never
// answer (in private namespaces, root only) with the largest stall of the
// GUI thread, the servers window's sorted refill over 1,000 servers, the
// server browser on a directory of 100,000 entries beside a bare
// "GetDirectory", and the GUI thread's CPU while each polling dialog (disk
// space monitors, periodic jobs, batch progress) is open.
//
// Usage: bench_client [idle seconds, default 60] [NAME...]
//        NAME: Run, ServersView, BrowserDirectory, PollingDialogs,
//        NetworkScan, OpenResults, ReportsDialog, ProgressWindow (the
//        figures of each; all of them when none is named; Run includes
//        ProgressWindow's)
#include "ClientTestSupport.h"
#include "DupReportBuilder.h"
#include "GuiProbe.h"
#include "NameServicePeer.h"
#include "ReportsTestSupport.h"
#include "SCA_BatchCommand.h"
#include "SCA_BatchHost.h"
#include "SCA_BatchProcessDlg.h"
#include "SCA_BatchTaskList.h"
#include "SCA_ClientCall.h"
#include "SCA_ClientSession.h"
#include "SCA_ClientUpdateLock.h"
#include "SCA_ClnMain.h"
#include "SCA_Directory.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupNetDlg.h"
#include "SCA_DupProcessDlg.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_DupServerDlg.h"
#include "SCA_DupView.h"
#include "SCA_ListDlg.h"
#include "SCA_NetEnumDlg.h"
#include "SCA_NetEnumManager.h"
#include "SCA_NetEnumServer.h"
#include "SCA_NetEnumShare.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobsDlg.h"
#include "SCA_ShellExecute.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonitorsDlg.h"
#include "SCA_StatusLabel.h"
#include "SCA_ToolButton.h"
#include "SmbSandbox.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

using namespace client_test;

namespace {

double ThreadCpuSeconds(pthread_t thread)
{
    clockid_t id;
    timespec ts{};
    if (pthread_getcpuclockid(thread, &id) != 0 || clock_gettime(id, &ts) != 0)
        return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Seconds since this process was started (exec), from /proc/self/stat.
double SecondsSinceExec()
{
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long start = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            start = std::stoull(field);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    double boot = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    return boot - static_cast<double>(start) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Runs the GUI thread's event loop for ms, as the client's own loop runs:
// blocked until an event comes. QTest::qWait wakes every 10 ms to poll,
// which alone costs more of the GUI thread than the dialogs measured.
void RunEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

class PaintWatch : public QObject {
public:
    qint64 firstPaintMs = -1;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && firstPaintMs < 0)
            firstPaintMs = clock.elapsed();
        return false;
    }
};

void AddCommands(Server& server, int from, int to)
{
    SCA_PelimorInterface* client = server.Client();
    for (int i = from; i < to; ++i) {
        SCA_ULONG id = 0;
        client->AddCommand(("Command " + std::to_string(i)).c_str(), &id);
    }
}

// A command over a new tree of 3,000 small files (1,500 pairs of
// duplicates) in the slowest speed mode, so that its search runs long enough
// to be followed; the tree is its input when asInput is set. Its id, or
// SCA_NONE.
SCA_ULONG SlowSearchCommand(Server& server, const std::string& name, const fs::path& tree, bool asInput)
{
    for (int i = 0; i < 3000; ++i)
        WriteFile(tree / ("f" + std::to_string(i) + ".txt"), "content " + std::to_string(i % 1500));
    SCA_ULONG id =
        server.AddCommand(name, asInput ? std::vector<std::string>{tree.string()} : std::vector<std::string>{});
    SCA_PelimorInterface* client = server.Client();
    SPP_Config config;
    SCA_DupConfigUser serverUser(&config, nullptr);
    SCA_DupCommand command(&serverUser);
    if (id == SCA_NONE || !client || !client->GetCommand(id, &command))
        return SCA_NONE;
    command.SetPerfMode(2);
    return client->SetCommand(id, &command) ? id : SCA_NONE;
}

// Mean milliseconds of one in-place poll of the window.
double PollMs(SCA_PelimorCln* window, int rounds)
{
    window->PollServerStatus();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        window->PollServerStatus();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6 / rounds;
}

double BareStatusMs(Server& server, int rounds)
{
    SCA_PelimorInterface* client = server.Client();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i) {
        SCA_ConfigObj *a = nullptr, *b = nullptr, *c = nullptr;
        client->GetStatusEx(&a, &b, &c);
        delete a;
        delete b;
        delete c;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6 / rounds;
}

} // namespace

class BenchClient : public QObject {
    Q_OBJECT
public:
    double execToAppSeconds = 0;
    int idleSeconds = 60;

private slots:
    void Run();
    void ServersView();
    void BrowserDirectory();
    void PollingDialogs();
    void NetworkScan();
    void OpenResults();
    void ReportsDialog();
    void ProgressWindow();

private:
    void ProgressWindowFigure(Server& server, SCA_PelimorCln* window);
};

void BenchClient::Run()
{
    Server server("bench_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    AddCommands(server, 0, 100);

    // Start-up: construction to first paint and to the filled command view.
    PaintWatch watch;
    watch.clock.start();
    auto window = std::make_unique<SCA_PelimorCln>();
    window->installEventFilter(&watch);
    Args args({"-conf_name", "bench_conf"});
    QVERIFY(window->ParseParams(args.argc(), args.argv()) && window->InitConfiguration());
    SCA_DupConfigUser* user = window->GetClientUserConfig();
    user->SetConnectHostName("127.0.0.1");
    user->SetConnectControlPort(static_cast<SCA_USHORT>(server.Port()));
    user->SetConnectUserName(SPP_BUILTIN_USER_NAME);
    user->SetConnectPassword(SPP_BUILTIN_PASSWORD);
    QVERIFY(window->StartWindow(qApp));
    QVERIFY(QTest::qWaitFor([&] { return window->GetCommandView()->topLevelItemCount() == 100; }, 30000));
    qint64 filledMs = watch.clock.elapsed();
    std::printf("start-up: exec to application %.0f ms; window made to first paint %lld ms, to filled command view "
                "(100 commands) %lld ms\n",
                execToAppSeconds * 1000, static_cast<long long>(watch.firstPaintMs), static_cast<long long>(filledMs));
    std::printf("start-up: exec to first painted window ~%.0f ms (limit 1000), to filled command view ~%.0f ms "
                "(limit 1500)\n",
                execToAppSeconds * 1000 + watch.firstPaintMs, execToAppSeconds * 1000 + filledMs);

    double poll100 = PollMs(window.get(), 50);
    AddCommands(server, 100, 1000);
    QVERIFY(QTest::qWaitFor([&] { return window->GetCommandView()->topLevelItemCount() == 1000; }, 60000));
    double poll1000 = PollMs(window.get(), 50);
    double bare1000 = BareStatusMs(server, 50);
    std::printf("poll: %.2f ms at 100 commands, %.2f ms at 1,000 (%.1fx for 10x the rows, limit 12x); bare "
                "GetStatusEx at 1,000 %.2f ms (poll %.2fx, limit 2x)\n",
                poll100, poll1000, poll1000 / poll100, bare1000, poll1000 / bare1000);

    // Idle and connected, 1,000 commands.
    pthread_t gui = pthread_self();
    double cpu0 = ThreadCpuSeconds(gui);
    QElapsedTimer idle;
    idle.start();
    RunEventLoopFor(idleSeconds * 1000);
    double cpu = ThreadCpuSeconds(gui) - cpu0;
    double wall = static_cast<double>(idle.elapsed()) / 1000.0;
    std::printf("idle: GUI thread CPU %.3f s over %.0f s with 1,000 commands = %.2f %% of a core (limit 2 %%)\n", cpu,
                wall, cpu / wall * 100);

    GuiProbe probe;
    // Stopped mid-poll: the poll times out after 10 s.
    probe.Start();
    kill(server.Pid(), SIGSTOP);
    (void)QTest::qWaitFor([&] { return !window->GetInterface(); }, 30000);
    kill(server.Pid(), SIGCONT);
    std::printf("stall: server stopped mid-poll, largest probe gap %lld ms (limit 100)\n",
                static_cast<long long>(probe.Stop()));
    QVERIFY(WaitConnected(window.get(), 30000));

    probe.Start();
    server.DropClient();
    server.Kill();
    (void)QTest::qWaitFor([&] { return !window->GetInterface(); }, 30000);
    // The bench's own wait for the server to start blocks this thread: the
    // probe pauses over it.
    const auto beforeRestart = static_cast<qint64>(probe.Stop());
    server.Start();
    probe.Start();
    QVERIFY(WaitConnected(window.get(), 30000));
    const auto afterRestart = static_cast<qint64>(probe.Stop());
    probe.Start();
    probe.Stop();
    std::printf("stall: server killed and restarted, largest probe gap %lld ms (limit 100)\n",
                static_cast<long long>(std::max(beforeRestart, afterRestart)));

    // 5,000 debug messages: adding and deleting commands from a thread of
    // the bench's own, while the window polls.
    SCA_PelimorInterface* client = server.Client();
    QVERIFY(client);
    std::atomic<bool> done{false};
    probe.Start();
    std::thread flood([&] {
        for (int i = 0; i < 2500 && !done; ++i) {
            SCA_ULONG id = 0;
            if (client->AddCommand(("Flood " + std::to_string(i)).c_str(), &id))
                client->DeleteCommand(id);
        }
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done.load(); }, 600000);
    QTest::qWait(2000);
    flood.join();
    std::printf("stall: 5,000 debug messages arriving, largest probe gap %lld ms (limit 100); log view rows %d\n",
                static_cast<long long>(probe.Stop()), window->GetLogView()->topLevelItemCount());

    ProgressWindowFigure(server, window.get());
}

namespace {

// A connected main window over a server of the bench's own.
std::unique_ptr<SCA_PelimorCln> ConnectedWindow(Server& server, const char* conf)
{
    auto window = StartWindow(conf, server.Port());
    if (!window || !WaitConnected(window.get()) || !window->LoadServerConfig())
        return nullptr;
    return window;
}

// GUI-thread CPU in percent of a core while the event loop runs for ms.
double GuiCpuPercent(int ms)
{
    pthread_t gui = pthread_self();
    double cpu0 = ThreadCpuSeconds(gui);
    QElapsedTimer wall;
    wall.start();
    RunEventLoopFor(ms);
    return (ThreadCpuSeconds(gui) - cpu0) / (static_cast<double>(wall.elapsed()) / 1000.0) * 100.0;
}

} // namespace

void BenchClient::ServersView()
{
    Server server("bench_servers");
    QVERIFY2(server.Started(), server.Output().c_str());
    auto window = ConnectedWindow(server, "bench_servers_conf");
    QVERIFY(window);
    SCA_NetEnumManager manager;
    for (int i = 0; i < 1000; ++i) {
        auto* host = new SCA_NetEnumServer;
        host->SetHostName(("nas-" + std::to_string((i * 7919) % 1000)).c_str());
        host->SetComment(("rack " + std::to_string(i % 37)).c_str());
        host->SetStatus(SCA_NETENUM_SERVER_OK);
        for (int k = 0; k < 3; ++k) {
            auto* share = new SCA_NetEnumShare;
            share->SetName(("//nas-" + std::to_string(i) + "/share" + std::to_string(k)).c_str());
            share->SetDiskSpace(SCA_UINT64(1000 + (i * 13 + k) % 997) << 30, SCA_UINT64((i * 31 + k) % 500) << 30);
            share->SetSelected(1);
            host->GetShareList()->AddShare(share);
        }
        host->SetSelected(1);
        QVERIFY(manager.AddServer(host));
    }
    SCA_DupNetDlg dlg(window.get(), window->GetSession(), window->GetServerConfig(), window->GetServerUserConfig(),
                      &manager);
    dlg.FillDialog();
    dlg.show();
    QTest::qWait(100);
    // Every sortable column, ascending then descending: each click sorts the
    // servers and refills the view.
    double worst = 0, sum = 0;
    int clicks = 0;
    for (int section = 1; section <= 9; ++section)
        for (int twice = 0; twice < 2; ++twice) {
            QElapsedTimer clock;
            clock.start();
            dlg.ViewSectionClicked(section);
            QCoreApplication::processEvents();
            double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            sum += ms;
            ++clicks;
        }
    QElapsedTimer clock;
    clock.start();
    dlg.UpdateView();
    double plain = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf("servers view: UpdateView with sorting over 1,000 servers (3 shares each): worst %.1f ms, mean %.1f "
                "ms over %d header clicks (limit 100); refill without a new order %.1f ms; rows %d\n",
                worst, sum / clicks, clicks, plain, dlg.GetView()->topLevelItemCount());
}

void BenchClient::BrowserDirectory()
{
    Server server("bench_browser");
    QVERIFY2(server.Started(), server.Output().c_str());
    fs::path dir = TestDirs().sandbox() / "bench_100k";
    fs::create_directories(dir);
    for (int i = 0; i < 100000; ++i) {
        std::string name = (dir / ("entry-" + std::to_string(i) + ".dat")).string();
        int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        if (i % 10 == 0)
            (void)!write(fd, "x", 1);
        close(fd);
    }
    auto window = ConnectedWindow(server, "bench_browser_conf");
    QVERIFY(window);
    SCA_PelimorInterface* client = server.Client();
    QVERIFY(client);
    const std::string path = dir.string();
    double bestBare = 1e9, bestBrowser = 1e9;
    int rows = 0;
    for (int round = 0; round < 3; ++round) {
        SCA_Directory bare(nullptr);
        SCA_ULONG status = 0;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(client->GetDirectory(path.c_str(), "*", 4, 0, 1, &status, &bare));
        bestBare = std::min(bestBare, static_cast<double>(clock.nsecsElapsed()) / 1e6);

        SCA_DupServerDlg dlg(window.get(), window->GetSession(), window->GetServerConfig(),
                             window->GetServerUserConfig());
        dlg.FillDialog();
        dlg.show();
        QCoreApplication::processEvents();
        clock.restart();
        QVERIFY(dlg.OpenDirectory(path.c_str()));
        QCoreApplication::processEvents();
        bestBrowser = std::min(bestBrowser, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        rows = dlg.GetView()->topLevelItemCount();
    }
    std::printf("browser: directory of 100,000 entries opened and shown in %.0f ms; bare GetDirectory %.0f ms "
                "(%.2fx, limit 2x); rows %d (best of 3 each)\n",
                bestBrowser, bestBare, bestBrowser / bestBare, rows);
}

void BenchClient::PollingDialogs()
{
    Server server("bench_polling");
    QVERIFY2(server.Started(), server.Output().c_str());
    auto window = ConnectedWindow(server, "bench_polling_conf");
    QVERIFY(window);
    SCA_PelimorInterface* client = server.Client();
    QVERIFY(client);
    const int ms = idleSeconds * 1000;
    for (int i = 0; i < 10; ++i) {
        fs::path watched = TestDirs().sandbox() / ("watched" + std::to_string(i));
        fs::create_directories(watched);
        SCA_SpaceMon mon(watched.string().c_str());
        mon.SetFrequency(1);
        QVERIFY(client->AddSpaceMonitor(&mon));
    }
    int jobs = 0;
    for (int i = 0; i < 10; ++i) {
        SCA_PeriodicJob job;
        jobs += client->AddPeriodicJob(("Nightly " + std::to_string(i)).c_str(), &job) ? 1 : 0;
    }
    // The dialogs' calls run on a helper of their own, over the window's
    // connection.
    SCA_ClientSession session(window->GetInterface());
    // The main window's own poll stays quiet meanwhile, as it does while a
    // dialog of the window is open.
    SCA_ClientUpdateLock lock(window->GetSession());
    double monitorsCpu = 0, jobsCpu = 0, batchCpu = 0;
    // The floor under the dialogs' figures: the window alone, and the same
    // wait through QTest::qWait's 10 ms polling.
    double windowCpu = GuiCpuPercent(ms);
    double qWaitCpu = 0;
    {
        pthread_t gui = pthread_self();
        double cpu0 = ThreadCpuSeconds(gui);
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(ms);
        qWaitCpu = (ThreadCpuSeconds(gui) - cpu0) / (static_cast<double>(wall.elapsed()) / 1000.0) * 100.0;
    }
    std::printf("polling dialogs: no dialog open, GUI thread CPU over %d s: event loop %.2f %%, QTest::qWait %.2f %%\n",
                idleSeconds, windowCpu, qWaitCpu);
    {
        SCA_SpaceMonitorsDlg dlg(window.get(), window->GetServerConfig(), window->GetServerUserConfig(), nullptr,
                                 "pelmr", &session, "127.0.0.1");
        QVERIFY(dlg.FillDialog());
        dlg.show();
        monitorsCpu = GuiCpuPercent(ms);
    }
    {
        SCA_PeriodicJobsDlg dlg(window.get(), window->GetServerUserConfig(), &session);
        QVERIFY(dlg.FillDialog());
        dlg.show();
        jobsCpu = GuiCpuPercent(ms);
    }
    {
        // A batch of a slow search over one local tree, running while the
        // progress dialog follows it.
        fs::path tree = TestDirs().sandbox() / "bench_batch";
        SCA_ULONG id = SlowSearchCommand(server, "Bench Batch", tree, false);
        QVERIFY(id != SCA_NONE);
        SCA_BatchCommand batch;
        batch.SetCommandName("Bench Batch Search");
        QVERIFY(batch.AddCommand(id, "Bench Batch"));
        SCA_BatchHost* host = nullptr;
        QVERIFY(batch.AddHost("127.0.0.1", &host));
        QVERIFY(host->AddShare(tree.string().c_str()));
        QVERIFY(client->AddBatchCommand("Bench Batch Search", &batch));
        SCA_BatchTaskList tasks;
        QVERIFY(client->StartBatchCommand("Bench Batch Search", &tasks));
        SCA_BatchProcessDlg dlg(window.get(), window->GetServerConfig(), window->GetServerUserConfig(), &session,
                                "Bench Batch Search");
        QVERIFY(dlg.FillDialog());
        dlg.show();
        batchCpu = GuiCpuPercent(ms);
        std::printf("polling dialogs: batch progress banner at the end \"%s\", task fetches %lu\n",
                    dlg.GetBanner()->GetStatusText().toUtf8().constData(),
                    static_cast<unsigned long>(dlg.GetTaskFetches()));
    }
    std::printf("polling dialogs: GUI thread CPU over %d s each (limit 1 %% of a core): disk space monitors (10) "
                "%.2f %%, periodic jobs (%d) %.2f %%, batch progress (a running batch) %.2f %%\n",
                idleSeconds, monitorsCpu, jobs, jobsCpu, batchCpu);
}

namespace {

// Every thread of every other process in this thread's network namespace
// (the Samba server and its helpers) at the lowest priority; what they
// start later inherits it.
void LowerNamespacePriority()
{
    auto netOf = [](const std::string& path) {
        char text[256] = {};
        ssize_t n = readlink(path.c_str(), text, sizeof(text) - 1);
        return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
    };
    const std::string ours = netOf("/proc/thread-self/ns/net");
    for (const auto& process : fs::directory_iterator("/proc")) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stol(name) == getpid() ||
            netOf(process.path() / "ns" / "net") != ours)
            continue;
        std::error_code ec;
        for (const auto& task : fs::directory_iterator(process.path() / "task", ec))
            setpriority(PRIO_PROCESS, static_cast<id_t>(std::stol(task.path().filename().string())), 19);
    }
}

} // namespace

// The command progress window over a low-speed search that outlasts the
// measure, under the update lock as the window runs it.
void BenchClient::ProgressWindowFigure(Server& server, SCA_PelimorCln* window)
{
    SCA_PelimorInterface* client = server.Client();
    QVERIFY(client);
    pthread_t gui = pthread_self();
    fs::path tree = TestDirs().sandbox() / "bench_progress";
    SCA_ULONG id = SlowSearchCommand(server, "Bench Progress", tree, true);
    QVERIFY(id != SCA_NONE);
    SCA_ClientUpdateLock lock(window->GetSession());
    SCA_DupProcessDlg dialog(window, window->GetClientConfig(), window->GetClientUserConfig(), window->GetParams(),
                             window->GetInterface(), id, 1, "Bench Progress");
    QVERIFY(dialog.FillDialog());
    dialog.show();
    dialog.GetStartButton()->click();
    double progress0 = ThreadCpuSeconds(gui);
    QElapsedTimer running;
    running.start();
    RunEventLoopFor(idleSeconds * 1000);
    double progressCpu = ThreadCpuSeconds(gui) - progress0;
    double progressWall = static_cast<double>(running.elapsed()) / 1000.0;
    std::printf("progress window: GUI thread CPU %.3f s over %.0f s while a search runs = %.2f %% of a core "
                "(limit 1 %%); status at the end %lu\n",
                progressCpu, progressWall, progressCpu / progressWall * 100,
                static_cast<unsigned long>(dialog.GetLastStatus()));
    dialog.StopProcess();
    dialog.CloseDialog();
}

void BenchClient::ProgressWindow()
{
    Server server("bench_progress");
    QVERIFY2(server.Started(), server.Output().c_str());
    auto window = ConnectedWindow(server, "bench_progress_conf");
    QVERIFY(window);
    ProgressWindowFigure(server, window.get());
}

void BenchClient::NetworkScan()
{
    // 127.0.0.1 runs smbd; 127.0.0.2-5 answer at once with nothing
    // listening; 10.99.0.1-45 are routed to the private loopback, where
    // nothing takes them: their connects never get an answer.
    pelmr_test::PrivateNamespaces namespaces;
    std::string why = namespaces.Enter();
    if (!why.empty())
        QSKIP(why.c_str());
    QCOMPARE(SCA_RunProgram({"ip", "route", "add", "10.99.0.0/24", "dev", "lo", "src", "127.0.0.1"}), 0);
    fs::path root = TestDirs().sandbox() / "bench_smb";
    fs::create_directories(root / "docs");
    // The network's browse list comes from a master browser on 127.0.0.1
    // that answers each status query after 500 ms: the read takes about a
    // second, as the scan's first worker makes it. The client's Samba
    // settings are read at the library's first use, the server's start.
    pelmr_test::ClientSmbConf smbConf(TestDirs().clientHome(), root / "client");
    pelmr_test::NameServicePeer nameService;
    why = nameService.Start();
    if (!why.empty())
        QSKIP(why.c_str());
    nameService.AnswerStatusQueries(500);
    pelmr_test::SmbSandbox smbd;
    why = smbd.Start((root / "samba").string(), {{"docs", (root / "docs").string(), true}});
    if (!why.empty())
        QSKIP(why.c_str());
    // The Samba server stands in for a remote host: on the benchmark's two
    // processors its first session alone kept both busy for 300 ms, and the
    // GUI thread waited for a processor. At the lowest priority it takes
    // none the client would have had on a machine of its own.
    LowerNamespacePriority();
    std::string hosts;
    for (int i = 1; i <= 5; ++i)
        hosts += "127.0.0." + std::to_string(i) + ";";
    for (int i = 1; i <= 45; ++i)
        hosts += "10.99.0." + std::to_string(i) + ";";
    const SCA_ULONG timeoutMs = 1000;
    SCA_NetEnumManager manager;
    manager.SetTimeout(timeoutMs);
    manager.SetHostNames(hosts.c_str());
    GuiProbe probe(GuiProbe::WithSchedStat);
    probe.Start();
    QElapsedTimer clock;
    clock.start();
    // As the client's Network search starts it: the list, browse list
    // included, is built on the scan's side while the dialog runs.
    QVERIFY(manager.StartNetworkScan(SCA_NETENUM_MODE_SHARES, 4, "Searching Servers and NAS Storage Devices ..."));
    SCA_NetEnumDlg progress(nullptr, &manager, 0, 1);
    QVERIFY(progress.StartProcess());
    progress.show();
    QVERIFY(QTest::qWaitFor([&] { return !manager.IsListing(); }, 600000));
    double listSeconds = static_cast<double>(clock.elapsed()) / 1000.0;
    QVERIFY(QTest::qWaitFor([&] { return !manager.IsRunning(); }, 600000));
    double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    const auto gap = static_cast<qint64>(probe.Stop());
    manager.StopAll();
    QVERIFY(!manager.IsListFailed());
    QCOMPARE(manager.GetServerCount(), SCA_ULONG(50));
    SCA_ULONG ok = 0;
    for (auto& item : *manager.GetServerList())
        ok += item.element->GetStatus() == SCA_NETENUM_SERVER_OK ? 1 : 0;
    const double limit = timeoutMs / 1000.0 * std::ceil(45.0 / 4.0) + 1.0;
    std::printf("network scan: 50 hosts, 45 silent, connect time-out %lu ms, 4 workers: %.1f s, of which the "
                "browse-list read (a master browser answering in 500 ms) %.1f s and the scan %.1f s (limit %.1f s); "
                "servers with shares %lu; largest GUI probe gap %lld ms over both (limit 100; in it the GUI thread "
                "ran %.1f ms and waited for a processor %.1f ms)\n",
                static_cast<unsigned long>(timeoutMs), seconds, listSeconds, seconds - listSeconds, limit,
                static_cast<unsigned long>(ok), static_cast<long long>(gap), probe.GapRunMs(), probe.GapWaitMs());
    smbd.Stop();
    nameService.Stop();
    namespaces.Leave();
}

namespace {

qint64 MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double MsSince(qint64 startNs)
{
    return static_cast<double>(MonotonicNs() - startNs) / 1e6;
}

// A report of exactly count duplicate files (pairs, and one set of three
// when the count is odd) imported into the server's store from a file
// beside it, as a large report comes; its id, or SCA_NONE.
SCA_ULONG ImportSynthetic(Server& server, SCA_ULONG count, const char* time)
{
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReport report(&config, &user, nullptr);
    report.SetReportTitle("Synthetic");
    report.SetHostName("bench-host");
    report.SetDate("2026/01/02");
    report.SetTime(time);
    char a[32], b[32], c[32];
    SCA_ULONG i = 0;
    for (SCA_ULONG left = count; left > 0; ++i) {
        std::snprintf(a, sizeof(a), "a%lu.dat", static_cast<unsigned long>(i));
        std::snprintf(b, sizeof(b), "b%lu.dat", static_cast<unsigned long>(i));
        std::snprintf(c, sizeof(c), "c%lu.dat", static_cast<unsigned long>(i));
        if (left == 3) {
            pelmr_test::AddTestSet(report, 100 + i, {{"/data/s", a}, {"/data/s", b}, {"/data/s", c}});
            left = 0;
        } else {
            pelmr_test::AddTestSet(report, 100 + i, {{"/data/s", a}, {"/data/s", b}});
            left -= 2;
        }
    }
    SCA_PelimorInterface* client = server.Client();
    char file[SCA_PATH_SIZE] = {};
    SCA_ULONG status = 0, id = SCA_NONE;
    if (!client || !client->GetNextReportFileName(file) || !report.Save(file, nullptr, nullptr) ||
        !client->ImportReport(0, file, &status, &id) || status != 0)
        return SCA_NONE;
    return id;
}

// The bare download of a report on the bench's own connection, in ms.
double LocalReportMs(Server& server, SCA_ULONG id)
{
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReport report(&config, &user, nullptr);
    qint64 start = MonotonicNs();
    if (!server.Client()->GetLocalReport(id, &report))
        return -1;
    return MsSince(start);
}

// The report loader's download alone, waited for on this thread, in ms.
double LoaderMs(Server& server, SCA_ULONG id)
{
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReport report(&config, &user, nullptr);
    SCA_DupReportLoader loader(&config, &user, nullptr, server.Client());
    qint64 start = MonotonicNs();
    if (!loader.DownloadReport(id, &report))
        return -1;
    while (loader.GetProcessStatus() == SCA_STATUS_RUNNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double ms = MsSince(start);
    bool done = loader.GetProcessStatus() == SCA_STATUS_COMPLETED;
    loader.StopAll();
    return done ? ms : -1;
}

// Notes when a window of class T is shown (and the probe's gap until then),
// and closes it at once.
template <class T>
class ShowWatch : public QObject {
public:
    explicit ShowWatch(GuiProbe* probe) : m_probe(probe) { qApp->installEventFilter(this); }
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    void Reset()
    {
        shownNs = -1;
        gapMs = -1;
        rows = -1;
    }
    qint64 shownNs = -1;
    qint64 gapMs = -1;
    int rows = -1;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* window = event->type() == QEvent::Show ? qobject_cast<T*>(object) : nullptr;
        if (window && shownNs < 0) {
            shownNs = MonotonicNs();
            gapMs = m_probe ? static_cast<qint64>(m_probe->GapNow()) : -1;
            if constexpr (std::is_same_v<T, SCA_DupResultsDlg>)
                rows = window->GetDupView()->topLevelItemCount();
            QTimer::singleShot(0, window, [window] { window->reject(); });
        }
        return false;
    }

private:
    GuiProbe* m_probe;
};

struct Opening {
    double ms = 1e18;
    qint64 gapMs = 0;
    int rows = -1;
};

// The best of rounds of click until the results window shows; the largest
// probe gap over all of them.
Opening TimeOpening(int rounds, const std::function<void()>& click)
{
    GuiProbe probe;
    ShowWatch<SCA_DupResultsDlg> watch(&probe);
    Opening best;
    for (int i = 0; i < rounds; ++i) {
        watch.Reset();
        probe.Start();
        qint64 start = MonotonicNs();
        click();
        probe.Stop();
        if (watch.shownNs < 0)
            return Opening{-1, watch.gapMs, -1};
        best.ms = std::min(best.ms, static_cast<double>(watch.shownNs - start) / 1e6);
        best.gapMs = std::max(best.gapMs, watch.gapMs);
        best.rows = watch.rows;
    }
    return best;
}

double BestOf(int rounds, const std::function<double()>& measure)
{
    double best = 1e18;
    for (int i = 0; i < rounds; ++i)
        best = std::min(best, measure());
    return best;
}

// An index of count entries: distinct command names, 50 hosts, ten inputs.
void FillIndex(SCA_DupReportIndex* index, int count)
{
    index->ClearAll();
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    for (int i = 0; i < count; ++i) {
        SCA_DupReport report(&config, &user, nullptr);
        std::string label = "Command " + std::to_string(i);
        report.SetLabel(label.c_str());
        report.SetHostName(("host-" + std::to_string(i % 50)).c_str());
        report.SetInputDescription(("/data/input" + std::to_string(i % 10)).c_str());
        report.SetReportTitle("Duplicate Files");
        report.SetDate("2026/01/02");
        report.SetTime("03:04:05");
        SCA_ULONG id = 0;
        index->AddReport(nullptr, &report, "/bench/report.dat", &id);
    }
}

QTreeWidgetItem* RowOf(SCA_DupReportsDlg* dialog, SCA_ULONG id)
{
    QTreeWidget* view = dialog->GetReportsView();
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->data(0, Qt::UserRole).toUInt() == id)
            return view->topLevelItem(i);
    return nullptr;
}

void MakeCurrent(SCA_DupReportsDlg* dialog, QTreeWidgetItem* row)
{
    dialog->GetReportsView()->setCurrentItem(row, 0, QItemSelectionModel::ClearAndSelect);
    row->setSelected(true);
}

// Median, least and largest of values.
struct Spread {
    double median = 0, least = 0, largest = 0;
};

Spread SpreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.least = values.front();
    s.largest = values.back();
    return s;
}

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Rounds of a click that opens a results window beside the bare download
// it waits for. The first round of each side, which finds its thread's heap
// empty, is kept apart; the timed rounds alternate which side goes first,
// so that neither always finds the other's memory freed just before. The
// page faults of a round (the whole process) show whether a side had to
// take its memory from the system again.
struct Alternated {
    bool ok = true;
    Spread open, bare;
    double firstOpen = 0, firstBare = 0, openFaults = 0, bareFaults = 0;
    long firstOpenFaults = 0, firstBareFaults = 0;
    qint64 gapMs = 0;
};

constexpr int kAlternatedRounds = 15;

Alternated AlternateRounds(const std::function<double()>& bare, const std::function<void()>& click)
{
    Alternated a;
    std::vector<double> bareMs, openMs, bareFaults, openFaults;
    for (int i = 0; i <= kAlternatedRounds && a.ok; ++i) {
        for (int side = 0; side < 2 && a.ok; ++side) {
            long faults = MinorFaults();
            if ((side == 0) == (i % 2 == 0)) {
                double ms = bare();
                faults = MinorFaults() - faults;
                a.ok = ms >= 0;
                if (i == 0) {
                    a.firstBare = ms;
                    a.firstBareFaults = faults;
                } else {
                    bareMs.push_back(ms);
                    bareFaults.push_back(static_cast<double>(faults));
                }
            } else {
                Opening open = TimeOpening(1, click);
                faults = MinorFaults() - faults;
                a.ok = open.ms >= 0;
                a.gapMs = std::max(a.gapMs, open.gapMs);
                if (i == 0) {
                    a.firstOpen = open.ms;
                    a.firstOpenFaults = faults;
                } else {
                    openMs.push_back(open.ms);
                    openFaults.push_back(static_cast<double>(faults));
                }
            }
        }
    }
    a.open = SpreadOf(openMs);
    a.bare = SpreadOf(bareMs);
    a.openFaults = SpreadOf(openFaults).median;
    a.bareFaults = SpreadOf(bareFaults).median;
    return a;
}

void PrintAlternated(const char* figure, const char* what, const char* bareName, const Alternated& a)
{
    std::printf("%s: %s, click to results window median %.0f ms (%.0f-%.0f); %s alone median %.0f ms "
                "(%.0f-%.0f); %.2fx (limit 1.2x) over %d alternating rounds; largest probe gap %lld ms (limit "
                "100)\n",
                figure, what, a.open.median, a.open.least, a.open.largest, bareName, a.bare.median, a.bare.least,
                a.bare.largest, a.open.median / a.bare.median, kAlternatedRounds, static_cast<long long>(a.gapMs));
    std::printf("  first round: open %.0f ms, %s %.0f ms; page faults per round: open median %.0f (first %ld), %s "
                "median %.0f (first %ld)\n",
                a.firstOpen, bareName, a.firstBare, a.openFaults, a.firstOpenFaults, bareName, a.bareFaults,
                a.firstBareFaults);
}

} // namespace

// Reports of 99,999 and 100,000 duplicate files opened from the main window
// (the call helper below 100,000, the loader from there), each beside its
// bare download on the bench's own connection, in alternating rounds.
void BenchClient::OpenResults()
{
    Server server("bench_open");
    QVERIFY2(server.Started(), server.Output().c_str());
    const SCA_ULONG below = ImportSynthetic(server, 99999, "03:04:01");
    const SCA_ULONG at = ImportSynthetic(server, 100000, "03:04:02");
    QVERIFY(below != SCA_NONE && at != SCA_NONE);
    auto window = StartWindow("bench_open", server.Port());
    QVERIFY(window && WaitConnected(window.get()));
    struct Case {
        SCA_ULONG id;
        unsigned long files;
        bool loader;
    };
    for (Case c : {Case{below, 99999, false}, Case{at, 100000, true}}) {
        Alternated a = AlternateRounds([&] { return c.loader ? LoaderMs(server, c.id) : LocalReportMs(server, c.id); },
                                       [&] { window->ViewReport(c.id); });
        QVERIFY(a.ok);
        char what[64];
        std::snprintf(what, sizeof(what), "%lu duplicate files", c.files);
        PrintAlternated("open from the main window", what, c.loader ? "loader download" : "GetLocalReport", a);
    }
}

// The reports dialog: its list over 1,000 and 10,000 entries, the value
// picker over 10,000, a 99,999-file report opened beside its bare download,
// and a detached viewer over a 10,000-file report.
void BenchClient::ReportsDialog()
{
    Server server("bench_reports");
    QVERIFY2(server.Started(), server.Output().c_str());
    const SCA_ULONG big = ImportSynthetic(server, 99999, "03:04:01");
    const SCA_ULONG small = ImportSynthetic(server, 10000, "03:04:02");
    QVERIFY(big != SCA_NONE && small != SCA_NONE);
    reports_test::DialogSet set(server.Client(), "bench-detached");
    SCA_DupReportsDlg* dialog = set.dialog.get();
    // Server calls through a call helper, as the main window hands in.
    SCA_ClientCall call;
    dialog->SetCallRunner([&call](const std::function<int()>& f) { return call.Run(f); });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    double viewMs[2] = {};
    for (int i = 0; i < 2; ++i) {
        FillIndex(dialog->GetReportIndex(), i == 0 ? 1000 : 10000);
        viewMs[i] = BestOf(3, [&] {
            qint64 start = MonotonicNs();
            dialog->UpdateReportsView();
            return MsSince(start);
        });
    }
    std::printf("reports list: UpdateReportsView %.1f ms over 1,000 entries, %.1f ms over 10,000 (%.1fx for 10x, "
                "limit 12x; limit 300 ms)\n",
                viewMs[0], viewMs[1], viewMs[1] / viewMs[0]);

    QComboBox* field = dialog->GetFieldCombo();
    field->setCurrentIndex(field->findData(QVariant::fromValue<uint>(SCA_DUP_COLUMN_LABEL)));
    {
        ShowWatch<SCA_ListDlg> watch(nullptr);
        double pickerMs = BestOf(3, [&] {
            watch.Reset();
            qint64 start = MonotonicNs();
            dialog->SelectFilter();
            return watch.shownNs < 0 ? -1 : static_cast<double>(watch.shownNs - start) / 1e6;
        });
        std::printf("value picker: 10,000 distinct command names shown in %.0f ms\n", pickerMs);
    }

    dialog->GetFieldCombo()->setCurrentIndex(0);
    dialog->RefreshView();
    QVERIFY(RowOf(dialog, big));
    // The row is chosen before the click, as a user chooses it: finding it
    // among the list's rows is the bench's work, not the open's.
    MakeCurrent(dialog, RowOf(dialog, big));
    Alternated opened =
        AlternateRounds([&] { return LocalReportMs(server, big); },
                        [&] {
                            QTreeWidgetItem* row = dialog->GetReportsView()->currentItem();
                            if (!row || !row->isSelected() || row->data(0, Qt::UserRole).toUInt() != big)
                                MakeCurrent(dialog, RowOf(dialog, big));
                            dialog->OpenReport();
                        });
    QVERIFY(opened.ok);
    PrintAlternated("open from the reports dialog", "99,999 duplicate files", "GetLocalReport", opened);

    // The detached viewer: this program again, whose probe writes the
    // monotonic time its results window shows.
    set.clientUser.SetConnectHostName("127.0.0.1");
    set.clientUser.SetConnectControlPort(static_cast<SCA_USHORT>(server.Port()));
    set.clientUser.SetConnectUserName(SPP_BUILTIN_USER_NAME);
    set.clientUser.SetConnectPassword(SPP_BUILTIN_PASSWORD);
    fs::path probeFile = TestDirs().sandbox() / "detached-shown.txt";
    qputenv("BENCH_CLIENT_PROBE", probeFile.string().c_str());
    double best = 1e18;
    for (int i = 0; i < 2; ++i) {
        fs::remove(probeFile);
        MakeCurrent(dialog, RowOf(dialog, small));
        qint64 start = MonotonicNs();
        QVERIFY(dialog->OpenReportDetached(-1));
        QVERIFY(QTest::qWaitFor([&] { return fs::exists(probeFile) && fs::file_size(probeFile) > 0; }, 60000));
        std::ifstream in(probeFile);
        long long shown = 0, rows = 0;
        in >> shown >> rows;
        QVERIFY(rows > 0);
        best = std::min(best, static_cast<double>(shown - start) / 1e6);
        // Let the viewer end before the next round.
        QTest::qWait(500);
    }
    qunsetenv("BENCH_CLIENT_PROBE");
    std::printf("detached viewer: click to its results window over 10,000 duplicate files %.0f ms (limit 2000)\n",
                best);
}

// The detached viewer is this program started again: a probe writes the
// monotonic time its results window first shows rows, and closes it.
static void ProbeDetachedViewer()
{
    if (!QCoreApplication::arguments().contains("-vdr") || qEnvironmentVariableIsEmpty("BENCH_CLIENT_PROBE"))
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* results = qobject_cast<SCA_DupResultsDlg*>(w);
            if (results && results->isVisible() && results->GetDupView()->topLevelItemCount() > 0) {
                std::ofstream(qEnvironmentVariable("BENCH_CLIENT_PROBE").toStdString())
                    << MonotonicNs() << " " << results->GetDupView()->topLevelItemCount() << "\n";
                results->reject();
            }
        }
    });
    timer->start();
}
Q_COREAPP_STARTUP_FUNCTION(ProbeDetachedViewer)

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-vdr") == 0)
            return SCA_ClnMain(argc, argv);
    // The run takes minutes: Qt Test's watchdog must not end it.
    qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
    // The client's heap policy, as its start-up sets it.
    SCA_ClnSetHeapPolicy();
    BenchClient bench;
    bench.execToAppSeconds = SecondsSinceExec();
    if (argc > 1 && std::atoi(argv[1]) > 0) {
        bench.idleSeconds = std::atoi(argv[1]);
        // The figures' names that may follow select what runs.
        for (int i = 1; i + 1 < argc; ++i)
            argv[i] = argv[i + 1];
        --argc;
    }
    return client_test::RunClientTest(argc, argv, &bench);
}

#include "bench_client.moc"
