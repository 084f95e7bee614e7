/*
 * Tests SCA_FileSig, which reduces a file to a CRC-32 and a longer signature, against published
 * digests, a separately written CRC and real files, links, directories and FIFOs. The CRC covers
 * the first and last l bytes, the signature covers the whole content, and the
 * CalcCRC-plus-signature calls deliver both in one pass. Calls take either a path with the size
 * expected, or an SCA_FileTask that carries both and receives the results; they return 1, or 0
 * with an errno value in the last argument. Helpers generate repeatable content, and a progress
 * callback interferes between blocks by setting the stop event or resizing the file. Later tests
 * evict pages, count device reads and count open descriptors to check how the bytes are fetched.
 */
#include "SCA_FileSig.h"

#include "DeviceReads.h"
#include "TestSandbox.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelmr_test;

namespace {

// Bitwise CRC-32 (the zlib polynomial), independent of the code under test.
SCA_ULONG RefCrc(const std::string& data)
{
    // The register starts as all ones and is inverted at the end, so an empty input gives
    // 0xFFFFFFFF ^ 0xFFFFFFFF = 0.
    SCA_ULONG crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        // Works from the low bit up, one bit per round: 0u - (crc & 1u) is all ones when the bit
        // about to be shifted out is 1 and zero otherwise, so the polynomial is mixed in without a
        // branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Makes repeatable pseudo-random content. The same size and seed give the same bytes, which lets a
// test rewrite a file to its former state, and a shorter pattern is a prefix of a longer one with
// the same seed.
std::string SigPattern(std::size_t size, unsigned seed = 1)
{
    std::string s(size, '\0');
    unsigned v = seed * 2654435761u + 12345u;
    for (std::size_t i = 0; i < size; ++i) {
        v = v * 1103515245u + 12345u;
        // The byte is taken from bits 16 to 23, because the lowest bits of a generator that wraps
        // at a power of two repeat after very few steps.
        s[i] = static_cast<char>(v >> 16);
    }
    return s;
}

// Copies the text into a std::string, so that EXPECT_EQ against a const char* compares characters
// and not addresses.
std::string Hex(const SCA_FileSigResult& r)
{
    return r.sigText;
}

// One signature type with its length in bytes and the digest of "abc" as 2 * length hex digits.
// The exact member pointer types also choose the path overloads, since the same method names have
// forms that take a task.
struct KnownDigest {
    SCA_ULONG type;
    SCA_ULONG length;
    const char* abc;
    int (SCA_FileSig::*sig)(const char*, SCA_UINT64, SCA_FileSigResult*, SCA_ULONG*);
    int (SCA_FileSig::*crcSig)(const char*, SCA_UINT64, SCA_FileSigResult*, SCA_ULONG*);
};

// A row added here is picked up by both FileSigDigest and OnePassEqualsTwoSteps. Type values must
// stay distinct, because they become the test names, and must not include those
// UnknownSignatureTypesAreRefused expects to fail.
const KnownDigest kKnown[] = {
    {SCA_SIGNATURE_SHA256, 32, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
     &SCA_FileSig::CalcSHA256, &SCA_FileSig::CalcCRCSHA256},
    {SCA_SIGNATURE_SHA1, 20, "A9993E364706816ABA3E25717850C26C9CD0D89D", &SCA_FileSig::CalcSHA1,
     &SCA_FileSig::CalcCRCSHA1},
    {SCA_SIGNATURE_MD5, 16, "900150983CD24FB0D6963F7D28E17F72", &SCA_FileSig::CalcMD5, &SCA_FileSig::CalcCRCMD5},
    {SCA_SIGNATURE_BLAKE2S, 32, "508C5E8C327C14E2E1A72BA34EEB452F37458B209ED63A294D999B4C86675982",
     &SCA_FileSig::CalcBlake2S, &SCA_FileSig::CalcCRCBlake2S},
    {SCA_SIGNATURE_BLAKE2B, 64,
     "BA80A53F981C4D0D6A2797B69F12F6E94C212F14685AC4B74B12BB6FDBFFA2D17D87C5392AAB792DC252D5DE4533CC9518D38AA8DBF1925AB92386EDD4009923",
     &SCA_FileSig::CalcBlake2B, &SCA_FileSig::CalcCRCBlake2B},
    {SCA_SIGNATURE_SHA512, 64,
     "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F",
     &SCA_FileSig::CalcSHA512, &SCA_FileSig::CalcCRCSHA512},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// KnownDigest; otherwise failures print the raw bytes of the row.
void PrintTo(const KnownDigest& k, std::ostream* os)
{
    *os << "signature type " << k.type;
}

class FileSigDigest : public Sandbox, public testing::WithParamInterface<KnownDigest> {};

} // namespace

TEST_P(FileSigDigest, KnownDigestOfAbcAsBytesAndUpperCaseHex)
{
    const KnownDigest& k = GetParam();
    auto path = WriteFile("abc.txt", "abc");
    // The first argument is the stop event, here none; the second is l, the length of each CRC
    // range; the fifth turns error reports on.
    SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);

    SCA_FileSigResult r;
    // Starts at a value that is not 0, so the check below shows that a successful call writes the
    // error code itself.
    SCA_ULONG err = 99;
    ASSERT_EQ((sig.*k.sig)(path.c_str(), 3, &r, &err), 1);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(r.sigLength, k.length);
    EXPECT_EQ(SCA_FileSig::GetSignatureLength(k.type), k.length);
    EXPECT_EQ(Hex(r), k.abc);
    EXPECT_EQ(std::strlen(r.sigText), 2u * k.length);
    // A plain signature call must not claim a CRC; crcValid is what tells a caller whether crc
    // means anything.
    EXPECT_EQ(r.crcValid, 0);
    EXPECT_EQ(r.size, 3u);
    // The bytes and the text say the same.
    char text[SCA_SIGNATURE_TEXT_SIZE];
    SCA_FileSig::FormatSignature(r.signature, r.sigLength, text, sizeof(text));
    EXPECT_STREQ(text, k.abc);

    // A fresh result, so nothing left over from the first call can satisfy the checks on the
    // combined one.
    SCA_FileSigResult both;
    ASSERT_EQ((sig.*k.crcSig)(path.c_str(), 3, &both, &err), 1);
    EXPECT_EQ(Hex(both), k.abc);
    EXPECT_EQ(both.crcValid, 1);
    // Three bytes are fewer than l = 1024, so the whole file counts once and this is the ordinary
    // CRC-32 of "abc".
    EXPECT_EQ(both.crc, 0x352441C2u);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, FileSigDigest, testing::ValuesIn(kKnown),
                         [](const testing::TestParamInfo<KnownDigest>& i) {
                             // Test name suffixes may hold only letters, digits and underscores
                             // and must be unique, hence the bare type number.
                             return "Type" + std::to_string(i.param.type);
                         });

class FileSigTest : public Sandbox {};

TEST_F(FileSigTest, UnknownSignatureTypesAreRefused)
{
    auto path = WriteFile("f", "abc");
    SCA_FileSig sig(nullptr, 0, 0, 0, 0, 0);
    // The file exists and its size matches, so the type is the only thing left to refuse.
    for (SCA_ULONG type : {3u, 4u, 8u, 0xFFFFFFFFu}) {
        SCA_FileSigResult r;
        SCA_ULONG err = 0;
        EXPECT_EQ(sig.CalcSignature(type, path.c_str(), 3, &r, &err), 0);
        EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOTSUP));
        EXPECT_EQ(sig.CalcCRCSignature(type, path.c_str(), 3, &r, &err), 0);
        EXPECT_EQ(SCA_FileSig::GetSignatureLength(type), 0u);
    }
}

