// The hashing steps of many files at once (CalcMany): through io_uring where
// the kernel offers it, through the plain calls where it refuses it, and in
// both cases with exactly what each file's own task form gives.
#include "SCA_FileSig.h"
#include "SCA_FileTask.h"
#include "SCA_IoRing.h"

#include "DeviceReads.h"
#include "RefuseIoUring.h"
#include "TestSandbox.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelmr_test;

namespace {

std::string Pattern(std::size_t size, unsigned seed)
{
    std::string s(size, '\0');
    unsigned v = seed * 2654435761u + 12345u;
    for (std::size_t i = 0; i < size; ++i) {
        v = v * 1103515245u + 12345u;
        s[i] = static_cast<char>(v >> 16);
    }
    return s;
}

// What a step left in a task record, and what it returned.
struct Outcome {
    int done = 0;
    SCA_ULONG error = 0;
    SCA_ULONG crc = 0;
    std::string signature;
    SCA_ULONG hardLinks = 0;
    SCA_UINT64 device = 0, inode = 0, changeTime = 0;
    bool operator==(const Outcome& o) const
    {
        return done == o.done && error == o.error && crc == o.crc && signature == o.signature &&
               hardLinks == o.hardLinks && device == o.device && inode == o.inode && changeTime == o.changeTime;
    }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    return os << "{done " << o.done << ", error " << o.error << ", crc " << o.crc << ", sig bytes "
              << o.signature.size() << ", links " << o.hardLinks << ", inode " << o.inode << "}";
}

struct Item {
    std::string path;
    SCA_UINT64 size; // what the scan saw
    int step;
};

Outcome Read(const SCA_FileTask& task, int done, SCA_ULONG error)
{
    Outcome o;
    o.done = done;
    o.error = done ? 0 : error;
    o.crc = task.GetCrc();
    o.signature.assign(reinterpret_cast<const char*>(task.GetSignature()), task.GetSigLength());
    o.hardLinks = task.GetHardLinks();
    o.device = task.GetFileDevice();
    o.inode = task.GetFileInode();
    o.changeTime = task.GetFileChangeTime();
    return o;
}

std::vector<std::unique_ptr<SCA_FileTask>> MakeTasks(const std::vector<Item>& items)
{
    std::vector<std::unique_ptr<SCA_FileTask>> tasks;
    for (const Item& it : items) {
        tasks.push_back(std::make_unique<SCA_FileTask>(1));
        tasks.back()->SetFullName(it.path.c_str());
        tasks.back()->SetSize(it.size);
        tasks.back()->SetCrc(7); // a signature step keeps the CRC it was given
    }
    return tasks;
}

// Each file alone through its task form.
std::vector<Outcome> OneByOne(const std::vector<Item>& items, SCA_ULONG sigType)
{
    SCA_FileSig sig(nullptr, 1024, 0, 0);
    auto tasks = MakeTasks(items);
    std::vector<Outcome> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCA_ULONG error = 0;
        SCA_FileTask* t = tasks[i].get();
        int done = items[i].step == SCA_FileSig::STEP_CRC         ? sig.CalcCRC(t, &error)
                   : items[i].step == SCA_FileSig::STEP_SIGNATURE ? sig.CalcSignature(sigType, t, &error)
                                                                  : sig.CalcCRCSignature(sigType, t, &error);
        out.push_back(Read(*t, done, error));
    }
    return out;
}

// All of them in batches of SCA_FILESIG_BATCH, as a hashing worker hands
// them on (holding its directories open when held is set).
std::vector<Outcome> Batched(const std::vector<Item>& items, SCA_ULONG sigType, bool held)
{
    std::optional<SCA_FileSig::DirHold> hold;
    if (held)
        hold.emplace();
    SCA_FileSig sig(nullptr, 1024, 0, 0);
    auto tasks = MakeTasks(items);
    std::vector<Outcome> out;
    for (std::size_t from = 0; from < items.size(); from += SCA_FILESIG_BATCH) {
        const std::size_t n = std::min<std::size_t>(SCA_FILESIG_BATCH, items.size() - from);
        SCA_FileTask* batch[SCA_FILESIG_BATCH];
        int steps[SCA_FILESIG_BATCH];
        int done[SCA_FILESIG_BATCH];
        SCA_ULONG errors[SCA_FILESIG_BATCH];
        for (std::size_t i = 0; i < n; ++i) {
            batch[i] = tasks[from + i].get();
            steps[i] = items[from + i].step;
        }
        sig.CalcMany(sigType, batch, steps, static_cast<SCA_ULONG>(n), done, errors);
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(Read(*batch[i], done[i], errors[i]));
    }
    return out;
}

bool KernelOffersIoUring()
{
    SCA_IoRing ring;
    return ring.Open(4) == 0;
}

