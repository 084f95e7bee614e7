// The waits of a login after failed tries, one table for both doors: the web
// login and the control port's "LoginEx2" ask the same instance, so a guesser
// gains nothing by switching doors or by reconnecting. A failed try is
// answered at once; what it costs is the wait before the next try is
// checked. Peers are counted by address group (an IPv4 address; the /64 of an
// IPv6 one, which a single host may hold whole), accounts by the name given.
// Only a real account (a listed user, the server's own account: the
// account check says which) has failures of its own. Any other name has
// none: it is answered as an account without failures is (only its
// address's wait holds), so the answers tell no one which names are listed,
// and made-up names can neither fill the table nor hold up a real account
// (none of them can log in, so there is nothing to guess).
//
//   - Address: after a group's n-th failed try (any account) its next try is
//     checked no sooner than SCA_LOGIN_WAIT_FIRST * 2^(n-1) later, at most
//     SCA_LOGIN_WAIT_MAX (1, 2, 4, ... 64 s; then 64 s each).
//   - Account: its first SCA_LOGIN_ACCOUNT_GRACE failures (from any
//     addresses) cost nothing; after its n-th failure, n above the grace,
//     every try for it waits WaitAfter(n - SCA_LOGIN_ACCOUNT_GRACE) from that
//     failure, from whatever address it comes, a fresh one included. However
//     many addresses guessers hold, an account sees its grace and then about
//     one checked failure per SCA_LOGIN_WAIT_MAX.
//   - The owner's way in: a group that logged in to the account within
//     SCA_LOGIN_KNOWN_FOR skips the account's wait, and its tries count for
//     its own address only (its own wait still holds). So guessers elsewhere
//     never shut the account's owner out, an owner who mistyped once waits
//     only its own first second, and the owner's comings and goings neither
//     use up nor prolong the account's wait for the others.
//     A group that merely has not failed yet gets no such pass: every fresh
//     address of a guesser is such a group, and passing them would hand out
//     one checked guess per address. An owner at an address it never logged
//     in from is told apart from a guesser by nothing, and shares the
//     account's wait.
//   - A try during a wait is refused unchecked (the password is not looked
//     at) and is not counted. A try that may be checked counts as a failure
//     from the moment it is admitted, so tries that arrive together cannot
//     all pass; Succeeded takes that count back.
//   - A success clears its group's failures and makes the group known to the
//     account; the account's failures stay, so guessers elsewhere keep
//     their wait. Failures without a new one for SCA_LOGIN_FORGET are
//     forgotten.
//
// Bounds: at most SCA_LOGIN_ADDRESSES groups; a new one in a full table
// replaces the group whose last failure is oldest (losing a group only
// shortens that group's own wait, never an account's). Records of accounts
// only, so no more than the user list names fail at once. A full account
// table drops no record while its failures are remembered (within
// SCA_LOGIN_FORGET): dropping one would give its guessers the grace and the
// short waits again. Should more than SCA_LOGIN_ACCOUNTS accounts fail
// within that time, the accounts beyond the table share one record, which
// waits as one account does. Account names come bounded by the doors (at
// most 261 bytes). At most SCA_LOGIN_KNOWN_PER_ACCOUNT known
// groups per account (a new one replaces the account's oldest) and
// SCA_LOGIN_KNOWN_ACCOUNTS accounts with known groups (a new one replaces
// the account whose last success is oldest); only a right password adds to
// them. Thread-safe; the account check is asked outside the throttle's
// lock.
#pragma once

#include "SCA_PelimorLogin.h"
#include "SCA_Types.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

constexpr std::chrono::seconds SCA_LOGIN_WAIT_FIRST{1};
// The longest wait is the one clients believe (SCA_LOGIN_RETRY_AFTER_MAX).
constexpr std::chrono::seconds SCA_LOGIN_WAIT_MAX{SCA_LOGIN_RETRY_AFTER_MAX};
constexpr SCA_ULONG SCA_LOGIN_ACCOUNT_GRACE = 3;
constexpr std::chrono::seconds SCA_LOGIN_FORGET{15 * 60};
constexpr std::chrono::seconds SCA_LOGIN_KNOWN_FOR{30 * 24 * 3600};
constexpr std::size_t SCA_LOGIN_ADDRESSES = 4096;
constexpr std::size_t SCA_LOGIN_ACCOUNTS = 4096;
constexpr std::size_t SCA_LOGIN_KNOWN_PER_ACCOUNT = 8;
constexpr std::size_t SCA_LOGIN_KNOWN_ACCOUNTS = 1024;

