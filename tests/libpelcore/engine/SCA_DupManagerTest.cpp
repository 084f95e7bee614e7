// The duplicate search engine on real trees: the groups it finds must be
// exactly the groups of identical content (hard-link names of one file
// counted once), whatever traps the tree holds; plus its statuses, texts,
// settings and the report it leaves.
#include "DupConfigFixture.h"
#include "RefuseIoUring.h"
#include "SCA_DupManager.h"
#include "SCA_FileSig.h"
#include "SCA_Owner.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"
#include "TestPrivileges.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <set>
#include <thread>

namespace pelmr_test {
namespace {

using InodeKey = std::pair<dev_t, ino_t>;
using GroupSet = std::set<std::set<InodeKey>>;

InodeKey KeyOf(const fs::path& p)
{
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0)
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

// The true duplicate groups of a tree by full-content comparison: regular
// files only (links not followed), empty files left out, the names of one
// file counted once.
GroupSet TrueGroups(const fs::path& root)
{
    std::map<std::string, std::set<InodeKey>> byContent;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        if (!in)
            continue;
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.empty())
            continue;
        byContent[content].insert(KeyOf(it->path()));
    }
    GroupSet groups;
    for (auto& [content, keys] : byContent)
        if (keys.size() >= 2)
            groups.insert(keys);
    return groups;
}

std::vector<std::vector<std::string>> ReportPaths(SCA_DupReport* report)
{
    std::vector<std::vector<std::string>> sets;
    for (SCA_ListItem<SCA_DupSet*>& item : *report->GetSetList()) {
        std::vector<std::string> paths;
        for (SCA_DupFileItem& f : *item.element->GetFileList()) {
            const char* dir = report->GetPathHash()->GetPath(f.element->GetPathId());
            paths.push_back(std::string(dir ? dir : "?") + "/" + (f.element->GetName() ? f.element->GetName() : ""));
        }
        sets.push_back(paths);
    }
    return sets;
}

// The report's groups as inode sets; a set naming one file twice yields a
// smaller inode set than path list, which the callers check.
GroupSet ReportGroups(SCA_DupReport* report, bool* eachFileOnce)
{
    GroupSet groups;
    if (eachFileOnce)
        *eachFileOnce = true;
    for (const auto& paths : ReportPaths(report)) {
        std::set<InodeKey> keys;
        for (const auto& p : paths)
            keys.insert(KeyOf(p));
        if (eachFileOnce && keys.size() != paths.size())
            *eachFileOnce = false;
        groups.insert(keys);
    }
    return groups;
}

// A deterministic byte string.
std::string Bytes(std::size_t length, unsigned seed)
{
    std::string s(length, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x >> 11);
    }
    return s;
}

