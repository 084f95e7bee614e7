// The web interface of a real "pelmrs -console" over HTTPS on 127.0.0.1, as
// its browsers load it. Prints, with the load average they were taken under:
//   - 20 logged-in clients, each loading the status page and then polling
//     the "commands" feed once a second, with 100 and with 1,000 commands:
//     the polls' median and 99th percentile, and the median of a 1 KiB
//     style sheet fetched by the same clients in the same run (the ratio);
//   - a 1 GiB report file downloaded through "reports/<name>" with a
//     session: MB/s and the server's resident memory growth;
//   - with 200 idle connections open, the time a feed takes to be answered;
//   - the report pages on a 1,000,000-file report (BenchReportShape.h):
//     the results view unfiltered and with a one-category mode-100 filter
//     against the filter pass alone, a 100,000-file set's page (time, and
//     the server's memory growth against the page's size), and a save in
//     each format against the report writer alone, with the status page's
//     99th percentile meanwhile against idle.
//   - the command pages: 20 clients posting edits that save (an input added
//     and deleted again) to a configuration of 1,000 commands, each answer
//     against a bare SaveConfig of that configuration (bound 1.5x + 5 ms;
//     also its reading and writing halves apart), and the status page's
//     99th percentile meanwhile against its idle one (bound 2x), both asked
//     by one client on one kept connection every 50 ms, with the part until
//     the answer's first byte; "get_jobs_status" with 100 jobs (median
//     bound 5 ms); a
//     rule tree of 500 rules nested 8 deep: its list page and the top-level
//     Save (bound 20 ms each).
//   - the settings pages with 1,000 commands: a backup against a bare save
//     of the configuration, a restore against loading, reading and saving
//     it alone; the server's memory around a refused upload of 32 MiB of
//     random bytes; a restart from its page until the web server answers
//     again; the message console holding 500 messages.
//   - the lock-out attacks, each for --seconds (at most 20) against one
//     legitimate client (its own address, logged in, loading the status page
//     back to back): none, slow bodies (64 connections from 4 addresses
//     declaring a 1 MB form and sending a byte a second, reopened when
//     closed), unauthenticated 32 MiB uploads (16 senders from 4
//     addresses), login guessing (16 guessers from 4 addresses): the
//     client's pages served per second and failed, its login, and the
//     server's resident memory and peak meanwhile.
//
// Usage: bench_web [--seconds N] [--clients N] [--reports-only 1] [--command-pages 1] [--settings-only 1]
//                  [--analysis-only 1] [--save-formats L] [--save-only N] [--lockout-only 1]
//   --seconds  how long the clients poll, per command count (default 60)
//   --clients  how many clients poll (default 20)
//   --reports-only 1   only the report pages' figures
//   --command-pages 1  only the command pages' figures
//   --settings-only 1  only the settings pages' figures
//   --analysis-only 1  only the hosts analysis over 10,000 index entries
//   --save-formats L   with the report pages, save_report only in the formats of L (e.g. 6,0)
//   --save-only N      only N bare saves of 1,000 commands, their reading and writing apart (to profile)
//   --lockout-only 1   only the lock-out attacks' figures
// PELMR_BENCH_SERVER names another pelmrs to start (a kept build to compare).
// Run it under `taskset -c 2-7` on a shared machine. It makes its own data
// root under /tmp (PELMR_HOME), starts pelmrs from the build tree, and
// removes the root at the end.
//
// Each client keeps its own connection (as a browser does) from its own
// loopback source address (127.0.0.x), since the server takes a limited
// number of connections per peer address.
#include "BenchReportIndex.h"
#include "BenchReportShape.h"
#include "SCA_DupCommand.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupFilter.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportView.h"
#include "SCA_DupReporter.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_PeriodicJob.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <curl/curl.h>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double LoadAverage()
{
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
    size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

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

// A kB figure of /proc/<pid>/status ("VmRSS", "VmHWM"); -1 when absent.
long StatusKb(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

// The pelmrs console in the data root home, its output in a file.
struct Daemon {
    pid_t pid = -1;
    fs::path out;
    int webPort = 0;

    bool Start(const fs::path& home, const fs::path& outFile)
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
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            const char* server = getenv("PELMR_BENCH_SERVER") ? getenv("PELMR_BENCH_SERVER") : PELMRS_PATH;
            execl(server, server, "-console", "-control_port", "0", "-web_access_port", port.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        auto end = Clock::now() + std::chrono::seconds(120);
        std::regex started("Web server started on port - [0-9]+ \\(HTTPS\\)");
        while (Clock::now() < end) {
            std::ifstream in(out);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.find("Initialization Completed") != std::string::npos && std::regex_search(text, started))
                return true;
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                std::fprintf(stderr, "pelmrs ended at its start:\n%s\n", text.c_str());
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::fprintf(stderr, "pelmrs did not start its web server in time\n");
        return false;
    }

    void Stop()
    {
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
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

size_t Discard(char*, size_t size, size_t n, void* counter)
{
    *static_cast<long long*>(counter) += static_cast<long long>(size * n);
    return size * n;
}

size_t Collect(char* data, size_t size, size_t n, void* text)
{
    static_cast<std::string*>(text)->append(data, size * n);
    return size * n;
}

// One browser: its own connection, kept alive, from its own source address.
class Client {
public:
    Client(int port, const std::string& source) : m_port(port)
    {
        m_curl = curl_easy_init();
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, 120L);
        if (!source.empty())
            curl_easy_setopt(m_curl, CURLOPT_INTERFACE, ("host!" + source).c_str());
    }
    ~Client() { curl_easy_cleanup(m_curl); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Logs in as the built-in account; false when no session came back.
    bool Login()
    {
        std::string head, body;
        char* user = curl_easy_escape(m_curl, SPP_BUILTIN_USER_NAME, 0);
        char* password = curl_easy_escape(m_curl, SPP_BUILTIN_PASSWORD, 0);
        std::string form = std::string("username=") + user + "&password=" + password;
        curl_free(user);
        curl_free(password);
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, form.c_str());
        int status = Request("login", &body, &head);
        curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
        std::smatch m;
        if (status == 0 || !std::regex_search(head, m, std::regex("[Ss]et-[Cc]ookie: sid=([0-9a-f]+)")))
            return false;
        m_cookie = "sid=" + std::string(m[1]);
        return true;
    }

    // A GET with the session; the HTTP status (0 on a transport failure).
    int Get(const std::string& rest, std::string* body = nullptr, long long* bytes = nullptr)
    {
        if (bytes) {
            curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, Discard);
            curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, bytes);
            int status = Perform(rest, nullptr);
            return status;
        }
        return Request(rest, body, nullptr);
    }

    void SetTimeout(long seconds) { curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, seconds); }

    // A url-encoded POST with the session; the status, the body and the
    // header lines.
    int Post(const std::string& rest, const std::string& form, std::string* body = nullptr, std::string* head = nullptr)
    {
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, form.c_str());
        int status = Request(rest, body, head);
        curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
        return status;
    }

    // A multipart form: the token and one file part of the given bytes.
    int Upload(const std::string& rest, const std::string& token, const std::string& field, const std::string& bytes,
               std::string* body = nullptr)
    {
        curl_mime* mime = curl_mime_init(m_curl);
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, "token");
        curl_mime_data(part, token.c_str(), CURL_ZERO_TERMINATED);
        part = curl_mime_addpart(mime);
        curl_mime_name(part, field.c_str());
        curl_mime_filename(part, "upload.bkx");
        curl_mime_data(part, bytes.data(), bytes.size());
        curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, mime);
        int status = Request(rest, body, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, nullptr);
        curl_mime_free(mime);
        curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
        return status;
    }

