/*
 * Tests SCA_File on real sandbox files: open modes, reading and writing, 64-bit positions, line
 * input and file identity. Compile-time checks first pin the numeric values of the modes, since
 * some tests pass plain numbers. Tests that write usually do so in an inner scope, so that the
 * object is gone before the content is checked through ReadFile or a second object. Failing opens
 * run from a table, and a separate test covers an object that was never opened.
 */
#include "SCA_File.h"

#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

// A changed flag stops the build here. The sharing and sequential flags together add 1536, which
// turns 10 into 1546 and 20 into 1556, the numbers used further down.
static_assert(SCA_FILE_MODE_READ == 10);
static_assert(SCA_FILE_MODE_WRITE_EXISTING == 18);
static_assert(SCA_FILE_MODE_CREATE == 20);
static_assert((SCA_FILE_MODE_READ | SCA_FILE_SHARE_READ | SCA_FILE_SEQUENTIAL) == 1546);
static_assert((SCA_FILE_MODE_CREATE | SCA_FILE_SHARE_READ | SCA_FILE_SEQUENTIAL) == 1556);
static_assert(SCA_FILE_MODE_CREATE_NEW == 1684);

class SCA_FileTest : public Sandbox {};

TEST_F(SCA_FileTest, WritesReadsAndReportsSize)
{
    std::string path = Path("data.bin").string();
    SCA_ULONG err = 0;
    {
        SCA_File f;
        ASSERT_EQ(f.Open(path.c_str(), 1556, &err), 1) << err;
        EXPECT_EQ(f.GetOpenMode(), 1556u);
        SCA_ULONG written = 0;
        ASSERT_EQ(f.Write("hello world", 11, &written, &err), 1);
        EXPECT_EQ(written, 11u);
        EXPECT_EQ(f.GetPos(), 11u);
        EXPECT_EQ(f.Flush(), 1);
    }
    SCA_File f;
    ASSERT_EQ(f.Open(path.c_str(), 1546, &err), 1);
    SCA_UINT64 size = 0;
    ASSERT_EQ(f.GetFileSize(&size, &err), 1);
    EXPECT_EQ(size, 11u);
    char buf[32] = {};
    SCA_ULONG got = 0;
    // The explicit 64-bit type selects the overload with a single offset. From offset 6 only 5 of
    // the 11 bytes remain, so the read is short yet succeeds.
    ASSERT_EQ(f.Seek(SCA_UINT64{6}, &err), 1);
    ASSERT_EQ(f.Read(buf, sizeof(buf), &got, &err), 1);
    EXPECT_EQ(got, 5u);
    // The buffer was zeroed beforehand, which supplies the terminator; the 5 bytes read contain
    // none.
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(f.IsEof(), 1);
    // A read at the end gives nothing and is not an error.
    ASSERT_EQ(f.Read(buf, sizeof(buf), &got, &err), 1);
    EXPECT_EQ(got, 0u);
}

TEST_F(SCA_FileTest, PositionsAndSizesBeyondFourGigabytes)
{
    std::string path = Path("sparse.bin").string();
    // The file has 5 GiB and the write goes to 4 GiB + 10, so an offset cut to 32 bits would land
    // at 10 and the checks below would fail.
    const SCA_UINT64 big = 5ull << 30;
    const SCA_UINT64 at = (4ull << 30) + 10;
    SCA_ULONG err = 0;
    SCA_File f;
    ASSERT_EQ(f.Open(path.c_str(), SCA_FILE_READ | SCA_FILE_WRITE | SCA_FILE_CREATE, &err), 1) << err;
    // Extends the file without writing data, so on file systems with sparse files it takes up
    // almost no space.
    ASSERT_EQ(f.SetFileSize(big, &err), 1) << err;
    SCA_UINT64 size = 0;
    ASSERT_EQ(f.GetFileSize(&size, &err), 1);
    EXPECT_EQ(size, big);

    ASSERT_EQ(f.SetPos(at, &err), 1);
    SCA_ULONG written = 0;
    ASSERT_EQ(f.Write("tail", 4, &written, &err), 1);
    EXPECT_EQ(f.GetPos(), at + 4);
    EXPECT_EQ(f.GetPosHigh(), 1u);
    // The position after the write is 4 GiB + 14, which splits into a high part of 1 and a low
    // part of 14.
    SCA_ULONG high = 0, low = 0;
    ASSERT_EQ(f.GetCurrentPos(&high, &low), 1);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 14u);

    // The overload with a high and a low part: 1 * 2^32 + 10 is the offset where "tail" was
    // written.
    ASSERT_EQ(f.Seek(1, 10, &err), 1);
    char buf[4];
    SCA_ULONG got = 0;
    ASSERT_EQ(f.Read(buf, 4, &got, &err), 1);
    ASSERT_EQ(got, 4u);
    EXPECT_EQ(std::memcmp(buf, "tail", 4), 0);
    // The hole reads as zeros.
    ASSERT_EQ(f.Seek(SCA_UINT64{3} << 30, &err), 1);
    ASSERT_EQ(f.Read(buf, 4, &got, &err), 1);
    EXPECT_EQ(std::memcmp(buf, "\0\0\0\0", 4), 0);
    EXPECT_EQ(f.IsEof(), 0);

    // Shrinking works as well as growing; the new end falls in the middle of the four bytes
    // written.
    ASSERT_EQ(f.SetFileSize(at + 2, &err), 1);
    ASSERT_EQ(f.GetFileSize(&size, &err), 1);
    EXPECT_EQ(size, at + 2);
}