// zlib's CRC-32, bit by bit.
SCA_ULONG Crc32(const std::string& data)
{
    SCA_ULONG crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Sets the 4 bytes of message at pos so that its CRC-32 is 0. For a fixed
// length the CRC is affine in the message bits, so the 4 bytes follow from a
// 32 x 32 system over GF(2).
void ForceCrcZero(std::string* message, std::size_t pos)
{
    std::memset(&(*message)[pos], 0, 4);
    SCA_ULONG base = Crc32(*message);
    std::vector<std::pair<SCA_ULONG, SCA_ULONG>> rows; // (effect on CRC, chosen bits)
    for (int bit = 0; bit < 32; ++bit) {
        std::string m = *message;
        m[pos + bit / 8] = static_cast<char>(1u << (bit % 8));
        rows.push_back({Crc32(m) ^ base, 1u << bit});
    }
    // Gaussian elimination: find bits whose effects add up to base.
    SCA_ULONG target = base, chosen = 0;
    for (int b = 31; b >= 0; --b) {
        auto pivot = std::find_if(rows.begin(), rows.end(), [b](auto& r) { return (r.first >> b) & 1u; });
        if (pivot == rows.end())
            continue;
        auto p = *pivot;
        rows.erase(pivot);
        for (auto& r : rows)
            if ((r.first >> b) & 1u)
                r = {r.first ^ p.first, r.second ^ p.second};
        if ((target >> b) & 1u) {
            target ^= p.first;
            chosen ^= p.second;
        }
    }
    for (int i = 0; i < 4; ++i)
        (*message)[pos + i] = static_cast<char>((chosen >> (8 * i)) & 0xFF);
}

class DupManagerTest : public DupConfigFixture {
protected:
    // Runs a search of the inputs to its end and stops it with cancel 0.
    // The engine stays for the checks.
    bool RunSearch(const std::vector<fs::path>& inputs, SCA_ConfigObj* settings = nullptr,
                   void (*prepare)(SCA_DupCommand*) = nullptr)
    {
        m_engine = std::make_unique<SCA_DupManager>(m_product.get(), m_user.get(), settings);
        if (!m_engine->GetStatus())
            return false;
        SCA_DupCommand command(m_user.get());
        command.SetName("test search");
        command.SetMaxDupFileSet(100000);
        command.SetStreamCount(3);
        command.SetDirScanThreads(2);
        for (const auto& p : inputs)
            command.AddInput(fs::is_directory(p) ? SCA_DUP_INPUT_DIR : SCA_DUP_INPUT_FILE, p.c_str());
        if (prepare)
            prepare(&command);
        if (!m_engine->Init(&command) || !m_engine->StartProcess())
            return false;
        WaitForEnd(m_engine.get());
        return m_engine->StopProcess(0) == 1;
    }

    static void WaitForEnd(SCA_DupManager* engine)
    {
        while (engine->GetProcessStatus() == SCA_STATUS_RUNNING)
            engine->Wait(50);
    }

    // The trap tree of the search tests.
    void MakeTrapTree()
    {
        // Same size, differing in the first, a middle or the last byte; one
        // exact copy. Above the CRC threshold (CRC, then signature) and below
        // it (one pass).
        for (std::size_t size : {5000u, 600u}) {
            std::string base = Bytes(size, static_cast<unsigned>(size));
            std::string tag = std::to_string(size);
            WriteFile("t/bytes" + tag + "/a", base);
            WriteFile("t/bytes" + tag + "/sub/a-copy", base);
            for (std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
                std::string other = base;
                other[at] = static_cast<char>(other[at] ^ 0x5A);
                WriteFile("t/bytes" + tag + "/diff-" + std::to_string(at), other);
            }
        }
        // Large files sharing their first and last 64 KiB, two of them equal.
        std::string head = Bytes(65536, 7), tail = Bytes(65536, 8);
        for (int i = 0; i < 3; ++i)
            WriteFile("t/large/l" + std::to_string(i), head + Bytes(200000, 20 + i) + tail);
        WriteFile("t/large/deep/l0-copy", head + Bytes(200000, 20) + tail);
        // Exactly at and just above the CRC threshold.
        WriteFile("t/edge/k1024-a", Bytes(1024, 31));
        WriteFile("t/edge/k1024-b", Bytes(1024, 31));
        WriteFile("t/edge/k1025-a", Bytes(1025, 32));
        WriteFile("t/edge/k1025-b", Bytes(1025, 32));
        // Empty files never form a group.
        for (int i = 0; i < 3; ++i)
            WriteFile("t/empty/e" + std::to_string(i), "");
        // Hard links: two names of one file plus a copy (one group of two
        // files), and two names of a file without a copy (no group).
        fs::path h1 = WriteFile("t/hard/h1", Bytes(3000, 41));
        fs::create_hard_link(h1, Path("t/hard/h2"));
        fs::create_directories(Path("t/hard/other"));
        fs::create_hard_link(h1, Path("t/hard/other/h3"));
        WriteFile("t/hard/copy-of-h", Bytes(3000, 41));
        fs::path lone = WriteFile("t/hard/lone", Bytes(3000, 42));
        fs::create_hard_link(lone, Path("t/hard/lone-2"));
        // Symbolic links to a duplicate, to a directory, a loop, a dangling one.
        fs::create_directories(Path("t/links"));
        fs::create_symlink(Path("t/bytes5000/a"), Path("t/links/to-a"));
        fs::create_directory_symlink(Path("t/large"), Path("t/links/to-large"));
        fs::create_directory_symlink(Path("t/links"), Path("t/links/loop"));
        fs::create_symlink(Path("t/nowhere"), Path("t/links/dangling"));
        // A FIFO must never be opened (an open would block the search).
        fs::create_directories(Path("t/fifo"));
        ASSERT_EQ(mkfifo(Path("t/fifo/pipe").c_str(), 0644), 0);
        // Files whose CRC is 0: a one-pass pair and a CRC-stage pair.
        std::string small = Bytes(700, 51);
        ForceCrcZero(&small, 100);
        WriteFile("t/crc0/s1", small);
        WriteFile("t/crc0/s2", small);
        std::string big = Bytes(4000, 52);
        std::string crcPart = big.substr(0, 1024) + big.substr(big.size() - 1024);
        ForceCrcZero(&crcPart, 2000);
        big.replace(big.size() - 1024, 1024, crcPart.substr(1024));
        WriteFile("t/crc0/b1", big);
        WriteFile("t/crc0/b2", big);
    }

    std::unique_ptr<SCA_DupManager> m_engine;
};

TEST_F(DupManagerTest, TrapTreeGivesExactlyTheTrueGroups)
{
    MakeTrapTree();
    GroupSet truth = TrueGroups(Path("t"));
    ASSERT_TRUE(RunSearch({Path("t")}));
    bool eachOnce = false;
    EXPECT_EQ(ReportGroups(m_engine->GetDupReport(), &eachOnce), truth);
    EXPECT_TRUE(eachOnce);
    EXPECT_EQ(m_engine->GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(m_engine->GetStatusString(), "Operation Successfully Completed");

    // The traps themselves: the CRC-0 pairs, the threshold pairs and the
    // hard-linked file with its copy are groups; the lone hard-link pair and
    // the same-size variants are not.
    auto has = [&](const std::vector<std::string>& rel) {
        std::set<InodeKey> keys;
        for (const auto& r : rel)
            keys.insert(KeyOf(Path(r)));
        return truth.count(keys) == 1;
    };
    EXPECT_TRUE(has({"t/crc0/s1", "t/crc0/s2"}));
    EXPECT_TRUE(has({"t/crc0/b1", "t/crc0/b2"}));
    EXPECT_TRUE(has({"t/edge/k1024-a", "t/edge/k1024-b"}));
    EXPECT_TRUE(has({"t/edge/k1025-a", "t/edge/k1025-b"}));
    EXPECT_TRUE(has({"t/hard/h1", "t/hard/copy-of-h"}));
    EXPECT_TRUE(has({"t/large/l0", "t/large/deep/l0-copy"}));
    EXPECT_EQ(truth.size(), 8u);
}

TEST_F(DupManagerTest, CrcZeroTrapReallyHasCrcZero)
{
    MakeTrapTree();
    SCA_FileSig sig(nullptr, 1024, 0, 0);
    for (const char* name : {"t/crc0/s1", "t/crc0/b1"}) {
        SCA_FileSigResult result{};
        SCA_ULONG error = 0;
        ASSERT_EQ(sig.CalcCRC(Path(name).c_str(), SCA_FILESIG_ANY_SIZE, &result, &error), 1) << name;
        EXPECT_EQ(result.crc, 0u) << name;
    }
}

// Contents that share their CRC (0) within a size: beside each pair of equal
// files lies one other file of the same size and CRC, found in any order
// among them. Only the pairs are groups, in one pass and in the CRC stage
// (where the other file shares the pair's first and last KiB), whichever
// file of the CRC came first.
TEST_F(DupManagerTest, FilesSharingACrcAreGroupedByTheirContent)
{
    for (unsigned i = 0; i < 8; ++i) {
        const std::string dir = "c/" + std::to_string(i) + "/";
        std::string single = Bytes(700 + i, 60 + i), paired = Bytes(700 + i, 80 + i);
        ForceCrcZero(&single, 100);
        ForceCrcZero(&paired, 100);
        WriteFile(dir + "small-single", single);
        WriteFile(dir + "small-pair-a", paired);
        WriteFile(dir + "sub/small-pair-b", paired);

        const std::size_t size = 5000 + i;
        std::string big = Bytes(size, 100 + i);
        std::string ends = big.substr(0, 1024) + big.substr(size - 1024);
        ForceCrcZero(&ends, 1500);
        big.replace(size - 1024, 1024, ends.substr(1024));
        std::string other = big;
        other[size / 2] = static_cast<char>(other[size / 2] ^ 0x33);
        WriteFile(dir + "big-single", other);
        WriteFile(dir + "big-pair-a", big);
        WriteFile(dir + "sub/big-pair-b", big);
    }
    GroupSet truth = TrueGroups(Path("c"));
    ASSERT_EQ(truth.size(), 16u);
    ASSERT_TRUE(RunSearch({Path("c")}));
    bool eachOnce = false;
    EXPECT_EQ(ReportGroups(m_engine->GetDupReport(), &eachOnce), truth);
    EXPECT_TRUE(eachOnce);
    SCA_FileSig sig(nullptr, 1024, 0, 0);
    for (const char* name : {"c/0/small-single", "c/0/small-pair-a", "c/0/big-single", "c/0/big-pair-a"}) {
        SCA_FileSigResult result{};
        SCA_ULONG error = 0;
        ASSERT_EQ(sig.CalcCRC(Path(name).c_str(), SCA_FILESIG_ANY_SIZE, &result, &error), 1) << name;
        EXPECT_EQ(result.crc, 0u) << name;
    }
}

TEST_F(DupManagerTest, RingAndPlainPathsFindTheTrueGroupsOfTheTrapTree)
{
    MakeTrapTree();
    // Enough small files of a few sizes over several directories that the
    // workers take several tasks at once.
    for (int i = 0; i < 300; ++i)
        WriteFile("t/many/d" + std::to_string(i % 9) + "/f" + std::to_string(i),
                  Bytes(1500 + static_cast<std::size_t>(i % 5) * 700, static_cast<unsigned>(i % 40)));
    const GroupSet truth = TrueGroups(Path("t"));
    ASSERT_GT(truth.size(), 40u);

    // Each search runs on a thread of its own, which starts the engine's.
    auto search = [this](bool refuse) {
        return std::async(std::launch::async,
                          [this, refuse] {
                              if (refuse && !RefuseIoUring())
                                  return GroupSet{};
                              if (!RunSearch({Path("t")}) || m_engine->GetProcessStatus() != SCA_STATUS_COMPLETED ||
                                  m_engine->GetProcessLog()->GetErrorCount() != 0)
                                  return GroupSet{};
                              return ReportGroups(m_engine->GetDupReport(), nullptr);
                          })
            .get();
    };
    EXPECT_EQ(search(false), truth) << "io_uring where the kernel offers it";

    const SCA_UINT64 before = SCA_FileSig::GetRingFiles();
    EXPECT_EQ(search(true), truth) << "io_uring refused";
    EXPECT_EQ(SCA_FileSig::GetRingFiles(), before) << "a refused ring was used";

    SCA_FileSig::SetRingAllowed(false);
    EXPECT_EQ(search(false), truth) << "io_uring switched off";
    SCA_FileSig::SetRingAllowed(true);
    EXPECT_EQ(SCA_FileSig::GetRingFiles(), before) << "a switched-off ring was used";
}

TEST_F(DupManagerTest, CountersOfATrapTree)
{
    MakeTrapTree();
    ASSERT_TRUE(RunSearch({Path("t")}));
    SCA_DupReport* report = m_engine->GetDupReport();
    // Every regular file once (links and the FIFO are no files), the empty
    // ones included.
    SCA_ULONG regular = 0;
    SCA_UINT64 space = 0;
    for (auto& e : fs::recursive_directory_iterator(Path("t")))
        if (e.is_regular_file() && !e.is_symlink()) {
            ++regular;
            space += e.file_size();
        }
    EXPECT_EQ(report->GetTotalFiles(), regular);
    EXPECT_EQ(report->GetTotalSpace(), space);
    EXPECT_EQ(report->GetDupSets(), 8u);
    EXPECT_EQ(report->GetDupSetCount(), 8u);
    SCA_ULONG dupFiles = 0;
    SCA_UINT64 dupSpace = 0;
    for (SCA_ListItem<SCA_DupSet*>& item : *report->GetSetList()) {
        dupFiles += item.element->GetFileCount() - 1;
        dupSpace += (item.element->GetFileCount() - 1) * item.element->GetFileSize();
        EXPECT_EQ(item.element->GetDiskSpace(), item.element->GetFileCount() * item.element->GetFileSize());
    }
    EXPECT_EQ(report->GetDupFiles(), dupFiles);
    EXPECT_EQ(report->GetDiskSpace(), dupSpace);
    EXPECT_EQ(m_engine->GetSubmittedTasks(), m_engine->GetCompletedTasks());
}

TEST_F(DupManagerTest, SetsAreOrderedLargestFirstAndCut)
{
    // Keys (file count x size): 3 x 1000 = 3000 before 2 x 1400 = 2800
    // before 2 x 150 = 300.
    for (int i = 0; i < 3; ++i)
        WriteFile("o/a" + std::to_string(i), Bytes(1000, 1));
    for (int i = 0; i < 2; ++i)
        WriteFile("o/b" + std::to_string(i), Bytes(1400, 2));
    for (int i = 0; i < 2; ++i)
        WriteFile("o/c" + std::to_string(i), Bytes(150, 3));
    ASSERT_TRUE(RunSearch({Path("o")}));
    std::vector<SCA_UINT64> sizes;
    for (SCA_ListItem<SCA_DupSet*>& item : *m_engine->GetDupReport()->GetSetList())
        sizes.push_back(item.element->GetFileSize());
    EXPECT_EQ(sizes, (std::vector<SCA_UINT64>{1000, 1400, 150}));

    SCA_ConfigObj settings;
    settings.AddField("max_dup_set", SCA_ULONG{2});
    ASSERT_TRUE(RunSearch({Path("o")}, &settings));
    SCA_DupReport* report = m_engine->GetDupReport();
    EXPECT_EQ(report->GetDupSetCount(), 2u);
    EXPECT_EQ(report->GetDupSets(), 3u);
    // The dropped set's files still count.
    EXPECT_EQ(report->GetDupFiles(), 4u);
    EXPECT_EQ(report->GetDiskSpace(), 2u * 1000 + 1400 + 150);
}

// A set list of many thousand sets is made by several threads, from groups
// that several threads copied out of the run's pool; the report must read as
// if its sets had been made one by one: the true groups, set ids in list
// order and found by id, largest key first, directories numbered as the sets
// meet them, the oldest copy of each set its original, and every file's
// stamp that of the file its directory and name lead to.
TEST_F(DupManagerTest, ManySetsReadAsBuiltOneByOne)
{
    const int groups = 13000;
    // The oldest copy is the last of a group of three, else the first.
    auto mtime = [](int group, int copy, int copies) {
        int age = copies == 3 && copy == 2 ? -5000 : copy * 60;
        return std::chrono::system_clock::from_time_t(1500000000 + group % 1000 + age);
    };
    for (int g = 0; g < groups; ++g) {
        // Each group in one directory of 100; sizes 9 to 105 bytes.
        std::string content = "group " + std::to_string(g) + " " + std::string(g % 97, '.');
        int copies = g % 7 == 0 ? 3 : 2;
        for (int c = 0; c < copies; ++c) {
            fs::path file = WriteFile(
                "m/d" + std::to_string(g / 100) + "/f" + std::to_string(g) + "-" + std::to_string(c), content);
            fs::last_write_time(file, fs::file_time_type::clock::from_sys(mtime(g, c, copies)));
        }
    }
    ASSERT_TRUE(RunSearch({Path("m")}));
    SCA_DupReport* report = m_engine->GetDupReport();
    bool eachOnce = false;
    EXPECT_EQ(ReportGroups(report, &eachOnce), TrueGroups(Path("m")));
    EXPECT_TRUE(eachOnce);
    ASSERT_EQ(report->GetDupSetCount(), SCA_ULONG(groups));

    SCA_ULONG expectedId = 0;
    SCA_UINT64 lastKey = ~SCA_UINT64{0};
    long highestPath = -1;
    int misplaced = 0;
    int wrongStamps = 0;
    for (SCA_ListItem<SCA_DupSet*>& entry : *report->GetSetList()) {
        SCA_DupSet* set = entry.element;
        for (SCA_DupFileItem& f : *set->GetFileList()) {
            fs::path file = fs::path(report->GetPathHash()->GetPath(f.element->GetPathId())) / f.element->GetName();
            struct stat st {};
            const SCA_DupFileStamp* stamp = set->GetFileStamp(f.id);
            if (lstat(file.c_str(), &st) != 0 || !stamp || stamp->inode != static_cast<SCA_UINT64>(st.st_ino) ||
                stamp->device != static_cast<SCA_UINT64>(st.st_dev) ||
                set->GetFileSize() != static_cast<SCA_UINT64>(st.st_size))
                ++wrongStamps;
        }
        SCA_DupSet* found = nullptr;
        if (set->GetSetId() != expectedId || !report->GetSet(expectedId, &found) || found != set)
            ++misplaced;
        SCA_UINT64 key = set->GetFileCount() * set->GetFileSize();
        EXPECT_LE(key, lastKey);
        lastKey = key;
        // One directory per set: a new one takes the next id.
        SCA_DupFile* original = set->GetOriginalFile();
        ASSERT_NE(original, nullptr);
        long path = long(original->GetPathId());
        EXPECT_LE(path, highestPath + 1);
        highestPath = std::max(highestPath, path);
        std::string name = original->GetName();
        bool three = set->GetFileCount() == 3;
        EXPECT_EQ(name.substr(name.size() - 2), three ? "-2" : "-0") << name;
        EXPECT_FALSE(original->GetSelected());
        ++expectedId;
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(wrongStamps, 0);
    EXPECT_EQ(highestPath, long(groups / 100) - 1 + (groups % 100 ? 1 : 0));
}

TEST_F(DupManagerTest, NestedAndRepeatedInputsScanEveryFileOnce)
{
    MakeTrapTree();
    GroupSet truth = TrueGroups(Path("t"));
    ASSERT_TRUE(RunSearch({Path("t"), Path("t/large"), Path("t/bytes5000/a"), Path("t/hard")}));
    bool eachOnce = false;
    EXPECT_EQ(ReportGroups(m_engine->GetDupReport(), &eachOnce), truth);
    EXPECT_TRUE(eachOnce);
}

TEST_F(DupManagerTest, SymbolicLinkInputDirectoryIsScanned)
{
    WriteFile("real/x", Bytes(2000, 5));
    WriteFile("real/y", Bytes(2000, 5));
    fs::create_directory_symlink(Path("real"), Path("via-link"));
    ASSERT_TRUE(RunSearch({Path("via-link")}));
    EXPECT_EQ(m_engine->GetDupReport()->GetDupSetCount(), 1u);
}

class DupManagerSigTest : public DupManagerTest, public testing::WithParamInterface<SCA_ULONG> {};

TEST_P(DupManagerSigTest, SetSignatureIsTheUpperCaseDigestOfTheContent)
{
    SCA_ULONG type = GetParam();
    WriteFile("s/small-1", Bytes(800, 9)); // one pass
    WriteFile("s/small-2", Bytes(800, 9));
    WriteFile("s/big-1", Bytes(300000, 10)); // CRC first, then signature
    WriteFile("s/big-2", Bytes(300000, 10));
    static SCA_ULONG s_type;
    s_type = type;
    ASSERT_TRUE(RunSearch({Path("s")}, nullptr, [](SCA_DupCommand* c) { c->SetSignatureType(s_type); }));
    SCA_DupReport* report = m_engine->GetDupReport();
    ASSERT_EQ(report->GetDupSetCount(), 2u);
    EXPECT_EQ(m_engine->GetSigLength(), SCA_FileSig::GetSignatureLength(type));
    SCA_FileSig sig(nullptr, 1024, 0, 0);
    for (SCA_ListItem<SCA_DupSet*>& it : *report->GetSetList()) {
        std::string text = it.element->GetSignature();
        EXPECT_EQ(text.size(), 2 * SCA_FileSig::GetSignatureLength(type));
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(c) || (c >= 'A' && c <= 'F');
        })) << text;
        SCA_DupFile* file = it.element->GetFileList()->GetHead()->element;
        std::string path = std::string(report->GetPathHash()->GetPath(file->GetPathId())) + "/" + file->GetName();
        SCA_FileSigResult result{};
        SCA_ULONG error = 0;
        ASSERT_EQ(sig.CalcSignature(type, path.c_str(), SCA_FILESIG_ANY_SIZE, &result, &error), 1);
        EXPECT_EQ(text, result.sigText);
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, DupManagerSigTest,
                         testing::Values(SCA_SIGNATURE_SHA256, SCA_SIGNATURE_SHA1, SCA_SIGNATURE_MD5,
                                         SCA_SIGNATURE_BLAKE2S, SCA_SIGNATURE_BLAKE2B, SCA_SIGNATURE_SHA512));

// Runs a whole search as an ordinary user; the result codes tell the parent
// what went wrong.
int SearchAsUser(const std::string& input, SCA_ULONG wantStatus, const std::string& unreadable,
                 const std::string& textEnd)
{
    SCA_DupManager engine(nullptr, nullptr, nullptr);
    SCA_DupCommand command(nullptr);
    command.SetName("unprivileged");
    command.SetStreamCount(2);
    command.AddInput(SCA_DUP_INPUT_DIR, input.c_str());
    if (!engine.Init(&command) || !engine.StartProcess())
        return 1;
    while (engine.GetProcessStatus() == SCA_STATUS_RUNNING)
        engine.Wait(50);
    engine.StopProcess(0);
    if (engine.GetProcessStatus() != wantStatus)
        return 2;
    std::string text = engine.GetStatusString();
    if (text.size() < textEnd.size() || text.compare(text.size() - textEnd.size(), textEnd.size(), textEnd) != 0)
        return 3;
    if (!unreadable.empty()) {
        bool logged = false;
        for (auto& item : *engine.GetProcessLog()->GetOperationList())
            if (std::string(item.element->GetName()) == unreadable &&
                std::string(item.element->GetDescription()).rfind("Cannot Read File (", 0) == 0)
                logged = true;
        if (!logged)
            return 4;
        // The readable pair is still found; the unreadable file is in no set.
        if (engine.GetDupReport()->GetDupSetCount() != 1)
            return 5;
    }
    return 0;
}

TEST_F(DupManagerTest, UnreadableFileCompletesWithErrors)
{
    WriteFile("u/a", Bytes(3000, 61));
    WriteFile("u/b", Bytes(3000, 61));
    fs::path locked = WriteFile("u/locked", Bytes(3000, 61));
    fs::permissions(Root(), fs::perms::all, fs::perm_options::add);
    fs::permissions(locked, fs::perms::none);
    std::string input = Path("u").string();
    EXPECT_EQ(RunUnprivileged([&] {
                  return SearchAsUser(input, SCA_STATUS_COMPLETED_ERRORS, locked.string(),
                                      "Operation Completed With Errors");
              }),
              0);
}

TEST_F(DupManagerTest, UnreadableInputAbortsTheRun)
{
    WriteFile("closed/a", "x");
    fs::permissions(Root(), fs::perms::all, fs::perm_options::add);
    fs::permissions(Path("closed"), fs::perms::none);
    std::string input = Path("closed").string();
    EXPECT_EQ(RunUnprivileged([&] { return SearchAsUser(input, SCA_STATUS_ABORTED, "", ", Operation Aborted"); }), 0);
}

TEST_F(DupManagerTest, CancelEndsWithCanceledAndStillBuildsSets)
{
    WriteFile("c/a", Bytes(2000, 1));
    WriteFile("c/b", Bytes(2000, 1));
    m_engine = std::make_unique<SCA_DupManager>(m_product.get(), m_user.get(), nullptr);
    SCA_DupCommand command(m_user.get());
    command.AddInput(SCA_DUP_INPUT_DIR, Path("c").c_str());
    ASSERT_TRUE(m_engine->Init(&command));
    ASSERT_TRUE(m_engine->StartProcess());
    WaitForEnd(m_engine.get());
    EXPECT_EQ(m_engine->StopProcess(1), 1);
    EXPECT_EQ(m_engine->GetProcessStatus(), SCA_STATUS_CANCELED);
    EXPECT_STREQ(m_engine->GetStatusString(), "Operation Canceled");
    EXPECT_EQ(m_engine->GetDupReport()->GetDupSetCount(), 1u);
    EXPECT_EQ(m_engine->GetDupReport()->GetProcessStatus(), SCA_STATUS_CANCELED);
}

TEST_F(DupManagerTest, StopWhileRunningEndsCleanly)
{
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 100; ++f)
            WriteFile("many/d" + std::to_string(d) + "/f" + std::to_string(f), Bytes(1500 + f % 7, f % 13));
    m_engine = std::make_unique<SCA_DupManager>(m_product.get(), m_user.get(), nullptr);
    SCA_DupCommand command(m_user.get());
    command.AddInput(SCA_DUP_INPUT_DIR, Path("many").c_str());
    ASSERT_TRUE(m_engine->Init(&command));
    ASSERT_TRUE(m_engine->StartProcess());
    EXPECT_EQ(m_engine->StopProcess(1), 1);
    EXPECT_EQ(m_engine->GetProcessStatus(), SCA_STATUS_CANCELED);
    // The engine can run again after a stop in mid-run.
    ASSERT_TRUE(m_engine->Init(&command));
    ASSERT_TRUE(m_engine->StartProcess());
    WaitForEnd(m_engine.get());
    m_engine->StopProcess(0);
    EXPECT_EQ(ReportGroups(m_engine->GetDupReport(), nullptr), TrueGroups(Path("many")));
}

