// Network shares: found where mounted, never mounted without root, and
// mounted through a real program (a fake mount.cifs first on PATH that
// records its arguments and its credentials file) with the password never on
// its command line.
#include "SCA_NetShareCtrl.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "TestPrivileges.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using pelmr_test::Sandbox;

class NetShareTest : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        m_saved = *SCA_GetNetShareSettings();
        // A mount table with one CIFS share mounted on a real directory.
        fs::create_directories(Path("mnt/docs"));
        WriteFile("mountinfo", "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                               "40 22 0:50 / " +
                                   Path("mnt/docs").string() + " rw,relatime shared:2 - cifs //FileServer/docs rw\n");
        SCA_GetNetShareSettings()->mountInfo = Path("mountinfo").string();
        SCA_GetNetShareSettings()->mountRoot = Path("mounts").string();
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
    }
    void TearDown() override
    {
        *SCA_GetNetShareSettings() = m_saved;
        setenv("PATH", m_oldPath.c_str(), 1);
        Sandbox::TearDown();
    }

    // A mount.cifs that writes its arguments, one a line, and a copy of the
    // credentials file with its mode, says said on its standard error, then
    // exits with code.
    void FakeMount(int code, const std::string& said = "")
    {
        WriteFile("said.txt", said);
        fs::path bin = Path("bin");
        fs::create_directories(bin);
        std::string log = Path("argv.log").string();
        std::string script = "#!/bin/sh\n"
                             ": > '" +
                             log +
                             "'\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                             log +
                             "'; done\n"
                             "cred=$(printf '%s' \"$4\" | sed -n 's/.*credentials=\\([^,]*\\).*/\\1/p')\n"
                             "if [ -n \"$cred\" ]; then stat -c '%a' \"$cred\" > '" +
                             Path("cred.mode").string() + "'; cat \"$cred\" > '" + Path("cred.copy").string() +
                             "'; fi\n"
                             "cat '" +
                             Path("said.txt").string() +
                             "' >&2\n"
                             "exit " +
                             std::to_string(code) + "\n";
        WriteFile("bin/mount.cifs", script);
        fs::permissions(bin / "mount.cifs", fs::perms::owner_all);
        setenv("PATH", (bin.string() + ":" + m_oldPath).c_str(), 1);
    }

    SCA_NetShareSettings m_saved;
    std::string m_oldPath;
};

TEST_F(NetShareTest, MountedShareIsConnectedWhateverTheSpellingOfItsName)
{
    FakeMount(0);
    SCA_ULONG err = 99;
    EXPECT_EQ(SCA_ConnectNetworkDrive(nullptr, "\\\\fileserver\\docs", nullptr, nullptr, &err), 1);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(SCA_ConnectNetworkDrive(nullptr, "//FILESERVER/docs/", nullptr, nullptr, &err), 1);
    EXPECT_FALSE(fs::exists(Path("argv.log"))) << "nothing is mounted for a mounted share";

    SCA_NetShareInfo share("//fileserver/docs");
    EXPECT_EQ(SCA_NetShareCtrl::ConnectShare(&share, nullptr), 1);
    EXPECT_EQ(share.GetStatus(), 1u);
    EXPECT_GT(share.GetTotalDiskSpace(), 0u); // the mount point's sizes
}

TEST_F(NetShareTest, WithoutRootNothingIsMountedAndTheReasonIsGiven)
{
    FakeMount(0);
    int r = pelmr_test::RunUnprivileged([&] {
        SCA_NetShareInfo share("//fileserver/other");
        share.SetUseCustomLogin(1);
        share.SetUserName("alice");
        share.SetPassword("s3cret");
        std::string why;
        if (SCA_NetShareCtrl::ConnectShare(&share, &why) != 0 || share.GetStatus() != 0)
            return 1;
        if (why.find("needs root") == std::string::npos)
            return 2;
        SCA_ULONG err = 0;
        if (SCA_ConnectNetworkDrive(nullptr, "//fileserver/other", nullptr, nullptr, &err) != 0 || err != EPERM)
            return 3;
        return 0;
    });
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(fs::exists(Path("argv.log"))) << "mount.cifs must not run without root";
}

TEST_F(NetShareTest, RootMountsWithCredentialsInAPrivateFileNeverInArgv)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting is only tried as root";
    FakeMount(0);
    SCA_ULONG err = 0;
    std::string why;
    ASSERT_EQ(SCA_ConnectNetworkDrive(nullptr, "\\\\nas\\photos", "alice", "pa ss,word", &err, &why), 1) << why;
    std::string argv = ReadFile(Path("argv.log"));
    std::string mountPoint = Path("mounts/nas_photos").string();
    // One argument a line: the share and the mount point come before the
    // options (found as a line of their own: the test's directory may hold
    // "-o" in its name).
    const std::size_t options = argv.find("\n-o\n");
    ASSERT_NE(options, std::string::npos) << argv;
    EXPECT_EQ(argv.substr(0, options + 1), "//nas/photos\n" + mountPoint + "\n");
    EXPECT_EQ(argv.find("pa ss,word"), std::string::npos);
    EXPECT_EQ(argv.find("alice"), std::string::npos);
    EXPECT_NE(argv.find("credentials="), std::string::npos);
    EXPECT_EQ(ReadFile(Path("cred.mode")), "600\n");
    EXPECT_EQ(ReadFile(Path("cred.copy")), "username=alice\npassword=pa ss,word\n");
    // The credentials file is gone after the mount.
    std::string cred = argv.substr(argv.find("credentials=") + 12);
    cred = cred.substr(0, cred.find_first_of(",\n"));
    EXPECT_FALSE(fs::exists(cred));
    EXPECT_TRUE(fs::is_directory(mountPoint));
}

