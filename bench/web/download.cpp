// A 1 GiB report file downloaded through "reports/<name>" with a session:
// MB/s and the server's resident memory growth.
#include "WebBench.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace web_bench {

namespace {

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

} // namespace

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

} // namespace web_bench
