// bench_server mail [--runs N]
//
// The notification thread against a mail server that accepts and never
// answers: how long 64 alerts take to queue and the 65th to be refused, and
// a search's time with error mail on and off. Run as root it drops to uid
// 65534, so that a file can be unreadable.
#include "ServerBench.h"

#include "SCA_DupActionsCtrl.h"
#include "SCA_ProcessLog.h"

#include <cstdio>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace server_bench {

namespace {

// A listening socket on 127.0.0.1 that never accepts: connections complete in
// the kernel's backlog and then hear nothing. Its port, or 0.
int SilentServer(int* fd)
{
    *fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    if (*fd < 0 || bind(*fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(*fd, 128) != 0 ||
        getsockname(*fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

void SetMail(SCA_DupConfigUser* user, int port, int errorMail)
{
    user->SetEnableEmail(1);
    user->SetEmailServer("127.0.0.1");
    user->SetEmailServerPort(static_cast<SCA_USHORT>(port));
    user->SetEmailAddress("pelmrs@example.org");
    user->SetSendErrorNotifications(errorMail);
    user->SetErrorNotificationsAddress("admin@example.org");
    user->GetErrorNotificationsOptions()->SetFormat(0);
    user->GetErrorNotificationsOptions()->SetFlags(1 | 2);
}

} // namespace

int RunMail(int runs)
{
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) {
        std::fprintf(stderr, "cannot drop to uid 65534\n");
        return 1;
    }
    fs::path root = MakeTempRoot("/tmp/pelmr-bench-mail-");
    if (root.empty())
        return 1;
    Server server;
    if (!server.Open(root))
        return 1;
    int listener = -1;
    int port = SilentServer(&listener);
    if (!port)
        return 1;
    SCA_DupConfigUser* user = server.ctrl->GetUserConfig();
    SetMail(user, port, 1);

    // --- The queue, with the thread held by the silent server.
    {
        SCA_DupActionsCtrl actions(server.ctrl->GetConfig(), user);
        SCA_ProcessLog log;
        log.AddError("/srv/a.dat", "Permission denied");
        SCA_EmailOptions options;
        options.SetFormat(0);
        options.SetFlags(1 | 2);
        auto notify = [&] {
            return actions.SendErrorNotification("bench", &log, "admin@example.org", "Pelimor Notification: bench",
                                                 "bench - Operation Completed With Errors",
                                                 "Operation Completed With Errors", &options);
        };
        actions.StartProcess();
        notify();
        SCA_DupAlert* first = nullptr;
        actions.GetAlertList()->GetItem(SCA_ULONG(0), &first);
        for (int i = 0; i < 5000; ++i) {
            SCA_MutexLock lock(actions.GetAlertList()->GetMutex());
            if (first->GetProcessStatus() == SCA_STATUS_RUNNING)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Samples each;
        auto start = Clock::now();
        int queued = 0;
        for (int i = 0; i < 64; ++i) {
            auto t = Clock::now();
            queued += notify();
            each.ms.push_back(Ms(Clock::now() - t));
        }
        double all = Ms(Clock::now() - start);
        auto t = Clock::now();
        int refused = !notify();
        double refusal = Ms(Clock::now() - t);
        std::printf("alert queue (thread held by a silent server):\n");
        std::printf("  %d of 64 alerts queued in %.3f ms in all (max %.3f ms each)\n", queued, all, each.Max());
        std::printf("  65th alert %s in %.3f ms\n", refused ? "refused" : "NOT refused", refusal);
        t = Clock::now();
        actions.StopAll();
        std::printf("  stop with a mail stalled: %.1f ms\n", Ms(Clock::now() - t));
    }

    // --- A search's time with error mail on and off; each search has one
    // unreadable file, so each finish with mail on hands over an alert.
    fs::path tree = root / "tree";
    if (!MakePairs(tree, 4000))
        return 1;
    std::ofstream(tree / "locked.dat") << std::string(777, 'L');
    std::ofstream(tree / "twin.dat") << std::string(777, 'L');
    fs::permissions(tree / "locked.dat", fs::perms::none);
    SCA_ULONG command = server.AddCommand(tree, 1000);
    Samples on, off;
    for (int run = 0; run < 2 * runs + 2; ++run) {
        int mail = run % 2;
        user->SetSendErrorNotifications(mail);
        auto t = Clock::now();
        SCA_ULONG task = server.Start(command);
        while (server.Phase(task) != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double ms = Ms(Clock::now() - t);
        if (run >= 2) // the first two warm the caches
            (mail ? on : off).ms.push_back(ms);
        SCA_DupTaskDataRef data;
        server.ctrl->GetTaskManager()->GetAgentTaskData(1, &data);
        server.ctrl->GetTaskManager()->DeleteTask(task, data);
        data->WaitForAnswer(60000);
    }
    double medOn = on.Percentile(0.5), medOff = off.Percentile(0.5);
    std::printf("search of 4000 files with one unreadable file, %d runs each:\n", runs);
    std::printf("  error mail off: median %.1f ms\n  error mail on:  median %.1f ms (%+.1f %%), mails queued %lu\n",
                medOff, medOn, medOff > 0 ? 100.0 * (medOn - medOff) / medOff : 0.0,
                static_cast<unsigned long>(server.ctrl->GetTaskManager()->GetActionsCtrl()->GetSubmittedAlerts()));
    int code = Finish(root, &server);
    close(listener);
    return code;
}

} // namespace server_bench
