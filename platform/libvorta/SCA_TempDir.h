// The process's private temporary directory and temporary files in it.
//
// The directory is made once per process with mkdtemp (mode 0700) under
// $TMPDIR, else /tmp, named "pelmr-XXXXXX", and made anew when something
// removed it. It is removed at exit when it is empty.
#pragma once

#include "SCA_Types.h"

#include <string>

// Copies the directory's path into buffer. The last argument is kept for the
// callers' form and not consulted. 1, or 0 when the directory cannot be made
// (reported at level 5) or does not fit.
int SCA_GetTempDir(char* buffer, SCA_ULONG size, int flag = 1);
// The path, "" on failure.
std::string SCA_GetTempDirPath();

// Creates a new empty file (mode 0600) named prefix + six random characters
// + suffix in dir (the private directory when dir is null or empty) and
// copies its path into path. The file is closed; open it with SCA_File. 1, or
// 0 with an errno value in *error.
int SCA_CreateTempFile(const char* dir, const char* prefix, char* path, SCA_ULONG size, SCA_ULONG* error = nullptr,
                       const char* suffix = nullptr);

// A temporary file beside target (same directory, hidden name prefix +
// six random characters), for a document that replaces target only once it
// is complete. The path goes to *tempPath. 1, or 0 with an errno value in
// *error.
int SCA_CreateTempBeside(const char* target, const char* prefix, std::string* tempPath, SCA_ULONG* error = nullptr);
// Makes a finished temporary file the target: flushes it to disk, gives it
// mode 0644, renames it over target and flushes the directory. On failure
// the temporary file is removed and target stays as it was. 1, or 0 with an
// errno value in *error.
int SCA_CommitTempFile(const std::string& tempPath, const char* target, SCA_ULONG* error = nullptr);

// Removes from dir (not below it) the temporary files the program's saves,
// exports and downloads leave there when they are killed: regular files of
// this user named as the program names them ("<name>.tmpXXXXXX",
// ".pelmr-export-*.tmp", ".pelmr-summary-XXXXXX", ".pelimor_archive_XXXXXX",
// ".xml-XXXXXX"), untouched for a minute and open in no process this one can
// see (a save still running keeps its file). Returns how many were removed.
int SCA_RemoveLeftoverTempFiles(const char* dir);
