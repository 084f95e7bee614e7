// The immutable flag of a directory, for tests whose files must not be
// removed or replaced, also by root.
#pragma once

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace pelmr_test {

// Sets or clears the immutable flag of a directory (no entry can be made,
// removed or replaced in it, also by root); false when the file system or
// the process's rights do not allow it.
inline bool SetImmutable(const std::filesystem::path& dir, bool on)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// The same for a regular file: it cannot be written, renamed, replaced or
// removed, also by root, while its directory still takes new entries.
inline bool SetImmutableFile(const std::filesystem::path& file, bool on)
{
    int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

} // namespace pelmr_test
