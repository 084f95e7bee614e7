/*
 * Writes strings through SCA_StringStor to a file or to memory and reads them back, comparing both
 * the strings and the raw bytes. A store holds one string per line, with line feeds and
 * backslashes inside a string escaped. Create or CreateMemory starts writing and Close completes
 * it; Open or OpenMemory starts reading. A file being written takes the place of the old one only
 * at Close. Reading ends with a null pointer both at the end and at a bad line, so the tests ask
 * GetError which of the two it was.
 */
#include "SCA_StringStor.h"

#include "TestSandbox.h"

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelmr_test;

namespace {

std::vector<std::string> TrickyStrings()
{
    // Three megabytes, a line feed and a run of backslashes, built in place.
    std::string large(3 << 20, 'x');
    // The line feed and the backslashes need escaping, so the stored line is longer than the
    // string.
    large += '\n';
    large.append(100, '\\');
    // Strings with a zero byte are given with their length, since a plain literal would end there:
    // "zero\0byte" has 4 + 1 + 4 = 9 bytes. The literal with \x01 is split because a hex escape
    // also takes the hex digits after it, such as the "a" of "arated".
    return {
        "",
        "plain text",
        "line one\nline two\n",
        "\n",
        "back\\slash and \\n literally",
        "\\",
        "ends with backslash\\",
        "cr\r\nlf",
        "\x01"
        "sep\x01"
        "arated\x01",
        std::string("zero\0byte", 9),
        std::string(1, '\0'),
        "\xff\xfe not UTF-8 \xc3",
        "caf\xc3\xa9 \xe2\x82\xac",
        large,
    };
}

// Uses the returned length, not the terminator, so zero bytes inside a string are kept. The loop
// also stops at a refused line; callers compare the count and then check GetError.
std::vector<std::string> ReadAll(SCA_StringStor& store)
{
    std::vector<std::string> out;
    std::size_t len;
    while (const char* s = store.GetNextString(&len))
        out.emplace_back(s, len);
    return out;
}

class StringStorTest : public Sandbox {};

TEST_F(StringStorTest, AnyBytesComeBackWholeFromFileAndMemory)
{
    std::vector<std::string> strings = TrickyStrings();
    std::string path = Path("store.txt").string();

    SCA_StringStor writer;
    ASSERT_EQ(writer.Create(path.c_str()), 1);
    SCA_StringStor memWriter;
    ASSERT_EQ(memWriter.CreateMemory(), 1);
    for (const std::string& s : strings) {
        ASSERT_EQ(writer.WriteRaw(s.data(), s.size()), 1);
        ASSERT_EQ(memWriter.WriteRaw(s.data(), s.size()), 1);
    }
    // The file exists under its name only after a successful Close, so this has to come before the
    // reader opens it.
    ASSERT_EQ(writer.Close(), 1);
    ASSERT_EQ(memWriter.Close(), 1);

    SCA_StringStor reader;
    ASSERT_EQ(reader.Open(path.c_str()), 1);
    EXPECT_EQ(ReadAll(reader), strings);
    EXPECT_EQ(reader.GetError(), SCA_STOR_OK);

    SCA_StringStor memReader;
    ASSERT_EQ(memReader.OpenMemory(memWriter.GetMemory().data(), memWriter.GetMemory().size()), 1);
    EXPECT_EQ(ReadAll(memReader), strings);
    EXPECT_EQ(memReader.GetError(), SCA_STOR_OK);

    // Every line end in the file ends a string.
    std::string raw = ReadFile(path);
    // The line feeds inside the strings must not appear as such in the file; each one left there
    // would raise this count above the number of strings.
    EXPECT_EQ(static_cast<std::size_t>(std::count(raw.begin(), raw.end(), '\n')), strings.size());
    // Both kinds of store give the same bytes, so data written to one can be read through the
    // other.
    EXPECT_EQ(raw, memWriter.GetMemory());
}

TEST_F(StringStorTest, ManyStringsAcrossReadBlocksKeepOrder)
{
    std::string path = Path("many.txt").string();
    const int count = 300000;
    SCA_StringStor writer;
    ASSERT_EQ(writer.Create(path.c_str()), 1);
    // Every string contains a backslash, and each seventh a line feed as well: 14 gives "14\with",
    // a line feed and "newline", while 15 gives "15\v". Escapes therefore fall at many different
    // places in the reader's blocks.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(writer.WriteString("%d\\%s", i, i % 7 ? "v" : "with\nnewline"), 1);
    ASSERT_EQ(writer.Close(), 1);

    SCA_StringStor reader;
    ASSERT_EQ(reader.Open(path.c_str()), 1);
    // The longest text is 19 characters, six digits, the backslash and twelve more, so 64 is
    // ample.
    char expect[64];
    for (int i = 0; i < count; ++i) {
        const char* s = reader.GetNextString();
        ASSERT_NE(s, nullptr) << i;
        std::snprintf(expect, sizeof expect, "%d\\%s", i, i % 7 ? "v" : "with\nnewline");
        ASSERT_STREQ(s, expect);
    }
    EXPECT_EQ(reader.GetNextString(), nullptr);
    EXPECT_EQ(reader.GetError(), SCA_STOR_OK);
}

TEST_F(StringStorTest, WriteStringFormatsLongTexts)
{
    SCA_StringStor store;
    ASSERT_EQ(store.CreateMemory(), 1);
    // The formatted text has 3 + 5000 + 4 = 5007 characters and must not be cut to some fixed
    // buffer size.
    std::string big(5000, 'q');
    ASSERT_EQ(store.WriteString("%lu|%s|%s", 42ul, big.c_str(), "end"), 1);
    ASSERT_EQ(store.Close(), 1);
    SCA_StringStor reader;
    ASSERT_EQ(reader.OpenMemory(store.GetMemory().data(), store.GetMemory().size()), 1);
    EXPECT_EQ(std::string(reader.GetNextString()), "42|" + big + "|end");
}

TEST_F(StringStorTest, BufferReadCutsOnCharacterBoundaryAndReports)
{
    SCA_StringStor store;
    ASSERT_EQ(store.CreateMemory(), 1);
    store.WriteString("%s", "ab\xc3\xa9z"); // 'é' spans bytes 2 and 3
    store.WriteString("%s", "fits");
    store.Close();

    SCA_StringStor reader;
    ASSERT_EQ(reader.OpenMemory(store.GetMemory().data(), store.GetMemory().size()), 1);
    ReportCatcher reports;
    // Room for three bytes and the terminator. The third byte would be the first half of the
    // two-byte character, so the cut moves back to "ab".
    char buf[4];
    // A cut string still counts as read and returns 1; the warning is the only sign of the loss.
    ASSERT_EQ(reader.GetNextString(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "ab");
    EXPECT_TRUE(reports.Has(SCA_LEVEL_WARNING, "cut"));
    reports.Clear();
    char big[16];
    // The next call gives the next string: the rest of the cut one is dropped, not returned as a
    // string of its own.
    ASSERT_EQ(reader.GetNextString(big, sizeof big), 1);
    EXPECT_STREQ(big, "fits");
    EXPECT_TRUE(reports.Entries().empty());
    EXPECT_EQ(reader.GetNextString(big, sizeof big), 0);
}

struct BadStoreCase {
    const char* name;
    std::string content;
    // How many strings come back before the bad line ends the reading.
    std::size_t goodStrings;
};

class StringStorBadInput : public Sandbox, public testing::WithParamInterface<BadStoreCase> {};

TEST_P(StringStorBadInput, IsRefusedNotReturnedCut)
{
    const BadStoreCase& c = GetParam();
    // The same content goes through memory and through a file, and both must stop at the same
    // place with the same error.
    for (int memory = 0; memory < 2; ++memory) {
        SCA_StringStor reader;
        if (memory) {
            ASSERT_EQ(reader.OpenMemory(c.content.data(), c.content.size()), 1);
        } else {
            std::string path = WriteFile("bad.txt", c.content).string();
            // Opening succeeds, because the content is judged only as the lines are read. GetError
            // therefore has to be asked after ReadAll.
            ASSERT_EQ(reader.Open(path.c_str()), 1);
        }
        EXPECT_EQ(ReadAll(reader).size(), c.goodStrings);
        EXPECT_EQ(reader.GetError(), SCA_STOR_ERR_FORMAT);
    }
}

// A line without its line feed counts as cut off: "one\ntwo" gives only "one". A backslash is
// valid only as part of a known escape, so "\q" is refused, and so is a backslash directly before
// the line end.
INSTANTIATE_TEST_SUITE_P(Cases, StringStorBadInput,
                         testing::Values(BadStoreCase{"LastLineWithoutEnd", "one\ntwo", 1},
                                         BadStoreCase{"OnlyCutLine", "x", 0},
                                         BadStoreCase{"UnknownEscape", "ok\nbad\\q\n", 1},
                                         BadStoreCase{"BackslashAtLineEnd", "bad\\\n", 0}),
                         [](const testing::TestParamInfo<BadStoreCase>& info) { return std::string(info.param.name); });

// Line limit 8: what counts is the line's bytes in the file, escapes as
// they stand; a longer line is refused with its number, the lines before it
// come back whole.
struct LongLineCase {
    const char* name;
    std::string content;
    std::size_t goodStrings;
    // The state after reading: OK, too long, or bad format.
    SCA_ULONG error;
    std::size_t refusedLine; // 0: none
};

// Lets GoogleTest name a failing case instead of printing the bytes of the struct.
void PrintTo(const LongLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class StringStorLineLimit : public Sandbox, public testing::WithParamInterface<LongLineCase> {};

TEST_P(StringStorLineLimit, LongerLineIsRefusedNamingIt)
{
    const LongLineCase& c = GetParam();
    for (int memory = 0; memory < 2; ++memory) {
        SCA_StringStor reader;
        // The limit is set before the store is opened, so it holds from the first line.
        reader.SetLineLimit(8);
        std::string path = WriteFile("lines.txt", c.content).string();
        ReportCatcher catcher;
        if (memory)
            ASSERT_EQ(reader.OpenMemory(c.content.data(), c.content.size()), 1);
        else
            ASSERT_EQ(reader.Open(path.c_str()), 1);
        EXPECT_EQ(ReadAll(reader).size(), c.goodStrings) << memory;
        EXPECT_EQ(reader.GetError(), c.error) << memory;
        if (c.refusedLine) {
            std::string where = "Line " + std::to_string(c.refusedLine) + " of " +
                                (memory ? std::string("memory store") : path) + " is longer than 8 bytes";
            EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, where)) << where;
        }
    }
}

// Eight bytes pass and nine fail, the line end not counted. Nine bytes without a line end are also
// too long, while four without one are a format error, so the limit is decided before the missing
// end. In EscapesCountAsWritten a pair of backslashes is one character of the string but counts as
// two bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringStorLineLimit,
    testing::Values(LongLineCase{"AtTheLimit", "12345678\nab\n", 2, SCA_STOR_OK, 0},
                    LongLineCase{"OneOverWithLineEnd", "ok\n123456789\nnext\n", 1, SCA_STOR_ERR_TOO_LONG, 2},
                    LongLineCase{"OneOverWithoutLineEnd", "ok\nyes\n123456789", 2, SCA_STOR_ERR_TOO_LONG, 3},
                    LongLineCase{"EscapesCountAsWritten", "ok\n\\\\\\\\\\\\\\\\\\\\\n", 1, SCA_STOR_ERR_TOO_LONG, 2},
                    LongLineCase{"CutButShort", "ok\n1234", 1, SCA_STOR_ERR_FORMAT, 0}),
    [](const testing::TestParamInfo<LongLineCase>& info) { return std::string(info.param.name); });