TEST_F(NetShareTest, RootMountFailureGivesStatusZeroAndRefusesUnsafeNames)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting is only tried as root";
    FakeMount(32);
    SCA_ULONG err = 0;
    std::string why;
    EXPECT_EQ(SCA_ConnectNetworkDrive(nullptr, "//nas/photos", nullptr, nullptr, &err, &why), 0);
    EXPECT_NE(why.find("exit 32"), std::string::npos) << why;
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EIO));
    EXPECT_EQ(SCA_GetShareErrorText(err), "mount.cifs could not mount the share");
    // The mount point made for it goes with the failure.
    EXPECT_FALSE(fs::exists(Path("mounts/nas_photos")));
    // A mount program that cannot be run says so, and leaves nothing either.
    SCA_GetNetShareSettings()->mountProgram = Path("bin/no-such-mount").string();
    EXPECT_EQ(SCA_ConnectNetworkDrive(nullptr, "//nas/photos", nullptr, nullptr, &err, &why), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOEXEC));
    EXPECT_EQ(why.rfind("Cannot run " + Path("bin/no-such-mount").string(), 0), 0u) << why;
    EXPECT_EQ(SCA_GetShareErrorText(err), "cannot run " + Path("bin/no-such-mount").string());
    EXPECT_FALSE(fs::exists(Path("mounts/nas_photos")));
    fs::remove(Path("argv.log"));
    for (const char* bad : {"//-oremount/x", "//nas/-o", "/local/dir", "//nas", "//nas/"})
        EXPECT_EQ(SCA_ConnectNetworkDrive(nullptr, bad, nullptr, nullptr, &err), 0) << bad;
    EXPECT_EQ(SCA_ConnectNetworkDrive(nullptr, "//nas/p", "alice\npassword=x", "y", &err), 0);
    EXPECT_FALSE(fs::exists(Path("argv.log")));
}

struct MountErrorCase {
    const char* name;
    const char* said; // what the mount program writes
    SCA_ULONG error; // the code of the failure
    const char* why; // in the reason for the log
    const char* told; // what a client tells the user
};

void PrintTo(const MountErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class NetShareMountErrorTest : public NetShareTest, public testing::WithParamInterface<MountErrorCase> {};

// A mount that fails for a reason mount.cifs names passes that reason on:
// its line into the log, its system error number in the code a client
// turns into words.
TEST_P(NetShareMountErrorTest, FailedMountGivesTheProgramsReason)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting is only tried as root";
    const MountErrorCase& c = GetParam();
    FakeMount(32, c.said);
    SCA_ULONG err = 0;
    std::string why;
    EXPECT_EQ(SCA_ConnectNetworkDrive(nullptr, "//nas/photos", "alice", "wrong", &err, &why), 0);
    EXPECT_EQ(err, c.error);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(SCA_GetShareErrorText(err), c.told);
    EXPECT_FALSE(fs::exists(Path("mounts/nas_photos")));
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, NetShareMountErrorTest,
    testing::Values(
        MountErrorCase{"WrongPassword", "mount error(13): Permission denied\nRefer to the mount.cifs(8) manual page\n",
                       SCA_SHARE_MOUNT_ERROR + EACCES, "(exit 32): mount error(13): Permission denied",
                       "mount.cifs could not mount the share: Permission denied"},
        MountErrorCase{"NoCifsInTheKernel", "mount error: cifs filesystem not supported by the system\n",
                       SCA_SHARE_MOUNT_ERROR + ENODEV,
                       "(exit 32): mount error: cifs filesystem not supported by the system",
                       "mount.cifs could not mount the share: cifs filesystem not supported by the system"},
        MountErrorCase{"ControlCharactersDropped", "mount error(5): \x1b[31mI/O error\x1b[0m\n",
                       SCA_SHARE_MOUNT_ERROR + EIO, "mount error(5): [31mI/O error[0m",
                       "mount.cifs could not mount the share: Input/output error"},
        MountErrorCase{"NoReasonGiven", "something else\n", EIO, "(exit 32)", "mount.cifs could not mount the share"}),
    [](const testing::TestParamInfo<MountErrorCase>& info) { return std::string(info.param.name); });

TEST_F(NetShareTest, ConnectorMarksAutomaticSharesInTheBackground)
{
    SCA_NetShareList list;
    SCA_NetShareInfo* mounted = nullptr;
    SCA_NetShareInfo* manual = nullptr;
    ASSERT_TRUE(list.AddShare("//fileserver/docs", &mounted));
    ASSERT_TRUE(list.AddShare("//fileserver/manual", &manual));
    mounted->SetAutoConnect(1);
    list.SetSharesStatus(SCA_STATUS_IDLE);
    SCA_NetShareCtrl ctrl;
    ASSERT_EQ(ctrl.ConnectNetworkShares(&list, 0), 1);
    ASSERT_EQ(ctrl.Wait(20000), 1u);
    EXPECT_EQ(mounted->GetStatus(), 1u);
    EXPECT_EQ(manual->GetStatus(), SCA_STATUS_IDLE); // not automatic: untouched
    EXPECT_EQ(ctrl.StopAll(), 1);
}

} // namespace
