#include "SCA_FileSig.h"

#include "SCA_Crc32.h"
#include "SCA_FileInformation.h"
#include "SCA_IoRing.h"
#include "SCA_Report.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace SCA_FileSigDetail {

class FileHandle {
public:
    ~FileHandle()
    {
        if (fd >= 0)
            close(fd);
    }
    int fd = -1;
};

// How much of a file the page cache holds (see CacheState).
enum class Cached : int { All, None, Part, Unknown };

} // namespace SCA_FileSigDetail

using SCA_FileSigDetail::Cached;
using SCA_FileSigDetail::FileHandle;

namespace {

// Large sequential reads keep the disk streaming; one buffer per thread,
// allocated on the thread's first file. 256 KiB reads stream as well as
// larger ones (read-ahead runs beside them) and keep the block in the
// processor's cache for the digest; a 1 MiB buffer per hashing worker was
// the largest single heap item of a search after its records.
constexpr std::size_t kBlockSize = 256 * 1024;
// Files from this size on that were not cached before are dropped from the
// page cache after their signature.
constexpr SCA_UINT64 kDropThreshold = 32 * 1024 * 1024;

struct Digest {
    SCA_ULONG type;
    const char* name;
    SCA_ULONG length;
};

constexpr Digest kDigests[] = {
    {SCA_SIGNATURE_SHA256, "SHA2-256", 32},
    {SCA_SIGNATURE_SHA1, "SHA1", 20},
    {SCA_SIGNATURE_MD5, "MD5", 16},
    {SCA_SIGNATURE_BLAKE2S, "BLAKE2S-256", 32},
    {SCA_SIGNATURE_BLAKE2B, "BLAKE2B-512", 64},
    {SCA_SIGNATURE_SHA512, "SHA2-512", 64},
};

const Digest* FindDigest(SCA_ULONG type)
{
    for (const Digest& d : kDigests)
        if (d.type == type)
            return &d;
    return nullptr;
}

// The digest implementations, fetched once for the process: an implicit fetch
// per file would look the algorithm up in the provider tables every time.
class DigestTable {
public:
    DigestTable()
    {
        for (std::size_t i = 0; i < std::size(kDigests); ++i)
            m_md[i] = EVP_MD_fetch(nullptr, kDigests[i].name, nullptr);
    }
    ~DigestTable()
    {
        for (EVP_MD* md : m_md)
            EVP_MD_free(md);
    }
    const EVP_MD* Get(const Digest* d) const { return m_md[d - kDigests]; }

private:
    EVP_MD* m_md[std::size(kDigests)] = {};
};

const DigestTable& Digests()
{
    static const DigestTable table;
    return table;
}

// The buffer is page-aligned, and pages are what buffered reads fetch.
constexpr std::size_t kBufferAlign = 4096;
// The most one read of a range asks for at once.
constexpr std::size_t kReadSpan = kBlockSize - 2 * kBufferAlign;
// After a file found whole in the page cache, the next ones a thread reads
// are taken for cached too without asking, up to this many files in all: the
// files of one search are mostly all cached or all not, and asking costs a
// system call per file. A file taken for cached wrongly costs its read-ahead.
constexpr unsigned kCacheCheckEvery = 8;
// Files below this size are read whole in one call by the CRC stage: the
// first and last "l" bytes of a file of at most two pages lie in pages that
// both reads together fetch anyway (l up to a page).
constexpr SCA_UINT64 kOneReadSize = 2 * kBufferAlign + 1;
// Directories a thread holds open for the task forms (see DirHold).
// Four keep a run's directory held while files of other directories (the
// first file of a size group, found long before) come between its files.
constexpr std::size_t kHeldDirs = 4;

struct FreeBuffer {
    void operator()(unsigned char* p) const { std::free(p); }
};

struct ThreadState {
    std::unique_ptr<unsigned char[], FreeBuffer> buffer;
    EVP_MD_CTX* ctx = nullptr;
    // Files still to be taken for cached without asking: a search over a
    // cached tree asks the cache about one file in kCacheCheckEvery.
    unsigned cachedRun = 0;
    // The directories of the last files the task forms opened, held open
    // while a SCA_FileSig::DirHold lives on the thread, the most recent
    // first (fd -1: an empty slot).
    struct HeldDir {
        int fd = -1;
        std::string path;
    };
    HeldDir dirs[kHeldDirs];
    unsigned dirHolds = 0;
    // The directory of the last file whose directory was not held: a
    // directory is opened and held at its second file in a row of misses
    // (see HeldDirectory).
    std::string lastMissed;
    // The thread's io_uring ring, set up on its first batch of CRCs; null
    // when the kernel lacks or refuses io_uring (asked once per thread).
    std::unique_ptr<SCA_IoRing> ring;
    bool ringAsked = false;
    void ReleaseDir()
    {
        for (HeldDir& d : dirs) {
            if (d.fd >= 0)
                close(d.fd);
            d.fd = -1;
            d.path.clear();
        }
        lastMissed.clear();
    }
    ~ThreadState()
    {
        ReleaseDir();
        EVP_MD_CTX_free(ctx);
    }
};

ThreadState& State()
{
    thread_local ThreadState state;
    return state;
}

unsigned char* Buffer()
{
    ThreadState& s = State();
    if (!s.buffer)
        s.buffer.reset(static_cast<unsigned char*>(std::aligned_alloc(kBufferAlign, kBlockSize)));
    return s.buffer.get();
}

// Where a DirHold lives on the thread: the directory of path, held open
// when it is one of those held or was the directory of the last file missed
// too (then opened now), and the name in it. Left as they are (the whole
// path from the working directory) otherwise, and where the directory cannot
// be opened, so that the open of the file reports why.
// A directory is held from its second file on: most files whose directory is
// not held are the lone first file of a size or CRC group met long before,
// whose directory comes back rarely; opening it would walk its path as the
// file's own open does, and cost a call, a descriptor and the eviction of a
// directory a run still uses.
void HeldDirectory(const char* path, int* dirFd, const char** name)
{
    ThreadState& ts = State();
    if (ts.dirHolds == 0)
        return;
    const char* slash = std::strrchr(path, '/');
    if (!slash || slash[1] == 0)
        return;
    const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    std::size_t i = 0;
    while (i < kHeldDirs && !(ts.dirs[i].fd >= 0 && ts.dirs[i].path.size() == length &&
                              std::memcmp(ts.dirs[i].path.data(), path, length) == 0))
        ++i;
    if (i == kHeldDirs) {
        if (ts.lastMissed.size() != length || std::memcmp(ts.lastMissed.data(), path, length) != 0) {
            try {
                ts.lastMissed.assign(path, length);
            } catch (const std::bad_alloc&) {
                ts.lastMissed.clear();
            }
            return;
        }
        ts.lastMissed.clear();
        // The least recent one makes room.
        i = kHeldDirs - 1;
        ThreadState::HeldDir& d = ts.dirs[i];
        if (d.fd >= 0)
            close(d.fd);
        d.fd = -1;
        try {
            d.path.assign(path, length);
        } catch (const std::bad_alloc&) {
            d.path.clear();
            return;
        }
        // Only a handle on the directory: the file's own open still needs
        // search permission on it, as the walk of the whole path does.
        d.fd = open(d.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (d.fd < 0) {
            d.path.clear();
            return;
        }
    }
    std::rotate(ts.dirs, ts.dirs + i, ts.dirs + i + 1);
    *dirFd = ts.dirs[0].fd;
    *name = slash + 1;
}

// Opens a regular file for reading without following a symbolic link and
// without opening anything else: the type is checked before the open, so a
// device is never opened, and again on the open descriptor, so a name swapped
// in between is caught (O_NONBLOCK keeps a FIFO from blocking that open).
// listed: the caller's scan has just seen a regular file under this name, so
// the look before the open is left out (it walks the whole path once more for
// every file); the checks on the descriptor still refuse anything else.
// Returns 0 or an errno value.
int OpenRegular(const char* path, bool listed, FileHandle* file, struct stat* st)
{
    if (!listed) {
        struct stat pre;
        if (lstat(path, &pre) != 0)
            return errno;
        if (S_ISLNK(pre.st_mode))
            return ELOOP;
        if (S_ISDIR(pre.st_mode))
            return EISDIR;
        if (!S_ISREG(pre.st_mode))
            return EINVAL;
    }

    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // Reading for a signature must not change what a later scan reports.
    int used = flags | O_NOATIME;
    int dirFd = AT_FDCWD;
    const char* name = path;
    if (listed)
        HeldDirectory(path, &dirFd, &name);
    int fd = openat(dirFd, name, used);
    if (fd < 0 && errno == EPERM) {
        used = flags;
        fd = openat(dirFd, name, used);
    }
    if (fd < 0)
        return errno;
    file->fd = fd;
    if (fstat(fd, st) != 0)
        return errno;
    if (S_ISDIR(st->st_mode))
        return EISDIR;
    if (!S_ISREG(st->st_mode))
        return EINVAL;
    return 0;
}

// Reads up to len bytes at offset; returns the count, or -1 with errno set.
// A read that comes back short at end, the size the file had when it was
// opened, is taken for the end of the file without another read to confirm
// it (a file that grows after that is as if it grew after the read).
ssize_t ReadAt(int fd, unsigned char* buf, std::size_t len, SCA_UINT64 offset, SCA_UINT64 end)
{
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = pread(fd, buf + done, len - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
        if (offset + done == end)
            break;
    }
    return static_cast<ssize_t>(done);
}

// How much of a file the page cache holds is asked of cachestat(2) (Linux
// 6.5), which reads nothing. Unknown where the kernel lacks the call or
// refuses it for this file (it wants the file's owner or write access).

#if defined(SYS_cachestat)
constexpr long kCachestat = SYS_cachestat;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__riscv) || defined(__powerpc64__) ||                     \
    defined(__s390x__) || defined(__i386__) || defined(__arm__)
// One number on every architecture with the common system-call table.
constexpr long kCachestat = 451;
#else
constexpr long kCachestat = -1;
#endif

std::atomic<bool> g_noCachestat{false};

Cached CacheState(int fd, SCA_UINT64 offset, SCA_UINT64 length)
{
    if (kCachestat < 0 || length == 0 || g_noCachestat.load(std::memory_order_relaxed))
        return Cached::Unknown;
    struct {
        std::uint64_t off, len;
    } range{offset, length};
    struct {
        std::uint64_t nrCache, nrDirty, nrWriteback, nrEvicted, nrRecentlyEvicted;
    } stat{};
    if (syscall(kCachestat, fd, &range, &stat, 0) != 0) {
        if (errno == ENOSYS)
            g_noCachestat.store(true, std::memory_order_relaxed);
        return Cached::Unknown;
    }
    static const SCA_UINT64 page = static_cast<SCA_UINT64>(sysconf(_SC_PAGESIZE));
    const SCA_UINT64 pages = (offset + length + page - 1) / page - offset / page;
    if (stat.nrCache >= pages)
        return Cached::All;
    return stat.nrCache == 0 ? Cached::None : Cached::Part;
}

// Reads parts of one open file (the first and last "l" bytes of the CRC
// stage) or a small file whole, so that the disk delivers little more than
// the pages that hold those bytes, through the page cache so that the next
// search finds them there. Read-ahead costs from a cold disk, so a file the
// page cache does not hold whole is read with read-ahead switched off, and a
// cached one as it is. After a cached file, a thread takes the next few for
// cached without asking.
class PartialReader {
public:
    // known: what the caller already learnt of the file's pages
    // (Unknown: ask).
    PartialReader(const FileHandle& file, const struct stat& st, unsigned char* buffer, Cached known = Cached::Unknown)
        : m_fd(file.fd), m_buffer(buffer), m_size(static_cast<SCA_UINT64>(st.st_size))
    {
        ThreadState& ts = State();
        Cached cached = known;
        if (cached == Cached::Unknown) {
            if (ts.cachedRun > 0) {
                --ts.cachedRun;
                return;
            }
            cached = CacheState(m_fd, 0, m_size);
        }
        if (cached == Cached::All) {
            ts.cachedRun = kCacheCheckEvery - 1;
            return;
        }
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_RANDOM);
    }

