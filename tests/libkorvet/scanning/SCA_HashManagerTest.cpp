// The hash scan: its command and stored form, the signature pool, the
// status items of the manager and real runs over a file tree.
#include "SCA_FileSig.h"
#include "SCA_HashManager.h"

#include "TestCaseName.h"
#include "TestPrivileges.h"
#include "TestSandbox.h"

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using pelmr_test::ReportCatcher;
using pelmr_test::RunUnprivileged;
using pelmr_test::Sandbox;
namespace fs = std::filesystem;

namespace {

// The manager with its counters set by hand, to read the status items.
class CountedManager : public SCA_HashManager {
public:
    CountedManager() : SCA_HashManager(nullptr, nullptr, nullptr) {}
    // Writes the protected counters directly, so the status items can be read without a run. Space
    // is in bytes and time in milliseconds: 1536 bytes is later expected as "1.50 KB".
    void Set(SCA_ULONG dirs, SCA_ULONG files, SCA_UINT64 space, SCA_UINT64 ms, double mbPerSec)
    {
        m_processDirs = dirs;
        m_processFiles = files;
        m_processSpace = space;
        m_processTime = ms;
        m_mbPerSec = mbPerSec;
    }
};

// One status item and what the manager must answer for it. The known field is the expected return
// of GetStatusValue: 1 for an item the manager has, 0 for one it answers with "NA".
struct StatusCase {
    SCA_ULONG item;
    const char* name;
    const char* icon;
    const char* value;
    int known;
};

class HashStatusItems : public testing::TestWithParam<StatusCase> {};

TEST_P(HashStatusItems, NameIconAndValue)
{
    const StatusCase& c = GetParam();
    CountedManager m;
    // The counters are picked to show the formatting. 3723004 ms is 3600000 + 120000 + 3000 + 4,
    // hence 01:02:03.004; 1536 / 1024 gives 1.50 KB; 12.345 is rounded to 12.35.
    m.Set(12, 345, 1536, 3723004, 12.345);
    // The Errors item has no counter in Set: its value comes from the process log, so two entries
    // must make it read "2".
    m.GetProcessLog()->AddError("/x", "Permission denied");
    m.GetProcessLog()->AddError("/y", "Permission denied");
    EXPECT_STREQ(m.GetStatusName(c.item), c.name);
    EXPECT_STREQ(m.GetStatusIcon(c.item), c.icon);
    char text[SCA_NAME_SIZE];
    // Filling the buffer first means the comparison below holds only if the call writes both the
    // text and its terminator. That goes for unknown items too, which must still leave "NA"
    // behind.
    std::memset(text, 'z', sizeof(text));
    EXPECT_EQ(m.GetStatusValue(c.item, text, sizeof(text)), c.known);
    EXPECT_STREQ(text, c.value);
    // Only known items are checked against the mask here. The exact mask, with nothing extra in
    // it, is checked in SupportedAndDefaultItems.
    if (c.known) {
        EXPECT_EQ(m.GetSupportedStatuses() & c.item, c.item);
    }
}

// Items are single bits. The last three rows are the refused ones: 0x1000 and 0x1 are bits the
// manager does not have, and 0x6 is 0x2 and 0x4 together, which must match neither Total Dirs nor
// Total Files.
INSTANTIATE_TEST_SUITE_P(Table, HashStatusItems,
                         testing::Values(StatusCase{0x2, "Total Dirs", "folder_16px.png", "12", 1},
                                         StatusCase{0x4, "Total Files", "file_attr_16px.png", "345", 1},
                                         StatusCase{0x8, "Total Space", "hard_disk_16px.png", "1.50 KB", 1},
                                         StatusCase{0x400, "Process Time", "time_16px.png", "01:02:03.004", 1},
                                         StatusCase{0x800, "Performance", "performance_16px.png", "12.35 MB/Sec", 1},
                                         StatusCase{0x20000, "Errors", "file_action_16px.png", "2", 1},
                                         StatusCase{0x1000, "NA", "ask_16px.png", "NA", 0},
                                         StatusCase{0x1, "NA", "ask_16px.png", "NA", 0},
                                         StatusCase{0x6, "NA", "ask_16px.png", "NA", 0}),
                         [](const auto& info) {
                             // Googletest needs a different name for each case of a suite. Three
                             // rows are called "NA", so the item number, written in decimal, goes
                             // in front to tell them apart.
                             return pelmr_test::CaseName("item " + std::to_string(info.param.item) + " " +
                                                         info.param.name);
                         });

TEST(HashManagerStatus, SupportedAndDefaultItems)
{
    CountedManager m;
    // The mask is the sum of the six items: 0x2 + 0x4 + 0x8 = 0xE, 0x400 + 0x800 = 0xC00, and
    // 0x20000.
    EXPECT_EQ(m.GetSupportedStatuses(), 0x20C0Eu);
    EXPECT_EQ(m.IsProgressReported(), 0);

    SCA_ULONG list[10];
    // The list has ten slots but six items exist. The marker value shows in list[6] that nothing
    // is written behind the last item.
    std::fill(std::begin(list), std::end(list), 0xABCDu);
    ASSERT_EQ(m.GetDefaultStatusList(list, 10), 6u);
    const SCA_ULONG want[] = {2, 4, 8, 0x400, 0x800, 0x20000};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list[i], want[i]);
    EXPECT_EQ(list[6], 0xABCDu);

