// The search-result feed record: its members, and its queue between a
// feeding and a viewing thread.
#include "SCA_SearchDisplay.h"
#include "SCA_SearchRuleFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Checks the record through which a search feeds its results to a viewer. It starts idle with
// empty counters, filters and queue, and keeps what its setters are given. The feeding side puts
// pointers into the output queue and updates the counters and the status, while the viewer takes
// the pointers out in the same order. The results belong to the caller throughout, so they have to
// outlive their time in the queue.
TEST(SearchDisplayTest, ConstructedIdleAndEmpty)
{
    auto display = std::make_unique<SCA_SearchDisplay>();
    EXPECT_EQ(display->GetStatus(), 1u);
    EXPECT_EQ(display->GetProcessStatus(), SCA_STATUS_IDLE);
    EXPECT_EQ(display->GetReadyResultCount(), 0u);
    EXPECT_EQ(display->GetMaxDisplayResult(), 0u);
    EXPECT_EQ(display->GetSubmittedDirs(), 0u);
    EXPECT_EQ(display->GetSubmittedFiles(), 0u);
    EXPECT_EQ(display->GetSubmittedResults(), 0u);
    EXPECT_EQ(display->GetSubmittedDiskSpace(), 0u);
    EXPECT_EQ(display->GetClsFilterActive(), 0);
    EXPECT_EQ(display->GetClsFilter()->GetRuleCount(), 0u);
    EXPECT_EQ(display->GetClsUserFilter()->Count(), 0u);
    EXPECT_EQ(display->GetOutputQueue()->Count(), 0u);
    EXPECT_EQ(display->GetOutputQueue()->GetQueue()->GetCapacity(), SCA_SearchDisplay::QUEUE_CAPACITY);
}

TEST(SearchDisplayTest, MembersKeepWhatIsSet)
{
    SCA_SearchDisplay display;
    display.SetProcessStatus(SCA_STATUS_RUNNING);
    display.SetReadyResultCount(11);
    display.SetMaxDisplayResult(5000);
    display.SetSubmittedDirs(12);
    display.SetSubmittedFiles(13);
    display.SetSubmittedResults(14);
    // The value lies above 32 bits, so a disk space member or accessor narrower than 64 bits would
    // return just 15.
    display.SetSubmittedDiskSpace(0x100000000ull + 15);
    display.SetClsFilterActive(1);
    EXPECT_EQ(display.GetProcessStatus(), SCA_STATUS_RUNNING);
    EXPECT_EQ(display.GetReadyResultCount(), 11u);
    EXPECT_EQ(display.GetMaxDisplayResult(), 5000u);
    EXPECT_EQ(display.GetSubmittedDirs(), 12u);
    EXPECT_EQ(display.GetSubmittedFiles(), 13u);
    EXPECT_EQ(display.GetSubmittedResults(), 14u);
    EXPECT_EQ(display.GetSubmittedDiskSpace(), 0x100000000ull + 15);
    EXPECT_EQ(display.GetClsFilterActive(), 1);

    // The filters are the viewer's to fill; the record owns the rules.
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRule* rule = nullptr;
    EXPECT_EQ(display.GetClsFilter()->AddRule(&factory, SCA_RULE_SIZE, &rule, SCA_NONE, SCA_NONE), 1);
    EXPECT_EQ(display.GetClsFilter()->GetRuleCount(), 1u);
    EXPECT_EQ(display.GetClsUserFilter()->AddItemToTail(7u), 1);
    EXPECT_EQ(display.GetClsUserFilter()->Count(), 1u);
}

// A feeding thread hands results over while the viewer takes them: every
// result arrives once, in order, and the queue never owns them.
TEST(SearchDisplayTest, ResultsPassFromFeederToViewerInOrder)
{
    constexpr SCA_ULONG kResults = 20000;
    // The vector gets its full size up front, because the queue carries addresses of its elements
    // and growing it later would move them.
    std::vector<tagSCA_FILE_FIND_RESULT> results(kResults);
    for (SCA_ULONG i = 0; i < kResults; ++i)
        results[i].FileSize = i;
    auto display = std::make_unique<SCA_SearchDisplay>();
    display->SetProcessStatus(SCA_STATUS_RUNNING);

    std::thread feeder([&] {
        for (SCA_ULONG i = 0; i < kResults; ++i) {
            // The return value matters here, since a full queue refuses the pointer and does not
            // wait. The counter is raised only after the result is in the queue.
            ASSERT_EQ(display->GetOutputQueue()->Put(&results[i]), 1);
            display->SetSubmittedResults(i + 1);
        }
        display->SetProcessStatus(SCA_STATUS_COMPLETED);
    });
    SCA_ULONG next = 0;
    while (next < kResults) {
        tagSCA_FILE_FIND_RESULT* r = nullptr;
        // A Get that finds nothing within its wait returns 0 and the loop simply tries again, so a
        // slow feeder does not fail the test.
        if (display->GetOutputQueue()->Get(&r, 100)) {
            // Addresses are compared, not contents: the viewer must receive the very object that
            // was put in, and in the order it was put.
            ASSERT_EQ(r, &results[next]);
            ++next;
        }
    }
    // The feeder sets its final status after the last Put, so the viewer can be through before
    // that happens. Joining first makes sure the values read below are the final ones.
    feeder.join();
    EXPECT_EQ(display->GetSubmittedResults(), kResults);
    EXPECT_EQ(display->GetProcessStatus(), SCA_STATUS_COMPLETED);

    // Results left queued stay the caller's when the record goes.
    ASSERT_EQ(display->GetOutputQueue()->Put(&results[0]), 1);
    // The record is destroyed with one result still queued. Reading that result afterwards works
    // because the queue did not free it.
    display.reset();
    EXPECT_EQ(results[0].FileSize, 0u);
}

TEST(SearchDisplayTest, FullQueueRefusesAtOnce)
{
    SCA_SearchDisplay display;
    tagSCA_FILE_FIND_RESULT result;
    auto* queue = display.GetOutputQueue();
    // The same pointer goes in each time; the queue does not filter duplicates, so one result is
    // enough to fill it.
    for (SCA_ULONG i = 0; i < SCA_SearchDisplay::QUEUE_CAPACITY; ++i)
        ASSERT_EQ(queue->Put(&result), 1) << i;
    // One more than the capacity is refused with 0, and the count shows that nothing queued was
    // pushed out to make room.
    EXPECT_EQ(queue->Put(&result), 0);
    EXPECT_EQ(queue->Count(), SCA_SearchDisplay::QUEUE_CAPACITY);
    queue->Reset();
    EXPECT_EQ(queue->Count(), 0u);
    tagSCA_FILE_FIND_RESULT* out = nullptr;
    // After the reset nothing is left to take, and a wait of 0 makes Get answer at once.
    EXPECT_EQ(queue->Get(&out, 0), 0);
}

} // namespace
