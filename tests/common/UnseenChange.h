// The two changes to a file that its size and modification time do not show:
// its bytes rewritten in place with the modification time put back, and the
// file replaced under its name by another of the same size and modification
// time. Tests of the file actions make them between the search and the
// action.
#pragma once

#include "SCA_DupAction.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmr_test {

enum class UnseenChange {
    None,
    // The duplicate: the action must not take its new bytes away.
    DuplicateRewrittenTimeKept,
    // The original: the duplicate must not go for bytes the original no
    // longer has.
    OriginalSwappedSameSizeAndTime,
};

// The action type's name in a test case's name.
inline const char* ActionTypeName(SCA_ULONG type)
{
    switch (type) {
    case SCA_DUP_ACTION_SHORTCUT: return "Shortcut";
    case SCA_DUP_ACTION_DELETE: return "Delete";
    case SCA_DUP_ACTION_MOVE: return "Move";
    case SCA_DUP_ACTION_COMPRESS: return "Compress";
    case SCA_DUP_ACTION_COMPRESS_MOVE: return "CompressAndMove";
    case SCA_DUP_ACTION_HARD_LINK: return "HardLink";
    default: return "Unknown";
    }
}

inline const char* UnseenChangeName(UnseenChange change)
{
    switch (change) {
    case UnseenChange::None: return "Unchanged";
    case UnseenChange::DuplicateRewrittenTimeKept: return "DuplicateRewrittenTimeKept";
    case UnseenChange::OriginalSwappedSameSizeAndTime: return "OriginalSwappedSameSizeAndTime";
    }
    return "Unknown";
}

inline void PrintTo(UnseenChange change, std::ostream* os)
{
    *os << UnseenChangeName(change);
}

// Bytes of the same length as content that differ from it everywhere.
inline std::string OtherBytes(const std::string& content)
{
    std::string other = content;
    for (char& c : other)
        c = static_cast<char>(c ^ 0x5a);
    return other;
}

// Writes other bytes over the file without truncating it, then sets its
// modification time back to what it was.
inline void RewriteKeepingTime(const std::filesystem::path& path, const std::string& bytes)
{
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0) << path;
    ASSERT_EQ(static_cast<std::size_t>(before.st_size), bytes.size());
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(close(fd), 0);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Puts a new file with these bytes (of the old size) under the name, with the
// old file's modification time.
inline void SwapKeepingSizeAndTime(const std::filesystem::path& path, const std::string& bytes)
{
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0) << path;
    ASSERT_EQ(static_cast<std::size_t>(before.st_size), bytes.size());
    std::filesystem::path fresh = path.string() + ".swap";
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << fresh;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(close(fd), 0);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, fresh.c_str(), times, 0), 0);
    ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    ASSERT_NE(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Makes the change to the set's duplicate or original.
inline void MakeUnseenChange(UnseenChange change, const std::filesystem::path& original,
                             const std::filesystem::path& duplicate, const std::string& content)
{
    switch (change) {
    case UnseenChange::None: break;
    case UnseenChange::DuplicateRewrittenTimeKept: RewriteKeepingTime(duplicate, OtherBytes(content)); break;
    case UnseenChange::OriginalSwappedSameSizeAndTime: SwapKeepingSizeAndTime(original, OtherBytes(content)); break;
    }
}

} // namespace pelmr_test
