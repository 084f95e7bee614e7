// The desktop client against a real pelmrs, offscreen: the GUI thread's CPU
// while idle and connected, the cost of a status poll at 100 and 1,000
// commands beside a bare "GetStatusEx", the longest stall of the GUI thread
// (a 20 ms probe timer) while the server is stopped, restarted and floods
// its debug log, the start-up times, and the GUI thread's CPU while the
// command progress window follows a running search.
//
// Usage: bench_client [idle seconds, default 60]
#include "ClientTestSupport.h"
#include "SCA_ClientUpdateLock.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupProcessDlg.h"
#include "SCA_ToolButton.h"

#include <QElapsedTimer>
#include <QPaintEvent>

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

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

// The longest gap between ticks of a 20 ms timer on the GUI thread while
// body runs the event loop.
class Probe : public QObject {
public:
    Probe()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            qint64 now = m_clock.elapsed();
            if (m_last >= 0 && now - m_last > m_maxGap)
                m_maxGap = now - m_last;
            m_last = now;
        });
    }
    void Start()
    {
        m_maxGap = 0;
        m_last = -1;
        m_clock.start();
        m_timer.start(20);
    }
    qint64 Stop()
    {
        m_timer.stop();
        return m_maxGap;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_maxGap = 0;
};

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

}  // namespace

class BenchClient : public QObject {
    Q_OBJECT
public:
    double execToAppSeconds = 0;
    int idleSeconds = 60;

private slots:
    void Run();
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
                execToAppSeconds * 1000, static_cast<long long>(watch.firstPaintMs),
                static_cast<long long>(filledMs));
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
    QTest::qWait(idleSeconds * 1000);
    double cpu = ThreadCpuSeconds(gui) - cpu0;
    double wall = static_cast<double>(idle.elapsed()) / 1000.0;
    std::printf("idle: GUI thread CPU %.3f s over %.0f s with 1,000 commands = %.2f %% of a core (limit 2 %%)\n", cpu,
                wall, cpu / wall * 100);

    Probe probe;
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
    qint64 beforeRestart = probe.Stop();
    server.Start();
    probe.Start();
    QVERIFY(WaitConnected(window.get(), 30000));
    qint64 afterRestart = probe.Stop();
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

    // The command progress window over a low-speed search that outlasts the
    // measure, under the update lock as the window runs it.
    {
        fs::path tree = TestDirs().sandbox() / "bench_progress";
        for (int i = 0; i < 3000; ++i)
            WriteFile(tree / ("f" + std::to_string(i) + ".txt"), "content " + std::to_string(i % 1500));
        SCA_ULONG id = server.AddCommand("Bench Progress", {tree.string()});
        SPP_Config config;
        SCA_DupConfigUser serverUser(&config, nullptr);
        SCA_DupCommand command(&serverUser);
        QVERIFY(id != SCA_NONE && client->GetCommand(id, &command));
        command.SetPerfMode(2);
        QVERIFY(client->SetCommand(id, &command));
        SCA_ClientUpdateLock lock(window.get());
        SCA_DupProcessDlg dialog(window.get(), window->GetClientConfig(), window->GetClientUserConfig(),
                                 window->GetParams(), window->GetInterface(), id, 1, "Bench Progress");
        QVERIFY(dialog.FillDialog());
        dialog.show();
        dialog.GetStartButton()->click();
        double progress0 = ThreadCpuSeconds(gui);
        QElapsedTimer running;
        running.start();
        QTest::qWait(idleSeconds * 1000);
        double progressCpu = ThreadCpuSeconds(gui) - progress0;
        double progressWall = static_cast<double>(running.elapsed()) / 1000.0;
        std::printf("progress window: GUI thread CPU %.3f s over %.0f s while a search runs = %.2f %% of a core "
                    "(limit 1 %%); status at the end %lu\n",
                    progressCpu, progressWall, progressCpu / progressWall * 100,
                    static_cast<unsigned long>(dialog.GetLastStatus()));
        dialog.StopProcess();
        dialog.CloseDialog();
    }
}

int main(int argc, char** argv)
{
    // The run takes minutes: Qt Test's watchdog must not end it.
    qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
    BenchClient bench;
    bench.execToAppSeconds = SecondsSinceExec();
    if (argc > 1 && std::atoi(argv[1]) > 0) {
        bench.idleSeconds = std::atoi(argv[1]);
        argc = 1;
    }
    return client_test::RunClientTest(argc, argv, &bench);
}

#include "bench_client.moc"
