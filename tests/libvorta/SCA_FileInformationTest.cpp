/*
 * Checks the conversion between Unix time and counts of 100 nanoseconds since 1601, the mapping of
 * a mode and name to attribute flags, and the facts read from real files. The conversions and the
 * mapping are tested with fixed values and need no files. The remaining tests create sandbox files
 * with chosen modes and times, then compare what is read with those values or with stat.
 */
#include "SCA_AbsTime.h"
#include "SCA_FileInformation.h"

#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

TEST(SCA_AbsTime, KnownValues)
{
    // The constant is the distance from 1601 to 1970: 11644473600 seconds times 10000000 units.
    EXPECT_EQ(SCA_UnixTimeToAbs(0), 116444736000000000ull);
    EXPECT_EQ(SCA_UnixTimeToAbs(1, 500), 116444736000000000ull + 10000000ull + 5);
    EXPECT_EQ(SCA_UnixTimeToAbs(-1), 116444736000000000ull - 10000000ull);
    EXPECT_EQ(SCA_UnixTimeToAbs(-11644473600), 0u);
    // The count is unsigned and cannot go below its start, so an earlier time gives 0 and does not
    // wrap.
    EXPECT_EQ(SCA_UnixTimeToAbs(-11644473601), 0u); // before 1601
    EXPECT_EQ(SCA_AbsTimeToUnix(116444736000000000ull), 0);
    EXPECT_EQ(SCA_AbsTimeToUnix(0), -11644473600);
    SCA_ULONG ns = 0;
    // 12345678 units are one whole second and 2345678 units more, which makes 234567800
    // nanoseconds.
    EXPECT_EQ(SCA_AbsTimeToUnix(116444736000000000ull + 12345678, &ns), 1);
    EXPECT_EQ(ns, 234567800u);
}

TEST(SCA_AbsTime, RoundTripsToTheHundredNanoseconds)
{
    const SCA_INT64 seconds[] = {0, 1, 1000000000, 1700000000, 4102444800, -86400, -11644473600};
    // All multiples of 100, the unit of the count; finer values could not come back unchanged.
    // With negative seconds the nanoseconds still count forward from the second, so the pair
    // returns as it was given.
    const SCA_ULONG nanos[] = {0, 100, 999999900, 123456700};
    for (SCA_INT64 s : seconds)
        for (SCA_ULONG n : nanos) {
            SCA_ULONG back = 0;
            EXPECT_EQ(SCA_AbsTimeToUnix(SCA_UnixTimeToAbs(s, n), &back), s);
            EXPECT_EQ(back, n);
        }
}

struct AttrCase {
    const char* name;
    SCA_ULONG mode;
    SCA_ULONG attrs;
};

class SCA_MakeFileAttributesTable : public testing::TestWithParam<AttrCase> {};

TEST_P(SCA_MakeFileAttributesTable, MapsModeAndName)
{
    EXPECT_EQ(SCA_MakeFileAttributes(GetParam().name, GetParam().mode), GetParam().attrs) << GetParam().name;
}

// Read-only depends on the owner's write bit alone: 0466 lets group and others write and still
// counts as read-only. Hidden goes by the last path component, with a trailing slash ignored and
// "." and ".." exempt. NORMAL stands only where no other flag applies, which includes a FIFO.
INSTANTIATE_TEST_SUITE_P(
    Table, SCA_MakeFileAttributesTable,
    testing::Values(AttrCase{"a.txt", S_IFREG | 0644, SCA_FILE_ATTRIBUTE_NORMAL},
                    AttrCase{"a.txt", S_IFREG | 0444, SCA_FILE_ATTRIBUTE_READONLY},
                    AttrCase{"a.txt", S_IFREG | 0466, SCA_FILE_ATTRIBUTE_READONLY},
                    AttrCase{"/x/.profile", S_IFREG | 0600, SCA_FILE_ATTRIBUTE_HIDDEN},
                    AttrCase{"/x/.ro", S_IFREG | 0400, SCA_FILE_ATTRIBUTE_HIDDEN | SCA_FILE_ATTRIBUTE_READONLY},
                    AttrCase{"/x/dir", S_IFDIR | 0755, SCA_FILE_ATTRIBUTE_DIRECTORY},
                    AttrCase{"/x/.git/", S_IFDIR | 0755, SCA_FILE_ATTRIBUTE_DIRECTORY | SCA_FILE_ATTRIBUTE_HIDDEN},
                    AttrCase{"/x/dir", S_IFDIR | 0555, SCA_FILE_ATTRIBUTE_DIRECTORY | SCA_FILE_ATTRIBUTE_READONLY},
                    AttrCase{"/x/link", S_IFLNK | 0777, SCA_FILE_ATTRIBUTE_REPARSE_POINT},
                    AttrCase{"/x/.link", S_IFLNK | 0777, SCA_FILE_ATTRIBUTE_REPARSE_POINT | SCA_FILE_ATTRIBUTE_HIDDEN},
                    AttrCase{".", S_IFDIR | 0755, SCA_FILE_ATTRIBUTE_DIRECTORY},
                    AttrCase{"/x/..", S_IFDIR | 0755, SCA_FILE_ATTRIBUTE_DIRECTORY},
                    AttrCase{"/x/fifo", S_IFIFO | 0644, SCA_FILE_ATTRIBUTE_NORMAL}),
    [](const auto& info) {
        // Names repeat in the table ("a.txt" three times), so index and mode go into the test name
        // to tell the cases apart.
        return pelmr_test::CaseName(info.index,
                                    std::string(info.param.name) + " mode " + pelmr_test::Octal(info.param.mode));
    });

