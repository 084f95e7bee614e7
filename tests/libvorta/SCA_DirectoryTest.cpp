/*
 * Checks directory listing against a small real tree that the fixture builds afresh for each test.
 * Parse fills a directory list and a file list, which the tests read through lookups, totals and
 * the linked items themselves. A listing is also written to a config object and read back into a
 * second object, once intact and once with a forged entry added. The last test needs no tree and
 * covers date text parsing alone.
 */
#include "SCA_ConfigObj.h"
#include "SCA_Directory.h"
#include "SCA_FileInformation.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

namespace {

// Keeps list order, so comparing the result checks sorting as well as content; a null head gives
// an empty vector.
std::vector<std::string> Names(tagSCA_DIR_LIST* list)
{
    std::vector<std::string> out;
    for (tagSCA_DIR_ITEM* it = list->head; it; it = it->next)
        out.push_back(it->name);
    return out;
}

} // namespace

class SCA_DirectoryTest : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The sizes differ (2, 1, 3 and 4 bytes), so a wrong total hints at which file was missed
        // or wrongly counted.
        WriteFile("top/b.txt", "bb");
        WriteFile("top/a.log", "a");
        WriteFile("top/.c.txt", "ccc");
        WriteFile("top/zdir/inner.txt", "deep");
        fs::create_directories(Path("top/adir"));
        fs::create_symlink(Path("top/zdir"), Path("top/link"));
        m_top = Path("top").string();
    }
    std::string m_top;
};

