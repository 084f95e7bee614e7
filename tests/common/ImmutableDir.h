// The immutable flag of a directory, for tests whose files must not be
// removed or replaced, also by root.
#pragma once

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace pelmr_test {

// Sets or clears the immutable flag of what path opened with openFlags
// names; false when the file system or the process's rights do not allow it.
inline bool SetImmutableFlag(const std::filesystem::path& path, int openFlags, bool on)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | openFlags);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// A directory: no entry can be made, removed or replaced in it, also by root.
inline bool SetImmutable(const std::filesystem::path& dir, bool on)
{
    return SetImmutableFlag(dir, O_DIRECTORY, on);
}

// A regular file: it cannot be written, renamed, replaced or removed, also
// by root, while its directory still takes new entries.
inline bool SetImmutableFile(const std::filesystem::path& file, bool on)
{
    return SetImmutableFlag(file, O_NOFOLLOW, on);
}

} // namespace pelmr_test
