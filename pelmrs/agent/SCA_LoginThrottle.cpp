/*
 * Admit takes the longer of the address group's wait and the account's, and counts the try only
 * when neither is left; Succeeded takes that count back. Both work out the group and ask the
 * account check before taking m_lock, then read the clock once under it, so one time holds for the
 * whole call. Each failure table pairs a list with an index of iterators into it, so finding,
 * moving and dropping an entry need no walk through the list. The list stays in order of last
 * failure because Admit sets last right after each touch.
 */
#include "SCA_LoginThrottle.h"

#include "SCA_NetPeer.h"

#include <algorithm>

SCA_LoginThrottle::SCA_LoginThrottle(Clock clock, Sizes sizes, AccountCheck isAccount)
    : m_clock(std::move(clock)), m_isAccount(std::move(isAccount)), m_addresses(sizes.addresses),
      m_accounts(sizes.accounts), m_knownCapacity(sizes.knownAccounts ? sizes.knownAccounts : 1)
{
}

bool SCA_LoginThrottle::IsAccount(const std::string& name) const
{
    return !m_isAccount || m_isAccount(name);
}

SCA_LoginThrottle::TimePoint SCA_LoginThrottle::Now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

std::chrono::seconds SCA_LoginThrottle::WaitAfter(SCA_ULONG failures)
{
    if (failures == 0)
        return std::chrono::seconds(0);
    std::chrono::seconds wait = SCA_LOGIN_WAIT_FIRST;
    // Stops at the cap, so a huge count can neither loop long nor overflow. Three failures double
    // the first second twice, giving 4 s.
    for (SCA_ULONG i = 1; i < failures && wait < SCA_LOGIN_WAIT_MAX; ++i)
        wait *= 2;
    return std::min(wait, SCA_LOGIN_WAIT_MAX);
}

// --- The failure tables.

SCA_LoginThrottle::Failures* SCA_LoginThrottle::FailureTable::Find(const std::string& key, TimePoint now)
{
    auto it = m_index.find(key);
    if (it == m_index.end())
        return nullptr;
    // A live entry is returned without being moved, so merely asking does not change which one is
    // replaced next.
    if (now - it->second->second.last >= SCA_LOGIN_FORGET) {
        m_order.erase(it->second);
        m_index.erase(it);
        return nullptr;
    }
    return &it->second->second;
}

bool SCA_LoginThrottle::FailureTable::IsFull(TimePoint now)
{
    // The oldest failure is at the back, so the sweep can stop at the first entry still
    // remembered.
    while (!m_order.empty() && now - m_order.back().second.last >= SCA_LOGIN_FORGET) {
        // The index entry goes first, because its key is read from the list node that pop_back
        // destroys.
        m_index.erase(m_order.back().first);
        m_order.pop_back();
    }
    return m_order.size() >= m_capacity;
}

SCA_LoginThrottle::Failures* SCA_LoginThrottle::FailureTable::Touch(const std::string& key, TimePoint now)
{
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        Failures& f = it->second->second;
        // The entry is reused with its count started again; setting last is left to the caller.
        if (now - f.last >= SCA_LOGIN_FORGET)
            f.count = 0;
        // Splicing moves the node without invalidating its iterator, so the index needs no update.
        m_order.splice(m_order.begin(), m_order, it->second);
        return &f;
    }
    // The capacity is at least 1, so a full table has a back entry to drop.
    if (IsFull(now)) {
        m_index.erase(m_order.back().first);
        m_order.pop_back();
    }
    m_order.emplace_front(key, Failures{0, now});
    m_index.emplace(key, m_order.begin());
    return &m_order.front().second;
}

SCA_LoginThrottle::Failures* SCA_LoginThrottle::FailureTable::TouchIfRoom(const std::string& key, TimePoint now)
{
    // The key is looked up first: an account that already has an entry keeps using it however full
    // the table is.
    if (m_index.find(key) == m_index.end() && IsFull(now))
        return nullptr;
    return Touch(key, now);
}

void SCA_LoginThrottle::FailureTable::Erase(const std::string& key)
{
    auto it = m_index.find(key);
    if (it == m_index.end())
        return;
    m_order.erase(it->second);
    m_index.erase(it);
}

// --- Known groups.

int SCA_LoginThrottle::IsKnownLocked(const std::string& account, const std::string& group, TimePoint now)
{
    auto it = m_known.find(account);
    if (it == m_known.end())
        return 0;
    // Groups past their time are ignored here, not removed; a new login renews them or in time
    // replaces them.
    for (const KnownGroup& k : it->second)
        if (k.group == group && now - k.when < SCA_LOGIN_KNOWN_FOR)
            return 1;
    return 0;
}

