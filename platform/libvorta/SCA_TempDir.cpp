#include "SCA_TempDir.h"

#include "SCA_Path.h"
#include "SCA_Report.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_lock;
std::string g_dir;
bool g_atExit = false;

void removeIfEmpty()
{
    std::lock_guard<std::mutex> lk(g_lock);
    if (!g_dir.empty())
        ::rmdir(g_dir.c_str());
}

// Our own directory: a directory owned by us that nobody else may enter.
bool isPrivate(const std::string& dir)
{
    struct stat st;
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

std::string SCA_GetTempDirPath()
{
    std::lock_guard<std::mutex> lk(g_lock);
    if (!g_dir.empty() && isPrivate(g_dir))
        return g_dir;
    const char* base = std::getenv("TMPDIR");
    if (!base || base[0] != '/' || !SCA_IsDirectory(base))
        base = "/tmp";
    std::string tmpl = SCA_JoinPath(base, "pelmr-XXXXXX");
    if (!::mkdtemp(tmpl.data())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_GetTempDir: Cannot create temporary directory in %s - %s", base,
                   std::strerror(errno));
        return std::string();
    }
    g_dir = tmpl;
    if (!g_atExit) {
        g_atExit = true;
        std::atexit(removeIfEmpty);
    }
    return g_dir;
}

int SCA_GetTempDir(char* buffer, SCA_ULONG size, int)
{
    if (!buffer || size == 0)
        return 0;
    std::string dir = SCA_GetTempDirPath();
    if (dir.empty() || dir.size() >= size) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return 1;
}

int SCA_CreateTempFile(const char* dir, const char* prefix, char* path, SCA_ULONG size, SCA_ULONG* error,
                       const char* suffix)
{
    std::string d = (dir && *dir) ? std::string(dir) : SCA_GetTempDirPath();
    if (d.empty()) {
        if (error)
            *error = ENOENT;
        return 0;
    }
    std::string name = SCA_JoinPath(d, std::string(prefix ? prefix : "") + "XXXXXX" + (suffix ? suffix : ""));
    int fd = ::mkostemps(name.data(), suffix ? static_cast<int>(std::strlen(suffix)) : 0, O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = static_cast<SCA_ULONG>(errno);
        return 0;
    }
    ::close(fd);
    if (!path || name.size() >= size) {
        ::unlink(name.c_str());
        if (path && size)
            path[0] = '\0';
        if (error)
            *error = ENAMETOOLONG;
        return 0;
    }
    std::memcpy(path, name.c_str(), name.size() + 1);
    return 1;
}

namespace {

std::string DirectoryPart(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

int SCA_CreateTempBeside(const char* target, const char* prefix, std::string* tempPath, SCA_ULONG* error)
{
    if (!target || !*target || !tempPath) {
        if (error)
            *error = EINVAL;
        return 0;
    }
    std::string dir = DirectoryPart(target);
    char buffer[SCA_PATH_SIZE];
    if (!SCA_CreateTempFile(dir.c_str(), prefix, buffer, sizeof(buffer), error))
        return 0;
    *tempPath = buffer;
    return 1;
}

int SCA_CommitTempFile(const std::string& tempPath, const char* target, SCA_ULONG* error)
{
    int err = 0;
    int fd = ::open(tempPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
    } else {
        if (::fsync(fd) != 0 || ::fchmod(fd, 0644) != 0)
            err = errno;
        ::close(fd);
    }
    if (!err && ::rename(tempPath.c_str(), target) != 0)
        err = errno;
    if (err) {
        ::unlink(tempPath.c_str());
        if (error)
            *error = static_cast<SCA_ULONG>(err);
        return 0;
    }
    // The rename is durable only once the directory is on disk too.
    std::string dir = DirectoryPart(target);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 1;
}
