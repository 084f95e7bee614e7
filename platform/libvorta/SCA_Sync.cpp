#include "SCA_Sync.h"

#include "SCA_Report.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLockSpins = 100;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

class PosixMutex final : public SCA_VirtualMutex {
public:
    PosixMutex() { m_status = 1; }
    SCA_ULONG Lock(SCA_ULONG timeoutMs) override
    {
        if (timeoutMs == SCA_INFINITE) {
            // Locks guard a few instructions (a ring slot, a counter): a
            // holder on another core lets go within a spin, which is far
            // cheaper than sleeping in the kernel and being woken.
            for (int spin = 0; spin < kLockSpins; ++spin) {
                if (m_mutex.try_lock())
                    return SCA_WAIT_OK;
                CpuRelax();
            }
            m_mutex.lock();
            return SCA_WAIT_OK;
        }
        if (timeoutMs == 0)
            return m_mutex.try_lock() ? SCA_WAIT_OK : SCA_WAIT_TIMEOUT;
        // The system clock form maps onto pthread_mutex_timedlock, which every
        // sanitizer understands.
        auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs);
        return m_mutex.try_lock_until(deadline) ? SCA_WAIT_OK : SCA_WAIT_TIMEOUT;
    }
    int Unlock() override
    {
        m_mutex.unlock();
        return 1;
    }

private:
    std::recursive_timed_mutex m_mutex;
};

// Waits on cv until pred holds or the time-out passes; the lock is held.
template <class Pred>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, SCA_ULONG timeoutMs, Pred pred)
{
    if (timeoutMs == SCA_INFINITE) {
        cv.wait(lk, pred);
        return true;
    }
    return cv.wait_until(lk, Clock::now() + std::chrono::milliseconds(timeoutMs), pred);
}

// The count is an atomic, so taking and giving a unit never touches the
// mutex; the mutex and the condition only serve threads that must sleep.
class PosixSemaphore final : public SCA_VirtualSemaphore {
public:
    PosixSemaphore(SCA_ULONG initial, SCA_ULONG maximum) : m_count(initial), m_max(maximum) { m_status = 1; }
    SCA_ULONG Wait(SCA_ULONG timeoutMs) override
    {
        if (TryTake())
            return SCA_WAIT_OK;
        if (timeoutMs == 0)
            return SCA_WAIT_TIMEOUT;
        std::unique_lock<std::mutex> lk(m_mutex);
        // Counted before the count is tested again, so that a Release that
        // finds no sleeper has already made its unit visible to this test.
        m_waiters.fetch_add(1);
        bool got = waitFor(m_cv, lk, timeoutMs, [this] { return TryTake(); });
        m_waiters.fetch_sub(1);
        return got ? SCA_WAIT_OK : SCA_WAIT_TIMEOUT;
    }
    int Release() override
    {
        SCA_ULONG count = m_count.load();
        do {
            if (count >= m_max)
                return 0;
        } while (!m_count.compare_exchange_weak(count, count + 1));
        // Producers on a busy queue release far more often than the consumer
        // sleeps; only a sleeping waiter costs a wake-up.
        if (m_waiters.load() > 0) {
            {
                std::lock_guard<std::mutex> g(m_mutex);
            }
            m_cv.notify_one();
        }
        return 1;
    }
    SCA_ULONG GetCount() override { return m_count.load(); }
    SCA_ULONG TryWaitMany(SCA_ULONG max) override
    {
        SCA_ULONG count = m_count.load();
        while (count > 0) {
            SCA_ULONG take = count < max ? count : max;
            if (m_count.compare_exchange_weak(count, count - take))
                return take;
        }
        return 0;
    }
    int ReleaseMany(SCA_ULONG units) override
    {
        SCA_ULONG count = m_count.load();
        do {
            if (units > m_max || count > m_max - units)
                return 0;
        } while (!m_count.compare_exchange_weak(count, count + units));
        if (m_waiters.load() > 0) {
            {
                std::lock_guard<std::mutex> g(m_mutex);
            }
            if (units == 1)
                m_cv.notify_one();
            else
                m_cv.notify_all();
        }
        return 1;
    }

private:
    bool TryTake()
    {
        SCA_ULONG count = m_count.load();
        while (count > 0)
            if (m_count.compare_exchange_weak(count, count - 1))
                return true;
        return false;
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::atomic<SCA_ULONG> m_count;
    const SCA_ULONG m_max;
    std::atomic<SCA_ULONG> m_waiters{0};
};

// The state is an atomic, so that testing a signalled event (the run event
// that workers pass once per item, the stop event they poll) takes no lock.
class PosixEvent final : public SCA_VirtualEvent {
public:
    PosixEvent(int manualReset, int initialState) : m_manual(manualReset != 0), m_set(initialState != 0)
    {
        m_status = 1;
    }
    SCA_ULONG Wait(SCA_ULONG timeoutMs) override
    {
        if (TryPass())
            return SCA_WAIT_OK;
        if (timeoutMs == 0)
            return SCA_WAIT_TIMEOUT;
        std::unique_lock<std::mutex> lk(m_mutex);
        if (!waitFor(m_cv, lk, timeoutMs, [this] { return TryPass(); }))
            return SCA_WAIT_TIMEOUT;
        return SCA_WAIT_OK;
    }
    int Set() override
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_set.store(true);
        }
        if (m_manual)
            m_cv.notify_all();
        else
            m_cv.notify_one();
        return 1;
    }
    int Reset() override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_set.store(false);
        return 1;
    }
    int IsSet() override { return m_set.load() ? 1 : 0; }

