/*
 * Meters new connections with one token bucket per address group and per site, and remembers which
 * groups logged in or strayed. Every record sits in one map and has its name in one of two lists,
 * ordered by last touch, from whose front records are forgotten. Map entry, list entry and the
 * stored iterator must change together. TakeConnection spends tokens, LoggedIn returns them and
 * moves a group to the known list.
 */
#include "SCA_NetPeerHistory.h"

namespace {
constexpr SCA_UINT64 kWhole = 1000; // one connection, in thousandths
}

// Bursts and group limits are at least 1: a smaller burst could never pay for a connection, and
// the "limit - 1" passed to Trim would wrap.
SCA_NetPeerHistory::SCA_NetPeerHistory(const SCA_NetLimits& limits)
    : m_burst(static_cast<SCA_UINT64>(limits.peerConnectBurst ? limits.peerConnectBurst : 1) * kWhole),
      m_perSecond(limits.peerConnectsPerSecond),
      m_siteBurst(static_cast<SCA_UINT64>(limits.siteConnectBurst ? limits.siteConnectBurst : 1) * kWhole),
      m_sitePerSecond(limits.siteConnectsPerSecond), m_strayMemoryMs(limits.strayMemoryMs),
      m_knownLimit(limits.knownPeerGroups ? limits.knownPeerGroups : 1),
      m_otherLimit(limits.peerGroups ? limits.peerGroups : 1)
{
}

void SCA_NetPeerHistory::Refill(Record& r, SCA_UINT64 nowMs) const
{
    if (nowMs > r.refilledMs) {
        // n connections a second are n thousandths a ms.
        SCA_UINT64 burst = r.site ? m_siteBurst : m_burst;
        // At 5 a second, 300 ms give 1500, one and a half connections.
        SCA_UINT64 gained = (nowMs - r.refilledMs) * (r.site ? m_sitePerSecond : m_perSecond);
        // Compares with the room left instead of adding first, so the sum cannot wrap. This needs
        // tokens never to exceed the burst.
        r.tokens = gained >= burst - r.tokens ? burst : r.tokens + gained;
        r.refilledMs = nowMs;
    }
}

void SCA_NetPeerHistory::GiveBack(Record& r, SCA_UINT64 nowMs) const
{
    Refill(r, nowMs);
    SCA_UINT64 burst = r.site ? m_siteBurst : m_burst;
    // Capped, so returning more than was taken gains nothing: with a burst of 3000, 2500 becomes
    // 3000.
    r.tokens = r.tokens + kWhole >= burst ? burst : r.tokens + kWhole;
}

void SCA_NetPeerHistory::Trim(std::list<std::string>& order, std::size_t keep)
{
    while (order.size() > keep) {
        // The record goes first, while the list still holds the name used as its key. References
        // to that record end here.
        m_records.erase(order.front());
        order.pop_front();
    }
}

SCA_NetPeerHistory::Record& SCA_NetPeerHistory::Touch(const std::string& group, SCA_UINT64 nowMs, bool site)
{
    auto it = m_records.find(group);
    if (it == m_records.end()) {
        // Room first, so that the new record is never the one forgotten.
        Trim(m_others, m_otherLimit - 1);
        it = m_records.emplace(group, Record{}).first;
        it->second.site = site;
        it->second.tokens = site ? m_siteBurst : m_burst;
        it->second.refilledMs = nowMs;
        it->second.order = m_others.insert(m_others.end(), group);
        return it->second;
    }
    Record& r = it->second;
    std::list<std::string>& order = r.known ? m_known : m_others;
    // Splicing moves the node itself, so the iterator in the record stays valid.
    order.splice(order.end(), order, r.order);
    return r;
}

bool SCA_NetPeerHistory::TakeConnection(const std::string& group, const std::string& site, SCA_UINT64 nowMs,
                                        bool* siteOver)
{
    // The site first: the group's record, touched last, is the newest and
    // never the one a new record makes room by forgetting.
    if (!site.empty())
        Refill(Touch(site, nowMs, true), nowMs);
    Record& r = Touch(group, nowMs);
    Refill(r, nowMs);
    // Looked up anew, because touching the group may have pushed the site's record out when the
    // limit is very small.
    auto s = site.empty() ? m_records.end() : m_records.find(site);
    bool siteShort = s != m_records.end() && s->second.tokens < kWhole;
    if (siteOver)
        *siteOver = siteShort && r.tokens >= kWhole;
    // Both buckets are checked before either pays, so a refusal costs neither.
    if (r.tokens < kWhole || siteShort) {
        // Zero means no mark, so a time of 0 is stored as 1.
        r.strayMs = nowMs ? nowMs : 1;
        return false;
    }
    r.tokens -= kWhole;
    if (s != m_records.end())
        s->second.tokens -= kWhole;
    return true;
}

void SCA_NetPeerHistory::LoggedIn(const std::string& group, const std::string& site, SCA_UINT64 nowMs)
{
    if (!site.empty()) {
        // Only looked up: a site already forgotten gets no new record from a login.
        auto s = m_records.find(site);
        if (s != m_records.end())
            GiveBack(s->second, nowMs);
    }
    Record& r = Touch(group, nowMs);
    GiveBack(r, nowMs);
    r.strayMs = 0;
    if (!r.known) {
        // The group is still in the other list here, so making room cannot drop its own record.
        Trim(m_known, m_knownLimit - 1);
        m_others.erase(r.order);
        r.known = true;
        r.order = m_known.insert(m_known.end(), group);
    }
}

void SCA_NetPeerHistory::Stray(const std::string& group, SCA_UINT64 nowMs)
{
    Touch(group, nowMs).strayMs = nowMs ? nowMs : 1;
}

bool SCA_NetPeerHistory::IsKnown(const std::string& group) const
{
    // A plain lookup, so asking does not renew the record's place in the order.
    auto it = m_records.find(group);
    return it != m_records.end() && it->second.known;
}

bool SCA_NetPeerHistory::IsSeen(const std::string& group, SCA_UINT64 nowMs) const
{
    auto it = m_records.find(group);
    // With a memory of 500 ms, a mark set at 1000 holds through 1499.
    return it != m_records.end() && it->second.strayMs && nowMs < it->second.strayMs + m_strayMemoryMs;
}
