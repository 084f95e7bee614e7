// Runs a piece of a test as an ordinary user, so that permission traps
// (unreadable files and directories) hold even when the tests run as root,
// as setpriv --reuid=nobody would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmr_test {

constexpr uid_t kNobody = 65534;

// Runs body in a child process that has dropped to uid and gid 65534 when the
// test runs as root, else in this process. The result is body's (a small
// number, 0 for success), or 100+ when the child could not be run.
inline int RunUnprivileged(const std::function<int()>& body)
{
    if (geteuid() != 0)
        return body();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return 100;
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(101);
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return 102;
    return WEXITSTATUS(status);
}

} // namespace pelmr_test
