// Fixed-capacity ring between producer and consumer threads, guarded by its
// own mutex, with a counting semaphore that holds one unit per element put.
//
// Put never waits for room: a full ring refuses at once. Get waits for a unit
// with a time-out (SCA_WAIT_TIMEOUT means the time passed), then takes one
// element under the mutex when the ring holds one.
#pragma once

#include "SCA_FastQueue.h"
#include "SCA_Sync.h"

#include <new>

template <class T>
class SCA_FastDataQueue : public SCA_Object {
public:
    explicit SCA_FastDataQueue(SCA_ULONG capacity) : m_mutex(nullptr), m_semaphore(nullptr), m_queue(capacity)
    {
        m_mutex = new (std::nothrow) SCA_Mutex;
        m_semaphore = new (std::nothrow) SCA_Semaphore(0, capacity + 1);
        m_status = 1;
    }

    ~SCA_FastDataQueue() override
    {
        if (m_mutex)
            m_mutex->Destroy();
        if (m_semaphore)
            m_semaphore->Destroy();
    }

    // 0 when the lock fails or the ring is full.
    int Put(T element)
    {
        if (!m_mutex || m_mutex->Lock(SCA_INFINITE) != SCA_WAIT_OK)
            return 0;
        int done = m_queue.Put(element);
        m_mutex->Unlock();
        if (done && m_semaphore)
            m_semaphore->Release();
        return done;
    }

    // 1 with the oldest element; 0 on time-out or an empty ring (out
    // untouched).
    int Get(T* element, SCA_ULONG timeoutMs)
    {
        if (m_semaphore && m_semaphore->Wait(timeoutMs) == SCA_WAIT_TIMEOUT)
            return 0;
        if (!m_mutex || m_mutex->Lock(SCA_INFINITE) != SCA_WAIT_OK)
            return 0;
        int done = m_queue.Get(element);
        m_mutex->Unlock();
        return done;
    }

    // Puts count elements under one lock, in order; how many went in (the
    // ring refuses the rest when it is full). For producers that hand on
    // several elements at a time.
    SCA_ULONG PutMany(const T* elements, SCA_ULONG count)
    {
        if (count == 0 || !m_mutex || m_mutex->Lock(SCA_INFINITE) != SCA_WAIT_OK)
            return 0;
        SCA_ULONG done = 0;
        while (done < count && m_queue.Put(elements[done]))
            ++done;
        m_mutex->Unlock();
        if (done && m_semaphore)
            m_semaphore->ReleaseMany(done);
        return done;
    }

    // Takes up to max of the oldest elements under one lock; waits up to
    // timeoutMs for the first when the ring is empty. How many were taken.
    SCA_ULONG GetMany(T* elements, SCA_ULONG max, SCA_ULONG timeoutMs)
    {
        if (max == 0 || !m_semaphore || !m_mutex)
            return 0;
        SCA_ULONG units = m_semaphore->TryWaitMany(max);
        if (units == 0) {
            if (timeoutMs == 0 || m_semaphore->Wait(timeoutMs) != SCA_WAIT_OK)
                return 0;
            units = 1 + m_semaphore->TryWaitMany(max - 1);
        }
        if (m_mutex->Lock(SCA_INFINITE) != SCA_WAIT_OK)
            return 0;
        SCA_ULONG taken = 0;
        while (taken < units && m_queue.Get(&elements[taken]))
            ++taken;
        m_mutex->Unlock();
        return taken;
    }

    // Elements now in the ring; a plain read, exact only under the mutex.
    SCA_ULONG Count() const { return m_queue.Count(); }
    SCA_Mutex* GetMutex() const { return m_mutex; }
    SCA_Semaphore* GetSemaphore() const { return m_semaphore; }
    // The inner ring; change it only with the mutex held, and release one
    // semaphore unit per element added.
    SCA_FastQueue<T>* GetQueue() { return &m_queue; }

    // Empties the ring (count and both counters back to 0) and takes back the
    // semaphore units of the dropped elements. Only while no other thread
    // uses the queue; the elements themselves are not touched.
    void Reset()
    {
        if (m_mutex)
            m_mutex->Lock(SCA_INFINITE);
        m_queue.Reset();
        if (m_mutex)
            m_mutex->Unlock();
        if (m_semaphore)
            while (m_semaphore->Wait(0) == SCA_WAIT_OK) {}
    }

private:
    SCA_FastDataQueue(const SCA_FastDataQueue&) = delete;
    SCA_FastDataQueue& operator=(const SCA_FastDataQueue&) = delete;

    SCA_Mutex* m_mutex;
    SCA_Semaphore* m_semaphore;
    SCA_FastQueue<T> m_queue;
};