private:
    int Request(const std::string& rest, std::string* body, std::string* head)
    {
        std::string sink;
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, body ? body : &sink);
        return Perform(rest, head);
    }

    int Perform(const std::string& rest, std::string* head)
    {
        std::string url = "https://127.0.0.1:" + std::to_string(m_port) + "/" + rest;
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_COOKIE, m_cookie.empty() ? nullptr : m_cookie.c_str());
        std::string ignored;
        curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, Collect);
        curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, head ? head : &ignored);
        if (curl_easy_perform(m_curl) != CURLE_OK)
            return 0;
        long status = 0, connects = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(m_curl, CURLINFO_NUM_CONNECTS, &connects);
        m_connects += connects;
        return int(status);
    }

public:
    // The connections this client opened (one for a browser kept alive).
    long Connects() const { return m_connects; }
    // The last request's time until the answer's first byte came, in ms.
    double FirstByteMs() const
    {
        curl_off_t us = 0;
        curl_easy_getinfo(m_curl, CURLINFO_STARTTRANSFER_TIME_T, &us);
        return double(us) / 1000.0;
    }

private:

    CURL* m_curl = nullptr;
    long m_connects = 0;
    int m_port = 0;
    std::string m_cookie;
};

constexpr char kStyleSheet[] = "bench.css";
// The save_report formats to measure, comma-separated ("" for all).
std::string g_saveFormats;

// A data root for one server run: the configuration names the shipped
// files' directory (a 1 KiB style sheet) and the user configuration holds
// the commands. The reports directory is the data root's "reports", which
// the server sets at every load.
bool PrepareHome(const fs::path& root, long commands, fs::path* home)
{
    *home = root / ("home-" + std::to_string(commands));
    fs::create_directories(*home);
    fs::create_directories(root / "httpd");
    fs::create_directories(*home / "reports");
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

struct PollFigures {
    std::vector<double> feedMs;
    std::vector<double> cssMs;
    long failures = 0;
    long logins = 0;
    long connects = 0;
};

// The clients load the status page, then each second poll the feed and
// fetch the style sheet, for the given seconds.
PollFigures RunClients(int port, int clients, int seconds)
{
    PollFigures figures;
    std::mutex lock;
    std::vector<std::thread> threads;
    auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            // Spread over the first second, as browsers opened at random.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 * c / clients));
            Client client(port, "127.0.0." + std::to_string(10 + c));
            std::vector<double> feed, css;
            long failures = 0;
            bool in = client.Login();
            if (!in || client.Get("status") != 200)
                ++failures;
            auto next = Clock::now();
            auto end = start + std::chrono::seconds(seconds) + std::chrono::seconds(1);
            while (in && Clock::now() < end) {
                auto t0 = Clock::now();
                if (client.Get("commands") != 200)
                    ++failures;
                auto t1 = Clock::now();
                if (client.Get(std::string("resources/") + kStyleSheet) != 200)
                    ++failures;
                auto t2 = Clock::now();
                feed.push_back(Ms(t1 - t0));
                css.push_back(Ms(t2 - t1));
                next += std::chrono::seconds(1);
                std::this_thread::sleep_until(next);
            }
            std::lock_guard<std::mutex> g(lock);
            figures.feedMs.insert(figures.feedMs.end(), feed.begin(), feed.end());
            figures.cssMs.insert(figures.cssMs.end(), css.begin(), css.end());
            figures.failures += failures;
            figures.logins += in ? 1 : 0;
            figures.connects += client.Connects();
        });
    }
    for (std::thread& t : threads)
        t.join();
    return figures;
}

void PrintPolls(long commands, int clients, int seconds, const PollFigures& f)
{
    double feedMedian = Percentile(f.feedMs, 0.5);
    double feed99 = Percentile(f.feedMs, 0.99);
    double cssMedian = Percentile(f.cssMs, 0.5);
    std::printf("%5ld commands, %d clients (%ld logged in), %d s: %zu polls, feed median %.2f ms, 99th %.2f ms; "
                "1 KiB resource median %.2f ms; ratio %.1fx; %ld failed requests; %ld TLS connections opened; "
                "load average %.1f\n",
                commands, clients, f.logins, seconds, f.feedMs.size(), feedMedian, feed99, cssMedian,
                cssMedian > 0 ? feedMedian / cssMedian : 0.0, f.failures, f.connects, LoadAverage());
    std::fflush(stdout);
}

// Reads the file once, as a process beside the server would; MB/s.
double ReadOnce(const fs::path& file)
{
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::vector<char> block(1 << 20);
    long long total = 0;
    auto t0 = Clock::now();
    for (ssize_t n; (n = read(fd, block.data(), block.size())) > 0;)
        total += n;
    double seconds = Ms(Clock::now() - t0) / 1000;
    close(fd);
    return seconds > 0 ? double(total) / 1e6 / seconds : 0.0;
}

// A 1 GiB report (sparse, so the disk is not the figure) downloaded with a
// session: MB/s and the server's memory growth. The file is read once
// before: the first read of a new sparse file is the kernel filling the
// page cache with zeroed pages (about 100 MB/s on this machine's virtual
// CPUs), a figure of the kernel and not of the server; it is printed apart.
void RunDownload(const fs::path& home, const Daemon& daemon)
{
    const long long size = 1LL << 30;
    fs::path report = home / "reports" / "big.dat";
    {
        int fd = open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ftruncate(fd, size) != 0) {
            std::printf("report download: cannot make the 1 GiB file\n");
            if (fd >= 0)
                close(fd);
            return;
        }
        close(fd);
    }
    double coldRead = ReadOnce(report);
    Client client(daemon.webPort, "127.0.0.200");
    if (!client.Login()) {
        std::printf("report download: login refused\n");
        return;
    }
    long rssBefore = StatusKb(daemon.pid, "VmRSS");
    long hwmBefore = StatusKb(daemon.pid, "VmHWM");
    long long bytes = 0;
    auto t0 = Clock::now();
    int status = client.Get("reports/big.dat", nullptr, &bytes);
    double seconds = Ms(Clock::now() - t0) / 1000;
    long rssAfter = StatusKb(daemon.pid, "VmRSS");
    long hwmAfter = StatusKb(daemon.pid, "VmHWM");
    std::printf("1 GiB report download: HTTP %d, %lld bytes in %.2f s, %.0f MB/s; server RSS %ld -> %ld kB "
                "(peak %ld -> %ld kB, growth %ld kB); the file's first local read %.0f MB/s; load average %.1f\n",
                status, bytes, seconds, seconds > 0 ? double(bytes) / 1e6 / seconds : 0.0, rssBefore, rssAfter,
                hwmBefore, hwmAfter, hwmAfter - std::max(rssBefore, 0L), coldRead, LoadAverage());
    std::fflush(stdout);
    fs::remove(report);
}