class SCA_FileInformationTest : public Sandbox {};

TEST_F(SCA_FileInformationTest, AttributesOfRealFiles)
{
    fs::path normal = WriteFile("normal.txt", "abc");
    fs::path ro = WriteFile("ro.txt", "abc");
    ::chmod(ro.c_str(), 0444);
    fs::path hidden = WriteFile(".hidden", "abc");
    fs::create_directories(Path("dir"));
    fs::create_symlink(normal, Path("link"));

    struct Expect {
        fs::path path;
        SCA_ULONG attrs;
    } cases[] = {{normal, SCA_FILE_ATTRIBUTE_NORMAL},
                 {ro, SCA_FILE_ATTRIBUTE_READONLY},
                 {hidden, SCA_FILE_ATTRIBUTE_HIDDEN},
                 {Path("dir"), SCA_FILE_ATTRIBUTE_DIRECTORY},
                 {Path("link"), SCA_FILE_ATTRIBUTE_REPARSE_POINT}};
    for (const Expect& e : cases) {
        SCA_FileInformation info;
        SCA_ULONG err = 0;
        // The third argument is 0, so a symbolic link is described as a link and not as its
        // target.
        ASSERT_EQ(SCA_GetFileInformation(e.path.c_str(), &info, 0, &err), 1) << e.path;
        EXPECT_EQ(info.Attributes, e.attrs) << e.path;
    }
    // Following the link describes its target.
    SCA_FileInformation info;
    ASSERT_EQ(SCA_GetFileInformation(Path("link").c_str(), &info, 1, nullptr), 1);
    EXPECT_EQ(info.Attributes, SCA_FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(info.Size, 3u);
}

TEST_F(SCA_FileInformationTest, TimesSizeAndIdentity)
{
    fs::path p = WriteFile("t.bin", std::string(1000, 'x'));
    // Access time first, then modification time. In units of 100 nanoseconds, 500 becomes 5 and
    // 123456700 becomes 1234567.
    struct timespec times[2] = {{1700000000, 500}, {1000000000, 123456700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    // Made before the information is read, so that the link count is 2. Adding a name leaves the
    // access and modification times alone.
    fs::create_hard_link(p, Path("t2.bin"));

    SCA_FileInformation info;
    SCA_ULONG err = 0;
    ASSERT_EQ(SCA_GetFileInfo(p.c_str(), 0xFFFFFFFFu, &info, &err), 1);
    EXPECT_EQ(info.ModificationTime, 116444736000000000ull + 1000000000ull * 10000000ull + 1234567);
    EXPECT_EQ(info.LastAccessTime, 116444736000000000ull + 1700000000ull * 10000000ull + 5);
    // utimensat cannot set this time, so there is no exact value to expect.
    EXPECT_NE(info.CreationTime, 0u);
    EXPECT_EQ(info.Size, 1000u);
    EXPECT_EQ(info.LinkCount, 2u);

    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(info.Device, static_cast<SCA_UINT64>(st.st_dev));
    EXPECT_EQ(info.Inode, static_cast<SCA_UINT64>(st.st_ino));
    EXPECT_EQ(info.Uid, st.st_uid);
    EXPECT_EQ(info.Gid, st.st_gid);
    EXPECT_TRUE(S_ISREG(info.Mode));

    SCA_FileInformation other;
    ASSERT_EQ(SCA_GetFileInfo(Path("t2.bin").c_str(), 0, &other, &err), 1);
    // An inode number is unique only within its device, so both must match to show that the two
    // names are one file.
    EXPECT_EQ(other.Inode, info.Inode);
    EXPECT_EQ(other.Device, info.Device);
}

TEST_F(SCA_FileInformationTest, MissingFileGivesErrno)
{
    SCA_FileInformation info;
    SCA_ULONG err = 0;
    EXPECT_EQ(SCA_GetFileInformation(Path("absent").c_str(), &info, 0, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOENT));
    // A null path is reported as EINVAL and not passed on as a missing file.
    EXPECT_EQ(SCA_GetFileInformation(nullptr, &info, 0, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EINVAL));
}
