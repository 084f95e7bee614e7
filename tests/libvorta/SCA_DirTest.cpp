/*
 * Checks directory listing against a small real tree that is built anew for each test. Each test
 * parses that tree with a name pattern and a mode, then compares the names in iteration order and
 * looks up single entries for their type, size and attributes. Failures are read from the return
 * value 0 and the errno value passed back through the last argument.
 */
#include "SCA_Dir.h"
#include "SCA_FileInformation.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

class SCA_DirTest : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        WriteFile("list/b.xml", "bb");
        WriteFile("list/a.xml", "a");
        WriteFile("list/.h.xml", "hhh");
        WriteFile("list/c.txt", "cccc");
        // A directory and a link whose names also match "*.xml", so only their type can keep them
        // out of the default listing.
        fs::create_directories(Path("list/sub.xml"));
        fs::create_symlink(Path("list/a.xml"), Path("list/l.xml"));
    }

    static std::vector<std::string> Names(const SCA_Dir& d)
    {
        std::vector<std::string> out;
        for (auto& item : d)
            out.push_back(item.name);
        return out;
    }
};

TEST_F(SCA_DirTest, ListsMatchingRegularFilesInNameOrder)
{
    SCA_Dir d;
    SCA_ULONG err = 0;
    std::string dir = Path("list").string();
    ASSERT_EQ(d.Parse(dir.c_str(), "*.xml", &err), 1);
    EXPECT_EQ(Names(d), (std::vector<std::string>{".h.xml", "a.xml", "b.xml"}));
    // Sum of the listed files' bytes: 3 for .h.xml, 1 for a.xml and 2 for b.xml; the 4 of c.txt
    // stay out.
    EXPECT_EQ(d.GetSize(), 6);
    EXPECT_STREQ(d.GetPattern(), "*.xml");
    EXPECT_STREQ(d.GetPath(), dir.c_str());
    SCA_DirEntry* e = nullptr;
    ASSERT_EQ(d.GetItem("b.xml", &e), 1);
    EXPECT_EQ(std::string(e->GetFullPath()), dir + "/b.xml");
    EXPECT_EQ(e->GetSize(), 2u);
    EXPECT_EQ(e->GetType(), SCA_DIRENTRY_FILE);
    EXPECT_EQ(e->GetAttributes(), SCA_FILE_ATTRIBUTE_NORMAL);
    EXPECT_NE(e->GetModificationTime(), 0u);
}

TEST_F(SCA_DirTest, AllModeListsDirectoriesAndLinksWithoutFollowing)
{
    SCA_Dir d;
    d.SetMode(SCA_DIR_MODE_ALL);
    SCA_ULONG err = 0;
    // A null pattern filters nothing, so c.txt is listed too.
    ASSERT_EQ(d.Parse(Path("list").c_str(), nullptr, &err), 1);
    EXPECT_EQ(Names(d), (std::vector<std::string>{".h.xml", "a.xml", "b.xml", "c.txt", "l.xml", "sub.xml"}));
    SCA_DirEntry* e = nullptr;
    ASSERT_EQ(d.GetItem("l.xml", &e), 1);
    EXPECT_EQ(e->GetType(), SCA_DIRENTRY_LINK);
    EXPECT_EQ(e->GetAttributes(), SCA_FILE_ATTRIBUTE_REPARSE_POINT);
    ASSERT_EQ(d.GetItem("sub.xml", &e), 1);
    EXPECT_EQ(e->IsDirectory(), 1);
}

TEST_F(SCA_DirTest, NoMatchIsAnEmptyListingAndAMissingDirectoryFails)
{
    SCA_Dir d;
    SCA_ULONG err = 0;
    ASSERT_EQ(d.Parse(Path("list").c_str(), "*.bkr", &err), 1);
    EXPECT_EQ(d.Count(), 0u);

    // Fills the listing first, so that the zero count after the failed parse proves it was
    // cleared.
    ASSERT_EQ(d.Parse(Path("list").c_str(), "*.xml", &err), 1);
    EXPECT_EQ(d.Parse(Path("absent").c_str(), "*.xml", &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOENT));
    EXPECT_EQ(d.Count(), 0u); // the earlier listing is gone
    EXPECT_EQ(d.Parse(Path("list/c.txt").c_str(), "*", &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOTDIR));
}