TEST_F(FileSigTest, EmptyFileHasValidZeroCrcAndEmptyDigest)
{
    auto path = WriteFile("empty", "");
    SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
    SCA_FileSigResult r;
    SCA_ULONG err = 99;
    // No byte enters the CRC here, so its initial and final inversions cancel out to 0.
    ASSERT_EQ(sig.CalcCRC(path.c_str(), 0, &r, &err), 1);
    EXPECT_EQ(r.crcValid, 1);
    EXPECT_EQ(r.crc, 0u); // a valid CRC, told apart from a failure by the result
    ASSERT_EQ(sig.CalcCRCSHA256(path.c_str(), 0, &r, &err), 1);
    EXPECT_EQ(r.crc, 0u);
    EXPECT_STREQ(r.sigText, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
}

// The CRC stage sees the first and the last l bytes only.
TEST_F(FileSigTest, CrcCoversFirstAndLastLengthBytes)
{
    // With l = 16 and 100 bytes, the CRC covers offsets 0 to 15 and 84 to 99; the 68 bytes between
    // them do not count.
    const SCA_ULONG l = 16;
    const std::size_t size = 100;
    const std::string base = SigPattern(size);
    auto variant = [&](std::size_t pos) {
        std::string s = base;
        // XOR with a value that is not zero is sure to change the byte, and a CRC-32 detects every
        // change confined to one byte, so a covered position must give a different CRC.
        s[pos] = static_cast<char>(s[pos] ^ 0x5A);
        return s;
    };
    auto pBase = WriteFile("base", base);
    SCA_FileSig sig(nullptr, l, 0, 100, 0, 0);
    SCA_FileSigResult rb, rs;
    SCA_ULONG err = 0;
    ASSERT_EQ(sig.CalcCRC(pBase.c_str(), size, &rb, &err), 1);
    // Head and tail are run through as one continuous stream of 32 bytes, not as two CRCs joined
    // afterwards.
    EXPECT_EQ(rb.crc, RefCrc(base.substr(0, l) + base.substr(size - l)));
    ASSERT_EQ(sig.CalcSHA256(pBase.c_str(), size, &rs, &err), 1);

    // The positions work out as 0 and 15 inside the head, 16, 50 and 83 in the gap, and 84 and 99
    // inside the tail.
    struct Case {
        std::size_t pos;
        bool crcDiffers;
    };
    // Just inside and just outside both ranges.
    const Case cases[] = {{0, true},        {l - 1, true},   {l, false}, {size / 2, false}, {size - l - 1, false},
                          {size - l, true}, {size - 1, true}};
    for (const Case& c : cases) {
        auto p = WriteFile("v" + std::to_string(c.pos), variant(c.pos));
        SCA_FileSigResult rv, sv;
        ASSERT_EQ(sig.CalcCRC(p.c_str(), size, &rv, &err), 1);
        EXPECT_EQ(rv.crc != rb.crc, c.crcDiffers) << "changed byte " << c.pos;
        ASSERT_EQ(sig.CalcSHA256(p.c_str(), size, &sv, &err), 1);
        // The signature has to notice the changes in the gap as well, which the CRC by design does
        // not.
        EXPECT_NE(std::memcmp(sv.signature, rs.signature, 32), 0) << "changed byte " << c.pos;
    }
}

// One pass over the file gives the CRC of the CRC stage and the signature of
// the signature stage, including where the tail range spans two read blocks.
TEST_F(FileSigTest, OnePassEqualsTwoSteps)
{
    const std::size_t mib = 1024 * 1024;
    // The small sizes sit around 2 * l for both lengths: 31, 32, 33 for l = 16 and 2047, 2048,
    // 2049 for l = 1024. With 2 MiB + 500 bytes and l = 1024, the tail starts 524 bytes before the
    // 2 MiB mark and ends 500 bytes after it.
    const std::size_t sizes[] = {1, 31, 32, 33, 2047, 2048, 2049, 8192, 8193, 100000, 2 * mib + 500, 3 * mib};
    for (SCA_ULONG l : {16u, 1024u}) {
        SCA_FileSig sig(nullptr, l, 0, 100, 0, 0);
        for (std::size_t size : sizes) {
            const std::string data = SigPattern(size, static_cast<unsigned>(size));
            auto p = WriteFile("f" + std::to_string(size), data);
            for (const KnownDigest& k : kKnown) {
                // Three separate results, so a value left by one call cannot hide a field that the
                // next one fails to set.
                SCA_FileSigResult crc, s, both;
                SCA_ULONG err = 0;
                ASSERT_EQ(sig.CalcCRC(p.c_str(), size, &crc, &err), 1);
                ASSERT_EQ(sig.CalcSignature(k.type, p.c_str(), size, &s, &err), 1);
                ASSERT_EQ(sig.CalcCRCSignature(k.type, p.c_str(), size, &both, &err), 1);
                EXPECT_EQ(both.crc, crc.crc) << "l " << l << " size " << size;
                EXPECT_STREQ(both.sigText, s.sigText) << "l " << l << " size " << size;
                EXPECT_EQ(both.sigLength, k.length);
            }
            SCA_FileSigResult crc;
            SCA_ULONG err = 0;
            ASSERT_EQ(sig.CalcCRC(p.c_str(), size, &crc, &err), 1);
            // Up to 2 * l bytes the two ranges would touch or overlap, so the file counts whole
            // and no byte counts twice. For l = 16, size 32 is taken whole, while size 33 covers 0
            // to 15 and 17 to 32 and skips byte 16.
            const std::string covered = size <= 2 * l ? data : data.substr(0, l) + data.substr(size - l);
            EXPECT_EQ(crc.crc, RefCrc(covered)) << "l " << l << " size " << size;
        }
    }
}

TEST_F(FileSigTest, ZeroLengthSettingTakesTheDefault)
{
    SCA_FileSig sig(nullptr, 0, 0, 100, 0, 0);
    EXPECT_EQ(sig.GetLength(), SCA_FILESIG_DEFAULT_LENGTH);
}

TEST_F(FileSigTest, NonRegularFilesAreRefused)
{
    // The link points at a good regular file, so ELOOP below shows that the link itself is refused
    // and not followed.
    auto target = WriteFile("target", "abc");
    auto link = Path("link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    auto dir = Path("dir");
    fs::create_directories(dir);

    struct Case {
        fs::path path;
        int code;
    };
    // Each kind has its own code, which lets a caller tell a link, a directory, a vanished file
    // and a special file apart.
    const Case cases[] = {{link, ELOOP}, {dir, EISDIR}, {Path("missing"), ENOENT}, {"/dev/null", EINVAL}};
    SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
    for (const Case& c : cases) {
        SCA_FileSigResult r;
        SCA_ULONG err = 0;
        // SCA_FILESIG_ANY_SIZE takes the size comparison out of play, so a refusal can only come
        // from what the path is.
        EXPECT_EQ(sig.CalcCRC(c.path.c_str(), SCA_FILESIG_ANY_SIZE, &r, &err), 0) << c.path;
        EXPECT_EQ(err, static_cast<SCA_ULONG>(c.code)) << c.path;
        EXPECT_EQ(sig.CalcCRCSHA1(c.path.c_str(), SCA_FILESIG_ANY_SIZE, &r, &err), 0) << c.path;
        EXPECT_EQ(err, static_cast<SCA_ULONG>(c.code)) << c.path;
    }
}

TEST_F(FileSigTest, FifoIsRefusedWithoutBlocking)
{
    auto fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, so the calls run on another thread
    // where a hang can be timed. The explicit launch::async matters: a deferred task would not
    // start, and wait_for would not report it ready.
    auto run = std::async(std::launch::async, [&] {
        SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
        SCA_FileSigResult r;
        SCA_ULONG e1 = 0, e2 = 0;
        int a = sig.CalcCRC(fifo.c_str(), SCA_FILESIG_ANY_SIZE, &r, &e1);
        int b = sig.CalcSHA256(fifo.c_str(), SCA_FILESIG_ANY_SIZE, &r, &e2);
        // Each call returns 0 or 1, so the sum is 0 only if both refused.
        return std::make_pair(a + b, e1 == EINVAL && e2 == EINVAL);
    });
    // The future's destructor waits for its task, so returning from here with the reader still
    // blocked would hang the whole test run.
    if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Release the blocked reader before failing.
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails with ENXIO when no reader is there; when it
        // succeeds, it lets the waiting open return.
        if (fd >= 0)
            close(fd);
        FAIL() << "hashing a FIFO blocked";
    }
    auto [ok, codes] = run.get();
    EXPECT_EQ(ok, 0);
    EXPECT_TRUE(codes);
}

TEST_F(FileSigTest, StopEventSetBeforeTheCallAborts)
{
    auto path = WriteFile("f", SigPattern(5000));
    // The second argument starts the event set. It stays set through the three calls below, until
    // Reset().
    SCA_Event stop(1, 1);
    SCA_FileSig sig(&stop, 1024, 0, 100, 0, 0);
    SCA_FileSigResult r;
    SCA_ULONG err = 0;
    EXPECT_EQ(sig.CalcCRC(path.c_str(), 5000, &r, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ECANCELED));
    EXPECT_EQ(sig.CalcSHA512(path.c_str(), 5000, &r, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ECANCELED));
    EXPECT_EQ(sig.CalcCRCMD5(path.c_str(), 5000, &r, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ECANCELED));
    stop.Reset();
    // After the reset the same object hashes normally, so an aborted call leaves nothing behind
    // that spoils the next one.
    EXPECT_EQ(sig.CalcCRCMD5(path.c_str(), 5000, &r, &err), 1);
}

namespace {

// The three vectors grow together, one entry per callback. The other fields arm a side effect:
// stopAfterFirst when it is not null, the resize when resizeTo is zero or more.
struct ProgressLog {
    std::vector<SCA_UINT64> totals, dones, deltas;
    SCA_Event* stopAfterFirst = nullptr;
    std::string resizePath;
    off_t resizeTo = -1;
};

// Runs inside the Calc call, between two blocks, which is what lets a test act at a known point of
// the read without a second thread. Returning 1 lets the hashing go on.
int LogProgress(SCA_UINT64 total, SCA_UINT64 done, SCA_UINT64 delta, void* user)
{
    auto* log = static_cast<ProgressLog*>(user);
    log->totals.push_back(total);
    log->dones.push_back(done);
    log->deltas.push_back(delta);
    if (log->stopAfterFirst)
        log->stopAfterFirst->Set();
    // The entry was pushed above, so a count of 1 means the first block has just been reported.
    // The resize goes through the path while the hashing call has the file open.
    if (log->resizeTo >= 0 && log->dones.size() == 1) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // int.
        EXPECT_EQ(truncate(log->resizePath.c_str(), log->resizeTo), 0);
    }
    return 1;
}

} // namespace

