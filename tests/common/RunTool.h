// Runs a checking tool (unzip, jq, pdfinfo ...) with an argument list, never
// through a shell, and reads what it prints.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmr_test {

// Runs args[0] (found on PATH) with the arguments; its standard output goes
// to *output when that is given. Its standard error is dropped unless
// PELMR_TEST_TOOL_STDERR is set. The exit code, or -1 when the tool could not
// run to its end.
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
    bool dropStderr = !std::getenv("PELMR_TEST_TOOL_STDERR");
    int pipeFd[2];
    if (pipe2(pipeFd, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(pipeFd[0]);
        close(pipeFd[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(pipeFd[1], 1);
        if (dropStderr) {
            int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 2);
        }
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace pelmr_test
