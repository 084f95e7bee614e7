/*
 * Turns many Save calls into few writes by means of numbered tickets. Save takes the next ticket,
 * wakes the thread and sleeps until m_written reaches it. Run notes the highest ticket, reads the
 * records, writes them, then advances m_written and wakes the waiters. m_lock guards the counters,
 * failures and hooks; Run lets it go before it takes the configuration lock, so new tickets can be
 * taken during a save.
 */
#include "SCA_ConfigSaver.h"

#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Sync.h"

#include <system_error>

SCA_ConfigSaver::SCA_ConfigSaver(SCA_VirtualMutex* configLock, SCA_DupConfigUser* user)
    : m_configLock(configLock), m_user(user)
{
}

SCA_ConfigSaver::~SCA_ConfigSaver()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under m_lock so that the thread cannot miss it between testing its condition and
        // going to sleep.
        m_stopping = true;
    }
    m_asked.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SCA_ConfigSaver::Changed(const SCA_DupCommand* command)
{
    if (command)
        m_user->GetCommandList()->MarkChanged(command);
}

int SCA_ConfigSaver::SaveHeld()
{
    SCA_MutexLock hold(m_configLock);
    SCA_ULONG error = 0;
    return m_user->SaveConfig(&error);
}

void SCA_ConfigSaver::SetReadingHooks(ReadingHook begin, ReadingEndHook end)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_begin = begin;
    m_end = end;
}

void SCA_ConfigSaver::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    SCA_DupConfigReading reading;
    for (;;) {
        // Tickets still waiting are served before the thread ends.
        m_asked.wait(guard, [this] { return m_tickets > m_written || m_stopping; });
        if (m_tickets == m_written)
            return;
        // With 3 tickets written and 7 given out, this round covers 4 to 7; an eighth taken from
        // here on waits for the next round.
        SCA_UINT64 covers = m_tickets;
        ReadingHook begin = m_begin;
        ReadingEndHook end = m_end;
        guard.unlock();
        int ok = 0;
        SCA_UINT64 number = 0;
        {
            SCA_MutexLock hold(m_configLock);
            if (begin)
                begin(m_user);
            ok = m_user->ReadForSave(&reading, 1);
            // The reading object is reused from round to round, so after a failed read its number
            // is not relied on.
            number = ok ? reading.number : m_user->GetLastReadingNumber();
            if (end)
                end();
        }
        SCA_ULONG error = 0;
        if (ok)
            ok = m_user->WriteReading(reading, &error);
        guard.lock();
        // Must come before m_written moves, as the range starts there: (3, 7] is recorded with 4
        // waiters left.
        if (!ok)
            m_failed.push_back({m_written, covers, covers - m_written, number});
        m_written = covers;
        m_done.notify_all();
    }
}

int SCA_ConfigSaver::TakeResult(SCA_UINT64 ticket, SCA_UINT64* failedReading)
{
    for (auto it = m_failed.begin(); it != m_failed.end(); ++it) {
        if (ticket <= it->from || ticket > it->to)
            continue;
        if (failedReading)
            *failedReading = it->reading;
        // Each ticket has one waiter, so the count reaches zero when the last has its result and
        // the entry can go.
        if (--it->left == 0)
            m_failed.erase(it);
        return 0;
    }
    return 1;
}

int SCA_ConfigSaver::Save(SCA_UINT64* failedReading)
{
    if (failedReading)
        *failedReading = 0;
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_started) {
        try {
            m_thread = std::thread(&SCA_ConfigSaver::Run, this);
            m_started = true;
        } catch (const std::system_error&) {
            // Without the thread the caller saves itself, in reading order.
            guard.unlock();
            SCA_ULONG error = 0;
            return m_user->SaveConfigOutsideLock(m_configLock, &error);
        }
    }
    SCA_UINT64 ticket = ++m_tickets;
    m_asked.notify_one();
    m_done.wait(guard, [&] { return m_written >= ticket; });
    return TakeResult(ticket, failedReading);
}
