// Elements per second moved through the data queues from one producer thread
// to one consumer thread (and, for scale, by one thread alone), with the heap
// allocations made while they run: the ring of a fast data queue must make
// none after construction; the list queue makes one item per element.
#include "SCA_DataQueue.h"
#include "SCA_FastDataQueue.h"

#include "AllocCounter.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
    double perSecond;
    unsigned long long newCalls;
    SCA_ULONG received;
};

// Moves count elements; a refused put means the queue is full, and the
// producer tries again.
template <class Q>
Result Run(Q& queue, SCA_ULONG count)
{
    std::atomic<bool> go{false};
    SCA_ULONG received = 0;
    SCA_ULONG* dummy = reinterpret_cast<SCA_ULONG*>(0x1000);
    std::thread consumer([&] {
        while (!go.load())
            std::this_thread::yield();
        SCA_ULONG* element = nullptr;
        while (received < count)
            if (queue.Get(&element, 100))
                ++received;
    });
    std::thread producer([&] {
        while (!go.load())
            std::this_thread::yield();
        for (SCA_ULONG i = 0; i < count; ++i)
            while (!queue.Put(dummy + (i & 0xFF)))
                std::this_thread::yield();
    });
    g_allocations = 0;
    auto start = Clock::now();
    go = true;
    producer.join();
    consumer.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {count / seconds, g_allocations.load(), received};
}

void Print(const char* what, SCA_ULONG count, const Result& r)
{
    std::printf("%-34s %10u elements  %12.0f elements/s  %llu operator new calls during the run\n", what,
                static_cast<unsigned>(r.received), r.perSecond, r.newCalls);
    if (r.received != count)
        std::printf("  LOST ELEMENTS: %u of %u\n", static_cast<unsigned>(count - r.received),
                    static_cast<unsigned>(count));
}

} // namespace

int main()
{
    const SCA_ULONG count = 5000000;
    {
        SCA_FastDataQueue<SCA_ULONG*> queue(64);
        Print("SCA_FastDataQueue (capacity 64)", count, Run(queue, count));
    }
    {
        SCA_FastDataQueue<SCA_ULONG*> queue(4096);
        Print("SCA_FastDataQueue (capacity 4096)", count, Run(queue, count));
    }
    {
        SCA_DataQueue<SCA_ULONG*> queue(1000000);
        Print("SCA_DataQueue (capacity 1000000)", count, Run(queue, count));
    }
    {
        // One thread, no contention: the cost of the queue operations alone.
        SCA_FastDataQueue<SCA_ULONG*> queue(64);
        SCA_ULONG* element = nullptr;
        g_allocations = 0;
        auto start = Clock::now();
        for (SCA_ULONG i = 0; i < count; ++i) {
            queue.Put(element);
            queue.Get(&element, 0);
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Print("SCA_FastDataQueue, one thread", count, {count / seconds, g_allocations.load(), count});
    }
    return 0;
}
