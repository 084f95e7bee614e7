// Rings of threads that come and go: a ring a thread opens after another
// thread's ring has gone (a hashing worker starting as another ends) is its
// own, though the kernel may map it where the other was. Nothing orders the
// two threads here, as nothing orders two workers of a pool. (The thread run
// sees the second ring write memory the first wrote unless it is told that
// an unmapping comes before a later mapping of the same pages.)
#include "SCA_IoRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

// Opens a ring, passes one request through it and reports what came back:
// the errno value of a refused ring (negative), or the request's user data.
std::int64_t OneRequest(std::uint64_t userData)
{
    SCA_IoRing ring;
    if (int error = ring.Open(8))
        return -error;
    io_uring_sqe* sqe = ring.Next(userData);
    if (!sqe)
        return -1;
    sqe->opcode = IORING_OP_NOP;
    if (ring.Submit(1) != 0)
        return -1;
    io_uring_cqe cqe{};
    if (!ring.Reap(&cqe) || cqe.res != 0)
        return -1;
    return static_cast<std::int64_t>(cqe.user_data);
}

TEST(IoRingTest, ARingOpenedAfterAnotherThreadsRingWentIsItsOwn)
{
    // Relaxed: the second thread learns that the first is done without the
    // first's work being ordered before its own.
    std::atomic<int> firstDone{0};
    std::int64_t first = 0, second = 0;
    std::thread a([&] {
        first = OneRequest(1);
        firstDone.store(1, std::memory_order_relaxed);
    });
    std::thread b([&] {
        while (!firstDone.load(std::memory_order_relaxed))
            std::this_thread::yield();
        second = OneRequest(2);
    });
    a.join();
    b.join();
    if (first < 0 && first != -1)
        GTEST_SKIP() << "the kernel refuses io_uring here (errno " << -first << ")";
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

} // namespace