void SCA_LoginThrottle::AddKnownLocked(const std::string& account, const std::string& group, TimePoint now)
{
    auto it = m_known.find(account);
    if (it == m_known.end()) {
        // The scan over all accounts runs only when a new account meets a full map.
        if (m_known.size() >= m_knownCapacity) {
            // The account whose last success is oldest makes room.
            auto latest = [](const std::vector<KnownGroup>& groups) {
                TimePoint t{};
                for (const KnownGroup& k : groups)
                    t = std::max(t, k.when);
                return t;
            };
            auto oldest = std::min_element(m_known.begin(), m_known.end(), [&](const auto& a, const auto& b) {
                return latest(a.second) < latest(b.second);
            });
            m_known.erase(oldest);
        }
        it = m_known.emplace(account, std::vector<KnownGroup>()).first;
    }
    std::vector<KnownGroup>& groups = it->second;
    auto same = std::find_if(groups.begin(), groups.end(), [&](const KnownGroup& k) { return k.group == group; });
    if (same != groups.end()) {
        same->when = now;
        return;
    }
    if (groups.size() >= SCA_LOGIN_KNOWN_PER_ACCOUNT) {
        auto oldest = std::min_element(groups.begin(), groups.end(),
                                       [](const KnownGroup& a, const KnownGroup& b) { return a.when < b.when; });
        *oldest = KnownGroup{group, now};
        return;
    }
    groups.push_back(KnownGroup{group, now});
}

// --- Tries.

SCA_LoginThrottle::Failures* SCA_LoginThrottle::AccountFailuresLocked(const std::string& account, TimePoint now,
                                                                      bool make)
{
    if (Failures* own = make ? m_accounts.TouchIfRoom(account, now) : m_accounts.Find(account, now))
        return own;
    // When make is set, this point is reached only because the table was full, so the shared
    // record is returned and never null. Admit relies on that when it counts without a check.
    if (!m_accounts.IsFull(now))
        return nullptr;
    if (now - m_beyondTable.last >= SCA_LOGIN_FORGET)
        m_beyondTable.count = 0;
    return &m_beyondTable;
}

SCA_ULONG SCA_LoginThrottle::Admit(const std::string& account, const std::string& address)
{
    const std::string group = SCA_AddressGroupOfText(address);
    const bool isAccount = IsAccount(account);
    std::lock_guard<std::mutex> lk(m_lock);
    const TimePoint now = Now();
    // Starting from now means no wait; each record can only push it later. An address due in 2 s
    // and an account due in 5 s give 5.
    TimePoint until = now;
    if (Failures* a = m_addresses.Find(group, now))
        until = std::max(until, a->last + WaitAfter(a->count));
    // A name that is no account is answered as an account without failures.
    const int known = isAccount && IsKnownLocked(account, group, now);
    if (isAccount && !known) {
        Failures* u = AccountFailuresLocked(account, now, false);
        // With a grace of 3, the fourth failure is the first to cost anything: WaitAfter(1), 1 s,
        // and the fifth costs 2 s.
        if (u && u->count > SCA_LOGIN_ACCOUNT_GRACE)
            until = std::max(until, u->last + WaitAfter(u->count - SCA_LOGIN_ACCOUNT_GRACE));
    }
    // Any part of a second left is a whole one: 0 means admitted.
    if (until > now)
        return static_cast<SCA_ULONG>(std::chrono::ceil<std::chrono::seconds>(until - now).count());
    // Counted now, taken back by Succeeded: tries admitted at the same
    // moment each see the ones before them.
    Failures* a = m_addresses.Touch(group, now);
    ++a->count;
    a->last = now;
    // The account's owner, logging in as often as it likes, neither uses up
    // nor prolongs the account's wait for the others.
    if (!isAccount || known)
        return 0;
    Failures* u = AccountFailuresLocked(account, now, true);
    ++u->count;
    u->last = now;
    return 0;
}

void SCA_LoginThrottle::Succeeded(const std::string& account, const std::string& address)
{
    const std::string group = SCA_AddressGroupOfText(address);
    const bool isAccount = IsAccount(account);
    std::lock_guard<std::mutex> lk(m_lock);
    const TimePoint now = Now();
    m_addresses.Erase(group);
    // Only an account has failures to take back and a way in to keep.
    if (!isAccount)
        return;
    // Asked before AddKnownLocked makes the group known. Admit did not count a known group's try
    // against the account, so taking one back would erase somebody else's failure.
    if (!IsKnownLocked(account, group, now)) {
        Failures* u = AccountFailuresLocked(account, now, false);
        // Only this try's own count is taken back: an account at 5 failures, raised to 6 by Admit,
        // returns to 5. The check for zero keeps the unsigned count from wrapping when the record
        // was forgotten in between.
        if (u && u->count > 0)
            --u->count;
    }
    AddKnownLocked(account, group, now);
}
