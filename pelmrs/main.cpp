// pelmrs: the server process.
//
//   pelmrs -console [options]   runs in the terminal, printing every report;
//                               ESC, SIGTERM or SIGINT stops it
//   pelmrs [options]            service mode: a foreground process for
//                               systemd (no fork); reports go to the debug
//                               log, start-up failures to syslog
//
// Options are "-name value..." pairs (-conf_name, -control_port,
// -web_access_port ...). In both modes SIGTERM and SIGINT stop the server
// as the service stop does: the parts stop in order, the configuration is
// saved and the process exits with 0. In service mode SIGUSR1 pauses the
// server (every part stopped, the process kept) and SIGUSR2 continues it.
//
// main starts the platform library, keeps freed heap for reuse, blocks the
// four signals before any thread starts, then hands over to RunConsole or
// RunService, which build the controller (SCA_PelimorCtrl) and wait for it.
//
// Exit codes: a console run 0 or 1; service mode 101 to 109 for a failed
// start, 1 when a restart failed (so that systemd starts it again), else 0.
#include "SCA_PelimorCtrl.h"
#include "SCA_Report.h"
#include "SPP_Product.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <thread>

namespace {

// The controller of the service mode; read by the report receiver on any
// thread. It is cleared only after every thread of the controller has ended.
std::atomic<SCA_PelimorCtrl*> g_controller{nullptr};

// How often service mode looks whether the server ended by itself (a stop
// request from a client, a failed restart) while it waits for signals.
constexpr long kServiceCheckMs = 1000;

sigset_t ServerSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    return set;
}

int ConsoleReportReceiver(tagSCA_ERROR_DESCR* descr, void* context)
{
    auto* ctrl = static_cast<SCA_PelimorCtrl*>(context);
    if (ctrl)
        ctrl->GetDebugLog()->AddMessage(descr, SCA_NONE, 1);
    const char* mark = "ERR";
    switch (descr->level) {
    case SCA_LEVEL_DEBUG: mark = " D "; break;
    case SCA_LEVEL_INFO: mark = " I "; break;
    case SCA_LEVEL_WARNING: mark = " W "; break;
    default: break;
    }
    // One call per line, flushed: lines of different threads stay whole and
    // a pipe sees them at once.
    std::fprintf(stdout, "%s %s %s %s\n", mark, descr->date, descr->time, descr->text ? descr->text : "");
    std::fflush(stdout);
    return 1;
}

int ServiceReportReceiver(tagSCA_ERROR_DESCR* descr, void*)
{
    if (SCA_PelimorCtrl* ctrl = g_controller.load())
        ctrl->GetDebugLog()->AddMessage(descr, SCA_NONE, 1);
    return 1;
}

int RunConsole(int argc, char** argv)
{
    if (argc <= 0) {
        std::printf("Invalid command line\n");
        return 0;
    }
    std::unique_ptr<SCA_PelimorCtrl> owner(new (std::nothrow) SCA_PelimorCtrl());
    SCA_PelimorCtrl* ctrl = owner.get();
    if (!ctrl || !ctrl->GetStatus()) {
        std::printf("Cannot create Pelimor server\n");
        return 0;
    }
    SCA_SetErrorCallback(&ConsoleReportReceiver, ctrl);

    // SIGTERM and SIGINT end the run as ESC does; pause and continue have no
    // meaning in a console. The waiter ends on the SIGUSR2 sent to it below.
    std::atomic<bool> done{false};
    std::thread waiter([ctrl, &done] {
        sigset_t set = ServerSignals();
        while (!done.load()) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0)
                continue;
            if (sig == SIGTERM || sig == SIGINT)
                ctrl->RequestStop();
        }
    });

    int exitCode = 0;
    int ok = ctrl->Configure(argc, argv, &exitCode) && ctrl->Run();

    done = true;
    pthread_kill(waiter.native_handle(), SIGUSR2);
    waiter.join();
    SCA_SetErrorCallback(nullptr, nullptr);
    return ok ? 1 : 0;
}