TEST_F(FileSigTest, ProgressReportsEveryBlockOfTheSignatureStage)
{
    // The total of 3145851 is odd, so no even block size divides it and the last block is a short
    // one.
    const std::size_t size = 3 * 1024 * 1024 + 123;
    auto path = WriteFile("big", SigPattern(size));
    SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
    ProgressLog log;
    sig.SetProgressCallback(&LogProgress, &log);

    SCA_FileSigResult r;
    SCA_ULONG err = 0;
    ASSERT_EQ(sig.CalcCRC(path.c_str(), size, &r, &err), 1);
    EXPECT_TRUE(log.deltas.empty()); // the CRC stage reports no progress

    ASSERT_EQ(sig.CalcCRCBlake2B(path.c_str(), size, &r, &err), 1);
    ASSERT_GE(log.deltas.size(), 2u);
    SCA_UINT64 sum = 0;
    // done includes the block being reported, so it must equal the running sum of the deltas, and
    // total must stay the full size from first report to last.
    for (std::size_t i = 0; i < log.deltas.size(); ++i) {
        sum += log.deltas[i];
        EXPECT_EQ(log.totals[i], size);
        EXPECT_EQ(log.dones[i], sum);
    }
    EXPECT_EQ(sum, size);
}

TEST_F(FileSigTest, StopEventBetweenBlocksAborts)
{
    const std::size_t size = 3 * 1024 * 1024;
    auto path = WriteFile("big", SigPattern(size));
    SCA_Event stop(1, 0);
    SCA_FileSig sig(&stop, 1024, 0, 100, 0, 0);
    ProgressLog log;
    log.stopAfterFirst = &stop;
    sig.SetProgressCallback(&LogProgress, &log);
    SCA_FileSigResult r;
    SCA_ULONG err = 0;
    EXPECT_EQ(sig.CalcSHA256(path.c_str(), size, &r, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ECANCELED));
    // The callback set the event during the first report, and the check before the next block saw
    // it, so no second report came.
    EXPECT_EQ(log.deltas.size(), 1u);
    // An aborted call must not leave part of a digest that could be taken for a real one.
    EXPECT_EQ(r.sigLength, 0u);
}

