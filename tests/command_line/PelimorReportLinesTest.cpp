// End-to-end tests of how pelimor reads a report file from outside: a line
// longer than a report can hold is refused where it starts, naming the file
// and the line, without reading the rest of it into memory; the longest line a
// report legally holds still loads.
#include "PelimorFixture.h"
#include "SCA_DupReport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

// Bytes of the endless line: far more than the program needs to run, so
// that reading it whole shows in the peak memory.
constexpr off_t kEndless = off_t(256) << 20;
constexpr long kPeakLimitKiB = 96 << 10;

class PelimorReportLinesTest : public pelmr_test::PelimorFixture {
protected:
    void SetUp() override
    {
        PelimorFixture::SetUp();
        WriteFile("tree/a/same.bin", std::string(3000, 's'));
        WriteFile("tree/b/same.bin", std::string(3000, 's'));
        WriteFile("tree/b/other.bin", std::string(3000, 's'));
    }

    // pelimor run to its end, with its peak resident memory in KiB. A child
    // forked from this test program starts with the test program's pages
    // resident, and Linux keeps that peak across exec, so pelimor is forked
    // from a small launcher that reports its child's own peak.
    RunResult RunMeasured(const std::vector<std::string>& args, long* peakKiB)
    {
        static const char* const kLauncher = "import os, sys\n"
                                             "pid = os.fork()\n"
                                             "if pid == 0:\n"
                                             "    os.execv(sys.argv[2], sys.argv[2:])\n"
                                             "_, status, usage = os.wait4(pid, 0)\n"
                                             "open(sys.argv[1], 'w').write(str(usage.ru_maxrss))\n"
                                             "sys.exit(os.waitstatus_to_exitcode(status) & 0xff)\n";
        std::string peakFile = Path("peak.txt").string();
        std::vector<std::string> launch = {"-c", kLauncher, peakFile, PELIMOR_PATH};
        launch.insert(launch.end(), args.begin(), args.end());
        pid_t pid = StartProgram("/usr/bin/python3", launch);
        RunResult r;
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid) {
            ADD_FAILURE() << "pelimor did not run";
            return r;
        }
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(Path("run.out"));
        std::string peak = ReadFile(peakFile);
        EXPECT_FALSE(peak.empty()) << "the launcher did not report pelimor's peak";
        *peakKiB = peak.empty() ? 0 : std::stol(peak);
        return r;
    }

    // A report file of a search of tree/, as pelimor saves it.
    std::string SavedReport()
    {
        std::string file = Path("saved.bkr").string();
        RunResult r = Pelimor({"-search", Path("tree").string(), "-save_report", file, "-no_results"});
        EXPECT_EQ(r.code, 0) << r.out;
        return ReadFile(file);
    }
};

struct EndlessCase {
    const char* name;
    // Whole lines of a sound report kept before the endless one.
    bool afterHeader;
};

void PrintTo(const EndlessCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorEndlessLineTest : public PelimorReportLinesTest, public testing::WithParamInterface<EndlessCase> {};

// The endless line is a sparse tail of zero bytes (no line end): cheap to
// make, and costly only to a reader that keeps it whole.
TEST_P(PelimorEndlessLineTest, RefusedAtTheLimitNamingFileAndLine)
{
    std::string prefix;
    std::size_t line = 1;
    if (GetParam().afterHeader) {
        std::string sound = SavedReport();
        // Cut after the middle line end: the header and some lists stay whole.
        std::size_t cut = sound.find('\n', sound.size() / 2);
        ASSERT_NE(cut, std::string::npos);
        prefix = sound.substr(0, cut + 1);
        line = static_cast<std::size_t>(std::count(prefix.begin(), prefix.end(), '\n')) + 1;
    }
    std::string file = WriteFile("endless.bkr", prefix).string();
    ASSERT_EQ(truncate(file.c_str(), kEndless), 0);

    long peak = 0;
    RunResult r = RunMeasured({"-validate_report", file}, &peak);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Error.")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Line " + std::to_string(line) + " of " + file + " is longer than " +
                                    std::to_string(SCA_DUP_REPORT_LINE_LIMIT) + " bytes"))
        << r.out;
    EXPECT_LT(peak, kPeakLimitKiB) << "peak resident memory in KiB";
}

INSTANTIATE_TEST_SUITE_P(Reports, PelimorEndlessLineTest,
                         testing::Values(EndlessCase{"FirstLine", false}, EndlessCase{"AfterSoundLines", true}),
                         [](const testing::TestParamInfo<EndlessCase>& info) { return std::string(info.param.name); });

// The longest line a report holds: a directory path as long as the files in
// it can still be opened by their paths, all backslashes (each escaped twice
// in the file). A search of it saves a report that validates.
TEST_F(PelimorReportLinesTest, LongestLegalPathLineLoads)
{
    std::string dir = Path("deep").string();
    const std::size_t total = SCA_PATH_SIZE - 1 - std::string("/x.bin").size();
    while (dir.size() < total) {
        std::size_t part = std::min<std::size_t>(255, total - dir.size() - 1);
        if (part == 0)
            break;
        dir += "/" + std::string(part, '\\');
    }
    ASSERT_GE(dir.size(), total - 1);
    fs::create_directories(dir);
    for (const char* name : {"x.bin", "y.bin"}) {
        int fd = ::open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << dir.size();
        std::string bytes(3000, 'd');
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    std::string file = Path("deep.bkr").string();
    RunResult r = Pelimor({"-search", Path("deep").string(), "-save_report", file, "-no_results"});
    ASSERT_EQ(r.code, 0) << r.out;
    std::string content = ReadFile(file);
    std::size_t longest = 0;
    for (std::size_t at = 0, end; at < content.size(); at = end + 1) {
        end = content.find('\n', at);
        if (end == std::string::npos)
            break;
        longest = std::max(longest, end - at);
    }
    EXPECT_GT(longest, 4 * (SCA_PATH_SIZE - 300)) << "the deep path is not in the report";

    RunResult v = Pelimor({"-validate_report", file});
    EXPECT_EQ(v.code, 0) << v.out;
    EXPECT_TRUE(Contains(v.out, "Ok.")) << v.out;
}

} // namespace
