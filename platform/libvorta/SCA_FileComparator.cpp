/*
 * Compares two files byte by byte on a worker thread and records where they differ. SetFileNames
 * comes first, then Lock resets the results and starts the thread, which runs ThreadFunc. That
 * reads both files in equal blocks, passes each run of differences to AddChange and ends through
 * Finish on every return. Progress, status and totals are atomics that can be read meanwhile, and
 * m_ready marks the point after which the results no longer change.
 */
#include "SCA_FileComparator.h"

#include "SCA_RecordText.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

// Opens a regular file for reading; FIFOs and devices are refused without
// blocking on them. The descriptor, or -1 with *error set.
int OpenRegular(const char* name, SCA_UINT64* size, SCA_ULONG* error)
{
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = static_cast<SCA_ULONG>(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *error = static_cast<SCA_ULONG>(errno);
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        return -1;
    }
    // Non-blocking mode was needed only to open the file without waiting, so it is switched off
    // once the type is known.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    *size = static_cast<SCA_UINT64>(st.st_size);
    return fd;
}

// Fills the buffer up to its size unless the file ends first; the bytes
// read, or -1 with *error set.
ssize_t ReadBlock(int fd, unsigned char* buffer, std::size_t size, SCA_ULONG* error)
{
    // Short reads are joined until the block is full. Both files must stay at the same offset, and
    // a short block would look like the end of the file to ThreadFunc.
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = static_cast<SCA_ULONG>(errno);
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

SCA_FileComparator::SCA_FileComparator()
{
    m_status = 1;
}

SCA_FileComparator::~SCA_FileComparator()
{
    // Comes first because the thread uses the change list and both descriptors, which are released
    // next.
    Unlock("SCA_FileComparator::~SCA_FileComparator");
    ClearChanges();
    CloseFiles();
}

int SCA_FileComparator::IsComparing()
{
    if (!IsRunning())
        return 0;
    // Past the ready event the thread only returns; wait for that so the
    // caller may go on at once.
    if (m_ready.IsSet()) {
        Wait(SCA_INFINITE);
        return 0;
    }
    return 1;
}

int SCA_FileComparator::SetFileNames(const char* fileName1, const char* fileName2)
{
    // Each name must leave room for its terminator. Both are checked before either is stored, so a
    // refused call leaves the old pair in place.
    if (IsComparing() || !fileName1 || !fileName2 || std::strlen(fileName1) >= sizeof(m_fileName1) ||
        std::strlen(fileName2) >= sizeof(m_fileName2))
        return 0;
    sca_set_record_text(m_fileName1, fileName1);
    sca_set_record_text(m_fileName2, fileName2);
    return 1;
}

int SCA_FileComparator::Lock(SCA_ULONG* error)
{
    if (IsComparing()) {
        if (error)
            *error = EBUSY;
        return 0;
    }
    // An earlier thread that has ended is joined by the base before the new
    // one starts; it no longer touches the results.
    ClearChanges();
    m_fileSize1 = 0;
    m_fileSize2 = 0;
    m_statusCode.store(0);
    m_totalChanges.store(0);
    m_similarity.store(0);
    m_progress.store(0);
    m_ready.Reset();
    // Set before the thread starts; afterwards it could overwrite the final status of a very short
    // comparison.
    m_processStatus.store(SCA_STATUS_RUNNING, std::memory_order_release);
    if (!SCA_ThreadObj::Lock(error)) {
        // No thread will call Finish in this case, so the failed status and the event are set
        // here, which releases anyone waiting on m_ready.
        m_statusCode.store(error ? *error : 0);
        m_processStatus.store(SCA_STATUS_FAILED, std::memory_order_release);
        m_ready.Set();
        return 0;
    }
    return 1;
}

void SCA_FileComparator::ClearChanges()
{
    // The list holds plain pointers to runs made in AddChange, so they are deleted before it is
    // emptied.
    for (auto& item : m_changeList)
        delete item.element;
    m_changeList.Clear();
}

void SCA_FileComparator::CloseFiles()
{
    if (m_file1 >= 0)
        close(m_file1);
    if (m_file2 >= 0)
        close(m_file2);
    m_file1 = -1;
    m_file2 = -1;
}

// The code is stored before the status, so a reader that sees a final status with acquire order
// also sees its code. The event comes last, when everything else is settled.
SCA_ULONG SCA_FileComparator::Finish(SCA_ULONG status, SCA_ULONG code)
{
    CloseFiles();
    m_statusCode.store(code, std::memory_order_release);
    m_processStatus.store(status, std::memory_order_release);
    m_ready.Set();
    return status;
}

void SCA_FileComparator::AddChange(SCA_UINT64 offset, SCA_UINT64 count, SCA_ULONG type)
{
    // Counted before the limit below is tested, so the total and the similarity stay exact even
    // when a run is not listed.
    m_totalChanges.fetch_add(count, std::memory_order_acq_rel);
    tagSCA_FILE_CHANGES* last = nullptr;
    // A run that touches the last one and has the same type extends it. Differences at 262100 to
    // 262143 and from 262144 on come from two blocks but become one entry.
    if (m_changeList.GetTailItem(&last) && last && last->ChangeType == type && last->Offset + last->Length == offset) {
        last->Length += count;
    } else {
        if (m_changeList.Count() >= MAX_CHANGE_RUNS)
            return;
        auto* run = new (std::nothrow) tagSCA_FILE_CHANGES{offset, count, type};
        if (!run || !m_changeList.AddItemToTail(run)) {
            delete run;
            return;
        }
    }
    m_updateId.fetch_add(1, std::memory_order_acq_rel);
}

SCA_ULONG SCA_FileComparator::ThreadFunc()
{
    SCA_ULONG error = 0;
    m_file1 = OpenRegular(m_fileName1, &m_fileSize1, &error);
    if (m_file1 < 0)
        return Finish(SCA_STATUS_FAILED, error);
    m_file2 = OpenRegular(m_fileName2, &m_fileSize2, &error);
    if (m_file2 < 0)
        return Finish(SCA_STATUS_FAILED, error);

    std::vector<unsigned char> first(kBlockSize), second(kBlockSize);
    SCA_UINT64 expected = m_fileSize1 > m_fileSize2 ? m_fileSize1 : m_fileSize2;
    SCA_UINT64 pos = 0;
    for (;;) {
        if (IsStopRequested())
            return Finish(SCA_STATUS_CANCELED, 0);
        ssize_t n1 = ReadBlock(m_file1, first.data(), kBlockSize, &error);
        // The second read is skipped after a failed first one, so its error is not overwritten.
        ssize_t n2 = n1 < 0 ? -1 : ReadBlock(m_file2, second.data(), kBlockSize, &error);
        if (n1 < 0 || n2 < 0)
            return Finish(SCA_STATUS_FAILED, error);
        if (n1 == 0 && n2 == 0)
            break;
        // Only bytes present in both blocks are compared; the rest is recorded below as belonging
        // to one file. For sizes 300000 and 262144, the second round has common 0 and adds 37856
        // bytes at offset 262144 as only in the first.
        std::size_t common = static_cast<std::size_t>(n1 < n2 ? n1 : n2);
        if (std::memcmp(first.data(), second.data(), common) != 0) {
            std::size_t i = 0;
            while (i < common) {
                if (first[i] == second[i]) {
                    ++i;
                    continue;
                }
                // For "abcdef" and "abXYef", i stops at 2 and j at 4, which gives one run of
                // length 2 at pos + 2.
                std::size_t j = i + 1;
                while (j < common && first[j] != second[j])
                    ++j;
                AddChange(pos + i, j - i, SCA_FILE_CHANGE_MODIFIED);
                i = j;
            }
        }
        if (static_cast<std::size_t>(n1) > common)
            AddChange(pos + common, static_cast<SCA_UINT64>(n1) - common, SCA_FILE_CHANGE_ONLY_FIRST);
        if (static_cast<std::size_t>(n2) > common)
            AddChange(pos + common, static_cast<SCA_UINT64>(n2) - common, SCA_FILE_CHANGE_ONLY_SECOND);
        pos += static_cast<SCA_UINT64>(n1 > n2 ? n1 : n2);
        if (expected)
            m_progress.store(static_cast<SCA_ULONG>(pos >= expected ? 100 : pos * 100 / expected),
                             std::memory_order_release);
    }
    SCA_UINT64 total = GetTotalChanges();
    // pos is now the length of the longer file. With 1000 bytes and 250 changed the result is
    // 75.0; two empty files count as 100 and avoid a division by zero.
    m_similarity.store(pos == 0 ? 100.0 : 100.0 * static_cast<double>(pos - total) / static_cast<double>(pos),
                       std::memory_order_release);
    m_progress.store(100, std::memory_order_release);
    return Finish(SCA_STATUS_COMPLETED, 0);
}
