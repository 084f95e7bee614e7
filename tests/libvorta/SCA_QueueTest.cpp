/*
 * Checks order, limits and waiting of four queues. The plain ones return at once, while the two
 * data queues pair a queue with a semaphore, so a Get can wait for a given time and a Put never
 * does. Single-threaded tests pin down ring slots, counter wrap and capacity; the typed tests then
 * run the same waiting, threading and lifetime checks on both data queues. A refused Get must
 * leave the caller's variable as it was.
 */
#include "SCA_DataQueue.h"
#include "SCA_FastDataQueue.h"
#include "SCA_FastQueue.h"
#include "SCA_Queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Counts destructor calls, to show whether a queue of pointers deletes what they point to.
struct Tracked {
    static int destroyed;
    ~Tracked() { ++destroyed; }
};
int Tracked::destroyed = 0;

TEST(SCA_Queue, FirstInFirstOut)
{
    SCA_Queue<SCA_ULONG> q;
    for (SCA_ULONG v : {1u, 2u, 3u})
        EXPECT_EQ(q.Put(v), 1);
    EXPECT_EQ(q.Count(), 3u);
    SCA_ULONG got = 0;
    for (SCA_ULONG v : {1u, 2u, 3u}) {
        EXPECT_EQ(q.Get(&got), 1);
        EXPECT_EQ(got, v);
    }
    got = 77;
    EXPECT_EQ(q.Get(&got), 0);
    EXPECT_EQ(got, 77u) << "an empty get leaves the element alone";
    EXPECT_EQ(q.Count(), 0u);
    EXPECT_EQ(q.Put(4), 1);
    EXPECT_EQ(q.Get(&got), 1);
    EXPECT_EQ(got, 4u);
}

TEST(SCA_FastQueue, CountersRunFreelyAroundTheRing)
{
    SCA_FastQueue<SCA_ULONG> q(64);
    ASSERT_EQ(q.GetStatus(), 1u);
    SCA_ULONG got = 0;
    for (SCA_ULONG i = 1; i <= 70; ++i) {
        ASSERT_EQ(q.Put(i), 1);
        ASSERT_EQ(q.Get(&got), 1);
        ASSERT_EQ(got, i);
    }
    EXPECT_EQ(q.GetReadCounter(), 70u);
    EXPECT_EQ(q.GetWriteCounter(), 70u);
    EXPECT_EQ(q.Count(), 0u);
    ASSERT_EQ(q.Put(71), 1);
    EXPECT_EQ(q.GetRing()[6], 71u) << "the 71st element lands in slot 70 mod 64";

    // Fill across the end of the ring.
    for (SCA_ULONG i = 72; i < 72 + 63; ++i)
        ASSERT_EQ(q.Put(i), 1);
    EXPECT_EQ(q.Put(999), 0) << "full";
    for (SCA_ULONG i = 71; i < 72 + 63; ++i) {
        ASSERT_EQ(q.Get(&got), 1);
        ASSERT_EQ(got, i);
    }
    got = 5;
    EXPECT_EQ(q.Get(&got), 0);
    EXPECT_EQ(got, 5u);
}

TEST(SCA_FastQueue, RingStaysContinuousWhereTheCountersWrap)
{
    // With capacity 3 a 32-bit counter does not wrap on a multiple of the
    // capacity; elements must still come back in order with none overwritten.
    SCA_FastQueue<SCA_ULONG> q(3);
    // The counters start three steps before the 32-bit wrap, so the first round crosses it. Plain
    // modulo would fail there: 0xFFFFFFFF mod 3 is 0, and so is 0 mod 3, so two neighbouring
    // elements would share a slot.
    q.SetReadCounter(0xFFFFFFFDu);
    q.SetWriteCounter(0xFFFFFFFDu);
    SCA_ULONG got = 0;
    for (SCA_ULONG round = 0; round < 4; ++round) {
        for (SCA_ULONG i = 0; i < 3; ++i)
            ASSERT_EQ(q.Put(round * 10 + i), 1);
        ASSERT_EQ(q.Put(99), 0);
        ASSERT_EQ(q.Get(&got), 1);
        EXPECT_EQ(got, round * 10);
        // Refills the slot just freed, so the ring is full again while the read position stands in
        // its middle.
        ASSERT_EQ(q.Put(round * 10 + 3), 1);
        for (SCA_ULONG i = 1; i < 4; ++i) {
            ASSERT_EQ(q.Get(&got), 1);
            EXPECT_EQ(got, round * 10 + i) << "round " << round;
        }
    }
    EXPECT_LT(q.GetWriteCounter(), 0xFFFFFFFDu) << "the counters went round";

    SCA_FastQueue<SCA_ULONG> pow2(64);
    // 0xFFFFFFFF mod 64 is 63, so this element takes the last slot and the next counter, 0, leads
    // on to slot 0.
    pow2.SetReadCounter(0xFFFFFFFFu);
    pow2.SetWriteCounter(0xFFFFFFFFu);
    pow2.Put(1);
    EXPECT_EQ(pow2.GetWriteCounter(), 0u) << "a power of two wraps naturally";
    EXPECT_EQ(pow2.GetRing()[63], 1u);
}