    // A short list gets only what fits.
    std::fill(std::begin(list), std::end(list), 0xABCDu);
    EXPECT_EQ(m.GetDefaultStatusList(list, 3), 3u);
    EXPECT_EQ(list[2], 8u);
    EXPECT_EQ(list[3], 0xABCDu);
    // A null list gives a count of 0, whatever size is passed with it.
    EXPECT_EQ(m.GetDefaultStatusList(nullptr, 6), 0u);
}

TEST(HashManagerStatus, ValuesStayInsideTheGivenBuffer)
{
    CountedManager m;
    // 4000000000 is above the largest signed 32-bit value, 2147483647, so printing it as signed
    // would put a minus sign in front and break the "400" expected below.
    m.Set(4000000000u, 7, 5ull << 40, 1, 12345678.9);
    char text[8];
    std::memset(text, 'z', sizeof(text));
    // The size passed is 6 although the array holds 8. The text is cut to five characters, text[5]
    // takes the terminator, and text[6] must keep its 'z'.
    EXPECT_EQ(m.GetStatusValue(0x800, text, 6), 1);
    EXPECT_STREQ(text, "12345");
    EXPECT_EQ(text[6], 'z');
    EXPECT_EQ(m.GetStatusValue(0x2, text, 4), 1);
    EXPECT_STREQ(text, "400");
    // Cutting also applies to the "NA" of an unknown item: a size of 2 leaves room for "N" and the
    // terminator, and the return value stays 0.
    EXPECT_EQ(m.GetStatusValue(0x1000, text, 2), 0);
    EXPECT_STREQ(text, "N");
}

TEST(HashManagerStatus, StatusTextShowsSpaceAndFiles)
{
    CountedManager m;
    m.Set(1, 3, 1536, 0, 0);
    // UpdateStatusString composes the text from the current counters and GetStatusString hands it
    // out, so the update comes before the read each time the counters have changed.
    EXPECT_EQ(m.UpdateStatusString(), 1);
    EXPECT_STREQ(m.GetStatusString(), "Total: 1.50 KB, Files: 3");
    m.Set(1, 0, 0, 0, 0);
    m.UpdateStatusString();
    // Zero bytes are shown as a whole number with the unit "Bytes", not as "0.00 KB".
    EXPECT_STREQ(m.GetStatusString(), "Total: 0 Bytes, Files: 0");
}

