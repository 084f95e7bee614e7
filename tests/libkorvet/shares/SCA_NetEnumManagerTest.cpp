// The network scan: its server and share records, the host names it asks,
// its sort codes, and a real scan of a Samba server in private namespaces.
#include "RunTool.h"
#include "SCA_NetEnumManager.h"
#include "SmbSandbox.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

SCA_NetEnumShare* MakeShare(const char* name, SCA_UINT64 total, SCA_UINT64 free, int selected = 1)
{
    auto* share = new SCA_NetEnumShare;
    share->SetName(name);
    if (total || free)
        share->SetDiskSpace(total, free);
    share->SetSelected(selected);
    return share;
}

SCA_NetEnumServer* MakeServer(const char* host, std::vector<SCA_NetEnumShare*> shares, const char* comment = "")
{
    auto* server = new SCA_NetEnumServer;
    server->SetHostName(host);
    server->SetComment(comment);
    for (SCA_NetEnumShare* s : shares)
        server->GetShareList()->AddShare(s);
    return server;
}

std::vector<std::string> Order(SCA_NetEnumManager& m)
{
    std::vector<std::string> names;
    for (auto& item : *m.GetServerList())
        names.push_back(item.element->GetHostName());
    return names;
}

TEST(NetEnumServerTest, SumsSharesAndKeepsZeroTotalsAtZero)
{
    SCA_NetEnumServer* server =
        MakeServer("alpha", {MakeShare("//alpha/a", 1000, 250, 1), MakeShare("//alpha/b", 3000, 3000, 0),
                             MakeShare("//alpha/c", 0, 0, 1)});
    EXPECT_EQ(server->GetTotalDiskSpace(0), 4000u);
    EXPECT_EQ(server->GetFreeDiskSpace(0), 3250u);
    EXPECT_EQ(server->GetUsedDiskSpace(0), 750u);
    // The selected shares only: a and c.
    EXPECT_EQ(server->GetTotalDiskSpace(1), 1000u);
    EXPECT_EQ(server->GetUsedDiskSpace(1), 750u);
    EXPECT_DOUBLE_EQ(server->GetFreeSpacePercent(), 81.25);
    // The share of unknown size does not pull the minimum to 0.
    EXPECT_DOUBLE_EQ(server->GetMinFreeSpacePercent(), 25.0);
    EXPECT_EQ(server->GetSelectedShareCount(), 2u);
    SCA_List<SCA_ULONG> inputs;
    ASSERT_TRUE(server->GetSelectedShares(&inputs));
    ASSERT_EQ(inputs.Count(), 2u);
    EXPECT_STREQ(inputs.GetHead()->name, "//alpha/a");
    EXPECT_EQ(inputs.GetHead()->element, 0u);
    EXPECT_STREQ(inputs.GetTail()->name, "//alpha/c");
    server->Destroy();

    SCA_NetEnumServer* empty = MakeServer("empty", {MakeShare("//empty/x", 0, 0)});
    EXPECT_EQ(empty->GetFreeSpacePercent(), 0.0);
    EXPECT_FALSE(std::isnan(empty->GetMinFreeSpacePercent()));
    EXPECT_EQ(empty->GetMinFreeSpacePercent(), 0.0);
    empty->Destroy();

    // Free larger than total (a server's odd answer) never gives a used
    // size that wraps round.
    SCA_NetEnumShare odd;
    odd.SetDiskSpace(100, 500);
    EXPECT_EQ(odd.GetUsedDiskSpace(), 0u);
    EXPECT_DOUBLE_EQ(odd.GetFreeSpacePercent(), 100.0);
}

// A server that shares several folders of one disk has that disk once in
// its figures: two shares count as one volume when they name the same file
// system, or (either naming none, as over SMB 2 and 3) show the same size to
// the byte on a disk in use and free room no further apart than such a disk
// moves between two reads.
struct VolumeCase {
    const char* name;
    SCA_UINT64 freeB; // free room of the second share (the first has 250 of 1000)
    SCA_UINT64 idA, idB; // file system identifiers (0: not told)
    SCA_UINT64 total, free;
};

