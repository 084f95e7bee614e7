// Part of the lock-out attacks (bench_web --lockout-only): password guessing
// at the web login from many hosts. Sixteen guessers post wrong passwords for
// the built-in account, each try on a new connection from a fresh address
// (rotating 127.x.y.z, or the addresses of one IPv6 /64 made local on the
// loopback), for the given seconds each. Meanwhile the account's owner, at
// the address it logged in from before, logs in and loads the status page
// over and over, and so does a newcomer from an address never seen. Printed:
// the guesses sent and how many the server checked, and the share of the
// owner's and the newcomer's tries that were served.
#include "WebBench.h"

#include "SourceAddress.h"

#include <openssl/ssl.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

namespace web_bench {

namespace {

constexpr int kGuessers = 16;

enum class Guess { Checked, Refused, Other };

// One wrong password posted on a new TLS connection from the source.
Guess GuessOnce(SSL_CTX* ctx, int port, const std::string& source, long n)
{
    int fd = pelmr_test::ConnectFrom(source, port);
    if (fd < 0)
        return Guess::Other;
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    std::string answer;
    if (SSL_connect(ssl) == 1) {
        std::string form = std::string("username=") + SPP_BUILTIN_USER_NAME + "&password=guess" + std::to_string(n);
        std::string request = "POST /login HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(form.size()) + "\r\n\r\n" + form;
        if (SSL_write(ssl, request.data(), static_cast<int>(request.size())) == static_cast<int>(request.size())) {
            char buf[16384];
            for (int got; (got = SSL_read(ssl, buf, sizeof(buf))) > 0;)
                answer.append(buf, static_cast<std::size_t>(got));
        }
    }
    SSL_free(ssl);
    close(fd);
    if (answer.compare(0, 12, "HTTP/1.1 429") == 0)
        return Guess::Refused;
    if (answer.find("The specified user name and/or password is incorrect.") != std::string::npos)
        return Guess::Checked;
    return Guess::Other;
}

struct TriesServed {
    std::atomic<long> tries{0}, served{0};
    void Add(bool ok)
    {
        ++tries;
        served += ok;
    }
    double Percent() const { return tries.load() ? 100.0 * double(served.load()) / double(tries.load()) : 0; }
};

// A login and the status page on a new connection from the source.
bool Visit(int port, const std::string& source)
{
    Client client(port, source);
    client.SetTimeout(10);
    return client.Login() && client.Get("status") == 200;
}

void GuessFrom(const fs::path& root, const char* what, const std::function<std::string(long)>& source, int seconds)
{
    fs::path home;
    Daemon daemon;
    std::string name = std::string("logins-") + (source(0).find(':') != std::string::npos ? "v6" : "v4");
    if (!PrepareHome(root / name, 100, &home) || !daemon.Start(home, root / (name + ".out"))) {
        std::printf("  %-34s the server did not start\n", what);
        return;
    }
    const std::string ownerAddress = "127.0.4.20";
    bool ownerIn = Visit(daemon.webPort, ownerAddress); // its way in
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    std::atomic<bool> stop{false};
    std::atomic<long> next{0}, sent{0}, checked{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kGuessers; ++i)
        threads.emplace_back([&] {
            while (!stop.load()) {
                long n = next++;
                Guess g = GuessOnce(ctx, daemon.webPort, source(n), n);
                ++sent;
                checked += g == Guess::Checked;
                refused += g == Guess::Refused;
            }
        });
    TriesServed owner, newcomer;
    threads.emplace_back([&] {
        for (long n = 0; !stop.load(); ++n) {
            newcomer.Add(Visit(daemon.webPort, "127.0.5." + std::to_string(1 + n % 250)));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        owner.Add(Visit(daemon.webPort, ownerAddress));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();
    SSL_CTX_free(ctx);
    std::printf("  %-34s %ld guesses sent, %ld checked (%.1f a minute), %ld refused unchecked; the owner's logins "
                "served %ld of %ld (%.0f%%)%s, a newcomer's %ld of %ld (%.0f%%); load average %.1f\n",
                what, sent.load(), checked.load(), 60.0 * double(checked.load()) / seconds, refused.load(),
                owner.served.load(), owner.tries.load(), owner.Percent(), ownerIn ? "" : " (its first login FAILED)",
                newcomer.served.load(), newcomer.tries.load(), newcomer.Percent(), LoadAverage());
    std::fflush(stdout);
    daemon.Stop();
}

} // namespace

void RunLoginGuessing(const fs::path& root, int seconds)
{
    seconds = std::clamp(seconds, 2, 60);
    std::printf("lock-out attack: password guessing, %d guessers, a fresh address for every try (%d s each):\n",
                kGuessers, seconds);
    GuessFrom(
        root, "from rotating IPv4 addresses",
        [](long n) { return "127.1." + std::to_string(n / 250 % 250) + "." + std::to_string(1 + n % 250); }, seconds);
    std::string v6 = pelmr_test::TestV6Unavailable();
    if (!v6.empty())
        std::printf("  %-34s not run: %s\n", "from one IPv6 /64", v6.c_str());
    else
        GuessFrom(
            root, "from one IPv6 /64",
            [](long n) { return pelmr_test::TestV6Address(static_cast<unsigned>(0x1000 + n % 60000)); }, seconds);
}

} // namespace web_bench
