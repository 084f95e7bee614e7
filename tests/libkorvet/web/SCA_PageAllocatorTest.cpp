// The memory that holds request bodies: a large block is a mapping of its
// own, kept once given back and taken again, and gone from the process once
// the pool is drained; a text growing across the boundary between heap
// blocks and pages keeps its bytes.
#include "SCA_PageAllocator.h"
#include "SCA_PagePool.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace pelmr_test {
namespace {

using PageText = std::basic_string<char, std::char_traits<char>, SCA_PageAllocator<char>>;

// Whether the page holding p is mapped in this process.
bool Mapped(const void* p)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    unsigned char resident[1] = {};
    void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) & ~(page - 1));
    return mincore(start, page, resident) == 0 || errno != ENOMEM;
}

TEST(PageAllocatorTest, LargeBlockIsKeptForReuseUntilThePoolIsDrained)
{
    SCA_PagePool::Drain();
    SCA_PageAllocator<char> allocator;
    for (std::size_t size : {SCA_PAGE_ALLOCATOR_MIN, std::size_t(1) << 20, (std::size_t(1) << 20) + 1}) {
        char* block = allocator.allocate(size);
        block[0] = 'a';
        block[size - 1] = 'z';
        allocator.deallocate(block, size);
        // Kept: the next block of its size is the same mapping.
        char* again = allocator.allocate(size);
        EXPECT_EQ(again, block) << size;
        allocator.deallocate(again, size);
        EXPECT_TRUE(Mapped(block + size - 1)) << size;
        EXPECT_GE(SCA_PagePool::Drain(), size);
        EXPECT_FALSE(Mapped(block)) << size;
        EXPECT_FALSE(Mapped(block + size - 1)) << size;
    }
    // A block in use is not the pool's to drain.
    char* held = allocator.allocate(SCA_PAGE_ALLOCATOR_MIN);
    held[0] = 'h';
    EXPECT_EQ(SCA_PagePool::Drain(), 0u);
    EXPECT_TRUE(Mapped(held));
    allocator.deallocate(held, SCA_PAGE_ALLOCATOR_MIN);
    SCA_PagePool::Drain();
}

TEST(PageAllocatorTest, TextGrowingIntoPagesAndBackKeepsItsBytes)
{
    PageText text;
    std::string expected;
    // Appends of uneven sizes carry the text from heap blocks into pages.
    for (std::size_t i = 0; expected.size() < (std::size_t(3) << 20); ++i) {
        std::string piece(1 + (i * 7919) % 40000, static_cast<char>('a' + i % 26));
        text.append(piece);
        expected += piece;
    }
    ASSERT_EQ(std::string(text.data(), text.size()), expected);
    PageText copy = text;
    text.resize(100);
    text.shrink_to_fit();
    EXPECT_EQ(std::string(text.data(), text.size()), expected.substr(0, 100));
    EXPECT_EQ(std::string(copy.data(), copy.size()), expected);
    PageText moved = std::move(copy);
    EXPECT_EQ(std::string(moved.data(), moved.size()), expected);
    SCA_PagePool::Drain();
}

// The connection threads take and give back blocks while the server's
// watcher drains the pool (a burst of large bodies ending as others begin):
// a block a thread holds keeps its bytes through every drain, and one given
// back is either taken again whole or unmapped, never both.
TEST(PageAllocatorTest, ThreadsTakeAndGiveBlocksWhileThePoolIsDrained)
{
    SCA_PagePool::Drain();
    const std::size_t heldBefore = SCA_PagePool::Held();
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> running{kThreads};
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            SCA_PageAllocator<char> allocator;
            for (int round = 0; round < kRounds; ++round) {
                // Sizes shared between threads, so that one takes a block
                // another gave back.
                const std::size_t size = SCA_PAGE_ALLOCATOR_MIN << (round % 3);
                const char mark = static_cast<char>('a' + (t * 7 + round) % 26);
                char* block = allocator.allocate(size);
                block[0] = mark;
                block[size / 2] = mark;
                block[size - 1] = mark;
                std::this_thread::yield();
                if (block[0] != mark || block[size / 2] != mark || block[size - 1] != mark)
                    ++damaged;
                allocator.deallocate(block, size);
            }
            --running;
        });
    }
    std::size_t drained = 0;
    while (running > 0)
        drained += SCA_PagePool::Drain();
    for (std::thread& thread : threads)
        thread.join();
    drained += SCA_PagePool::Drain();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(SCA_PagePool::Held(), heldBefore);
    EXPECT_GT(drained, 0u);
}

} // namespace
} // namespace pelmr_test