TEST_F(FileSigTest, BlockDelayPausesBeforeEveryReadAndChangesNoResult)
{
    const std::size_t size = 3 * 1024 * 1024 + 123;
    auto path = WriteFile("big", SigPattern(size));
    SCA_Event stop(1, 0);
    SCA_FileSigResult plainSig, plainCrc, r;
    SCA_ULONG err = 0;

    // The reference run has no delay set, hence no pauses at all; it supplies the values the
    // slowed run must reproduce.
    SCA_FileSig full(&stop, 1024, 0, 100, 0, 0);
    ASSERT_EQ(full.CalcCRCSHA256(path.c_str(), size, &plainSig, &err), 1);
    ASSERT_EQ(full.CalcCRC(path.c_str(), size, &plainCrc, &err), 1);
    EXPECT_EQ(full.GetBlockPauses(), 0u);

    SCA_FileSig slow(&stop, 1024, 0, 100, 0, 0);
    // The delay is in milliseconds, so this adds only a few to the test.
    slow.SetBlockDelay(1);
    ProgressLog log;
    slow.SetProgressCallback(&LogProgress, &log);
    ASSERT_EQ(slow.CalcCRCSHA256(path.c_str(), size, &r, &err), 1);
    // One pause before each block that came back with data, and at most one
    // more before the read that found the end.
    ASSERT_GE(log.deltas.size(), 2u);
    EXPECT_GE(slow.GetBlockPauses(), log.deltas.size());
    EXPECT_LE(slow.GetBlockPauses(), log.deltas.size() + 1);
    EXPECT_STREQ(r.sigText, plainSig.sigText);
    EXPECT_EQ(r.crc, plainSig.crc);
    // The pause count runs on across calls, so the CRC stage is measured from this value and not
    // from zero.
    const SCA_ULONG afterSignature = slow.GetBlockPauses();
    ASSERT_EQ(slow.CalcCRC(path.c_str(), size, &r, &err), 1);
    EXPECT_GE(slow.GetBlockPauses(), afterSignature + 2); // the first and the last l bytes
    EXPECT_EQ(r.crc, plainCrc.crc);
}