// The table sizes (tests make them small).
struct SCA_LoginThrottleSizes {
    std::size_t addresses = SCA_LOGIN_ADDRESSES;
    std::size_t accounts = SCA_LOGIN_ACCOUNTS;
    std::size_t knownAccounts = SCA_LOGIN_KNOWN_ACCOUNTS;
};

class SCA_LoginThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // True when the name is a real account: a listed user or the server's
    // own account.
    using AccountCheck = std::function<bool(const std::string& name)>;

    using Sizes = SCA_LoginThrottleSizes;

    // clock: the time source (tests give their own), the steady clock when
    // empty. isAccount: the account check; empty, every name counts as an
    // account (tests of the waits alone).
    explicit SCA_LoginThrottle(Clock clock = {}, Sizes sizes = Sizes(), AccountCheck isAccount = {});
    SCA_LoginThrottle(const SCA_LoginThrottle&) = delete;
    SCA_LoginThrottle& operator=(const SCA_LoginThrottle&) = delete;

    // A try for the account from the peer address (numeric text, as the
    // socket gives it). 0 when it may be checked now: it then counts as a
    // failure of the group and the account until Succeeded. Else the whole
    // seconds (at least 1) until it may be; nothing is counted.
    SCA_ULONG Admit(const std::string& account, const std::string& address);
    // The try Admit let through was right.
    void Succeeded(const std::string& account, const std::string& address);

    // The wait after the n-th failure (n >= 1).
    static std::chrono::seconds WaitAfter(SCA_ULONG failures);

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Failures {
        SCA_ULONG count = 0;
        TimePoint last;
    };
    // Failures by key, the most recent failure first, so the oldest is the
    // one to replace.
    class FailureTable {
    public:
        explicit FailureTable(std::size_t capacity) : m_capacity(capacity ? capacity : 1) {}
        // The key's failures, null when it has none within SCA_LOGIN_FORGET
        // (a forgotten entry is dropped).
        Failures* Find(const std::string& key, TimePoint now);
        // The key's entry made first when needed (in a full table, in place
        // of the oldest once the forgotten ones are gone), moved to the
        // front.
        Failures* Touch(const std::string& key, TimePoint now);
        // The same, but a full table drops nothing it remembers: null when
        // the key has no entry and there is no room for one.
        Failures* TouchIfRoom(const std::string& key, TimePoint now);
        // No room for a new entry once the forgotten ones are gone.
        bool IsFull(TimePoint now);
        void Erase(const std::string& key);

    private:
        using Order = std::list<std::pair<std::string, Failures>>;
        std::size_t m_capacity;
        Order m_order;
        std::unordered_map<std::string, Order::iterator> m_index;
    };
    struct KnownGroup {
        std::string group;
        TimePoint when;
    };

    TimePoint Now() const;
    // 1 when the group logged in to the account within SCA_LOGIN_KNOWN_FOR.
    int IsKnownLocked(const std::string& account, const std::string& group, TimePoint now);
    void AddKnownLocked(const std::string& account, const std::string& group, TimePoint now);
    // The failures that count for an account: its own record, or, while it
    // has none and the table is full, the record the accounts beyond the
    // table share. Null while it has none and there is room; with make, its
    // own record is made then.
    Failures* AccountFailuresLocked(const std::string& account, TimePoint now, bool make);
    bool IsAccount(const std::string& name) const;

    Clock m_clock;
    AccountCheck m_isAccount;
    std::mutex m_lock;
    FailureTable m_addresses;
    FailureTable m_accounts;
    // Failures of the accounts beyond a full account table.
    Failures m_beyondTable;
    std::size_t m_knownCapacity;
    std::map<std::string, std::vector<KnownGroup>> m_known;
};
