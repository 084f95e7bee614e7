// Paths: joining, normalising, existence tests, directory creation and the
// well-known directories of the process.
//
// Paths use '/'. Texts built by the callers with a backslash between parts,
// and shares written \\host\share, become '/' paths through SCA_NormalizePath
// (a backslash inside a Linux file name is therefore not kept by it). Buffer
// sizes are in bytes including the terminating zero; a result that does not
// fit is never cut (a cut path names another file): the call fails and the
// buffer holds the empty text.
#pragma once

#include "SCA_Types.h"

#include <string>
#include <string_view>

// dir + '/' + name, without doubling a '/' at the end of dir; an empty dir
// gives name.
std::string SCA_JoinPath(std::string_view dir, std::string_view name);
int SCA_JoinPath(const char* dir, const char* name, char* buffer, SCA_ULONG size);

// Normal form of a path: every '\' becomes '/', runs of '/' become one
// (except the two that begin a share, "//host/share"), a trailing '/' goes
// (except the root's), and with resolveDots 1 the "." components are dropped
// and ".." removes the component before it, by the text alone (no link is
// looked at; ".." at the root stays at the root; leading ".." of a relative
// path stay). A relative path that resolves to nothing gives ".".
std::string SCA_NormalizePath(std::string_view path, int resolveDots = 1);
// The same into buffer; path and buffer may be the same. 1, or 0 when there
// is no path or buffer or the result does not fit.
int SCA_NormalizePath(const char* path, char* buffer, SCA_ULONG size, int resolveDots = 1);
// The normal form of a path of this machine's own file system: as
// SCA_NormalizePath, but a backslash is a character of a name ("x\\y" is one
// directory) and a leading "//" is the root like any other run of '/'.
std::string SCA_NormalizeLocalPath(std::string_view path, int resolveDots = 1);
int SCA_NormalizeLocalPath(const char* path, char* buffer, SCA_ULONG size, int resolveDots = 1);

// 1 when something exists under the path (a dangling symbolic link counts).
int SCA_IsPathExists(const char* path);
// 1 when the path names something that is not a directory (links not followed).
int SCA_IsFileExists(const char* path);
// 1 when the path is a directory or a symbolic link to one.
int SCA_IsDirectory(const char* path);

// Creates the directory and every missing parent (mode 0777 less the umask).
// An existing directory is success. 1, or 0 with an errno value in *error.
int SCA_CreateDirectory(const char* path, SCA_ULONG* error = nullptr);

// Full path of the running program. 1, or 0 with an errno value in *error.
int SCA_GetExeFileName(char* buffer, SCA_ULONG size, SCA_ULONG* error = nullptr);

// The user's home directory ($HOME, else the password database). 1 or 0.
int SCA_GetUserDir(char* buffer, SCA_ULONG size);
// The root of the system's file tree, "/". 1 or 0.
int SCA_GetSystemDisk(char* buffer, SCA_ULONG size);

// 1 when the text may be used as a name that also becomes a file name: not
// empty, at most 255 bytes, no control character and none of \ / . : * ? < > "
int SCA_ValidateFileName(const char* name);
// A name made fit to be one file name inside a directory: '/', '\\', the
// characters : * ? " < > | and control characters become '_', a name that
// would be empty, "." or ".." becomes "_", and one longer than the buffer is
// cut on a character boundary. name and buffer may be the same. 1, or 0
// when there is no name or buffer.
int SCA_NormalizeFileName(const char* name, char* buffer, SCA_ULONG size);

// The directory part of a path: the text before its last '/' ("/" for a file
// in the root, "." for a bare name). 1, or 0 (and "") for an empty path or a
// result that does not fit.
int SCA_GetDirName(const char* path, char* buffer, SCA_ULONG size);
// Splits a path into its directory (as SCA_GetDirName), the file name without
// its last extension, and that extension without the dot ("" when the name
// has none or only a leading dot: ".profile" is a name). Any output may be
// null. 1, or 0 when a part does not fit (that part is then "").
int SCA_SplitFileName(const char* path, char* dir, SCA_ULONG dirSize, char* name, SCA_ULONG nameSize, char* ext,
                      SCA_ULONG extSize);
