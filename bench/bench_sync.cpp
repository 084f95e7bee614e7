// Cost of the synchronisation calls that workers make between items: a
// zero time-out poll of an event, a lock and unlock of a free mutex, and a
// release and take of a semaphore, all on one thread.
#include "SCA_PerfCounter.h"
#include "SCA_Sync.h"

#include <cstdio>

int main()
{
    const int rounds = 1000000;
    SCA_Event stop(1, 0);
    SCA_Mutex mutex;
    SCA_Semaphore sem(0, 2);

    SCA_PerfCounter timer;
    unsigned stops = 0;
    for (int i = 0; i < rounds; ++i)
        stops += stop.Wait(0) == SCA_WAIT_OK;
    double eventNs = timer.GetElapsedUs() * 1000.0 / rounds;

    timer.Start();
    for (int i = 0; i < rounds; ++i) {
        mutex.Lock(SCA_INFINITE);
        mutex.Unlock();
    }
    double mutexNs = timer.GetElapsedUs() * 1000.0 / rounds;

    timer.Start();
    for (int i = 0; i < rounds; ++i) {
        sem.Release();
        sem.Wait(0);
    }
    double semNs = timer.GetElapsedUs() * 1000.0 / rounds;

    std::printf("event Wait(0), not signalled: %8.1f ns per call (%u signalled)\n", eventNs, stops);
    std::printf("mutex Lock + Unlock, free:    %8.1f ns per pair\n", mutexNs);
    std::printf("semaphore Release + Wait(0):  %8.1f ns per pair\n", semNs);
    return 0;
}
