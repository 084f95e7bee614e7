// Log lines that outsiders can cause at will (failed logins, the library's
// notes on a client's TLS connection) must not push the server's real
// messages out of its bounded log. Each such line belongs to a kind: the
// first line of a kind is written at once and opens a window of
// SCA_REPEAT_WINDOW_SECONDS; further lines of that kind inside the window are
// only counted, and when the window ends one line gives their count and the
// last of them. Then the next line of the kind is written at once again.
//
// At most SCA_REPEAT_KINDS kinds are tracked; a new kind in a full table
// first closes the window that began earliest. Thread-safe.
#pragma once

#include "SCA_Types.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

constexpr SCA_ULONG SCA_REPEAT_WINDOW_SECONDS = 60;
constexpr std::size_t SCA_REPEAT_KINDS = 64;

class SCA_RepeatedReport {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // clock: the time source (tests give their own), the steady clock when
    // empty.
    explicit SCA_RepeatedReport(Clock clock = {},
                                std::chrono::seconds window = std::chrono::seconds(SCA_REPEAT_WINDOW_SECONDS));
    // Writes the counts still open.
    ~SCA_RepeatedReport();
    SCA_RepeatedReport(const SCA_RepeatedReport&) = delete;
    SCA_RepeatedReport& operator=(const SCA_RepeatedReport&) = delete;

    // One line of the kind at the level: written now (1) or counted (0).
    // The kind names the lines in the count's line ("<kind>: 57 more in
    // 60 s, the last: <text>").
    int Report(SCA_ULONG level, const char* kind, const std::string& text);
    // Writes the count of every window that has ended (all when all is
    // true) and closes them.
    void Flush(bool all = false);
    // Lines of the kind counted and not yet written.
    SCA_ULONG GetPending(const char* kind);

private:
    struct Kind {
        std::string name;
        SCA_ULONG level = 0;
        std::chrono::steady_clock::time_point opened;
        SCA_ULONG counted = 0;
        std::string last;
    };

    std::chrono::steady_clock::time_point Now() const;
    // Writes the kind's count (if any) and closes its window.
    void CloseLocked(Kind* kind);

    Clock m_clock;
    std::chrono::seconds m_window;
    std::mutex m_lock;
    std::vector<Kind> m_kinds;
};
