/*
 * Turns one stat result into an SCA_FileInformation, and opens regular files for reading.
 * SCA_GetFileInformation asks statx and goes to statFallback only when the kernel lacks that call;
 * both paths fill the same record and take the attribute bits from SCA_MakeFileAttributes, so a
 * field added to one must be added to the other. *err is written only on failure, so callers test
 * the return value first. SCA_OpenRegularFile stands apart: it reports through errno and hands the
 * caller a descriptor to close.
 */
#include "SCA_FileInformation.h"

#include "SCA_AbsTime.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Trailing slashes are skipped but stay in the result: "/a/.b//" gives ".b//", so the caller must
// accept '/' as an end as well as the zero. "/" gives an empty string.
const char* lastComponent(const char* name)
{
    std::size_t len = std::strlen(name);
    while (len > 1 && name[len - 1] == '/')
        --len;
    std::size_t start = len;
    while (start > 0 && name[start - 1] != '/')
        --start;
    // Point at the component; the caller looks only at its first bytes.
    return name + start;
}

int fail(SCA_ULONG* err, int code)
{
    if (err)
        *err = static_cast<SCA_ULONG>(code);
    return 0;
}

// For kernels without statx: no birth time.
int statFallback(const char* path, SCA_FileInformation* out, int followLinks, SCA_ULONG* err)
{
    struct stat st;
    if ((followLinks ? ::stat(path, &st) : ::lstat(path, &st)) != 0)
        return fail(err, errno);
    // Cleared only after the call succeeded, so a failure leaves *out as it was.
    std::memset(out, 0, sizeof(*out));
    out->ModificationTime = SCA_UnixTimeToAbs(st.st_mtim.tv_sec, static_cast<SCA_ULONG>(st.st_mtim.tv_nsec));
    out->LastAccessTime = SCA_UnixTimeToAbs(st.st_atim.tv_sec, static_cast<SCA_ULONG>(st.st_atim.tv_nsec));
    out->CreationTime = out->ModificationTime;
    out->Size = static_cast<SCA_UINT64>(st.st_size);
    out->Device = st.st_dev;
    out->Inode = st.st_ino;
    out->ChangeTimeNs = SCA_ChangeTimeNs(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    out->Mode = st.st_mode;
    out->LinkCount = static_cast<SCA_ULONG>(st.st_nlink);
    out->Uid = st.st_uid;
    out->Gid = st.st_gid;
    out->Attributes = SCA_MakeFileAttributes(path, st.st_mode);
    return 1;
}

} // namespace

SCA_ULONG SCA_MakeFileAttributes(const char* name, SCA_ULONG mode)
{
    SCA_ULONG attrs = 0;
    // A link's own permission bits say nothing about its target, so they are not read here; the
    // name can still add HIDDEN below.
    if (S_ISLNK(mode)) {
        attrs |= SCA_FILE_ATTRIBUTE_REPARSE_POINT;
    } else {
        if (!(mode & S_IWUSR))
            attrs |= SCA_FILE_ATTRIBUTE_READONLY;
        if (S_ISDIR(mode))
            attrs |= SCA_FILE_ATTRIBUTE_DIRECTORY;
    }
    if (name) {
        const char* base = lastComponent(name);
        // "." and ".." name directories, they do not hide them.
        bool dots = base[0] == '.' &&
                    (base[1] == '\0' || base[1] == '/' || (base[1] == '.' && (base[2] == '\0' || base[2] == '/')));
        if (base[0] == '.' && !dots)
            attrs |= SCA_FILE_ATTRIBUTE_HIDDEN;
    }
    return attrs ? attrs : SCA_FILE_ATTRIBUTE_NORMAL;
}

int SCA_GetFileInformation(const char* path, SCA_FileInformation* out, int followLinks, SCA_ULONG* err)
{
    if (!path || !*path || !out)
        return fail(err, EINVAL);
    struct statx stx;
    int flags = AT_STATX_SYNC_AS_STAT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(AT_FDCWD, path, flags, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
        // Any other error is a real answer about the path, which a second call would only repeat.
        if (errno != ENOSYS)
            return fail(err, errno);
        return statFallback(path, out, followLinks, err);
    }
    std::memset(out, 0, sizeof(*out));
    out->ModificationTime = SCA_UnixTimeToAbs(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
    out->LastAccessTime = SCA_UnixTimeToAbs(stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec);
    // statx can succeed without a birth time; only the returned mask tells whether stx_btime was
    // filled.
    out->CreationTime = (stx.stx_mask & STATX_BTIME) ? SCA_UnixTimeToAbs(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec)
                                                     : out->ModificationTime;
    out->Size = stx.stx_size;
    // Joined into the form of st_dev, so the value compares equal to one from statFallback or
    // SCA_GetFileIdentity.
    out->Device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    out->Inode = stx.stx_ino;
    out->ChangeTimeNs = SCA_ChangeTimeNs(stx.stx_ctime.tv_sec, stx.stx_ctime.tv_nsec);
    out->Mode = stx.stx_mode;
    out->LinkCount = stx.stx_nlink;
    out->Uid = stx.stx_uid;
    out->Gid = stx.stx_gid;
    out->Attributes = SCA_MakeFileAttributes(path, stx.stx_mode);
    return 1;
}

int SCA_GetFileInfo(const char* path, SCA_ULONG, SCA_FileInformation* out, SCA_ULONG* err)
{
    return SCA_GetFileInformation(path, out, 0, err);
}

int SCA_OpenRegularFile(const char* path, int followLinks, struct stat* st)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    // The type is known only after the open, so the flags must also suit a FIFO or a terminal:
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (!followLinks)
        flags |= O_NOFOLLOW;
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat own;
    struct stat* info = st ? st : &own;
    int code = 0;
    if (::fstat(fd, info) != 0)
        code = errno;
    else if (!S_ISREG(info->st_mode))
        code = S_ISDIR(info->st_mode) ? EISDIR : EINVAL;
    if (code) {
        ::close(fd);
        // Set after close, which may itself change errno.
        errno = code;
        return -1;
    }
    // Reads of a regular file never block; the flag served the open alone.
    int now = ::fcntl(fd, F_GETFL);
    if (now >= 0)
        ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    return fd;
}