TEST(SCA_FastDataQueue, FullRingRefusesAtOnce)
{
    SCA_FastDataQueue<SCA_ULONG> q(64);
    for (SCA_ULONG i = 1; i <= 64; ++i)
        ASSERT_EQ(q.Put(i), 1);
    auto start = Clock::now();
    EXPECT_EQ(q.Put(65), 0);
    // The bound is generous on purpose: it tells a refusal from a wait without failing on a busy
    // machine.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "a put never waits for room";
    EXPECT_EQ(q.Count(), 64u);
    SCA_ULONG got = 0;
    EXPECT_EQ(q.Get(&got, 0), 1);
    EXPECT_EQ(got, 1u) << "the first element put";
    EXPECT_EQ(q.Put(65), 1);
    for (SCA_ULONG i = 2; i <= 65; ++i) {
        ASSERT_EQ(q.Get(&got, 0), 1);
        ASSERT_EQ(got, i);
    }
    EXPECT_EQ(q.Get(&got, 0), 0);
}

TEST(SCA_FastDataQueue, ResetEmptiesRingAndSemaphore)
{
    SCA_FastDataQueue<SCA_ULONG> q(8);
    for (SCA_ULONG i = 0; i < 5; ++i)
        q.Put(i);
    q.Reset();
    EXPECT_EQ(q.Count(), 0u);
    EXPECT_EQ(q.GetQueue()->GetReadCounter(), 0u);
    EXPECT_EQ(q.GetQueue()->GetWriteCounter(), 0u);
    EXPECT_EQ(q.GetSemaphore()->GetCount(), 0u);
    SCA_ULONG got = 42;
    EXPECT_EQ(q.Get(&got, 0), 0);
    EXPECT_EQ(got, 42u);
    // All 8 places must be usable again, not just the 3 that were free before the reset.
    for (SCA_ULONG i = 0; i < 8; ++i)
        EXPECT_EQ(q.Put(i + 100), 1);
    EXPECT_EQ(q.Get(&got, 0), 1);
    EXPECT_EQ(got, 100u);
}

TEST(SCA_FastDataQueue, HolderMovesTheIndexesItself)
{
    SCA_FastDataQueue<SCA_ULONG> q(4);
    {
        // The inner queue is filled directly, so the caller has to hold the mutex that guards it.
        SCA_MutexLock lock(q.GetMutex());
        ASSERT_EQ(q.GetQueue()->Put(7), 1);
    }
    // Going past the outer Put means its semaphore unit must be added by hand. Without it the Get
    // below would find no unit and return 0, although the element is there.
    q.GetSemaphore()->Release();
    SCA_ULONG got = 0;
    EXPECT_EQ(q.Get(&got, 0), 1);
    EXPECT_EQ(got, 7u);
}

TEST(SCA_DataQueue, HoldsAtMostCapacityPlusOne)
{
    // The semaphore counts at most capacity + 1 units: a further element could
    // never be taken, so it is refused.
    SCA_DataQueue<SCA_ULONG> q(2);
    for (SCA_ULONG i = 0; i < 3; ++i)
        EXPECT_EQ(q.Put(i), 1);
    EXPECT_EQ(q.Put(3), 0);
    SCA_ULONG got = 0;
    for (SCA_ULONG i = 0; i < 3; ++i) {
        ASSERT_EQ(q.Get(&got, 0), 1);
        EXPECT_EQ(got, i);
    }
    EXPECT_EQ(q.Get(&got, 0), 0);
    EXPECT_EQ(q.Put(4), 1);
}

// --- both data queues ----------------------------------------------------------

template <class Q>
class DataQueueTest : public testing::Test {
};

