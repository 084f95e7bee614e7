// Long report jobs, each figure beside its baseline from the same run:
// - the owner lookup of a report of many real files on the worker pool
//   against the direct walk over the same files;
// - the report worker's export, and its JSON summary, of 20 stored reports
//   against the same loads with the exports, or with the summary writer
//   driven directly, run alone;
// - the report loader's download of a large report a server keeps, over TLS
//   on 127.0.0.1 from the daemon's own controller, agents and control server
//   (in a child process), against the file transfer of the same file alone
//   plus a Load of it alone, with the peak resident growth of each.
//
//     bench_report_work [files of the owner report (200000)] [work directory]
//                       [files of the downloaded report (1000000)]
//
// Run as root, the owner report's files get one of four owners in turn. The
// work directory is removed at the end unless it was given.
#include "BenchProcess.h"
#include "BenchReportShape.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportSummaryJson.h"
#include "SCA_DupReportWorker.h"
#include "SCA_DupSummaryFrame.h"
#include "SCA_NetTransport.h"
#include "SCA_Owner.h"
#include "SCA_PelimorCtrl.h"
#include "SCA_PelimorFact.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorServer.h"
#include "SCA_Report.h"
#include "SCA_Sync.h"
#include "SCA_TempDir.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Seconds;

constexpr int kWorkerReports = 20;
constexpr SCA_ULONG kWorkerFiles = 20000;
constexpr const char kAccount[] = "bench-account";
constexpr const char kPassword[] = "bench-password";

double Best(int n, const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < n; ++i) {
        auto t0 = Clock::now();
        run();
        best = std::min(best, Seconds(t0));
    }
    return best;
}