TEST_F(SCA_FileTest, ExclusiveCreateNeverTouchesAnExistingFile)
{
    fs::path existing = WriteFile("keep.txt", "precious");
    SCA_ULONG err = 0;
    SCA_File f;
    EXPECT_EQ(f.Open(existing.c_str(), SCA_FILE_MODE_CREATE_NEW, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EEXIST));
    EXPECT_EQ(ReadFile(existing), "precious");

    // Not even through a symbolic link that points at a missing name.
    fs::path link = Path("link.txt");
    fs::create_symlink(Path("missing.txt"), link);
    EXPECT_EQ(f.Open(link.c_str(), SCA_FILE_MODE_CREATE_NEW, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EEXIST));
    EXPECT_FALSE(fs::exists(Path("missing.txt")));

    std::string fresh = Path("new.txt").string();
    // The same object opens normally after two failed attempts, so a failure leaves it usable.
    ASSERT_EQ(f.Open(fresh.c_str(), SCA_FILE_MODE_CREATE_NEW, &err), 1);
    EXPECT_EQ(f.WriteString("line"), 1);
}

TEST_F(SCA_FileTest, CreateEmptiesWriteExistingKeepsAndAppendAdds)
{
    fs::path p = WriteFile("log.txt", "old content\n");
    SCA_ULONG err = 0;
    {
        SCA_File f;
        // This mode keeps the content and starts at the beginning, so the position is moved to the
        // end (12 bytes) first; otherwise "more" would overwrite "old ". WriteString adds the
        // newline itself.
        ASSERT_EQ(f.Open(p.c_str(), SCA_FILE_MODE_WRITE_EXISTING, &err), 1);
        SCA_UINT64 size = 0;
        ASSERT_EQ(f.GetFileSize(&size, &err), 1);
        ASSERT_EQ(f.SetPos(size, &err), 1);
        EXPECT_EQ(f.WriteString("more"), 1);
    }
    EXPECT_EQ(ReadFile(p), "old content\nmore\n");
    {
        SCA_File f;
        // With the append flag no SetPos is needed. The formatted variant ends its line with a
        // newline too.
        ASSERT_EQ(f.Open(p.c_str(), SCA_FILE_WRITE | SCA_FILE_APPEND, &err), 1);
        EXPECT_EQ(f.WriteStringEx("n=%d %s", 5, "x"), 1);
    }
    EXPECT_EQ(ReadFile(p), "old content\nmore\nn=5 x\n");
    {
        SCA_File f;
        // Opening alone empties the file, without a single write.
        ASSERT_EQ(f.Open(p.c_str(), SCA_FILE_MODE_CREATE, &err), 1);
    }
    EXPECT_EQ(ReadFile(p), "");

    SCA_File f;
    std::string missing = Path("nope.txt").string();
    EXPECT_EQ(f.Open(missing.c_str(), SCA_FILE_MODE_WRITE_EXISTING, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOENT));
    EXPECT_FALSE(fs::exists(missing));
}

// One refused open: a name inside the sandbox, the mode, and the errno value expected. The test
// creates "dir", "file.txt" and "fifo"; any other name is missing.
struct OpenFailure {
    const char* what;
    SCA_ULONG mode;
    int expected;
};

class SCA_FileOpenFailure : public Sandbox, public testing::WithParamInterface<OpenFailure> {};

