/*
 * Checks a pool that carves buffers out of pages and keeps released ones by size class to hand
 * them out again. The fixture tests start from an initialised pool with a class width of 16 and
 * follow its page, allocation, reuse and released counts. The last test is separate: it copies
 * text into a bounded buffer without cutting a UTF-8 character in two.
 */
#include "SCA_MemPool2.h"
#include "SCA_RecordText.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

using pelmr_test::ReportCatcher;

namespace {

class MemPool2 : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pool.Init(), 1); }
    SCA_MemPool2 pool{16};
};

TEST_F(MemPool2, LengthLimitsOfOnePage)
{
    ReportCatcher reports;
    void* full = pool.AllocBuffer(16380);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(pool.GetPageCount(), 1u);
    EXPECT_EQ(pool.AllocBuffer(16381), nullptr);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "SCA_MemPool2: Unsupported buffer length - 16381"));
    EXPECT_EQ(pool.GetPageCount(), 1u);
    // The full page is abandoned: the next buffer starts a new one.
    void* zero = pool.AllocBuffer(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(pool.GetPageCount(), 2u);
    void* next = pool.AllocBuffer(1);
    // The buffer of length 0 still takes 4 bytes of its page, so the next one gets an address of
    // its own.
    EXPECT_EQ(static_cast<char*>(next) - static_cast<char*>(zero), 4);
    EXPECT_EQ(pool.GetAllocCount(), 3u);
    // 16380 + 0 + 1: the refused request adds nothing.
    EXPECT_EQ(pool.GetAllocatedLength(), 16381u);
}

TEST_F(MemPool2, BuffersAreCarvedBackToBackAndKeepTheirBytes)
{
    std::vector<std::pair<unsigned char*, SCA_ULONG>> bufs;
    for (SCA_ULONG i = 0; i < 2000; ++i) {
        SCA_ULONG len = (i * 37) % 300;
        auto* b = static_cast<unsigned char*>(pool.AllocBuffer(len));
        ASSERT_NE(b, nullptr);
        std::memset(b, static_cast<int>(i & 0xFF), len);
        bufs.push_back({b, len});
    }
    // The check waits until all 2000 buffers are written, so that a buffer overlapping an earlier
    // one shows as a wrong byte there.
    for (SCA_ULONG i = 0; i < bufs.size(); ++i)
        for (SCA_ULONG k = 0; k < bufs[i].second; ++k)
            ASSERT_EQ(bufs[i].first[k], static_cast<unsigned char>(i & 0xFF));
}

TEST_F(MemPool2, ReleasedBuffersAreReusedWithinTheirSizeClass)
{
    void* a = pool.AllocBuffer(100);
    SCA_UINT64 before = pool.GetAllocatedLength();
    ASSERT_EQ(pool.ReleaseBuffer(a), 1);
    EXPECT_EQ(pool.GetAllocatedLength(), before - 100);
    SCA_ULONG buckets = 0, pages = 0;
    pool.GetReleasedCounts(&buckets, &pages);
    EXPECT_EQ(buckets, 1u);
    EXPECT_EQ(pages, 1u);

    // Same length: same address, counted as reuse.
    EXPECT_EQ(pool.AllocBuffer(100), a);
    EXPECT_EQ(pool.GetReuseCount(), 1u);
    EXPECT_EQ(pool.GetAllocCount(), 1u);
    // The emptied released page and its size class are gone.
    pool.GetReleasedCounts(&buckets, &pages);
    EXPECT_EQ(buckets, 0u);
    EXPECT_EQ(pages, 0u);

    // One byte shorter, same class (96..111): the longer buffer is taken.
    pool.ReleaseBuffer(a);
    EXPECT_EQ(pool.AllocBuffer(99), a);
    // Longer than the released buffer: a new one is carved.
    pool.ReleaseBuffer(a);
    // 101 / 16 is 6, as is 100 / 16, so both lengths share a class and the released buffer has to
    // be turned down for its length alone.
    void* c = pool.AllocBuffer(101);
    EXPECT_NE(c, a);
    // Another class entirely: not reused.
    EXPECT_NE(pool.AllocBuffer(50), a);
    // Released again after reuse, the allocated length does not wrap.
    pool.ReleaseBuffer(c);
    pool.ReleaseBuffer(pool.AllocBuffer(101));
    // The length is unsigned: subtracting too much would wrap to a huge value, far above this
    // bound of 1048576.
    EXPECT_LT(pool.GetAllocatedLength(), 1u << 20);
}

