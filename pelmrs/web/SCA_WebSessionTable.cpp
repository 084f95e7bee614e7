/*
 * Keeps the logins in memory and derives form tokens from their ids. Create stores a random id
 * with its user, Check finds it on later requests and renews its idle time, and End and EndAll
 * remove it. Expired entries go when Find meets them or when Create and GetCount sweep the table.
 * These calls hold m_lock around m_sessions; Find, DropExpired and Erase expect it held and do not
 * take it. BuildToken and CheckToken take no lock, as they read only m_key and m_ready, which stay
 * unchanged from the constructor to the destructor.
 */
#include "SCA_WebSessionTable.h"

#include "SCA_Digest.h"
#include "SCA_WipeGuard.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>

namespace {

constexpr char kHex[] = "0123456789abcdef";

// out needs 2 * length + 1 characters; the byte 0xA7 becomes "a7".
void ToHex(const unsigned char* bytes, std::size_t length, char* out)
{
    for (std::size_t i = 0; i < length; ++i) {
        out[2 * i] = kHex[bytes[i] >> 4];
        out[2 * i + 1] = kHex[bytes[i] & 15];
    }
    out[2 * length] = 0;
}

// 1 when text is exactly `length` characters long; never reads past its end.
int HasLength(const char* text, std::size_t length)
{
    // Looking one character further tells a longer text from an exact match.
    return text && strnlen(text, length + 1) == length;
}

} // namespace

// A capacity of 0 becomes 1, because Create makes room by erasing an entry and there must be one
// to erase.
SCA_WebSessionTable::SCA_WebSessionTable(Clock clock, std::size_t capacity)
    : m_clock(std::move(clock)), m_capacity(capacity ? capacity : 1)
{
    m_ready = RAND_bytes(m_key, sizeof(m_key)) == 1;
}

SCA_WebSessionTable::~SCA_WebSessionTable()
{
    SCA_Wipe(m_key);
    for (Session& s : m_sessions)
        SCA_Wipe(s.id);
}

std::chrono::steady_clock::time_point SCA_WebSessionTable::Now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

// Both limits are inclusive: a session last used exactly 7200 seconds ago is over. Steady use does
// not help against the second limit, which counts from created.
int SCA_WebSessionTable::IsExpired(const Session& s, std::chrono::steady_clock::time_point now) const
{
    return now - s.used >= SCA_WEB_SESSION_IDLE_LIMIT || now - s.created >= SCA_WEB_SESSION_LIFE_LIMIT;
}

void SCA_WebSessionTable::DropExpired(std::chrono::steady_clock::time_point now)
{
    // Goes backwards, so that erasing entry i shifts only entries already looked at.
    for (std::size_t i = m_sessions.size(); i-- > 0;) {
        if (IsExpired(m_sessions[i], now))
            Erase(i);
    }
}

void SCA_WebSessionTable::Erase(std::size_t index)
{
    SCA_Wipe(m_sessions[index].id);
    m_sessions.erase(m_sessions.begin() + static_cast<long>(index));
}

long SCA_WebSessionTable::Find(const char* id, std::chrono::steady_clock::time_point now)
{
    if (!HasLength(id, SCA_WEB_SESSION_ID_LENGTH))
        return -1;
    long found = -1;
    for (std::size_t i = 0; i < m_sessions.size(); ++i) {
        int same = CRYPTO_memcmp(m_sessions[i].id, id, SCA_WEB_SESSION_ID_LENGTH) == 0;
        if (same && found < 0)
            found = static_cast<long>(i);
    }
    // To the callers an expired session looks the same as an unknown id.
    if (found >= 0 && IsExpired(m_sessions[static_cast<std::size_t>(found)], now)) {
        Erase(static_cast<std::size_t>(found));
        return -1;
    }
    return found;
}

int SCA_WebSessionTable::Create(const char* userName, char* id, std::size_t size)
{
    SCA_WebSessionUser user;
    user.name = userName ? userName : "";
    return Create(user, id, size);
}

