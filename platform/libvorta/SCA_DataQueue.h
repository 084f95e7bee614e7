// Queue between producer and consumer threads: a list queue guarded by its own
// mutex, with a counting semaphore that holds one unit per element a consumer
// may still take.
//
// Put locks without time-out, adds, unlocks, then releases one unit; it never
// waits. Get waits for a unit with a time-out (SCA_WAIT_TIMEOUT means the time
// passed and nothing is taken), then locks, takes the oldest element and
// unlocks. No operation holds the mutex while waiting on the semaphore.
#pragma once

#include "SCA_Queue.h"
#include "SCA_Sync.h"

#include <new>

template <class T>
class SCA_DataQueue : public SCA_Object {
public:
    // The capacity bounds the semaphore (maximum capacity + 1 units) and so
    // the number of elements that may wait in the queue at once.
    explicit SCA_DataQueue(SCA_ULONG capacity)
        : m_mutex(new (std::nothrow) SCA_Mutex), m_semaphore(new (std::nothrow) SCA_Semaphore(0, capacity + 1)),
          m_limit(capacity + 1)
    {
        m_status = 1;
    }

    ~SCA_DataQueue() override
    {
        if (m_mutex)
            m_mutex->Destroy();
        if (m_semaphore)
            m_semaphore->Destroy();
    }

    // 0 when the lock fails, the item cannot be allocated, or capacity + 1
    // elements already wait: a further element would have no semaphore unit
    // and no consumer could ever take it.
    int Put(T element)
    {
        if (!m_mutex || m_mutex->Lock(SCA_INFINITE) != SCA_WAIT_OK)
            return 0;
        int done = 0;
        if (m_queue.Count() < m_limit)
            done = m_queue.Put(element);
        m_mutex->Unlock();
        if (done && m_semaphore)
            m_semaphore->Release();
        return done;
    }

    // 1 with the oldest element; 0 on time-out or when nothing could be taken
    // (out untouched).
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

    // Elements now queued; a plain read, exact only under the mutex.
    SCA_ULONG Count() const { return m_queue.Count(); }
    SCA_Mutex* GetMutex() const { return m_mutex; }
    SCA_Semaphore* GetSemaphore() const { return m_semaphore; }
    // The inner queue; change it only with the mutex held, and release one
    // semaphore unit per element added.
    SCA_Queue<T>* GetQueue() { return &m_queue; }

private:
    SCA_DataQueue(const SCA_DataQueue&) = delete;
    SCA_DataQueue& operator=(const SCA_DataQueue&) = delete;

    SCA_Mutex* m_mutex;
    SCA_Semaphore* m_semaphore;
    SCA_Queue<T> m_queue;
    SCA_ULONG m_limit;
};