TEST_F(SCA_DirectoryTest, ListsDirectoriesAndFilteredFilesWithoutFollowingLinks)
{
    SCA_Directory d;
    SCA_ULONG err = 0;
    ASSERT_EQ(d.Parse(m_top.c_str(), "*", 4, 0, 1, &err), 1) << err;
    EXPECT_EQ(Names(d.GetDirList()), (std::vector<std::string>{"adir", "zdir"}));
    // The link points to a directory yet is listed as a file, because it is not followed. Names
    // sort by byte value, so the dot file comes first.
    EXPECT_EQ(Names(d.GetFileList()), (std::vector<std::string>{".c.txt", "a.log", "b.txt", "link"}));
    EXPECT_EQ(d.GetDirList()->count, 2u);
    EXPECT_EQ(d.GetFileList()->count, 4u);
    EXPECT_STREQ(d.GetFullPath(), m_top.c_str());
    EXPECT_EQ(d.GetAttributes(), SCA_FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_NE(d.GetDate()->ModificationTime, 0u);
    EXPECT_NE(d.GetUserNameA()[0], '\0');

    tagSCA_DIR_ITEM* item = nullptr;
    ASSERT_EQ(d.GetFile("link", &item), 1);
    EXPECT_EQ(item->attributes, SCA_FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(d.IsDirExists("zdir"), 1);
    EXPECT_EQ(d.IsDirExists("ZDIR"), 0);
    EXPECT_EQ(d.IsFileExists("zdir"), 0);
    // The link adds the length of its target path, not the target's size, and the 4 bytes of
    // zdir/inner.txt stay out: only the top level counts.
    EXPECT_EQ(d.GetTotalSize(), 3u + 1u + 2u + fs::read_symlink(Path("top/link")).string().size());

    // Parsing again with the same object must replace the earlier lists, not add to them; the
    // total drops to 3 + 2 = 5.
    ASSERT_EQ(d.Parse(m_top.c_str(), "*.txt", SCA_DIRECTORY_FILES, 0, 0, &err), 1);
    EXPECT_EQ(Names(d.GetDirList()), std::vector<std::string>{});
    EXPECT_EQ(Names(d.GetFileList()), (std::vector<std::string>{".c.txt", "b.txt"}));
    EXPECT_EQ(d.GetTotalSize(), 5u);
}

TEST_F(SCA_DirectoryTest, FileMatchCallbackCanLeaveFilesOut)
{
    SCA_Directory d;
    // Returning 0 leaves the file out, nonzero keeps it.
    d.SetFileMatchCallback([](const char*, const char* name, SCA_ULONG, void*) { return name[0] != 'a' ? 1 : 0; },
                           nullptr);
    SCA_ULONG err = 0;
    ASSERT_EQ(d.Parse(m_top.c_str(), "*", 0, 0, 0, &err), 1);
    EXPECT_EQ(d.IsFileExists("a.log"), 0);
    EXPECT_EQ(d.IsFileExists("b.txt"), 1);
}

TEST_F(SCA_DirectoryTest, SerializedListingComesBackWhole)
{
    SCA_Directory d;
    SCA_ULONG err = 0;
    ASSERT_EQ(d.Parse(m_top.c_str(), "*", 4, 0, 1, &err), 1);
    SCA_ConfigObj obj("Directory");
    ASSERT_EQ(d.Serialize(&obj), 1);

    SCA_Directory back(nullptr);
    ASSERT_EQ(back.Deserialize(&obj), 1);
    EXPECT_EQ(Names(back.GetDirList()), Names(d.GetDirList()));
    EXPECT_EQ(Names(back.GetFileList()), Names(d.GetFileList()));
    EXPECT_EQ(back.GetTotalSize(), d.GetTotalSize());
    EXPECT_STREQ(back.GetFullPath(), d.GetFullPath());
    EXPECT_STREQ(back.GetUserNameA(), d.GetUserNameA());
    EXPECT_EQ(back.GetDate()->ModificationTime, d.GetDate()->ModificationTime);
    tagSCA_DIR_ITEM* a = nullptr;
    tagSCA_DIR_ITEM* b = nullptr;
    // Names compares nothing but names, so one item is checked for its other fields.
    ASSERT_EQ(d.GetFile("b.txt", &a), 1);
    ASSERT_EQ(back.GetFile("b.txt", &b), 1);
    EXPECT_EQ(a->time, b->time);
    EXPECT_EQ(a->size, b->size);
    EXPECT_EQ(a->attributes, b->attributes);
}

TEST_F(SCA_DirectoryTest, NamesThatWouldLeaveTheDirectoryAreRefused)
{
    const char* bad[] = {"..", ".", "a/b", ""};
    for (const char* name : bad) {
        SCA_Directory d;
        SCA_ULONG err = 0;
        ASSERT_EQ(d.Parse(m_top.c_str(), "*", 4, 0, 0, &err), 1);
        SCA_ConfigObj obj("Directory");
        ASSERT_EQ(d.Serialize(&obj), 1);
        SCA_ConfigObj* files = nullptr;
        ASSERT_EQ(obj.GetField("Files", &files), 1);
        // The forged item follows the genuine ones, so the zero count below shows that one bad
        // name discards the entire file list, including entries that were valid.
        SCA_ConfigObj* item = files->AddConfigObj("Item");
        item->AddField("Name", name);
        item->AddField("Size", SCA_UINT64{1});
        item->AddField("Time", SCA_UINT64{1});
        item->AddField("Attributes", SCA_ULONG{0x80});
        SCA_Directory back;
        EXPECT_EQ(back.Deserialize(&obj), 0) << name;
        EXPECT_EQ(back.GetFileList()->count, 0u);
    }
}

TEST_F(SCA_DirectoryTest, MissingDirectoryFails)
{
    SCA_Directory d;
    SCA_ULONG err = 0;
    EXPECT_EQ(d.Parse(Path("absent").c_str(), "*", 4, 0, 1, &err), 0);
    // The error value is the plain errno code.
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOENT));
    EXPECT_EQ(d.GetFileList()->head, nullptr);
}

TEST(SCA_Directory, DateTimeValuePeelsNumbersOffTheEnd)
{
    char text[] = "2024-05-17";
    // Each call reads the number at the offset and cuts the text there, so parts must be taken
    // last to first: offset 8 gives 17 and leaves "2024-05-", then offset 5 reads "05-" as 5.
    // Taking the year first would erase the rest.
    EXPECT_EQ(SCA_Directory::GetDateTimeValue(text, 8), 17);
    EXPECT_STREQ(text, "2024-05-");
    EXPECT_EQ(SCA_Directory::GetDateTimeValue(text, 5), 5);
    EXPECT_EQ(SCA_Directory::GetDateTimeValue(text, 0), 2024);
    EXPECT_STREQ(text, "");
}