// 200 idle TCP connections (16 per source address, the server's per-peer
// limit), then a feed asked from a new address: how many idle ones the
// server kept, and the feed's time.
void RunIdle(const Daemon& daemon)
{
    const int idle = 200;
    std::vector<int> fds;
    for (int i = 0; i < idle; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, ("127.0.1." + std::to_string(1 + i / 16)).c_str(), &src.sin_addr);
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(static_cast<uint16_t>(daemon.webPort));
        dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof(src)) != 0
            || connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof(dst)) != 0) {
            if (fd >= 0)
                close(fd);
            continue;
        }
        fds.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int open = 0;
    for (int fd : fds) {
        pollfd p{fd, POLLIN, 0};
        char c;
        if (poll(&p, 1, 0) == 0 || recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0)
            ++open;
    }
    Client client(daemon.webPort, "127.0.0.201");
    client.SetTimeout(10);
    auto t0 = Clock::now();
    int status = client.Get("commands");
    double first = Ms(Clock::now() - t0);
    std::printf("%zu idle connections made, %d still open after 0.5 s: feed HTTP %d in %.2f ms",
                fds.size(), open, status, first);
    if (status != 200) {
        // Retry until the server takes the feed (its idle limit closes the
        // held connections).
        auto limit = Clock::now() + std::chrono::seconds(60);
        while (status != 200 && Clock::now() < limit) {
            Client again(daemon.webPort, "127.0.0.202");
            again.SetTimeout(5);
            status = again.Get("commands");
            if (status != 200)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::printf("; answered (HTTP %d) after %.0f ms of retries", status, Ms(Clock::now() - t0));
    }
    std::printf("; load average %.1f\n", LoadAverage());
    std::fflush(stdout);
    for (int fd : fds)
        close(fd);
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

// Resets the server's peak resident set, so VmHWM tells the peak of what
// follows.
void ResetPeak(pid_t pid)
{
    std::ofstream(("/proc/" + std::to_string(pid) + "/clear_refs").c_str()) << "5";
}

// The settings pages against what they are made of, with the commands of
// home (its user configuration and key copied to a private root for the
// in-process baselines).
void RunSettings(const fs::path& root, const fs::path& home, const Daemon& daemon)
{
    const int rounds = 5;
    Client client(daemon.webPort, "127.0.0.210");
    if (!client.Login()) {
        std::printf("settings: login refused\n");
        return;
    }
    std::string settings;
    client.Get("settings", &settings);
    std::string linkToken = Find(settings, "backup_configuration\\?token=([0-9a-f]+)");

    // Baselines in this process on a copy of the data root.
    fs::path copy = root / "baseline";
    fs::create_directories(copy);
    for (const char* name : {"pelmr.conf", "user.conf", "secret.key"})
        fs::copy_file(home / name, copy / name, fs::copy_options::overwrite_existing);
    setenv("PELMR_HOME", copy.c_str(), 1);
    SPP_Config config;
    SCA_ULONG error = 0;
    config.Init("pelmr", &error);
    config.LoadConfig(&error);
    std::vector<double> bareSave, bareRestore;
    SCA_ULONG baselineCommands = 0;
    {
        SCA_DupConfigUser user(&config, nullptr);
        user.Init(&config, nullptr);
        user.LoadConfig(&config);
        baselineCommands = user.GetCommandList()->Count();
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            user.SaveConfig(&error);
            bareSave.push_back(Ms(Clock::now() - t0));
        }
    }
    // What any page costs here: a new TLS connection per request (the server
    // closes after each answer) and the page frame.
    std::vector<double> floor;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        client.Get("settings");
        floor.push_back(Ms(Clock::now() - t0));
    }
    std::vector<double> backup, restore;
    std::string backupBytes;
    for (int i = 0; i < rounds; ++i) {
        std::string page;
        auto t0 = Clock::now();
        int status = client.Get("backup_configuration?token=" + linkToken, &page);
        backup.push_back(Ms(Clock::now() - t0));
        std::string link = Find(page, "<a href='(resources/[^']+\\.bkx)'>");
        if (status != 200 || link.empty()) {
            std::printf("settings: backup failed (HTTP %d)\n", status);
            return;
        }
        backupBytes.clear();
        client.Get(link, &backupBytes);
    }
    fs::path backupFile = copy / "backup.bkx";
    std::ofstream(backupFile, std::ios::binary) << backupBytes;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        SCA_ConfigObj obj("UserConfig");
        obj.Load(backupFile.c_str(), 1011, &error);
        SCA_DupConfigUser user(&config, nullptr);
        user.Init(&config, nullptr);
        user.Deserialize(&config, &obj, SCA_DUP_CFG_ALL);
        user.SaveConfig(&error);
        bareRestore.push_back(Ms(Clock::now() - t0));
    }
    setenv("PELMR_HOME", home.c_str(), 1);
    for (int i = 0; i < rounds; ++i) {
        std::string form;
        client.Get("restore_configuration", &form);
        std::string token = Find(form, "name='token' value='([0-9a-f]+)'");
        auto t0 = Clock::now();
        int status = client.Upload("restore_configuration", token, "backup_file", backupBytes);
        restore.push_back(Ms(Clock::now() - t0));
        if (status != 303) {
            std::printf("settings: restore failed (HTTP %d)\n", status);
            return;
        }
    }
    double base = Median(floor);
    std::printf("1000 commands (" SCA_FMT_UL " in the baseline; a page here costs %.1f ms): backup median %.1f ms vs bare save %.1f ms (%.2fx, "
                "%.2fx without the page's cost); restore median %.1f ms vs load, read and save %.1f ms (%.2fx, "
                "%.2fx without the page's cost; the server also reads the file twice and stops its tasks)\n",
                baselineCommands, base, Median(backup), Median(bareSave), Median(backup) / std::max(Median(bareSave), 0.001),
                (Median(backup) - base) / std::max(Median(bareSave), 0.001), Median(restore), Median(bareRestore),
                Median(restore) / std::max(Median(bareRestore), 0.001),
                (Median(restore) - base) / std::max(Median(bareRestore), 0.001));
    std::fflush(stdout);

    // A refused upload of random bytes, as large as the core takes.
    {
        std::string random((32u << 20) - (64u << 10), '\0');
        std::ifstream("/dev/urandom", std::ios::binary).read(random.data(), std::streamsize(random.size()));
        std::string form, answer;
        client.Get("restore_configuration", &form);
        std::string token = Find(form, "name='token' value='([0-9a-f]+)'");
        long rssBefore = StatusKb(daemon.pid, "VmRSS");
        ResetPeak(daemon.pid);
        int status = client.Upload("restore_configuration", token, "backup_file", random, &answer);
        long peak = StatusKb(daemon.pid, "VmHWM");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        long rssAfter = StatusKb(daemon.pid, "VmRSS");
        bool refused = answer.find("Error loading configuration file") != std::string::npos;
        std::printf("refused %zu-byte random upload: HTTP %d, %s; RSS %ld kB, peak during %+ld kB, after %+ld kB\n",
                    random.size(), status, refused ? "refused" : "NOT refused", rssBefore, peak - rssBefore,
                    rssAfter - rssBefore);
        std::fflush(stdout);
    }

    // The message console with a full log: every login adds a message.
    for (int i = 0; i < 520; ++i) {
        Client one(daemon.webPort, "127.0.0." + std::to_string(10 + i % 100));
        one.Login();
    }
    // The table keeps the latest sessions: the oldest went with those logins.
    if (!client.Login()) {
        std::printf("settings: login refused\n");
        return;
    }
    std::vector<double> console;
    std::string page;
    for (int i = 0; i < 50; ++i) {
        page.clear();
        auto t0 = Clock::now();
        client.Get("message_console", &page);
        console.push_back(Ms(Clock::now() - t0));
    }
    std::size_t rows = 0;
    for (std::size_t at = page.find("<tr class="); at != std::string::npos; at = page.find("<tr class=", at + 1))
        ++rows;
    std::printf("message console with %zu messages: median %.2f ms, 99th %.2f ms\n", rows, Median(console),
                Percentile(console, 0.99));
    std::fflush(stdout);

    // A restart from its page until the web server answers again.
    std::string restartForm;
    client.Get("restart_server", &restartForm);
    std::string token = Find(restartForm, "name='token' value='([0-9a-f]+)'");
    auto t0 = Clock::now();
    int status = client.Post("restart_server", "token=" + token);
    bool back = false;
    auto limit = Clock::now() + std::chrono::seconds(60);
    while (!back && Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Client probe(daemon.webPort, "127.0.0.211");
        probe.SetTimeout(5);
        std::string text;
        if (probe.Get("login", &text) != 200)
            continue;
        std::string log;
        if (client.Get("message_console", &log) != 200)
            continue;
        std::size_t restart = log.find("SERVER RESTART COMMAND");
        std::size_t started = log.find("Web server started on port");
        back = restart != std::string::npos && started != std::string::npos && started < restart;
    }
    std::printf("restart_server (HTTP %d): the login page answers again after %.0f ms%s; load average %.1f\n", status,
                Ms(Clock::now() - t0), back ? "" : " (not back in 60 s)", LoadAverage());
    std::fflush(stdout);
}