// A file of one endless line (sparse, far larger than the limit) is refused
// after the limit, not after reading it whole: the bytes read stay near the
// limit.
TEST_F(StringStorTest, EndlessLineStopsTheReadNearTheLimit)
{
    std::string path = WriteFile("endless.txt", "").string();
    // Extends the empty file to 512 MiB of zero bytes without writing them. No line feed occurs,
    // so the whole file is a single line.
    ASSERT_EQ(truncate(path.c_str(), off_t(512) << 20), 0);
    SCA_StringStor reader;
    reader.SetLineLimit(64 << 10);
    ASSERT_EQ(reader.Open(path.c_str()), 1);
    // On Linux the rchar entry counts the bytes this process has asked read calls for. The
    // difference around one GetNextString shows how much the reader took; the 7 skips the label
    // "rchar: ".
    auto readBytes = [] {
        std::string io = ReadFile("/proc/self/io");
        std::size_t at = io.find("rchar: ");
        return at == std::string::npos ? 0ull : std::stoull(io.substr(at + 7));
    };
    unsigned long long before = readBytes();
    EXPECT_EQ(reader.GetNextString(), nullptr);
    unsigned long long read = readBytes() - before;
    EXPECT_EQ(reader.GetError(), SCA_STOR_ERR_TOO_LONG);
    // 8 MiB is 128 times the 64 KiB limit, which leaves room for block reads, but only a 64th of
    // the file.
    EXPECT_LT(read, 8ull << 20);
}

