/*
 * Starts real child processes through SCA_ShellExecute, SCA_ShellExecuteEx and SCA_RunProgram and
 * checks what reaches them and what comes back. A fake xdg-open placed first on PATH records its
 * arguments, and tests of started programs read such logs from a temporary directory. Since the
 * first two calls return before the child is done, ReadLog polls for the log; SCA_RunProgram waits
 * by itself.
 */
#include "SCA_ShellExecute.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A temporary directory with a recording "xdg-open" first on PATH: it writes
// each argument it gets on a line of its own (NUL-separated) to a log file.
class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/pelmr_shellexec_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directory(dir_ / "bin");
        log_ = dir_ / "argv.log";
        // The script fills a .tmp file and renames it, so once the log exists it is complete. The
        // stream is a temporary, closed at the end of this statement; a file still open for
        // writing could not be executed.
        std::ofstream(dir_ / "bin" / "xdg-open")
            << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << log_.string() << ".tmp'\nmv '"
            << log_.string() << ".tmp' '" << log_.string() << "'\n";
        fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        ::setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", oldPath_.c_str(), 1);
        // With an error code remove_all reports failure without throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Waits (bounded) for the started program to leave its log.
    std::string ReadLog(const fs::path& p)
    {
        // At most 500 waits of 10 ms, about 5 seconds; if the file never comes, the result is an
        // empty string and the caller's comparison fails.
        for (int i = 0; i < 500 && !fs::exists(p); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir_;
    fs::path log_;
    std::string oldPath_;
};

} // namespace

TEST_F(ShellExecuteTest, HostileFileNamesReachTheHandlerAsOneArgumentAndRunNothing)
{
    // A command separator, two forms of command substitution, quotes with a line break, and a name
    // that looks like an option.
    const std::string names[] = {"a;touch x;.txt", "$(touch y).txt", "`touch z`", "it's \"q\"\n.txt", "-n"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Without this ReadLog would find the previous name's log and return at once.
        fs::remove(log_);
        const std::string path = (dir_ / name).string();
        // A value other than 0, so that the check below proves the call cleared it.
        SCA_ULONG err = 77;
        ASSERT_EQ(SCA_ShellExecute(path, &err), 1);
        EXPECT_EQ(err, 0u);
        // One NUL at the very end means one argument; a name split at its blank would show a
        // second NUL.
        EXPECT_EQ(ReadLog(log_), path + std::string(1, '\0'));
    }
    // The names are relative, so they are looked up in the test's own working directory.
    for (const char* made : {"x", "y", "z"})
        EXPECT_FALSE(fs::exists(made)) << made;
}

TEST_F(ShellExecuteTest, AMissingProgramIsReportedNotFatal)
{
    ::setenv("PATH", (dir_ / "nothing-here").c_str(), 1);
    SCA_ULONG err = 0;
    EXPECT_EQ(SCA_ShellExecute("/tmp", &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOENT));
    EXPECT_EQ(SCA_ShellExecuteEx({"no-such-program-pelmr"}, nullptr, 0, -1, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOENT));
    EXPECT_EQ(SCA_ShellExecuteEx({}, nullptr, 0, -1, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EINVAL));
    // -1 cannot be mistaken for an exit status, which lies between 0 and 255.
    EXPECT_EQ(SCA_RunProgram({"no-such-program-pelmr"}), -1);
}

TEST_F(ShellExecuteTest, TheChildGetsThePassedDescriptorOnlyAndRunsInItsDirectory)
{
    // Both pipes are close-on-exec, so the child can have toChild[0] only because the call hands
    // it over, under the same number the script uses.
    int toChild[2];
    int other[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(other, O_CLOEXEC), 0);
    const std::string out = (dir_ / "child.log").string();
    // The child reads one line from the passed descriptor, says where it ran
    // and whether the other pipe's descriptor is open in it.
    const std::string script = "read -r line <&" + std::to_string(toChild[0]) + "; { printf '%s\\n' \"$line\"; pwd; " +
                               "if [ -e /proc/self/fd/" + std::to_string(other[0]) +
                               " ]; then echo leaked; else echo closed; fi; } > '" + out + ".tmp'; mv '" + out +
                               ".tmp' '" + out + "'";
    SCA_ULONG err = 0;
    ASSERT_EQ(SCA_ShellExecuteEx({"sh", "-c", script}, dir_.c_str(), 0, toChild[0], &err), 1) << err;
    // "secret line" is 11 bytes and the newline makes 12. The child's read blocks until this line
    // arrives, so writing after the start is in time.
    ASSERT_EQ(::write(toChild[1], "secret line\n", 12), 12);
    ::close(toChild[1]);
    EXPECT_EQ(ReadLog(out), "secret line\n" + dir_.string() + "\nclosed\n");
    ::close(toChild[0]);
    ::close(other[0]);
    ::close(other[1]);
}

TEST_F(ShellExecuteTest, RunProgramWaitsAndGivesTheExitStatus)
{
    EXPECT_EQ(SCA_RunProgram({"sh", "-c", "exit 3"}), 3);
    // The shell kills itself with SIGTERM, signal 15, and death by a signal is given as 128 plus
    // its number: 143.
    EXPECT_EQ(SCA_RunProgram({"sh", "-c", "kill -TERM $$"}), 128 + 15);
    EXPECT_EQ(SCA_RunProgram({"true"}), 0);
}
