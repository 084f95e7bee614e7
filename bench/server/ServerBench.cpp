/*
 * Sets up temporary trees and homes for server benchmarks, starts the server in one of three ways
 * and takes timings and process counters. Server drives the control object's managers directly,
 * StartServer forks a separate process, and InProcessServer runs the whole server on a thread of
 * this one. Each way picks its home through PELMR_HOME, which is shared by the whole process, so
 * the latest setenv in this process wins. A caller makes a root, opens or starts a server under
 * it, measures, and hands the root to Finish.
 */
#include "ServerBench.h"

#include "SCA_DupCommand.h"
#include "SCA_PelimorInterface.h"
#include "SPP_Product.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace server_bench {

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the first number of /proc/loadavg, the one-minute average, and yields 0 if the file cannot
// be read.
double LoadAverage()
{
    double load = 0;
    std::ifstream in("/proc/loadavg");
    in >> load;
    return load;
}

fs::path MakeTempRoot(const char* prefix)
{
    // mkdtemp overwrites the six X characters in place, so it needs this writable copy of the
    // prefix.
    std::string pattern = std::string(prefix) + "XXXXXX";
    if (!mkdtemp(pattern.data()))
        return fs::path();
    return pattern;
}

// Deletes the control object before the tree, because the server's home and reports lie under
// root. Removal errors go into ec and are ignored, so the result is 0 regardless.
int Finish(const fs::path& root, Server* server)
{
    std::printf("taken on a shared, loaded machine: load average %.1f\n", LoadAverage());
    if (server)
        delete server->ctrl;
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

bool Server::Open(const fs::path& root)
{
    home = root / "home";
    fs::create_directories(home);
    setenv("PELMR_HOME", home.c_str(), 1);
    ctrl = new SCA_PelimorCtrl();
    SCA_ULONG err = 0;
    // The order matters: the user configuration is initialised from the global one, and the ||
    // chain stops at the first step that fails.
    if (!ctrl->GetConfig()->Init("pelmr", &err) || !ctrl->GetUserConfig()->Init(ctrl->GetConfig(), nullptr) ||
        !ctrl->GetUserConfig()->InitDefConfig(ctrl->GetConfig()))
        return false;
    ctrl->GetUserConfig()->SetReportsDirectory((home / "reports").c_str());
    return ctrl->GetReportManager()->Init() && ctrl->GetTaskManager()->StartProcess();
}

SCA_ULONG Server::AddCommand(const fs::path& dir, SCA_ULONG maxSets)
{
    SCA_DupCommand command(ctrl->GetUserConfig());
    command.SetName("bench");
    command.AddInputDir(dir.c_str());
    command.SetMaxDupFileSet(maxSets);
    command.SetMaxDisplaySet(maxSets);
    SCA_ULONG id = SCA_NONE;
    // Held until return, so the command list changes under the configuration lock. The command
    // itself is filled in before the lock is taken.
    SCA_MutexLock cfg(ctrl->GetConfigLock());
    ctrl->GetUserConfig()->GetCommandList()->AddCommand(&command, &id);
    return id;
}

// Gives SCA_NONE both when the task cannot be started and when no answer arrives in time; the task
// id is read only after the answer.
SCA_ULONG Server::Start(SCA_ULONG commandId)
{
    SCA_DupTaskDataRef data;
    SCA_DupTaskManager* tm = ctrl->GetTaskManager();
    tm->GetAgentTaskData(1, &data);
    data->SetStartMode(1);
    if (!tm->StartScanTask(commandId, data) || !data->WaitForAnswer(60000))
        return SCA_NONE;
    return data->GetTaskId();
}

// Returns 0 for an active task, 1 for one that is finishing and 2 otherwise. Finishing is tested
// first, so it wins when both hold, and 2 also stands if the visitor is never called.
int Server::Phase(SCA_ULONG taskId)
{
    int phase = 2;
    ctrl->GetTaskManager()->VisitTask(
        taskId, [&](const SCA_DupTask* t) { phase = t->IsFinishing() ? 1 : (t->IsActive() ? 0 : 2); });
    return phase;
}

fs::path OpenInTempRoot(Server* server)
{
    fs::path root = MakeTempRoot("/tmp/bench-server-");
    if (!root.empty() && !server->Open(root)) {
        std::printf("cannot start the server parts\n");
        return fs::path();
    }
    return root;
}

// Writes files / 2 pairs of identical files, so an odd count loses one. Each directory takes 500
// pairs: pair 1234 becomes 2/1234a and 2/1234b. Returns 0 at the first file that cannot be opened.
int MakePairs(const fs::path& tree, long files)
{
    long pairs = files / 2;
    char content[96];
    for (long i = 0; i < pairs; ++i) {
        fs::path dir = tree / std::to_string(i / 500);
        if (i % 500 == 0)
            fs::create_directories(dir);
        // The pair number keeps different pairs from matching, and i % 40 dots vary the length:
        // pair 83 gets three dots, 11 bytes in all.
        int n = std::snprintf(content, sizeof(content), "pair %ld %.*s", i, int(i % 40),
                              "........................................");
        for (int copy = 0; copy < 2; ++copy) {
            std::string name = (dir / (std::to_string(i) + (copy ? "b" : "a"))).string();
            FILE* f = std::fopen(name.c_str(), "wb");
            if (!f)
                return 0;
            std::fwrite(content, 1, size_t(n), f);
            std::fclose(f);
        }
    }
    return 1;
}

// Binding to port 0 makes the kernel choose a free port, which getsockname then reads back. The
// socket is closed so that the server can bind the number itself.
int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

bool PortAnswers(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    close(fd);
    return ok;
}

namespace {
int g_webPort = 0;
} // namespace

int LastWebPort()
{
    return g_webPort;
}

// Returns the child's pid, or -1 if fork fails. The web port is chosen before the fork so that the
// parent keeps it for LastWebPort; the setenv in the child leaves the parent's environment alone.
pid_t StartServer(const fs::path& home, int port)
{
    // Never the default web port, which another server may hold.
    g_webPort = FreePort();
    const std::string webText = std::to_string(g_webPort);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("PELMR_HOME", home.c_str(), 1);
        std::string portText = std::to_string(port);
        execl(PELMRS_PATH, PELMRS_PATH, "-control_port", portText.c_str(), "-web_access_port", webText.c_str(),
              static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and the stdio buffers copied
        // from the parent, which would otherwise be flushed twice.
        _exit(127);
    }
    return pid;
}

// The time runs from the signal until waitpid has reaped the child, so it covers the server's
// whole shutdown; there is no time limit.
double StopServerProcess(pid_t pid)
{
    auto t0 = Clock::now();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return Ms(Clock::now() - t0);
}

// Both times count from t0, so loginMs includes connectMs. The 60 seconds also run from t0, not
// from this call. A refused login is not retried: connectMs is then set and loginMs keeps its
// initial value.
FirstContact WaitForFirstContact(Clock::time_point t0, int port, const fs::path& clientHome)
{
    FirstContact result;
    fs::create_directories(clientHome);
    setenv("PELMR_HOME", clientHome.c_str(), 1);
    auto limit = t0 + std::chrono::seconds(60);
    while (Clock::now() < limit) {
        // A bare connect is a cheap probe that spares building a client while nothing listens yet.
        if (!PortAnswers(port)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        SCA_PelimorInterface client;
        SCA_ULONG error = 0;
        if (!client.Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 10000, &error)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        result.connectMs = Ms(Clock::now() - t0);
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        if (client.Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions) && status == 1)
            result.loginMs = Ms(Clock::now() - t0);
        break;
    }
    return result;
}

bool InProcessServer::Start(const fs::path& home)
{
    fs::create_directories(home);
    setenv("PELMR_HOME", home.c_str(), 1);
    std::vector<std::string> args{"pelmrs", "-console", "-control_port", "0"};
    // These pointers refer to the strings in args, which must not change or go away before
    // Configure returns.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    int code = 0;
    if (!ctrl.Configure(int(argv.size()), argv.data(), &code))
        return false;
    // The future is kept in a member because the destructor of a discarded one would block here
    // until Run returned. The lambda holds this, so the object must stay in place while the server
    // runs.
    run = std::async(std::launch::async, [this] { return ctrl.Run(); });
    auto limit = Clock::now() + std::chrono::seconds(60);
    // The server was given port 0, so a nonzero control port shows that it has one.
    while (!ctrl.GetControlPort() && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return ctrl.GetControlPort() != 0;
}

ProcessCounters ReadCounters(pid_t pid)
{
    ProcessCounters c;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from the last one. Skipping two characters lands on field 3, the state.
    size_t close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream in(text.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && in >> field; ++i) {
            if (i == 14)
                utime = std::atol(field.c_str());
            if (i == 15)
                stime = std::atol(field.c_str());
        }
        // Fields 14 and 15 are user and system time in clock ticks: 250 + 50 ticks at 100 per
        // second give 3.0 seconds.
        c.cpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    std::error_code ec;
    // Switches are counted per thread, so the status of each is added up. Threads that have
    // already ended are not listed, and their switches drop out of the sum.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                c.switches += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    return c;
}

void AddReadingMonitors(SCA_SpaceMonList* list, const fs::path& root, int count)
{
    for (int i = 0; i < count; ++i) {
        fs::path dir = root / ("watched" + std::to_string(i));
        fs::create_directories(dir);
        auto* m = new SCA_SpaceMon(dir.c_str());
        m->SetEnabled(1);
        m->SetFrequency(1);
        auto* a = new SCA_SpaceMonAction();
        a->SetCondType(SCA_SPACEMON_COND_BELOW);
        // No amount of space is below 0 bytes, so the condition is checked without being met and
        // the command does not run.
        a->SetCondValue(0);
        a->SetCondUnits(SCA_SPACEMON_UNITS_BYTES);
        a->SetExecuteCommand(1);
        m->AddAction(a);
        // The monitor enters the list only once it is complete, and the lock covers just that
        // step.
        SCA_MutexLock lock(list->GetMutex());
        list->AddMonitor(m);
    }
}

} // namespace server_bench
