// The server end of the status benchmark, run as a process of its own
// ("bench_server status-server COMMANDS"), so that its CPU is read apart from
// the clients'. One server with the given number of commands (a tenth of them
// with a finished task), five periodic jobs on some of them and ten
// disk-space monitors; clients log in as the server's account. It prints
// "ready PORT BUILD_MS" and then answers one line per request line of its
// input: "search DIR" (a search of DIR starts: "task ID"), "phase" (0
// running, 1 finishing, 2 done), "endsearch" (a search still running is
// stopped; its task and command go: "done"), "quit".
#include "ServerBench.h"

#include "SCA_DupCommand.h"
#include "SCA_NetServerAgent.h"
#include "SCA_PelimorAgent.h"
#include "SCA_PelimorFact.h"
#include "SCA_PelimorServer.h"
#include "SCA_PeriodicJobs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

namespace server_bench {

int ServeStatus(long commands)
{
    signal(SIGPIPE, SIG_IGN);
    fs::path root = MakeTempRoot("/tmp/pelmr-bench-status-");
    if (root.empty())
        return 1;
    Server s;
    if (!s.Open(root)) {
        std::fprintf(stderr, "cannot open the server\n");
        return 1;
    }
    SCA_DupConfigUser* user = s.ctrl->GetUserConfig();
    user->SetEnableOsLogon(0);
    user->SetServerUserName("bench-account");
    user->SetServerPassword("bench-password");
    fs::path tiny = root / "tiny";
    fs::create_directories(tiny);
    std::ofstream(tiny / "a") << "same content";
    std::ofstream(tiny / "b") << "same content";
    std::vector<SCA_ULONG> ids;
    for (long i = 0; i < commands; ++i) {
        SCA_DupCommand command(user);
        command.SetName(("command " + std::to_string(i)).c_str());
        command.AddInputDir(tiny.c_str());
        SCA_ULONG id = SCA_NONE;
        SCA_MutexLock cfg(s.ctrl->GetConfigLock());
        user->GetCommandList()->AddCommand(&command, &id);
        ids.push_back(id);
    }
    for (long i = 0; i < commands / 10; ++i) {
        SCA_ULONG task = s.Start(ids[size_t(i)]);
        while (task != SCA_NONE && s.Phase(task) != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    {
        // Each job starts a command with a finished task and one without,
        // a day from now: the status shows them scheduled, none fires.
        SCA_MutexLock cfg(s.ctrl->GetConfigLock());
        for (long j = 0; j < 5; ++j) {
            SCA_PeriodicJob* job = nullptr;
            if (!user->GetPeriodicJobs()->AddJobA(("job " + std::to_string(j)).c_str(), &job) || !job) {
                std::fprintf(stderr, "cannot add the periodic jobs\n");
                return 1;
            }
            job->SetTimeUnits(SCA_JOB_UNITS_HOURS);
            job->SetTimeValue(24);
            job->AddCommand(ids[size_t(j)]);
            job->AddCommand(ids[size_t(commands / 10 + j)]);
            job->SetEnabled(1);
            job->Reset();
        }
    }
    SCA_SpaceMonList* monitors = user->GetSpaceMonitors();
    AddReadingMonitors(monitors, root, 10);
    if (!s.ctrl->StartSpaceMonitors()) {
        std::fprintf(stderr, "cannot start the disk-space monitors\n");
        return 1;
    }
    double buildMs = 0;
    {
        // The agent's own share: building the command status lines alone.
        SCA_NetServerAgent connection;
        SCA_PelimorAgent agent(s.ctrl->GetConfig(), user, s.ctrl->GetParams(), s.ctrl->GetDebugLog(), nullptr, nullptr,
                               &connection, s.ctrl->GetParts());
        const int rounds = 50;
        auto t0 = Clock::now();
        for (int i = 0; i < rounds; ++i) {
            SCA_ConfigObj obj("CommandsStatus");
            agent.BuildCommandsStatus(&obj);
        }
        buildMs = Ms(Clock::now() - t0) / rounds;
    }
    SCA_PelimorFact factory(s.ctrl->GetConfig(), user, s.ctrl->GetParams(), s.ctrl->GetDebugLog(), s.ctrl->GetParts());
    SCA_ULONG err = 0;
    auto* server = new SCA_PelimorServer(&factory, 0, &err);
    factory.SetServer(server);
    std::printf("ready %u %.4f\n", unsigned(server->GetPort()), buildMs);
    std::fflush(stdout);

    SCA_ULONG command = SCA_NONE, task = SCA_NONE;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("search ", 0) == 0) {
            command = s.AddCommand(line.substr(7), 1000000);
            task = s.Start(command);
            std::printf("task %ld\n", task == SCA_NONE ? -1L : long(task));
        } else if (line == "phase") {
            std::printf("%d\n", task == SCA_NONE ? 2 : s.Phase(task));
        } else if (line == "endsearch") {
            SCA_DupTaskManager* tm = s.ctrl->GetTaskManager();
            if (task != SCA_NONE) {
                if (s.Phase(task) != 2) {
                    SCA_DupTaskDataRef data;
                    tm->GetAgentTaskData(1, &data);
                    if (tm->StopTask(task, data))
                        data->WaitForAnswer(60000);
                }
                auto limit = Clock::now() + std::chrono::seconds(120);
                while (s.Phase(task) != 2 && Clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                SCA_DupTaskDataRef data;
                tm->GetAgentTaskData(1, &data);
                if (tm->DeleteTask(task, data))
                    data->WaitForAnswer(60000);
            }
            if (command != SCA_NONE) {
                SCA_MutexLock cfg(s.ctrl->GetConfigLock());
                user->GetCommandList()->DeleteCommand(command);
            }
            command = task = SCA_NONE;
            std::printf("done\n");
        } else if (line == "quit") {
            break;
        }
        std::fflush(stdout);
    }
    delete server;
    s.ctrl->StopSpaceMonitors();
    delete s.ctrl;
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

} // namespace server_bench
