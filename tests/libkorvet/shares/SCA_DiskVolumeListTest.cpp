// The server's volume list read from a mount table: the real one of this
// process, and written tables whose mount points are sandbox directories.
#include "SCA_DiskVolumeList.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <set>
#include <sys/statvfs.h>

using namespace pelmr_test;

namespace {

// Looks a volume up by its mount point. The result is null when the path is not listed; otherwise
// it points to the list's own entry, so it must not be deleted or used after the list is updated.
SCA_DiskVolume* Volume(SCA_DiskVolumeList& list, const std::string& path)
{
    SCA_DiskVolume* v = nullptr;
    list.GetDiskVolume(path.c_str(), &v);
    return v;
}

// One mountinfo line (mount point escaped as the kernel does).
std::string Line(int id, const std::string& mountPoint, const std::string& type, const std::string& source,
                 const std::string& options = "rw")
{
    // Only spaces are escaped, as octal 040, which is enough for the paths used here. A mount
    // point with a tab, a newline or a backslash would need its own escape.
    std::string escaped;
    for (char c : mountPoint)
        escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
    // The " - " ends the optional fields, and the type and the source follow it. Line(1, "/m",
    // "ext4", "/dev/sda1") gives "1 1 8:1 / /m rw,relatime shared:1 - ext4 /dev/sda1 rw".
    return std::to_string(id) + " 1 8:1 / " + escaped + " " + options + ",relatime shared:1 - " + type + " " + source +
           " rw\n";
}

} // namespace

TEST(DiskVolumeList, RealMountTableListsTheRootWithItsSizes)
{
    SCA_DiskVolumeList list;
    // Starts at a value other than 0 to show that a successful update sets it to 0.
    SCA_ULONG error = 99;
    ASSERT_EQ(list.Update(&error), 1);
    EXPECT_EQ(error, 0u);
    SCA_DiskVolume* root = Volume(list, "/");
    ASSERT_NE(root, nullptr);
    struct statvfs fs {};
    ASSERT_EQ(::statvfs("/", &fs), 0);
    // f_blocks counts units of f_frsize, not of f_bsize. The cast comes before the multiplication
    // so that the product is formed in the wide type.
    EXPECT_EQ(root->GetTotalDiskSpace(), static_cast<SCA_UINT64>(fs.f_blocks) * fs.f_frsize);
    EXPECT_GT(root->GetTotalDiskSpace(), 0u);
    EXPECT_EQ(root->GetStatus(), SCA_STATUS_COMPLETED);

    std::set<std::string> paths;
    for (auto& item : list) {
        std::string p = item.element->GetPath();
        EXPECT_TRUE(paths.insert(p).second) << "listed twice: " << p;
        EXPECT_STREQ(item.name, p.c_str());
        // A path is refused if it is the system directory itself or lies below it. The added slash
        // keeps a name such as "/devices" from being taken for something under "/dev".
        for (const char* sys : {"/proc", "/sys", "/dev", "/run"})
            EXPECT_FALSE(p == sys || p.rfind(std::string(sys) + "/", 0) == 0) << p;
    }
    // Updating again replaces the list rather than adding to it.
    SCA_ULONG before = list.Count();
    ASSERT_EQ(list.Update(&error), 1);
    EXPECT_EQ(list.Count(), before);
}

TEST(DiskVolumeList, UnreadableTableFailsWithAnEmptyList)
{
    SCA_DiskVolumeList list;
    // An old entry is put in to show that a failed update empties the list rather than keeping
    // outdated volumes. The list takes over the object, so the test does not delete it.
    auto* v = new SCA_DiskVolume();
    v->SetPath("/old");
    list.AddDiskVolume(v);
    SCA_ULONG error = 0;
    EXPECT_EQ(list.Update(&error, "/nonexistent/mountinfo"), 0);
    EXPECT_NE(error, 0u);
    EXPECT_EQ(list.Count(), 0u);
}

// A mount of one file system type and how it must be listed. When listed is false, the volume type
// and the remote name are not looked at.
struct MountCase {
    std::string what;
    std::string type;
    std::string source;
    bool listed;
    SCA_ULONG volumeType;
    std::string remote;
};

class DiskVolumeKinds : public Sandbox, public testing::WithParamInterface<MountCase> {};

