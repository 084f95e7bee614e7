// Part of "bench_server attack": password guessing at the control port from
// many hosts. Guessers log in as the server's account with wrong passwords,
// each try on a new connection from a fresh address (rotating 127.x.y.z, or
// the addresses of one IPv6 /64 made local on the loopback), for the given
// seconds each. Meanwhile the account's owner, at the address it logged in
// from before, logs in, asks and leaves over and over, and so does a
// newcomer from an address never seen. Printed: the guesses sent and how
// many of them the server checked (its "User authentication failed." lines),
// and the share of the owner's and the newcomer's tries that were served.
// Then made-up user names, more than the throttle keeps accounts, each tried
// once from an address of its own: how many the server checked, and the
// share of a listed user's tries served, each from a new address, while the
// names come and after, with the server's peak memory.
#include "BenchMemory.h"
#include "ServerBench.h"

#include "SCA_PelimorInterface.h"
#include "SPP_Product.h"
#include "SourceRelay.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace server_bench {

namespace {

constexpr int kGuessers = 8;

// The pelmrs console, its output in a file: the checked passwords are read
// from it.
pid_t StartConsole(const fs::path& home, int port, const fs::path& out)
{
    pid_t pid = fork();
    if (pid == 0) {
        setenv("PELMR_HOME", home.c_str(), 1);
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0 || in < 0)
            _exit(127);
        dup2(in, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        std::string portText = std::to_string(port);
        execl(PELMRS_PATH, PELMRS_PATH, "-console", "-control_port", portText.c_str(), "-web_access_port", "0",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

long CountIn(const fs::path& file, const std::string& what)
{
    std::ifstream in(file);
    std::string line;
    long n = 0;
    while (std::getline(in, line))
        n += line.find(what) != std::string::npos;
    return n;
}

// One login as the server's account; 1 when it was let in (and a request
// then answered).
int TryLogin(int port, const char* password, const char* user = SPP_BUILTIN_USER_NAME)
{
    SCA_PelimorInterface client;
    SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0, count = 0;
    return client.Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 30000, &error) &&
           client.Login(user, password, &status, &userId, &permissions) && status == 1 &&
           client.GetCommandCount(&count);
}

struct TriesServed {
    std::atomic<long> tries{0}, served{0};
    void Add(int ok)
    {
        ++tries;
        served += ok;
    }
    double Percent() const { return tries.load() ? 100.0 * double(served.load()) / double(tries.load()) : 0; }
};

void GuessFrom(const char* what, const std::function<std::string(long)>& source, int port, int seconds,
               const fs::path& out)
{
    // One relay per guesser, and one for the newcomer; each connects once
    // first, so its certificate is pinned before the threads run.
    std::vector<std::unique_ptr<pelmr_test::SourceRelay>> relays;
    for (int i = 0; i <= kGuessers; ++i) {
        relays.push_back(std::make_unique<pelmr_test::SourceRelay>(port));
        SCA_PelimorInterface pin;
        SCA_ULONG error = 0;
        pin.Connect("127.0.0.1", static_cast<SCA_USHORT>(relays.back()->Port()), 30000, &error);
    }
    long checkedBefore = CountIn(out, "User authentication failed.");
    std::atomic<bool> stop{false};
    std::atomic<long> next{0}, guesses{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kGuessers; ++i)
        threads.emplace_back([&, i] {
            pelmr_test::SourceRelay* relay = relays[static_cast<std::size_t>(i)].get();
            while (!stop.load()) {
                long n = next++;
                relay->SetSource(source(n));
                TryLogin(relay->Port(), ("guess-" + std::to_string(n)).c_str());
                ++guesses;
            }
        });
    TriesServed owner, newcomer;
    threads.emplace_back([&] {
        for (long n = 0; !stop.load(); ++n) {
            relays.back()->SetSource("127.0.5." + std::to_string(1 + n % 250));
            newcomer.Add(TryLogin(relays.back()->Port(), SPP_BUILTIN_PASSWORD));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        owner.Add(TryLogin(port, SPP_BUILTIN_PASSWORD));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();
    long checked = CountIn(out, "User authentication failed.") - checkedBefore;
    std::printf("  %-34s %ld guesses sent, %ld checked (%.1f a minute); the owner's logins served %ld of %ld "
                "(%.0f%%), a newcomer's %ld of %ld (%.0f%%); load average %.1f\n",
                what, guesses.load(), checked, 60.0 * double(checked) / seconds, owner.served.load(),
                owner.tries.load(), owner.Percent(), newcomer.served.load(), newcomer.tries.load(), newcomer.Percent(),
                LoadAverage());
    std::fflush(stdout);
}

// Made-up names from addresses of their own, against a listed user.
void JunkNames(int port, const fs::path& out, pid_t pid)
{
    constexpr long kNames = 4200;
    constexpr char kListed[] = "listed";
    constexpr char kListedPassword[] = "Listed-Pw-1";
    {
        SCA_PelimorInterface admin;
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0, id = 0;
        if (!admin.Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 30000, &error) ||
            !admin.Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions) || status != 1 ||
            !admin.AddUser(kListed, kListedPassword, 0, &id)) {
            std::printf("  cannot add the listed user\n");
            return;
        }
    }
    std::vector<std::unique_ptr<pelmr_test::SourceRelay>> relays;
    for (int i = 0; i <= kGuessers; ++i) {
        relays.push_back(std::make_unique<pelmr_test::SourceRelay>(port));
        SCA_PelimorInterface pin;
        SCA_ULONG error = 0;
        pin.Connect("127.0.0.1", static_cast<SCA_USHORT>(relays.back()->Port()), 30000, &error);
    }
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
    long checkedBefore = CountIn(out, "User authentication failed.");
    std::atomic<long> next{0};
    std::atomic<bool> filled{false};
    std::vector<std::thread> threads;
    auto t0 = Clock::now();
    for (int i = 0; i < kGuessers; ++i)
        threads.emplace_back([&, i] {
            pelmr_test::SourceRelay* relay = relays[static_cast<std::size_t>(i)].get();
            for (long n = next++; n < kNames; n = next++) {
                relay->SetSource("127.3." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250));
                TryLogin(relay->Port(), "guess", ("junk-" + std::to_string(n)).c_str());
            }
        });
    // The listed user, from a new address each time, while the names come.
    TriesServed during, after;
    std::thread listed([&] {
        for (long n = 0; !filled.load(); ++n) {
            relays.back()->SetSource("127.4." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250));
            during.Add(TryLogin(relays.back()->Port(), kListedPassword, kListed));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    for (std::thread& t : threads)
        t.join();
    double fillSeconds = Ms(Clock::now() - t0) / 1000.0;
    filled = true;
    listed.join();
    long checked = CountIn(out, "User authentication failed.") - checkedBefore;
    for (long n = 0; n < 20; ++n) {
        relays.back()->SetSource("127.5." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250));
        after.Add(TryLogin(relays.back()->Port(), kListedPassword, kListed));
    }
    std::printf("  %ld made-up names, each from an address of its own, in %.1f s: %ld checked; a listed user from "
                "new addresses served %ld of %ld (%.0f%%) meanwhile, %ld of %ld (%.0f%%) after; server peak %.0f MB; "
                "load average %.1f\n",
                kNames, fillSeconds, checked, during.served.load(), during.tries.load(), during.Percent(),
                after.served.load(), after.tries.load(), after.Percent(),
                static_cast<double>(BenchStatusBytes(pid, "VmHWM")) / 1e6, LoadAverage());
    std::fflush(stdout);
}

} // namespace

void RunLoginGuessing(int seconds)
{
    // A guess's connection the server closed must not end the program.
    signal(SIGPIPE, SIG_IGN);
    std::printf("Password guessing at the control port, %d guessers, a fresh address for every try (%d s each):\n",
                kGuessers, seconds);
    std::string v6 = pelmr_test::TestV6Unavailable();
    struct Kind {
        const char* what;
        std::function<std::string(long)> source;
    };
    const Kind kinds[] = {
        {"from rotating IPv4 addresses",
         [](long n) { return "127.2." + std::to_string(n / 250 % 250) + "." + std::to_string(1 + n % 250); }},
        {"from one IPv6 /64",
         [](long n) { return pelmr_test::TestV6Address(static_cast<unsigned>(0x1000 + n % 60000)); }},
    };
    for (const Kind& kind : kinds) {
        if (kind.source(0).find(':') != std::string::npos && !v6.empty()) {
            std::printf("  %-34s not run: %s\n", kind.what, v6.c_str());
            continue;
        }
        // A server of its own for each: no wait left over from the last.
        fs::path home = MakeTempRoot("/tmp/pelmr-bench-logins-");
        if (home.empty())
            return;
        int port = FreePort();
        fs::path out = home / "server.out";
        pid_t pid = StartConsole(home, port, out);
        // The owner's address (127.0.0.1) logs in first: its way in.
        FirstContact first = WaitForFirstContact(Clock::now(), port, home / "client");
        if (first.loginMs < 0)
            std::printf("  %-34s the server did not take a login\n", kind.what);
        else
            GuessFrom(kind.what, kind.source, port, seconds, out);
        StopServerProcess(pid);
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    std::printf("Made-up user names at the control port (%d threads):\n", kGuessers);
    fs::path home = MakeTempRoot("/tmp/pelmr-bench-junk-");
    if (home.empty())
        return;
    int port = FreePort();
    fs::path out = home / "server.out";
    pid_t pid = StartConsole(home, port, out);
    FirstContact first = WaitForFirstContact(Clock::now(), port, home / "client");
    if (first.loginMs < 0)
        std::printf("  the server did not take a login\n");
    else
        JunkNames(port, out, pid);
    StopServerProcess(pid);
    std::error_code ec;
    fs::remove_all(home, ec);
}

} // namespace server_bench
