/*
 * Makes temporary files, either in a private directory of the process or beside a file to be
 * replaced, and sweeps up those that killed runs left. A replacing save calls
 * SCA_CreateTempBeside, writes the file and then calls SCA_CommitTempFile; both names lie in one
 * directory, so the rename stays within one file system. The private directory is made on first
 * use, and its path is shared in g_dir under g_lock. The sweep picks candidates by name, type,
 * owner and age, then drops those found open through /proc.
 */
#include "SCA_TempDir.h"

#include "SCA_Path.h"
#include "SCA_Report.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::mutex g_lock;
std::string g_dir;
// Keeps the exit handler to one registration even when the directory is made anew; the handler
// reads g_dir when it runs, so it acts on the latest path.
bool g_atExit = false;

// rmdir refuses a directory that still has entries, so files left inside survive the exit.
void removeIfEmpty()
{
    std::lock_guard<std::mutex> lk(g_lock);
    if (!g_dir.empty())
        ::rmdir(g_dir.c_str());
}

// Our own directory: a directory owned by us that nobody else may enter.
bool isPrivate(const std::string& dir)
{
    // lstat, not stat: a symbolic link at this path then fails S_ISDIR instead of being judged by
    // what it points to. Mode 0700 & 077 is 0 and passes; 0750 & 077 is 050 and does not.
    struct stat st;
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

std::string SCA_GetTempDirPath()
{
    std::lock_guard<std::mutex> lk(g_lock);
    // Checked on every call, because the directory can vanish or change mode while the process
    // runs; then a new one is made below.
    if (!g_dir.empty() && isPrivate(g_dir))
        return g_dir;
    const char* base = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, since its meaning would shift with the working directory.
    if (!base || base[0] != '/' || !SCA_IsDirectory(base))
        base = "/tmp";
    // mkdtemp writes the chosen characters over the X's, so it needs a writable buffer, and tmpl
    // holds the real path afterwards.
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
    // The terminating zero needs a byte too: a 20-byte buffer takes a path of at most 19.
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
    // The six X's must stand directly before the suffix, whose length is passed along: prefix "a"
    // and suffix ".txt" give "aXXXXXX.txt" and 4.
    int fd = ::mkostemps(name.data(), suffix ? static_cast<int>(std::strlen(suffix)) : 0, O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = static_cast<SCA_ULONG>(errno);
        return 0;
    }
    ::close(fd);
    // The file exists by now, so it is removed again when its path cannot be handed over; the
    // caller would have no name to delete it by.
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
    // "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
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
        // The data goes to disk before the rename, or a crash could leave the target's name on a
        // file with missing content. The file was created with mode 0600, so without fchmod the
        // target would be closed to other users.
        if (::fsync(fd) != 0 || ::fchmod(fd, 0644) != 0)
            err = errno;
        ::close(fd);
    }
    // rename swaps the name in one step: someone opening target gets the old document or the new
    // one, not a mixture.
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
    // The target is already replaced here, so trouble with flushing the directory does not turn
    // the result into a failure.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 1;
}

namespace {

// A file younger than this may belong to a save that has only just made it.
constexpr time_t kLeftoverAgeSeconds = 60;

bool EndsWithRandomPart(std::string_view name, std::size_t length)
{
    if (name.size() < length)
        return false;
    // The cast matters: isalnum is undefined for negative values, which bytes above 0x7F have
    // where char is signed.
    for (char c : name.substr(name.size() - length))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool HasPrefixAndRandomPart(std::string_view name, std::string_view prefix)
{
    return name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix && EndsWithRandomPart(name, 6);
}

// The names the program's temporary files take (see the writers).
bool IsTempFileName(std::string_view name)
{
    constexpr std::string_view kStore = ".tmp"; // "<target>.tmpXXXXXX"
    // At least one character must precede ".tmp": "a.tmpAb12Cd" has 11 characters and matches,
    // ".tmpAb12Cd" has 10 and does not.
    if (name.size() > kStore.size() + 6 && EndsWithRandomPart(name, 6) &&
        name.substr(name.size() - 6 - kStore.size(), kStore.size()) == kStore)
        return true;
    constexpr std::string_view kExport = ".pelmr-export-";
    if (name.size() > kExport.size() + 4 && name.substr(0, kExport.size()) == kExport &&
        name.substr(name.size() - 4) == ".tmp")
        return true;
    return HasPrefixAndRandomPart(name, ".pelmr-summary-") || HasPrefixAndRandomPart(name, ".pelimor_archive_") ||
           HasPrefixAndRandomPart(name, ".xml-");
}

// Every file some process this one can see holds open, as device and inode.
std::set<std::pair<dev_t, ino_t>> OpenFiles()
{
    // Device and inode identify a file whatever path it was opened by, so the caller can compare
    // without names.
    std::set<std::pair<dev_t, ino_t>> open;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return open;
    while (dirent* p = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(p->d_name[0])))
            continue;
        std::string fdDir = std::string("/proc/") + p->d_name + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (!fds)
            continue;
        while (dirent* f = ::readdir(fds)) {
            struct stat st;
            // stat follows the entry to the open file itself; lstat would describe only the link
            // in /proc.
            if (f->d_name[0] != '.' && ::stat((fdDir + "/" + f->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                open.emplace(st.st_dev, st.st_ino);
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return open;
}

} // namespace

int SCA_RemoveLeftoverTempFiles(const char* dir)
{
    if (!dir || !*dir)
        return 0;
    DIR* d = ::opendir(dir);
    if (!d)
        return 0;
    // The checks and the unlink work relative to this descriptor, so they stay with the directory
    // being read even if its path is renamed. It belongs to d and is closed with it.
    int fd = ::dirfd(d);
    std::vector<std::string> candidates;
    const time_t now = ::time(nullptr);
    while (dirent* e = ::readdir(d)) {
        struct stat st;
        // A file changed 59 seconds ago is kept, one of 60 seconds qualifies. A time stamp in the
        // future gives a negative age and is kept as well.
        if (!IsTempFileName(e->d_name) || ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || now - st.st_mtime < kLeftoverAgeSeconds)
            continue;
        candidates.emplace_back(e->d_name);
    }
    int removed = 0;
    // Scanning every process is costly, so it is done once for the whole list and not at all when
    // nothing qualified.
    if (!candidates.empty()) {
        const std::set<std::pair<dev_t, ino_t>> open = OpenFiles();
        for (const std::string& name : candidates) {
            struct stat st;
            // Looked up again, because the name may have gone or been given to another file since
            // the first pass.
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
                open.count({st.st_dev, st.st_ino}))
                continue;
            if (::unlinkat(fd, name.c_str(), 0) == 0) {
                ++removed;
                SCA_REPORT(SCA_LEVEL_WARNING,
                           "SCA_RemoveLeftoverTempFiles: removed %s/%s, left by a save that was killed", dir,
                           name.c_str());
            }
        }
    }
    ::closedir(d);
    return removed;
}