TEST_F(FileSigTest, StopEndsABlockPauseAtOnce)
{
    const std::size_t size = 2 * 1024 * 1024;
    auto path = WriteFile("big", SigPattern(size));
    // The signature and the CRC stage are both tried, since each must be able to end its pause
    // early.
    for (bool crcStage : {false, true}) {
        SCA_Event stop(1, 0);
        SCA_FileSig sig(&stop, 1024, 0, 100, 0, 0);
        sig.SetBlockDelay(3600 * 1000); // an hour: only the stop can end it
        auto run = std::async(std::launch::async, [&] {
            SCA_FileSigResult r;
            SCA_ULONG err = 0;
            int ok =
                crcStage ? sig.CalcCRC(path.c_str(), size, &r, &err) : sig.CalcSHA256(path.c_str(), size, &r, &err);
            return std::make_pair(ok, err);
        });
        // This relies on a pause being counted as it begins and on the count being readable from
        // another thread. Were it counted at the end, the loop would spin for the full hour.
        while (sig.GetBlockPauses() == 0)
            std::this_thread::yield();
        // The event stays set, so the stop is not lost if it comes after the pause was counted but
        // before the worker really waits.
        stop.Set();
        auto [ok, err] = run.get();
        EXPECT_EQ(ok, 0) << crcStage;
        EXPECT_EQ(err, static_cast<SCA_ULONG>(ECANCELED)) << crcStage;
        // Still one: the worker gave up on the stop and did not go on to another read and pause.
        EXPECT_EQ(sig.GetBlockPauses(), 1u) << crcStage;
    }
}

TEST_F(FileSigTest, FileOfAnotherSizeOrChangingWhileReadIsRefused)
{
    const std::size_t size = 3 * 1024 * 1024;
    auto path = WriteFile("big", SigPattern(size));
    SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
    SCA_FileSigResult r;
    SCA_ULONG err = 0;
    // The size passed in is what the caller last knew of the file; a difference of one byte either
    // way means the file has changed, and the answer is EBUSY.
    EXPECT_EQ(sig.CalcCRC(path.c_str(), size + 1, &r, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EBUSY));
    EXPECT_EQ(sig.CalcSHA1(path.c_str(), size - 1, &r, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EBUSY));

    // One case shrinks the file to 1.5 MiB, the other grows it by 4096 bytes. Both happen after
    // the first block, when the size has already matched at the start.
    for (off_t newSize : {static_cast<off_t>(size / 2), static_cast<off_t>(size + 4096)}) {
        // Restores the original size, which the previous round's callback changed.
        WriteFile("big", SigPattern(size));
        ProgressLog log;
        log.resizePath = path.string();
        log.resizeTo = newSize;
        // The log lives for one round only, so each round registers its own before hashing.
        sig.SetProgressCallback(&LogProgress, &log);
        EXPECT_EQ(sig.CalcCRCSHA256(path.c_str(), size, &r, &err), 0) << newSize;
        EXPECT_EQ(err, static_cast<SCA_ULONG>(EBUSY)) << newSize;
    }
}

TEST_F(FileSigTest, HardLinkCountIsReported)
{
    auto path = WriteFile("a", "content");
    // The second name raises the link count to 2, which both the CRC stage and the one-pass form
    // must report.
    ASSERT_EQ(link(path.c_str(), Path("b").c_str()), 0);
    SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
    SCA_FileSigResult r;
    SCA_ULONG err = 0;
    ASSERT_EQ(sig.CalcCRC(path.c_str(), 7, &r, &err), 1);
    EXPECT_EQ(r.hardLinks, 2u);
    ASSERT_EQ(sig.CalcCRCSHA256(path.c_str(), 7, &r, &err), 1);
    EXPECT_EQ(r.hardLinks, 2u);
}

TEST_F(FileSigTest, ShowErrorsReportsFailures)
{
    ReportCatcher reports;
    auto missing = Path("missing");
    SCA_FileSigResult r;
    SCA_ULONG err = 0;
    // Differs from the loud object only in the fifth argument; the error code comes back in err
    // either way, but nothing is reported.
    SCA_FileSig quiet(nullptr, 1024, 0, 100, 0, 0);
    EXPECT_EQ(quiet.CalcSHA256(missing.c_str(), 1, &r, &err), 0);
    EXPECT_TRUE(reports.Entries().empty());

    SCA_FileSig loud(nullptr, 1024, 0, 100, 1, 0);
    EXPECT_EQ(loud.GetShowErrors(), 1);
    EXPECT_EQ(loud.CalcSHA256(missing.c_str(), 1, &r, &err), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "SCA_FileSig::"));
    EXPECT_TRUE(reports.HasText(missing.string()));
}

// Objects on several threads at once give the results of one thread alone.
TEST_F(FileSigTest, ParallelWorkersAgreeWithSequentialResults)
{
    std::vector<fs::path> files;
    // Sizes and seeds both differ from file to file, so a result stored under the wrong index
    // would show.
    for (int i = 0; i < 8; ++i)
        files.push_back(WriteFile("p" + std::to_string(i), SigPattern(1024 * 1024 + 1000 * i, i + 7)));
    std::vector<std::string> expected;
    {
        SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
        for (const auto& f : files) {
            SCA_FileSigResult r;
            SCA_ULONG err = 0;
            EXPECT_EQ(sig.CalcCRCSHA512(f.c_str(), SCA_FILESIG_ANY_SIZE, &r, &err), 1);
            expected.push_back(std::to_string(r.crc) + r.sigText);
        }
    }
    // Sized in advance, so each thread assigns to elements of its own and no lock is needed;
    // growing the vector from the threads would be a race.
    std::vector<std::string> got(files.size());
    std::vector<std::thread> threads;
    // Thread t takes files t and t + 4, for example 1 and 5. t is captured by value because the
    // loop changes it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = t; i < files.size(); i += 4) {
                    SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
                    SCA_FileSigResult r;
                    SCA_ULONG err = 0;
                    // A file that fails in every round leaves its element empty, which the
                    // comparison at the end then reports.
                    if (sig.CalcCRCSHA512(files[i].c_str(), SCA_FILESIG_ANY_SIZE, &r, &err))
                        got[i] = std::to_string(r.crc) + r.sigText;
                }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(got, expected);
}

