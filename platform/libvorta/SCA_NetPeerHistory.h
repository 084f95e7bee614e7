// What the command server remembers of each peer address group between its
// connections: how fast the group opens new ones, whether its connections
// log in, and whether one of them lately ended without logging in (since
// the group's last login); and how
// fast each IPv6 site (SCA_AddressSite, a /48) opens new ones, whatever /64
// each comes from.
//
// The limits (rate, how long a mark lasts, how many groups) are those of
// SCA_NetLimits. Groups whose connections logged in are kept apart from the
// others: a flood from ever new addresses pushes out only records of groups
// that never logged in, the oldest first; among those that did, the one whose
// last login is oldest goes first. A forgotten group starts again as new.
//
// Not thread-safe: the server calls it under its own lock. Times are the
// caller's milliseconds of a monotonic clock.
#pragma once

#include "SCA_NetLimits.h"

#include <list>
#include <string>
#include <unordered_map>

class SCA_NetPeerHistory {
public:
    explicit SCA_NetPeerHistory(const SCA_NetLimits& limits);

    // Takes one new connection of the group, and of its site unless that is
    // "", from their rates: false when either has used its burst faster
    // than its rate gives it back (*siteOver, when given, tells whether it
    // was the site alone); a refusal takes from neither and marks the group as
    // seen in a flood.
    bool TakeConnection(const std::string& group, const std::string& site, SCA_UINT64 nowMs, bool* siteOver = nullptr);
    bool TakeConnection(const std::string& group, SCA_UINT64 nowMs) { return TakeConnection(group, "", nowMs); }
    // A connection of the group (and site) logged in: it gives back what it
    // took of the rates, the group is known from now on, and no longer seen
    // in a flood.
    void LoggedIn(const std::string& group, const std::string& site, SCA_UINT64 nowMs);
    void LoggedIn(const std::string& group, SCA_UINT64 nowMs) { LoggedIn(group, "", nowMs); }
    // A connection of the group ended, or was turned away, without logging in.
    void Stray(const std::string& group, SCA_UINT64 nowMs);

    // Whether a connection of the group ever logged in (as far as the
    // history still holds it).
    bool IsKnown(const std::string& group) const;
    // Whether a connection of the group ended (or was turned away) without
    // logging in within the last strayMemoryMs, and since its last login.
    bool IsSeen(const std::string& group, SCA_UINT64 nowMs) const;

    // Groups held: those known, and the others (sites counted with them).
    std::size_t KnownCount() const { return m_known.size(); }
    std::size_t OtherCount() const { return m_others.size(); }

private:
    struct Record {
        // Thousandths of a connection left of the burst, as of refilledMs.
        SCA_UINT64 tokens = 0;
        SCA_UINT64 refilledMs = 0;
        // When a connection last ended without logging in; 0: never.
        SCA_UINT64 strayMs = 0;
        bool known = false;
        // A site's record, held to the site's rate.
        bool site = false;
        // Its place in m_known or m_others (oldest first).
        std::list<std::string>::iterator order;
    };

    // The group's (or site's) record, made (and the oldest of its kind
    // forgotten when full) if there is none; moved to the newest end of its
    // order.
    Record& Touch(const std::string& group, SCA_UINT64 nowMs, bool site = false);
    void Refill(Record& r, SCA_UINT64 nowMs) const;
    void GiveBack(Record& r, SCA_UINT64 nowMs) const;
    void Trim(std::list<std::string>& order, std::size_t keep);

    SCA_UINT64 m_burst;
    SCA_UINT64 m_perSecond;
    SCA_UINT64 m_siteBurst;
    SCA_UINT64 m_sitePerSecond;
    SCA_UINT64 m_strayMemoryMs;
    std::size_t m_knownLimit;
    std::size_t m_otherLimit;
    std::unordered_map<std::string, Record> m_records;
    std::list<std::string> m_known;
    std::list<std::string> m_others;
};