    // Reads up to len bytes at offset into the buffer; returns the count
    // (short only at the end of the file) with *data pointing at the first
    // byte, or -1 with errno set.
    ssize_t Read(SCA_UINT64 offset, std::size_t len, const unsigned char** data)
    {
        *data = m_buffer;
        return ReadAt(m_fd, m_buffer, len, offset, m_size);
    }

private:
    int m_fd;
    unsigned char* m_buffer;
    SCA_UINT64 m_size;
};

void ClearResult(SCA_FileSigResult* r)
{
    if (r)
        std::memset(r, 0, sizeof(*r));
}

int CrcDone(const struct stat& st, uLong crc, SCA_FileSigResult* result, SCA_ULONG* error)
{
    ClearResult(result);
    result->size = static_cast<SCA_UINT64>(st.st_size);
    result->hardLinks = static_cast<SCA_ULONG>(st.st_nlink);
    result->device = static_cast<SCA_UINT64>(st.st_dev);
    result->inode = static_cast<SCA_UINT64>(st.st_ino);
    result->changeTimeNs = SCA_ChangeTimeNs(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    result->crcValid = 1;
    result->crc = static_cast<SCA_ULONG>(crc);
    if (error)
        *error = 0;
    return 1;
}

int IsStopped(SCA_VirtualEvent* ev)
{
    return ev && ev->IsSet();
}

} // namespace