TEST_F(DupManagerTest, PauseHoldsTheRunAndContinueFinishesIt)
{
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 100; ++f)
            WriteFile("p/d" + std::to_string(d) + "/f" + std::to_string(f), Bytes(1200 + f % 11, (d + f) % 17));
    m_engine = std::make_unique<SCA_DupManager>(m_product.get(), m_user.get(), nullptr);
    SCA_DupCommand command(m_user.get());
    command.AddInput(SCA_DUP_INPUT_DIR, Path("p").c_str());
    ASSERT_TRUE(m_engine->Init(&command));
    ASSERT_TRUE(m_engine->StartProcess());
    m_engine->Pause();
    EXPECT_STREQ(m_engine->GetStatusString(), "Paused, Press 'Continue' To Resume ...");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(m_engine->GetProcessStatus(), SCA_STATUS_RUNNING);
    SCA_ULONG filesWhilePaused = m_engine->GetTotalFiles();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_engine->GetTotalFiles(), filesWhilePaused);
    m_engine->Continue();
    EXPECT_STREQ(m_engine->GetStatusString(), "Scanning In Progress, Please Wait ...");
    WaitForEnd(m_engine.get());
    m_engine->StopProcess(0);
    EXPECT_EQ(m_engine->GetTotalFiles(), 4000u);
    EXPECT_EQ(ReportGroups(m_engine->GetDupReport(), nullptr), TrueGroups(Path("p")));
}