// Creates, configures and starts the controller. 1, or 0 with the exit code
// in *exitCode; the failure's text also goes to syslog, since the debug log
// that held it goes with the controller.
int CreateAndStartController(int argc, char** argv, int* exitCode)
{
    if (g_controller.load()) {
        *exitCode = SCA_PELIMOR_EXIT_EXISTS;
        return 0;
    }
    std::unique_ptr<SCA_PelimorCtrl> ctrl(new (std::nothrow) SCA_PelimorCtrl());
    if (!ctrl || !ctrl->GetStatus()) {
        SCA_SystemLog(SCA_LEVEL_ERROR, "%s: event " SCA_FMT_UL ": Cannot create Pelimor server",
                      SPP_GetProductName(SPP_PRODUCT_SERVER), SPP_PRODUCT_SERVER * 200 + 2);
        *exitCode = SCA_PELIMOR_EXIT_CREATE;
        return 0;
    }
    g_controller = ctrl.get();
    if (!ctrl->Configure(argc, argv, exitCode)) {
        g_controller = nullptr;
        return 0;
    }
    if (!ctrl->StartProcess()) {
        ctrl->LogSystemEvent(SCA_LEVEL_ERROR, "SCA_PelimorCtrl::StartProcess: cannot start process thread");
        g_controller = nullptr;
        *exitCode = SCA_PELIMOR_EXIT_THREAD;
        return 0;
    }
    // From here the controller is g_controller's, until DeleteController.
    ctrl.release();
    return 1;
}

void DeleteController()
{
    SCA_PelimorCtrl* ctrl = g_controller.load();
    if (!ctrl)
        return;
    ctrl->StopProcess();
    g_controller = nullptr;
    delete ctrl;
}

// The service mode; returns the process exit code.
int RunService(int argc, char** argv)
{
    SCA_SetErrorCallback(&ServiceReportReceiver, nullptr);
    int exitCode = 0;
    if (!CreateAndStartController(argc, argv, &exitCode)) {
        SCA_SetErrorCallback(nullptr, nullptr);
        return exitCode;
    }
    sigset_t set = ServerSignals();
    bool paused = false;
    for (;;) {
        struct timespec wait {
            kServiceCheckMs / 1000, (kServiceCheckMs % 1000) * 1000000L
        };
        siginfo_t info;
        int sig = sigtimedwait(&set, &info, &wait);
        SCA_PelimorCtrl* ctrl = g_controller.load();
        if (sig == SIGTERM || sig == SIGINT)
            break;
        if (sig == SIGUSR1 && !paused) {
            ctrl->StopProcess();
            paused = true;
            continue;
        }
        if (sig == SIGUSR2 && paused) {
            if (ctrl->StartProcess())
                paused = false;
            continue;
        }
        // The server ended by itself: a client's stop request (1) or a
        // failed restart (0).
        if (!paused && ctrl->GetProcessStatus() != SCA_STATUS_RUNNING) {
            ctrl->StopProcess();
            exitCode = ctrl->GetProcessStatus() == SCA_STATUS_COMPLETED ? 0 : 1;
            break;
        }
    }
    DeleteController();
    SCA_SetErrorCallback(nullptr, nullptr);
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    if (!SCA_InitSystem(0xFFFFFFFF)) {
        std::printf("Unable to initialize SCA platform library.\n");
        return 1;
    }
    // A save of the user configuration builds and frees many megabytes of
    // small blocks while it holds the configuration lock; a higher trim
    // threshold than the platform's keeps them for the next save. Set after
    // SCA_InitSystem, which sets the platform's heap policy.
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    // A client that goes away mid-reply must not end the server.
    signal(SIGPIPE, SIG_IGN);
    // The stop, pause and continue signals are taken by sigwait only: blocked
    // here, before any thread starts, so every thread inherits the mask.
    sigset_t set = ServerSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    if (argc > 1 && std::strcmp(argv[1], "-console") == 0)
        return RunConsole(argc, argv) ? 0 : 1;
    return RunService(argc, argv);
}
