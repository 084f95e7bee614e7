// Logged-in clients, each loading the status page and then polling the
// "commands" feed once a second: the polls' median and 99th percentile, and
// the median of a 1 KiB style sheet fetched by the same clients in the same
// run (the ratio).
#include "WebBench.h"

#include <cstdio>
#include <mutex>
#include <thread>

namespace web_bench {

namespace {

struct PollFigures {
    std::vector<double> feedMs;
    std::vector<double> cssMs;
    long failures = 0;
    long logins = 0;
    long connects = 0;
};

// The clients load the status page, then each second poll the feed and
// fetch the style sheet, for the given seconds.
PollFigures RunClients(int port, int clients, int seconds)
{
    PollFigures figures;
    std::mutex lock;
    std::vector<std::thread> threads;
    auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            // Spread over the first second, as browsers opened at random.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 * c / clients));
            Client client(port, "127.0.0." + std::to_string(10 + c));
            std::vector<double> feed, css;
            long failures = 0;
            bool in = client.Login();
            if (!in || client.Get("status") != 200)
                ++failures;
            auto next = Clock::now();
            auto end = start + std::chrono::seconds(seconds) + std::chrono::seconds(1);
            while (in && Clock::now() < end) {
                auto t0 = Clock::now();
                if (client.Get("commands") != 200)
                    ++failures;
                auto t1 = Clock::now();
                if (client.Get(std::string("resources/") + kStyleSheet) != 200)
                    ++failures;
                auto t2 = Clock::now();
                feed.push_back(Ms(t1 - t0));
                css.push_back(Ms(t2 - t1));
                next += std::chrono::seconds(1);
                std::this_thread::sleep_until(next);
            }
            std::lock_guard<std::mutex> g(lock);
            figures.feedMs.insert(figures.feedMs.end(), feed.begin(), feed.end());
            figures.cssMs.insert(figures.cssMs.end(), css.begin(), css.end());
            figures.failures += failures;
            figures.logins += in ? 1 : 0;
            figures.connects += client.Connects();
        });
    }
    for (std::thread& t : threads)
        t.join();
    return figures;
}

void PrintPolls(long commands, int clients, int seconds, const PollFigures& f)
{
    double feedMedian = Percentile(f.feedMs, 0.5);
    double feed99 = Percentile(f.feedMs, 0.99);
    double cssMedian = Percentile(f.cssMs, 0.5);
    std::printf("%5ld commands, %d clients (%ld logged in), %d s: %zu polls, feed median %.2f ms, 99th %.2f ms; "
                "1 KiB resource median %.2f ms; ratio %.1fx; %ld failed requests; %ld TLS connections opened; "
                "load average %.1f\n",
                commands, clients, f.logins, seconds, f.feedMs.size(), feedMedian, feed99, cssMedian,
                cssMedian > 0 ? feedMedian / cssMedian : 0.0, f.failures, f.connects, LoadAverage());
    std::fflush(stdout);
}

} // namespace

void RunPolls(const Daemon& daemon, long commands, int clients, int seconds)
{
    PrintPolls(commands, clients, seconds, RunClients(daemon.webPort, clients, seconds));
}

} // namespace web_bench