// The speed modes slow a search down, never change what it finds: the
// scanner pauses after each file it hands on, the hashing workers before
// each block they read; "Full Speed" takes no pause at all.
TEST_F(DupManagerTest, SpeedModesPauseAfterEachFileAndBeforeEachBlock)
{
    WriteFile("s/big-a", Bytes(3000, 1));
    WriteFile("s/big-b", Bytes(3000, 1));
    WriteFile("s/small-a", Bytes(600, 2));
    WriteFile("s/sub/small-b", Bytes(600, 2));
    WriteFile("s/lone", Bytes(777, 3));
    const struct {
        SCA_ULONG mode;
        bool pauses;
    } modes[] = {{0, false}, {1, true}, {2, true}};
    for (const auto& m : modes) {
        static SCA_ULONG s_mode;
        s_mode = m.mode;
        ASSERT_TRUE(RunSearch({Path("s")}, nullptr, [](SCA_DupCommand* c) { c->SetPerfMode(s_mode); }));
        EXPECT_EQ(ReportGroups(m_engine->GetDupReport(), nullptr), TrueGroups(Path("s"))) << m.mode;
        SCA_ULONG filePauses = m_engine->GetFileScanner()->GetFilePauses();
        SCA_ULONG blockPauses = m_engine->GetBlockPauses();
        if (!m.pauses) {
            EXPECT_EQ(filePauses, 0u);
            EXPECT_EQ(blockPauses, 0u);
            continue;
        }
        EXPECT_EQ(filePauses, 5u) << m.mode;
        // Each hashing step reads at least one block: the CRC and signature
        // steps of the large pair and the one-pass steps of the small pair.
        EXPECT_GE(m_engine->GetCompletedTasks(), 6u) << m.mode;
        EXPECT_GE(blockPauses, m_engine->GetCompletedTasks()) << m.mode;
    }
}

