// Password guessing against a real pelmrs from many hosts, on both doors (the
// web login and the control port's login) which share one throttle: guesses
// from a fresh address each time (127.0.x.y standing in for IPv4 hosts, the
// addresses of one IPv6 /64 for one IPv6 host) are checked only at the
// account's small rate, whichever door they use; and the owner, at an
// address it logged in from before, gets in through either door while the
// guessing goes on, even after a mistake of its own. Made-up user names by
// the thousand hold up no real account: a listed user and the server's
// account, neither of which failed, come in at once from new addresses.
#include "RunTool.h"
#include "SCA_LoginThrottle.h"
#include "SCA_PelimorInterface.h"
#include "SPP_Product.h"
#include "SourceRelay.h"
#include "WebServerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

constexpr char kOwnerPassword[] = "Owner-Pw-1";
// A listed user of the server.
constexpr char kListedUser[] = "listed";
constexpr char kListedPassword[] = "Listed-Pw-1";
// The owner's own host: an address group of its own.
constexpr char kOwnerAddress[] = "127.0.0.2";
// How long a test may guess before it gives up on what it waits for.
constexpr auto kGuessLimit = 150s;

enum class Door { Web, Control };

enum class Outcome {
    Accepted,
    Checked, // the password was looked at and found wrong
    Refused, // refused without a look at the password (a wait in force)
    Broken, // no answer (the connection was refused or closed)
};

void PrintTo(Outcome o, std::ostream* os)
{
    static const char* const kNames[] = {"Accepted", "Checked", "Refused", "Broken"};
    *os << kNames[static_cast<int>(o)];
}

// Guessers' sources: a fresh address for every try (of 47,500, taken again
// after: a guesser whose tries are turned away at once makes many).
std::string RotatingIPv4(int i)
{
    return "127.0." + std::to_string(10 + i / 250 % 190) + "." + std::to_string(1 + i % 250);
}
std::string OneIPv6Slash64(int i)
{
    return TestV6Address(static_cast<unsigned>(0x100 + i));
}

struct GuessCase {
    std::string name;
    Door door; // where the guesses go; the other door is the one checked beside it
    std::string (*source)(int);
    friend void PrintTo(const GuessCase& c, std::ostream* os) { *os << c.name; }
};

// What a run of guesses from fresh addresses came to.
struct GuessCount {
    int tries = 0, checked = 0, refused = 0, accepted = 0;
    Outcome last = Outcome::Broken;
};

class LoginGuessingTest : public WebServerTest, public testing::WithParamInterface<GuessCase> {
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        if (HasFatalFailure())
            return;
        EditUser([this](SCA_DupConfigUser& user) {
            user.SetServerPassword(kOwnerPassword);
            user.GetUserList()->AddUser(kListedUser, kListedPassword, 0, nullptr);
            ListMoreUsers(user);
        });
        ASSERT_NO_FATAL_FAILURE(StartConsole());
        m_controlPort = m_server->StartedPort();
        ASSERT_GT(m_controlPort, 0);
        // The client's pinned certificates live apart from the server's data
        // root; set before any thread of the test reads the environment.
        fs::create_directories(Path("client"));
        setenv("PELMR_HOME", Path("client").c_str(), 1);
    }

    // Users a test lists besides, before the server starts.
    virtual void ListMoreUsers(SCA_DupConfigUser&) {}

    void TearDown() override
    {
        m_relays.clear();
        if (m_server)
            m_server->Stop();
        WebServerTest::TearDown();
    }

    // A relay to the door's port for one actor (a guesser, the owner).
    SourceRelay* NewRelay(Door door)
    {
        m_relays.push_back(std::make_unique<SourceRelay>(door == Door::Web ? m_webPort : m_controlPort));
        EXPECT_GT(m_relays.back()->Port(), 0);
        return m_relays.back().get();
    }

    // One login as the user (the server's account unless given) through the
    // relay from the source; the web's answer into *answer when given.
    Outcome LogIn(Door door, SourceRelay* relay, const std::string& source, const std::string& password,
                  std::string* answer = nullptr, const std::string& user = SPP_BUILTIN_USER_NAME)
    {
        relay->SetSource(source);
        if (door == Door::Web) {
            std::string out;
            RunTool({"curl", "-sk", "-i", "--max-time", "120", "--data-urlencode", "username=" + user,
                     "--data-urlencode", "password=" + password,
                     "https://127.0.0.1:" + std::to_string(relay->Port()) + "/login"},
                    &out);
            if (answer)
                *answer = out;
            if (out.find("Set-Cookie: sid=") != std::string::npos)
                return Outcome::Accepted;
            if (out.compare(0, 12, "HTTP/1.1 429") == 0)
                return Outcome::Refused;
            if (out.find("The specified user name and/or password is incorrect.") != std::string::npos)
                return Outcome::Checked;
            return Outcome::Broken;
        }
        // A try refused unchecked names the wait before the next.
        SCA_PelimorInterface client;
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        if (!client.Connect("127.0.0.1", static_cast<SCA_USHORT>(relay->Port()), 30000, &error) ||
            !client.Login(user.c_str(), password.c_str(), &status, &userId, &permissions))
            return Outcome::Broken;
        if (status == 1)
            return Outcome::Accepted;
        return client.GetLoginWait() ? Outcome::Refused : Outcome::Checked;
    }

    static Door Other(Door door) { return door == Door::Web ? Door::Control : Door::Web; }

    // Wrong passwords through the door, each from a fresh address of the
    // source, until done says so or the limit passed.
    GuessCount Guess(Door door, std::string (*source)(int), const std::function<bool(const GuessCount&)>& done)
    {
        SourceRelay* relay = NewRelay(door);
        GuessCount n;
        auto end = std::chrono::steady_clock::now() + kGuessLimit;
        while (!done(n) && std::chrono::steady_clock::now() < end) {
            n.last = LogIn(door, relay, source(n.tries), "guess-" + std::to_string(n.tries));
            ++n.tries;
            n.checked += n.last == Outcome::Checked;
            n.refused += n.last == Outcome::Refused;
            n.accepted += n.last == Outcome::Accepted;
        }
        return n;
    }

    int m_controlPort = 0;
    std::vector<std::unique_ptr<SourceRelay>> m_relays;
};