double Mb(unsigned long long bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// A report of files/2 sets of two empty files each, spread over 200
// directories under root.
void BuildTree(SCA_DupReport& report, const fs::path& root, SCA_ULONG files)
{
    static const uid_t owners[] = {0, 1, 2, 65534};
    for (SCA_ULONG i = 0; i < files / 2; ++i) {
        fs::path dir = root / ("d" + std::to_string(i % 200));
        if (i < 200)
            fs::create_directories(dir);
        SCA_DupSet* set = nullptr;
        report.AddSet(&set);
        set->SetFileSize(1000 + i % 7);
        for (int k = 0; k < 2; ++k) {
            std::string name = "f" + std::to_string(i) + (k ? "b" : "a");
            std::string path = (dir / name).string();
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
                ::close(fd);
            if (geteuid() == 0 && ::lchown(path.c_str(), owners[(2 * i + k) % 4], static_cast<gid_t>(-1)) != 0)
                std::perror("lchown");
            SCA_DupFile* f = nullptr;
            set->AddFile(SCA_NONE, &f);
            f->SetName(name.c_str());
            f->SetPathId(report.GetPathHash()->GetPathId(dir.c_str()));
            f->SetFileSize(set->GetFileSize());
            report.AddDupFiles();
            report.AddTotalFiles();
        }
        report.AddDupSets();
    }
}

void ResetOwners(SCA_DupReport& report)
{
    report.GetUserList()->ClearAll();
    report.SetShowUsers(0);
}

// The direct walk: every file on the calling thread.
void DirectWalk(SCA_DupReport& report)
{
    char path[SCA_PATH_SIZE];
    char name[SCA_NAME_SIZE];
    for (auto& s : *report.GetSetList())
        for (auto& f : *s.element->GetFileList()) {
            SCA_UserInfo* info = nullptr;
            if (report.GetPathHash()->BuildFullName(f.element->GetPathId(), f.element->GetName(), path, sizeof(path)) &&
                SCA_GetFileUser(path, name, sizeof(name)) && report.GetUserList()->AddUser(name, &info) && info) {
                f.element->SetUserId(info->GetUserId());
                info->AddFile(s.element->GetFileSize());
            }
        }
}

std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> Owners(SCA_DupReport& report)
{
    std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> out;
    for (auto& item : *report.GetUserList())
        out[item.element->GetUserName()] = {item.element->GetTotalFiles(), item.element->GetTotalSpace()};
    return out;
}

template <class W>
void Wait(W* w)
{
    while (w->GetProcessStatus() == SCA_STATUS_RUNNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// --- Owner lookup --------------------------------------------------------

void OwnerLookup(SPP_Config* config, SCA_DupConfigUser* user, const fs::path& work, SCA_ULONG files)
{
    SCA_DupReport report(config, user, nullptr);
    auto t0 = Clock::now();
    BuildTree(report, work / "tree", files);
    std::printf("owner report: %u files in %u sets, built in %.1f s (%s)\n", report.CalcCurrentDupFileCount(),
                report.GetDupSetCount(), Seconds(t0), geteuid() == 0 ? "4 owners" : "1 owner, not root");
    // Warm the page cache and the name cache once.
    DirectWalk(report);
    auto direct = Owners(report);
    double directTime = Best(3, [&] {
        ResetOwners(report);
        DirectWalk(report);
    });
    std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> pooled;
    SCA_ULONG workers = 0;
    double poolTime = Best(3, [&] {
        ResetOwners(report);
        SCA_DupReportLoader loader(config, user, nullptr, nullptr);
        loader.LoadUsers(&report);
        Wait(&loader);
        workers = loader.GetUserPoolWorkers();
        pooled = Owners(report);
    });
    double speedup = directTime / poolTime;
    std::printf("owner lookup  direct walk %9.1f ms  pool (%u workers) %9.1f ms  speed-up %5.2fx  target 3x  %s\n",
                directTime * 1e3, workers, poolTime * 1e3, speedup, speedup >= 3 ? "met" : "NOT MET");
    std::printf("per-user counts of the pool equal the direct walk's: %s (%zu owners)\n\n",
                pooled == direct ? "yes" : "NO", direct.size());
}

// --- Worker export and summary of 20 reports ----------------------------

// One worker line: the run's time, the part beyond its waits (the worker
// waits 100 ms on its stop event after each report), and that part against
// the same work run alone.
void PrintBeyondWaits(const char* what, double worker, double alone, int ok)
{
    double beyond = worker - kWorkerReports * 0.1;
    std::printf("worker %s of %d reports of %u files (JSON): %9.1f ms, %9.1f ms beyond the %d x 100 ms "
                "waits; alone %9.1f ms; ratio %5.3f  limit 1.2  %s%s\n",
                what, kWorkerReports, kWorkerFiles, worker * 1e3, beyond * 1e3, kWorkerReports, alone * 1e3,
                beyond / alone, beyond / alone <= 1.2 ? "met" : "NOT MET", ok ? "" : "  FAILED");
}

void WorkerReports(SPP_Config* config, SCA_DupConfigUser* user, const fs::path& work)
{
    SCA_DupReportManager manager(config, user, nullptr);
    manager.Init();
    SCA_List<SCA_DupReportInfo*> list;
    for (int i = 0; i < kWorkerReports; ++i) {
        // The jobs never open the listed files: the reports need none on disk.
        std::size_t nameBytes = 0;
        std::unique_ptr<SCA_DupReport> r(BuildBenchReport(kWorkerFiles, &nameBytes));
        r->SetLabel(("report " + std::to_string(i)).c_str());
        SCA_ULONG id = SCA_NONE;
        manager.AddReport(nullptr, r.get(), &id, nullptr);
        SCA_DupReportInfo* info = nullptr;
        manager.GetReportInfo(0, id, &info);
        list.AddItemToTail(info);
    }
    fs::path out = work / "out";
    fs::create_directories(out);

    double alone = Best(2, [&] {
        SCA_DupReport r(config, user, nullptr);
        for (auto& item : list) {
            manager.LoadReport(0, item.element->GetReportId(), &r, nullptr);
            r.Export((out / ("alone_" + std::to_string(item.element->GetReportId()) + ".json")).c_str(),
                     SPP_REPORT_JSON, 5, nullptr);
        }
    });
    int exported = 1;
    double worker = Best(2, [&] {
        SCA_DupReportWorker w(config, user, nullptr, &manager);
        w.ExportReports(&list, SPP_REPORT_JSON, out.c_str());
        Wait(&w);
        exported = exported && w.GetProcessStatus() == SCA_STATUS_COMPLETED;
    });
    PrintBeyondWaits("export", worker, alone, exported);

    // The summary over every chart: the writer in its calling order, each
    // report loaded in turn, against the worker's mode 4.
    const SCA_ULONG charts = 0xFFFFFFFFu;
    const SCA_ULONG days = 30;
    int ok = 1;
    double summaryAlone = Best(2, [&] {
        SCA_Event stop(1, 0);
        SCA_DupReportSummaryJson writer(config, user, nullptr, &stop);
        SCA_DupReport r(config, user, nullptr);
        int done = writer.Init((out / "alone_summary.json").c_str(), SCA_SUMMARY_TITLE, charts, days, &list);
        for (auto* it = list.GetHead(); done && it; it = it->next) {
            r.ClearAll();
            done = manager.LoadReport(0, it->element->GetReportId(), &r, nullptr) &&
                   writer.AddReport(&r, it->next ? 0 : 1);
        }
        ok = ok && done && writer.Close();
    });
    double summaryWorker = Best(2, [&] {
        SCA_DupReportWorker w(config, user, nullptr, &manager);
        w.SaveSummaryReport(&list, (out / "summary.json").c_str(), SPP_REPORT_JSON, charts, days);
        Wait(&w);
        ok = ok && w.GetProcessStatus() == SCA_STATUS_COMPLETED;
    });
    PrintBeyondWaits("summary", summaryWorker, summaryAlone, ok);
    std::printf("\n");
}

// --- Loader download -----------------------------------------------------

// What the server end tells once the report is in its store.
struct Served {
    SCA_USHORT port = 0;
    SCA_ULONG reportId = SCA_NONE;
    SCA_ULONG sets = 0;
    unsigned long long bytes = 0;
    double storeSeconds = 0;
};

// The server end in a child process of its own: the daemon's controller with
// its report store, its agents and the control server on a free port. Forked
// before this process runs any thread; it waits for a file count, stores a
// report of that many files, serves it, and ends when this process closes
// its end of the pipe.
class ServerEnd {
public:
    int Fork(const fs::path& home)
    {
        int down[2], up[2];
        if (::pipe(down) != 0)
            return 0;
        if (::pipe(up) != 0) {
            ::close(down[0]);
            ::close(down[1]);
            return 0;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(down[1]);
            ::close(up[0]);
            Serve(home, down[0], up[1]);
        }
        ::close(down[0]);
        ::close(up[1]);
        m_to = down[1];
        m_from = up[0];
        return m_pid > 0;
    }

    int Store(SCA_ULONG files, Served* served)
    {
        return ::write(m_to, &files, sizeof(files)) == sizeof(files) &&
               ::read(m_from, served, sizeof(*served)) == sizeof(*served) && served->port;
    }

    void Stop()
    {
        if (m_to >= 0)
            ::close(m_to);
        if (m_from >= 0)
            ::close(m_from);
        m_to = m_from = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    // The child never returns: it ends with _exit, leaving the controller to
    // the end of the process.
    [[noreturn]] static void Serve(const fs::path& home, int in, int out)
    {
        SCA_ULONG files = 0;
        if (::read(in, &files, sizeof(files)) != sizeof(files))
            ::_exit(0);
        Served served;
        fs::create_directories(home);
        setenv("PELMR_HOME", home.c_str(), 1);
        auto* ctrl = new SCA_PelimorCtrl();
        SCA_DupConfigUser* user = ctrl->GetUserConfig();
        SCA_ULONG error = 0;
        if (ctrl->GetConfig()->Init("pelmr", &error) && user->Init(ctrl->GetConfig(), nullptr) &&
            user->InitDefConfig(ctrl->GetConfig())) {
            user->SetReportsDirectory((home / "reports").c_str());
            user->SetEnableOsLogon(0);
            user->SetServerUserName(kAccount);
            user->SetServerPassword(kPassword);
        }
        SCA_DupReportManager* manager = ctrl->GetReportManager();
        auto t0 = Clock::now();
        if (manager->Init()) {
            std::size_t nameBytes = 0;
            std::unique_ptr<SCA_DupReport> report(BuildBenchReport(files, &nameBytes));
            if (report && manager->AddReport(nullptr, report.get(), &served.reportId, nullptr)) {
                served.sets = report->GetDupSetCount();
                char path[SCA_PATH_SIZE];
                struct stat st {};
                if (manager->BuildReportFileName(served.reportId, path, sizeof(path)) && ::stat(path, &st) == 0)
                    served.bytes = static_cast<unsigned long long>(st.st_size);
            }
        }
        served.storeSeconds = Seconds(t0);
        auto* factory =
            new SCA_PelimorFact(ctrl->GetConfig(), user, ctrl->GetParams(), ctrl->GetDebugLog(), ctrl->GetParts());
        auto* server = new SCA_PelimorServer(factory, 0, &error);
        factory->SetServer(server);
        if (served.bytes && server->GetStatus())
            served.port = server->GetPort();
        if (::write(out, &served, sizeof(served)) != sizeof(served))
            ::_exit(1);
        char byte = 0;
        while (::read(in, &byte, 1) > 0) {}
        ::_exit(0);
    }

    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
};

struct Figures {
    double seconds = 0;
    unsigned long long growth = 0; // peak resident growth, bytes
    int ok = 0;
};

// Starts after the step's setup and stops when the step ends: its seconds and
// the peak resident growth over the resident size at the start.
class Meter {
public:
    void Start()
    {
        m_before = bench::Rss();
        bench::ResetPeak();
        m_t0 = Clock::now();
    }
    void Stop()
    {
        m_figures.seconds = Seconds(m_t0);
        unsigned long long peak = bench::PeakRss();
        m_figures.growth = peak > m_before ? peak - m_before : 0;
    }
    Figures Get() const { return m_figures; }

private:
    unsigned long long m_before = 0;
    Clock::time_point m_t0;
    Figures m_figures;
};

// Runs one step in a child process of its own, so that neither the other
// steps nor the memory the allocator keeps colour its figures. The step
// returns 1 when it did what it should.
Figures InChild(const std::function<int(Meter&)>& step)
{
    int fds[2];
    Figures f;
    if (::pipe(fds) != 0)
        return f;
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Meter meter;
        int ok = step(meter);
        Figures out = meter.Get();
        out.ok = ok;
        ssize_t n = ::write(fds[1], &out, sizeof(out));
        ::_exit(n == sizeof(out) ? 0 : 1);
    }
    ::close(fds[1]);
    if (pid < 0 || ::read(fds[0], &f, sizeof(f)) != sizeof(f))
        f = Figures{};
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return f;
}

std::unique_ptr<SCA_PelimorInterface> LoggedIn(SCA_USHORT port)
{
    auto client = std::make_unique<SCA_PelimorInterface>();
    SCA_ULONG error = 0, status = 0, id = 0, permissions = 0;
    if (!client->Connect("127.0.0.1", port, 5000, &error) ||
        !client->Login(kAccount, kPassword, &status, &id, &permissions) || status != 1)
        return nullptr;
    return client;
}

// The fastest run's seconds, the largest peak growth, and ok only when every
// run was.
void Keep(Figures* best, const Figures& run, int first)
{
    if (first) {
        *best = run;
        return;
    }
    best->seconds = std::min(best->seconds, run.seconds);
    best->growth = std::max(best->growth, run.growth);
    best->ok = best->ok && run.ok;
}

void LoaderDownload(SPP_Config* config, SCA_DupConfigUser* user, ServerEnd* server, SCA_ULONG files)
{
    Served served;
    if (!server->Store(files, &served)) {
        std::printf("loader download: the server end did not store and serve a report of %u files\n", files);
        return;
    }
    std::printf("server report: %u files in %u sets, %.1f MB, stored in %.1f s; the daemon's controller, agents "
                "and control server in a child process\n",
                files, served.sets, Mb(served.bytes), served.storeSeconds);
    // The loader's temporary files go to the private directory; the transfer
    // alone writes there as well. Made here, so that every child shares it.
    std::string copy = SCA_GetTempDirPath() + "/bench_transfer.bkr";
    const int rounds = 3;
    Figures loader, transfer, load;
    for (int i = 0; i < rounds; ++i) {
        Keep(&loader, InChild([&](Meter& meter) -> int {
            auto client = LoggedIn(served.port);
            if (!client)
                return 0;
            SCA_DupReport got(config, user, nullptr);
            SCA_DupReportLoader l(config, user, nullptr, client.get());
            meter.Start();
            int started = l.DownloadReport(served.reportId, &got);
            Wait(&l);
            meter.Stop();
            return started && l.GetProcessStatus() == SCA_STATUS_COMPLETED && got.GetDupSetCount() == served.sets;
        }),
             i == 0);
        Keep(&transfer, InChild([&](Meter& meter) -> int {
            auto client = LoggedIn(served.port);
            char serverName[SCA_PATH_SIZE];
            // The server sends only the files it named on this connection.
            if (!client || !client->GetReportFileName(served.reportId, serverName))
                return 0;
            SCA_ULONG error = 0;
            meter.Start();
            int ok = client->GetNetTransport()->DownloadFile(serverName, copy.c_str(), 1, &error, nullptr);
            meter.Stop();
            return ok;
        }),
             i == 0);
        Keep(&load, InChild([&](Meter& meter) -> int {
            SCA_DupReport loaded(config, user, nullptr);
            SCA_ULONG error = 0;
            meter.Start();
            int ok = loaded.Load(copy.c_str(), nullptr, 1, &error);
            meter.Stop();
            return ok && loaded.GetDupSetCount() == served.sets;
        }),
             i == 0);
        ::unlink(copy.c_str());
    }
    int ok = loader.ok && transfer.ok && load.ok;
    double alone = transfer.seconds + load.seconds;
    double ratio = loader.seconds / alone;
    std::printf("loader download over TLS on 127.0.0.1 (best of %d): %8.3f s; transfer alone %8.3f s + load alone "
                "%8.3f s = %8.3f s; ratio %5.3f  limit 1.2  %s%s\n",
                rounds, loader.seconds, transfer.seconds, load.seconds, alone, ratio, ratio <= 1.2 ? "met" : "NOT MET",
                ok ? "" : "  FAILED");
    std::printf("peak resident growth: loader %.1f MB, one load alone %.1f MB (transfer alone %.1f MB); "
                "%.2f loaded reports, target about 1\n",
                Mb(loader.growth), Mb(load.growth), Mb(transfer.growth),
                load.growth ? static_cast<double>(loader.growth) / static_cast<double>(load.growth) : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    SCA_ULONG files = argc > 1 ? static_cast<SCA_ULONG>(std::strtoul(argv[1], nullptr, 10)) : 200000;
    fs::path work =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("bench_report_work." + std::to_string(getpid()));
    SCA_ULONG served = argc > 3 ? static_cast<SCA_ULONG>(std::strtoul(argv[3], nullptr, 10)) : 1000000;
    // As pelmrs and pelimor start: the platform library and its heap policy,
    // before the server end is forked and before any thread.
    if (!SCA_InitSystem(SCA_NONE)) {
        std::fprintf(stderr, "cannot initialise the platform library\n");
        return 1;
    }
    fs::create_directories(work);
    setenv("PELMR_HOME", (work / "home").c_str(), 1);
    fs::create_directories(work / "home");
    ::signal(SIGPIPE, SIG_IGN);
    ServerEnd server;
    if (!server.Fork(work / "server")) {
        std::fprintf(stderr, "cannot start the server end\n");
        return 1;
    }
    SPP_Config config(SPP_PRODUCT_SERVER);
    SCA_ULONG err = 0;
    if (!config.Init("pelmr", &err)) {
        std::fprintf(stderr, "cannot init the product configuration\n");
        server.Stop();
        return 1;
    }
    SCA_DupConfigUser user(&config, nullptr);
    user.Init(&config, nullptr);
    user.SetReportsDirectory((work / "reports").c_str());

    std::printf("load average %s on %u cores (the machine may be shared)\n\n", bench::LoadAverage().c_str(),
                std::thread::hardware_concurrency());
    OwnerLookup(&config, &user, work, files);
    WorkerReports(&config, &user, work);
    LoaderDownload(&config, &user, &server, served);
    server.Stop();
    std::printf("\nload average after the run %s\n", bench::LoadAverage().c_str());

    std::error_code ec;
    if (argc <= 2)
        fs::remove_all(work, ec);
    return 0;
}
