/*
 * Runs the pelmrs program as a child process on a prepared data root and supplies the figures
 * taken around it: percentiles, form tokens and bare save times. PrepareHome writes the
 * configuration that a server run loads, so it comes before Daemon::Start, which picks a port,
 * forks and polls the child's output until the web server reports itself up. Daemon::Stop ends and
 * reaps that child, and Start calls it too before a retry and after a timeout. BareSaveMs saves in
 * the calling process, with no server involved.
 */
#include "WebBench.h"

#include "BenchMemory.h"

#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace web_bench {

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double LoadAverage()
{
    // Stays 0 when the file cannot be read; the first field is the one-minute average.
    double load = 0;
    std::ifstream in("/proc/loadavg");
    in >> load;
    return load;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The nearest rank, with no interpolation: for four values and p = 0.5, 0.5 * 3 + 0.5 = 2, the
    // third smallest. The min keeps the index inside the vector.
    size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

double Median(std::vector<double> v)
{
    return Percentile(std::move(v), 0.5);
}

std::string Find(const std::string& text, const char* pattern)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? std::string(m[1]) : std::string();
}

double Best(int runs, const std::function<double()>& one)
{
    // Above any real time, so the first call replaces it; with runs at 0 it is returned as it is.
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, one());
    return best;
}

int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which lets the kernel choose a free one; getsockname then reads it
    // back. Nothing holds it after the close, so another program can take it before the caller
    // binds.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

long StatusKb(pid_t pid, const char* field)
{
    return BenchStatusKbOf(std::to_string(pid), field);
}

void ResetPeak(pid_t pid)
{
    std::ofstream(("/proc/" + std::to_string(pid) + "/clear_refs").c_str()) << "5";
}

size_t Discard(char*, size_t size, size_t n, void* counter)
{
    *static_cast<long long*>(counter) += static_cast<long long>(size * n);
    // libcurl aborts the transfer when a callback returns less than it was given.
    return size * n;
}

size_t Collect(char* data, size_t size, size_t n, void* text)
{
    static_cast<std::string*>(text)->append(data, size * n);
    return size * n;
}

std::string FormToken(Client& client, const std::string& page)
{
    std::string body;
    // The status is not looked at: a failed request leaves no token to match and so gives "".
    client.Get(page, &body);
    std::smatch m;
    return std::regex_search(body, m, std::regex("name='token' value='([0-9a-f]+)'")) ? std::string(m[1])
                                                                                      : std::string();
}

bool PrepareHome(const fs::path& root, long commands, fs::path* home)
{
    *home = root / ("home-" + std::to_string(commands));
    fs::create_directories(*home);
    fs::create_directories(root / "httpd");
    fs::create_directories(*home / "reports");
    // 2 + 1020 + 2 = 1024 bytes, all one CSS comment.
    std::ofstream(root / "httpd" / kStyleSheet) << "/*" << std::string(1020, 'x') << "*/";
    setenv("PELMR_HOME", home->c_str(), 1);
    SPP_Config config;
    SCA_ULONG error = 0;
    if (!config.Init("pelmr", &error))
        return false;
    config.SetHttpdDir((root / "httpd").c_str());
    if (!config.SaveConfig(&error))
        return false;
    SCA_DupConfigUser user(&config, nullptr);
    if (!user.Init(&config, nullptr) || !user.LoadOrCreateConfig(&config))
        return false;
    for (long i = 0; i < commands; ++i) {
        SCA_DupCommand command(&user);
        command.SetName(("command " + std::to_string(i)).c_str());
        command.AddInputDir(root.c_str());
        SCA_ULONG id = 0;
        if (!user.GetCommandList()->AddCommand(&command, &id))
            return false;
    }
    return user.SaveConfig(nullptr) != 0;
}