TEST_P(DiskVolumeKinds, TypeAndRemoteNameFollowTheFileSystem)
{
    const MountCase& c = GetParam();
    // The directory has to exist, since a mount point that does not is left out of the list.
    // CaseName makes the description usable as a directory name.
    fs::path dir = Path("mnt/" + CaseName(c.what));
    fs::create_directories(dir);
    WriteFile("mountinfo", Line(1, dir.string(), c.type, c.source));
    SCA_DiskVolumeList list;
    SCA_ULONG error = 0;
    ASSERT_EQ(list.Update(&error, Path("mountinfo").c_str()), 1);
    SCA_DiskVolume* v = Volume(list, dir.string());
    if (!c.listed) {
        EXPECT_EQ(v, nullptr);
        return;
    }
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetType(), c.volumeType);
    EXPECT_STREQ(v->GetFileSystem(), c.type.c_str());
    EXPECT_STREQ(v->GetRemoteName(), c.remote.c_str());
    EXPECT_GT(v->GetTotalDiskSpace(), 0u); // sizes of the directory's own file system
}

// A remote name is expected for the network types only; for the others it stays empty, even though
// the table gives a source for each.
INSTANTIATE_TEST_SUITE_P(
    Mounts, DiskVolumeKinds,
    testing::Values(MountCase{"local disk", "ext4", "/dev/sda1", true, SCA_VOLUME_FIXED, ""},
                    MountCase{"container root", "overlay", "overlay", true, SCA_VOLUME_FIXED, ""},
                    MountCase{"nfs export", "nfs4", "server:/export", true, SCA_VOLUME_NETWORK, "server:/export"},
                    MountCase{"cifs share", "cifs", "//host/docs", true, SCA_VOLUME_NETWORK, "//host/docs"},
                    MountCase{"memory", "tmpfs", "tmpfs", true, SCA_VOLUME_RAM, ""},
                    MountCase{"optical", "iso9660", "/dev/sr0", true, SCA_VOLUME_OPTICAL, ""},
                    MountCase{"kernel proc", "proc", "proc", false, 0, ""},
                    MountCase{"cgroups", "cgroup2", "cgroup2", false, 0, ""}),
    [](const testing::TestParamInfo<MountCase>& i) { return CaseName(i.param.what); });

class DiskVolumeTable : public Sandbox {};

TEST_F(DiskVolumeTable, LastMountOnADirectoryCountsAndFilesAndSystemDirsAreLeftOut)
{
    // The space in the name makes the reader undo the escape that Line writes; otherwise the
    // directory would not be found.
    fs::path dir = Path("mnt/with space");
    fs::create_directories(dir);
    fs::path file = WriteFile("mnt/hosts", "x");
    std::string table = Line(1, dir.string(), "ext4", "/dev/sda2") + Line(2, dir.string(), "cifs", "//nas/share") +
                        Line(3, file.string(), "ext4", "/dev/sda1") + Line(4, "/run/user/1000", "tmpfs", "tmpfs") +
                        Line(5, "/proc", "proc", "proc") + Line(6, Path("gone").string(), "ext4", "/dev/sdb1");
    WriteFile("mountinfo", table);
    SCA_DiskVolumeList list;
    SCA_ULONG error = 0;
    ASSERT_EQ(list.Update(&error, Path("mountinfo").c_str()), 1);
    ASSERT_EQ(list.Count(), 1u);
    SCA_DiskVolume* v = Volume(list, dir.string());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetType(), SCA_VOLUME_NETWORK);
    EXPECT_STREQ(v->GetRemoteName(), "//nas/share");
}

