// Names of users and groups, the owner and group of a file, and the host
// name, which stands for the "domain" of an owner.
//
// Names come from the password and group databases (getpwuid_r, getgrgid_r)
// and are cached per id for the life of the process, so that a walk over many
// files asks the databases once per owner; the cache is shared by all
// threads. An id without a name gives its number as text. Buffer sizes are in
// bytes including the terminating zero; names are cut on a character boundary
// to fit (the result is then 0).
#pragma once

#include "SCA_Types.h"

#include <string>

std::string SCA_GetUserName(SCA_ULONG uid);
std::string SCA_GetGroupName(SCA_ULONG gid);
int SCA_GetUserName(SCA_ULONG uid, char* buffer, SCA_ULONG size);
int SCA_GetGroupName(SCA_ULONG gid, char* buffer, SCA_ULONG size);

// 1 when the password database knows an account of that name (getpwnam_r;
// not cached: an account made or removed since counts as it is now).
int SCA_IsSystemAccount(const char* name);

// Name of the user the process runs as (effective uid).
int SCA_GetUserName(char* buffer, SCA_ULONG size);

// This computer's name (gethostname). 1, or 0 when it cannot be read or does
// not fit.
int SCA_GetHostName(char* buffer, SCA_ULONG size);

// Owner / group name of the file at path (a symbolic link's own owner); 0 when
// the file cannot be read.
int SCA_GetFileUser(const char* path, char* buffer, SCA_ULONG size);
int SCA_GetFileGroup(const char* path, char* buffer, SCA_ULONG size);
// The file's owner id alone, without the name (no lock, no copy): for walks
// over many files on several threads that name each owner once. 1, or 0 when
// the file cannot be read (uid untouched).
int SCA_GetFileUid(const char* path, SCA_ULONG* uid);
// The domain of the file's owner / group: the host name, once the file has
// been found.
int SCA_GetFileUserEx(const char* path, char* buffer, SCA_ULONG size);
int SCA_GetFileGroupEx(const char* path, char* buffer, SCA_ULONG size);

// Number of names in the cache (users and groups); for tests.
SCA_ULONG SCA_GetOwnerCacheSize();
