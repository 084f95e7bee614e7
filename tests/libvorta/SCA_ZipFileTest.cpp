/*
 * Writes archives with SCA_ZipFile into a Sandbox directory and checks them with the external
 * unzip program, so a mistake of the writer is not hidden by its own reading. An archive goes
 * through Create, then AddFile for files or OpenFileInZip, WriteStringInZip and CloseFileInZip for
 * text, then Close. The target path appears only at Close, and added files are still read then, so
 * sources, stop events and progress data must live that long. RunProgram carries Entries and
 * Extract, and Pattern supplies repeatable data. Failing calls return 0, mostly checked along with
 * an errno value.
 */
#include "SCA_ZipFile.h"

#include "TestSandbox.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawnp gets it so that the child inherits
// the environment.
extern char** environ;

using namespace pelmr_test;

namespace {

// Runs a program with an argument list; returns its exit code and output.
int RunProgram(const std::vector<std::string>& args, std::string* output = nullptr)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Output and error stream share the pipe, so unzip's complaints show up in the failure
    // messages.
    posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 1);
    posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 2);
    posix_spawn_file_actions_addclose(&fa, pipeFd[0]);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn; the cast only meets the
    // char* signature.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must give up its write end before reading. While it is open, read would not
    // report the end of the output and the loop would hang.
    close(pipeFd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    // The pipe is drained before waitpid: a child with more output than the pipe holds would block
    // on writing while the parent waited for its exit.
    while ((n = read(pipeFd[0], buf, sizeof(buf))) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    close(pipeFd[0]);
    // Without a child, pid is not set and there is nothing to wait for.
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = out;
    // A child ended by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Entry names in archive order, from unzip's listing of one name per line. A last line without a
// newline counts too, and blank lines are skipped.
std::vector<std::string> Entries(const fs::path& zip)
{
    std::string out;
    EXPECT_EQ(RunProgram({"unzip", "-Z1", zip.string()}, &out), 0) << out;
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        if (end > start)
            names.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string Extract(const fs::path& zip, const std::string& entry)
{
    std::string out;
    EXPECT_EQ(RunProgram({"unzip", "-p", zip.string(), entry}, &out), 0);
    return out;
}

// Letters from 'a' to 'g' out of a generator with a fixed seed, so the same size gives the same
// bytes on each call and a test can compare or rewrite a source without keeping a copy.
std::string Pattern(std::size_t size)
{
    std::string s(size, '\0');
    unsigned v = 7;
    for (std::size_t i = 0; i < size; ++i) {
        v = v * 1103515245u + 12345u;
        s[i] = static_cast<char>((v >> 16) % 7 + 'a'); // compressible, not trivial
    }
    return s;
}

} // namespace

class ZipFileTest : public Sandbox {
protected:
    // Names in a directory, to show that no temporary file was left.
    std::vector<std::string> Names(const fs::path& dir)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // The directory iterator has no defined order; sorting lets the tests compare with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ZipFileTest, WritesAnArchiveThatUnzipAccepts)
{
    const std::string data = Pattern(300000);
    auto src = WriteFile("data/src/file.bin", data);
    auto zipPath = Path("out/report.zip");
    fs::create_directories(zipPath.parent_path());

    SCA_ZipFile zip(6, 49152, 0);
    EXPECT_EQ(zip.GetStatus(), 1u);
    EXPECT_EQ(zip.GetCompressionLevel(), 6u);
    SCA_ULONG err = 99;
    ASSERT_EQ(zip.Create(zipPath.c_str(), &err), 1);
    EXPECT_EQ(err, 0u);
    EXPECT_STREQ(zip.GetZipFileName(), zipPath.c_str());
    ASSERT_EQ(zip.AddFile(src.c_str(), src.c_str(), nullptr, nullptr, nullptr, &err), 1) << err;

    ASSERT_EQ(zip.OpenFileInZip("report.txt", &err), 1);
    std::string expectedText;
    for (int i = 0; i < 5000; ++i) { // more than one spool buffer
        // The two-byte UTF-8 characters must come back from the archive unchanged.
        std::string line = "line " + std::to_string(i) + " \xC3\xA9t\xC3\xA9";
        ASSERT_EQ(zip.WriteStringInZip(line.c_str(), &err), 1);
        // WriteStringInZip ends the string with a newline itself, so an empty string below still
        // adds one.
        expectedText += line + "\n";
    }
    ASSERT_EQ(zip.WriteStringInZip("", &err), 1);
    expectedText += "\n";
    ASSERT_EQ(zip.CloseFileInZip(&err), 1);
    EXPECT_EQ(zip.GetTotalItemsInZipFile(), 2u);
    EXPECT_FALSE(fs::exists(zipPath)); // nothing at the path before Close
    ASSERT_EQ(zip.Close(&err), 1) << err;
    EXPECT_EQ(zip.GetReady()->IsSet(), 1);

    std::string out;
    EXPECT_EQ(RunProgram({"unzip", "-t", zipPath.string()}, &out), 0) << out;
    // The source was added under its absolute path; the entry loses the leading slash.
    const std::string srcEntry = src.string().substr(1);
    EXPECT_EQ(Entries(zipPath), (std::vector<std::string>{srcEntry, "report.txt"}));
    EXPECT_EQ(Extract(zipPath, srcEntry), data);
    EXPECT_EQ(Extract(zipPath, "report.txt"), expectedText);
    EXPECT_EQ(Names(zipPath.parent_path()), (std::vector<std::string>{"report.zip"}));
}

TEST_F(ZipFileTest, CreateNeverReplacesAnExistingFile)
{
    auto existing = WriteFile("x.zip", "precious");
    auto target = WriteFile("target", "t");
    ASSERT_EQ(symlink(target.c_str(), Path("link.zip").c_str()), 0);
    // The link's target does not exist, so a check that follows links would find the path free.
    // Create must refuse it all the same, and the last check shows that no file was made through
    // the link.
    ASSERT_EQ(symlink(Path("nowhere").c_str(), Path("dangling.zip").c_str()), 0);
    for (const char* name : {"x.zip", "link.zip", "dangling.zip"}) {
        SCA_ZipFile zip(6, 49152, 0);
        SCA_ULONG err = 0;
        EXPECT_EQ(zip.Create(Path(name).c_str(), &err), 0) << name;
        EXPECT_EQ(err, static_cast<SCA_ULONG>(EEXIST)) << name;
    }
    EXPECT_EQ(ReadFile(existing), "precious");
    EXPECT_EQ(ReadFile(target), "t");
    EXPECT_FALSE(fs::exists(Path("nowhere")));
}

TEST_F(ZipFileTest, ArchiveThatAppearsMeanwhileIsNotReplaced)
{
    auto src = WriteFile("src", "data");
    auto zipPath = Path("late.zip");
    SCA_ZipFile zip(6, 49152, 0);
    SCA_ULONG err = 0;
    ASSERT_EQ(zip.Create(zipPath.c_str(), &err), 1);
    ASSERT_EQ(zip.AddFile(src.c_str(), "src", nullptr, nullptr, nullptr, &err), 1);
    // Create found the path free, so only Close can notice this file. It must fail with EEXIST and
    // remove its own temporary data.
    WriteFile("late.zip", "someone else's");
    EXPECT_EQ(zip.Close(&err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EEXIST));
    EXPECT_EQ(ReadFile(zipPath), "someone else's");
    EXPECT_EQ(Names(Root()), (std::vector<std::string>{"home", "late.zip", "src"}));
}

TEST_F(ZipFileTest, EntryNamesAreRelativeAndConfined)
{
    auto src = WriteFile("src", "data");
    auto zipPath = Path("names.zip");
    SCA_ZipFile zip(6, 49152, 0);
    SCA_ULONG err = 0;
    ASSERT_EQ(zip.Create(zipPath.c_str(), &err), 1);
    // Both leading slashes are dropped, so this is stored as abs/dir/name.txt.
    EXPECT_EQ(zip.AddFile(src.c_str(), "//abs/dir/name.txt", nullptr, nullptr, nullptr, &err), 1);
    // Each of these has an empty, "." or ".." part once leading slashes are gone: "/" becomes
    // empty, and "dir/" ends in an empty part.
    for (const char* bad : {"", "/", "../up", "a/../../b", "a/./b", "dir/", "a//b"}) {
        EXPECT_EQ(zip.AddFile(src.c_str(), bad, nullptr, nullptr, nullptr, &err), 0) << bad;
        EXPECT_EQ(err, static_cast<SCA_ULONG>(EINVAL)) << bad;
        EXPECT_EQ(zip.OpenFileInZip(bad, &err), 0) << bad;
    }
    // The same name as the first entry after its slashes were dropped, so duplicates are judged by
    // the stored name. The count below stays at 1.
    EXPECT_EQ(zip.AddFile(src.c_str(), "abs/dir/name.txt", nullptr, nullptr, nullptr, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EEXIST));
    EXPECT_EQ(zip.GetTotalItemsInZipFile(), 1u);
    ASSERT_EQ(zip.Close(&err), 1);
    EXPECT_EQ(Entries(zipPath), (std::vector<std::string>{"abs/dir/name.txt"}));
}

TEST_F(ZipFileTest, NonRegularSourcesAreRefused)
{
    auto target = WriteFile("target", "t");
    ASSERT_EQ(symlink(target.c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    SCA_ZipFile zip(6, 49152, 0);
    SCA_ULONG err = 0;
    ASSERT_EQ(zip.Create(Path("a.zip").c_str(), &err), 1);
    struct Case {
        fs::path path;
        int code;
    };
    // The link is refused although its target is a regular file, and the FIFO must be refused
    // without waiting for a writer.
    for (const Case& c :
         {Case{Path("link"), ELOOP}, Case{Path("fifo"), EINVAL}, Case{Root(), EISDIR}, Case{Path("missing"), ENOENT}}) {
        EXPECT_EQ(zip.AddFile(c.path.c_str(), "e", nullptr, nullptr, nullptr, &err), 0) << c.path;
        EXPECT_EQ(err, static_cast<SCA_ULONG>(c.code)) << c.path;
    }
}

// Every way an archive can fail leaves nothing behind: no archive, no
// temporary file.
TEST_F(ZipFileTest, FailureLeavesNoPartialArchive)
{
    const std::size_t size = 2 * 1024 * 1024;
    auto src = WriteFile("src", Pattern(size));

    { // the file shrinks between AddFile and Close
        SCA_ZipFile zip(6, 49152, 0);
        SCA_ULONG err = 0;
        ASSERT_EQ(zip.Create(Path("shrunk.zip").c_str(), &err), 1);
        ASSERT_EQ(zip.AddFile(src.c_str(), "src", nullptr, nullptr, nullptr, &err), 1);
        // Cuts the source from 2 MiB to 1 MiB after it was accepted. Close has to notice that the
        // data no longer match and give up the archive.
        ASSERT_EQ(truncate(src.c_str(), size / 2), 0);
        EXPECT_EQ(zip.Close(&err), 0);
        EXPECT_EQ(err, static_cast<SCA_ULONG>(EBUSY));
    }
    // Restores the full size, so that the next block can fail only through its stop event.
    WriteFile("src", Pattern(size));
    { // the stop event ends the compression
        // Declared before the archive and so destroyed after it; the archive still uses the event
        // in Close.
        SCA_Event stop(1, 0);
        SCA_ZipFile zip(6, 49152, 0);
        SCA_ULONG err = 0;
        ASSERT_EQ(zip.Create(Path("stopped.zip").c_str(), &err), 1);
        ASSERT_EQ(zip.AddFile(src.c_str(), "src", &stop, nullptr, nullptr, &err), 1);
        // Set before Close starts, so the result does not depend on timing.
        stop.Set();
        EXPECT_EQ(zip.Close(&err), 0);
        EXPECT_EQ(err, static_cast<SCA_ULONG>(ECANCELED));
    }
    { // abandoned without Close, with a text entry open
        SCA_ZipFile zip(6, 49152, 0);
        SCA_ULONG err = 0;
        ASSERT_EQ(zip.Create(Path("abandoned.zip").c_str(), &err), 1);
        ASSERT_EQ(zip.AddFile(src.c_str(), "src", nullptr, nullptr, nullptr, &err), 1);
        ASSERT_EQ(zip.OpenFileInZip("text", &err), 1);
        ASSERT_EQ(zip.WriteStringInZip("a line", &err), 1);
    }
    // Checked after the blocks, when the destructors have run too; the abandoned archive has
    // nothing else to clean it up.
    EXPECT_EQ(Names(Root()), (std::vector<std::string>{"home", "src"}));
}

namespace {

// Keeps the added-up deltas apart from the last running count, so that the test can check one
// against the other.
struct Progress {
    SCA_UINT64 sum = 0;
    SCA_UINT64 lastDone = 0;
    SCA_UINT64 total = 0;
    int calls = 0;
};

// user is the Progress object passed to AddFile. Calls still come during Close, so it must outlive
// that call.
int OnProgress(SCA_UINT64 total, SCA_UINT64 done, SCA_UINT64 delta, void* user)
{
    auto* p = static_cast<Progress*>(user);
    p->sum += delta;
    p->lastDone = done;
    p->total = total;
    ++p->calls;
    return 1;
}

} // namespace

TEST_F(ZipFileTest, ProgressCountsTheBytesOfTheAddedFile)
{
    const std::size_t size = 1000000;
    auto src = WriteFile("src", Pattern(size));
    Progress p;
    SCA_ZipFile zip(6, 49152, 0);
    SCA_ULONG err = 0;
    ASSERT_EQ(zip.Create(Path("p.zip").c_str(), &err), 1);
    ASSERT_EQ(zip.AddFile(src.c_str(), "src", nullptr, &OnProgress, &p, &err), 1);
    ASSERT_EQ(zip.Close(&err), 1);
    // More than one call shows that progress comes in steps. A sum equal to the size then shows
    // that the deltas neither overlap nor leave a gap.
    EXPECT_GT(p.calls, 1);
    EXPECT_EQ(p.sum, size);
    EXPECT_EQ(p.lastDone, size);
    EXPECT_EQ(p.total, size);
}

TEST_F(ZipFileTest, LevelZeroStoresAndEmptyArchiveIsValid)
{
    auto src = WriteFile("src", Pattern(10000));
    SCA_ZipFile stored(0, 49152, 0);
    SCA_ULONG err = 0;
    ASSERT_EQ(stored.Create(Path("stored.zip").c_str(), &err), 1);
    ASSERT_EQ(stored.AddFile(src.c_str(), "src", nullptr, nullptr, nullptr, &err), 1);
    ASSERT_EQ(stored.Close(&err), 1);
    std::string out;
    EXPECT_EQ(RunProgram({"unzip", "-v", Path("stored.zip").string()}, &out), 0);
    // unzip lists the method of each entry; "Stored" means the data were not compressed.
    EXPECT_NE(out.find("Stored"), std::string::npos) << out;
    EXPECT_EQ(RunProgram({"unzip", "-t", Path("stored.zip").string()}, &out), 0) << out;

    SCA_ZipFile empty(6, 49152, 0);
    ASSERT_EQ(empty.Create(Path("empty.zip").c_str(), &err), 1);
    ASSERT_EQ(empty.Close(&err), 1);
    const std::string bytes = ReadFile(Path("empty.zip"));
    // A ZIP without entries is just the end of central directory record: 22 bytes without a
    // comment, starting with PK and the bytes 5 and 6.
    ASSERT_EQ(bytes.size(), 22u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x05\x06", 4));
}

TEST_F(ZipFileTest, OneArchiveAtATimePerObject)
{
    SCA_ZipFile zip(6, 49152, 0);
    SCA_ULONG err = 0;
    // Without a Create there is no archive to write to or close, so both calls fail.
    EXPECT_EQ(zip.WriteStringInZip("x", &err), 0);
    EXPECT_EQ(zip.Close(&err), 0);
    ASSERT_EQ(zip.Create(Path("a.zip").c_str(), &err), 1);
    // The refused second Create must leave a.zip usable; the following steps go on writing to it.
    EXPECT_EQ(zip.Create(Path("b.zip").c_str(), &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EBUSY));
    ASSERT_EQ(zip.OpenFileInZip("one", &err), 1);
    // One text entry can be open at a time; "one" stays open and takes the next string.
    EXPECT_EQ(zip.OpenFileInZip("two", &err), 0);
    ASSERT_EQ(zip.WriteStringInZip("x", &err), 1);
    // Close finishes the open text entry.
    ASSERT_EQ(zip.Close(&err), 1);
    EXPECT_EQ(Extract(Path("a.zip"), "one"), "x\n");
    // The object can write a second archive.
    ASSERT_EQ(zip.Create(Path("b.zip").c_str(), &err), 1);
    ASSERT_EQ(zip.Close(&err), 1);
}

// A file above 4 GiB needs ZIP64 entries. Compressing 4 GiB takes about half
// a minute, so this runs only when slow tests are asked for.
TEST_F(ZipFileTest, FileAboveFourGiBIsWrittenAsZip64)
{
    if (!std::getenv("PELMR_SLOW_TESTS"))
        GTEST_SKIP() << "set PELMR_SLOW_TESTS=1 to compress a sparse 4 GiB file";
    // 4294967396 bytes, just above the 4294967295 that a 32-bit size field can hold. The cast
    // comes before the shift, as 4 << 30 does not fit an int.
    const SCA_UINT64 size = (SCA_UINT64(4) << 30) + 100;
    auto src = Path("big");
    WriteFile("big", "");
    // Growing the empty file this way makes it sparse: it reads as zeros but takes hardly any disk
    // space.
    ASSERT_EQ(truncate(src.c_str(), static_cast<off_t>(size)), 0);
    SCA_ZipFile zip(1, 49152, 0);
    SCA_ULONG err = 0;
    ASSERT_EQ(zip.Create(Path("big.zip").c_str(), &err), 1);
    ASSERT_EQ(zip.AddFile(src.c_str(), "big", nullptr, nullptr, nullptr, &err), 1);
    ASSERT_EQ(zip.Close(&err), 1) << err;
    std::string out;
    EXPECT_EQ(RunProgram({"unzip", "-v", Path("big.zip").string()}, &out), 0) << out;
    // A size cut to 32 bits would be listed as 100, so the full number shows that the 64-bit size
    // was written.
    EXPECT_NE(out.find(std::to_string(size)), std::string::npos) << out;
    EXPECT_EQ(RunProgram({"unzip", "-t", Path("big.zip").string()}, &out), 0) << out;
}
