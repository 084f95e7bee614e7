// Starting other programs: always from an argument list, never through a
// shell, so no character of a file name can change what runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "SCA_Types.h"

// Runs args[0] (looked up on PATH when it holds no '/') with the argument
// list and waits for it. Returns its exit status (128 + the signal when a
// signal ended it), or -1 with errno set when it could not be started.
int SCA_RunProgram(const std::vector<std::string>& args);

// Opens a file or a directory with the desktop's handler for it (xdg-open,
// the path its one argument) without waiting; the handler is reaped when it
// ends. Returns 1 when it was started, else 0 with the errno value in *error
// (ENOENT: no xdg-open on PATH). A handler can start and still open nothing
// (xdg-open ends with 4 where no program takes the file): onEnd, when given,
// gets its exit status (128 + the signal when a signal ended it) on the
// thread that reaped it, and must only hand that on.
int SCA_ShellExecute(const std::string& path, SCA_ULONG* error = nullptr,
                     std::function<void(int status)> onEnd = nullptr);

// Starts args[0] (looked up on PATH when it holds no '/') with the argument
// list in workDir (the current directory when null or empty) and does not
// wait; the child is reaped when it ends. passFd, when not -1, stays open in
// the child under the same number (for example one end of a pipe the caller
// made close-on-exec); every other close-on-exec descriptor is closed there as
// usual. flags is kept for callers that pass one and must be 0. Returns 1 when
// the program was started, else 0 with the errno value in *error.
int SCA_ShellExecuteEx(const std::vector<std::string>& args, const char* workDir, int flags, int passFd,
                       SCA_ULONG* error = nullptr);

// Runs the program as SCA_RunProgram does, its input /dev/null, and gives
// what it wrote to its standard output and error (together, at most maxBytes
// of it) in *output. Returns its exit status, or -1 with errno set when it
// could not be started.
int SCA_RunProgramOutput(const std::vector<std::string>& args, std::string* output, std::size_t maxBytes);