// --- The report pages.

std::string FormToken(Client* client, const std::string& page)
{
    std::string body;
    client->Get(page, &body);
    std::smatch m;
    return std::regex_search(body, m, std::regex("name='token' value='([0-9a-f]+)'")) ? std::string(m[1]) : "";
}

double Best(int runs, const std::function<double()>& one)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, one());
    return best;
}

// Stores the two reports the pages work on into the data root before the
// server starts: 1,000,000 files in sets of 2 to 4, and one set of 100,000.
bool StoreReports(const fs::path& home, SCA_ULONG* bigId, SCA_ULONG* setId)
{
    setenv("PELMR_HOME", home.c_str(), 1);
    SPP_Config config;
    SCA_ULONG error = 0;
    if (!config.Init("pelmr", &error) || !config.LoadConfig(&error))
        return false;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_ConfigObj params("Params");
    if (!user.Init(&config, nullptr) || !user.LoadOrCreateConfig(&config))
        return false;
    SCA_DupReportManager store(&config, &user, &params);
    if (!store.Init())
        return false;
    std::size_t bytes = 0;
    std::unique_ptr<SCA_DupReport> big(BuildBenchReport(1000000, &bytes));
    if (!big || !store.AddReportEx(0, big.get(), bigId))
        return false;
    std::unique_ptr<SCA_DupReport> one(new SCA_DupReport(nullptr, nullptr, nullptr));
    SCA_DupSet* set = nullptr;
    if (!one->AddSet(&set))
        return false;
    set->SetFileSize(4096);
    char name[96];
    for (SCA_ULONG i = 0; i < 100000; ++i) {
        SCA_DupFile* f = nullptr;
        set->AddFile(SCA_NONE, &f);
        std::snprintf(name, sizeof(name), "IMG_%07u copy.jpg", i);
        f->SetName(name);
        f->SetFileSize(4096);
        f->SetModificationDate(131000000000000000ull + i);
        std::snprintf(name, sizeof(name), "/home/user/photos/album %05u", i / 10);
        f->SetPathId(one->GetPathHash()->GetPathId(name));
    }
    set->SetDiskSpace(4096ull * 99999);
    return store.AddReportEx(0, one.get(), setId) != 0;
}

// The in-process baselines over the stored big report: the one-category
// filter pass alone, and the writer alone per format (seconds).
struct Baselines {
    double filter = 0;
    std::vector<std::pair<SCA_ULONG, double>> writers;
};

Baselines MeasureBaselines(const fs::path& home, SCA_ULONG bigId, const std::vector<SCA_ULONG>& formats)
{
    Baselines b;
    setenv("PELMR_HOME", home.c_str(), 1);
    SPP_Config config;
    SCA_ULONG error = 0;
    config.Init("pelmr", &error);
    config.LoadConfig(&error);
    SCA_DupConfigUser user(&config, nullptr);
    SCA_ConfigObj params("Params");
    user.Init(&config, nullptr);
    user.LoadOrCreateConfig(&config);
    SCA_DupReportManager store(&config, &user, &params);
    store.Init();
    SCA_DupReport report(&config, &user, &params);
    if (!store.LoadReport(0, bigId, &report, nullptr))
        return b;
    SCA_SearchRuleList rules;
    SCA_SearchRuleFactory factory(&user, 1);
    SCA_SearchRule* rule = nullptr;
    rules.SetRuleLogic(0);
    if (rules.AddRule(&factory, 6, &rule, SCA_NONE, SCA_NONE) && rule)
        static_cast<SCA_SearchRuleExt*>(rule)->SetExtData("JPG");
    rules.Init(&config, &user, &params);
    b.filter = Best(3, [&] {
        SCA_DupFilter filter(&config, &user, &params);
        auto t0 = Clock::now();
        filter.DoFilter(&report, &rules);
        return Ms(Clock::now() - t0) / 1000;
    });
    for (SCA_ULONG format : formats) {
        fs::path out = home / ("baseline." + std::to_string(format));
        SCA_DupReporter reporter(&config, &user, &params);
        auto t0 = Clock::now();
        if (reporter.StartExport(&report, format, 5, out.c_str()))
            while (reporter.GetProcessStatus() == 11)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        b.writers.emplace_back(format, Ms(Clock::now() - t0) / 1000);
        fs::remove(out);
    }
    return b;
}