SCA_FileSig::SCA_FileSig(SCA_VirtualEvent* stopEvent, SCA_ULONG length, SCA_ULONG signatureMode, SCA_ULONG sigThreshold,
                         int showErrors, SCA_ULONG /*reserved*/)
    : m_stopEvent(stopEvent), m_length(length ? length : SCA_FILESIG_DEFAULT_LENGTH), m_signatureMode(signatureMode),
      m_sigThreshold(sigThreshold), m_showErrors(showErrors)
{
    SetStatus(1);
}

bool SCA_FileSig::PauseBeforeBlock()
{
    const SCA_ULONG delay = GetBlockDelay();
    if (!delay)
        return true;
    m_blockPauses.fetch_add(1, std::memory_order_relaxed);
    if (!m_stopEvent) {
        SCA_Sleep(delay);
        return true;
    }
    return m_stopEvent->Wait(delay) != SCA_WAIT_OK;
}

SCA_ULONG SCA_FileSig::GetSignatureLength(SCA_ULONG signatureType)
{
    const Digest* d = FindDigest(signatureType);
    return d ? d->length : 0;
}

void SCA_FileSig::FormatSignature(const unsigned char* bytes, SCA_ULONG length, char* text, SCA_ULONG size)
{
    static const char kHex[] = "0123456789ABCDEF";
    if (!text || size == 0)
        return;
    SCA_ULONG out = 0;
    for (SCA_ULONG i = 0; i < length && out + 2 < size; ++i) {
        text[out++] = kHex[bytes[i] >> 4];
        text[out++] = kHex[bytes[i] & 0x0F];
    }
    text[out] = 0;
}

int SCA_FileSig::Fail(const char* op, const char* path, int code, SCA_FileSigResult* result, SCA_ULONG* error)
{
    ClearResult(result);
    if (error)
        *error = static_cast<SCA_ULONG>(code);
    if (m_showErrors) {
        if (code == EBUSY)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_FileSig::%s: File changed while being read - %s", op, path ? path : "");
        else
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_FileSig::%s: Cannot read file %s - %s", op, path ? path : "",
                       std::strerror(code));
    }
    return 0;
}

int SCA_FileSig::CalcCRC(const char* path, SCA_UINT64 expectedSize, SCA_FileSigResult* result, SCA_ULONG* error)
{
    return Crc(path, false, expectedSize, result, error);
}

int SCA_FileSig::Crc(const char* path, bool listed, SCA_UINT64 expectedSize, SCA_FileSigResult* result,
                     SCA_ULONG* error)
{
    static const char* const op = "CalcCRC";
    if (!path || !result)
        return Fail(op, path, EINVAL, result, error);
    if (IsStopped(m_stopEvent))
        return Fail(op, path, ECANCELED, result, error);

    FileHandle file;
    struct stat st;
    int rc = OpenRegular(path, listed, &file, &st);
    if (rc != 0)
        return Fail(op, path, rc, result, error);
    const SCA_UINT64 size = static_cast<SCA_UINT64>(st.st_size);
    if (expectedSize != SCA_FILESIG_ANY_SIZE && size != expectedSize)
        return Fail(op, path, EBUSY, result, error);
    return CrcOpened(path, file, st, Cached::Unknown, result, error);
}

