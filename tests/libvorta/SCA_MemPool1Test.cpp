/*
 * Checks a pool that hands out buffers one after another from pages of 32768 bytes and adds a page
 * when the current one is too short. Each fixture test starts from an initialised pool with one
 * page, then follows the page count and the allocated length, which counts requested bytes and not
 * the unused ends of pages. Releasing one buffer gives nothing back, while Reset and ClearAll do.
 */
#include "SCA_MemPool1.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

namespace {

using pelmr_test::ReportCatcher;

class MemPool1Test : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pool.GetStatus(), 1u);
        ASSERT_EQ(pool.Init(), 1);
        ASSERT_EQ(pool.GetPageCount(), 1u);
    }
    static unsigned char* Bytes(void* p) { return static_cast<unsigned char*>(p); }

    SCA_MemPool1 pool;
};

TEST_F(MemPool1Test, BuffersArePackedBackToBack)
{
    unsigned char* a = Bytes(pool.AllocBuffer(56));
    unsigned char* b = Bytes(pool.AllocBuffer(56));
    unsigned char* c = Bytes(pool.AllocBuffer(56));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b - a, 56);
    EXPECT_EQ(c - b, 56);
    EXPECT_EQ(pool.GetAllocatedLength(), 168u);
    EXPECT_EQ(pool.GetPageCount(), 1u);
    std::memset(a, 0xAB, 168); // the whole span is usable (checked by ASan)

    EXPECT_EQ(pool.ReleaseBuffer(b), 0);
    EXPECT_EQ(pool.GetAllocatedLength(), 168u) << "release changes nothing";
    // The next buffer lands at offset 168, although the 56 bytes released at offset 56 would have
    // held it.
    EXPECT_EQ(Bytes(pool.AllocBuffer(8)), c + 56) << "released space is not reused";
}

struct PageCase {
    const char* what;
    std::vector<SCA_ULONG> lengths; // allocations in order
    SCA_ULONG pages; // page count afterwards
    SCA_UINT64 allocated;
    bool lastRefused;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PageCase.
void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.what;
}

class MemPool1PageTest : public MemPool1Test, public testing::WithParamInterface<PageCase> {};

TEST_P(MemPool1PageTest, PagesAreAddedWhenTheCurrentOneIsShort)
{
    const PageCase& c = GetParam();
    ReportCatcher reports;
    void* last = nullptr;
    for (SCA_ULONG len : c.lengths)
        last = pool.AllocBuffer(len);
    EXPECT_EQ(last == nullptr, c.lastRefused);
    EXPECT_EQ(pool.GetPageCount(), c.pages);
    EXPECT_EQ(pool.GetAllocatedLength(), c.allocated);
    // Checked in both directions: a case that is not refused must also leave this message out.
    EXPECT_EQ(reports.Has(SCA_LEVEL_ERROR, "SCA_MemPool1: Unsupported buffer length - 32769"), c.lastRefused);
}

// In RestTooShort 32000 bytes leave 768, one less than the 769 asked for, so a second page is
// added and the total is 32769 without the lost 768. ExactRest asks for just those 768 and stays
// on one page.
INSTANTIATE_TEST_SUITE_P(Edges, MemPool1PageTest,
                         testing::Values(PageCase{"FullPage", {32768}, 1, 32768, false},
                                         PageCase{"FullPageThenOneByte", {32768, 1}, 2, 32769, false},
                                         PageCase{"Oversize", {32769}, 1, 0, true},
                                         PageCase{"OversizeAfterUse", {100, 32769}, 1, 100, true},
                                         PageCase{"ExactRest", {32000, 768}, 1, 32768, false},
                                         PageCase{"RestTooShort", {32000, 769}, 2, 32769, false},
                                         PageCase{"ZeroLength", {0, 32768}, 1, 32768, false},
                                         PageCase{"ThreePages", {20000, 20000, 20000}, 3, 60000, false}),
                         [](const testing::TestParamInfo<PageCase>& i) { return std::string(i.param.what); });

