/*
 * Hands out mmap blocks and lists those given back; Take looks there for a block of exactly the
 * same rounded size before it maps a new one. Take and Give each work out that size from the
 * caller's byte count, so a block must come back with the count it was taken for.
 */
#include "SCA_PagePool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t kSmallestBlock = 64u << 10;

struct Kept {
    std::mutex lock;
    // Blocks given back, with their mapped sizes.
    std::vector<std::pair<void*, std::size_t>> blocks;
};

// The bytes asked for by the blocks taken and not yet given back.
std::atomic<std::size_t> g_held{0};

Kept& KeptBlocks()
{
    static Kept* kept = new Kept; // outlives every thread that gives back
    return *kept;
}

std::size_t MappedSize(std::size_t bytes)
{
    // For example, 1 byte becomes 65536 and 100000 bytes become 131072.
    return std::bit_ceil(std::max(bytes, kSmallestBlock));
}

} // namespace

void* SCA_PagePool::Take(std::size_t bytes)
{
    // bit_ceil is undefined when its result does not fit the type, so huge requests are turned
    // away first.
    if (bytes > (std::size_t(1) << 62))
        return nullptr;
    const std::size_t size = MappedSize(bytes);
    {
        Kept& kept = KeptBlocks();
        std::lock_guard<std::mutex> lk(kept.lock);
        auto it =
            std::find_if(kept.blocks.begin(), kept.blocks.end(), [size](const auto& b) { return b.second == size; });
        if (it != kept.blocks.end()) {
            // Order in the list has no meaning, so the last entry fills the gap.
            void* block = it->first;
            *it = kept.blocks.back();
            kept.blocks.pop_back();
            g_held += bytes;
            return block;
        }
    }
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    g_held += bytes;
    return block;
}

void SCA_PagePool::Give(void* block, std::size_t bytes)
{
    if (!block)
        return;
    g_held -= bytes;
    const std::size_t size = MappedSize(bytes);
    Kept& kept = KeptBlocks();
    std::lock_guard<std::mutex> lk(kept.lock);
    try {
        // Growing the list can throw; the block is then unmapped instead of kept.
        kept.blocks.emplace_back(block, size);
    } catch (...) {
        munmap(block, size);
    }
}

std::size_t SCA_PagePool::Drain()
{
    std::vector<std::pair<void*, std::size_t>> blocks;
    {
        Kept& kept = KeptBlocks();
        std::lock_guard<std::mutex> lk(kept.lock);
        // Swapping keeps the lock short: the munmap calls run after it is released.
        blocks.swap(kept.blocks);
    }
    std::size_t bytes = 0;
    for (const auto& [block, size] : blocks) {
        munmap(block, size);
        bytes += size;
    }
    return bytes;
}

std::size_t SCA_PagePool::Held()
{
    return g_held.load(std::memory_order_relaxed);
}