TEST_F(MemPool2, LengthsTwoHundredFiftySixWidthsApartShareAClass)
{
    // 5 / 16 is 0 and 4101 / 16 is 256, which are equal modulo 256.
    EXPECT_EQ(pool.GetSizeClass(5), pool.GetSizeClass(5 + 256 * 16));
    void* big = pool.AllocBuffer(5 + 256 * 16);
    pool.ReleaseBuffer(big);
    EXPECT_EQ(pool.AllocBuffer(5), big);
}

TEST_F(MemPool2, ManyReleasesFillSeveralReleasedPagesAndDrainThem)
{
    std::vector<void*> bufs;
    for (int i = 0; i < 600; ++i)
        bufs.push_back(pool.AllocBuffer(20));
    for (void* b : bufs)
        ASSERT_EQ(pool.ReleaseBuffer(b), 1);
    SCA_ULONG buckets = 0, pages = 0;
    pool.GetReleasedCounts(&buckets, &pages);
    EXPECT_EQ(buckets, 1u);
    EXPECT_EQ(pages, 3u);
    std::set<void*> handed;
    for (int i = 0; i < 600; ++i)
        handed.insert(pool.AllocBuffer(20));
    // The order of reuse is left open; equal sets of 600 addresses also prove that none was handed
    // out twice.
    EXPECT_EQ(handed, std::set<void*>(bufs.begin(), bufs.end()));
    pool.GetReleasedCounts(&buckets, &pages);
    EXPECT_EQ(buckets, 0u);
    EXPECT_EQ(pages, 0u);
    EXPECT_EQ(pool.GetReuseCount(), 600u);
}

TEST_F(MemPool2, ResetAndClearAllGiveMemoryBack)
{
    for (int i = 0; i < 100; ++i)
        pool.AllocBuffer(1000);
    pool.ReleaseBuffer(pool.AllocBuffer(8));
    EXPECT_GT(pool.GetPageCount(), 1u);
    pool.Reset();
    EXPECT_EQ(pool.GetPageCount(), 1u);
    EXPECT_EQ(pool.GetAllocatedLength(), 0u);
    SCA_ULONG buckets = 1, pages = 1;
    pool.GetReleasedCounts(&buckets, &pages);
    EXPECT_EQ(buckets + pages, 0u);
    // The largest length fits only a page used from its start, so this shows that Reset rewound
    // the kept page.
    EXPECT_NE(pool.AllocBuffer(16380), nullptr);
    EXPECT_EQ(pool.GetPageCount(), 1u);
    pool.ClearAll();
    EXPECT_EQ(pool.GetPageCount(), 0u);
    EXPECT_NE(pool.AllocBuffer(10), nullptr);
}

TEST(SCA_RecordText, CopiesAreBoundedOnCharacterBoundaries)
{
    struct Case {
        const char* text;
        // Room in bytes with the terminator: 4 stores at most three bytes of text.
        std::size_t size;
        const char* stored;
        // 1 if nothing was dropped; a null text counts as whole and stores an empty string.
        int whole;
    };
    const Case cases[] = {
        {"abc", 4, "abc", 1},
        {"abcd", 4, "abc", 0},
        {"ab\xC3\xA9", 4, "ab", 0}, // é would be cut in half
        {"a\xE6\x97\xA5z", 4, "a", 0}, // a three-byte character
        {"a\xE6\x97\xA5z", 5, "a\xE6\x97\xA5", 0},
        {nullptr, 4, "", 1},
    };
    for (const Case& c : cases) {
        char buf[8];
        std::memset(buf, 'Q', sizeof buf);
        EXPECT_EQ(sca_set_record_text(buf, c.size, c.text), c.whole);
        EXPECT_STREQ(buf, c.stored);
        // The byte just past the given size must keep its Q; the largest size is 5, so the index
        // stays inside buf.
        EXPECT_EQ(buf[c.size], 'Q');
    }
}

} // namespace
