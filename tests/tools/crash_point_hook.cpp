// A library preloaded into the real server by the crash-point walk: it counts
// the calls that change files (write, rename, link, unlink, fsync) on paths
// under the prefixes of PELMR_CRASH_PATHS (':' between them), once the file
// PELMR_CRASH_ARM exists, and appends "count call path" for each to
// PELMR_CRASH_LOG. When PELMR_CRASH_AT is N, the N-th counted call raises
// SIGKILL before it is made: the server dies at that point as a power cut
// would leave it. With PELMR_CRASH_AFTER set the N-th call is made and the
// next call of any of these (counted or not) raises SIGKILL: a server that
// finished a rename dies before it says so.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> g_count{0};
std::atomic<bool> g_killNext{false};
thread_local int t_inside = 0;

template <class F>
F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool UnderPrefix(const char* path)
{
    const char* prefixes = std::getenv("PELMR_CRASH_PATHS");
    if (!prefixes || !path || path[0] != '/')
        return false;
    for (const char* p = prefixes; *p;) {
        const char* end = std::strchr(p, ':');
        std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (n > 0 && std::strncmp(path, p, n) == 0 && (path[n] == '/' || path[n] == '\0'))
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

bool Armed()
{
    const char* arm = std::getenv("PELMR_CRASH_ARM");
    struct stat st;
    return arm && syscall(SYS_newfstatat, AT_FDCWD, arm, &st, 0) == 0;
}

// The path an fd is open on ("" when unknown).
void FdPath(int fd, char* out, std::size_t size)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, out, size - 1);
    out[n > 0 ? n : 0] = '\0';
}

// The absolute form of a path given relative to a directory fd.
void AtPath(int dirFd, const char* name, char* out, std::size_t size)
{
    if (!name) {
        out[0] = '\0';
        return;
    }
    if (name[0] == '/' || dirFd == AT_FDCWD) {
        if (name[0] == '/' || !getcwd(out, size))
            std::snprintf(out, size, "%s", name);
        else {
            std::size_t used = std::strlen(out);
            std::snprintf(out + used, size - used, "/%s", name);
        }
        return;
    }
    FdPath(dirFd, out, size);
    std::size_t used = std::strlen(out);
    std::snprintf(out + used, size - used, "/%s", name);
}

// Counts one call on path; kills the process when it is the chosen one.
void Point(const char* call, const char* path)
{
    if (g_killNext)
        syscall(SYS_kill, getpid(), SIGKILL);
    if (t_inside || !UnderPrefix(path) || !Armed())
        return;
    ++t_inside;
    long n = ++g_count;
    if (const char* log = std::getenv("PELMR_CRASH_LOG")) {
        char line[PATH_MAX + 64];
        int len = std::snprintf(line, sizeof(line), "%ld %s %s\n", n, call, path);
        int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        if (fd >= 0) {
            syscall(SYS_write, fd, line, static_cast<std::size_t>(len));
            syscall(SYS_close, fd);
        }
    }
    const char* at = std::getenv("PELMR_CRASH_AT");
    if (at && std::atol(at) == n) {
        if (std::getenv("PELMR_CRASH_AFTER"))
            g_killNext = true;
        else
            syscall(SYS_kill, getpid(), SIGKILL);
    }
    --t_inside;
}

void FdPoint(const char* call, int fd)
{
    if (t_inside)
        return;
    char path[PATH_MAX];
    FdPath(fd, path, sizeof(path));
    Point(call, path);
}

void AtPoint(const char* call, int dirFd, const char* name)
{
    if (t_inside)
        return;
    char path[PATH_MAX];
    AtPath(dirFd, name, path, sizeof(path));
    Point(call, path);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n)
{
    FdPoint("write", fd);
    static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off)
{
    FdPoint("write", fd);
    static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return real(fd, buf, n, off);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t off)
{
    FdPoint("write", fd);
    static auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return real(fd, buf, n, off);
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    FdPoint("write", fd);
    static auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return real(fd, iov, count);
}

int fsync(int fd)
{
    FdPoint("fsync", fd);
    static auto real = Next<int (*)(int)>("fsync");
    return real(fd);
}

int fdatasync(int fd)
{
    FdPoint("fsync", fd);
    static auto real = Next<int (*)(int)>("fdatasync");
    return real(fd);
}

int rename(const char* from, const char* to)
{
    AtPoint("rename", AT_FDCWD, to);
    static auto real = Next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    AtPoint("rename", toDir, to);
    static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    AtPoint("rename", toDir, to);
    static auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to)
{
    AtPoint("link", AT_FDCWD, to);
    static auto real = Next<int (*)(const char*, const char*)>("link");
    return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    AtPoint("link", toDir, to);
    static auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return real(fromDir, from, toDir, to, flags);
}

int unlink(const char* path)
{
    AtPoint("unlink", AT_FDCWD, path);
    static auto real = Next<int (*)(const char*)>("unlink");
    return real(path);
}

int unlinkat(int dirFd, const char* path, int flags)
{
    AtPoint("unlink", dirFd, path);
    static auto real = Next<int (*)(int, const char*, int)>("unlinkat");
    return real(dirFd, path, flags);
}

} // extern "C"