int SCA_FileSig::CrcOpened(const char* path, const FileHandle& file, const struct stat& st, Cached known,
                           SCA_FileSigResult* result, SCA_ULONG* error)
{
    static const char* const op = "CalcCRC";
    const SCA_UINT64 size = static_cast<SCA_UINT64>(st.st_size);
    unsigned char* buf = Buffer();
    if (!buf)
        return Fail(op, path, ENOMEM, result, error);

    const SCA_UINT64 l = m_length;
    std::uint32_t crc = 0;
    if (size <= 2 * l) {
        // Whole file; one byte more than expected shows that it grew.
        PartialReader reader(file, st, buf, known);
        SCA_UINT64 done = 0;
        while (done <= size) {
            const SCA_UINT64 left = size + 1 - done;
            const std::size_t want = left < kReadSpan ? static_cast<std::size_t>(left) : kReadSpan;
            const unsigned char* data = nullptr;
            if (!PauseBeforeBlock())
                return Fail(op, path, ECANCELED, result, error);
            ssize_t n = reader.Read(done, want, &data);
            if (n < 0)
                return Fail(op, path, errno, result, error);
            crc = SCA_Crc32(crc, data, static_cast<std::size_t>(n));
            done += static_cast<SCA_UINT64>(n);
            if (static_cast<std::size_t>(n) < want)
                break;
        }
        if (done != size)
            return Fail(op, path, EBUSY, result, error);
    } else {
        PartialReader reader(file, st, buf, known);
        if (size < kOneReadSize) {
            // Both ranges lie in the pages of a file this small, which the
            // two reads would fetch anyway: one read takes it whole, with one
            // byte more to see that it did not grow.
            const unsigned char* data = nullptr;
            if (!PauseBeforeBlock())
                return Fail(op, path, ECANCELED, result, error);
            ssize_t n = reader.Read(0, static_cast<std::size_t>(size) + 1, &data);
            if (n < 0)
                return Fail(op, path, errno, result, error);
            if (static_cast<SCA_UINT64>(n) != size)
                return Fail(op, path, EBUSY, result, error);
            crc = SCA_Crc32(crc, data, static_cast<std::size_t>(l));
            crc = SCA_Crc32(crc, data + (size - l), static_cast<std::size_t>(l));
            return CrcDone(st, crc, result, error);
        }
        // The last range asks for one byte more: a file that grew since it
        // was opened gives it, one that shrank ends early.
        const SCA_UINT64 offsets[2] = {0, size - l};
        const std::size_t block = kReadSpan;
        for (SCA_UINT64 off : offsets) {
            SCA_UINT64 left = l;
            SCA_UINT64 pos = off;
            while (left > 0) {
                const bool last = off != 0 && left <= block;
                std::size_t chunk = left < block ? static_cast<std::size_t>(left) : block;
                const unsigned char* data = nullptr;
                if (!PauseBeforeBlock())
                    return Fail(op, path, ECANCELED, result, error);
                ssize_t n = reader.Read(pos, chunk + (last ? 1 : 0), &data);
                if (n < 0)
                    return Fail(op, path, errno, result, error);
                if (static_cast<std::size_t>(n) != chunk)
                    return Fail(op, path, EBUSY, result, error);
                crc = SCA_Crc32(crc, data, static_cast<std::size_t>(n));
                pos += chunk;
                left -= chunk;
            }
        }
    }

    return CrcDone(st, crc, result, error);
}

int SCA_FileSig::CalcSignature(SCA_ULONG signatureType, const char* path, SCA_UINT64 expectedSize,
                               SCA_FileSigResult* result, SCA_ULONG* error)
{
    return Stream("CalcSignature", signatureType, 0, path, false, expectedSize, result, error);
}

int SCA_FileSig::CalcCRCSignature(SCA_ULONG signatureType, const char* path, SCA_UINT64 expectedSize,
                                  SCA_FileSigResult* result, SCA_ULONG* error)
{
    return Stream("CalcCRCSignature", signatureType, 1, path, false, expectedSize, result, error);
}