TEST(HashCommandTest, InputCountsByType)
{
    SCA_HashCommand cmd;
    EXPECT_EQ(cmd.AddInputDir("/data/a"), 1);
    EXPECT_EQ(cmd.AddInputDir("/data/b"), 1);
    // AddInputDir stores its entries with element 0. A file is put into the list directly with
    // element 1, and GetInputCounts tells the two kinds apart by this number.
    ASSERT_TRUE(cmd.GetInputs()->AddItemToTail(1u, "/data/c.txt"));
    // A null directory is refused and adds nothing, so the counts below stay at 2 and 1.
    EXPECT_EQ(cmd.AddInputDir(nullptr), 0);
    // Starting both at 9 makes sure that the expected counts were written by the call and were not
    // there before.
    SCA_ULONG dirs = 9, others = 9;
    EXPECT_EQ(cmd.GetInputCounts(&dirs, &others), 1);
    EXPECT_EQ(dirs, 2u);
    EXPECT_EQ(others, 1u);
    EXPECT_STREQ(cmd.GetInputs()->GetHead()->name, "/data/a");
    EXPECT_EQ(cmd.GetInputs()->GetHead()->element, 0u);
    // Both results are optional: the call succeeds even when neither is wanted.
    EXPECT_EQ(cmd.GetInputCounts(nullptr, nullptr), 1);
}

TEST(HashCommandTest, StoredFormRoundTrip)
{
    SCA_HashCommand cmd;
    cmd.SetId(31);
    cmd.SetName("Hash photos");
    cmd.SetSignatureType(SCA_SIGNATURE_SHA512);
    cmd.SetPerfMode(2);
    cmd.SetFileDelay(50);
    cmd.SetBlockDelay(20);
    cmd.SetProcessThreads(3);
    cmd.SetDirScanThreads(4);
    cmd.SetDirScanMode(1);
    cmd.SetSaveReport(1);
    cmd.SetReportType(2);
    // The path is 9 + 3000 + 5 = 3014 characters long, so a short fixed-size field anywhere on the
    // way through the stored form would cut it and fail the comparison.
    std::string longPath = "/reports/" + std::string(3000, 'r') + ".html";
    cmd.SetReportFile(longPath.c_str());
    // The escapes are the two UTF-8 bytes of an accented letter. A hex escape runs on as long as
    // hex digits follow; here 't' and the space end it, so the literal needs no splitting.
    cmd.SetReportTitle("Photos \xc3\xa9t\xc3\xa9 2024");
    cmd.AddInputDir("/home/me/Pictures");
    ASSERT_TRUE(cmd.GetInputs()->AddItemToTail(1u, "/home/me/one.jpg"));

    SCA_ConfigObj obj("Command");
    ASSERT_EQ(cmd.Serialize(&obj), 1);
    SCA_HashCommand back;
    // An input that is already there must be replaced by the stored ones. If Deserialize only
    // appended, the count below would be 3 and the head would be "/stale".
    back.AddInputDir("/stale");
    ASSERT_EQ(back.Deserialize(&obj), 1);
    EXPECT_EQ(back.GetId(), 31u);
    EXPECT_STREQ(back.GetName(), "Hash photos");
    EXPECT_EQ(back.GetSignatureType(), SCA_SIGNATURE_SHA512);
    EXPECT_EQ(back.GetPerfMode(), 2u);
    EXPECT_EQ(back.GetFileDelay(), 50u);
    EXPECT_EQ(back.GetBlockDelay(), 20u);
    EXPECT_EQ(back.GetProcessThreads(), 3u);
    EXPECT_EQ(back.GetDirScanThreads(), 4u);
    EXPECT_EQ(back.GetDirScanMode(), 1u);
    EXPECT_EQ(back.GetSaveReport(), 1);
    EXPECT_EQ(back.GetReportType(), 2u);
    EXPECT_EQ(std::string(back.GetReportFile()), longPath);
    EXPECT_STREQ(back.GetReportTitle(), "Photos \xc3\xa9t\xc3\xa9 2024");
    ASSERT_EQ(back.GetInputs()->Count(), 2u);
    EXPECT_STREQ(back.GetInputs()->GetHead()->name, "/home/me/Pictures");
    EXPECT_EQ(back.GetInputs()->GetTail()->element, 1u);

    // Storing the copy again and comparing whole trees also covers entries that have no getter
    // check above. The getters are still needed: a field that Serialize left out both times would
    // give two equal trees.
    SCA_ConfigObj again("Command");
    ASSERT_EQ(back.Serialize(&again), 1);
    EXPECT_TRUE(obj.IsEqualTree(&again));
}