#include "SCA_FileTask.h"

TEST_F(FileSigTest, TaskFormsFillTheTaskRecord)
{
    const std::string data = SigPattern(5000);
    auto path = WriteFile("task", data);
    ASSERT_EQ(link(path.c_str(), Path("task2").c_str()), 0);
    SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
    SCA_FileSigResult ref;
    SCA_ULONG err = 0;
    // The reference comes from the path form; the task forms below must agree with it on CRC and
    // MD5.
    ASSERT_EQ(sig.CalcCRCSignature(SCA_SIGNATURE_MD5, path.c_str(), data.size(), &ref, &err), 1);

    SCA_FileTask task(1);
    task.SetFullName(path.c_str());
    // For a task the expected size travels in the record, and a mismatch gives EBUSY just as in
    // the path form.
    task.SetSize(data.size());
    ASSERT_EQ(sig.CalcCRC(&task, &err), 1);
    EXPECT_EQ(task.GetCrc(), ref.crc);
    EXPECT_EQ(task.GetHardLinks(), 2u);
    // The CRC step fills in the CRC, link count and file identity but leaves the signature empty.
    EXPECT_EQ(task.GetSigLength(), 0u);
    struct stat st;
    // Looks at the file through its other name; both names share one device and inode, so the task
    // must hold the same pair.
    ASSERT_EQ(stat(Path("task2").c_str(), &st), 0);
    EXPECT_EQ(task.GetFileDevice(), static_cast<SCA_UINT64>(st.st_dev));
    EXPECT_EQ(task.GetFileInode(), static_cast<SCA_UINT64>(st.st_ino)) << "the identity of the file read";

    task.SetCrc(77); // a signature step keeps the CRC it was given
    ASSERT_EQ(sig.CalcMD5(&task, &err), 1);
    EXPECT_EQ(task.GetCrc(), 77u);
    ASSERT_EQ(task.GetSigLength(), 16u);
    EXPECT_EQ(std::memcmp(task.GetSignature(), ref.signature, 16), 0);

    SCA_FileTask both(1);
    both.SetFullName(path.c_str());
    both.SetSize(data.size());
    ASSERT_EQ(sig.CalcCRCSHA512(&both, &err), 1);
    EXPECT_EQ(both.GetCrc(), ref.crc);
    EXPECT_EQ(both.GetSigLength(), 64u);

    // A failed step leaves the record as it was.
    both.SetSize(data.size() + 1);
    // The refused SHA-256 would have been 32 bytes long, so a length still at 64 shows the earlier
    // SHA-512 was not touched.
    EXPECT_EQ(sig.CalcCRCSHA256(&both, &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(EBUSY));
    EXPECT_EQ(both.GetCrc(), ref.crc);
    EXPECT_EQ(both.GetSigLength(), 64u);
}

TEST_F(FileSigTest, TaskFormsRefuseWhatIsNoLongerARegularFile)
{
    // A task names what a scan saw as a regular file; if the name has become
    // something else since, the open descriptor tells, and a FIFO in its place
    // never blocks the worker.
    auto dir = Path("now-a-dir");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    auto link = Path("now-a-link");
    // The target has exactly the 3000 bytes the tasks expect, so the size check cannot be what
    // refuses the link.
    ASSERT_EQ(symlink(WriteFile("target", SigPattern(3000)).c_str(), link.c_str()), 0);
    auto fifo = Path("now-a-fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int code;
    };
    const Case cases[] = {{dir, EISDIR}, {link, ELOOP}, {fifo, EINVAL}, {Path("gone"), ENOENT}};
    auto run = std::async(std::launch::async, [&] {
        SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
        std::vector<std::string> wrong;
        // As a worker opens them, relative to their held directory, too.
        for (bool held : {false, true}) {
            // The optional lets the same loop body run first without a DirHold and then with one,
            // which ends with its round.
            std::optional<SCA_FileSig::DirHold> hold;
            if (held)
                hold.emplace();
            for (const Case& c : cases) {
                SCA_FileTask task(1);
                task.SetFullName(c.path.c_str());
                task.SetSize(3000);
                SCA_ULONG e1 = 0, e2 = 0, e3 = 0;
                // Any success, a wrong or differing code, or a signature left in the task marks
                // the case. The || stops at the first success, so the later calls are then
                // skipped.
                if (sig.CalcCRC(&task, &e1) || sig.CalcSHA256(&task, &e2) || sig.CalcCRCMD5(&task, &e3) ||
                    e1 != static_cast<SCA_ULONG>(c.code) || e2 != e1 || e3 != e1 || task.GetSigLength() != 0)
                    wrong.push_back(c.path + (held ? " (held)" : ""));
            }
        }
        return wrong;
    });
    // As in FifoIsRefusedWithoutBlocking, the blocked reader must be let go before the future is
    // destroyed.
    if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        FAIL() << "hashing a FIFO through a task blocked";
    }
    // Comparing with an empty list makes a failure print the offending paths.
    EXPECT_EQ(run.get(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Reads from a cold disk. A file whose pages left the page cache is read by
// the CRC stage without read-ahead, so the results must equal those of the
// cached file around every page boundary, and the disk must deliver little
// more than the pages of the bytes asked for.

namespace {

// Writes the file's pages back and drops them from the page cache.
bool Evict(const fs::path& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Dirty pages are not dropped by POSIX_FADV_DONTNEED, so they are written back first. A length
    // of 0 means up to the end of the file, and posix_fadvise returns its error directly, not
    // through errno.
    bool ok = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    return ok;
}

// Runs f on a thread of its own: the reading state a thread keeps (such as
// having just read cached files) starts afresh, as on a new worker.
template <typename F>
void OnFreshThread(F f)
{
    std::thread t(f);
    // Joining here means f may safely capture the caller's locals by reference.
    t.join();
}

struct ColdCase {
    std::size_t size;
    SCA_ULONG length;
};

void PrintTo(const ColdCase& c, std::ostream* os)
{
    *os << c.size << " bytes, l " << c.length;
}

// Each case gives one file size and one l; the test body runs it both cold and cached.
class FileSigColdCrc : public Sandbox, public testing::WithParamInterface<ColdCase> {};

} // namespace

TEST_P(FileSigColdCrc, EqualsTheCrcOfTheCachedFile)
{
    const ColdCase& c = GetParam();
    const std::string data = SigPattern(c.size, static_cast<unsigned>(c.size));
    auto path = WriteFile("cold", data);
    // The tail start is what the sizes vary. With l = 1024, size 5120 puts it at 4096, exactly on
    // a page; 5119 puts it at 4095 and 5121 at 4097.
    const std::string covered =
        c.size <= 2 * c.length ? data : data.substr(0, c.length) + data.substr(c.size - c.length);
    SCA_FileSig sig(nullptr, c.length, 0, 100, 0, 0);
    std::string signatures[2];
    // The lambda returns nothing, so ASSERT may be used in it; a failed one leaves only the
    // lambda.
    OnFreshThread([&] {
        // Cold comes first. Every read brings pages back into the cache, so the cold round evicts
        // again before each call, and the cached round lives off what the earlier reads left.
        for (bool cold : {true, false}) {
            if (cold) {
                ASSERT_TRUE(Evict(path));
            }
            SCA_FileSigResult r;
            SCA_ULONG err = 0;
            ASSERT_EQ(sig.CalcCRC(path.c_str(), c.size, &r, &err), 1) << std::strerror(static_cast<int>(err));
            EXPECT_EQ(r.crc, RefCrc(covered)) << (cold ? "cold" : "cached");
            // The one-pass signature reads a small file whole in one read.
            if (cold) {
                ASSERT_TRUE(Evict(path));
            }
            SCA_FileSigResult both;
            ASSERT_EQ(sig.CalcCRCSHA256(path.c_str(), c.size, &both, &err), 1) << std::strerror(static_cast<int>(err));
            EXPECT_EQ(both.crc, r.crc) << (cold ? "cold" : "cached");
            signatures[cold ? 0 : 1] = both.sigText;
            // One byte more or less than the size it has is still a changed file.
            if (cold) {
                ASSERT_TRUE(Evict(path));
            }
            EXPECT_EQ(sig.CalcCRC(path.c_str(), c.size + 1, &r, &err), 0);
            EXPECT_EQ(err, static_cast<SCA_ULONG>(EBUSY));
            if (cold) {
                ASSERT_TRUE(Evict(path));
            }
            EXPECT_EQ(sig.CalcSHA256(path.c_str(), c.size - 1, &r, &err), 0);
            EXPECT_EQ(err, static_cast<SCA_ULONG>(EBUSY));
        }
    });
    EXPECT_EQ(signatures[0], signatures[1]);
}

// Tail ranges that start and end on, just before and just after the 512-byte
// blocks of a direct read and the 4 KiB pages, and lengths that are not
// whole blocks.
INSTANTIATE_TEST_SUITE_P(BlockEdges, FileSigColdCrc,
                         testing::Values(ColdCase{1, 1024}, ColdCase{511, 1024}, ColdCase{512, 1024},
                                         ColdCase{2048, 1024}, ColdCase{2049, 1024}, ColdCase{4096, 1024},
                                         ColdCase{4097, 1024}, ColdCase{5119, 1024}, ColdCase{5120, 1024},
                                         ColdCase{5121, 1024}, ColdCase{8192, 1024}, ColdCase{8193, 1024},
                                         ColdCase{65536, 1000}, ColdCase{65537, 100}, ColdCase{1 << 20, 4096},
                                         ColdCase{(1 << 20) + 511, 3000}, ColdCase{3 << 20, 600000},
                                         ColdCase{4 << 20, 3 << 19}),
                         [](const testing::TestParamInfo<ColdCase>& i) {
                             // Size and l together name the case, so no pair may be listed twice.
                             return "Size" + std::to_string(i.param.size) + "_L" + std::to_string(i.param.length);
                         });

// A cold file's CRC costs the disk no read-ahead: the pages of the two
// ranges, not the tens of kilobytes a plain first read of a file brings in;
// and those pages stay in the page cache.
TEST_F(FileSigTest, CrcOfAColdFileReadsLittleMoreThanItsTwoRanges)
{
    // At 4 MiB the head lies in the first 4 KiB page and the tail, from offset 4193280, in the
    // last one, so the CRC needs two pages far apart.
    const std::size_t size = 4 << 20;
    // A separate file for the plain read, so that measuring read-ahead does not warm the file
    // under test.
    auto control = WriteFile("control", SigPattern(size, 3));
    auto path = WriteFile("cold", SigPattern(size, 4));
    ASSERT_TRUE(Evict(control));
    ASSERT_TRUE(Evict(path));

    // The same first read done plainly shows what read-ahead brings, and that
    // this file system counts what the device delivered at all.
    long long before = ThreadDeviceReadBytes();
    {
        int fd = open(control.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        char buf[1024];
        ASSERT_EQ(pread(fd, buf, sizeof(buf), 0), static_cast<ssize_t>(sizeof(buf)));
        close(fd);
    }
    long long plain = ThreadDeviceReadBytes() - before;
    // A negative count means there is no counter to read, and no growth means the evicted page did
    // not show up as a device read; the limits below would prove nothing in either case.
    if (before < 0 || plain <= 0)
        GTEST_SKIP() << "this file system does not count the bytes its device delivers";

    SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
    SCA_FileSigResult r;
    SCA_ULONG err = 0;
    // Stays at -1 if the CRC call fails, which the ASSERT_GE below tells apart from a read that
    // cost nothing.
    long long read = -1;
    OnFreshThread([&] {
        // Both samples are taken on the thread that does the reading, around the call alone.
        long long start = ThreadDeviceReadBytes();
        if (sig.CalcCRC(path.c_str(), size, &r, &err))
            read = ThreadDeviceReadBytes() - start;
    });
    ASSERT_GE(read, 0) << std::strerror(static_cast<int>(err));
    // The two pages that hold the ranges, no more.
    EXPECT_LE(read, 2 * 4096) << "plain first read: " << plain;
    EXPECT_GT(plain, read);

    // What it read stays cached: the next search's CRC of the file (on a
    // new thread, which knows nothing of it) costs the disk nothing.
    long long again = -1;
    SCA_FileSigResult next;
    OnFreshThread([&] {
        long long start = ThreadDeviceReadBytes();
        if (sig.CalcCRC(path.c_str(), size, &next, &err))
            again = ThreadDeviceReadBytes() - start;
    });
    // Also catches a failed second call, which would leave -1 here.
    EXPECT_EQ(again, 0);
    EXPECT_EQ(next.crc, r.crc);

    // Cached whole, it costs the disk nothing either.
    std::string all(size, '\0');
    {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Reading the whole file brings in the pages between the two ranges too, so the next call
        // meets a fully cached file.
        ASSERT_EQ(pread(fd, all.data(), size, 0), static_cast<ssize_t>(size));
        close(fd);
    }
    before = ThreadDeviceReadBytes();
    SCA_FileSigResult warm;
    ASSERT_EQ(sig.CalcCRC(path.c_str(), size, &warm, &err), 1);
    EXPECT_EQ(ThreadDeviceReadBytes() - before, 0);
    EXPECT_EQ(warm.crc, r.crc);
}

namespace {

// Descriptors the process has open.
std::size_t OpenDescriptors()
{
    std::size_t n = 0;
    // Listing the directory opens a descriptor that is itself counted. Each call includes the same
    // extra one, so counts can be compared with each other.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
        (void)entry, ++n;
    return n;
}

} // namespace

// Under a DirHold the task forms open files relative to directories they keep
// open: across more directories than are held at once, with files of other
// directories in between, each file is the one its name gives, and every
// directory is let go again when the hold is released or ends.
TEST_F(FileSigTest, HeldDirectoriesReadTheNamedFilesAndAreLetGo)
{
    struct Named {
        std::string path;
        std::string data;
    };
    std::vector<Named> files;
    for (int d = 0; d < 7; ++d) {
        const std::string dir = "dir" + std::to_string(d);
        ASSERT_EQ(mkdir(Path(dir).c_str(), 0700), 0);
        for (int f = 0; f < 3; ++f) {
            const std::string name = dir + "/f" + std::to_string(f);
            // Every size is above 2 * 1024, so head plus tail is the right CRC input throughout.
            // Size and seed differ per file, so opening the wrong one shows up as EBUSY or a wrong
            // CRC.
            const std::string data = SigPattern(3000 + 10 * d + f, static_cast<unsigned>(10 * d + f));
            files.push_back({WriteFile(name, data).string(), data});
        }
    }
    // Runs of one directory, broken by files of others; then all again.
    std::vector<std::size_t> order;
    // The 21 files are taken in order, with a detour after the second file of each directory. For
    // i = 1, 4, 7 and so on, (i * 7) % 21 is 7, so the detour goes to dir2/f1, leaving the current
    // directory and coming back to it.
    for (std::size_t i = 0; i < files.size(); ++i) {
        order.push_back(i);
        if (i % 3 == 1)
            order.push_back((i * 7) % files.size());
    }
    order.insert(order.end(), order.begin(), order.end());

    // The baseline is taken before any hold exists; the count covers the whole process, so nothing
    // else may open files meanwhile.
    const std::size_t idle = OpenDescriptors();
    std::vector<std::string> wrong;
    OnFreshThread([&] {
        SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
        {
            SCA_FileSig::DirHold hold;
            // The second pass shows that Release() only closes the directories: the hold stays in
            // force and opens them again when needed.
            for (int pass = 0; pass < 2; ++pass) {
                for (std::size_t i : order) {
                    SCA_FileTask task(1);
                    task.SetFullName(files[i].path.c_str());
                    task.SetSize(files[i].data.size());
                    SCA_ULONG err = 0;
                    const std::string& d = files[i].data;
                    if (!sig.CalcCRC(&task, &err) ||
                        task.GetCrc() != RefCrc(d.substr(0, 1024) + d.substr(d.size() - 1024)))
                        wrong.push_back(files[i].path);
                }
                if (OpenDescriptors() <= idle)
                    wrong.push_back("no directory held");
                // A worker going idle lets its directories go.
                SCA_FileSig::DirHold::Release();
                if (OpenDescriptors() != idle)
                    wrong.push_back("directories held after Release");
            }
            // Reads once more so that a directory can be open again when the hold ends; otherwise
            // the last check would only repeat the one after Release().
            SCA_FileTask task(1);
            task.SetFullName(files[0].path.c_str());
            task.SetSize(files[0].data.size());
            SCA_ULONG err = 0;
            if (!sig.CalcCRC(&task, &err))
                wrong.push_back("read after Release");
        }
        // The inner scope has closed, so the count must be back at the baseline without a call to
        // Release().
        if (OpenDescriptors() != idle)
            wrong.push_back("directories held after the hold ended");
    });
    EXPECT_EQ(wrong, std::vector<std::string>{});
}
