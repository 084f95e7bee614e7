// Fixture of the pelimor end-to-end tests: a sandbox with a private data root
// (PELMR_HOME) and home directory, a way to run the built program (or a
// checker) with an argument list, and access to the user configuration the
// program will read.
#pragma once

#include "LoadedConfig.h"
#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"
#include "TestSandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmr_test {

struct RunResult {
    int code = -1;
    std::string out; // stdout and stderr together
};

// Where a started program's streams go: stdout to a file of the sandbox,
// stderr with it unless it has a file of its own, stdin from a path.
struct ProgramIo {
    std::string outName = "run.out";
    std::string errName;
    std::string input = "/dev/null";
};

class PelimorFixture : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        fs::create_directories(Path("userhome"));
        fs::create_directories(Path("work"));
    }

    // Runs a program with an argument list (no shell) in the work directory,
    // stdin from /dev/null.
    RunResult RunProgram(const std::string& program, const std::vector<std::string>& args)
    {
        return FinishProgram(StartProgram(program, args), 0);
    }

    // What a forked child needs to become the program (HOME and the working
    // directory of the sandbox), made before the fork.
    struct ProgramExec {
        std::string home;
        std::string work;
        std::string program;
        std::vector<std::string> args;

        [[noreturn]] void Exec() const
        {
            setenv("HOME", home.c_str(), 1);
            if (chdir(work.c_str()) != 0)
                _exit(127);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    };
    ProgramExec PrepareExec(const std::string& program, const std::vector<std::string>& args) const
    {
        return ProgramExec{Path("userhome").string(), Path(m_workDir).string(), program, args};
    }

    // The sandbox directory the next programs start in ("work" by default).
    void SetWorkDir(const std::string& dir) { m_workDir = dir; }

    // Starts a program as RunProgram does, without waiting for it; its pid.
    pid_t StartProgram(const std::string& program, const std::vector<std::string>& args, const ProgramIo& io = {})
    {
        std::string outFile = Path(io.outName).string();
        std::string errFile = io.errName.empty() ? std::string() : Path(io.errName).string();
        ProgramExec exec = PrepareExec(program, args);
        pid_t pid = fork();
        if (pid == 0) {
            int in = open(io.input.c_str(), O_RDONLY);
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = errFile.empty() ? out : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0)
                _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            exec.Exec();
        }
        return pid;
    }

    // Waits for a started program (at most timeoutSeconds when not 0, then it
    // is killed and the code is -1) and reads what it printed to outName.
    RunResult FinishProgram(pid_t pid, int timeoutSeconds, const std::string& outName = "run.out")
    {
        RunResult r;
        int status = 0;
        if (pid > 0) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
            while (waitpid(pid, &status, timeoutSeconds ? WNOHANG : 0) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(pid, SIGKILL);
                    waitpid(pid, &status, 0);
                    status = -1;
                    break;
                }
                usleep(20000);
            }
        }
        r.code = pid > 0 && status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(Path(outName));
        return r;
    }

    RunResult Pelimor(const std::vector<std::string>& args) { return RunProgram(PELIMOR_PATH, args); }

    // The user configuration as the program keeps it in the current data
    // root, handed to use; saved back afterwards when save is set.
    template <class F>
    static void UseUserConfig(F use, bool save)
    {
        UseLoadedConfig(
            [&](SPP_Config&, SCA_DupConfigUser& user) {
                use(user);
                if (save) {
                    ASSERT_TRUE(user.SaveConfig(nullptr));
                }
            },
            true);
    }

    // The user configuration as the program keeps it, for a test to change
    // before the run.
    template <class F>
    void EditUserConfig(F edit)
    {
        UseUserConfig(edit, true);
    }

    std::vector<std::string> FilesIn(const std::string& dir)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Path(dir)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static bool Contains(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

private:
    std::string m_workDir = "work";
};

} // namespace pelmr_test
