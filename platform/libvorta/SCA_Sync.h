// Synchronisation objects: the platform objects made by the factories and the
// wrappers that hold one each.
//
// Waits take a time-out in milliseconds (SCA_INFINITE for none) and answer
// SCA_WAIT_OK (1) when the object was acquired or signalled and
// SCA_WAIT_TIMEOUT (15) when the time passed. A wrapper whose platform object
// could not be made keeps status 0 and answers 0 to everything.
#pragma once

#include "SCA_Object.h"

class SCA_SyncObject : public SCA_Object {};

class SCA_VirtualMutex : public SCA_SyncObject {
public:
    virtual SCA_ULONG Lock(SCA_ULONG timeoutMs) = 0;
    virtual int Unlock() = 0;
};

class SCA_VirtualSemaphore : public SCA_SyncObject {
public:
    virtual SCA_ULONG Wait(SCA_ULONG timeoutMs) = 0;
    virtual int Release() = 0;
    // Units now available.
    virtual SCA_ULONG GetCount() = 0;
    // Takes up to max units without waiting; how many were taken.
    virtual SCA_ULONG TryWaitMany(SCA_ULONG max)
    {
        SCA_ULONG taken = 0;
        while (taken < max && Wait(0) == SCA_WAIT_OK)
            ++taken;
        return taken;
    }
    // Gives back count units; 0 when that would pass the maximum (none is
    // then given).
    virtual int ReleaseMany(SCA_ULONG count)
    {
        for (SCA_ULONG i = 0; i < count; ++i)
            if (!Release())
                return 0;
        return 1;
    }
};

class SCA_VirtualEvent : public SCA_SyncObject {
public:
    virtual SCA_ULONG Wait(SCA_ULONG timeoutMs) = 0;
    virtual int Set() = 0;
    virtual int Reset() = 0;
    // 1 when signalled now; never waits.
    virtual int IsSet() = 0;
};

// Platform factories; null when the object cannot be made.
// A recursive mutex (the owner thread may lock it again).
SCA_VirtualMutex* SCA_CreateMutex();
// A counting semaphore; Release beyond the maximum fails.
SCA_VirtualSemaphore* SCA_CreateSemaphore(SCA_ULONG initialCount, SCA_ULONG maximumCount);
// An event: manualReset 1 stays signalled until Reset, 0 releases one waiter
// and resets itself; initialState 1 starts signalled.
SCA_VirtualEvent* SCA_CreateEvent(int manualReset, int initialState);

class SCA_Mutex : public SCA_VirtualMutex {
public:
    SCA_Mutex();
    ~SCA_Mutex() override;
    SCA_ULONG Lock(SCA_ULONG timeoutMs = SCA_INFINITE) override;
    int Unlock() override;

private:
    SCA_Mutex(const SCA_Mutex&) = delete;
    SCA_Mutex& operator=(const SCA_Mutex&) = delete;
    SCA_VirtualMutex* m_obj;
};

class SCA_Semaphore : public SCA_VirtualSemaphore {
public:
    SCA_Semaphore(SCA_ULONG initialCount, SCA_ULONG maximumCount);
    ~SCA_Semaphore() override;
    SCA_ULONG Wait(SCA_ULONG timeoutMs) override;
    int Release() override;
    SCA_ULONG GetCount() override;
    SCA_ULONG TryWaitMany(SCA_ULONG max) override;
    int ReleaseMany(SCA_ULONG count) override;

private:
    SCA_Semaphore(const SCA_Semaphore&) = delete;
    SCA_Semaphore& operator=(const SCA_Semaphore&) = delete;
    SCA_VirtualSemaphore* m_obj;
};

class SCA_Event : public SCA_VirtualEvent {
public:
    SCA_Event(int manualReset, int initialState);
    ~SCA_Event() override;
    SCA_ULONG Wait(SCA_ULONG timeoutMs) override;
    int Set() override;
    int Reset() override;
    int IsSet() override;

private:
    SCA_Event(const SCA_Event&) = delete;
    SCA_Event& operator=(const SCA_Event&) = delete;
    SCA_VirtualEvent* m_obj;
};

// Holds a mutex for one scope.
class SCA_MutexLock {
public:
    explicit SCA_MutexLock(SCA_VirtualMutex* m) : m_mutex(m) { m_mutex->Lock(SCA_INFINITE); }
    ~SCA_MutexLock() { m_mutex->Unlock(); }
    SCA_MutexLock(const SCA_MutexLock&) = delete;
    SCA_MutexLock& operator=(const SCA_MutexLock&) = delete;

private:
    SCA_VirtualMutex* m_mutex;
};

// Sleeps the calling thread.
void SCA_Sleep(SCA_ULONG milliseconds);
