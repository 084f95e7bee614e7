/*
 * Links, moves and deletes files, with failures carried as errno values until SetError stores them
 * and turns them into the 0 or 1 result. Symbolic links and copies are first built under a
 * TempName beside their destination, because rename works only within one file system.
 * SCA_MoveFileEx tries a rename first and turns to CopyAcross only on EXDEV with copying allowed.
 * Flushing the directory comes after the new name is in place, so a failure there is reported as a
 * warning and the move still counts as done.
 */
#include "SCA_FileActions.h"

#include "SCA_Report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copy pieces: large enough to stream, small enough to keep per call.
constexpr std::size_t kCopyBlock = 512 * 1024;

// Success also writes to *error, setting it to 0, so no earlier code is left in it.
int SetError(SCA_ULONG* error, int code)
{
    if (error)
        *error = static_cast<SCA_ULONG>(code);
    return code == 0 ? 1 : 0;
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives "." so that the result can always be
// opened as a directory.
std::string DirName(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name for a temporary object beside target: hidden, with a random part.
std::string TempName(const std::string& target)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char rnd[8];
    if (getrandom(rnd, sizeof(rnd), 0) != static_cast<ssize_t>(sizeof(rnd))) {
        // Without random bytes, the process id and a counter are mixed, so that repeated calls and
        // other processes get different names. A clash is still possible, and callers try again on
        // EEXIST.
        static unsigned counter = 0;
        unsigned long v = static_cast<unsigned long>(getpid()) * 2654435761u + ++counter;
        for (unsigned char& c : rnd) {
            c = static_cast<unsigned char>(v);
            v = v * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string name = DirName(target) + "/." + BaseName(target) + ".";
    // The terminator is left out of the 62 usable characters, so byte 65 gives index 3, "d". A
    // target "/a/b.txt" becomes "/a/.b.txt." plus eight such characters.
    for (unsigned char c : rnd)
        name += kChars[c % (sizeof(kChars) - 1)];
    return name;
}

// Renames without replacing; where the file system has no such rename, a
// hard link (which fails on an existing name) and an unlink do the same.
int RenameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    int err = errno;
    // Only these codes mean that this kind of rename is unavailable. Others, such as EEXIST or
    // EXDEV, are real answers and go to the caller.
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP)
        return err;
    struct stat st;
    if (lstat(from, &st) != 0)
        return errno;
    // Directories cannot be hard linked, so the rename's own error is returned.
    if (S_ISDIR(st.st_mode))
        return err;
    if (link(from, to) != 0)
        return errno;
    if (unlink(from) != 0) {
        // Saved before the new name is removed again, since that unlink may change errno.
        err = errno;
        unlink(to);
        return err;
    }
    return 0;
}

int SyncDir(const std::string& dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is read before close can change it.
    int rc = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return rc == EINVAL ? 0 : rc; // some file systems cannot flush a directory
}

int WriteAll(int fd, const unsigned char* data, std::size_t len)
{
    // write may accept only part of the data. If 200000 of 524288 bytes go out, the loop continues
    // with the remaining 324288.
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Owns one descriptor and closes it on every return path; -1 means none. Copying is deleted
// because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
};

// Copies a regular file into a new temporary file beside "to" and puts it in
// place; the source stays. Returns 0 or an errno value; on failure nothing
// new is left behind.
int CopyAcross(const char* from, const char* to, SCA_ULONG flags, struct stat* srcStat)
{
    // O_NOFOLLOW makes a symbolic link fail here, and O_NONBLOCK keeps the open from waiting on a
    // FIFO before the type is checked.
    Fd src(open(from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (src.fd < 0)
        return errno;
    struct stat st;
    if (fstat(src.fd, &st) != 0)
        return errno;
    // The caller sees the same error as for a move without copying.
    if (!S_ISREG(st.st_mode))
        return EXDEV;

    std::string target = to;
    // This early look only saves a useless copy. A target may still appear while copying, so
    // RenameNoReplace decides at the end.
    if (!(flags & SCA_MOVEFILE_REPLACE_EXISTING)) {
        struct stat tst;
        if (lstat(to, &tst) == 0)
            return EEXIST; // before copying anything
    }

    std::string temp;
    Fd dst;
    for (int attempt = 0; attempt < 100 && dst.fd < 0; ++attempt) {
        temp = TempName(target);
        // O_EXCL ensures that the file is new, and mode 0600 keeps the contents from other users
        // until the source's mode is set.
        dst.fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (dst.fd < 0 && errno != EEXIST)
            return errno;
    }
    if (dst.fd < 0)
        return EEXIST;

    // An errno passed as the argument is read before unlink runs, so the first error is the one
    // returned.
    auto fail = [&](int code) {
        unlink(temp.c_str());
        return code;
    };

    std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[kCopyBlock]);
    if (!buf)
        return fail(ENOMEM);
    posix_fadvise(src.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    SCA_UINT64 copied = 0;
    for (;;) {
        ssize_t n = read(src.fd, buf.get(), kCopyBlock);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            break;
        int rc = WriteAll(dst.fd, buf.get(), static_cast<std::size_t>(n));
        if (rc != 0)
            return fail(rc);
        copied += static_cast<SCA_UINT64>(n);
    }

    // The copy must be the whole file as it was when opened, and on disk.
    struct stat after;
    if (fstat(src.fd, &after) != 0)
        return fail(errno);
    // A source of 1000000 bytes arrives as 524288 and 475712, for example, and the sum must match.
    // Bytes appended while reading make copied larger, and a rewrite of equal length shows in the
    // modification time.
    if (copied != static_cast<SCA_UINT64>(st.st_size) || after.st_size != st.st_size ||
        after.st_mtim.tv_sec != st.st_mtim.tv_sec || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        return fail(EBUSY);
    struct stat written;
    if (fstat(dst.fd, &written) != 0)
        return fail(errno);
    if (written.st_size != st.st_size)
        return fail(EIO);

    // The owner goes before the mode because changing the owner can clear the set-user-ID and
    // set-group-ID bits. Without permission to change it, the copy keeps the owner it was created
    // with.
    if (fchown(dst.fd, st.st_uid, st.st_gid) != 0 && errno != EPERM)
        return fail(errno);
    if (fchmod(dst.fd, st.st_mode & 07777) != 0)
        return fail(errno);
    // Set after the last write, which would otherwise move the modification time. The fsync below
    // then covers contents and attributes together.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(dst.fd, times) != 0)
        return fail(errno);
    if (fsync(dst.fd) != 0)
        return fail(errno);
    // Taken out of Fd first, so that its destructor does not close the number again. The close is
    // done by hand because it can report a late write error.
    int fd = dst.fd;
    dst.fd = -1;
    if (close(fd) != 0)
        return fail(errno);

    if (flags & SCA_MOVEFILE_REPLACE_EXISTING) {
        if (rename(temp.c_str(), to) != 0)
            return fail(errno);
    } else {
        int rc = RenameNoReplace(temp.c_str(), to);
        if (rc != 0)
            return fail(rc);
    }
    int rc = SyncDir(DirName(target));
    if (rc != 0)
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_MoveFileEx: Cannot flush directory of %s - %s", to, std::strerror(rc));
    *srcStat = st;
    return 0;
}

int SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

int SCA_CreateLink(const char* original, const char* at, SCA_ULONG* error)
{
    if (!original || !*original || !at || !*at)
        return SetError(error, EINVAL);
    struct stat orig;
    if (stat(original, &orig) != 0)
        return SetError(error, errno);
    if (!S_ISREG(orig.st_mode))
        return SetError(error, EINVAL);
    struct stat cur;
    // lstat looks at the name itself, so an existing symbolic link to the original passes and is
    // replaced.
    if (lstat(at, &cur) == 0 && SameFile(orig, cur))
        return SetError(error, EINVAL); // the original would replace itself by a link

    std::string target = original;
    // A relative link is resolved from the link's own directory, not from the current one. With
    // "/srv" current, "data/x" becomes "/srv/data/x".
    if (target[0] != '/') {
        char cwd[SCA_PATH_SIZE];
        if (!getcwd(cwd, sizeof(cwd)))
            return SetError(error, errno);
        target = std::string(cwd) + "/" + target;
    }

    std::string temp;
    int made = 0;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
        temp = TempName(at);
        if (symlink(target.c_str(), temp.c_str()) == 0)
            made = 1;
        else if (errno != EEXIST)
            return SetError(error, errno);
    }
    if (!made)
        return SetError(error, EEXIST);
    if (rename(temp.c_str(), at) != 0) {
        // Kept before the cleanup unlink can overwrite errno.
        int err = errno;
        unlink(temp.c_str());
        return SetError(error, err);
    }
    return SetError(error, 0);
}

int SCA_CreateHardLink(const char* original, const char* at, SCA_ULONG* error)
{
    if (!original || !*original || !at || !*at)
        return SetError(error, EINVAL);
    struct stat orig;
    if (lstat(original, &orig) != 0)
        return SetError(error, errno);
    if (!S_ISREG(orig.st_mode))
        return SetError(error, S_ISDIR(orig.st_mode) ? EISDIR : EINVAL);
    if (link(original, at) != 0)
        return SetError(error, errno);
    return SetError(error, 0);
}

int SCA_MoveFileEx(const char* from, const char* to, SCA_ULONG flags, SCA_ULONG* error)
{
    constexpr SCA_ULONG known = SCA_MOVEFILE_REPLACE_EXISTING | SCA_MOVEFILE_COPY_ALLOWED | SCA_MOVEFILE_WRITE_THROUGH;
    // Bits outside the three known flags are refused before the disk is touched.
    if (!from || !*from || !to || !*to || (flags & ~known))
        return SetError(error, EINVAL);

    struct stat src;
    if (lstat(from, &src) != 0)
        return SetError(error, errno);

    int rc;
    if (flags & SCA_MOVEFILE_REPLACE_EXISTING) {
        struct stat dst;
        int targetExists = lstat(to, &dst) == 0;
        rc = rename(from, to) == 0 ? 0 : errno;
        // Two names of one file: rename succeeds and changes nothing; the
        // move is done when the source name is gone.
        if (rc == 0 && targetExists && SameFile(src, dst)) {
            struct stat still;
            if (lstat(from, &still) == 0 && SameFile(src, still) && unlink(from) != 0)
                rc = errno;
        }
    } else {
        rc = RenameNoReplace(from, to);
    }

    if (rc == EXDEV && (flags & SCA_MOVEFILE_COPY_ALLOWED)) {
        struct stat copied {};
        rc = CopyAcross(from, to, flags, &copied);
        if (rc == 0) {
            // The source goes only now that the copy is complete. When it
            // cannot go, a new target is taken back so that nothing has
            // changed; a replaced target cannot come back, so then the copy
            // stays beside the kept source.
            struct stat now;
            if (lstat(from, &now) != 0)
                rc = errno;
            else if (!SameFile(now, copied))
                rc = EBUSY;
            else if (unlink(from) != 0)
                rc = errno;
            if (rc != 0 && !(flags & SCA_MOVEFILE_REPLACE_EXISTING))
                unlink(to);
        }
        // Returns without the flush below, because CopyAcross has already flushed the target
        // directory.
        return SetError(error, rc);
    }
    if (rc == 0 && (flags & SCA_MOVEFILE_WRITE_THROUGH)) {
        int syncRc = SyncDir(DirName(to));
        if (syncRc != 0)
            SCA_REPORT(SCA_LEVEL_WARNING, "SCA_MoveFileEx: Cannot flush directory of %s - %s", to,
                       std::strerror(syncRc));
    }
    return SetError(error, rc);
}

int SCA_DeleteFileEx(const char* path, SCA_ULONG flags, SCA_ULONG* error)
{
    if (!path || !*path)
        return SetError(error, EINVAL);
    if (unlink(path) == 0)
        return SetError(error, 0);
    int err = errno;
    // Systems may answer EPERM when asked to unlink a directory. The lstat tells that case from a
    // real lack of permission and gives callers EISDIR.
    if (err == EPERM) {
        struct stat st;
        if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
            err = EISDIR;
    }
    if (flags & SCA_DELETEFILE_REPORT_ERRORS)
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DeleteFileEx: Cannot delete %s - %s", path, std::strerror(err));
    return SetError(error, err);
}