double BareSaveMs(const fs::path& home, double* readMs, double* writeMs, int n, double* keptReadMs)
{
    setenv("PELMR_HOME", home.c_str(), 1);
    SPP_Config config;
    if (!config.Init("pelmr", nullptr) || !config.LoadConfig(nullptr))
        return -1;
    SCA_DupConfigUser user(&config, nullptr);
    if (!user.Init(&config, nullptr) || !user.LoadConfig(&config))
        return -1;
    std::vector<double> ms, read, write;
    for (int i = 0; i < n; ++i) {
        // Whole saves first, then the two halves timed apart, then the readings that keep records.
        auto t0 = Clock::now();
        user.SaveConfig(nullptr);
        ms.push_back(Ms(Clock::now() - t0));
    }
    SCA_DupConfigReading reading;
    for (int i = 0; i < n; ++i) {
        auto t0 = Clock::now();
        user.ReadForSave(&reading);
        auto t1 = Clock::now();
        user.WriteReading(reading, nullptr);
        auto t2 = Clock::now();
        read.push_back(Ms(t1 - t0));
        write.push_back(Ms(t2 - t1));
    }
    std::vector<double> kept;
    SCA_DupConfigReading keptReading;
    // Not timed: it fills keptReading, so that the first timed round already has records from a
    // reading before it.
    user.ReadForSave(&keptReading, 1);
    const SCA_ULONG count = user.GetCommandList()->Count();
    // Without commands the loop is skipped, which avoids a modulo by zero and makes the kept
    // figure 0. With 10 commands and n = 30, each is marked three times.
    for (int i = 0; i < n && count; ++i) {
        SCA_DupCommand* c = nullptr;
        user.GetCommandList()->GetItemByPos(static_cast<SCA_ULONG>(i) % count, &c);
        if (c)
            user.GetCommandList()->MarkChanged(c);
        auto t0 = Clock::now();
        user.ReadForSave(&keptReading, 1);
        kept.push_back(Ms(Clock::now() - t0));
        // Outside the timed span, which covers the reading alone.
        user.WriteReading(keptReading, nullptr);
    }
    if (readMs)
        *readMs = Percentile(read, 0.5);
    if (writeMs)
        *writeMs = Percentile(write, 0.5);
    if (keptReadMs)
        *keptReadMs = Percentile(kept, 0.5);
    return Percentile(ms, 0.5);
}

bool Daemon::Start(const fs::path& home, const fs::path& outFile, int retries)
{
    out = outFile;
    webPort = FreePort();
    std::string port = std::to_string(webPort);
    pid = fork();
    if (pid == 0) {
        setenv("PELMR_HOME", home.c_str(), 1);
        int in = open("/dev/null", O_RDONLY);
        int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(o, 1);
        dup2(o, 2);
        // A signal mask survives both fork and exec: a SIGTERM blocked in the bench would stay
        // blocked in the server, and Stop would have to wait for its SIGKILL.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const char* server = getenv("PELMR_BENCH_SERVER") ? getenv("PELMR_BENCH_SERVER") : PELMRS_PATH;
        execl(server, server, "-console", "-control_port", "0", "-web_access_port", port.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl failed. _exit leaves the parent's copied stdio buffers and exit
        // handlers alone; the parent notices the end through waitpid.
        _exit(127);
    }
    auto end = Clock::now() + std::chrono::seconds(120);
    std::regex started("Web server started on port - [0-9]+ \\(HTTPS\\)");
    while (Clock::now() < end) {
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("Initialization Completed") != std::string::npos && std::regex_search(text, started))
            return true;
        // The free port was taken meanwhile by another program of the
        // machine: once more on another.
        if (text.find("Cannot start web server on port") != std::string::npos && retries > 0) {
            // The old child must be reaped before the recursive call overwrites pid. Each retry
            // takes a new port and a new two minutes; retries = 2 allows three starts in all.
            Stop();
            return Start(home, outFile, retries - 1);
        }
        // Tested after the port message, so a server that ended because its port was taken is
        // still retried.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            std::fprintf(stderr, "pelmrs ended at its start:\n%s\n", text.c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "pelmrs did not start its web server in time:\n%s\n", text.c_str());
    Stop();
    return false;
}

void Daemon::Stop()
{
    // A pid of 0 or -1 would make kill signal the bench's own process group or every process it
    // may signal. Resetting pid to -1 after reaping also makes a second Stop harmless.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be caught or blocked, so this waitpid may block without a limit of its own.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

} // namespace web_bench