// --- Guesses from fresh addresses.

TEST_P(LoginGuessingTest, FreshAddressesGetOnlyTheAccountsRate)
{
    const GuessCase& c = GetParam();
    if (c.source == &OneIPv6Slash64 && !TestV6Unavailable().empty())
        GTEST_SKIP() << TestV6Unavailable();
    GuessCount n = Guess(c.door, c.source, [](const GuessCount& g) { return g.tries >= 100; });
    EXPECT_EQ(n.accepted, 0);
    // Four at once, then one after each wait of 1, 2 ... 64 s (fewer where
    // the /64's own waits hold too): eleven in the first two minutes,
    // however many addresses.
    ASSERT_GE(n.tries, 100);
    EXPECT_GE(n.checked, 1);
    EXPECT_LE(n.checked, 12) << "of " << n.tries;
}

// --- Both doors share the account's wait.

class LoginDoorsTest : public LoginGuessingTest {};

TEST_P(LoginDoorsTest, GuessesThroughOneDoorHoldTheAccountAtTheOther)
{
    const Door door = GetParam().door;
    // Guesses until the account's wait after its last check is long (16 s
    // after eight checks), so a try right after it falls well inside it
    // however loaded the machine.
    GuessCount n =
        Guess(door, &RotatingIPv4, [](const GuessCount& g) { return g.checked >= 8 && g.last == Outcome::Checked; });
    ASSERT_GE(n.checked, 8) << m_server->Output();
    // The right password from yet another fresh host, through the other
    // door: refused unchecked.
    std::string answer;
    EXPECT_EQ(LogIn(Other(door), NewRelay(Other(door)), "127.0.200.1", kOwnerPassword, &answer), Outcome::Refused)
        << n.tries << " tries, " << n.checked << " checked\n"
        << answer << "\n"
        << m_server->Output();
}

INSTANTIATE_TEST_SUITE_P(Doors, LoginDoorsTest,
                         testing::Values(GuessCase{"GuessesOnTheWeb", Door::Web, &RotatingIPv4},
                                         GuessCase{"GuessesOnTheControlPort", Door::Control, &RotatingIPv4}),
                         [](const testing::TestParamInfo<GuessCase>& info) { return info.param.name; });

// --- Made-up names.

class LoginJunkNamesTest : public LoginGuessingTest {};