TEST_F(StringStorTest, EmptyStoreEndsCleanly)
{
    SCA_StringStor reader;
    ASSERT_EQ(reader.OpenMemory("", 0), 1);
    EXPECT_EQ(reader.GetNextString(), nullptr);
    // A store without any line is a valid empty one, unlike a store whose only line lacks its end.
    EXPECT_EQ(reader.GetError(), SCA_STOR_OK);
}

TEST_F(StringStorTest, MissingFileIsNotFound)
{
    SCA_StringStor reader;
    ReportCatcher reports;
    EXPECT_EQ(reader.Open(Path("absent").c_str()), 0);
    EXPECT_EQ(reader.GetError(), SCA_STOR_ERR_NOT_FOUND);
    EXPECT_EQ(reader.GetNextString(), nullptr);
    // A missing file is told through the error code only, with nothing reported, so a caller can
    // treat it as a normal case.
    EXPECT_TRUE(reports.Entries().empty());
}

// Every configuration and report file is read through Open: a name that is a
// FIFO or a directory is refused at once, never waited on.
TEST_F(StringStorTest, OnlyARegularFileIsOpenedAndNothingBlocks)
{
    const std::string fifo = Path("fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(Path("dir"));
    const std::string link = Path("link").string();
    WriteFile("target", "x");
    ASSERT_EQ(symlink(Path("target").c_str(), link.c_str()), 0);
    // The opens run on their own thread, so that a blocked one shows up as a timeout here instead
    // of hanging the test.
    auto run = std::async(std::launch::async, [&] {
        std::vector<int> opened;
        for (const std::string& name : {fifo, Path("dir").string(), link}) {
            SCA_StringStor reader;
            ReportCatcher reports;
            opened.push_back(reader.Open(name.c_str()));
            // A refusal with an error other than SCA_STOR_ERR_IO becomes -1, so the comparison at
            // the end fails for it too.
            if (opened.back() == 0 && reader.GetError() != SCA_STOR_ERR_IO)
                opened.back() = -1;
        }
        return opened;
    });
    if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening the FIFO for both reading and writing supplies the writer a blocked open waits
        // for. Without this the test would hang on leaving, because the destructor of a future
        // from std::async waits for its thread.
        int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        FAIL() << "opening a FIFO blocked";
    }
    // The FIFO and the directory are refused; a link to a file is followed.
    EXPECT_EQ(run.get(), (std::vector<int>{0, 0, 1}));
}

