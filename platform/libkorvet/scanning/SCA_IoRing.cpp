#include "SCA_IoRing.h"

#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int Setup(unsigned entries, io_uring_params* p)
{
    return static_cast<int>(syscall(__NR_io_uring_setup, entries, p));
}

int Enter(int fd, unsigned submit, unsigned wait, unsigned flags)
{
    return static_cast<int>(syscall(__NR_io_uring_enter, fd, submit, wait, flags, nullptr, 0));
}

unsigned LoadAcquire(const unsigned* p)
{
    return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}

void StoreRelease(unsigned* p, unsigned v)
{
    __atomic_store_n(p, v, __ATOMIC_RELEASE);
}

} // namespace

SCA_IoRing::~SCA_IoRing()
{
    Close();
}

void SCA_IoRing::Close()
{
    if (m_sqes)
        munmap(m_sqes, m_sqesSize);
    if (m_cqMap && m_cqMap != m_sqMap)
        munmap(m_cqMap, m_cqMapSize);
    if (m_sqMap)
        munmap(m_sqMap, m_sqMapSize);
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_sqMap = m_cqMap = nullptr;
    m_sqes = nullptr;
}

int SCA_IoRing::Open(unsigned entries)
{
    Close();
    io_uring_params p;
    std::memset(&p, 0, sizeof(p));
    int fd = Setup(entries, &p);
    if (fd < 0)
        return errno;
    m_fd = fd;
    m_sqMapSize = p.sq_off.array + p.sq_entries * sizeof(unsigned);
    m_cqMapSize = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
    // Kernels from 5.4 on map both rings at once.
    const bool single = (p.features & IORING_FEAT_SINGLE_MMAP) != 0;
    if (single && m_cqMapSize > m_sqMapSize)
        m_sqMapSize = m_cqMapSize;
    m_sqMap = mmap(nullptr, m_sqMapSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQ_RING);
    if (m_sqMap == MAP_FAILED) {
        m_sqMap = nullptr;
        int e = errno;
        Close();
        return e;
    }
    if (single) {
        m_cqMap = m_sqMap;
    } else {
        m_cqMap = mmap(nullptr, m_cqMapSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd,
                       IORING_OFF_CQ_RING);
        if (m_cqMap == MAP_FAILED) {
            m_cqMap = nullptr;
            int e = errno;
            Close();
            return e;
        }
    }
    m_sqesSize = p.sq_entries * sizeof(io_uring_sqe);
    void* sqes = mmap(nullptr, m_sqesSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQES);
    if (sqes == MAP_FAILED) {
        int e = errno;
        Close();
        return e;
    }
    m_sqes = static_cast<io_uring_sqe*>(sqes);
    char* sq = static_cast<char*>(m_sqMap);
    char* cq = static_cast<char*>(m_cqMap);
    m_sqHead = reinterpret_cast<unsigned*>(sq + p.sq_off.head);
    m_sqTail = reinterpret_cast<unsigned*>(sq + p.sq_off.tail);
    m_sqArray = reinterpret_cast<unsigned*>(sq + p.sq_off.array);
    m_sqMask = *reinterpret_cast<unsigned*>(sq + p.sq_off.ring_mask);
    m_sqEntries = p.sq_entries;
    m_cqHead = reinterpret_cast<unsigned*>(cq + p.cq_off.head);
    m_cqTail = reinterpret_cast<unsigned*>(cq + p.cq_off.tail);
    m_cqMask = *reinterpret_cast<unsigned*>(cq + p.cq_off.ring_mask);
    m_cqes = reinterpret_cast<io_uring_cqe*>(cq + p.cq_off.cqes);
    m_localTail = *m_sqTail;
    m_pending = 0;
    return 0;
}

unsigned SCA_IoRing::Free() const
{
    if (m_fd < 0)
        return 0;
    return m_sqEntries - (m_localTail - LoadAcquire(m_sqHead));
}

io_uring_sqe* SCA_IoRing::Next(std::uint64_t userData)
{
    if (Free() == 0)
        return nullptr;
    const unsigned index = m_localTail & m_sqMask;
    io_uring_sqe* sqe = &m_sqes[index];
    std::memset(sqe, 0, sizeof(*sqe));
    sqe->user_data = userData;
    m_sqArray[index] = index;
    ++m_localTail;
    ++m_pending;
    return sqe;
}

int SCA_IoRing::Submit(unsigned wait)
{
    if (m_fd < 0)
        return EBADF;
    StoreRelease(m_sqTail, m_localTail);
    unsigned submit = m_pending;
    for (;;) {
        int n = Enter(m_fd, submit, wait, wait ? IORING_ENTER_GETEVENTS : 0);
        if (n >= 0) {
            m_pending = submit - static_cast<unsigned>(n);
            submit = m_pending;
            // Every request taken: done once the completions asked for are
            // there too (the wait may end early on a signal).
            if (submit == 0) {
                if (!wait || LoadAcquire(m_cqTail) - *m_cqHead >= wait)
                    return 0;
            }
            continue;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EBUSY)
            return errno;
    }
}

bool SCA_IoRing::Reap(io_uring_cqe* out)
{
    const unsigned head = *m_cqHead;
    if (head == LoadAcquire(m_cqTail))
        return false;
    *out = m_cqes[head & m_cqMask];
    StoreRelease(m_cqHead, head + 1);
    return true;
}
