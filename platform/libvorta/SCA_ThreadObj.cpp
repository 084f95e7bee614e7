#include "SCA_ThreadObj.h"

#include "SCA_Report.h"

#include <cerrno>
#include <exception>
#include <new>
#include <system_error>

namespace {

// The object whose ThreadFunc runs on this thread; the destructor clears it
// when the thread destroys its own object, so the run knows not to touch the
// object again. Volatile: the run must read it again after ThreadFunc, which
// the compiler may otherwise assume left it unchanged.
thread_local SCA_ThreadObj* volatile t_running = nullptr;

#if defined(__x86_64__) || defined(__i386__)
bool ProcessorHasAvx()
{
    // The C runtime's check also asks the system whether it saves the AVX
    // registers: an instruction of them is safe only then.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}
#endif

} // namespace

void SCA_ResetVectorUpperState()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx = ProcessorHasAvx();
    if (avx)
        __asm__ volatile("vzeroupper");
#endif
}

SCA_ThreadObj::SCA_ThreadObj(int needWindowsCom) : m_needWindowsCom(needWindowsCom)
{
    m_stopEvent = new (std::nothrow) SCA_Event(1, 0);
    m_endEvent = new (std::nothrow) SCA_Event(1, 1);
}

SCA_ThreadObj::~SCA_ThreadObj()
{
    bool running;
    {
        std::lock_guard<std::mutex> lk(m_threadLock);
        running = m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id();
    }
    if (running) {
        if (IsRunning())
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_ThreadObj::~SCA_ThreadObj: thread still running, the derived class did not stop it");
        Join("SCA_ThreadObj");
    }
    {
        // A thread that destroys its own object cannot join itself: it is
        // detached, and its run ends without touching the object.
        std::lock_guard<std::mutex> lk(m_threadLock);
        if (m_thread.joinable())
            m_thread.detach();
    }
    if (t_running == this)
        t_running = nullptr;
    delete m_stopEvent;
    delete m_endEvent;
}

SCA_ULONG SCA_ThreadObj::ThreadFunc()
{
    return 0;
}

void SCA_ThreadObj::Run(SCA_ThreadObj* self)
{
    SCA_ULONG result = 0;
    SCA_ResetVectorUpperState();
    t_running = self;
    try {
        result = self->ThreadFunc();
    } catch (const std::exception& e) {
        if (t_running != self || self->m_reportErrors)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ThreadObj::ThreadFunc: unhandled exception - %s", e.what());
    } catch (...) {
        if (t_running != self || self->m_reportErrors)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ThreadObj::ThreadFunc: unhandled exception");
    }
    // The thread deleted its own object: nothing is left to mark.
    if (t_running != self)
        return;
    t_running = nullptr;
    self->m_threadResult.store(result, std::memory_order_release);
    self->m_threadStatus.store(SCA_STATUS_COMPLETED, std::memory_order_release);
    self->m_running.store(false, std::memory_order_release);
    // Last touch of the object: after this a joining owner may destroy it.
    self->m_endEvent->Set();
}

int SCA_ThreadObj::Lock(SCA_ULONG* error)
{
    if (!m_stopEvent || !m_endEvent || !m_stopEvent->GetStatus() || !m_endEvent->GetStatus()) {
        if (error)
            *error = ENOMEM;
        return 0;
    }
    std::lock_guard<std::mutex> lk(m_threadLock);
    if (m_thread.joinable()) {
        if (m_running.load(std::memory_order_acquire) || m_thread.get_id() == std::this_thread::get_id()) {
            if (error)
                *error = EBUSY;
            return 0;
        }
        // Ended but not yet joined: the join returns at once.
        m_thread.join();
    }
    m_stopEvent->Reset();
    m_endEvent->Reset();
    m_threadResult.store(0, std::memory_order_release);
    m_threadStatus.store(SCA_STATUS_RUNNING, std::memory_order_release);
    m_running.store(true, std::memory_order_release);
    try {
        m_thread = std::thread(&SCA_ThreadObj::Run, this);
    } catch (const std::system_error& e) {
        m_running.store(false, std::memory_order_release);
        m_threadStatus.store(SCA_STATUS_FAILED, std::memory_order_release);
        m_endEvent->Set();
        if (error)
            *error = static_cast<SCA_ULONG>(e.code().value());
        return 0;
    }
    m_waitObject = m_endEvent;
    return 1;
}

int SCA_ThreadObj::Unlock(const char* callerSource)
{
    {
        std::lock_guard<std::mutex> lk(m_threadLock);
        if (!m_thread.joinable())
            return 1;
        if (m_stopEvent)
            m_stopEvent->Set();
        if (m_thread.get_id() == std::this_thread::get_id())
            return 1;
    }
    return Join(callerSource);
}

int SCA_ThreadObj::Join(const char* callerSource)
{
    if (m_stopEvent)
        m_stopEvent->Set();
    if (m_endEvent->Wait(m_exitTimeout) != SCA_WAIT_OK) {
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "SCA_ThreadObj::Unlock: thread has not ended within " SCA_FMT_UL " ms (%s), still waiting",
                   m_exitTimeout, callerSource ? callerSource : "");
        m_endEvent->Wait(SCA_INFINITE);
    }
    std::thread ended;
    {
        std::lock_guard<std::mutex> lk(m_threadLock);
        if (m_thread.joinable())
            ended = std::move(m_thread);
    }
    if (ended.joinable())
        ended.join();
    return 1;
}

SCA_ULONG SCA_ThreadObj::Wait(SCA_ULONG timeoutMs)
{
    SCA_SyncObject* obj = m_waitObject;
    if (!obj || obj->GetStatus() == 0)
        return 0;
    if (auto* ev = dynamic_cast<SCA_VirtualEvent*>(obj))
        return ev->Wait(timeoutMs);
    if (auto* sem = dynamic_cast<SCA_VirtualSemaphore*>(obj))
        return sem->Wait(timeoutMs);
    if (auto* mtx = dynamic_cast<SCA_VirtualMutex*>(obj))
        return mtx->Lock(timeoutMs);
    return 0;
}