TEST_P(SCA_FileOpenFailure, GivesTheErrorCode)
{
    fs::create_directories(Path("dir"));
    WriteFile("file.txt", "x");
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::string target = Path(GetParam().what).string();
    SCA_File f;
    SCA_ULONG err = 0;
    EXPECT_EQ(f.Open(target.c_str(), GetParam().mode, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(GetParam().expected));
    // A failed open leaves the object without a file, and the position then reads as this marker
    // value.
    EXPECT_EQ(f.GetPos(), 0xFFFFFFFFull);
}

// The last three rows use a regular file that exists, so the mode alone causes the refusal:
// opening with neither read nor write, creating without write access, and a read mode combined
// with 0x10000.
INSTANTIATE_TEST_SUITE_P(Table, SCA_FileOpenFailure,
                         testing::Values(OpenFailure{"absent.txt", SCA_FILE_MODE_READ, ENOENT},
                                         OpenFailure{"dir", SCA_FILE_MODE_READ, EISDIR},
                                         // A FIFO would block the opener: refused at once.
                                         OpenFailure{"fifo", SCA_FILE_MODE_READ, EINVAL},
                                         OpenFailure{"file.txt", SCA_FILE_OPEN_EXISTING, EINVAL},
                                         OpenFailure{"file.txt", SCA_FILE_READ | SCA_FILE_CREATE, EINVAL},
                                         OpenFailure{"file.txt", SCA_FILE_READ | 0x10000, EINVAL}),
                         [](const auto& info) {
                             // The mode is part of the test name because "file.txt" occurs in
                             // three rows.
                             return pelmr_test::CaseName(info.index, std::string(info.param.what) + " mode " +
                                                                         std::to_string(info.param.mode));
                         });

TEST(SCA_File, UnopenedFileFailsWithoutCrashing)
{
    SCA_File f;
    SCA_ULONG err = 0;
    EXPECT_EQ(f.GetPos(), 0xFFFFFFFFull);
    EXPECT_EQ(f.GetPosHigh(), 0xFFFFFFFFu);
    char buf[4];
    // Starts at 99 to prove that a failed read sets the count to 0, so a caller cannot take a
    // stale count for data.
    SCA_ULONG got = 99;
    EXPECT_EQ(f.Read(buf, 4, &got, &err), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EBADF));
    EXPECT_EQ(f.WriteString("x"), 0);
    EXPECT_EQ(f.GetVirtualFile(), nullptr);
    SCA_UINT64 size = 0;
    EXPECT_EQ(f.GetFileSize(&size, &err), 0);
}

TEST_F(SCA_FileTest, ReadStringSplitsLinesAndLongLinesOnCharacterBoundaries)
{
    // Covers both line endings, an empty line, a line of three two-byte UTF-8 characters and a
    // last line without a newline.
    fs::path p = WriteFile("lines.txt", "first\r\nsecond\n\n\xC3\xA9\xC3\xA9\xC3\xA9\nlast");
    SCA_File f;
    SCA_ULONG err = 0;
    ASSERT_EQ(f.Open(p.c_str(), SCA_FILE_MODE_READ, &err), 1);
    char buf[64];
    ASSERT_EQ(f.ReadString(buf, sizeof(buf), &err), 1);
    EXPECT_STREQ(buf, "first");
    ASSERT_EQ(f.ReadString(buf, sizeof(buf), &err), 1);
    EXPECT_STREQ(buf, "second");
    ASSERT_EQ(f.ReadString(buf, sizeof(buf), &err), 1);
    // An empty line is a success with an empty string. The end of the file shows only in the
    // return value, never in the text.
    EXPECT_STREQ(buf, "");
    // Room for three bytes: the pieces hold whole characters only.
    char small[4];
    // One character takes 2 of the 3 usable bytes and a second would need 4, so each piece holds a
    // single character and the rest of the line waits for the next call.
    ASSERT_EQ(f.ReadString(small, sizeof(small), &err), 1);
    EXPECT_STREQ(small, "\xC3\xA9");
    ASSERT_EQ(f.ReadString(small, sizeof(small), &err), 1);
    EXPECT_STREQ(small, "\xC3\xA9");
    // The third piece also uses up the newline behind it; otherwise the next call would return an
    // empty line and not "last".
    ASSERT_EQ(f.ReadString(small, sizeof(small), &err), 1);
    EXPECT_STREQ(small, "\xC3\xA9");
    ASSERT_EQ(f.ReadString(buf, sizeof(buf), &err), 1);
    EXPECT_STREQ(buf, "last");
    // The line without a newline was still delivered, and only the call after it returns 0.
    EXPECT_EQ(f.ReadString(buf, sizeof(buf), &err), 0);
}

TEST_F(SCA_FileTest, PropertiesIdentifyOneFileUnderTwoNames)
{
    fs::path a = WriteFile("a.txt", "same");
    fs::path b = Path("b.txt");
    fs::create_hard_link(a, b);
    // Has the same content as the first file, so the difference below must come from the file's
    // identity and not from its data.
    fs::path c = WriteFile("c.txt", "same");
    SCA_ULONG err = 0;
    SCA_File fa, fb, fc;
    ASSERT_EQ(fa.Open(a.c_str(), 10, &err), 1);
    ASSERT_EQ(fb.Open(b.c_str(), 10, &err), 1);
    ASSERT_EQ(fc.Open(c.c_str(), 10, &err), 1);
    SCA_ULONG ma = 0, na = 0, mb = 0, nb = 0, mc = 0, nc = 0;
    SCA_UINT64 ia = 0, ib = 0, ic = 0;
    ASSERT_EQ(fa.GetProperties(&ma, &na, &ia), 1);
    ASSERT_EQ(fb.GetProperties(&mb, &nb, &ib), 1);
    ASSERT_EQ(fc.GetProperties(&mc, &nc, &ic), 1);
    // All three values agree for the two names of one file, and the third sets the separate file
    // apart.
    EXPECT_EQ(ma, mb);
    EXPECT_EQ(na, nb);
    EXPECT_EQ(ia, ib);
    EXPECT_NE(ia, ic);
    EXPECT_EQ(fa.GetHardLinks(), 2u);
    EXPECT_EQ(fc.GetHardLinks(), 1u);
}