void RunReportPages(const fs::path& root)
{
    fs::path home;
    SCA_ULONG bigId = 0, setId = 0;
    if (!PrepareHome(root, 0, &home) || !StoreReports(home, &bigId, &setId)) {
        std::printf("report pages: cannot store the reports\n");
        return;
    }
    std::vector<SCA_ULONG> formats{6, 0, 14, 9, 1, 2, 5, 3};
    if (!g_saveFormats.empty()) {
        std::set<SCA_ULONG> chosen;
        std::stringstream list(g_saveFormats);
        for (std::string one; std::getline(list, one, ',');)
            chosen.insert(static_cast<SCA_ULONG>(std::strtoul(one.c_str(), nullptr, 10)));
        std::erase_if(formats, [&](SCA_ULONG f) { return !chosen.count(f); });
    }
    Baselines base = MeasureBaselines(home, bigId, formats);
    std::printf("baselines: filter pass %.3f s;", base.filter);
    for (const auto& [format, alone] : base.writers)
        std::printf(" writer %u %.2f s;", format, alone);
    std::printf("\n");
    Daemon daemon;
    if (!daemon.Start(home, root / "server-reports.out"))
        return;
    Client client(daemon.webPort, "127.0.0.201");
    client.SetTimeout(600);
    if (!client.Login()) {
        std::printf("report pages: login refused\n");
        daemon.Stop();
        return;
    }
    std::string view = "view_report?rid=" + std::to_string(bigId) + "&rm=0";
    std::string body;
    client.Get(view, &body);  // loads the report into the store
    double plain = Best(3, [&] {
        body.clear();
        auto t0 = Clock::now();
        client.Get(view, &body);
        return Ms(Clock::now() - t0) / 1000;
    });
    std::size_t rows = 0;
    for (std::size_t at = body.find("view_dup_set?"); at != std::string::npos; at = body.find("view_dup_set?", at + 1))
        ++rows;
    std::printf("view_report, 1,000,000 files unfiltered: %.3f s, %zu rows\n", plain, rows);
    std::string token = FormToken(&client, view);
    double filtered = Best(3, [&] {
        body.clear();
        auto t0 = Clock::now();
        client.Post(view, "token=" + token + "&submit_mode=0&filter_mode=100&filters=JPG%20Files", &body);
        return Ms(Clock::now() - t0) / 1000;
    });
    rows = 0;
    for (std::size_t at = body.find("view_dup_set?"); at != std::string::npos; at = body.find("view_dup_set?", at + 1))
        ++rows;
    bool active = body.find(" - Filter Active</div>") != std::string::npos;
    std::printf("view_report, mode-100 filter of one category: %.3f s (filter %s), %zu rows; the filter pass alone "
                "%.3f s: limit %.3f s (pass + 0.2 s, at most 1.5 s): %s\n",
                filtered, active ? "active" : "NOT active", rows, base.filter,
                std::min(1.5, base.filter + 0.2), filtered <= std::min(1.5, base.filter + 0.2) ? "within" : "OVER");
    client.Post(view, "token=" + token + "&submit_mode=1&filter_mode=100", &body);

    std::string setPage = "view_dup_set?rid=" + std::to_string(setId) + "&rm=0&id=0";
    client.Get("view_report?rid=" + std::to_string(setId) + "&rm=0", &body);
    long rssBefore = StatusKb(daemon.pid, "VmRSS");
    long long pageBytes = 0;
    auto t0 = Clock::now();
    client.Get(setPage, nullptr, &pageBytes);
    double setSeconds = Ms(Clock::now() - t0) / 1000;
    long hwm = StatusKb(daemon.pid, "VmHWM");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long rssAfter = StatusKb(daemon.pid, "VmRSS");
    std::printf("view_dup_set, 100,000 files: %.3f s, %lld bytes; server RSS %ld -> %ld kB (peak %ld kB, growth "
                "%ld kB; limit 1.5 x page + 8 MB = %lld kB)\n",
                setSeconds, pageBytes, rssBefore, rssAfter, hwm, hwm - rssBefore,
                pageBytes * 3 / 2 / 1024 + 8 * 1024);

    // A user saves from the report's own view, which has it loaded.
    client.Get("view_report?rid=" + std::to_string(bigId) + "&rm=0", &body);
    std::string save = "save_report?rid=" + std::to_string(bigId) + "&rm=0";
    std::string saveToken = FormToken(&client, save);
    auto statusP99 = [&](std::atomic<bool>* stop) {
        Client poller(daemon.webPort, "127.0.0.202");
        poller.Login();
        std::vector<double> ms;
        std::string page;
        while (!stop->load()) {
            auto s0 = Clock::now();
            poller.Get("status", &page);
            ms.push_back(Ms(Clock::now() - s0));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Percentile(ms, 0.99);
    };
    std::atomic<bool> idleStop{false};
    double idleP99 = 0;
    std::thread idle([&] { idleP99 = statusP99(&idleStop); });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    idleStop = true;
    idle.join();
    for (const auto& [format, alone] : base.writers) {
        std::atomic<bool> stop{false};
        double busyP99 = 0;
        std::thread busy([&] { busyP99 = statusP99(&stop); });
        std::string head;
        auto s0 = Clock::now();
        client.Post(save, "token=" + saveToken + "&report_title=bench&report_format=" + std::to_string(format), &body,
                    &head);
        std::smatch m;
        std::string state = "none";
        if (std::regex_search(head, m, std::regex("wtask\\?wt=([0-9]+)"))) {
            std::string wt = m[1];
            for (;;) {
                body.clear();
                client.Get("wtask_status?wt=" + wt, &body);
                std::smatch st;
                state = std::regex_search(body, st, std::regex("status='([0-9]+)'")) ? std::string(st[1]) : "none";
                if (state != "11" && state != "10")
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        double seconds = Ms(Clock::now() - s0) / 1000;
        stop = true;
        busy.join();
        double limit = alone * 1.1 + 0.2;
        std::printf("save_report format %2u: %.2f s (status %s), writer alone %.2f s, limit %.2f s: %s; status page "
                    "99th %.1f ms, idle %.1f ms: %s\n",
                    format, seconds, state.c_str(), alone, limit, seconds <= limit ? "within" : "OVER", busyP99,
                    idleP99, busyP99 <= 2 * idleP99 ? "within 2x" : "OVER 2x");
        std::fflush(stdout);
    }
    daemon.Stop();
}

// The hosts analysis page over an index of 10,000 entries (100 hosts x 10
// inputs, ten reports each), against the copy AddReportView alone makes
// of the same index in this process.
void RunHostsAnalysis(const fs::path& root)
{
    fs::path home;
    if (!PrepareHome(root, 1, &home)) {
        std::printf("hosts analysis: cannot write the configuration\n");
        return;
    }
    double alone = 0;
    {
        setenv("PELMR_HOME", home.c_str(), 1);
        SPP_Config config;
        SCA_ULONG error = 0;
        config.Init("pelmr", &error);
        config.LoadConfig(&error);
        SCA_DupConfigUser user(&config, nullptr);
        user.Init(&config, nullptr);
        user.LoadOrCreateConfig(&config);
        SCA_DupReportManager store(&config, &user, nullptr);
        store.Init();
        FillBenchReportIndex(store.GetReportIndex(), 10000);
        if (!store.GetReportIndex()->Save()) {
            std::printf("hosts analysis: cannot save the index\n");
            return;
        }
        alone = Best(5, [&] {
            SCA_DupReportView* view = nullptr;
            auto t0 = Clock::now();
            store.AddReportView(0, 0, 0, 0, "", &view);
            double ms = Ms(Clock::now() - t0);
            if (view)
                store.DeleteReportView(view->GetViewId());
            return ms;
        });
    }
    Daemon daemon;
    if (!daemon.Start(home, root / "server-analysis.out"))
        return;
    Client client(daemon.webPort, "127.0.0.203");
    client.SetTimeout(600);
    if (!client.Login()) {
        std::printf("hosts analysis: login refused\n");
        daemon.Stop();
        return;
    }
    std::string token = FormToken(&client, "view_reports?rm=0");
    std::string body;
    std::size_t hosts = 0;
    double page = Best(5, [&] {
        body.clear();
        auto t0 = Clock::now();
        client.Post("analyze_reports", "token=" + token + "&reports_mode=0&filter_active=0&reports_analysis_type=0",
                    &body);
        return Ms(Clock::now() - t0);
    });
    for (std::size_t at = body.find("name='selected_hosts'"); at != std::string::npos;
         at = body.find("name='selected_hosts'", at + 1))
        ++hosts;
    const double limit = 3 * alone + 100;
    std::printf("hosts analysis over 10,000 index entries: the page %.1f ms (%zu host rows, %zu bytes), "
                "AddReportView alone %.1f ms: limit 3 x + 100 ms = %.1f ms: %s\n",
                page, hosts, body.size(), alone, limit, page <= limit ? "within" : "OVER");
    daemon.Stop();
}

} // namespace


// --- The command pages.

// The token of a page's form ("" when none).
std::string FormToken(Client& client, const std::string& page)
{
    std::string body;
    client.Get(page, &body);
    std::smatch m;
    return std::regex_search(body, m, std::regex("name='token' value='([0-9a-f]+)'")) ? std::string(m[1])
                                                                                       : std::string();
}

// The median time of a bare SaveConfig of the data root's user configuration,
// and the medians of its two halves taken apart as the web saves take them:
// the reading (what a save holds the configuration lock for) and writing
// that reading to the file. n saves of each. *keptReadMs: the reading as a
// web save takes it after an edit, its records kept from the reading
// before and one command looked up since.
double BareSaveMs(const fs::path& home, double* readMs = nullptr, double* writeMs = nullptr, int n = 30,
                  double* keptReadMs = nullptr)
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
    user.ReadForSave(&keptReading, 1);
    const SCA_ULONG count = user.GetCommandList()->Count();
    for (int i = 0; i < n && count; ++i) {
        SCA_DupCommand* c = nullptr;
        user.GetCommandList()->GetItemByPos(static_cast<SCA_ULONG>(i) % count, &c);
        if (c)
            user.GetCommandList()->MarkChanged(c);
        auto t0 = Clock::now();
        user.ReadForSave(&keptReading, 1);
        kept.push_back(Ms(Clock::now() - t0));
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

// The status page's times, asked n times (or until stop) by one client, a
// request every 50 ms, the same pace idle and under load: the whole answer
// and the part until its first byte came (the request sent, the server's
// thread woken, the page built); the rest is the page's transfer.
struct PageTimes {
    std::vector<double> total;
    std::vector<double> firstByte;
};

PageTimes StatusTimes(Client& client, int n, const std::atomic<bool>* stop = nullptr)
{
    PageTimes t;
    for (int i = 0; (n < 0 || i < n) && !(stop && stop->load()); ++i) {
        auto t0 = Clock::now();
        client.Get("status");
        t.total.push_back(Ms(Clock::now() - t0));
        t.firstByte.push_back(client.FirstByteMs());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return t;
}

// The mean first-byte time of the slowest hundredth of the answers.
double SlowestFirstByte(const PageTimes& t)
{
    std::vector<size_t> order(t.total.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return t.total[a] > t.total[b]; });
    size_t n = std::max<size_t>(1, order.size() / 100);
    double sum = 0;
    for (size_t i = 0; i < n && i < order.size(); ++i)
        sum += t.firstByte[order[i]];
    return order.empty() ? 0 : sum / double(std::min(n, order.size()));
}

void RunEdits(const fs::path& root, int clients, int seconds)
{
    fs::path home;
    if (!PrepareHome(root / "edits", 1000, &home)) {
        std::fprintf(stderr, "cannot write the configuration for the edits\n");
        return;
    }
    double bareRead = 0, bareWrite = 0;
    double bareKept = 0;
    double bare = BareSaveMs(home, &bareRead, &bareWrite, 30, &bareKept);
    Daemon daemon;
    if (!daemon.Start(home, root / "server-edits.out"))
        return;
    Client watcher(daemon.webPort, "127.0.0.9");
    watcher.Login();
    StatusTimes(watcher, 20);
    PageTimes idle = StatusTimes(watcher, 200);
    double idle99 = Percentile(idle.total, 0.99);
    std::atomic<bool> stop{false};
    PageTimes loaded;
    std::thread watch([&] { loaded = StatusTimes(watcher, -1, &stop); });
    std::mutex lock;
    std::vector<double> edits;
    long failures = 0;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            Client client(daemon.webPort, "127.0.0." + std::to_string(10 + c));
            std::vector<double> ms;
            long failed = 0;
            if (!client.Login()) {
                std::lock_guard<std::mutex> g(lock);
                ++failures;
                return;
            }
            // Each client edits a command of its own among the thousand.
            std::string cid = "cid=" + std::to_string(c * 37 % 1000);
            std::string token = FormToken(client, "command_add_dir?" + cid);
            std::string dir = "/tmp/bench-edit-" + std::to_string(c);
            auto end = Clock::now() + std::chrono::seconds(seconds);
            while (Clock::now() < end) {
                auto t0 = Clock::now();
                if (client.Post("command_add_dir?" + cid, "token=" + token + "&input_dir=" + dir) != 303)
                    ++failed;
                auto t1 = Clock::now();
                if (client.Post("command_delete_dir?" + cid + "&did=1", "token=" + token) != 303)
                    ++failed;
                auto t2 = Clock::now();
                ms.push_back(Ms(t1 - t0));
                ms.push_back(Ms(t2 - t1));
            }
            std::lock_guard<std::mutex> g(lock);
            edits.insert(edits.end(), ms.begin(), ms.end());
            failures += failed;
        });
    for (std::thread& t : threads)
        t.join();
    stop = true;
    watch.join();
    double bound = 1.5 * bare + 5;
    double worst = edits.empty() ? 0 : *std::max_element(edits.begin(), edits.end());
    std::printf("edits: %d clients, %d s, 1,000 commands: %zu saving posts, median %.2f ms, 99th %.2f ms, max %.2f "
                "ms; bare SaveConfig median %.2f ms, bound 1.5x + 5 ms = %.2f ms (%s at the 99th); %ld failed\n",
                clients, seconds, edits.size(), Percentile(edits, 0.5), Percentile(edits, 0.99), worst, bare, bound,
                Percentile(edits, 0.99) <= bound ? "within" : "over", failures);
    double loaded99 = Percentile(loaded.total, 0.99);
    std::printf("bare SaveConfig apart: the reading %.2f ms, writing it to the file %.2f ms (medians); a web "
                "save's reading with the records kept, one command changed: %.2f ms\n",
                bareRead, bareWrite, bareKept);
    std::printf("status page meanwhile: 99th %.2f ms against %.2f ms idle (%.1fx; bound 2x, %s); load average %.1f\n",
                loaded99, idle99, idle99 > 0 ? loaded99 / idle99 : 0.0, loaded99 <= 2 * idle99 ? "within" : "over",
                LoadAverage());
    std::printf("status page until its first byte: idle median %.2f / 99th %.2f ms, loaded median %.2f / 99th %.2f "
                "ms; the slowest hundredth loaded: %.2f ms of it until the first byte (%zu idle, %zu loaded "
                "answers, one every 50 ms)\n",
                Percentile(idle.firstByte, 0.5), Percentile(idle.firstByte, 0.99), Percentile(loaded.firstByte, 0.5),
                Percentile(loaded.firstByte, 0.99), SlowestFirstByte(loaded), idle.total.size(),
                loaded.total.size());
    std::fflush(stdout);
    daemon.Stop();
}

void RunJobsAndRules(const fs::path& root)
{
    fs::path home;
    if (!PrepareHome(root / "jobs", 1, &home))
        return;
    {
        // 100 jobs and, in the command, 500 rules in lists nested 8 deep.
        setenv("PELMR_HOME", home.c_str(), 1);
        SPP_Config config;
        config.Init("pelmr", nullptr);
        config.LoadConfig(nullptr);
        SCA_DupConfigUser user(&config, nullptr);
        user.Init(&config, nullptr);
        user.LoadConfig(&config);
        for (int i = 0; i < 100; ++i) {
            SCA_PeriodicJob* job = nullptr;
            if (user.GetPeriodicJobs()->AddJobA(("job " + std::to_string(i)).c_str(), &job) && job) {
                job->SetTimeValue(1 + i);
                job->SetTimeUnits(2);
                job->AddCommand(0);
                job->SetEnabled(1);
                job->Reset();
            }
        }
        SCA_DupCommand* command = nullptr;
        user.GetCommand(0u, &command);
        SCA_SearchRuleFactory factory(&user, 1);
        SCA_SearchRuleList* list = command->GetSearchRules();
        int made = 0;
        for (int depth = 0; depth < 8; ++depth) {
            for (int i = 0; i < 62 && made < 500 - (7 - depth); ++i, ++made) {
                SCA_SearchRule* rule = nullptr;
                list->AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, 0xFFFFFFFF, 0xFFFFFFFF);
            }
            if (depth < 7) {
                SCA_SearchRule* nested = nullptr;
                list->AddRule(&factory, SCA_RULE_NESTED, &nested, 0xFFFFFFFF, 0xFFFFFFFF);
                ++made;
                list = static_cast<SCA_SearchRuleList*>(nested);
            }
        }
        user.SaveConfig(nullptr);
    }
    Daemon daemon;
    if (!daemon.Start(home, root / "server-jobs.out"))
        return;
    Client client(daemon.webPort, "127.0.0.9");
    client.Login();
    std::vector<double> jobs, list, save;
    for (int i = 0; i < 200; ++i) {
        auto t0 = Clock::now();
        client.Get("get_jobs_status");
        jobs.push_back(Ms(Clock::now() - t0));
    }
    std::string token = FormToken(client, "edit_command_rules?cid=0");
    for (int i = 0; i < 50; ++i) {
        auto t0 = Clock::now();
        client.Get("edit_command_rules?cid=0");
        auto t1 = Clock::now();
        client.Post("edit_command_rules?cid=0&rid=0", "token=" + token);
        auto t2 = Clock::now();
        list.push_back(Ms(t1 - t0));
        save.push_back(Ms(t2 - t1));
    }
    std::printf("get_jobs_status, 100 jobs: median %.2f ms (bound 5 ms, %s)\n", Percentile(jobs, 0.5),
                Percentile(jobs, 0.5) <= 5 ? "within" : "over");
    std::printf("rule tree of 500 rules 8 deep: list page median %.2f ms, top-level Save median %.2f ms (bound 20 "
                "ms each, %s); load average %.1f\n",
                Percentile(list, 0.5), Percentile(save, 0.5),
                Percentile(list, 0.5) <= 20 && Percentile(save, 0.5) <= 20 ? "within" : "over", LoadAverage());
    std::fflush(stdout);
    daemon.Stop();
}

