// Large blocks in anonymous mappings of their own, kept for reuse once
// given back and unmapped together by Drain. A block is never part of a
// thread's heap, so what a burst of large blocks used goes back to the
// system as soon as Drain runs; between bursts the kept blocks are taken
// again with their pages already in memory (mapping and faulting pages in
// for every block costs more than the work done with it).
#pragma once

#include <cstddef>

class SCA_PagePool {
public:
    // A block of at least bytes (rounded up to a power of two of at least
    // 64 KiB); nullptr when no memory can be had.
    static void* Take(std::size_t bytes);
    // A block Take returned for the same bytes; kept until Drain.
    static void Give(void* block, std::size_t bytes);
    // Unmaps every kept block; the bytes of address space handed back.
    static std::size_t Drain();
    // The bytes asked for by the blocks taken and not given back.
    static std::size_t Held();
};
