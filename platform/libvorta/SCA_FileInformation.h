// What the system knows of one file: times, size, identity, owner and the
// Windows-style attribute bits the records and rules carry.
//
// The attribute bits are derived from the file's mode and name here and
// nowhere else:
//   SCA_FILE_ATTRIBUTE_READONLY      the owner has no write permission
//   SCA_FILE_ATTRIBUTE_HIDDEN        the name begins with '.'
//   SCA_FILE_ATTRIBUTE_DIRECTORY     a directory
//   SCA_FILE_ATTRIBUTE_REPARSE_POINT a symbolic link (its target is not looked at)
//   SCA_FILE_ATTRIBUTE_NORMAL        none of the above
// Bits with no Linux meaning are always 0.
#pragma once

#include "SCA_Types.h"

constexpr SCA_ULONG SCA_FILE_ATTRIBUTE_READONLY = 0x1;
constexpr SCA_ULONG SCA_FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr SCA_ULONG SCA_FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr SCA_ULONG SCA_FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr SCA_ULONG SCA_FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

struct SCA_FileInformation {
    // Absolute times (100 ns units since 1601-01-01 UTC). The creation time is
    // the birth time where the file system records it, else the modification
    // time.
    SCA_UINT64 CreationTime;
    SCA_UINT64 ModificationTime;
    SCA_UINT64 LastAccessTime;
    SCA_UINT64 Size;
    SCA_UINT64 Device; // as st_dev holds it
    SCA_UINT64 Inode;
    // Status-change time (ctime) in nanoseconds since 1970, exact as the file
    // system keeps it: no call a user can make sets it back, so an equal one
    // means the file's bytes and names have not been touched since.
    SCA_UINT64 ChangeTimeNs;
    SCA_ULONG Attributes;
    SCA_ULONG LinkCount;
    SCA_ULONG Uid;
    SCA_ULONG Gid;
    SCA_ULONG Mode; // st_mode: type and permission bits
};

// Attribute bits of a file with this name (a path or a bare name; only the
// last component counts) and st_mode.
SCA_ULONG SCA_MakeFileAttributes(const char* name, SCA_ULONG mode);

// Reads a file's information. With followLinks 0 a symbolic link describes
// itself (lstat), otherwise its target. Returns 1, or 0 with an errno value
// in *err (when err is not null).
int SCA_GetFileInformation(const char* path, SCA_FileInformation* out, int followLinks, SCA_ULONG* err);

// The same for callers that name the parts they need: flags say which
// information the caller will read; all of it is read with one call either
// way. Symbolic links are not followed.
int SCA_GetFileInfo(const char* path, SCA_ULONG flags, SCA_FileInformation* out, SCA_ULONG* err = nullptr);

struct stat;

// A ctime as SCA_FileInformation::ChangeTimeNs holds it.
inline SCA_UINT64 SCA_ChangeTimeNs(long long seconds, long long nanoseconds)
{
    return static_cast<SCA_UINT64>(seconds) * 1000000000u + static_cast<SCA_UINT64>(nanoseconds);
}

// Opens a regular file for reading, never blocking and never opening anything
// else: the open does not wait on a FIFO (O_NONBLOCK, cleared again on the
// open descriptor), and the descriptor's own type is checked, so a name
// swapped for a FIFO or a device after an earlier look is still refused
// (EINVAL; a directory EISDIR). With followLinks 0 a symbolic link is refused
// (ELOOP). The descriptor (close-on-exec), with its stat in *st when st is
// not null; or -1 with errno set.
int SCA_OpenRegularFile(const char* path, int followLinks, struct stat* st = nullptr);
