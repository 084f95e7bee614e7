// How long the GUI thread goes without serving events: a 20 ms timer on it,
// whose longest gap between two ticks (or between Start and the first tick)
// is the figure. A user sees a gap over kLimitMs as a stall.
#pragma once

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

class GuiProbe {
public:
    static constexpr int kTickMs = 20;
    static constexpr double kLimitMs = 100;

    enum Option {
        Plain,
        // Also notes, for the longest gap, how long the GUI thread ran and
        // how long it waited for a processor (the rest it slept or was
        // blocked); costs a read of /proc per tick.
        WithSchedStat,
    };

    explicit GuiProbe(Option option = Plain) : m_schedStat(option == WithSchedStat)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }

    // Starts ticking; gaps count from now.
    void Start()
    {
        m_longest = 0;
        m_gapRunMs = m_gapWaitMs = 0;
        m_last = Clock::now();
        if (m_schedStat)
            ReadSchedStat(&m_run, &m_wait);
        m_running = true;
        m_timer.start(kTickMs);
    }

    // Stops ticking; the longest gap in ms, the one still open included.
    double Stop()
    {
        const double longest = GapNow();
        m_timer.stop();
        m_running = false;
        return longest;
    }

    // The longest gap between ticks so far, the open one not included.
    double Longest() const { return m_longest; }
    // The longest gap so far, the one still open included.
    double GapNow() const { return m_running ? std::max(m_longest, Ms(Clock::now() - m_last)) : m_longest; }

    // Of the longest closed gap (WithSchedStat only): the GUI thread's own
    // running time and its time waiting for a processor, in ms.
    double GapRunMs() const { return m_gapRunMs; }
    double GapWaitMs() const { return m_gapWaitMs; }

    // "yes" when a gap stays under the limit, else "NO".
    static const char* Verdict(double gapMs) { return gapMs < kLimitMs ? "yes" : "NO"; }

private:
    using Clock = std::chrono::steady_clock;

    static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

    void Tick()
    {
        const Clock::time_point now = Clock::now();
        unsigned long long run = 0, wait = 0;
        if (m_schedStat)
            ReadSchedStat(&run, &wait);
        const double gap = Ms(now - m_last);
        if (gap > m_longest) {
            m_longest = gap;
            if (m_schedStat) {
                m_gapRunMs = static_cast<double>(run - m_run) / 1e6;
                m_gapWaitMs = static_cast<double>(wait - m_wait) / 1e6;
            }
        }
        m_run = run;
        m_wait = wait;
        m_last = now;
    }

    // The calling thread's time on a processor and waiting for one, in ns.
    static void ReadSchedStat(unsigned long long* run, unsigned long long* wait)
    {
        char text[128] = {};
        const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        const ssize_t n = read(fd, text, sizeof(text) - 1);
        close(fd);
        if (n > 0)
            std::sscanf(text, "%llu %llu", run, wait);
    }

    QTimer m_timer;
    const bool m_schedStat;
    bool m_running = false;
    Clock::time_point m_last;
    double m_longest = 0;
    unsigned long long m_run = 0, m_wait = 0;
    double m_gapRunMs = 0, m_gapWaitMs = 0;
};
