#include "SCA_IoRing.h"

#include <cerrno>
#include <cstring>

SCA_IoRing::~SCA_IoRing()
{
    Close();
}

void SCA_IoRing::Close()
{
    if (m_open)
        io_uring_queue_exit(&m_ring);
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
