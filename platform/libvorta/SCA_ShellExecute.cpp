/*
 * Starts other programs without a shell and either waits for their exit status, collects their
 * output, or leaves them to a background thread. Every start goes through Spawn, which reports
 * failure through errno; the callers turn that into -1 or, through Failed, into an error number.
 * Each started child is waited for exactly once, by WaitStatus, either on the calling thread or on
 * the one ReapLater makes.
 */
#include "SCA_ShellExecute.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Spawns the program; returns its pid, or -1 with errno set. outFd, when
// not -1, becomes its standard output and error, and its input is then
// /dev/null.
pid_t Spawn(const std::vector<std::string>& args, const char* workDir, int passFd, int outFd = -1)
{
    if (args.empty() || args[0].empty()) {
        errno = EINVAL;
        return -1;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The first action that fails stops the chain: later ones and the spawn itself are skipped,
    // and rc carries the error to errno.
    int rc = 0;
    // A dup2 onto itself clears close-on-exec in the child only.
    if (passFd >= 0)
        rc = posix_spawn_file_actions_adddup2(&actions, passFd, passFd);
    if (rc == 0 && outFd >= 0)
        rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0 && outFd >= 0)
        rc = posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    if (rc == 0 && outFd >= 0)
        rc = posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    if (rc == 0 && workDir && *workDir)
        rc = posix_spawn_file_actions_addchdir_np(&actions, workDir);
    pid_t pid = -1;
    // posix_spawnp returns its error instead of setting errno, and looks up a name without a slash
    // in PATH.
    if (rc == 0)
        rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

// Exit code 3 gives 3; a program killed by signal 9 gives 128 + 9 = 137, as a shell would show it.
// -1 means the wait itself failed.
int WaitStatus(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A started program nobody waits for is reaped by a thread of its own, so
// it leaves no zombie behind.
void ReapLater(pid_t pid, std::function<void(int)> onEnd = nullptr)
{
    // The callback is moved into the detached thread and runs there, so what it refers to must
    // outlive the program.
    std::thread([pid, onEnd = std::move(onEnd)] {
        int status = WaitStatus(pid);
        if (onEnd)
            onEnd(status);
    }).detach();
}

// Reads errno, so it must be called before anything else can change it.
int Failed(SCA_ULONG* error)
{
    if (error)
        *error = static_cast<SCA_ULONG>(errno);
    return 0;
}

} // namespace

int SCA_RunProgram(const std::vector<std::string>& args)
{
    pid_t pid = Spawn(args, nullptr, -1);
    if (pid < 0)
        return -1;
    return WaitStatus(pid);
}

int SCA_ShellExecute(const std::string& path, SCA_ULONG* error, std::function<void(int status)> onEnd)
{
    if (path.empty()) {
        errno = EINVAL;
        return Failed(error);
    }
    // onEnd gets the exit status of xdg-open itself, and is not called when the start fails.
    pid_t pid = Spawn({"xdg-open", path}, nullptr, -1);
    if (pid < 0)
        return Failed(error);
    ReapLater(pid, std::move(onEnd));
    if (error)
        *error = 0;
    return 1;
}

int SCA_ShellExecuteEx(const std::vector<std::string>& args, const char* workDir, int flags, int passFd,
                       SCA_ULONG* error)
{
    if (flags != 0) {
        errno = EINVAL;
        return Failed(error);
    }
    pid_t pid = Spawn(args, workDir, passFd);
    if (pid < 0)
        return Failed(error);
    ReapLater(pid);
    if (error)
        *error = 0;
    return 1;
}

int SCA_RunProgramOutput(const std::vector<std::string>& args, std::string* output, std::size_t maxBytes)
{
    if (output)
        output->clear();
    int pipeFds[2];
    // Close-on-exec keeps the pipe out of programs that other threads start meanwhile; one holding
    // the write end would delay the end of file awaited below.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = Spawn(args, nullptr, -1, pipeFds[1]);
    int spawnError = errno;
    // Our own write end must go before reading, or read would never see the end of the output.
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        errno = spawnError;
        return -1;
    }
    // Read to the end, so the program never blocks on a full pipe; only the
    // first maxBytes are kept.
    char buffer[4096];
    for (;;) {
        ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // With maxBytes 5000 and full reads, the first adds 4096 bytes, the second 904, and later
        // ones are read and dropped.
        if (output && output->size() < maxBytes)
            output->append(buffer, std::min(static_cast<std::size_t>(n), maxBytes - output->size()));
    }
    close(pipeFds[0]);
    return WaitStatus(pid);
}