class FileSigRingTest : public Sandbox {
protected:
    // Files around every size the steps read differently (the length
    // setting 1024, twice it, the one-read size, a batch slot of 16 KiB),
    // spread over more directories than a worker holds, a hard-linked one,
    // and names that are no regular file (or no longer of the size seen).
    // Regular: how many are regular files of the size the scan saw.
    std::vector<Item> MakeItems(std::size_t* regular)
    {
        const std::size_t sizes[] = {1,    1023, 1024, 1025,  2047,  2048,  2049,  4096,
                                     8192, 8193, 8194, 16383, 16384, 16385, 70000, 300001};
        std::vector<Item> files;
        unsigned seed = 1;
        for (int step : {SCA_FileSig::STEP_CRC, SCA_FileSig::STEP_SIGNATURE, SCA_FileSig::STEP_CRC_SIGNATURE}) {
            for (std::size_t size : sizes) {
                // Seven directories: a batch meets more than are held.
                std::string rel = "d" + std::to_string(seed % 7) + "/f" + std::to_string(seed);
                files.push_back({WriteFile(rel, Pattern(size, seed)).string(), size, step});
                ++seed;
            }
        }
        *regular = files.size();
        auto linked = WriteFile("d1/linked", Pattern(3000, 99));
        EXPECT_EQ(link(linked.c_str(), Path("d2/linked-too").c_str()), 0);
        files.push_back({linked.string(), 3000, SCA_FileSig::STEP_CRC});
        files.push_back({Path("d2/linked-too").string(), 3000, SCA_FileSig::STEP_CRC_SIGNATURE});
        *regular += 2;
        EXPECT_EQ(mkdir(Path("d3/a-dir").c_str(), 0700), 0);
        EXPECT_EQ(symlink(linked.c_str(), Path("d3/a-link").c_str()), 0);
        EXPECT_EQ(mkfifo(Path("d4/a-fifo").c_str(), 0600), 0);
        WriteFile("d5/grown", Pattern(5000, 98));
        for (int step : {SCA_FileSig::STEP_CRC, SCA_FileSig::STEP_CRC_SIGNATURE}) {
            files.push_back({Path("d3/a-dir").string(), 3000, step});
            files.push_back({Path("d3/a-link").string(), 3000, step});
            files.push_back({Path("d4/a-fifo").string(), 3000, step});
            files.push_back({Path("d6/gone").string(), 3000, step});
            files.push_back({Path("d5/grown").string(), 4000, step});
        }
        return files;
    }

    // Runs work on a thread of its own (a fresh thread asks for its own
    // ring); a FIFO that blocked it would fail the test instead of hanging.
    template <class F>
    auto OnThread(F work)
    {
        auto run = std::async(std::launch::async, work);
        if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            int fd = open(Path("d4/a-fifo").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
            ADD_FAILURE() << "a batch blocked";
        }
        return run.get();
    }
};

TEST_F(FileSigRingTest, BatchesGiveWhatEachFileGivesAlone)
{
    std::size_t regular = 0;
    const auto items = MakeItems(&regular);
    const bool ring = KernelOffersIoUring();
    for (SCA_ULONG sigType : {SCA_SIGNATURE_SHA256, SCA_SIGNATURE_MD5, SCA_SIGNATURE_BLAKE2B}) {
        const auto alone = OneByOne(items, sigType);
        for (bool held : {false, true}) {
            const SCA_UINT64 before = SCA_FileSig::GetRingFiles();
            const auto together = OnThread([&] { return Batched(items, sigType, held); });
            ASSERT_EQ(together.size(), alone.size());
            for (std::size_t i = 0; i < items.size(); ++i)
                EXPECT_EQ(together[i], alone[i])
                    << items[i].path << " step " << items[i].step << " type " << sigType << (held ? " (held)" : "");
            // Every regular file of the size seen whose step one read into
            // its slot takes went through the ring (all are cached).
            if (ring) {
                std::size_t expected = 0;
                for (std::size_t i = 0; i < regular; ++i)
                    if (items[i].step == SCA_FileSig::STEP_CRC || items[i].size < 16384)
                        ++expected;
                EXPECT_EQ(SCA_FileSig::GetRingFiles() - before, expected) << (held ? "held" : "not held");
            }
        }
    }
    // The ones that are no regular file failed with the plain path's codes.
    const auto alone = OneByOne(items, SCA_SIGNATURE_SHA256);
    EXPECT_EQ(alone[regular].error, static_cast<SCA_ULONG>(EISDIR));
    EXPECT_EQ(alone[regular + 1].error, static_cast<SCA_ULONG>(ELOOP));
    EXPECT_EQ(alone[regular + 2].error, static_cast<SCA_ULONG>(EINVAL));
    EXPECT_EQ(alone[regular + 3].error, static_cast<SCA_ULONG>(ENOENT));
    EXPECT_EQ(alone[regular + 4].error, static_cast<SCA_ULONG>(EBUSY));
}

