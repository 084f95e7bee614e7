// The engine's pending queue: files come out in the order they went in and
// with what was queued for them, also when the array grows while its oldest
// task sits in the middle of it (the queue has wrapped round).
#include "SCA_DupPendingTask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

SCA_DupPendingTask Numbered(std::vector<tagSCA_DUP_FILE>* files, std::vector<tagSCA_DUP_SIZE>* sizes, SCA_ULONG n)
{
    SCA_DupPendingTask task(&(*files)[n], 2 + n % 3, n * 7, n * 11);
    task.m_sizeGroup = &(*sizes)[n];
    return task;
}

TEST(DupPendingRing, KeepsOrderAndContentThroughGrowthAfterWrapping)
{
    const SCA_ULONG total = 5000;
    std::vector<tagSCA_DUP_FILE> files(total);
    std::vector<tagSCA_DUP_SIZE> sizes(total);
    SCA_DupPendingRing ring;
    SCA_DupPendingTask out;
    EXPECT_FALSE(ring.Get(&out));
    // Three in, two out, over and over: the oldest task moves along the
    // array, and every growth finds the queue wrapped at another place.
    SCA_ULONG put = 0, taken = 0;
    while (put < total) {
        for (int i = 0; i < 3 && put < total; ++i)
            ASSERT_TRUE(ring.Put(Numbered(&files, &sizes, put++)));
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(ring.Get(&out));
            ASSERT_EQ(out.m_file, &files[taken]) << taken;
            ASSERT_EQ(out.m_sizeGroup, &sizes[taken]);
            ASSERT_EQ(out.m_type, 2 + taken % 3);
            ASSERT_EQ(out.m_crc, taken * 7);
            ASSERT_EQ(out.m_size, SCA_UINT64{taken} * 11);
            ++taken;
        }
        ASSERT_EQ(ring.Count(), put - taken);
    }
    while (ring.Get(&out)) {
        ASSERT_EQ(out.m_file, &files[taken]) << taken;
        ++taken;
    }
    EXPECT_EQ(taken, total);
    EXPECT_EQ(ring.Count(), 0u);
    ring.Put(Numbered(&files, &sizes, 1));
    ring.Clear();
    EXPECT_EQ(ring.Count(), 0u);
    EXPECT_FALSE(ring.Get(&out));
}

} // namespace