TEST(HashSigPoolTest, RecordsKeepTheirIndexAcrossBlocks)
{
    SCA_HashSigPool pool;
    unsigned char sig[SCA_SIGNATURE_MAX_LENGTH];
    // Two more than a block holds, so the second block is entered and gets a second record of its
    // own.
    const SCA_ULONG n = SCA_HashSigPool::BLOCK_RECORDS + 2;
    for (SCA_ULONG i = 0; i < n; ++i) {
        // The whole buffer is filled with the low byte of the index, though only 32 bytes are
        // passed as the signature. For record 1 byte 31 must then be 1 while byte 32 must be 0,
        // which shows that the copy stops at the given length.
        std::memset(sig, static_cast<int>(i & 0xFF), sizeof(sig));
        std::string name = "f" + std::to_string(i);
        SCA_ULONG index = SCA_NONE;
        ASSERT_EQ(pool.AddSignature(i % 7, name.c_str(), i * 10, sig, 32, &index), 1);
        ASSERT_EQ(index, i);
    }
    EXPECT_EQ(pool.GetSigCount(), n);
    // The indexes sit around the block edge: the first two records and the last one of the first
    // block, then the first and the last of the second.
    for (SCA_ULONG i : {0u, 1u, SCA_HashSigPool::BLOCK_RECORDS - 1, SCA_HashSigPool::BLOCK_RECORDS, n - 1}) {
        tagSCA_HASH_SIGNATURE* rec = nullptr;
        ASSERT_EQ(pool.GetSignature(i, &rec), 1);
        EXPECT_EQ(rec->PathId, i % 7);
        EXPECT_STREQ(rec->FileName, ("f" + std::to_string(i)).c_str());
        EXPECT_EQ(rec->FileSize, i * 10ull);
        EXPECT_EQ(rec->SigLength, 32u);
        EXPECT_EQ(rec->Signature[31], static_cast<unsigned char>(i & 0xFF));
        EXPECT_EQ(rec->Signature[32], 0);
    }
    tagSCA_HASH_SIGNATURE* rec = nullptr;
    // Indexes start at 0, so n is the first one without a record and must be refused.
    EXPECT_EQ(pool.GetSignature(n, &rec), 0);
    EXPECT_EQ(pool.ClearAll(), 1);
    EXPECT_EQ(pool.GetSigCount(), 0u);
    EXPECT_EQ(pool.GetSignature(0, &rec), 0);
}

TEST(HashSigPoolTest, RefusesASignatureLongerThanTheRecord)
{
    // The catcher is set up before the call that fails, so that it is in place when the error is
    // reported.
    ReportCatcher reports;
    SCA_HashSigPool pool;
    // The buffer really has the extra byte, so the length passed is true and the refusal can only
    // come from the pool's own limit.
    unsigned char sig[SCA_SIGNATURE_MAX_LENGTH + 1] = {};
    EXPECT_EQ(pool.AddSignature(0, "a", 1, sig, SCA_SIGNATURE_MAX_LENGTH + 1, nullptr), 0);
    EXPECT_EQ(pool.GetSigCount(), 0u);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "SCA_HashSigPool::AddSignature"));
}

