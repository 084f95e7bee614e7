// Handing on several elements of a ring under one lock, and taking or giving
// several semaphore units at once.
#include "SCA_FastDataQueue.h"
#include "SCA_PerfCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(FastDataQueueBatch, PutManyAndGetManyKeepOrderAndCapacity)
{
    SCA_FastDataQueue<int> ring(8);
    int in[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Only what fits goes in; the count says how much.
    EXPECT_EQ(ring.PutMany(in, 10), 8u);
    EXPECT_EQ(ring.GetSemaphore()->GetCount(), 8u);
    int out[16] = {};
    EXPECT_EQ(ring.GetMany(out, 3, 0), 3u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(ring.PutMany(in + 8, 2), 2u);
    EXPECT_EQ(ring.GetMany(out, 16, 0), 7u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[6], 9);
    EXPECT_EQ(ring.Count(), 0u);
    EXPECT_EQ(ring.GetSemaphore()->GetCount(), 0u);
}

TEST(FastDataQueueBatch, GetManyWaitsForTheFirstElementOnly)
{
    SCA_FastDataQueue<int> ring(4);
    int out[4];
    SCA_PerfCounter counter;
    EXPECT_EQ(ring.GetMany(out, 4, 50), 0u);
    EXPECT_GE(counter.GetElapsedMs(), 40u);

    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int v = 7;
        ring.PutMany(&v, 1);
    });
    EXPECT_EQ(ring.GetMany(out, 4, 5000), 1u);
    EXPECT_EQ(out[0], 7);
    producer.join();
}

TEST(FastDataQueueBatch, SemaphoreUnitsInBulk)
{
    SCA_Semaphore sem(2, 5);
    EXPECT_EQ(sem.TryWaitMany(10), 2u);
    EXPECT_EQ(sem.TryWaitMany(1), 0u);
    EXPECT_EQ(sem.ReleaseMany(5), 1);
    // Past the maximum nothing is given.
    EXPECT_EQ(sem.ReleaseMany(1), 0);
    EXPECT_EQ(sem.GetCount(), 5u);
    EXPECT_EQ(sem.TryWaitMany(3), 3u);
    EXPECT_EQ(sem.Wait(0), SCA_WAIT_OK);
    EXPECT_EQ(sem.GetCount(), 1u);
}

TEST(FastDataQueueBatch, ManyProducersAndBatchConsumerLoseNothing)
{
    // Elements cycle between two rings as records do in a search: every one
    // must arrive exactly once, whatever the mix of single and batch calls.
    constexpr int kElements = 64;
    constexpr int kRounds = 20000;
    SCA_FastDataQueue<int> freeRing(kElements), outRing(kElements);
    std::vector<int> all(kElements);
    for (int i = 0; i < kElements; ++i)
        all[i] = i;
    ASSERT_EQ(freeRing.PutMany(all.data(), kElements), static_cast<SCA_ULONG>(kElements));
    std::atomic<int> produced{0};
    std::atomic<bool> done{false};
    auto producer = [&] {
        int batch[4];
        while (!done.load()) {
            SCA_ULONG n = freeRing.GetMany(batch, 4, 10);
            if (n == 0)
                continue;
            produced.fetch_add(static_cast<int>(n));
            if (n == 1)
                outRing.Put(batch[0]);
            else
                outRing.PutMany(batch, n);
        }
    };
    std::thread p1(producer), p2(producer), p3(producer);
    std::vector<int> seen(kElements, 0);
    int consumed = 0;
    while (consumed < kRounds) {
        int got[kElements];
        SCA_ULONG n = outRing.GetMany(got, kElements, 1000);
        ASSERT_GT(n, 0u);
        for (SCA_ULONG i = 0; i < n; ++i)
            ++seen[got[i]];
        consumed += static_cast<int>(n);
        freeRing.PutMany(got, n);
    }
    done.store(true);
    p1.join();
    p2.join();
    p3.join();
    // Everything still in the rings, nothing lost or doubled.
    int rest[2 * kElements];
    SCA_ULONG left = freeRing.GetMany(rest, kElements, 0);
    left += outRing.GetMany(rest + left, kElements, 0);
    for (SCA_ULONG i = 0; i < left; ++i)
        ++seen[rest[i]];
    EXPECT_EQ(left, static_cast<SCA_ULONG>(kElements));
    int total = 0;
    for (int c : seen)
        total += c;
    EXPECT_EQ(total, consumed + kElements);
    EXPECT_GE(produced.load(), consumed);
}

} // namespace
