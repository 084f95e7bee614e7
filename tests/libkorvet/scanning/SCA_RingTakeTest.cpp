#include "SCA_RingTake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Record {
    int id = 0;
};

SCA_RingWaitCounts Since(const SCA_RingWaitCounts& before)
{
    const SCA_RingWaitCounts now = SCA_GetRingWaitCounts();
    return {now.polls - before.polls, now.hits - before.hits, now.sleeps - before.sleeps};
}

} // namespace

// A consumer whose producer waits on something slow (the disk) gets each
// record long after any polling could find it: after its first few waits it
// sleeps at once, polling only now and then to notice a faster producer.
// The producer here hands a record on only once the consumer has given up
// and gone to sleep, so every poll misses however slowly this machine (or
// an instrumented build) polls. (Run with at least four processors: with
// fewer, polling is a few yields.)
TEST(RingTake, ConsumerOfASlowProducerSleepsInsteadOfPolling)
{
    if (!SCA_RingSpinAllowed())
        GTEST_SKIP() << "with fewer than four processors a wait always yields a few times first";
    constexpr int kRecords = 64;
    SCA_FastDataQueue<Record*> ring(kRecords);
    std::vector<Record> records(kRecords);
    const SCA_RingWaitCounts before = SCA_GetRingWaitCounts();
    std::thread producer([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < kRecords; ++i) {
            while (Since(before).sleeps <= static_cast<unsigned long long>(i)) {
                if (std::chrono::steady_clock::now() > giveUp)
                    return;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            records[i].id = i;
            ASSERT_EQ(1, ring.Put(&records[i]));
        }
    });
    std::vector<int> got;
    for (int i = 0; i < kRecords; ++i) {
        Record* record = nullptr;
        if (!SCA_RingTake(&ring, &record, 5000, [] { return false; }))
            break;
        got.push_back(record->id);
    }
    producer.join();
    ASSERT_EQ(static_cast<std::size_t>(kRecords), got.size());
    for (int i = 0; i < kRecords; ++i)
        EXPECT_EQ(i, got[i]);
    const SCA_RingWaitCounts waits = Since(before);
    // Five misses drop the polling, then one wait in eight probes: about
    // 12 polls for 64 waits, each of which ends in a sleep; polling every
    // wait would make 64 polls.
    EXPECT_EQ(0u, waits.hits);
    EXPECT_LE(waits.polls, 16u);
    EXPECT_EQ(static_cast<unsigned long long>(kRecords), waits.sleeps);
}

// A stop seen after the polling ends the wait without sleeping; an empty
// ring ends it after the time-out. Either way nothing is taken.
TEST(RingTake, StopOrTimeOutEndsTheWaitEmptyHanded)
{
    SCA_FastDataQueue<Record*> ring(4);
    Record* record = nullptr;
    SCA_RingWaitCounts before = SCA_GetRingWaitCounts();
    EXPECT_EQ(0u, SCA_RingTakeMany(&ring, &record, 1, 60000, [] { return true; }));
    EXPECT_EQ(0u, Since(before).sleeps);
    EXPECT_EQ(nullptr, record);

    before = SCA_GetRingWaitCounts();
    EXPECT_EQ(0, SCA_RingTake(&ring, &record, 20, [] { return false; }));
    EXPECT_EQ(1u, Since(before).sleeps);
    EXPECT_EQ(nullptr, record);
}