typedef testing::Types<SCA_DataQueue<SCA_ULONG>, SCA_FastDataQueue<SCA_ULONG>> DataQueueTypes;
TYPED_TEST_SUITE(DataQueueTest, DataQueueTypes);

TYPED_TEST(DataQueueTest, EmptyGetWaitsForTheTimeOut)
{
    TypeParam q(64);
    EXPECT_EQ(q.GetStatus(), 1u);
    SCA_ULONG got = 42;
    auto start = Clock::now();
    EXPECT_EQ(q.Get(&got, 100), 0);
    // Ten milliseconds less than asked for allows for coarse timers.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));
    EXPECT_EQ(got, 42u);
    EXPECT_EQ(q.Get(&got, 0), 0);
    EXPECT_EQ(got, 42u);
}

TYPED_TEST(DataQueueTest, WaitingGetWakesOnPut)
{
    TypeParam q(64);
    std::atomic<int> result{-1};
    SCA_ULONG got = 0;
    std::thread consumer([&] { result = q.Get(&got, 10000); });
    // Gives the consumer time to start waiting. If it is slower, it finds the element on arrival
    // and the result is the same.
    SCA_Sleep(20);
    ASSERT_EQ(q.Put(5), 1);
    consumer.join();
    EXPECT_EQ(result.load(), 1);
    // A plain variable is enough here, because join orders the consumer's write before this read.
    EXPECT_EQ(got, 5u);
}

TYPED_TEST(DataQueueTest, ProducersAndConsumersLoseNothing)
{
    constexpr SCA_ULONG kProducers = 4;
    constexpr SCA_ULONG kPerProducer = 20000;
    constexpr SCA_ULONG kConsumers = 3;
    TypeParam q(64);
    std::atomic<SCA_ULONG> taken{0};
    std::vector<std::vector<SCA_ULONG>> received(kConsumers);

    std::vector<std::thread> threads;
    for (SCA_ULONG c = 0; c < kConsumers; ++c)
        threads.emplace_back([&, c] {
            // The time-out in Get brings an idle consumer back to this condition. With an endless
            // wait, one could hang after another had taken the last of the 80000 elements.
            while (taken.load() < kProducers * kPerProducer) {
                SCA_ULONG v = 0;
                if (q.Get(&v, 100)) {
                    // Each consumer has its own vector, so this needs no lock.
                    received[c].push_back(v);
                    ++taken;
                }
            }
        });
    for (SCA_ULONG p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (SCA_ULONG i = 0; i < kPerProducer; ++i)
                while (!q.Put(p * 1000000 + i))
                    std::this_thread::yield(); // full: the holder decides, here it retries
        });
    for (std::thread& t : threads)
        t.join();

    std::vector<SCA_ULONG> all;
    for (SCA_ULONG c = 0; c < kConsumers; ++c) {
        // Each consumer sees every producer's elements in the order put.
        std::map<SCA_ULONG, SCA_ULONG> last;
        for (SCA_ULONG v : received[c]) {
            SCA_ULONG p = v / 1000000;
            auto it = last.find(p);
            if (it != last.end()) {
                EXPECT_LT(it->second, v);
            }
            last[p] = v;
        }
        all.insert(all.end(), received[c].begin(), received[c].end());
    }
    ASSERT_EQ(all.size(), size_t(kProducers * kPerProducer));
    std::sort(all.begin(), all.end());
    // After sorting, equal values are neighbours. The right total with no repeats means none was
    // lost.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an element taken twice";
    EXPECT_EQ(q.Count(), 0u);
}

TYPED_TEST(DataQueueTest, QueuedElementsOutliveTheQueue)
{
    Tracked::destroyed = 0;
    Tracked objects[3];
    {
        // Same container shape as the test type, with object pointers.
        typedef std::conditional_t<std::is_same_v<TypeParam, SCA_DataQueue<SCA_ULONG>>, SCA_DataQueue<Tracked*>,
                                   SCA_FastDataQueue<Tracked*>>
            Q;
        // The queue is destroyed at the end of this block with two pointers still inside.
        Q q(8);
        for (Tracked& t : objects)
            ASSERT_EQ(q.Put(&t), 1);
        Tracked* got = nullptr;
        ASSERT_EQ(q.Get(&got, 0), 1);
        EXPECT_EQ(got, &objects[0]);
    }
    // Has to be checked while the array is still in scope, since its own end adds three to the
    // count.
    EXPECT_EQ(Tracked::destroyed, 0);
}

} // namespace
