#include "SCA_IoRing.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_THREAD__)
#define SCA_RING_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SCA_RING_TSAN 1
#endif
#endif
#ifdef SCA_RING_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// liburing maps and unmaps a ring's memory with system calls of its own,
// out of the thread sanitizer's sight, so a ring mapped where another
// thread's ring was looks to it like memory the two threads share. The
// kernel orders the unmapping of a page before any later mapping of it:
// each page of a ring that goes is released, and each page of a ring that
// comes is acquired, which tells the sanitizer that order.
void MarkRingPages([[maybe_unused]] const io_uring& ring, [[maybe_unused]] bool going)
{
#ifdef SCA_RING_TSAN
    const std::uintptr_t page = 4096;
    auto mark = [&](const void* start, std::size_t size) {
        if (!start || !size)
            return;
        std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(start) + size;
        for (; at < end; at += page) {
            if (going)
                __tsan_release(reinterpret_cast<void*>(at));
            else
                __tsan_acquire(reinterpret_cast<void*>(at));
        }
    };
    mark(ring.sq.ring_ptr, ring.sq.ring_sz);
    mark(ring.cq.ring_ptr, ring.cq.ring_sz);
    mark(ring.sq.sqes, sizeof(io_uring_sqe) * ring.sq.ring_entries);
#endif
}

} // namespace

SCA_IoRing::~SCA_IoRing()
{
    Close();
}

void SCA_IoRing::Close()
{
    if (m_open) {
        MarkRingPages(m_ring, true);
        io_uring_queue_exit(&m_ring);
    }
    m_open = false;
}

int SCA_IoRing::Open(unsigned entries)
{
    Close();
    // The ring's completions are run on its own thread when it waits for
    // them, never signalled to it while it runs: the submitting thread is
    // the only one, and it collects each submission's completions at once.
    // Kernels before 6.1 refuse these flags; the ring then works as before.
    std::memset(&m_ring, 0, sizeof(m_ring));
    int r = io_uring_queue_init(entries, &m_ring,
                                IORING_SETUP_SUBMIT_ALL | IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN);
    if (r == -EINVAL) {
        std::memset(&m_ring, 0, sizeof(m_ring));
        r = io_uring_queue_init(entries, &m_ring, 0);
    }
    if (r < 0)
        return -r;
    MarkRingPages(m_ring, false);
    m_open = true;
    return 0;
}

unsigned SCA_IoRing::Free() const
{
    if (!m_open)
        return 0;
    return io_uring_sq_space_left(&m_ring);
}

io_uring_sqe* SCA_IoRing::Next(std::uint64_t userData)
{
    if (!m_open)
        return nullptr;
    io_uring_sqe* sqe = io_uring_get_sqe(&m_ring);
    if (!sqe)
        return nullptr;
    // The callers fill only the fields of their request: the rest must be
    // zero, whatever the slot held before.
    std::memset(sqe, 0, sizeof(*sqe));
    io_uring_sqe_set_data64(sqe, userData);
    return sqe;
}

int SCA_IoRing::Submit(unsigned wait)
{
    if (!m_open)
        return EBADF;
    for (;;) {
        const int n = io_uring_submit_and_wait(&m_ring, wait);
        if (n >= 0) {
            // Done once the kernel has taken every request and the
            // completions asked for are there (the wait may end early on a
            // signal, and the kernel may take fewer requests than given).
            if (io_uring_sq_ready(&m_ring) == 0 && (!wait || io_uring_cq_ready(&m_ring) >= wait))
                return 0;
            continue;
        }
        if (n != -EINTR && n != -EAGAIN && n != -EBUSY)
            return -n;
    }
}

bool SCA_IoRing::Reap(io_uring_cqe* out)
{
    if (!m_open)
        return false;
    io_uring_cqe* cqe = nullptr;
    if (io_uring_peek_cqe(&m_ring, &cqe) != 0 || !cqe)
        return false;
    *out = *cqe;
    io_uring_cqe_seen(&m_ring, cqe);
    return true;
}