TEST_F(DupManagerTest, StopEndsASearchWaitingOutItsFileDelay)
{
    for (int i = 0; i < 3; ++i)
        WriteFile("w/f" + std::to_string(i), Bytes(2000, 1));
    m_engine = std::make_unique<SCA_DupManager>(m_product.get(), m_user.get(), nullptr);
    SCA_DupCommand command(m_user.get());
    command.AddInput(SCA_DUP_INPUT_DIR, Path("w").c_str());
    command.SetPerfMode(2);
    command.SetFileDelay(3600 * 1000); // an hour after each file: only the stop can end it
    ASSERT_TRUE(m_engine->Init(&command));
    ASSERT_TRUE(m_engine->StartProcess());
    while (m_engine->GetFileScanner()->GetFilePauses() == 0)
        m_engine->Wait(10);
    EXPECT_EQ(m_engine->GetProcessStatus(), SCA_STATUS_RUNNING);
    EXPECT_EQ(m_engine->StopProcess(1), 1);
    EXPECT_EQ(m_engine->GetProcessStatus(), SCA_STATUS_CANCELED);
    EXPECT_EQ(m_engine->GetFileScanner()->GetFilePauses(), 1u);
}

// Progress displays, the command-line status line and the server's status
// objects poll the figures of a running search from their own thread: every
// read is whole and the counts never go back.
TEST_F(DupManagerTest, StatusIsPolledFromAnotherThreadWhileTheSearchRuns)
{
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 100; ++f)
            WriteFile("q/d" + std::to_string(d) + "/f" + std::to_string(f), Bytes(900 + f % 7, (d + f) % 13));
    m_engine = std::make_unique<SCA_DupManager>(m_product.get(), m_user.get(), nullptr);
    SCA_DupCommand command(m_user.get());
    command.AddInput(SCA_DUP_INPUT_DIR, Path("q").c_str());
    ASSERT_TRUE(m_engine->Init(&command));
    std::atomic<bool> started{false};
    SCA_ULONG polls = 0, wentBack = 0;
    std::thread poller([&] {
        while (!started.load())
            std::this_thread::yield();
        SCA_ULONG lastFiles = 0, lastDups = 0;
        char buffer[SCA_PATH_SIZE];
        while (m_engine->GetProcessStatus() == SCA_STATUS_RUNNING) {
            ++polls;
            SCA_ULONG files = m_engine->GetTotalFiles();
            SCA_ULONG dups = m_engine->GetDupFiles();
            if (files < lastFiles || dups < lastDups)
                ++wentBack;
            lastFiles = files;
            lastDups = dups;
            m_engine->GetTotalSpace();
            m_engine->GetTotalDirs();
            m_engine->GetDiskSpace();
            m_engine->GetFilesPerSec();
            m_engine->GetProcessedFiles();
            m_engine->GetProcessedSpace();
            m_engine->GetSubmittedTasks();
            m_engine->GetCompletedTasks();
            for (SCA_ULONG item = 1; item <= 0x200000; item <<= 1)
                m_engine->GetStatusValue(item, buffer, sizeof(buffer));
            m_engine->UpdateStatusString();
        }
    });
    ASSERT_TRUE(m_engine->StartProcess());
    started.store(true);
    WaitForEnd(m_engine.get());
    poller.join();
    m_engine->StopProcess(0);
    EXPECT_EQ(wentBack, 0u) << "of " << polls << " polls";
    EXPECT_EQ(m_engine->GetTotalFiles(), 2000u);
}