TEST_F(DiskVolumeTable, TwoMountPointsOfOneFileSystemShareItsIdentityAndCountOnce)
{
    fs::path a = Path("mnt/a"), b = Path("mnt/b");
    fs::create_directories(a);
    fs::create_directories(b);
    WriteFile("mountinfo", Line(1, a.string(), "ext4", "/dev/sda1") + Line(2, b.string(), "ext4", "/dev/sda1"));
    SCA_DiskVolumeList list;
    SCA_ULONG error = 0;
    ASSERT_EQ(list.Update(&error, Path("mountinfo").c_str()), 1);
    ASSERT_EQ(list.Count(), 2u);
    SCA_DiskVolume* va = Volume(list, a.string());
    SCA_DiskVolume* vb = Volume(list, b.string());
    ASSERT_TRUE(va && vb);
    // A serial number of 0 stands for no identity, and two such volumes are never taken for the
    // same one. So the number must be equal and also not 0.
    EXPECT_NE(va->GetSerialNumber(), 0u);
    EXPECT_EQ(va->GetSerialNumber(), vb->GetSerialNumber());

    SCA_DiskVolumeList one;
    // The second list gets its own copy of the entry, because each list owns the objects added to
    // it.
    auto* only = new SCA_DiskVolume();
    only->SetContent(va);
    one.AddDiskVolume(only);
    char once[256] = {}, both[256] = {};
    one.BuildStatusString(once, sizeof(once));
    list.BuildStatusString(both, sizeof(both));
    // The sizes of the two lines differ only where free room moved between
    // the reads; the total is the file system's size, read once.
    std::string onceText = once, bothText = both;
    // Cuts out the part between the first ", " and " Total": "2 Volumes, 1.00 GB Total, ..." gives
    // "1.00 GB".
    auto total = [](const std::string& s) { return s.substr(s.find(", ") + 2, s.find(" Total") - s.find(", ") - 2); };
    EXPECT_EQ(bothText.rfind("2 Volumes, ", 0), 0u) << bothText;
    EXPECT_EQ(total(bothText), total(onceText)) << bothText << " / " << onceText;
}

// The serial numbers of both volumes, and the type and the size of the second. The first is fixed,
// so each case changes just what decides whether the two are one file system.
struct TotalCase {
    std::string what;
    SCA_ULONG serialA;
    SCA_ULONG serialB;
    std::string typeB;
    SCA_UINT64 totalB;
    std::string expected;
};

class DiskVolumeTotals : public testing::TestWithParam<TotalCase> {};

// Two volumes: the first of 1 GB with 0.5 GB free, ext4; the second as the
// case says, with 0.25 GB free.
TEST_P(DiskVolumeTotals, AFileSystemCountsOnceInTheStatusLine)
{
    const TotalCase& c = GetParam();
    const SCA_UINT64 gb = 1024ull * 1024 * 1024;
    SCA_DiskVolumeList list;
    auto* a = new SCA_DiskVolume();
    a->SetPath("/");
    // The identity is the serial number together with the type and the total size. A difference in
    // one of them makes the second volume count by itself.
    a->SetSerialNumber(c.serialA);
    a->SetFileSystem("ext4");
    a->SetTotalDiskSpace(gb);
    a->SetFreeDiskSpace(gb / 2);
    list.AddDiskVolume(a);
    auto* b = new SCA_DiskVolume();
    b->SetPath("/srv");
    b->SetSerialNumber(c.serialB);
    b->SetFileSystem(c.typeB.c_str());
    b->SetTotalDiskSpace(c.totalB);
    b->SetFreeDiskSpace(gb / 4);
    list.AddDiskVolume(b);
    char text[256] = {};
    ASSERT_EQ(list.BuildStatusString(text, sizeof(text)), 1);
    EXPECT_STREQ(text, c.expected.c_str());
}

// When both are one file system, the first volume's figures stand alone: 1 GB and 512 MB free.
// Otherwise both are added, 512 + 256 = 768 MB free, with a total of 2 GB, or 3 GB when the second
// volume has 2 GB.
INSTANTIATE_TEST_SUITE_P(
    Identity, DiskVolumeTotals,
    testing::Values(
        TotalCase{"second mount of one file system", 7, 7, "ext4", 1ull << 30,
                  "2 Volumes, 1.00 GB Total, 512.00 MB Free"},
        TotalCase{"another file system", 7, 8, "ext4", 1ull << 30, "2 Volumes, 2.00 GB Total, 768.00 MB Free"},
        TotalCase{"no identity", 0, 0, "ext4", 1ull << 30, "2 Volumes, 2.00 GB Total, 768.00 MB Free"},
        TotalCase{"same id of another type", 7, 7, "xfs", 1ull << 30, "2 Volumes, 2.00 GB Total, 768.00 MB Free"},
        TotalCase{"same id of another size", 7, 7, "ext4", 2ull << 30, "2 Volumes, 3.00 GB Total, 768.00 MB Free"}),
    [](const testing::TestParamInfo<TotalCase>& i) { return CaseName(i.param.what); });