TEST(HashReportTest, SignaturesByIndexWithTheirDirectories)
{
    SCA_HashReport report;
    EXPECT_EQ(report.GetType(), 207u);
    unsigned char sig[20] = {1, 2, 3};
    // Directory "/a" is given twice and "/b" once. Each record refers to its directory by id, so
    // the path table must end with two paths for three records. The three signatures are equal,
    // and none of the records may be dropped for that.
    ASSERT_EQ(report.AddSignature("/a", "x.txt", 5, sig, 20), 1);
    ASSERT_EQ(report.AddSignature("/b", "y.txt", 6, sig, 20), 1);
    ASSERT_EQ(report.AddSignature("/a", "z.txt", 7, sig, 20), 1);
    EXPECT_EQ(report.GetSignatureCount(), 3u);
    tagSCA_HASH_SIGNATURE* rec = nullptr;
    ASSERT_EQ(report.GetSignature(2, &rec), 1);
    EXPECT_STREQ(rec->FileName, "z.txt");
    EXPECT_STREQ(report.GetPathHash()->GetPath(rec->PathId), "/a");
    EXPECT_EQ(report.GetPathHash()->GetPathCount(), 2u);
    EXPECT_EQ(report.GetSignature(3, &rec), 0);
    // Clearing must empty the records and the path table together, since the ids in the records
    // only mean something with the table they came from.
    report.ClearAll();
    EXPECT_EQ(report.GetSignatureCount(), 0u);
    EXPECT_EQ(report.GetSignature(0, &rec), 0);
    EXPECT_EQ(report.GetPathHash()->GetPathCount(), 0u);
}

class HashRun : public Sandbox {
protected:
    // Waits until the run is neither running nor paused, looking every 5 ms. Call it after
    // StartProcess: an idle manager counts as done at once. After the given seconds it returns
    // false, so a run that hangs fails the test instead of blocking it.
    static bool WaitDone(SCA_HashManager& m, int seconds = 20)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            SCA_ULONG s = m.GetProcessStatus();
            if (s != SCA_STATUS_RUNNING && s != SCA_STATUS_PAUSED)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The signature of each file of the report, by full path, as text.
    static std::map<std::string, std::string> Signatures(SCA_HashReport* report)
    {
        // A map keeps one entry per path, so a file reported twice would not show in its size.
        // Tests that care about duplicates must compare GetSignatureCount as well.
        std::map<std::string, std::string> out;
        for (SCA_ULONG i = 0; i < report->GetSignatureCount(); ++i) {
            tagSCA_HASH_SIGNATURE* rec = nullptr;
            if (!report->GetSignature(i, &rec))
                break;
            char text[SCA_SIGNATURE_TEXT_SIZE];
            SCA_FileSig::FormatSignature(rec->Signature, rec->SigLength, text, sizeof(text));
            std::string dir = report->GetPathHash()->GetPath(rec->PathId);
            out[dir + "/" + rec->FileName] = text;
        }
        return out;
    }
};