TEST_F(MemPool1Test, NewPageStartsAtItsData)
{
    unsigned char* a = Bytes(pool.AllocBuffer(32000));
    unsigned char* b = Bytes(pool.AllocBuffer(1000));
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b >= a && b < a + 32768) << "the rest of the old page stays unused";
    unsigned char* c = Bytes(pool.AllocBuffer(8));
    EXPECT_EQ(c, b + 1000);
    std::memset(b, 1, 1008);
}

TEST_F(MemPool1Test, PagesTakeTheListIds)
{
    EXPECT_EQ(pool.AddPage(), 1);
    EXPECT_EQ(pool.AddPage(), 1);
    EXPECT_EQ(pool.GetPageCount(), 3u);
    // The page that serves buffers now is the last one added.
    auto* buffer = Bytes(pool.AllocBuffer(16));
    // The cast holds only for the first buffer of a page, whose address is also that of the page
    // record. Init made page 0, so the two pages added here are 1 and 2.
    auto* page = reinterpret_cast<tagSCA_NIMB_MEM_PAGE*>(buffer);
    EXPECT_EQ(page->id, 2u);
    EXPECT_EQ(page->used, 16u);
    EXPECT_EQ(page->free, 32768u - 16u);
}

TEST_F(MemPool1Test, ClearAllFreesAndResetRewinds)
{
    EXPECT_EQ(pool.GetReady()->IsSet(), 1);
    // The first buffer fills page 0, the 100 bytes open page 1, and its remaining 32668 bytes are
    // too few for the third buffer, which opens page 2.
    unsigned char* first = Bytes(pool.AllocBuffer(32768));
    pool.AllocBuffer(100);
    pool.AllocBuffer(32768);
    EXPECT_EQ(pool.GetPageCount(), 3u);

    EXPECT_EQ(pool.Reset(), 1);
    EXPECT_EQ(pool.GetPageCount(), 1u) << "the oldest page is kept";
    EXPECT_EQ(pool.GetAllocatedLength(), 0u);
    EXPECT_EQ(Bytes(pool.AllocBuffer(8)), first) << "reused from its start";
    // The 8 bytes just taken leave too little on the kept page, so this full-length buffer is the
    // first of a new page and can be read as its record.
    auto* page = reinterpret_cast<tagSCA_NIMB_MEM_PAGE*>(Bytes(pool.AllocBuffer(32768)));
    EXPECT_EQ(page->id, 1u) << "numbering continues after the kept page";

    EXPECT_EQ(pool.ClearAll(), 1);
    EXPECT_EQ(pool.GetPageCount(), 0u);
    EXPECT_EQ(pool.GetAllocatedLength(), 0u);
    EXPECT_EQ(pool.GetReady()->IsSet(), 0);
    EXPECT_EQ(pool.Reset(), 1) << "nothing to rewind";

    // Without Init a buffer still gets a page rather than a crash.
    void* p = pool.AllocBuffer(24);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pool.GetPageCount(), 1u);
    EXPECT_EQ(reinterpret_cast<tagSCA_NIMB_MEM_PAGE*>(Bytes(p))->id, 0u) << "ids start again";
    EXPECT_EQ(pool.Init(), 1) << "Init keeps a pool that already has a page";
    EXPECT_EQ(pool.GetPageCount(), 1u);
    EXPECT_EQ(pool.GetAllocatedLength(), 24u);
}

TEST(SCA_MemPool1, UsedThroughTheInterface)
{
    // Destroy takes the place of delete, so the pointer must not be used after it.
    SCA_MemPool* pool = new SCA_MemPool1;
    EXPECT_EQ(pool->Init(), 1);
    EXPECT_NE(pool->AllocBuffer(40), nullptr);
    EXPECT_EQ(pool->GetAllocatedLength(), 40u);
    pool->Destroy(); // frees every page (checked by ASan / LSan)
}

} // namespace