int SCA_WebSessionTable::Create(const SCA_WebSessionUser& user, char* id, std::size_t size)
{
    if (!m_ready || !id || size < SCA_WEB_SESSION_ID_SIZE)
        return 0;
    unsigned char bytes[SCA_WEB_SESSION_ID_LENGTH / 2];
    SCA_WipeGuard wipeBytes(bytes);
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
        return 0;
    Session s;
    // The table keeps its own copy; this one goes with the function.
    SCA_WipeGuard wipeCopy(s.id);
    ToHex(bytes, sizeof(bytes), id);
    // Stored without an ending zero; the table compares ids by their fixed length, not as strings.
    std::memcpy(s.id, id, SCA_WEB_SESSION_ID_LENGTH);
    s.user = user;
    std::lock_guard<std::mutex> lock(m_lock);
    s.created = s.used = Now();
    DropExpired(s.created);
    if (m_sessions.size() >= m_capacity) {
        std::size_t oldest = 0;
        // The strict comparison keeps the earlier entry when two were used at the same time.
        for (std::size_t i = 1; i < m_sessions.size(); ++i)
            if (m_sessions[i].used < m_sessions[oldest].used)
                oldest = i;
        Erase(oldest);
    }
    m_sessions.push_back(std::move(s));
    return 1;
}

// userName is left untouched when the session is not live.
int SCA_WebSessionTable::Check(const char* id, std::string* userName)
{
    SCA_WebSessionUser user;
    int live = Check(id, &user);
    if (live && userName)
        *userName = user.name;
    return live;
}

int SCA_WebSessionTable::Check(const char* id, SCA_WebSessionUser* user)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto now = Now();
    long i = Find(id, now);
    if (i < 0)
        return 0;
    Session& s = m_sessions[static_cast<std::size_t>(i)];
    // Only used moves; changing created here would let a session outlast its life limit.
    s.used = now;
    if (user)
        *user = s.user;
    return 1;
}

int SCA_WebSessionTable::End(const char* id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Find drops an expired session itself, so ending one gives 0.
    long i = Find(id, Now());
    if (i < 0)
        return 0;
    Erase(static_cast<std::size_t>(i));
    return 1;
}

void SCA_WebSessionTable::EndAll()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (Session& s : m_sessions)
        SCA_Wipe(s.id);
    m_sessions.clear();
}

SCA_ULONG SCA_WebSessionTable::GetCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    DropExpired(Now());
    return static_cast<SCA_ULONG>(m_sessions.size());
}

// Does not look whether the session is live; that is for Check to answer. A null scope gives the
// same token as an empty one.
int SCA_WebSessionTable::BuildToken(const char* id, const char* scope, char* out, std::size_t size) const
{
    if (!m_ready || !out || size < SCA_WEB_TOKEN_LENGTH + 1 || !HasLength(id, SCA_WEB_SESSION_ID_LENGTH))
        return 0;
    // The zero after the id keeps (id, scope) pairs from running together.
    std::string message(id, SCA_WEB_SESSION_ID_LENGTH);
    message.push_back('\0');
    if (scope)
        message += scope;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The 32 bytes of the digest give 64 digits. Another length is turned down before ToHex, since
    // out was checked only for 64 digits and the zero.
    if (!HMAC(EVP_sha256(), m_key, sizeof(m_key), reinterpret_cast<const unsigned char*>(message.data()),
              message.size(), mac, &length) ||
        length * 2 != SCA_WEB_TOKEN_LENGTH)
        return 0;
    ToHex(mac, length, out);
    return 1;
}

int SCA_WebSessionTable::CheckToken(const char* id, const char* scope, const char* token) const
{
    char expected[SCA_WEB_TOKEN_LENGTH + 1];
    SCA_WipeGuard wipeExpected(expected);
    // The length comes first because the comparison below reads all 64 characters of token.
    if (!HasLength(token, SCA_WEB_TOKEN_LENGTH) || !BuildToken(id, scope, expected, sizeof(expected)))
        return 0;
    return CRYPTO_memcmp(expected, token, SCA_WEB_TOKEN_LENGTH) == 0;
}
