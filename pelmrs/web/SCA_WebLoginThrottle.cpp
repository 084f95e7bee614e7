/*
 * Keeps failed logins in two tables, by address and by account, and turns an entry's count and
 * last time into a wait. The login asks SecondsToWait before it checks a password, then reports
 * the outcome through Failed or Succeeded. These three take m_lock once; the Locked helpers run
 * under it and must not take it again, as the mutex is not recursive.
 */
#include "SCA_WebLoginThrottle.h"

#include <algorithm>

SCA_WebLoginThrottle::SCA_WebLoginThrottle(Clock clock, std::size_t capacity)
    : m_clock(std::move(clock)), m_capacity(capacity ? capacity : 1)
{
}

std::chrono::steady_clock::time_point SCA_WebLoginThrottle::Now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

std::chrono::seconds SCA_WebLoginThrottle::WaitAfter(SCA_ULONG failures)
{
    if (failures == 0)
        return std::chrono::seconds(0);
    std::chrono::seconds wait = SCA_WEB_LOGIN_WAIT_FIRST;
    // Three failures double the wait twice, 1 to 2 to 4 seconds. Stopping at the maximum keeps a
    // high count from overflowing it.
    for (SCA_ULONG i = 1; i < failures && wait < SCA_WEB_LOGIN_WAIT_MAX; ++i)
        wait *= 2;
    return std::min(wait, SCA_WEB_LOGIN_WAIT_MAX);
}

SCA_WebLoginThrottle::Entry* SCA_WebLoginThrottle::FindLocked(Table* table, const std::string& key,
                                                              std::chrono::steady_clock::time_point now)
{
    auto it = table->find(key);
    if (it == table->end())
        return nullptr;
    // Entries expire only when looked up; an old one nobody asks for stays until it is replaced.
    if (now - it->second.last >= SCA_WEB_LOGIN_FORGET_SECONDS) {
        table->erase(it);
        return nullptr;
    }
    return &it->second;
}

void SCA_WebLoginThrottle::CountLocked(Table* table, const std::string& key, std::chrono::steady_clock::time_point now)
{
    Entry* e = FindLocked(table, key, now);
    if (!e) {
        // Room is made before the insert. As m_capacity is at least 1, a full table has an entry
        // to erase.
        if (table->size() >= m_capacity) {
            auto oldest = std::min_element(table->begin(), table->end(),
                                           [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
            table->erase(oldest);
        }
        e = &(*table)[key];
    }
    ++e->failures;
    e->last = now;
}

SCA_ULONG SCA_WebLoginThrottle::SecondsToWait(const std::string& account, const std::string& address)
{
    std::lock_guard<std::mutex> lk(m_lock);
    const auto now = Now();
    std::chrono::steady_clock::time_point until = now;
    Entry* a = FindLocked(&m_addresses, address, now);
    if (a) {
        // The later end wins: with one failure for the address and five for the account, both just
        // now, the wait is 16 seconds, not 1.
        until = std::max(until, a->last + WaitAfter(a->failures));
        // The account's wait holds only for addresses that have failed.
        if (Entry* u = FindLocked(&m_accounts, account, now))
            until = std::max(until, u->last + WaitAfter(u->failures));
    }
    if (until <= now)
        return 0;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    // Rounds up to whole seconds: 1500 ms left answers 2.
    return static_cast<SCA_ULONG>((ms + 999) / 1000);
}

void SCA_WebLoginThrottle::Failed(const std::string& account, const std::string& address)
{
    std::lock_guard<std::mutex> lk(m_lock);
    const auto now = Now();
    CountLocked(&m_addresses, address, now);
    CountLocked(&m_accounts, account, now);
}

void SCA_WebLoginThrottle::Succeeded(const std::string& account, const std::string& address)
{
    std::lock_guard<std::mutex> lk(m_lock);
    m_addresses.erase(address);
    m_accounts.erase(account);
}
