// Extensions, top directories and mounts: what classifications group files
// by.
#include "SCA_MountTable.h"
#include "SCA_PathParts.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SCA_PathParts, Extension)
{
    // The extension follows the last dot of the last component, with its case kept. A leading dot
    // starts a hidden name, not an extension, and a dot in a directory name does not count. When
    // there is none, and for null, the result is an empty string rather than a null pointer.
    EXPECT_STREQ(SCA_GetExtension("a.jpg"), "jpg");
    EXPECT_STREQ(SCA_GetExtension("a.tar.GZ"), "GZ");
    EXPECT_STREQ(SCA_GetExtension("README"), "");
    EXPECT_STREQ(SCA_GetExtension(".profile"), "");
    EXPECT_STREQ(SCA_GetExtension("name."), "");
    EXPECT_STREQ(SCA_GetExtension("/dir.d/file"), "");
    EXPECT_STREQ(SCA_GetExtension(nullptr), "");
}

TEST(SCA_PathParts, TopDirectoryByDepth)
{
    char buf[64];
    // Depth counts the root as level 1, so 2 gives the first directory and 3 the second. Depth 1
    // also gives the first directory, as the "//srv" case shows.
    EXPECT_EQ(SCA_GetTopDirName("/home/ann/music", 2, buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "home");
    EXPECT_EQ(SCA_GetTopDirName("/home/ann/music", 3, buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "ann");
    EXPECT_EQ(SCA_GetTopDirName("//srv/docs/x", 1, buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "srv");
    EXPECT_EQ(SCA_GetTopDirName("/", 2, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(SCA_GetTopDirName("/home", 3, buf, sizeof(buf)), 0);
    // The name would fit the depth but not 8 bytes; it is refused with 0.
    EXPECT_EQ(SCA_GetTopDirName("/averyveryverylongname/x", 2, buf, 8), 0);
}

TEST(SCA_MountTable, LongestMountPointHoldsThePath)
{
    SCA_MountTable table;
    table.AddMount("/", "/dev/sda1", "ext4");
    table.AddMount("/mnt/a", "//server/docs", "cifs");
    table.AddMount("/mnt/ab", "nas:/export/home", "nfs4");
    EXPECT_EQ(table.FindMount("/mnt/a/x")->source, "//server/docs");
    EXPECT_EQ(table.FindMount("/mnt/a")->source, "//server/docs");
    EXPECT_EQ(table.FindMount("/mnt/ab/y")->source, "nas:/export/home");
    // "/mnt/ab" is a prefix of this text but not a parent directory of it, so a match has to end
    // at a separator and only "/" is left.
    EXPECT_EQ(table.FindMount("/mnt/abc")->mountPoint, "/");
    // A relative path has no mount, even though "/" is in the table.
    EXPECT_EQ(table.FindMount("relative"), nullptr);
}

TEST(SCA_MountTable, NetworkSources)
{
    struct Case {
        const char* source;
        int network;
        const char* host;
        const char* share;
    } cases[] = {
        {"//server/docs", 1, "server", "docs"},
        {"//server/docs/sub", 1, "server", "docs"},
        {"\\\\server\\docs", 1, "server", "docs"},
        {"nas:/export/home", 1, "nas", "/export/home"},
        {"[fe80::1]:/data", 1, "fe80::1", "/data"},
        {"/dev/sda1", 0, "", ""},
        {"tmpfs", 0, "", ""},
        {"//server", 0, "", ""},
        {"/dev/disk:/x", 0, "", ""},
    };
    // Host and share are compared only for network rows; the empty strings in the local rows are
    // placeholders. Note that "//server" without a share counts as local, and so does a path
    // holding ":/" when it starts with a slash.
    for (const Case& c : cases) {
        std::string host, share;
        EXPECT_EQ(SCA_MountTable::ParseNetworkSource(c.source, &host, &share), c.network) << c.source;
        if (c.network) {
            EXPECT_EQ(host, c.host) << c.source;
            EXPECT_EQ(share, c.share) << c.source;
        }
    }
}

class MountFile : public pelmr_test::Sandbox {};

// A share path is translated to where its share is mounted, a folder inside
// the share included; the one translation every search uses.
struct ShareCase {
    // Becomes the test's name through CaseName, and gtest needs those names to be unique within
    // the suite.
    const char* name;
    const char* path;
    int resolved;
    const char* expect; // the directory, or "//host/share" when not mounted
};

class SharePathTest : public testing::TestWithParam<ShareCase> {};

TEST_P(SharePathTest, ResolvesThroughTheMountTable)
{
    SCA_MountTable table;
    table.AddMount("/", "/dev/sda1", "ext4");
    // This mount and the next hold the same cifs share once case is ignored. The cases expect
    // "/mnt/docs", the later and shorter of the two, without the trailing slash it is added with.
    table.AddMount("/mnt/docs-old", "//Files.lan/Docs", "cifs");
    table.AddMount("/mnt/docs/", "//files.lan/docs", "cifs");
    table.AddMount("/srv/nfs", "nas:/Export", "nfs4");
    // A second mount on "/" must not hide the first or be hidden by it. It also covers joining
    // below the root: "//rootbox/all/x" has to give "/x", not "//x".
    table.AddMount("/", "//rootbox/all", "cifs");
    const ShareCase& c = GetParam();
    // Both start with text that no case expects, so a row expecting "" proves that the share was
    // really cleared.
    std::string directory = "unchanged";
    std::string share = "unchanged";
    EXPECT_EQ(table.ResolveSharePath(c.path, &directory, &share), c.resolved);
    // Only the output that matters for the outcome is compared: the directory when resolved,
    // otherwise the share in its normal form.
    EXPECT_EQ(c.resolved ? directory : share, c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharePathTest,
    testing::Values(ShareCase{"top", "//files.lan/docs", 1, "/mnt/docs"},
                    ShareCase{"folder inside", "//files.lan/docs/2024/june", 1, "/mnt/docs/2024/june"},
                    ShareCase{"backslashes trailing and doubled separators", "\\\\FILES.LAN\\DOCS\\\\2024\\", 1,
                              "/mnt/docs/2024"},
                    ShareCase{"nfs export exact case", "//nas/Export/a", 1, "/srv/nfs/a"},
                    ShareCase{"nfs export other case", "//nas/export/a", 0, "//nas/export"},
                    ShareCase{"mounted on the root", "//rootbox/all/x", 1, "/x"},
                    ShareCase{"mounted on the root top", "//rootbox/all", 1, "/"},
                    ShareCase{"not mounted", "//files.lan/music/a", 0, "//files.lan/music"},
                    ShareCase{"another host", "//other/docs", 0, "//other/docs"},
                    ShareCase{"no share name", "//files.lan/", 0, ""}, ShareCase{"a local path", "/mnt/docs", 0, ""}),
    [](const testing::TestParamInfo<ShareCase>& info) { return pelmr_test::CaseName(info.param.name); });

TEST_F(MountFile, ReadsMountInfoWithEscapes)
{
    // The optional fields before the lone "-" vary in number: one in the first row, none in the
    // second, two in the third. The type and source must therefore be found from the "-", not from
    // a fixed column. "\040" is the octal escape for a space, and it occurs in both a mount point
    // and a source. The last line has no such shape and is skipped without failing the load.
    auto file = WriteFile("mountinfo", "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                       "40 22 0:50 / /mnt/my\\040docs rw - cifs //srv/team\\040a rw\n"
                                       "41 22 0:51 / /mnt/n rw master:3 propagation - nfs4 nas:/export rw\n"
                                       "garbage line\n");
    SCA_MountTable table;
    ASSERT_EQ(table.Load(file.c_str()), 1);
    ASSERT_EQ(table.GetMounts().size(), 3u);
    EXPECT_EQ(table.FindMount("/mnt/my docs/x")->source, "//srv/team a");
    EXPECT_EQ(table.FindMount("/mnt/n/x")->fsType, "nfs4");
    // A failed load also drops the three mounts read before, so stale entries cannot answer later
    // lookups.
    EXPECT_EQ(table.Load(Path("missing").c_str()), 0);
    EXPECT_TRUE(table.GetMounts().empty());
}

TEST(SCA_PathParts, DiskNameOfARealPath)
{
    char buf[4096];
    // The root is a mount point on every machine, so the answer is known without reading the local
    // mount table.
    ASSERT_EQ(SCA_GetDiskName("/", buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "/");
}

} // namespace