// --- The lock-out attacks.

// A raw TLS connection from a loopback source address.
struct RawTls {
    int fd = -1;
    SSL* ssl = nullptr;
    RawTls(SSL_CTX* ctx, int port, const std::string& source)
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &src.sin_addr);
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(static_cast<uint16_t>(port));
        dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof(src)) != 0
            || connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof(dst)) != 0)
            return;
        timeval limit{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) != 1) {
            SSL_free(ssl);
            ssl = nullptr;
        }
    }
    ~RawTls()
    {
        if (ssl)
            SSL_free(ssl);
        if (fd >= 0)
            close(fd);
    }
    bool Send(const std::string& data)
    {
        for (std::size_t done = 0; ssl && done < data.size();) {
            int n = SSL_write(ssl, data.data() + done, static_cast<int>(std::min<std::size_t>(data.size() - done, 1 << 16)));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return ssl != nullptr;
    }
};

const char* const kLockoutAttackers[] = {"127.0.3.1", "127.0.3.2", "127.0.3.3", "127.0.3.4"};

// Slow bodies: 64 places kept with a byte a second, reopened when closed.
void SlowBodies(SSL_CTX* ctx, int port, const std::atomic<bool>* stop)
{
    std::vector<std::unique_ptr<RawTls>> links(64);
    const std::string head = "POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 1000000\r\n\r\nu";
    while (!stop->load()) {
        for (std::size_t i = 0; i < links.size() && !stop->load(); ++i) {
            if (!links[i] || !links[i]->Send("u")) {
                links[i] = std::make_unique<RawTls>(ctx, port, kLockoutAttackers[i % 4]);
                links[i]->Send(head);
            }
        }
        for (int i = 0; i < 10 && !stop->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Unauthenticated uploads: one sender's loop of 32 MiB restores without a
// session, each body sent whether or not the server answered.
void LargeUploads(SSL_CTX* ctx, int port, const std::string& source, const std::atomic<bool>* stop)
{
    const std::string chunk(1 << 20, 'z');
    while (!stop->load()) {
        RawTls link(ctx, port, source);
        if (!link.Send("POST /restore_configuration HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                       "boundary=XyZ\r\nContent-Length: " + std::to_string(32u << 20) + "\r\n\r\n--XyZ\r\n"
                       "Content-Disposition: form-data; name=\"backup_file\"; filename=\"b.bkx\"\r\n\r\n")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        for (int m = 0; m < 31 && !stop->load() && link.Send(chunk); ++m) {
        }
    }
}

// Guessing: one guesser's loop of wrong passwords for the built-in account.
void Guesses(int port, const std::string& source, const std::atomic<bool>* stop, std::atomic<long>* tries,
             std::atomic<long>* checked)
{
    Client guesser(port, source);
    guesser.SetTimeout(10);
    for (long i = 0; !stop->load(); ++i) {
        std::string body;
        guesser.Post("login", std::string("username=") + SPP_BUILTIN_USER_NAME + "&password=guess" + std::to_string(i),
                     &body);
        ++*tries;
        if (body.find("is incorrect") != std::string::npos)
            ++*checked;
    }
}

void RunLockout(const fs::path& root, int seconds)
{
    seconds = std::clamp(seconds, 2, 20);
    fs::path home;
    Daemon daemon;
    if (!PrepareHome(root / "lockout", 100, &home) || !daemon.Start(home, root / "lockout.out")) {
        std::printf("lock-out attacks: the server did not start\n");
        return;
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    const char* attacks[] = {"none", "slow bodies, 64 connections from 4 addresses",
                             "unauthenticated 32 MiB uploads, 16 senders from 4 addresses",
                             "login guessing, 16 guessers from 4 addresses"};
    for (int attack = 0; attack < 4; ++attack) {
        std::atomic<bool> stop{false};
        std::atomic<long> tries{0}, checked{0};
        std::vector<std::thread> attackers;
        if (attack == 1)
            attackers.emplace_back(SlowBodies, ctx, daemon.webPort, &stop);
        for (int i = 0; i < 16 && attack >= 2; ++i) {
            if (attack == 2)
                attackers.emplace_back(LargeUploads, ctx, daemon.webPort, kLockoutAttackers[i % 4], &stop);
            else
                attackers.emplace_back(Guesses, daemon.webPort, kLockoutAttackers[i % 4], &stop, &tries, &checked);
        }
        // The attack settles, then the client comes.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ResetPeak(daemon.pid);
        Client client(daemon.webPort, "127.0.4." + std::to_string(attack + 1));
        client.SetTimeout(10);
        auto t0 = Clock::now();
        bool login = client.Login();
        double loginMs = Ms(Clock::now() - t0);
        long served = 0, failed = 0;
        std::vector<double> times;
        auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            auto r0 = Clock::now();
            if (login && client.Get("status") == 200) {
                ++served;
                times.push_back(Ms(Clock::now() - r0));
            } else {
                ++failed;
                login = login || client.Login();
            }
        }
        long rss = StatusKb(daemon.pid, "VmRSS"), hwm = StatusKb(daemon.pid, "VmHWM");
        stop = true;
        for (auto& t : attackers)
            t.join();
        std::printf("lock-out attack: %s: the client's login %s in %.0f ms; status pages %.1f served/s "
                    "(median %.1f ms, 99th %.1f ms), %ld failed; server memory %.1f MB resident, peak %.1f MB",
                    attacks[attack], login ? "accepted" : "REFUSED", loginMs, double(served) / seconds,
                    Median(times), Percentile(times, 0.99), failed, rss / 1024.0, hwm / 1024.0);
        if (attack == 3)
            std::printf("; %ld guesses answered, %ld of them checked", tries.load(), checked.load());
        std::printf("; load average %.1f\n", LoadAverage());
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    SSL_CTX_free(ctx);
    daemon.Stop();
}

int main(int argc, char** argv)
{
    int seconds = 60;
    int clients = 20;
    int reportsOnly = 0;
    int commandPagesOnly = 0;
    int settingsOnly = 0;
    int analysisOnly = 0;
    int saveOnly = 0;
    int lockoutOnly = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--command-pages") == 0)
            commandPagesOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--settings-only") == 0)
            settingsOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--reports-only") == 0)
            reportsOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--analysis-only") == 0)
            analysisOnly = reportsOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--save-formats") == 0)
            g_saveFormats = argv[i + 1];
        else if (std::strcmp(argv[i], "--save-only") == 0)
            saveOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--lockout-only") == 0)
            lockoutOnly = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--clients") == 0)
            clients = std::clamp(std::atoi(argv[i + 1]), 1, 200);
    }
    signal(SIGPIPE, SIG_IGN);
    // A line per figure as soon as it is taken, also when the run is cut.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    char pattern[] = "/tmp/bench-web-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    fs::path root = pattern;
    int rc = 0;
    if (saveOnly > 0) {
        fs::path home;
        rc = PrepareHome(root / "saves", 1000, &home) ? 0 : 1;
        double read = 0, write = 0, keptRead = 0;
        double bare = rc ? -1 : BareSaveMs(home, &read, &write, saveOnly, &keptRead);
        std::printf("bare SaveConfig, 1,000 commands, %d saves: median %.2f ms; the reading %.2f ms, writing it to "
                    "the file %.2f ms (medians); a web save's reading with the records kept, one command changed: "
                    "%.2f ms; load average %.1f\n",
                    saveOnly, bare, read, write, keptRead, LoadAverage());
        std::error_code ec;
        fs::remove_all(root, ec);
        curl_global_cleanup();
        return rc;
    }
    if (lockoutOnly) {
        RunLockout(root, seconds);
        std::error_code ec;
        fs::remove_all(root, ec);
        curl_global_cleanup();
        return 0;
    }
    for (long commands : {100L, 1000L}) {
        if (reportsOnly || commandPagesOnly)
            break;
        if (settingsOnly && commands != 1000)
            continue;
        fs::path home;
        if (!PrepareHome(root, commands, &home)) {
            std::fprintf(stderr, "cannot write the configuration for %ld commands\n", commands);
            rc = 1;
            break;
        }
        Daemon daemon;
        if (!daemon.Start(home, root / ("server-" + std::to_string(commands) + ".out"))) {
            rc = 1;
            break;
        }
        if (!settingsOnly)
            PrintPolls(commands, clients, seconds, RunClients(daemon.webPort, clients, seconds));
        if (commands == 1000)
            RunSettings(root, home, daemon);
        if (commands == 100) {
            std::printf("task manager held: not measured; its pass hook (SetPassHook) is a call inside the "
                        "server's own process and no client or control-port request can hold it\n");
            std::fflush(stdout);
            RunDownload(home, daemon);
            RunIdle(daemon);
        }
        daemon.Stop();
    }
    if (rc == 0 && !commandPagesOnly && !settingsOnly && !analysisOnly)
        RunReportPages(root);
    if (rc == 0 && !commandPagesOnly && !settingsOnly)
        RunHostsAnalysis(root);
    if (rc == 0 && !reportsOnly && !settingsOnly) {
        RunEdits(root, clients, seconds);
        RunJobsAndRules(root);
    }
    if (rc == 0 && !reportsOnly && !settingsOnly && !commandPagesOnly)
        RunLockout(root, seconds);
    std::printf("taken on a shared, loaded machine: load average %.1f\n", LoadAverage());
    std::error_code ec;
    fs::remove_all(root, ec);
    curl_global_cleanup();
    return rc;
}
