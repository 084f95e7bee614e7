// Six floods of 1 MiB form bodies, one after another, on one server: 64
// senders from 16 loopback addresses each posting a 1 MiB url-encoded form
// without a session, back to back, each on a new connection every 20
// posts (so that the server's connection threads come and go as under a
// real flood). Each flood lasts --seconds (10 to 90; the default run takes
// 15 s each, about two minutes in all). Prints the server's resident size
// at rest before the first, at the end of each flood (while it is still
// under way), some seconds after each, and after the last: what the floods
// leave behind against the resting size.
#include "WebBench.h"

#include <unistd.h>

#include <cstdio>
#include <thread>

namespace web_bench {

namespace {

// The seconds the server is left alone after a flood before its size is
// read: enough for the connections to close and the heap to be trimmed.
constexpr int kSettleSeconds = 5;

void Sender(int port, const std::string& source, const std::string& form, const std::atomic<bool>* stop,
            std::atomic<long>* answered)
{
    while (!stop->load()) {
        Client sender(port, source);
        sender.SetTimeout(20);
        for (int i = 0; i < 20 && !stop->load(); ++i) {
            if (sender.Post("status", form) != 0)
                ++*answered;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

} // namespace

void RunBodyFloods(const fs::path& root, int seconds)
{
    seconds = std::clamp(seconds, 10, 90);
    fs::path home;
    Daemon daemon;
    if (!PrepareHome(root / "floods", 100, &home) || !daemon.Start(home, root / "floods.out")) {
        std::printf("body floods: the server did not start\n");
        return;
    }
    // One field of a 1 MiB form, as large as a form may be.
    const std::string form = "f=" + std::string((1u << 20) - 2, 'a');
    std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
    long rest = StatusKb(daemon.pid, "VmRSS");
    std::printf("body floods (64 senders from 16 addresses, 1 MiB forms, %d s each): at rest before %.1f MB\n", seconds,
                rest / 1024.0);
    for (int flood = 1; flood <= 6; ++flood) {
        std::atomic<bool> stop{false};
        std::atomic<long> answered{0};
        std::vector<std::thread> senders;
        for (int i = 0; i < 64; ++i)
            senders.emplace_back(Sender, daemon.webPort, "127.0.6." + std::to_string(1 + i % 16), std::cref(form),
                                 &stop, &answered);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        long during = StatusKb(daemon.pid, "VmRSS"), peak = StatusKb(daemon.pid, "VmHWM");
        stop = true;
        for (auto& t : senders)
            t.join();
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        long after = StatusKb(daemon.pid, "VmRSS");
        std::printf("body flood %d: %ld bodies answered; resident %.1f MB at its end (peak so far %.1f MB), "
                    "%.1f MB %d s after; load average %.1f\n",
                    flood, answered.load(), during / 1024.0, peak / 1024.0, after / 1024.0, kSettleSeconds,
                    LoadAverage());
    }
    long last = StatusKb(daemon.pid, "VmRSS");
    std::printf("body floods: resident %.1f MB after the last against %.1f MB at rest before\n", last / 1024.0,
                rest / 1024.0);
    daemon.Stop();
}

} // namespace web_bench
