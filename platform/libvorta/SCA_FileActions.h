// File operations of the file actions: symbolic link, hard link, move and
// delete, in forms that never lose data.
//
// Every operation returns 1 on success, or 0 with an errno value in *error
// (when error is not null); on failure nothing has changed on disk.
#pragma once

#include "SCA_Types.h"

// Flags of SCA_MoveFileEx. Any other bit makes the call fail with EINVAL, so
// an all-bits value never asks for replacing by accident.
// Replace an existing target (a file, never a directory) in one atomic step.
constexpr SCA_ULONG SCA_MOVEFILE_REPLACE_EXISTING = 0x1;
// Across file systems, copy the file and delete the source after the copy is
// complete; without it such a move fails with EXDEV.
constexpr SCA_ULONG SCA_MOVEFILE_COPY_ALLOWED = 0x2;
// Flush the target directory after the move, so the new name is on disk when
// the call returns (the data of a copy is always flushed).
constexpr SCA_ULONG SCA_MOVEFILE_WRITE_THROUGH = 0x8;

// Flag of SCA_DeleteFileEx: report a failure at level 5 ("-1" includes it).
// Without it the call is silent, for removing what may not exist.
constexpr SCA_ULONG SCA_DELETEFILE_REPORT_ERRORS = 0x1;

// Makes "at" a symbolic link to the original's absolute path. The link is
// made under a temporary name in at's directory and renamed over at, so at is
// at every moment either the old file or the finished link. The original must
// be an existing regular file and must not be the file at "at" itself.
int SCA_CreateLink(const char* original, const char* at, SCA_ULONG* error = nullptr);

// Makes "at" a new hard link to the original (link(2)). The original must be
// a regular file (a symbolic link is not linked); "at" must not exist
// (EEXIST); both must be on one file system (EXDEV otherwise).
int SCA_CreateHardLink(const char* original, const char* at, SCA_ULONG* error = nullptr);

// Moves a file. Without SCA_MOVEFILE_REPLACE_EXISTING an existing target is
// never overwritten (EEXIST): rename without replace, or link and unlink where
// the file system cannot rename that way. Across file systems (with
// SCA_MOVEFILE_COPY_ALLOWED, regular files only) the file is copied into a
// temporary file in the target directory, flushed, checked for its byte count
// and against a change of the source while copying, given the source's mode,
// owner (where permitted) and times, put in place by name, and only then is
// the source deleted; any failure removes what was written and keeps the
// source.
int SCA_MoveFileEx(const char* from, const char* to, SCA_ULONG flags, SCA_ULONG* error = nullptr);

// Deletes a file or a symbolic link (the link itself, never its target);
// directories are refused (EISDIR).
int SCA_DeleteFileEx(const char* path, SCA_ULONG flags, SCA_ULONG* error = nullptr);