int SCA_FileSig::Stream(const char* op, SCA_ULONG signatureType, int withCrc, const char* path, bool listed,
                        SCA_UINT64 expectedSize, SCA_FileSigResult* result, SCA_ULONG* error)
{
    if (!path || !result)
        return Fail(op, path, EINVAL, result, error);
    const Digest* digest = FindDigest(signatureType);
    if (!digest)
        return Fail(op, path, ENOTSUP, result, error);
    const EVP_MD* md = Digests().Get(digest);
    if (!md)
        return Fail(op, path, ENOTSUP, result, error);
    if (IsStopped(m_stopEvent))
        return Fail(op, path, ECANCELED, result, error);

    FileHandle file;
    struct stat st;
    int rc = OpenRegular(path, listed, &file, &st);
    if (rc != 0)
        return Fail(op, path, rc, result, error);
    const SCA_UINT64 size = static_cast<SCA_UINT64>(st.st_size);
    if (expectedSize != SCA_FILESIG_ANY_SIZE && size != expectedSize)
        return Fail(op, path, EBUSY, result, error);

    unsigned char* buf = Buffer();
    ThreadState& ts = State();
    if (!ts.ctx)
        ts.ctx = EVP_MD_CTX_new();
    if (!buf || !ts.ctx)
        return Fail(op, path, ENOMEM, result, error);
    if (EVP_DigestInit_ex2(ts.ctx, md, nullptr) != 1)
        return Fail(op, path, EIO, result, error);

    // Large files stream with a wide read-ahead; the pages of one that the
    // cache did not hold before are dropped again once it is hashed, so that
    // a search does not push the user's working set out of memory.
    bool dropAfter = false;
    if (size > kBlockSize) {
        posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        dropAfter = size >= kDropThreshold && CacheState(file.fd, 0, size) == Cached::None;
    }

    // The CRC covers [0, l) and [size - l, size), or the whole file when the
    // two would meet; as blocks pass in order each range is fed in order.
    const SCA_UINT64 l = m_length;
    const int wholeCrc = size <= 2 * l;
    const SCA_UINT64 tailStart = wholeCrc ? 0 : size - l;
    std::uint32_t crc = 0;

    // A file that one read takes whole is read as the CRC stage reads
    // (without read-ahead when the cache does not hold it), asking for one
    // byte more to see that it did not grow.
    std::optional<PartialReader> whole;
    if (size > 0 && size < kReadSpan)
        whole.emplace(file, st, buf);

    SCA_UINT64 done = 0;
    for (;;) {
        if (IsStopped(m_stopEvent) || (!PauseBeforeBlock()))
            return Fail(op, path, ECANCELED, result, error);
        const unsigned char* data = buf;
        ssize_t n;
        if (whole) {
            n = whole->Read(0, static_cast<std::size_t>(size) + 1, &data);
        } else {
            do {
                n = read(file.fd, buf, kBlockSize);
            } while (n < 0 && errno == EINTR);
        }
        if (n < 0)
            return Fail(op, path, errno, result, error);
        if (n == 0)
            break;
        const SCA_UINT64 start = done;
        const SCA_UINT64 end = done + static_cast<SCA_UINT64>(n);
        if (end > size)
            return Fail(op, path, EBUSY, result, error);
        if (EVP_DigestUpdate(ts.ctx, data, static_cast<std::size_t>(n)) != 1)
            return Fail(op, path, EIO, result, error);
        if (withCrc) {
            if (wholeCrc) {
                crc = SCA_Crc32(crc, data, static_cast<std::size_t>(n));
            } else {
                if (start < l) {
                    SCA_UINT64 stop = end < l ? end : l;
                    crc = SCA_Crc32(crc, data, static_cast<std::size_t>(stop - start));
                }
                if (end > tailStart) {
                    SCA_UINT64 from = start > tailStart ? start : tailStart;
                    crc = SCA_Crc32(crc, data + (from - start), static_cast<std::size_t>(end - from));
                }
            }
        }
        done = end;
        if (m_progress)
            m_progress(size, done, static_cast<SCA_UINT64>(n), m_progressData);
        // A short read that reached the size the file was opened with is its
        // end (see ReadAt).
        if (whole || (done == size && static_cast<std::size_t>(n) < kBlockSize))
            break;
    }
    if (dropAfter)
        posix_fadvise(file.fd, 0, 0, POSIX_FADV_DONTNEED);
    if (done != size)
        return Fail(op, path, EBUSY, result, error);

    unsigned char sig[EVP_MAX_MD_SIZE];
    unsigned int sigLen = 0;
    if (EVP_DigestFinal_ex(ts.ctx, sig, &sigLen) != 1 || sigLen != digest->length)
        return Fail(op, path, EIO, result, error);

    ClearResult(result);
    result->size = size;
    result->hardLinks = static_cast<SCA_ULONG>(st.st_nlink);
    result->device = static_cast<SCA_UINT64>(st.st_dev);
    result->inode = static_cast<SCA_UINT64>(st.st_ino);
    result->changeTimeNs = SCA_ChangeTimeNs(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    result->crcValid = withCrc;
    result->crc = withCrc ? static_cast<SCA_ULONG>(crc) : 0;
    result->sigLength = sigLen;
    std::memcpy(result->signature, sig, sigLen);
    FormatSignature(sig, sigLen, result->sigText, sizeof(result->sigText));
    if (error)
        *error = 0;
    return 1;
}

// The task forms build with the file task record where the library has it.
#include "SCA_FileTask.h"

SCA_FileSig::DirHold::DirHold()
{
    ++State().dirHolds;
}

SCA_FileSig::DirHold::~DirHold()
{
    ThreadState& ts = State();
    if (--ts.dirHolds == 0)
        ts.ReleaseDir();
}

void SCA_FileSig::DirHold::Release()
{
    State().ReleaseDir();
}

int SCA_FileSig::CalcCRC(SCA_FileTask* task, SCA_ULONG* error)
{
    if (!task)
        return Fail("CalcCRC", nullptr, EINVAL, nullptr, error);
    SCA_FileSigResult r;
    if (!Crc(task->GetFullName(), true, task->GetSize(), &r, error))
        return 0;
    task->SetCrc(r.crc);
    task->SetHardLinks(r.hardLinks);
    task->SetFileIdentity(r.device, r.inode, r.changeTimeNs);
    return 1;
}

int SCA_FileSig::CalcSignature(SCA_ULONG signatureType, SCA_FileTask* task, SCA_ULONG* error)
{
    if (!task)
        return Fail("CalcSignature", nullptr, EINVAL, nullptr, error);
    SCA_FileSigResult r;
    if (!Stream("CalcSignature", signatureType, 0, task->GetFullName(), true, task->GetSize(), &r, error))
        return 0;
    task->SetSignature(r.signature, r.sigLength);
    task->SetHardLinks(r.hardLinks);
    task->SetFileIdentity(r.device, r.inode, r.changeTimeNs);
    return 1;
}

int SCA_FileSig::CalcCRCSignature(SCA_ULONG signatureType, SCA_FileTask* task, SCA_ULONG* error)
{
    if (!task)
        return Fail("CalcCRCSignature", nullptr, EINVAL, nullptr, error);
    SCA_FileSigResult r;
    if (!Stream("CalcCRCSignature", signatureType, 1, task->GetFullName(), true, task->GetSize(), &r, error))
        return 0;
    task->SetCrc(r.crc);
    task->SetSignature(r.signature, r.sigLength);
    task->SetHardLinks(r.hardLinks);
    task->SetFileIdentity(r.device, r.inode, r.changeTimeNs);
    return 1;
}

// ---------------------------------------------------------------------------
// The CRC step of many files through io_uring.
//
// A warm search is bound by the calls each file costs, not by reading.
// Through the thread's ring the files of a batch cost two submissions: the
// opens, then the reads and closes; between them each open file's status is
// asked with a plain fstat (io_uring would run it on a worker thread, dearer
// than the call). The opens use the plain path's flags and held directories,
// and the type is checked on the descriptor before a byte is read. Reads go
// through the page cache; a file not cached whole has read-ahead limited
// first (a request linked before its reads), so a cold batch waits on the
// disk once, not once per file. A CRC whose ranges do not fit the file's
// part of the buffer goes on through the plain reader on the open
// descriptor, and a file whose open, status or reads come out any other way
// than expected is done again on the plain path, which gives its error.

namespace {

// Files per submission, and the ring's size: each file takes at most four
// requests at once (the read-ahead advice, two reads and its close).
constexpr SCA_ULONG kRingFiles = 16;
constexpr unsigned kRingEntries = 64;
// Each file of a batch reads into its own part of the thread's buffer.
constexpr std::size_t kRingSlot = kBlockSize / kRingFiles;

std::atomic<bool> g_ringAllowed{true};
std::atomic<SCA_UINT64> g_ringFiles{0};

SCA_IoRing* ThreadRing()
{
    ThreadState& ts = State();
    if (!ts.ringAsked) {
        ts.ringAsked = true;
        std::unique_ptr<SCA_IoRing> ring(new (std::nothrow) SCA_IoRing);
        if (ring && ring->Open(kRingEntries) == 0)
            ts.ring = std::move(ring);
    }
    return ts.ring.get();
}

// Whether HeldDirectory would open path's directory now, holding it in
// place of one held.
bool WouldOpenDirectory(const char* path)
{
    ThreadState& ts = State();
    const char* slash = std::strrchr(path, '/');
    if (!slash || slash[1] == 0)
        return false;
    const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    for (const ThreadState::HeldDir& d : ts.dirs)
        if (d.fd >= 0 && d.path.size() == length && std::memcmp(d.path.data(), path, length) == 0)
            return false;
    return ts.lastMissed.size() == length && std::memcmp(ts.lastMissed.data(), path, length) == 0;
}

struct RingFile {
    SCA_FileTask* task = nullptr;
    int step = 0;
    int dirFd = AT_FDCWD;
    const char* name = nullptr;
    int fd = -1;
    struct stat st;
    enum { OPEN, CHECKED, READ, PLAIN, AGAIN, DONE } state = OPEN;
    unsigned char* slot = nullptr;
    // The reads: offset and length asked, bytes that came.
    int reads = 0;
    SCA_UINT64 offset[2] = {0, 0};
    std::size_t want[2] = {0, 0};
    long long got[2] = {-1, -1};
};

// The batch: at most kRingFiles files, and while directories are held, at
// most as many directories as are held, so that opening the directory of a
// later file never closes that of an earlier one. Fills files and gives
// their count.
SCA_ULONG ChooseRingBatch(SCA_FileTask** tasks, const int* steps, SCA_ULONG count, unsigned char* buf, RingFile* files)
{
    ThreadState& ts = State();
    SCA_ULONG n = 0;
    int dirFds[kHeldDirs];
    std::size_t dirCount = 0;
    for (; n < count && n < kRingFiles; ++n) {
        const char* path = tasks[n]->GetFullName();
        RingFile& f = files[n];
        f.task = tasks[n];
        f.step = steps[n];
        f.name = path;
        f.slot = buf + n * kRingSlot;
        if (ts.dirHolds == 0)
            continue;
        if (dirCount == kHeldDirs && WouldOpenDirectory(path))
            break;
        HeldDirectory(path, &f.dirFd, &f.name);
        if (f.dirFd != AT_FDCWD && std::find(dirFds, dirFds + dirCount, f.dirFd) == dirFds + dirCount)
            dirFds[dirCount++] = f.dirFd;
    }
    return n;
}

// Opens the files through the ring, then reads the status of every open
// one on its descriptor: a regular file of the task's size is CHECKED, any
// other goes AGAIN. false when the submission failed.
bool OpenRingFiles(SCA_IoRing* ring, RingFile* files, SCA_ULONG n)
{
    const int openFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOATIME;
    for (SCA_ULONG i = 0; i < n; ++i) {
        io_uring_sqe* sqe = ring->Next(i);
        sqe->opcode = IORING_OP_OPENAT;
        sqe->fd = files[i].dirFd;
        sqe->addr = reinterpret_cast<std::uintptr_t>(files[i].name);
        sqe->open_flags = static_cast<__u32>(openFlags);
    }
    if (ring->Submit(static_cast<unsigned>(n)) != 0)
        return false;
    io_uring_cqe cqe;
    for (SCA_ULONG k = 0; k < n && ring->Reap(&cqe); ++k) {
        RingFile& f = files[cqe.user_data];
        if (cqe.res >= 0) {
            f.fd = cqe.res;
        } else {
            f.state = RingFile::AGAIN;
        }
    }
    for (SCA_ULONG i = 0; i < n; ++i) {
        RingFile& f = files[i];
        if (f.fd < 0)
            continue;
        const bool regular = fstat(f.fd, &f.st) == 0 && S_ISREG(f.st.st_mode);
        f.state =
            regular && static_cast<SCA_UINT64>(f.st.st_size) == f.task->GetSize() ? RingFile::CHECKED : RingFile::AGAIN;
    }
    return true;
}

// Queues the reads of a CHECKED file (it turns READ), led by a no-read-ahead
// advice when the file is not cached; a CRC whose ranges do not fit the
// file's slot turns PLAIN, a signature step AGAIN. Gives the requests queued.
unsigned QueueRingReads(SCA_IoRing* ring, RingFile& f, SCA_ULONG i, SCA_UINT64 l)
{
    ThreadState& ts = State();
    const SCA_UINT64 size = static_cast<SCA_UINT64>(f.st.st_size);
    // Whole (with one byte more, which shows growth), or for a CRC the first
    // "l" bytes and the last "l" bytes with one more.
    if (f.step != SCA_FileSig::STEP_CRC || size <= 2 * l || size < kOneReadSize) {
        f.reads = 1;
        f.want[0] = static_cast<std::size_t>(size) + 1;
    } else {
        f.reads = 2;
        f.want[0] = static_cast<std::size_t>(l);
        f.offset[1] = size - l;
        f.want[1] = static_cast<std::size_t>(l) + 1;
    }
    if (f.want[0] + f.want[1] > kRingSlot) {
        // A CRC reads on from the open descriptor; a signature step starts
        // again on the plain path.
        f.state = f.step == SCA_FileSig::STEP_CRC ? RingFile::PLAIN : RingFile::AGAIN;
        return 0;
    }
    unsigned asked = 0;
    bool cached = true;
    if (ts.cachedRun > 0) {
        --ts.cachedRun;
    } else {
        cached = CacheState(f.fd, 0, size) == Cached::All;
        if (cached)
            ts.cachedRun = kCacheCheckEvery - 1;
    }
    if (!cached) {
        // As the plain reader: no read-ahead (an advice the kernel refuses
        // only leaves it on).
        io_uring_sqe* sqe = ring->Next(i * 4 + 2);
        sqe->opcode = IORING_OP_FADVISE;
        sqe->fd = f.fd;
        sqe->fadvise_advice = POSIX_FADV_RANDOM;
        sqe->flags = IOSQE_IO_HARDLINK;
        ++asked;
    }
    f.state = RingFile::READ;
    for (int r = 0; r < f.reads; ++r) {
        io_uring_sqe* sqe = ring->Next(i * 4 + static_cast<unsigned>(r));
        sqe->opcode = IORING_OP_READ;
        sqe->fd = f.fd;
        sqe->addr = reinterpret_cast<std::uintptr_t>(f.slot + (r ? f.want[0] : 0));
        sqe->len = static_cast<__u32>(f.want[r]);
        sqe->off = f.offset[r];
        // A hard link keeps the close after the reads even when one fails
        // or comes back short.
        sqe->flags = IOSQE_IO_HARDLINK;
        ++asked;
    }
    return asked;
}

// The result of a file the ring read: its CRC of what came, and for a
// signature step its digest. false when a read came back other than asked
// or the digest failed: the file is done again on the plain path.
bool RingFileResult(RingFile& f, SCA_UINT64 l, EVP_MD_CTX* ctx, const EVP_MD* md, SCA_ULONG digestLength,
                    SCA_FileSigResult* r, SCA_ULONG* error)
{
    const SCA_UINT64 size = static_cast<SCA_UINT64>(f.st.st_size);
    std::uint32_t crc = 0;
    if (f.reads == 1 && f.got[0] == static_cast<long long>(size)) {
        if (size <= 2 * l) {
            crc = SCA_Crc32(crc, f.slot, static_cast<std::size_t>(size));
        } else {
            crc = SCA_Crc32(crc, f.slot, static_cast<std::size_t>(l));
            crc = SCA_Crc32(crc, f.slot + (size - l), static_cast<std::size_t>(l));
        }
    } else if (f.reads == 2 && f.got[0] == static_cast<long long>(l) && f.got[1] == static_cast<long long>(l)) {
        crc = SCA_Crc32(crc, f.slot, static_cast<std::size_t>(l));
        crc = SCA_Crc32(crc, f.slot + f.want[0], static_cast<std::size_t>(l));
    } else {
        return false;
    }
    CrcDone(f.st, crc, r, error);
    if (f.step == SCA_FileSig::STEP_CRC)
        return true;
    unsigned int sigLen = 0;
    return EVP_DigestInit_ex2(ctx, md, nullptr) == 1 &&
           EVP_DigestUpdate(ctx, f.slot, static_cast<std::size_t>(size)) == 1 &&
           EVP_DigestFinal_ex(ctx, r->signature, &sigLen) == 1 && sigLen == digestLength;
}

} // namespace

void SCA_FileSig::SetRingAllowed(bool allowed)
{
    g_ringAllowed.store(allowed, std::memory_order_relaxed);
}

bool SCA_FileSig::IsRingAllowed()
{
    return g_ringAllowed.load(std::memory_order_relaxed);
}

SCA_UINT64 SCA_FileSig::GetRingFiles()
{
    return g_ringFiles.load(std::memory_order_relaxed);
}

void SCA_FileSig::CalcMany(SCA_ULONG signatureType, SCA_FileTask** tasks, const int* steps, SCA_ULONG count, int* done,
                           SCA_ULONG* errors)
{
    // The files that the ring takes: every CRC step, and the signature steps
    // of files that one read into a part of the buffer takes whole. The
    // slowed speed modes pause before every block: they keep to the plain
    // path, which has the pauses.
    SCA_FileTask* ringTasks[SCA_FILESIG_BATCH];
    int ringSteps[SCA_FILESIG_BATCH];
    SCA_ULONG ringIndex[SCA_FILESIG_BATCH];
    int ringDone[SCA_FILESIG_BATCH];
    SCA_ULONG ringErrors[SCA_FILESIG_BATCH];
    SCA_ULONG ringCount = 0;
    bool viaRing[SCA_FILESIG_BATCH] = {};
    const bool ring = count > 1 && m_blockDelay == 0 && !IsStopped(m_stopEvent) && IsRingAllowed() &&
                      FindDigest(signatureType) && Digests().Get(FindDigest(signatureType)) && ThreadRing();
    for (SCA_ULONG i = 0; ring && i < count && i < SCA_FILESIG_BATCH; ++i) {
        if (steps[i] != STEP_CRC && tasks[i]->GetSize() >= kRingSlot)
            continue;
        viaRing[i] = true;
        ringTasks[ringCount] = tasks[i];
        ringSteps[ringCount] = steps[i];
        ringIndex[ringCount++] = i;
    }
    if (ringCount < 2) {
        ringCount = 0;
        std::fill(viaRing, viaRing + SCA_FILESIG_BATCH, false);
    }
    SCA_ULONG from = 0;
    while (from < ringCount) {
        SCA_ULONG n = RingBatch(signatureType, ringTasks + from, ringSteps + from, ringCount - from, ringDone + from,
                                ringErrors + from);
        if (n == 0)
            break;
        from += n;
    }
    for (SCA_ULONG k = 0; k < ringCount; ++k) {
        if (k < from) {
            done[ringIndex[k]] = ringDone[k];
            errors[ringIndex[k]] = ringErrors[k];
        } else {
            viaRing[ringIndex[k]] = false;
        }
    }
    for (SCA_ULONG i = 0; i < count; ++i) {
        if (i < SCA_FILESIG_BATCH && viaRing[i])
            continue;
        done[i] = steps[i] == STEP_CRC         ? CalcCRC(tasks[i], &errors[i])
                  : steps[i] == STEP_SIGNATURE ? CalcSignature(signatureType, tasks[i], &errors[i])
                                               : CalcCRCSignature(signatureType, tasks[i], &errors[i]);
    }
}

SCA_ULONG SCA_FileSig::RingBatch(SCA_ULONG signatureType, SCA_FileTask** tasks, const int* steps, SCA_ULONG count,
                                 int* done, SCA_ULONG* errors)
{
    SCA_IoRing* ring = ThreadRing();
    unsigned char* buf = Buffer();
    ThreadState& ts = State();
    if (!ts.ctx)
        ts.ctx = EVP_MD_CTX_new();
    const Digest* digest = FindDigest(signatureType);
    const EVP_MD* md = digest ? Digests().Get(digest) : nullptr;
    if (!ring || !buf || !ts.ctx || !md || count == 0)
        return 0;
    RingFile files[kRingFiles];
    const SCA_ULONG n = ChooseRingBatch(tasks, steps, count, buf, files);

    // A submission that fails leaves the ring in an unknown state: it goes,
    // and the thread keeps to the plain path from then on.
    auto dropRing = [&ts] { ts.ring.reset(); };
    if (!OpenRingFiles(ring, files, n)) {
        dropRing();
        return 0;
    }

    // The reads, each file's chain ending with its close; the closes of the
    // files that go back to the plain path.
    const SCA_UINT64 l = m_length;
    unsigned asked = 0;
    for (SCA_ULONG i = 0; i < n; ++i) {
        RingFile& f = files[i];
        if (f.fd < 0)
            continue;
        if (f.state == RingFile::CHECKED)
            asked += QueueRingReads(ring, f, i, l);
        if (f.state == RingFile::PLAIN)
            continue;
        io_uring_sqe* sqe = ring->Next(i * 4 + 3);
        sqe->opcode = IORING_OP_CLOSE;
        sqe->fd = f.fd;
        ++asked;
        f.fd = -1;
    }
    if (asked && ring->Submit(asked) != 0) {
        // Nothing of this batch can be trusted: every file is done again,
        // its descriptor, where the close may not have run, left to the end
        // of the process rather than closed twice.
        dropRing();
        return 0;
    }
    io_uring_cqe cqe;
    for (unsigned k = 0; k < asked && ring->Reap(&cqe); ++k) {
        RingFile& f = files[cqe.user_data / 4];
        const unsigned r = static_cast<unsigned>(cqe.user_data % 4);
        if (r < 2)
            f.got[r] = cqe.res;
    }

    for (SCA_ULONG i = 0; i < n; ++i) {
        RingFile& f = files[i];
        if (f.state != RingFile::READ)
            continue;
        SCA_FileSigResult r;
        if (!RingFileResult(f, l, ts.ctx, md, digest->length, &r, &errors[i])) {
            f.state = RingFile::AGAIN;
            continue;
        }
        if (f.step != STEP_CRC) {
            const SCA_UINT64 size = static_cast<SCA_UINT64>(f.st.st_size);
            f.task->SetSignature(r.signature, digest->length);
            if (m_progress)
                m_progress(size, size, size, m_progressData);
        }
        if (f.step != STEP_SIGNATURE)
            f.task->SetCrc(r.crc);
        f.task->SetHardLinks(r.hardLinks);
        f.task->SetFileIdentity(r.device, r.inode, r.changeTimeNs);
        done[i] = 1;
        f.state = RingFile::DONE;
        g_ringFiles.fetch_add(1, std::memory_order_relaxed);
    }
    // The CRCs of files that are not cached read from the descriptor already
    // open, now that the buffer is free again.
    for (SCA_ULONG i = 0; i < n; ++i) {
        RingFile& f = files[i];
        if (f.state != RingFile::PLAIN)
            continue;
        FileHandle file;
        file.fd = f.fd;
        SCA_FileSigResult r;
        done[i] = CrcOpened(f.task->GetFullName(), file, f.st, Cached::Unknown, &r, &errors[i]);
        if (done[i]) {
            f.task->SetCrc(r.crc);
            f.task->SetHardLinks(r.hardLinks);
            f.task->SetFileIdentity(r.device, r.inode, r.changeTimeNs);
        }
        f.state = RingFile::DONE;
    }
    for (SCA_ULONG i = 0; i < n; ++i) {
        RingFile& f = files[i];
        if (f.state != RingFile::AGAIN)
            continue;
        done[i] = f.step == STEP_CRC         ? CalcCRC(f.task, &errors[i])
                  : f.step == STEP_SIGNATURE ? CalcSignature(signatureType, f.task, &errors[i])
                                             : CalcCRCSignature(signatureType, f.task, &errors[i]);
    }
    return n;
}
