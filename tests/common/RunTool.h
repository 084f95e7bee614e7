// Runs a checking tool (unzip, jq, pdfinfo ...) with an argument list, never
// through a shell, and reads what it prints.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmr_test {

// Runs args[0] (found on PATH) with the arguments; its standard output goes
// to *output when that is given. Its standard error is kept aside and shown
// on this program's standard error only when the tool does not end with 0
// (its last 16 KiB), so that a failed run says why; with
// PELMR_TEST_TOOL_STDERR set it goes straight through. The exit code, or -1
// when the tool could not run to its end.
inline int RunTool(const std::vector<std::string>& args, std::string* output = nullptr)
{
    // Everything the child needs is made before the fork: a test may run
    // tools from several threads, and a child that allocates can block for
    // ever on an allocator lock another thread held at the fork. The pipe is
    // close-on-exec so that tools started meanwhile by other threads do not
    // hold its write end open.
    if (args.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The kept standard error is a file without a name: it goes with its
    // last descriptor.
    int errFd = -1;
    if (!std::getenv("PELMR_TEST_TOOL_STDERR")) {
        char errPath[] = "/tmp/pelmr-tool-stderr-XXXXXX";
        errFd = mkostemp(errPath, O_CLOEXEC);
        if (errFd < 0)
            return -1;
        unlink(errPath);
    }
    int pipeFd[2];
    if (pipe2(pipeFd, O_CLOEXEC) != 0) {
        if (errFd >= 0)
            close(errFd);
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(pipeFd[0]);
        close(pipeFd[1]);
        if (errFd >= 0)
            close(errFd);
        return -1;
    }
    if (pid == 0) {
        dup2(pipeFd[1], 1);
        if (errFd >= 0)
            dup2(errFd, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFd[1]);
    std::string text;
    char buf[65536];
    ssize_t n;
    while ((n = read(pipeFd[0], buf, sizeof(buf))) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = text;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (errFd >= 0) {
        const off_t size = lseek(errFd, 0, SEEK_END);
        if (code != 0 && size > 0) {
            const off_t from = size > 16384 ? size - 16384 : 0;
            std::string errors(static_cast<std::size_t>(size - from), '\0');
            const ssize_t got = pread(errFd, errors.data(), errors.size(), from);
            errors.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            std::fprintf(stderr, "%s ended %d; its standard error%s:\n%s\n", args[0].c_str(), code,
                         from ? " (the end)" : "", errors.c_str());
        }
        close(errFd);
    }
    return code;
}

} // namespace pelmr_test
