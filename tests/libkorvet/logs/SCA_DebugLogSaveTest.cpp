// The message log saved as a text file: one line per message, oldest first;
// a message cannot forge a line; the file is its owner's only; a file that
// cannot be written leaves the old one as it was.
#include "SCA_DebugLog.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

namespace pelmr_test {
namespace {

tagSCA_ERROR_DESCR Message(SCA_ULONG level, const char* time, const char* text)
{
    tagSCA_ERROR_DESCR d{};
    d.level = level;
    std::strcpy(d.date, "2026-12-13");
    std::strcpy(d.time, time);
    d.source = "source.cpp";
    d.line = 7;
    d.text = text;
    return d;
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DebugLogSaveTest : public Sandbox {};

TEST_F(DebugLogSaveTest, WritesOneLinePerMessageOldestFirstForItsOwnerOnly)
{
    SCA_DebugLog log(nullptr, 10);
    tagSCA_ERROR_DESCR first = Message(SCA_LEVEL_INFO, "10:00:01", "server started");
    tagSCA_ERROR_DESCR second = Message(SCA_LEVEL_ERROR, "10:00:02", "bad name\nforged line\r<b>x</b>");
    ASSERT_TRUE(log.AddMessage(&first));
    ASSERT_TRUE(log.AddMessage(&second));
    fs::path file = Path("log.txt");
    WriteFile("log.txt", "an older log");
    ASSERT_EQ(log.SaveTextReport(file.c_str()), 1);
    EXPECT_EQ(ReadAll(file), "2026-12-13 10:00:01 Info server started\n"
                             "2026-12-13 10:00:02 Error bad name forged line <b>x</b>\n");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing of the write is left beside it.
    for (const auto& e : fs::directory_iterator(Path("")))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(DebugLogSaveTest, UnwritableTargetKeepsTheOldFile)
{
    SCA_DebugLog log(nullptr, 10);
    tagSCA_ERROR_DESCR first = Message(SCA_LEVEL_INFO, "10:00:01", "server started");
    ASSERT_TRUE(log.AddMessage(&first));
    EXPECT_EQ(log.SaveTextReport(Path("missing-dir/log.txt").c_str()), 0);
    EXPECT_FALSE(fs::exists(Path("missing-dir")));
    EXPECT_EQ(log.SaveTextReport(""), 0);
}

} // namespace
} // namespace pelmr_test
