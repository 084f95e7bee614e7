// A small io_uring submission and completion ring for one thread, over
// liburing: the hashing workers put the system calls of many files into one
// submission instead of paying a call each.
//
// The kernel may lack io_uring or refuse it (a seccomp filter, the
// kernel.io_uring_disabled setting, a container's policy): Open then fails
// with the errno value and the caller keeps to plain system calls. A ring is
// used only by the thread that opened it.
#pragma once

#include <liburing.h>

#include <cstdint>

class SCA_IoRing {
public:
    SCA_IoRing() = default;
    ~SCA_IoRing();
    SCA_IoRing(const SCA_IoRing&) = delete;
    SCA_IoRing& operator=(const SCA_IoRing&) = delete;

    // Sets the ring up for at least `entries` requests in flight; 0, or the
    // errno value of the refusal.
    int Open(unsigned entries);
    bool IsOpen() const { return m_open; }
    // Room for this many more requests before the next Submit.
    unsigned Free() const;

    // The next request to fill, cleared, with its user data set; null when
    // the submission queue is full.
    io_uring_sqe* Next(std::uint64_t userData);
    // Hands the requests filled since the last call to the kernel and waits
    // until `wait` completions are there; 0 or an errno value.
    int Submit(unsigned wait);
    // Takes the oldest completion; false when there is none.
    bool Reap(io_uring_cqe* out);

private:
    void Close();

    io_uring m_ring{};
    bool m_open = false;
};