// Owners are credited for every file of a set, the set's first file
// included, whether the files took the CRC stage or one pass (where the
// first file's owner is noted before any second file has its CRC), and the
// files of another size beside them change nothing.
class DupManagerOwnerTest : public DupManagerTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(DupManagerOwnerTest, ShowUsersCreditsOwners)
{
    const std::size_t size = GetParam();
    WriteFile("w/a", Bytes(size, 3));
    WriteFile("w/b", Bytes(size, 3));
    WriteFile("w/c", Bytes(size, 3));
    WriteFile("w/other", Bytes(size, 4));
    ASSERT_TRUE(RunSearch({Path("w")}, nullptr, [](SCA_DupCommand* c) { c->SetShowUsers(1); }));
    SCA_UserList* users = m_engine->GetDupReport()->GetUserList();
    std::string me = SCA_GetUserName(static_cast<SCA_ULONG>(geteuid()));
    SCA_UserInfo* info = nullptr;
    ASSERT_TRUE(users->GetUserInfo(me.c_str(), &info));
    EXPECT_EQ(info->GetTotalFiles(), 3u);
    EXPECT_EQ(info->GetTotalSpace(), 3 * size);
    EXPECT_EQ(users->GetHead()->name, std::string("Unknown"));

    ASSERT_TRUE(RunSearch({Path("w")}));
    ASSERT_TRUE(m_engine->GetDupReport()->GetUserList()->GetUserInfo("Unknown", &info));
    EXPECT_EQ(info->GetTotalFiles(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Paths, DupManagerOwnerTest, testing::Values(std::size_t{2000}, std::size_t{600}),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return info.param > 1024 ? std::string("CrcStage") : std::string("OnePass");
                         });

// Each report file keeps what the search found of its own file, also where
// several sets share a size (the CRC stage and one pass): name, size, its
// modification time among the others, and the stamp the hashing step read
// on the open file.
TEST_F(DupManagerTest, ReportFilesCarryWhatTheSearchReadOfThem)
{
    std::map<std::string, fs::path> files;
    int minute = 0;
    for (std::size_t size : {5000u, 600u}) {
        for (unsigned content = 1; content <= 3; ++content) {
            for (int copy = 0; copy < 3; ++copy) {
                std::string name = "f" + std::to_string(size) + "-" + std::to_string(content) + "-" +
                                   std::to_string(copy) + std::string(40 * copy, 'n');
                fs::path p = WriteFile("m/" + std::to_string(copy) + "/" + name, Bytes(size, content + size));
                // Every file its own modification time, a minute apart.
                timespec times[2] = {{0, UTIME_OMIT}, {1600000000 + 60 * ++minute, 0}};
                ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
                files[name] = p;
            }
        }
    }
    ASSERT_TRUE(RunSearch({Path("m")}));
    SCA_DupReport* report = m_engine->GetDupReport();
    ASSERT_EQ(report->GetDupSetCount(), 6u);
    // Report time against the file's: one order for all files.
    std::map<SCA_UINT64, long> timeOrder;
    for (SCA_ListItem<SCA_DupSet*>& it : *report->GetSetList()) {
        SCA_DupSet* set = it.element;
        EXPECT_EQ(set->GetFileCount(), 3u);
        for (SCA_DupFileItem& f : *set->GetFileList()) {
            const char* name = f.element->GetName();
            ASSERT_TRUE(name);
            auto found = files.find(name);
            ASSERT_NE(found, files.end()) << name;
            struct stat st {};
            ASSERT_EQ(lstat(found->second.c_str(), &st), 0);
            EXPECT_EQ(set->GetFileSize(), static_cast<SCA_UINT64>(st.st_size)) << name;
            EXPECT_EQ(f.element->GetFileSize(), static_cast<SCA_UINT64>(st.st_size)) << name;
            EXPECT_EQ(fs::path(report->GetPathHash()->GetPath(f.element->GetPathId())), found->second.parent_path())
                << name;
            timeOrder[f.element->GetModificationDate()] = st.st_mtim.tv_sec;
            const SCA_DupFileStamp* stamp = set->GetFileStamp(f.id);
            ASSERT_TRUE(stamp) << name;
            EXPECT_EQ(stamp->device, static_cast<SCA_UINT64>(st.st_dev)) << name;
            EXPECT_EQ(stamp->inode, static_cast<SCA_UINT64>(st.st_ino)) << name;
            EXPECT_EQ(stamp->changeTimeNs, static_cast<SCA_UINT64>(st.st_ctim.tv_sec) * 1000000000u +
                                               static_cast<SCA_UINT64>(st.st_ctim.tv_nsec))
                << name;
        }
    }
    ASSERT_EQ(timeOrder.size(), files.size());
    long before = 0;
    for (const auto& [reportTime, fileTime] : timeOrder) {
        EXPECT_GT(fileTime, before);
        before = fileTime;
    }
}

// The names of a set's files come through whole however many there are:
// here more name bytes than one pool page holds, of every length from one
// byte up, beside a set of short names.
TEST_F(DupManagerTest, EveryNameOfALargeSetComesThroughWhole)
{
    std::set<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        std::string name = std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 250), 'a' + i % 26);
        expected.insert(WriteFile("big/" + std::to_string(i % 4) + "/" + name, Bytes(900, 61)).string());
    }
    std::set<std::string> small;
    for (const char* name : {"x", "yy", "zzz"})
        small.insert(WriteFile(std::string("small/") + name, Bytes(3000, 62)).string());
    ASSERT_TRUE(RunSearch({Path("big"), Path("small")}));
    auto sets = ReportPaths(m_engine->GetDupReport());
    ASSERT_EQ(sets.size(), 2u);
    std::set<std::string> found(sets[0].begin(), sets[0].end());
    EXPECT_EQ(sets[0].size(), expected.size());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(std::set<std::string>(sets[1].begin(), sets[1].end()), small);
}