// More made-up names than the throttle keeps accounts, each tried once from
// an address of its own at the control port: each is checked, as a listed
// name that never failed would be, and neither a listed user at the control
// port nor the server's account on the web, neither of which ever failed,
// waits for them at a new address.
TEST_F(LoginJunkNamesTest, MadeUpNamesHoldUpNoRealAccountAtEitherDoor)
{
    constexpr int kNames = static_cast<int>(SCA_LOGIN_ACCOUNTS) + 104;
    constexpr int kThreads = 8;
    // One relay per thread, its certificate pinned before the threads run.
    std::vector<SourceRelay*> relays;
    for (int t = 0; t < kThreads; ++t) {
        relays.push_back(NewRelay(Door::Control));
        SCA_PelimorInterface pin;
        SCA_ULONG error = 0;
        ASSERT_TRUE(pin.Connect("127.0.0.1", static_cast<SCA_USHORT>(relays.back()->Port()), 30000, &error));
    }
    std::atomic<int> next{0}, checked{0}, refused{0}, broken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, relay = relays[static_cast<std::size_t>(t)]] {
            for (int i = next++; i < kNames; i = next++) {
                Outcome o = LogIn(Door::Control, relay, RotatingIPv4(i), "guess", nullptr, "junk-" + std::to_string(i));
                checked += o == Outcome::Checked;
                refused += o == Outcome::Refused;
                broken += o == Outcome::Broken;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_EQ(refused.load(), 0) << "a made-up name waits for no other";
    EXPECT_EQ(checked.load(), kNames);
    EXPECT_EQ(LogIn(Door::Control, NewRelay(Door::Control), "127.0.201.1", kListedPassword, nullptr, kListedUser),
              Outcome::Accepted)
        << m_server->Output();
    std::string answer;
    EXPECT_EQ(LogIn(Door::Web, NewRelay(Door::Web), "127.0.202.1", kOwnerPassword, &answer), Outcome::Accepted)
        << answer;
}

// A name that is no account is answered as a listed name that never failed
// is, after made-up names failed before it: checked, not refused as too
// soon. Beside it, a listed account past its own grace is refused at a new
// address: the throttle tells accounts apart only by their own failures.
class LoginNamesTest : public LoginGuessingTest {};

TEST_P(LoginNamesTest, AMadeUpNameIsAnsweredAsAListedNameThatNeverFailed)
{
    const Door door = GetParam().door;
    SourceRelay* relay = NewRelay(door);
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(
            LogIn(door, relay, "127.0.203." + std::to_string(1 + i), "guess", nullptr, "made-up-" + std::to_string(i)),
            Outcome::Checked);
    std::string madeUp, listed;
    EXPECT_EQ(LogIn(door, relay, "127.0.204.1", "guess", &madeUp, "made-up-new"), Outcome::Checked) << madeUp;
    EXPECT_EQ(LogIn(door, relay, "127.0.204.2", "guess", &listed, kListedUser), Outcome::Checked) << listed;
    if (door == Door::Web) {
        // The same status and page, whatever the name; only the server's
        // clock in the page's head may have moved on between the two.
        auto shown = [](const std::string& answer) {
            std::size_t body = answer.find("\r\n\r\n");
            std::string page =
                answer.substr(0, answer.find("\r\n")) + (body == std::string::npos ? "" : answer.substr(body));
            const std::string clock = "id='stime'>";
            std::size_t at = page.find(clock);
            if (at != std::string::npos)
                page.erase(at + clock.size(), page.find('<', at) - at - clock.size());
            return page;
        };
        EXPECT_EQ(shown(madeUp), shown(listed));
    }
    // Each check past the grace doubles the account's wait, so a try soon
    // comes during one however slow the machine.
    Outcome o = Outcome::Checked;
    int tries = 0;
    while (o == Outcome::Checked && tries < 20)
        o = LogIn(door, relay, "127.0.205." + std::to_string(++tries), "guess", nullptr, kListedUser);
    EXPECT_EQ(o, Outcome::Refused) << tries << " tries";
    EXPECT_GT(tries, static_cast<int>(SCA_LOGIN_ACCOUNT_GRACE)) << "its grace first";
    EXPECT_EQ(LogIn(door, relay, "127.0.206.1", "guess", nullptr, "made-up-later"), Outcome::Checked);
}

INSTANTIATE_TEST_SUITE_P(Doors, LoginNamesTest,
                         testing::Values(GuessCase{"Web", Door::Web, &RotatingIPv4},
                                         GuessCase{"ControlPort", Door::Control, &RotatingIPv4}),
                         [](const testing::TestParamInfo<GuessCase>& info) { return info.param.name; });

// More listed accounts fail than the throttle keeps records of: the guessed
// account keeps its record, so its wait goes on growing (it would start
// again, grace and all, had the others pushed it out); the accounts beyond
// the table share one record that waits.
class LoginFullTableTest : public LoginGuessingTest {
protected:
    static constexpr int kOthers = static_cast<int>(SCA_LOGIN_ACCOUNTS) + 104;

    void ListMoreUsers(SCA_DupConfigUser& user) override
    {
        for (int i = 0; i < kOthers; ++i)
            user.GetUserList()->AddUser(("user-" + std::to_string(i)).c_str(), "Other-Pw-1", 0, nullptr);
    }
};

TEST_F(LoginFullTableTest, AGuessedAccountKeepsItsWaitWhenMoreAccountsFailThanTheTableHolds)
{
    // The target, past its grace: seven checked failures (waits of 1, 2
    // and 4 s between the last ones), after which it waits 8 s, then 16.
    SourceRelay* relay = NewRelay(Door::Control);
    int checked = 0, source = 0;
    auto end = std::chrono::steady_clock::now() + kGuessLimit;
    while (checked < 7 && std::chrono::steady_clock::now() < end) {
        Outcome o = LogIn(Door::Control, relay, "127.0.210." + std::to_string(++source), "guess", nullptr, kListedUser);
        checked += o == Outcome::Checked;
        if (o == Outcome::Refused)
            std::this_thread::sleep_for(500ms);
    }
    ASSERT_EQ(checked, 7);
    // One failure of each other account, each from an address of its own.
    constexpr int kThreads = 8;
    std::vector<SourceRelay*> relays;
    for (int t = 0; t < kThreads; ++t) {
        relays.push_back(NewRelay(Door::Control));
        SCA_PelimorInterface pin;
        SCA_ULONG error = 0;
        ASSERT_TRUE(pin.Connect("127.0.0.1", static_cast<SCA_USHORT>(relays.back()->Port()), 30000, &error));
    }
    std::atomic<int> next{0}, others{0}, refused{0}, broken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, relay = relays[static_cast<std::size_t>(t)]] {
            for (int i = next++; i < kOthers; i = next++) {
                Outcome o = LogIn(Door::Control, relay, RotatingIPv4(i), "guess", nullptr, "user-" + std::to_string(i));
                others += o == Outcome::Checked;
                refused += o == Outcome::Refused;
                broken += o == Outcome::Broken;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_GT(refused.load(), 0) << "the accounts beyond the table wait as one";
    // The target's record stayed: the first try after the flood is refused,
    // or checked as its eighth failure, after which it waits 16 s. Pushed
    // out, it would have three checked tries of grace again.
    Outcome first = LogIn(Door::Control, relay, "127.0.211.1", "guess", nullptr, kListedUser);
    Outcome second = first == Outcome::Refused
                         ? Outcome::Refused
                         : LogIn(Door::Control, relay, "127.0.211.2", "guess", nullptr, kListedUser);
    EXPECT_NE(first, Outcome::Broken);
    EXPECT_EQ(second, Outcome::Refused) << others.load() << " others checked, " << refused.load() << " refused";
}

// --- The owner's way in.

TEST_P(LoginGuessingTest, TheOwnersAddressGetsInWhileGuessesComeFromFreshAddresses)
{
    const GuessCase& c = GetParam();
    if (c.source == &OneIPv6Slash64 && !TestV6Unavailable().empty())
        GTEST_SKIP() << TestV6Unavailable();
    // The owner logged in from its host before, through the other door.
    SourceRelay* owner = NewRelay(c.door);
    ASSERT_EQ(LogIn(Other(c.door), NewRelay(Other(c.door)), kOwnerAddress, kOwnerPassword), Outcome::Accepted);

    std::atomic<bool> stop{false};
    std::atomic<int> checked{0}, accepted{0};
    SourceRelay* guesserRelay = NewRelay(c.door);
    std::thread guesser([&] {
        for (int i = 0; !stop.load(); ++i) {
            Outcome o = LogIn(c.door, guesserRelay, c.source(i), "guess-" + std::to_string(i));
            checked += o == Outcome::Checked;
            accepted += o == Outcome::Accepted;
        }
    });
    // The guesses have used up the account's grace: its wait is in force.
    auto end = std::chrono::steady_clock::now() + kGuessLimit;
    while (checked.load() < 5 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_GE(checked.load(), 5);

    // A mistake of the owner is checked at once, and costs it only its own
    // address's first wait (1 s), not the account's.
    EXPECT_EQ(LogIn(c.door, owner, kOwnerAddress, "owner-typo"), Outcome::Checked);
    Outcome in = Outcome::Broken;
    int refused = 0;
    for (int i = 0; i < 5 && in != Outcome::Accepted; ++i) {
        in = LogIn(c.door, owner, kOwnerAddress, kOwnerPassword);
        if (in == Outcome::Refused) {
            ++refused;
            std::this_thread::sleep_for(1100ms);
        }
    }
    EXPECT_EQ(in, Outcome::Accepted);
    EXPECT_LE(refused, 1);
    // And again at once, the guessing still going on.
    EXPECT_EQ(LogIn(c.door, owner, kOwnerAddress, kOwnerPassword), Outcome::Accepted);
    stop = true;
    guesser.join();
    EXPECT_EQ(accepted.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Doors, LoginGuessingTest,
                         testing::Values(GuessCase{"WebFromRotatingIPv4", Door::Web, &RotatingIPv4},
                                         GuessCase{"WebFromOneIPv6Slash64", Door::Web, &OneIPv6Slash64},
                                         GuessCase{"ControlPortFromRotatingIPv4", Door::Control, &RotatingIPv4},
                                         GuessCase{"ControlPortFromOneIPv6Slash64", Door::Control, &OneIPv6Slash64}),
                         [](const testing::TestParamInfo<GuessCase>& info) { return info.param.name; });

} // namespace
} // namespace pelmr_test