void PrintTo(const VolumeCase& c, std::ostream* os)
{
    *os << c.name;
}

class NetEnumVolumes : public testing::TestWithParam<VolumeCase> {};

TEST_P(NetEnumVolumes, CountEachVolumeOnce)
{
    const VolumeCase& c = GetParam();
    SCA_NetEnumShare* a = MakeShare("//nas/photos", 1000, 250);
    SCA_NetEnumShare* b = MakeShare("//nas/music", 1000, c.freeB);
    a->SetVolumeId(c.idA);
    b->SetVolumeId(c.idB);
    SCA_NetEnumServer* server = MakeServer("nas", {a, b, MakeShare("//nas/backup", 4000, 1000)});
    EXPECT_EQ(server->GetTotalDiskSpace(0), c.total);
    EXPECT_EQ(server->GetFreeDiskSpace(0), c.free);
    EXPECT_EQ(server->GetUsedDiskSpace(0), c.total - c.free);
    // Only the second share chosen: it counts, standing for its volume.
    a->SetSelected(0);
    EXPECT_EQ(server->GetTotalDiskSpace(1), 5000u);
    EXPECT_EQ(server->GetFreeDiskSpace(1), c.freeB + 1000);
    server->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Shares, NetEnumVolumes,
                         testing::Values(VolumeCase{"SameFiguresNoIdentifier", 250, 0, 0, 5000, 1250},
                                         VolumeCase{"SameIdentifier", 250, 7, 7, 5000, 1250},
                                         VolumeCase{"SameIdentifierFiguresReadApart", 240, 7, 7, 5000, 1250},
                                         VolumeCase{"OtherIdentifiersSameFigures", 250, 7, 8, 6000, 1500},
                                         VolumeCase{"OtherFigures", 300, 0, 0, 6000, 1550},
                                         // Free room read apart by at most a thousandth of
                                         // the size (1 byte of 1000) is one disk in use.
                                         VolumeCase{"FreeMovedBetweenReads", 249, 0, 0, 5000, 1250},
                                         VolumeCase{"OneIdentifierFreeMovedBetweenReads", 251, 7, 0, 5000, 1250},
                                         VolumeCase{"FreeApartBeyondADisksMove", 248, 0, 0, 6000, 1498}),
                         [](const testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

// Two empty disks of one size show the same figures and prove nothing by
// them: they stay two.
TEST(NetEnumServerTest, EmptyVolumesOfOneSizeStayTwo)
{
    SCA_NetEnumServer* server =
        MakeServer("nas", {MakeShare("//nas/a", 4u << 20, 4u << 20), MakeShare("//nas/b", 4u << 20, 4u << 20)});
    EXPECT_EQ(server->GetTotalDiskSpace(0), 8u << 20);
    server->Destroy();
}

TEST(NetEnumManagerTest, FindsServersByExactNameAndCountsSelections)
{
    SCA_NetEnumManager m;
    ASSERT_TRUE(m.AddServer(MakeServer("Alpha", {MakeShare("//Alpha/a", 10, 5), MakeShare("//Alpha/b", 10, 5)})));
    ASSERT_TRUE(m.AddServer(MakeServer("beta", {MakeShare("//beta/x", 10, 5)})));
    // A host already listed (names compared without case) is not added twice.
    EXPECT_FALSE(m.AddServer(MakeServer("ALPHA", {})));
    EXPECT_EQ(m.GetServerCount(), 2u);
    SCA_NetEnumServer* found = nullptr;
    EXPECT_TRUE(m.GetServer("Alpha", &found));
    EXPECT_STREQ(found->GetHostName(), "Alpha");
    EXPECT_FALSE(m.GetServer("alpha", &found));
    EXPECT_FALSE(m.GetServer(nullptr, &found));
    m.SelectAllShares(0);
    EXPECT_EQ(m.GetSelectedShares(), 0u);
    m.SelectAllShares(1);
    EXPECT_EQ(m.GetSelectedShares(), 3u);
}

TEST(NetEnumManagerTest, KeptHostNamesAreSplitAndHostileOnesLeftOut)
{
    SCA_NetEnumManager m;
    m.SetBrowseNetwork(0);
    // Separators, a repeated name (another case), path forms and an
    // over-long name.
    const std::string names = "nas1; nas2,nas3  ..\\etc\tnas4 a/b NAS1 " + std::string(300, 'x');
    m.SetHostNames(names.c_str());
    ASSERT_TRUE(m.EnumNetwork());
    EXPECT_EQ(Order(m), (std::vector<std::string>{"nas1", "nas2", "nas3", "nas4"}));
    // Without the browse list and without kept names there is nothing to
    // scan: a failure the caller reports.
    SCA_NetEnumManager none;
    none.SetBrowseNetwork(0);
    EXPECT_FALSE(none.EnumNetwork());
}

struct SortCase {
    const char* name;
    SCA_ULONG mode;
    std::vector<std::string> order;
};

void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.name;
}

class NetEnumSortTest : public testing::TestWithParam<SortCase> {};

TEST_P(NetEnumSortTest, OrdersByTheCodesKey)
{
    SCA_NetEnumManager m;
    // big: 3 shares, 1 selected, 9000 total, 1000 free (11 %)
    m.AddServer(MakeServer(
        "big",
        {MakeShare("//big/a", 3000, 1000, 1), MakeShare("//big/b", 3000, 0, 0), MakeShare("//big/c", 3000, 0, 0)},
        "zeta"));
    // mid: 2 shares, 2 selected, 4000 total, 3000 free (75 %)
    m.AddServer(MakeServer("Mid", {MakeShare("//Mid/a", 2000, 1500), MakeShare("//Mid/b", 2000, 1500)}, "Alpha"));
    // small: 1 share, 0 selected, 100 total, 50 free (50 %)
    m.AddServer(MakeServer("small", {MakeShare("//small/a", 100, 50, 0)}, "mu"));
    ASSERT_TRUE(m.SortServers(GetParam().mode));
    EXPECT_EQ(Order(m), GetParam().order);
    // The items stay named after their servers.
    for (auto& item : *m.GetServerList())
        EXPECT_STREQ(item.name, item.element->GetHostName());
}

INSTANTIATE_TEST_SUITE_P(Codes, NetEnumSortTest,
                         testing::Values(SortCase{"name ascending", 0, {"big", "Mid", "small"}},
                                         SortCase{"name descending", 1, {"small", "Mid", "big"}},
                                         SortCase{"shares ascending", 2, {"small", "Mid", "big"}},
                                         SortCase{"shares descending", 3, {"big", "Mid", "small"}},
                                         SortCase{"selected ascending", 4, {"small", "big", "Mid"}},
                                         SortCase{"selected descending", 5, {"Mid", "big", "small"}},
                                         SortCase{"total ascending", 6, {"small", "Mid", "big"}},
                                         SortCase{"total descending", 7, {"big", "Mid", "small"}},
                                         SortCase{"used descending", 9, {"big", "Mid", "small"}},
                                         SortCase{"free ascending", 10, {"small", "big", "Mid"}},
                                         SortCase{"free percent ascending", 12, {"big", "small", "Mid"}},
                                         SortCase{"free percent descending", 13, {"Mid", "small", "big"}},
                                         SortCase{"comment ascending", 14, {"Mid", "small", "big"}},
                                         SortCase{"comment descending", 15, {"big", "small", "Mid"}}),
                         [](const testing::TestParamInfo<SortCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

TEST(NetEnumManagerTest, UnknownSortCodeKeepsTheOrder)
{
    SCA_NetEnumManager m;
    m.AddServer(MakeServer("b", {}));
    m.AddServer(MakeServer("a", {}));
    EXPECT_FALSE(m.SortServers(16));
    EXPECT_EQ(Order(m), (std::vector<std::string>{"b", "a"}));
}

TEST(NetEnumManagerTest, WorkersAreAtMostFour)
{
    for (SCA_ULONG asked : {0u, 1u, 2u, 8u}) {
        SCA_NetEnumManager m;
        ASSERT_TRUE(m.StartProcess(0, asked, "Scan"));
        EXPECT_EQ(m.GetWorkerCount(), asked == 0 ? 1u : std::min<SCA_ULONG>(asked, 4)) << asked;
        m.StopAll();
        EXPECT_FALSE(m.IsRunning());
    }
}

// Eight hosts with nothing on the SMB ports, scanned by four workers at
// once: each host is taken by one worker, ends failed and is logged once
// (the workers share the host list, the log and the SMB library's lock; the
// thread sanitizer run watches them). The hosts are on the loopback of a
// network of the test's own, where no SMB server of this machine answers.
TEST(NetEnumManagerTest, FourWorkersTakeEachRefusingHostOnce)
{
    pelmr_test::PrivateNamespaces own;
    if (std::string why = own.Enter(); !why.empty())
        GTEST_SKIP() << why;
    SCA_NetEnumManager m;
    m.SetTimeout(2000);
    m.SetBrowseNetwork(0);
    std::string names;
    for (int i = 2; i <= 9; ++i)
        names += "127.0.0." + std::to_string(i) + " ";
    m.SetHostNames(names.c_str());
    ASSERT_TRUE(m.EnumNetwork());
    ASSERT_TRUE(m.StartProcess(0, 4, "Scan"));
    while (m.IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m.StopAll();
    for (int i = 2; i <= 9; ++i) {
        std::string host = "127.0.0." + std::to_string(i);
        SCA_NetEnumServer* server = nullptr;
        ASSERT_TRUE(m.GetServer(host.c_str(), &server)) << host;
        EXPECT_EQ(server->GetStatus(), SCA_NETENUM_SERVER_FAILED) << host;
        int logged = 0;
        for (const auto& e : m.GetNetEnumLog()->GetMessages())
            logged += e.level == 5 && e.text.rfind("Cannot list the network shares of - " + host, 0) == 0;
        EXPECT_EQ(logged, 1) << host;
    }
}

// A Samba server on the private loopback with two shares: "docs", open to
// guests, and "vault", open only to the test user. Each share is a tmpfs
// of its own size, so the scan's sizes show which file system it read.
class NetEnumSambaTest : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        m_why = m_namespaces.Enter();
        if (!m_why.empty())
            return;
        for (auto [name, size] : {std::pair{"docs", "4m"}, std::pair{"vault", "8m"}}) {
            std::string dir = Path(name).string();
            fs::create_directories(dir);
            if (mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("mode=0755,size=") + size).c_str()) != 0) {
                m_why = std::string("cannot mount a tmpfs for the share: ") + std::strerror(errno);
                return;
            }
        }
        std::vector<pelmr_test::SmbSandbox::Share> shares = {{"docs", Path("docs").string(), true},
                                                             {"vault", Path("vault").string(), false}};
        if (m_musicInVault) {
            // A folder of the vault's file system shared on its own, with
            // something stored there, as a NAS shares folders of one disk.
            fs::create_directories(Path("vault/music"));
            std::ofstream(Path("vault/music/song.ogg")) << std::string(100000, 's');
            shares.push_back({"music", Path("vault/music").string(), false});
        }
        m_why = m_smbd.Start(Path("samba").string(), shares, "root", kPassword);
    }

    void TearDown() override
    {
        m_smbd.Stop();
        m_namespaces.Leave();
        Sandbox::TearDown();
    }

    // A scan of 127.0.0.1 alone, run to its end.
    void Scan(SCA_NetEnumManager* m, SCA_ULONG mode)
    {
        m->SetBrowseNetwork(0);
        m->SetHostNames("127.0.0.1");
        ASSERT_TRUE(m->EnumNetwork());
        ASSERT_TRUE(m->StartProcess(mode, 8, "Searching Servers and NAS Storage Devices ..."));
        // The workers end by themselves once every host is scanned.
        while (m->IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(m->GetProcessStatus(), 1u);
        m->StopAll();
    }

    static constexpr const char* kPassword = "s3cret-scan-word";
    // A third share, "music", a folder of the vault's tmpfs.
    bool m_musicInVault = false;
    pelmr_test::PrivateNamespaces m_namespaces;
    pelmr_test::SmbSandbox m_smbd;
    std::string m_why;
};

TEST_F(NetEnumSambaTest, FindsOneServerWithTwoSharesAndTheirSizes)
{
    if (!m_why.empty())
        GTEST_SKIP() << m_why;
    SCA_NetEnumManager m;
    m.SetLogin("root", kPassword);
    ASSERT_NO_FATAL_FAILURE(Scan(&m, SCA_NETENUM_MODE_SIZES));
    ASSERT_EQ(m.GetServerCount(), 1u);
    SCA_NetEnumServer* server = nullptr;
    ASSERT_TRUE(m.GetServer("127.0.0.1", &server));
    EXPECT_EQ(server->GetStatus(), SCA_NETENUM_SERVER_OK);
    ASSERT_EQ(server->GetShareCount(), 2u);
    EXPECT_EQ(m.GetTotalShares(), 2u);
    SCA_NetEnumShare* docs = nullptr;
    SCA_NetEnumShare* vault = nullptr;
    ASSERT_TRUE(server->GetShareList()->GetItem("//127.0.0.1/docs", &docs));
    ASSERT_TRUE(server->GetShareList()->GetItem("//127.0.0.1/vault", &vault));
    EXPECT_EQ(docs->GetTotalDiskSpace(), 4u << 20);
    EXPECT_EQ(vault->GetTotalDiskSpace(), 8u << 20);
    EXPECT_EQ(server->GetTotalDiskSpace(0), 12u << 20);
    // The log says what was found and never holds the password.
    bool said = false;
    for (const auto& e : m.GetNetEnumLog()->GetMessages()) {
        EXPECT_EQ(e.text.find(kPassword), std::string::npos) << e.text;
        said = said || e.text == "2 - network shares detected on - 127.0.0.1";
    }
    EXPECT_TRUE(said);
}

class NetEnumSambaSharedDiskTest : public NetEnumSambaTest {
protected:
    NetEnumSambaSharedDiskTest() { m_musicInVault = true; }
};

// Two shares of one file system, read over SMB 3 (which names no file
// system): the server's total has that file system once.
TEST_F(NetEnumSambaSharedDiskTest, ServerTotalCountsASharedDiskOnce)
{
    if (!m_why.empty())
        GTEST_SKIP() << m_why;
    SCA_NetEnumManager m;
    m.SetLogin("root", kPassword);
    ASSERT_NO_FATAL_FAILURE(Scan(&m, SCA_NETENUM_MODE_SIZES));
    SCA_NetEnumServer* server = nullptr;
    ASSERT_TRUE(m.GetServer("127.0.0.1", &server));
    ASSERT_EQ(server->GetShareCount(), 3u);
    SCA_NetEnumShare* vault = nullptr;
    SCA_NetEnumShare* music = nullptr;
    ASSERT_TRUE(server->GetShareList()->GetItem("//127.0.0.1/vault", &vault));
    ASSERT_TRUE(server->GetShareList()->GetItem("//127.0.0.1/music", &music));
    EXPECT_EQ(music->GetTotalDiskSpace(), 8u << 20);
    EXPECT_EQ(music->GetFreeDiskSpace(), vault->GetFreeDiskSpace());
    EXPECT_LT(vault->GetFreeDiskSpace(), vault->GetTotalDiskSpace());
    EXPECT_EQ(server->GetTotalDiskSpace(0), 12u << 20);
    EXPECT_EQ(server->GetFreeDiskSpace(0), (4u << 20) + vault->GetFreeDiskSpace());
}

// Two folders of one busy disk shared by a Samba server (the disk of this
// machine: 270553174016 bytes), read by an anonymous scan. The free room
// the server reports moves between the two reads as files come and go; a
// dfree command answers each share its own reading, 4 MiB apart, so the
// scan sees what it sees of a disk in use. With no volume serial, or with
// one set for one share only.
class NetEnumSambaBusyDiskTest : public Sandbox, public testing::WithParamInterface<bool> {
protected:
    static constexpr SCA_UINT64 kTotalKb = 264212084; // 251.97 GiB
    static constexpr SCA_UINT64 kFreeKb = 68543096;
    static constexpr SCA_UINT64 kLaterFreeKb = kFreeKb - 4096;

    void SetUp() override
    {
        Sandbox::SetUp();
        m_why = m_namespaces.Enter();
        if (!m_why.empty())
            return;
        // The guest (nobody) reaches the shares and runs the dfree command.
        fs::permissions(Root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        for (const char* dir : {"disk/photos", "disk/music"})
            fs::create_directories(Path(dir));
        // Samba runs it in the share's folder; it prints total and free
        // room in blocks of 1024 bytes.
        const std::string total = std::to_string(kTotalKb);
        const std::string script = "#!/bin/sh\n"
                                   "case \"$(pwd)\" in\n"
                                   "*/music) echo \"" +
                                   total + " " + std::to_string(kLaterFreeKb) +
                                   " 1024\" ;;\n"
                                   "*) echo \"" +
                                   total + " " + std::to_string(kFreeKb) +
                                   " 1024\" ;;\n"
                                   "esac\n";
        const fs::path dfree = WriteFile("dfree.sh", script);
        fs::permissions(dfree, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        const std::string both = "  dfree command = " + dfree.string() + "\n";
        const std::string serial = GetParam() ? "  volume serial number = 1592660532\n" : "";
        m_why = m_smbd.Start(Path("samba").string(), {{"photos", Path("disk/photos").string(), true, both + serial},
                                                      {"music", Path("disk/music").string(), true, both}});
    }

    void TearDown() override
    {
        m_smbd.Stop();
        m_namespaces.Leave();
        Sandbox::TearDown();
    }

    pelmr_test::PrivateNamespaces m_namespaces;
    pelmr_test::SmbSandbox m_smbd;
    std::string m_why;
};

TEST_P(NetEnumSambaBusyDiskTest, ServerTotalsCountTheDiskOnce)
{
    if (!m_why.empty())
        GTEST_SKIP() << m_why;
    SCA_NetEnumManager m;
    m.SetBrowseNetwork(0);
    m.SetHostNames("127.0.0.1");
    ASSERT_TRUE(m.EnumNetwork());
    ASSERT_TRUE(m.StartProcess(SCA_NETENUM_MODE_SIZES, 2, "Scan"));
    while (m.IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m.StopAll();
    SCA_NetEnumServer* server = nullptr;
    ASSERT_TRUE(m.GetServer("127.0.0.1", &server));
    ASSERT_EQ(server->GetShareCount(), 2u);
    SCA_NetEnumShare* photos = nullptr;
    SCA_NetEnumShare* music = nullptr;
    ASSERT_TRUE(server->GetShareList()->GetItem("//127.0.0.1/photos", &photos));
    ASSERT_TRUE(server->GetShareList()->GetItem("//127.0.0.1/music", &music));
    ASSERT_TRUE(photos->HasDiskSpace() && music->HasDiskSpace());
    EXPECT_EQ(photos->GetTotalDiskSpace(), kTotalKb * 1024);
    EXPECT_EQ(music->GetTotalDiskSpace(), kTotalKb * 1024);
    EXPECT_EQ(photos->GetFreeDiskSpace(), kFreeKb * 1024);
    EXPECT_EQ(music->GetFreeDiskSpace(), kLaterFreeKb * 1024);
    EXPECT_EQ(server->GetTotalDiskSpace(0), kTotalKb * 1024);
    EXPECT_EQ(server->GetFreeDiskSpace(0), kFreeKb * 1024);
    EXPECT_EQ(server->GetUsedDiskSpace(0), (kTotalKb - kFreeKb) * 1024);
}

INSTANTIATE_TEST_SUITE_P(Serials, NetEnumSambaBusyDiskTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OneShareWithAVolumeSerial" : "NoVolumeSerial");
                         });

TEST_F(NetEnumSambaTest, AnonymousScanListsBothSharesWithoutTheLoginsSizes)
{
    if (!m_why.empty())
        GTEST_SKIP() << m_why;
    SCA_NetEnumManager m;
    ASSERT_NO_FATAL_FAILURE(Scan(&m, SCA_NETENUM_MODE_SIZES));
    SCA_NetEnumServer* server = nullptr;
    ASSERT_TRUE(m.GetServer("127.0.0.1", &server));
    ASSERT_EQ(server->GetShareCount(), 2u);
    SCA_NetEnumShare* vault = nullptr;
    ASSERT_TRUE(server->GetShareList()->GetItem("//127.0.0.1/vault", &vault));
    // The user's share cannot be measured without the login.
    EXPECT_FALSE(vault->HasDiskSpace());
    EXPECT_EQ(vault->GetTotalDiskSpace(), 0u);

    // Shares only: no size is asked for.
    SCA_NetEnumManager quick;
    ASSERT_NO_FATAL_FAILURE(Scan(&quick, SCA_NETENUM_MODE_SHARES));
    ASSERT_TRUE(quick.GetServer("127.0.0.1", &server));
    EXPECT_EQ(server->GetShareCount(), 2u);
    EXPECT_EQ(server->GetTotalDiskSpace(0), 0u);
}

TEST_F(NetEnumSambaTest, AHostWithoutServerIsLoggedAsFailed)
{
    if (!m_why.empty())
        GTEST_SKIP() << m_why;
    SCA_NetEnumManager m;
    m.SetTimeout(2000);
    m.SetBrowseNetwork(0);
    // 127.0.0.2 is on the private loopback too, with nothing on port 445.
    m.SetHostNames("127.0.0.1 127.0.0.2");
    ASSERT_TRUE(m.EnumNetwork());
    ASSERT_TRUE(m.StartProcess(0, 2, "Scan"));
    while (m.IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m.StopAll();
    SCA_NetEnumServer* silent = nullptr;
    ASSERT_TRUE(m.GetServer("127.0.0.2", &silent));
    EXPECT_EQ(silent->GetStatus(), SCA_NETENUM_SERVER_FAILED);
    EXPECT_EQ(silent->GetShareCount(), 0u);
    bool logged = false;
    for (const auto& e : m.GetNetEnumLog()->GetMessages())
        logged = logged || (e.level == 5 && e.text.rfind("Cannot list the network shares of - 127.0.0.2", 0) == 0);
    EXPECT_TRUE(logged);
}

} // namespace

// The list built on the first worker while the other three wait for it:
// every kept host is then scanned once; with nothing to list the scan ends
// by itself, marked as a list that could not be built. In a network of the
// test's own, as above.
TEST(NetEnumManagerTest, NetworkScanListsOnItsWorkerThenScansEachHostOnce)
{
    pelmr_test::PrivateNamespaces own;
    if (std::string why = own.Enter(); !why.empty())
        GTEST_SKIP() << why;
    SCA_NetEnumManager m;
    m.SetTimeout(2000);
    m.SetBrowseNetwork(0);
    m.SetHostNames("127.0.0.2 127.0.0.3 127.0.0.4 127.0.0.5 127.0.0.6");
    ASSERT_TRUE(m.StartNetworkScan(0, 4, "Scan"));
    while (m.IsBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m.StopAll();
    EXPECT_FALSE(m.IsListing());
    EXPECT_FALSE(m.IsListFailed());
    EXPECT_EQ(m.GetProcessStatus(), 1u);
    EXPECT_EQ(m.GetServerCount(), 5u);
    EXPECT_EQ(m.GetScannedServers(), 5u);
    for (auto& item : *m.GetServerList())
        EXPECT_EQ(item.element->GetStatus(), SCA_NETENUM_SERVER_FAILED) << item.name;

    SCA_NetEnumManager none;
    none.SetBrowseNetwork(0);
    ASSERT_TRUE(none.StartNetworkScan(0, 4, "Scan"));
    while (none.IsBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(none.IsListFailed());
    EXPECT_FALSE(none.IsRunning());
    EXPECT_EQ(none.GetServerCount(), 0u);
    none.StopAll();
}
