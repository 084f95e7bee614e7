#include "SCA_Sync.h"

#include "SCA_Report.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class PosixMutex final : public SCA_VirtualMutex {
public:
    PosixMutex() { m_status = 1; }
    SCA_ULONG Lock(SCA_ULONG timeoutMs) override
    {
        if (timeoutMs == SCA_INFINITE) {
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

class PosixSemaphore final : public SCA_VirtualSemaphore {
public:
    PosixSemaphore(SCA_ULONG initial, SCA_ULONG maximum) : m_count(initial), m_max(maximum) { m_status = 1; }
    SCA_ULONG Wait(SCA_ULONG timeoutMs) override
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        if (m_count == 0) {
            if (timeoutMs == 0)
                return SCA_WAIT_TIMEOUT;
            ++m_waiters;
            bool got = waitFor(m_cv, lk, timeoutMs, [this] { return m_count > 0; });
            --m_waiters;
            if (!got)
                return SCA_WAIT_TIMEOUT;
        }
        --m_count;
        return SCA_WAIT_OK;
    }
    int Release() override
    {
        bool wake;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            if (m_count >= m_max)
                return 0;
            ++m_count;
            wake = m_waiters > 0;
        }
        // Producers on a busy queue release far more often than the consumer
        // sleeps; waking only a sleeping waiter saves a system call per unit.
        if (wake)
            m_cv.notify_one();
        return 1;
    }
    SCA_ULONG GetCount() override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    SCA_ULONG m_count;
    SCA_ULONG m_max;
    SCA_ULONG m_waiters = 0;
};

class PosixEvent final : public SCA_VirtualEvent {
public:
    PosixEvent(int manualReset, int initialState) : m_manual(manualReset != 0), m_set(initialState != 0) { m_status = 1; }
    SCA_ULONG Wait(SCA_ULONG timeoutMs) override
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        // Workers poll their stop event with a zero time-out between items:
        // answer at once instead of going through a timed wait.
        if (!m_set && timeoutMs == 0)
            return SCA_WAIT_TIMEOUT;
        if (!waitFor(m_cv, lk, timeoutMs, [this] { return m_set; }))
            return SCA_WAIT_TIMEOUT;
        if (!m_manual)
            m_set = false;
        return SCA_WAIT_OK;
    }
    int Set() override
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_set = true;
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
        m_set = false;
        return 1;
    }
    int IsSet() override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_set ? 1 : 0;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_manual;
    bool m_set;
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