TEST_F(DupManagerTest, ReportDescriptionAfterTheRun)
{
    WriteFile("r/a", Bytes(2000, 3));
    WriteFile("r/b", Bytes(2000, 3));
    ASSERT_TRUE(RunSearch({Path("r")}));
    SCA_DupReport* report = m_engine->GetDupReport();
    EXPECT_EQ(report->GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(report->GetStatusString(), "Operation Successfully Completed");
    EXPECT_STREQ(report->GetCommandName(), "test search");
    char host[SCA_NAME_SIZE];
    ASSERT_TRUE(SCA_GetHostName(host, sizeof(host)));
    EXPECT_STREQ(report->GetHostName(), host);
    EXPECT_EQ(report->GetInputs()->Count(), 1u);
    EXPECT_NE(report->GetInputSignature()[0], 0);
    EXPECT_NE(report->GetGlobalId()[0], 0);
    EXPECT_GT(report->GetStopTime(), 0u);
    EXPECT_GE(report->GetStopTime(), report->GetStartTime());
    EXPECT_GT(report->GetProcessTime(), 0u);
    EXPECT_EQ(report->GetResults()->GetFieldText("Duplicates"), std::string("1"));
    // Working data is gone, the report stays.
    EXPECT_EQ(m_engine->GetPathHash()->GetPathCount(), 0u);
    EXPECT_EQ(report->GetDupSetCount(), 1u);
}

// The date and time a report shows are those of the moment it keeps: the
// database stores the moment and finds an imported report again by the
// texts.
TEST_F(DupManagerTest, ReportDateAndTimeAreThoseOfItsMoment)
{
    WriteFile("r/a", Bytes(2000, 3));
    WriteFile("r/b", Bytes(2000, 3));
    ASSERT_TRUE(RunSearch({Path("r")}));
    SCA_DupReport* report = m_engine->GetDupReport();
    tagSCA_DATE date{};
    tagSCA_TIME time{};
    ASSERT_TRUE(SCA_ConvertAbsTime(report->GetAbsTime(), &date, &time));
    char text[SCA_NAME_SIZE];
    SCA_FormatDateString(&date, 3, "/", text, sizeof(text));
    EXPECT_STREQ(report->GetDate(), text);
    SCA_FormatTimeString(&time, text, sizeof(text));
    EXPECT_STREQ(report->GetTime(), text);
}

TEST_F(DupManagerTest, InitChecksInputsAndSettings)
{
    ReportCatcher catcher;
    SCA_DupManager engine(m_product.get(), m_user.get(), nullptr);
    SCA_DupCommand command(m_user.get());
    command.SetName("no inputs");
    EXPECT_EQ(engine.Init(&command), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "no inputs - cannot start command, no input directories specified."));

    std::string missing = Path("missing").string();
    command.AddInput(SCA_DUP_INPUT_DIR, missing.c_str());
    EXPECT_EQ(engine.Init(&command), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Directory does not exist - " + missing));
    EXPECT_EQ(engine.GetProcessLog()->GetErrorCount(), 1u);

    // A share this machine has not mounted is named as such.
    SCA_DupManager shareEngine(m_product.get(), m_user.get(), nullptr);
    SCA_DupCommand shareInput(m_user.get());
    shareInput.SetName("share");
    shareInput.AddInput(SCA_DUP_INPUT_DIR, "//no-such-host.invalid/public");
    EXPECT_EQ(shareEngine.Init(&shareInput), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Network share is not mounted - //no-such-host.invalid/public"));
    SCA_ListItem<SCA_ProcessOp*>* logged = shareEngine.GetProcessLog()->GetOperationList()->GetHead();
    ASSERT_TRUE(logged && logged->element);
    EXPECT_STREQ(logged->element->GetName(), "//no-such-host.invalid/public");
    EXPECT_STREQ(logged->element->GetDescription(), "Network Share Is Not Mounted");

    // A missing single-file input is not checked.
    SCA_DupCommand fileInput(m_user.get());
    fileInput.AddInput(SCA_DUP_INPUT_FILE, missing.c_str());
    EXPECT_EQ(engine.Init(&fileInput), 1);

    WriteFile("in/a", "a");
    SCA_DupCommand good(m_user.get());
    good.AddInput(SCA_DUP_INPUT_DIR, Path("in").c_str());
    SCA_ConfigObj settings;
    settings.AddField("signature_type", "sha256");
    SCA_DupManager withSettings(m_product.get(), m_user.get(), &settings);
    EXPECT_EQ(withSettings.Init(&good), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Invalid signature type - sha256"));
    settings.SetField("signature_type", "SHA512");
    settings.AddField("max_dup_set", SCA_ULONG{0});
    settings.AddField("mtq2_min_length", SCA_ULONG{0});
    EXPECT_EQ(withSettings.Init(&good), 1);
    EXPECT_EQ(withSettings.GetSigLength(), 64u);
    EXPECT_EQ(withSettings.GetSigType(), SCA_SIGNATURE_SHA512);
    EXPECT_EQ(withSettings.GetMaxDupSet(), 1u);
    EXPECT_EQ(withSettings.GetCrcThreshold(), 0u);
}

// The directories the settings name to leave out replace the command's own,
// every one of them: the engine refuses a run with one it cannot find (a
// door that did not check first still searches nothing), and leaves out
// each of those given in several fields.
TEST_F(DupManagerTest, ExclusionsOfTheSettingsAreAllTakenOrTheRunIsRefused)
{
    WriteFile("x/keep/a", Bytes(2000, 5));
    WriteFile("x/My Photos/a", Bytes(2000, 5));
    WriteFile("x/keep/b", Bytes(1500, 6));
    WriteFile("x/cache/b", Bytes(1500, 6));
    WriteFile("x/keep/c", Bytes(1200, 7));
    WriteFile("x/other/c", Bytes(1200, 7));
    auto ownExclusion = [](SCA_DupCommand* command) {
        command->GetExcludeDirs()->AddField("/nonexistent-own-exclusion", "");
    };
    ReportCatcher catcher;
    SCA_ConfigObj settings;
    settings.AddField("exclude_dir", Path("x/cache").c_str());
    settings.AddField("exclude_dir", Path("x/cahce").c_str());
    EXPECT_FALSE(RunSearch({Path("x")}, &settings, ownExclusion));
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Excluded Directory Does Not Exist - " + Path("x/cahce").string()));
    SCA_ListItem<SCA_ProcessOp*>* logged = m_engine->GetProcessLog()->GetOperationList()->GetHead();
    ASSERT_TRUE(logged && logged->element);
    EXPECT_EQ(logged->element->GetName(), Path("x/cahce").string());
    EXPECT_STREQ(logged->element->GetDescription(), "Excluded Directory Does Not Exist");

    settings.Clear();
    settings.AddField("exclude_dir", Path("x/cache").c_str());
    settings.AddField("exclude_dir", ("\"" + Path("x/My Photos").string() + "\"").c_str());
    ASSERT_TRUE(RunSearch({Path("x")}, &settings, ownExclusion));
    EXPECT_EQ(m_engine->GetDupReport()->GetDupSetCount(), 1u);
    EXPECT_EQ(m_engine->GetDupReport()->GetResults()->GetFieldText("Duplicates"), std::string("1"));
}

TEST_F(DupManagerTest, EveryFileTakesTheCrcStageWithThresholdZero)
{
    WriteFile("z/a", Bytes(100, 1));
    WriteFile("z/b", Bytes(100, 1));
    SCA_ConfigObj settings;
    settings.AddField("mtq2_min_length", SCA_ULONG{0});
    ASSERT_TRUE(RunSearch({Path("z")}, &settings));
    EXPECT_EQ(m_engine->GetDupReport()->GetDupSetCount(), 1u);
    // Two CRC steps, then two signature steps.
    EXPECT_EQ(m_engine->GetSubmittedTasks(), 4u);
}

TEST_F(DupManagerTest, HashingBacklogWaitsWithoutHoldingRecords)
{
    // Far more hashing work than one worker's queue takes: most files wait
    // as pending tasks while the records go on scanning, and the CRC stage,
    // the signature stage and the one-pass form all come out whole.
    for (int group = 0; group < 40; ++group) {
        std::string big = Bytes(3000, 100 + group), small = Bytes(400, 200 + group);
        for (int copy = 0; copy < 6; ++copy) {
            std::string dir = "b/d" + std::to_string(copy) + "/";
            WriteFile(dir + "big" + std::to_string(group), big);
            WriteFile(dir + "small" + std::to_string(group), small);
        }
        // Same size, same head and tail: only the full signature splits them.
        std::string twin = big;
        twin[1500] = static_cast<char>(twin[1500] ^ 1);
        WriteFile("b/twins/big" + std::to_string(group), twin);
    }
    GroupSet truth = TrueGroups(Path("b"));
    ASSERT_TRUE(RunSearch({Path("b")}, nullptr, [](SCA_DupCommand* c) {
        c->SetStreamCount(1);
        c->SetDirScanThreads(2);
    }));
    bool eachOnce = false;
    EXPECT_EQ(ReportGroups(m_engine->GetDupReport(), &eachOnce), truth);
    EXPECT_TRUE(eachOnce);
    EXPECT_EQ(truth.size(), 80u);
    EXPECT_EQ(m_engine->GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(m_engine->GetSubmittedTasks(), m_engine->GetCompletedTasks());
}

TEST_F(DupManagerTest, SignatureTypesAndTexts)
{
    ReportCatcher catcher;
    SCA_DupManager engine(m_product.get(), m_user.get(), nullptr);
    EXPECT_EQ(engine.GetSigType(), 0u);
    EXPECT_EQ(engine.GetSigLength(), 32u);
    EXPECT_EQ(engine.SetSignatureType(3), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Invalid signature type - 3"));
    EXPECT_EQ(engine.GetSigType(), 0u);
    const std::pair<const char*, SCA_ULONG> names[] = {{"MD5", 16},    {"SHA1", 20},    {"SHA256", 32},
                                                       {"SHA512", 64}, {"BLAKE2S", 32}, {"BLAKE2B", 64}};
    for (const auto& [name, length] : names) {
        EXPECT_EQ(engine.SetSignatureTypeName(name), 1) << name;
        EXPECT_EQ(engine.GetSigLength(), length) << name;
    }
    catcher.Clear();
    EXPECT_EQ(engine.SetSignatureTypeName("Sha1"), 0);
    EXPECT_TRUE(catcher.Entries().empty());

    char buffer[SCA_PATH_SIZE];
    EXPECT_EQ(engine.GetStatusValue(0x8000, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "NA");
    EXPECT_STREQ(engine.GetStatusIcon(0x8000), "ask_16px.png");
    EXPECT_STREQ(engine.GetStatusName(512), "Duplicate Space");
    SCA_ULONG list[16];
    EXPECT_EQ(engine.GetDefaultStatusList(list, 1), 10u);
    EXPECT_EQ(engine.GetSupportedStatuses(), 0x327FFFu);
    EXPECT_STREQ(engine.GetStatusString(), "Idle");
    EXPECT_EQ(engine.GetProcessStatus(), SCA_STATUS_IDLE);
    engine.GetDupReport()->AddDupFiles();
    engine.BuildProgressString(buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer).rfind("Duplicates: 1 File, ", 0), 0u) << buffer;
}

} // namespace
} // namespace pelmr_test