TEST_F(HashRun, HashesEveryRegularFileOfTheInputsOnce)
{
    WriteFile("tree/abc.txt", "abc");
    WriteFile("tree/empty", "");
    WriteFile("tree/sub/deep.bin", std::string(700000, 'q'));
    WriteFile("single.txt", "abc");
    // A plain open of a FIFO for reading blocks until a writer comes, and none does here. Reaching
    // the end of the run shows that the FIFO was passed over.
    ASSERT_EQ(mkfifo(Path("tree/fifo").c_str(), 0600), 0);
    // If the link were followed, "abc" would be hashed under a further name and there would be
    // five signatures.
    ASSERT_EQ(symlink("abc.txt", Path("tree/link").c_str()), 0);

    SCA_HashCommand cmd;
    cmd.SetSignatureType(SCA_SIGNATURE_SHA256);
    cmd.SetReportTitle("Tree");
    cmd.AddInputDir(Path("tree").c_str());
    // This directory lies inside the first input, so deep.bin can be reached in two ways and must
    // still be hashed once.
    cmd.AddInputDir(Path("tree/sub").c_str());
    ASSERT_TRUE(cmd.GetInputs()->AddItemToTail(1u, Path("single.txt").c_str()));

    SCA_HashManager m(nullptr, nullptr, nullptr);
    EXPECT_EQ(m.GetProcessStatus(), SCA_STATUS_IDLE);
    ASSERT_EQ(m.Init(&cmd), 1);
    ASSERT_EQ(m.StartProcess(), 1);
    ASSERT_TRUE(WaitDone(m));
    EXPECT_EQ(m.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(m.GetProgress(), 100u);

    auto sigs = Signatures(m.GetHashReport());
    // The published SHA-256 of the text "abc", in upper case as FormatSignature writes it. The
    // value expected for the empty file further down is the SHA-256 of no data.
    const std::string abc = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    ASSERT_EQ(sigs.size(), 4u);
    EXPECT_EQ(sigs[Path("tree/abc.txt").string()], abc);
    EXPECT_EQ(sigs[Path("single.txt").string()], abc);
    EXPECT_EQ(sigs[Path("tree/empty").string()], "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(sigs.count(Path("tree/sub/deep.bin").string()), 1u);
    EXPECT_EQ(m.GetSignatureCount(), 4u);
    EXPECT_EQ(m.GetTotalFiles(), 4u);
    // 3 bytes each for the two "abc" files, 0 for the empty one and 700000 for deep.bin make
    // 700006; divided by 1024 that is the 683.60 KB of the status text.
    EXPECT_EQ(m.GetTotalSpace(), 700006u);
    EXPECT_EQ(m.GetHashReport()->GetTotalSpace(), 700006u);
    EXPECT_EQ(m.GetSignatureType(), SCA_SIGNATURE_SHA256);
    EXPECT_EQ(m.GetHashReport()->GetSignatureType(), SCA_SIGNATURE_SHA256);
    EXPECT_STREQ(m.GetHashReport()->GetReportTitle(), "Tree");
    EXPECT_EQ(m.GetErrorFiles(), 0u);
    // The tree has two directories. The lower bound leaves open whether the overlapping input is
    // counted again.
    EXPECT_GE(m.GetProcessDirs(), 2u);
    EXPECT_STREQ(m.GetStatusString(), "Total: 683.60 KB, Files: 4");
    char text[SCA_NAME_SIZE];
    EXPECT_EQ(m.GetStatusValue(0x4, text, sizeof(text)), 1);
    EXPECT_STREQ(text, "4");

    // The manager works on its own copy: the caller's command may go.
    EXPECT_NE(m.GetCommand(), static_cast<SPP_Command*>(&cmd));
    EXPECT_EQ(m.GetHashCommand()->GetInputs()->Count(), 3u);

    // A second run starts from empty results.
    ASSERT_EQ(m.StartProcess(), 1);
    ASSERT_TRUE(WaitDone(m));
    EXPECT_EQ(m.GetSignatureCount(), 4u);
    EXPECT_EQ(m.GetTotalFiles(), 4u);
}

TEST_F(HashRun, UnreadableFilesAreLoggedAndTheRunGoesOn)
{
    WriteFile("t/ok.txt", "fine");
    WriteFile("t/locked.txt", "secret");
    // The ordinary user must be able to get through the sandbox's root directory, or the whole
    // input would be out of reach and not just the locked file.
    fs::permissions(Root(), fs::perms::all, fs::perm_options::add);
    // Mode 0 stops an ordinary user but not root, whom permission bits do not keep from reading.
    // That is why the run itself happens in RunUnprivileged.
    ASSERT_EQ(chmod(Path("t/locked.txt").c_str(), 0), 0);
    const std::string input = Path("t").string();
    const std::string ok = Path("t/ok.txt").string();
    // As an ordinary user the locked file cannot be read; the body answers
    // which check failed, 0 when all held.
    int failed = RunUnprivileged([&] {
        SCA_HashCommand cmd;
        cmd.SetSignatureType(SCA_SIGNATURE_MD5);
        cmd.AddInputDir(input.c_str());
        SCA_HashManager m(nullptr, nullptr, nullptr);
        if (m.Init(&cmd) != 1 || m.StartProcess() != 1 || !WaitDone(m))
            return 1;
        if (m.GetProcessStatus() != SCA_STATUS_COMPLETED)
            return 2;
        // The locked file must show in both places, the error counter and the log, and must leave
        // no signature behind.
        if (m.GetSignatureCount() != 1u || m.GetErrorFiles() != 1u || m.GetProcessLog()->GetErrorCount() != 1u)
            return 3;
        char text[SCA_NAME_SIZE];
        if (m.GetStatusValue(0x20000, text, sizeof(text)) != 1 || std::string(text) != "1")
            return 4;
        auto sigs = Signatures(m.GetHashReport());
        // Indexing the map with a missing path creates an empty text, so a missing signature fails
        // here as well. An MD5 has 16 bytes, hence 32 hex digits.
        if (sigs[ok].size() != 32u)
            return 5;
        return 0;
    });
    EXPECT_EQ(failed, 0);
    chmod(Path("t/locked.txt").c_str(), 0600);
}

TEST_F(HashRun, PauseHoldsTheRunAndACanceledStopEndsIt)
{
    // Forty files with a delay for each stretch the run, so that the second start, the pause and
    // the stop all arrive while files are still waiting.
    for (int i = 0; i < 40; ++i)
        WriteFile("many/f" + std::to_string(i), std::to_string(i));
    SCA_HashCommand cmd;
    cmd.AddInputDir(Path("many").c_str());
    cmd.SetFileDelay(20);
    SCA_HashManager m(nullptr, nullptr, nullptr);
    ASSERT_EQ(m.Init(&cmd), 1);
    ASSERT_EQ(m.StartProcess(), 1);
    EXPECT_EQ(m.StartProcess(), 0) << "one run at a time";
    EXPECT_EQ(m.Init(&cmd), 0) << "the command stays while it runs";
    ASSERT_EQ(m.Pause(), 1);
    EXPECT_EQ(m.GetProcessStatus(), SCA_STATUS_PAUSED);
    // Files already under way when the pause came may still finish. The count is taken only after
    // this time and must then stand still for the next 150 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SCA_ULONG held = m.GetProcessFiles();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(m.GetProcessFiles(), held);
    ASSERT_EQ(m.Continue(), 1);
    EXPECT_EQ(m.GetProcessStatus(), SCA_STATUS_RUNNING);
    // Pausing again makes the stop meet a held run, which has to wake up and end rather than wait
    // for Continue.
    ASSERT_EQ(m.Pause(), 1);
    EXPECT_EQ(m.StopProcess(1), 1);
    // The status is read without waiting, so StopProcess must not return before the run has ended.
    // Its argument 1 marks the end as canceled.
    EXPECT_EQ(m.GetProcessStatus(), SCA_STATUS_CANCELED);
    EXPECT_EQ(m.GetCanceled(), 1);
    EXPECT_LT(m.GetProcessFiles(), 40u);
}

TEST_F(HashRun, NothingToHashOrNothingReadable)
{
    ReportCatcher reports;
    SCA_HashManager m(nullptr, nullptr, nullptr);
    // Without a command Init refuses, and the start that follows must refuse too and report the
    // reason.
    EXPECT_EQ(m.Init(nullptr), 0);
    EXPECT_EQ(m.StartProcess(), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "has no input"));

    SCA_HashCommand cmd;
    cmd.AddInputDir(Path("missing").c_str());
    // A missing directory is not noticed by Init or StartProcess, which both succeed. It only
    // comes out during the run, which ends as failed with the cause in the log.
    ASSERT_EQ(m.Init(&cmd), 1);
    ASSERT_EQ(m.StartProcess(), 1);
    ASSERT_TRUE(WaitDone(m));
    EXPECT_EQ(m.GetProcessStatus(), SCA_STATUS_FAILED);
    EXPECT_EQ(m.GetSignatureCount(), 0u);
    EXPECT_GE(m.GetProcessLog()->GetErrorCount(), 1u);
}

} // namespace
