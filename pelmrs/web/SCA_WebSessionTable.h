// The web interface's logins: one random id per login, kept by the
// controller so that a restart of the web server keeps them, and the form
// tokens bound to them.
//
// An id is 128 random bits written as 32 lower-case hex digits. It lives in
// a cookie only; the table never logs or returns it to anyone but the
// browser that logged in. A session ends after 2 hours without a request,
// 12 hours after its login, or at its logout. The table is bounded: a new
// login in a full table first drops expired sessions, then the one used
// longest ago.
//
// Tokens are HMAC-SHA256 of the session id and a scope under a random key
// of the table, so a token proves the form came from a page of that
// session. Every comparison of an id or a token is constant-time.
//
// A session knows whose it is: the server user whose rights it carries
// (looked up again on each request, so a user changed or deleted meanwhile
// loses them at once), or the server's own account, which holds every right
// through an explicit flag, never through a special user id.
//
// Thread-safe: web requests of many connections use it at once.
#pragma once

#include "SCA_Types.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Hex digits of an id, and the buffer that holds one with its zero.
constexpr std::size_t SCA_WEB_SESSION_ID_LENGTH = 32;
constexpr std::size_t SCA_WEB_SESSION_ID_SIZE = SCA_WEB_SESSION_ID_LENGTH + 1;
// Hex digits of a token (a SHA-256 HMAC).
constexpr std::size_t SCA_WEB_TOKEN_LENGTH = 64;

constexpr std::size_t SCA_WEB_SESSION_CAPACITY = 64;
constexpr std::chrono::seconds SCA_WEB_SESSION_IDLE_LIMIT{2 * 3600};
constexpr std::chrono::seconds SCA_WEB_SESSION_LIFE_LIMIT{12 * 3600};

// Whose a session is.
struct SCA_WebSessionUser {
    std::string name; // the account that logged in
    SCA_ULONG userId = SCA_NONE; // the server user whose rights it carries
    int allRights = 0; // the server's own account: every right
};

class SCA_WebSessionTable {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // clock: the time source (tests give their own); the steady clock when
    // empty. 0 from IsReady when no random key could be made: then no login
    // succeeds and no token checks.
    explicit SCA_WebSessionTable(Clock clock = {}, std::size_t capacity = SCA_WEB_SESSION_CAPACITY);
    ~SCA_WebSessionTable();

    SCA_WebSessionTable(const SCA_WebSessionTable&) = delete;
    SCA_WebSessionTable& operator=(const SCA_WebSessionTable&) = delete;

    int IsReady() const { return m_ready; }

    // A new session for the account: its id into id (at least
    // SCA_WEB_SESSION_ID_SIZE bytes). 1, or 0 when no random id could be made.
    int Create(const SCA_WebSessionUser& user, char* id, std::size_t size);
    // The same for an account that carries no right.
    int Create(const char* userName, char* id, std::size_t size);
    // 1 when id names a live session, which then counts as used now; whose
    // it is into user when given.
    int Check(const char* id, SCA_WebSessionUser* user);
    // The same with the account's name alone.
    int Check(const char* id, std::string* userName = nullptr);
    // Ends the session of that id; nothing for an unknown id. 1 when one ended.
    int End(const char* id);
    // Ends every session (the server login changed).
    void EndAll();
    SCA_ULONG GetCount();

    // The form token of a session and a scope (null: none) into out (at
    // least SCA_WEB_TOKEN_LENGTH + 1 bytes). 1, or 0 without a key.
    int BuildToken(const char* id, const char* scope, char* out, std::size_t size) const;
    // 1 when token is the token of id and scope.
    int CheckToken(const char* id, const char* scope, const char* token) const;

private:
    struct Session {
        unsigned char id[SCA_WEB_SESSION_ID_LENGTH];
        SCA_WebSessionUser user;
        std::chrono::steady_clock::time_point created;
        std::chrono::steady_clock::time_point used;
    };

    std::chrono::steady_clock::time_point Now() const;
    int IsExpired(const Session& s, std::chrono::steady_clock::time_point now) const;
    // The index of the live session of that id, or -1; walks every entry so
    // the time does not tell where (or whether) it matched.
    long Find(const char* id, std::chrono::steady_clock::time_point now);
    void DropExpired(std::chrono::steady_clock::time_point now);
    // Wipes the id of the session at index and removes it; under the lock.
    void Erase(std::size_t index);

    Clock m_clock;
    std::size_t m_capacity;
    int m_ready = 0;
    unsigned char m_key[32] = {};
    std::mutex m_lock;
    std::vector<Session> m_sessions;
};
