// The waits of the web login after failed tries. A failed try is answered
// at once; what it costs is the next try's wait, for the address it came
// from and for the account it named:
//   - after an address's n-th failed try (any account), its next try is
//     checked no sooner than SCA_WEB_LOGIN_WAIT_FIRST * 2^(n-1) later, at
//     most SCA_WEB_LOGIN_WAIT_MAX (1, 2, 4, ... 64 s; then 64 s each);
//   - after an account's n-th failed try (any address) the same wait holds
//     for that account, but only for addresses with a failed try on record:
//     guessers from several addresses share the account's wait, while a
//     user at an address that has not failed is checked at once, so the
//     guessing cannot lock the account's owner out;
//   - a try that comes during a wait is refused unchecked (the password is
//     not looked at) and is not counted as a failure;
//   - a success clears the address and the account; an address or account
//     without a failure for SCA_WEB_LOGIN_FORGET_SECONDS is forgotten.
// The table holds at most SCA_WEB_LOGIN_ENTRIES addresses and as many
// accounts; a new one in a full table replaces the one whose last failure is
// oldest. Thread-safe.
#pragma once

#include "SCA_Types.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

constexpr std::chrono::seconds SCA_WEB_LOGIN_WAIT_FIRST{1};
constexpr std::chrono::seconds SCA_WEB_LOGIN_WAIT_MAX{64};
constexpr std::chrono::seconds SCA_WEB_LOGIN_FORGET_SECONDS{15 * 60};
constexpr std::size_t SCA_WEB_LOGIN_ENTRIES = 4096;

class SCA_WebLoginThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // clock: the time source (tests give their own), the steady clock when
    // empty.
    explicit SCA_WebLoginThrottle(Clock clock = {}, std::size_t capacity = SCA_WEB_LOGIN_ENTRIES);
    SCA_WebLoginThrottle(const SCA_WebLoginThrottle&) = delete;
    SCA_WebLoginThrottle& operator=(const SCA_WebLoginThrottle&) = delete;

    // 0 when a try for the account from the address may be checked now,
    // else the whole seconds (at least 1) until it may.
    SCA_ULONG SecondsToWait(const std::string& account, const std::string& address);
    // A checked try failed / succeeded.
    void Failed(const std::string& account, const std::string& address);
    void Succeeded(const std::string& account, const std::string& address);

    // The wait after the n-th failure (n >= 1).
    static std::chrono::seconds WaitAfter(SCA_ULONG failures);

private:
    struct Entry {
        SCA_ULONG failures = 0;
        std::chrono::steady_clock::time_point last;
    };
    using Table = std::map<std::string, Entry>;

    std::chrono::steady_clock::time_point Now() const;
    // The live entry of key, or null (a forgotten one is dropped).
    Entry* FindLocked(Table* table, const std::string& key, std::chrono::steady_clock::time_point now);
    void CountLocked(Table* table, const std::string& key, std::chrono::steady_clock::time_point now);

    Clock m_clock;
    std::size_t m_capacity;
    std::mutex m_lock;
    Table m_addresses;
    Table m_accounts;
};
