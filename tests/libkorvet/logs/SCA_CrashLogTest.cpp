/*
 * Drives the crash log through a real file in the sandbox's home directory and reads the result
 * back. Init has to come before AddMessage, which returns 0 without it and 1 once a message is
 * written. Lines() splits the file, and the tests then check time stamps, file mode, appending
 * across sessions, several threads writing at once and the cutting of long text. The tests that
 * pass 0 as the first argument throughout expect no blank separator lines in their counts.
 */
#include "SCA_CrashLog.h"

#include "TestRegex.h"
#include "TestSandbox.h"

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace pelmr_test;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

class CrashLogTest : public Sandbox {};

TEST_F(CrashLogTest, WritesNothingUntilInitialised)
{
    SCA_CrashLog log;
    EXPECT_EQ(log.AddMessage(1, "%-20s %s", "--- Start Operation:", "Duplicate Files Search"), 0);
    EXPECT_FALSE(fs::exists(Home() / SCA_CRASH_LOG_FILE_NAME));
}

TEST_F(CrashLogTest, AppendsTimestampedLinesInTheDataRoot)
{
    {
        SCA_CrashLog log;
        ASSERT_EQ(log.Init(nullptr, nullptr), 1);
        EXPECT_EQ(fs::path(log.GetFileName()), Home() / SCA_CRASH_LOG_FILE_NAME);
        EXPECT_EQ(log.AddMessage(1, "%-20s %s", "--- Start Operation:", "Duplicate Files Search"), 1);
        EXPECT_EQ(log.AddMessage(0, "%-20s %s", "--- Stop Operation:", "Operation Canceled"), 1);
    }
    {
        // A second session appends; nothing earlier is lost.
        SCA_CrashLog log;
        ASSERT_EQ(log.Init(nullptr, nullptr), 1);
        EXPECT_EQ(log.AddMessage(1, "%s", "again"), 1);
    }
    auto path = Home() / SCA_CRASH_LOG_FILE_NAME;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto lines = Lines(ReadFile(path));
    const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (.*)$)");
    std::vector<std::string> texts;
    for (const auto& l : lines) {
        if (l.empty())
            continue; // the separator before each start line
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, stamp)) << l;
        texts.push_back(m[1]);
    }
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "--- Start Operation: Duplicate Files Search");
    // This label has 19 characters, so %-20s pads it by one and the format's own space makes two.
    EXPECT_EQ(texts[1], "--- Stop Operation:  Operation Canceled");
    EXPECT_EQ(texts[2], "again");
}

TEST_F(CrashLogTest, ConcurrentWritersNeverMixLines)
{
    SCA_CrashLog log;
    ASSERT_EQ(log.Init(nullptr, nullptr), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                log.AddMessage(0, "thread %d line %d %s", t, i, std::string(100, 'a' + t).c_str());
        });
    for (auto& th : threads)
        th.join();
    auto lines = Lines(ReadFile(Home() / SCA_CRASH_LOG_FILE_NAME));
    // 4 threads times 200 messages. Lines() keeps empty lines, so a separator would be counted
    // too.
    ASSERT_EQ(lines.size(), 800u);
    // The back reference asks for 99 more copies of the captured letter, so text of another thread
    // inside the run breaks the match.
    const std::regex shape(R"(^\S+ \S+ thread (\d) line \d+ ([a-d])\2{99}$)");
    for (const auto& l : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, shape)) << l;
        // Ties the letter to the writer: thread 2 must have written 'a' + 2, a 'c'.
        EXPECT_EQ(m[2].str()[0], 'a' + (m[1].str()[0] - '0'));
    }
}

TEST_F(CrashLogTest, LongMessageIsCutOnACharacterBoundary)
{
    SCA_CrashLog log;
    ASSERT_EQ(log.Init(nullptr, nullptr), 1);
    std::string text;
    while (text.size() < 6000)
        text += "\xC3\xA9"; // "é", two bytes
    text = "x" + text; // shifts the pairs so a cut may fall inside one
    ASSERT_EQ(log.AddMessage(0, "%s", text.c_str()), 1);
    auto lines = Lines(ReadFile(Home() / SCA_CRASH_LOG_FILE_NAME));
    ASSERT_EQ(lines.size(), 1u);
    // The stamp is 10 characters of date, a space, 8 of time and a space: 20 in all.
    std::string body = lines[0].substr(20);
    ASSERT_GT(body.size(), 4000u);
    EXPECT_LT(body.size(), text.size());
    // After the one-byte x come two-byte pairs, so an uncut pair at the end means an odd size:
    // 4001 gives 4000 % 2 = 0.
    EXPECT_EQ((body.size() - 1) % 2, 0u) << "a character was split";
}