TEST_F(FileSigRingTest, RunsOfMoreDirectoriesThanAreHeldReadTheirOwnFiles)
{
    // One batch of runs of two files in each of six directories, more than
    // a worker holds open at once: each run's directory is held from its
    // second file, so later runs would close directories that earlier files
    // of the batch are still to be opened in, and a descriptor number
    // reused for another directory would open a file of the same name and
    // size there. The files differ only by content.
    std::vector<Item> items;
    for (unsigned d = 0; d < 6; ++d)
        for (const char* name : {"same-a", "same-b"})
            items.push_back({WriteFile("run" + std::to_string(d) + "/" + name, Pattern(3000, 50 + d)).string(), 3000,
                             items.size() % 3 == 0 ? SCA_FileSig::STEP_CRC_SIGNATURE : SCA_FileSig::STEP_CRC});
    const auto alone = OneByOne(items, SCA_SIGNATURE_SHA256);
    const auto together = OnThread([&] { return Batched(items, SCA_SIGNATURE_SHA256, true); });
    ASSERT_EQ(together.size(), alone.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(together[i], alone[i]) << items[i].path;
}

TEST_F(FileSigRingTest, FifoOfTheSizeSeenIsNeverRead)
{
    // A FIFO with no writer reads as empty: of the size 0 expected, its
    // read would pass for a whole empty file. The descriptor's type refuses
    // it before any read, as on the plain path.
    ASSERT_EQ(mkdir(Path("q").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(Path("q/empty-fifo").c_str(), 0600), 0);
    std::vector<Item> items;
    items.push_back({WriteFile("q/before", Pattern(3000, 7)).string(), 3000, SCA_FileSig::STEP_CRC});
    items.push_back({Path("q/empty-fifo").string(), 0, SCA_FileSig::STEP_CRC});
    items.push_back({WriteFile("q/after", Pattern(3000, 8)).string(), 3000, SCA_FileSig::STEP_CRC});
    const auto alone = OneByOne(items, SCA_SIGNATURE_SHA256);
    EXPECT_EQ(alone[1].done, 0);
    EXPECT_EQ(alone[1].error, static_cast<SCA_ULONG>(EINVAL));
    for (bool held : {false, true}) {
        const auto together = OnThread([&] { return Batched(items, SCA_SIGNATURE_SHA256, held); });
        ASSERT_EQ(together.size(), alone.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(together[i], alone[i]) << items[i].path << (held ? " (held)" : "");
    }
}

TEST_F(FileSigRingTest, ColdFilesGiveWhatEachFileGivesAlone)
{
    // Files whose pages left the cache, every size and step: the results
    // stay those of each file alone.
    std::size_t regular = 0;
    const auto items = MakeItems(&regular);
    const auto alone = OneByOne(items, SCA_SIGNATURE_SHA1);
    for (std::size_t i = 0; i < regular; ++i) {
        int fd = open(items[i].path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(fdatasync(fd), 0);
        EXPECT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
        close(fd);
    }
    const auto cold = OnThread([&] { return Batched(items, SCA_SIGNATURE_SHA1, true); });
    ASSERT_EQ(cold.size(), alone.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(cold[i], alone[i]) << items[i].path << " step " << items[i].step;
}

namespace {

// Pages a step of a file of this size reads with read-ahead off: the pages of
// the whole file, or for a CRC of a longer file the first "l" bytes' and the
// last "l" bytes' (with the byte after the end).
std::size_t PagesOfStep(std::size_t size, int step, std::size_t l)
{
    const std::size_t page = 4096;
    if (step != SCA_FileSig::STEP_CRC || size <= 2 * l)
        return (size + page - 1) / page;
    const std::size_t head = (l + page - 1) / page;
    const std::size_t tailFirst = (size - l) / page;
    const std::size_t tailEnd = (size + page - 1) / page;
    return head + (tailEnd - std::max(tailFirst, head));
}

} // namespace

TEST_F(FileSigRingTest, ColdBatchesReadThroughTheRingAndStayCached)
{
    // Batches of files whose pages left the cache: the ring reads them (its
    // reads wait on the disk together) with read-ahead off, so the disk
    // delivers the pages of the ranges only, and those pages stay cached: a
    // second pass, as the next search makes, costs the disk nothing.
    if (!KernelOffersIoUring())
        GTEST_SKIP() << "the kernel offers no io_uring here";
    std::vector<Item> items;
    const std::size_t sizes[] = {1, 1025, 2049, 4096, 5121, 8193, 12000, 16383, 70000, 300001};
    unsigned seed = 200;
    for (int step : {SCA_FileSig::STEP_CRC, SCA_FileSig::STEP_CRC_SIGNATURE})
        for (std::size_t size : sizes) {
            if (step != SCA_FileSig::STEP_CRC && size >= 16384)
                continue; // the plain path's, see BatchesGiveWhatEachFileGivesAlone
            items.push_back(
                {WriteFile("c" + std::to_string(seed % 3) + "/f" + std::to_string(seed), Pattern(size, seed)).string(),
                 size, step});
            ++seed;
        }
    const auto alone = OneByOne(items, SCA_SIGNATURE_SHA256);
    std::size_t pages = 0;
    for (const Item& it : items) {
        pages += PagesOfStep(it.size, it.step, 1024);
        int fd = open(it.path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(fdatasync(fd), 0);
        EXPECT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
        close(fd);
    }
    struct Pass {
        std::vector<Outcome> outcomes;
        long long deviceBytes = -1;
        SCA_UINT64 ringFiles = 0;
    };
    auto pass = [&] {
        return OnThread([&] {
            Pass p;
            const long long start = ThreadDeviceReadBytes();
            const SCA_UINT64 before = SCA_FileSig::GetRingFiles();
            p.outcomes = Batched(items, SCA_SIGNATURE_SHA256, true);
            p.ringFiles = SCA_FileSig::GetRingFiles() - before;
            if (start >= 0)
                p.deviceBytes = ThreadDeviceReadBytes() - start;
            return p;
        });
    };
    const Pass cold = pass();
    const Pass warm = pass();
    for (const Pass* p : {&cold, &warm}) {
        ASSERT_EQ(p->outcomes.size(), alone.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(p->outcomes[i], alone[i])
                << items[i].path << " step " << items[i].step << (p == &cold ? " (cold)" : " (cached)");
        EXPECT_EQ(p->ringFiles, items.size()) << (p == &cold ? "cold" : "cached");
    }
    if (cold.deviceBytes <= 0)
        GTEST_SKIP() << "this file system does not count the bytes its device delivers";
    EXPECT_LE(cold.deviceBytes, static_cast<long long>(pages * 4096));
    EXPECT_EQ(warm.deviceBytes, 0);
}

TEST_F(FileSigRingTest, RefusedOrSwitchedOffRingTakesThePlainPath)
{
    std::size_t regular = 0;
    const auto items = MakeItems(&regular);
    const auto alone = OneByOne(items, SCA_SIGNATURE_SHA256);

    // The kernel refuses io_uring to the thread, as a seccomp policy does.
    const SCA_UINT64 before = SCA_FileSig::GetRingFiles();
    const auto refused = OnThread([&] {
        std::vector<Outcome> out;
        if (!RefuseIoUring())
            return out;
        return Batched(items, SCA_SIGNATURE_SHA256, true);
    });
    ASSERT_EQ(refused.size(), alone.size()) << "the thread could not install its filter";
    EXPECT_EQ(SCA_FileSig::GetRingFiles(), before);
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(refused[i], alone[i]) << items[i].path;

    // Switched off for the process.
    SCA_FileSig::SetRingAllowed(false);
    const auto off = OnThread([&] { return Batched(items, SCA_SIGNATURE_SHA256, true); });
    SCA_FileSig::SetRingAllowed(true);
    EXPECT_EQ(SCA_FileSig::GetRingFiles(), before);
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(off[i], alone[i]) << items[i].path;
}

TEST_F(FileSigRingTest, BlockDelayKeepsToThePlainPath)
{
    // The slowed speed modes pause before every block read: a batch of them
    // pauses as often as the files one by one would.
    std::vector<Item> items;
    for (unsigned i = 0; i < 4; ++i)
        items.push_back({WriteFile("p/f" + std::to_string(i), Pattern(3000, i)).string(), 3000, SCA_FileSig::STEP_CRC});
    const SCA_UINT64 before = SCA_FileSig::GetRingFiles();
    const SCA_ULONG pauses = OnThread([&] {
        SCA_FileSig sig(nullptr, 1024, 0, 0);
        sig.SetBlockDelay(1);
        auto tasks = MakeTasks(items);
        SCA_FileTask* batch[4];
        int steps[4], done[4];
        SCA_ULONG errors[4];
        for (int i = 0; i < 4; ++i) {
            batch[i] = tasks[i].get();
            steps[i] = SCA_FileSig::STEP_CRC;
        }
        sig.CalcMany(SCA_SIGNATURE_SHA256, batch, steps, 4, done, errors);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(done[i], 1);
        return sig.GetBlockPauses();
    });
    EXPECT_EQ(pauses, 4u);
    EXPECT_EQ(SCA_FileSig::GetRingFiles(), before);
}

} // namespace
