// Thread base of the workers: one thread per object, started by Lock and
// stopped cooperatively by Unlock.
//
// A derived class supplies ThreadFunc. The thread is never killed: Unlock
// signals the stop event and the thread function is expected to test it
// between items (GetStopEvent()->Wait(0) == SCA_WAIT_OK, or IsStopRequested())
// and return. Pausing is the derived class's business: it keeps a manual
// SCA_Event(1, 1) as its run event, resets it to pause and sets it to go on,
// and its thread waits on it between items; whoever stops a paused worker sets
// the run event first so that the thread can see its stop event.
//
// Destruction: by the time ~SCA_ThreadObj runs, the derived part of the
// object (and with it ThreadFunc) is gone, so a derived class whose thread may
// still run must call Unlock in its own destructor. The base destructor, when
// it still finds a running thread, reports that at level 5, signals the stop
// event and joins, so the process does not end abruptly, but the thread then
// may already use a destroyed object.
#pragma once

#include "SCA_Sync.h"

#include <atomic>
#include <mutex>
#include <thread>

// Puts the upper halves of the AVX registers of the calling thread in their
// initial state (nothing on a processor without AVX). A thread inherits its
// starter's vector state, and Qt's drawing leaves those halves in use on the
// GUI thread; while they are, every SSE instruction of a worker pays a
// penalty. Every SCA_ThreadObj thread calls it before ThreadFunc.
void SCA_ResetVectorUpperState();

class SCA_ThreadObj : public SCA_Object {
public:
    // needWindowsCom is kept for NeedWindowsCOM and has no effect here. The
    // status word stays 0: a derived constructor sets it when it has finished.
    explicit SCA_ThreadObj(int needWindowsCom = 0);
    ~SCA_ThreadObj() override;

    // Starts the thread running ThreadFunc. Returns 1, or 0 with an errno
    // value in *error: EBUSY while the thread of an earlier start still runs,
    // ENOMEM when the events could not be made, or the system's code when no
    // thread could be created. A thread that has ended is joined first, so an
    // object may be started again. The stop event is reset by every start.
    virtual int Lock(SCA_ULONG* error);

    // Asks the thread to stop (sets the stop event) and waits for it to end,
    // then joins it. When it has not ended within the exit time-out, that is
    // reported at level 4 with callerSource and the wait goes on: a thread is
    // never killed. Called on the object's own thread it only sets the stop
    // event (a thread cannot join itself); the next Lock, Unlock or the
    // destructor joins. Returns 1 (also when no thread was started).
    virtual int Unlock(const char* callerSource);

    // The thread body. The base does nothing and returns 0.
    virtual SCA_ULONG ThreadFunc();

    // Waits on the wait object: 1 when it was signalled, 15 when the time-out
    // passed, 0 when there is no wait object or its status word is 0. After
    // the first start the wait object is the thread's end event, so Wait tells
    // whether the thread has ended; before it there is none.
    SCA_ULONG Wait(SCA_ULONG timeoutMs);

    // Signalled by Unlock; manual reset, reset by Lock.
    SCA_Event* GetStopEvent() { return m_stopEvent; }

    // 1 when a stop has been requested since the last start.
    int IsStopRequested() { return m_stopEvent && m_stopEvent->IsSet() ? 1 : 0; }

    // 1 from a successful Lock until ThreadFunc has returned.
    int IsRunning() const { return m_running.load(std::memory_order_acquire) ? 1 : 0; }

    // Process status of the thread: 10 before the first start, 11 while it
    // runs, 1 after ThreadFunc returned, 0 when it could not be started.
    SCA_ULONG GetThreadStatus() const { return m_threadStatus.load(std::memory_order_acquire); }
    void SetThreadStatus(SCA_ULONG status) { m_threadStatus.store(status, std::memory_order_release); }

    // What the last ThreadFunc returned (0 before it has).
    SCA_ULONG GetThreadResult() const { return m_threadResult.load(std::memory_order_acquire); }

    int NeedWindowsCOM() const { return m_needWindowsCom; }

    // When set (the default), an exception that escapes ThreadFunc is reported
    // at level 5; it is always caught so that the process goes on.
    int GetReportThreadErrors() const { return m_reportErrors; }
    void SetReportThreadErrors(int report) { m_reportErrors = report; }

    // How long Unlock waits before it reports a thread that does not end.
    SCA_ULONG GetThreadExitTimeout() const { return m_exitTimeout; }
    void SetThreadExitTimeout(SCA_ULONG timeoutMs) { m_exitTimeout = timeoutMs; }

protected:
    // The synchronisation object that Wait waits on.
    void SetWaitObject(SCA_SyncObject* object) { m_waitObject = object; }

private:
    SCA_ThreadObj(const SCA_ThreadObj&) = delete;
    SCA_ThreadObj& operator=(const SCA_ThreadObj&) = delete;

    static void Run(SCA_ThreadObj* self);
    int Join(const char* callerSource);

    SCA_SyncObject* m_waitObject = nullptr;
    SCA_Event* m_stopEvent = nullptr;
    std::atomic<SCA_ULONG> m_threadStatus{SCA_STATUS_IDLE};
    int m_needWindowsCom;
    int m_reportErrors = 1;
    SCA_ULONG m_exitTimeout = 30000;

    SCA_Event* m_endEvent = nullptr; // manual, set when ThreadFunc has returned
    std::atomic<bool> m_running{false};
    std::atomic<SCA_ULONG> m_threadResult{0};
    std::mutex m_threadLock; // guards m_thread
    std::thread m_thread;
};