TEST_F(StringStorTest, ReplacesFileOnlyAtClose)
{
    fs::path path = WriteFile("dir/target.txt", "old\n");
    {
        SCA_StringStor writer;
        ASSERT_EQ(writer.Create(path.c_str()), 1);
        writer.WriteString("new");
        // The new string is already written at this point, yet the target must still show the old
        // content.
        EXPECT_EQ(ReadFile(path), "old\n");
        ASSERT_EQ(writer.Close(), 1);
    }
    EXPECT_EQ(ReadFile(path), "new\n");
    // Exactly one entry in the folder: the target, with no temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(StringStorTest, AbandonedStoreLeavesOldFileAndNoTemporary)
{
    fs::path path = WriteFile("dir/target.txt", "old\n");
    {
        // The block ends without Close, so the destructor has to drop the unfinished file.
        SCA_StringStor writer;
        ASSERT_EQ(writer.Create(path.c_str()), 1);
        for (int i = 0; i < 200000; ++i) // more than one write block reaches the disk
            writer.WriteString("string %d", i);
    }
    EXPECT_EQ(ReadFile(path), "old\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);

    SCA_StringStor fresh;
    fs::path created = Path("dir/never.txt");
    ASSERT_EQ(fresh.Create(created.c_str()), 1);
    fresh.WriteString("x");
    // The same object turns from writing to reading. What was written for never.txt must vanish,
    // under its own name and as a temporary file.
    fresh.Open(path.c_str()); // switching modes abandons the unfinished file too
    EXPECT_FALSE(fs::exists(created));
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(StringStorTest, FileModeRequestedOrKept)
{
    fs::path secret = Path("secret");
    SCA_StringStor writer;
    // The mode is given explicitly, so the file must end up with exactly these permissions.
    ASSERT_EQ(writer.Create(secret.c_str(), 0600), 1);
    writer.WriteString("s");
    ASSERT_EQ(writer.Close(), 1);
    struct stat st;
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    fs::path kept = WriteFile("kept", "old\n");
    // The permissions are set by chmod because those of a newly made file depend on the umask.
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    SCA_StringStor again;
    // Without a mode the replaced file's permissions carry over, although Close puts a new file in
    // its place.
    ASSERT_EQ(again.Create(kept.c_str()), 1);
    again.WriteString("new");
    ASSERT_EQ(again.Close(), 1);
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    // The mask removes the file type bits from st_mode and leaves the permission bits to compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(StringStorTest, CreateInMissingDirectoryFailsWithReport)
{
    SCA_StringStor writer;
    ReportCatcher reports;
    EXPECT_EQ(writer.Create(Path("no/such/dir/file").c_str()), 0);
    EXPECT_EQ(writer.GetError(), SCA_STOR_ERR_IO);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "no/such/dir/file"));
    // After a failed Create there is nothing to write to, so both writing and closing return 0. A
    // caller that checks only Close still learns of the failure.
    EXPECT_EQ(writer.WriteString("x"), 0);
    EXPECT_EQ(writer.Close(), 0);
}

} // namespace