private:
    // A manual event stays signalled; an automatic one lets one waiter pass.
    bool TryPass()
    {
        if (m_manual)
            return m_set.load();
        bool expected = true;
        return m_set.compare_exchange_strong(expected, false);
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    const bool m_manual;
    std::atomic<bool> m_set;
};

} // namespace

SCA_VirtualMutex* SCA_CreateMutex()
{
    return new (std::nothrow) PosixMutex();
}

SCA_VirtualSemaphore* SCA_CreateSemaphore(SCA_ULONG initialCount, SCA_ULONG maximumCount)
{
    return new (std::nothrow) PosixSemaphore(initialCount, maximumCount);
}

SCA_VirtualEvent* SCA_CreateEvent(int manualReset, int initialState)
{
    return new (std::nothrow) PosixEvent(manualReset, initialState);
}

SCA_Mutex::SCA_Mutex() : m_obj(SCA_CreateMutex())
{
    if (m_obj)
        m_status = 1;
    else
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SCA_VirtualMutex");
}

SCA_Mutex::~SCA_Mutex()
{
    if (m_obj)
        m_obj->Destroy();
}

SCA_ULONG SCA_Mutex::Lock(SCA_ULONG timeoutMs)
{
    return m_obj ? m_obj->Lock(timeoutMs) : 0;
}

int SCA_Mutex::Unlock()
{
    return m_obj ? m_obj->Unlock() : 0;
}

SCA_Semaphore::SCA_Semaphore(SCA_ULONG initialCount, SCA_ULONG maximumCount)
    : m_obj(SCA_CreateSemaphore(initialCount, maximumCount))
{
    if (m_obj)
        m_status = 1;
    else
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SCA_VirtualSemaphore");
}

SCA_Semaphore::~SCA_Semaphore()
{
    if (m_obj)
        m_obj->Destroy();
}

SCA_ULONG SCA_Semaphore::Wait(SCA_ULONG timeoutMs)
{
    return m_obj ? m_obj->Wait(timeoutMs) : 0;
}

int SCA_Semaphore::Release()
{
    return m_obj ? m_obj->Release() : 0;
}

SCA_ULONG SCA_Semaphore::GetCount()
{
    return m_obj ? m_obj->GetCount() : 0;
}

SCA_ULONG SCA_Semaphore::TryWaitMany(SCA_ULONG max)
{
    return m_obj ? m_obj->TryWaitMany(max) : 0;
}

int SCA_Semaphore::ReleaseMany(SCA_ULONG count)
{
    return m_obj ? m_obj->ReleaseMany(count) : 0;
}

SCA_Event::SCA_Event(int manualReset, int initialState) : m_obj(SCA_CreateEvent(manualReset, initialState))
{
    if (m_obj)
        m_status = 1;
    else
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SCA_VirtualEvent");
}

SCA_Event::~SCA_Event()
{
    if (m_obj)
        m_obj->Destroy();
}

SCA_ULONG SCA_Event::Wait(SCA_ULONG timeoutMs)
{
    return m_obj ? m_obj->Wait(timeoutMs) : 0;
}

int SCA_Event::Set()
{
    return m_obj ? m_obj->Set() : 0;
}

int SCA_Event::Reset()
{
    return m_obj ? m_obj->Reset() : 0;
}

int SCA_Event::IsSet()
{
    return m_obj ? m_obj->IsSet() : 0;
}

void SCA_Sleep(SCA_ULONG milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
