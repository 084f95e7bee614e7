// The controller in the test's process: the command line into "Params", the
// run loop's requests (restart, stop) and the debug log's ring.
#include "SCA_BatchCommandList.h"
#include "SCA_DebugLog.h"
#include "SCA_NetLimits.h"
#include "SCA_PelimorCtrl.h"
#include "ServerProcess.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

// Collects reports from every thread; safe to read while they come.
class Reports {
public:
    // Registers this object as the callback's context, and the destructor takes the callback away
    // again, so a report that comes later can't reach a destroyed collector.
    Reports() { SCA_SetErrorCallback(&Reports::Receive, this); }
    ~Reports() { SCA_SetErrorCallback(nullptr, nullptr); }
    // Counts messages, not occurrences: a message that holds the text twice adds one. The match is
    // by substring, so a short piece such as "Initialization Completed" finds the longer line.
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int n = 0;
        for (const std::string& t : m_texts)
            if (t.find(text) != std::string::npos)
                ++n;
        return n;
    }
    // Polls Count every 10 ms and returns true once at least "count" messages match, or false at
    // the limit. Messages are never dropped, so counts run from construction: a second start is
    // awaited with 2, since 1 would be met at once by the first.
    bool WaitFor(const std::string& text, int count = 1, std::chrono::seconds limit = 60s)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Count(text) >= count)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

private:
    // Static because the callback is a plain function; the object comes back through "ctx". The
    // text is copied under the lock, so it stays valid after the reporter's descriptor is gone.
    static int Receive(tagSCA_ERROR_DESCR* d, void* ctx)
    {
        auto* self = static_cast<Reports*>(ctx);
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->m_texts.emplace_back(d->text);
        return 1;
    }
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

// Puts the program name in front, as main would get it, and returns the controller's own result.
// The argv pointers lead into the strings of "args", so the vector must not change once they are
// collected, and they are good only for this call.
int Configure(SCA_PelimorCtrl* ctrl, std::vector<std::string> args, int* code = nullptr)
{
    args.insert(args.begin(), "pelmrs");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    int exitCode = 0;
    int ok = ctrl->Configure(static_cast<int>(argv.size()), argv.data(), &exitCode);
    if (code)
        *code = exitCode;
    return ok;
}

// --- "Params" from the command line.

struct ParamsCase {
    std::string name;
    std::vector<std::string> args;
    // The result expected of ParseCommandLine. With 0, "field" and "value" are not looked at.
    int ok;
    std::string field;
    std::string value;
    friend void PrintTo(const ParamsCase& c, std::ostream* os) { *os << c.name; }
};

class ParseCommandLineTest : public Sandbox, public testing::WithParamInterface<ParamsCase> {};

TEST_P(ParseCommandLineTest, FillsParamsOrRefuses)
{
    const ParamsCase& c = GetParam();
    // Parses directly, without Configure, so only the splitting into fields is tested: "-label"
    // and "-x" need not be options the server knows.
    SCA_PelimorCtrl ctrl;
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "pelmrs");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    Reports reports;
    EXPECT_EQ(ctrl.ParseCommandLine(static_cast<int>(argv.size()), argv.data()), c.ok);
    if (c.ok) {
        ASSERT_TRUE(ctrl.GetParams()->IsFieldExists(c.field.c_str()));
        EXPECT_EQ(std::string(ctrl.GetParams()->GetFieldText(c.field.c_str())), c.value);
    }
}

// The limit is 1039 bytes for the joined value, and the blank between words counts: 520 + 1 + 519
// = 1040 is refused although the words alone come to 1039.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    testing::Values(
        ParamsCase{"words joined by one blank", {"-conf_name", "two", "words"}, 1, "conf_name", "two words"},
        ParamsCase{"option without value", {"-console"}, 1, "console", ""},
        ParamsCase{"name twice refused", {"-label", "a", "-x", "-label", "b"}, 0, "", ""},
        ParamsCase{"case makes another field", {"-Console"}, 1, "Console", ""},
        ParamsCase{"word before any option", {"word", "-console"}, 0, "", ""},
        ParamsCase{"1039 bytes taken", {"-label", std::string(1039, 'v')}, 1, "label", std::string(1039, 'v')},
        ParamsCase{"1040 bytes refused", {"-label", std::string(1040, 'v')}, 0, "", ""},
        ParamsCase{
            "joined over the limit refused", {"-label", std::string(520, 'a'), std::string(519, 'b')}, 0, "", ""}),
    [](const testing::TestParamInfo<ParamsCase>& info) { return CaseName(info.param.name); });

// --- The run loop.

class ControllerRunTest : public Sandbox {
protected:
    // Runs the controller's body on a thread of the test, as the console does
    // on the main thread.
    void StartRun(std::vector<std::string> extra = {})
    {
        // Port 0 has the system pick a free port, so the tests don't depend on a fixed one;
        // GetControlPort tells which it became.
        std::vector<std::string> args{"-console", "-control_port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(Configure(&m_ctrl, args));
        // From here on m_run is valid, which is how TearDown knows that there is a run to stop.
        m_run = std::async(std::launch::async, [this] { return m_ctrl.Run(); });
        ASSERT_TRUE(m_reports.WaitFor("Initialization Completed"));
    }

    // Returns what Run returned, or -1 if it hasn't ended within 60 seconds. A successful get()
    // leaves m_run invalid, so TearDown has nothing more to do; after -1 it is still valid and
    // TearDown asks for the stop.
    int FinishRun()
    {
        if (m_run.wait_for(60s) != std::future_status::ready)
            return -1;
        return m_run.get();
    }

    void TearDown() override
    {
        // Reached with a valid future when a test left early on a failed assertion. The stop must
        // be requested here: the destructor of a std::async future waits for its thread, and would
        // hang on a run that no one told to end. Waiting before Sandbox::TearDown keeps the server
        // from running on in a sandbox being taken down.
        if (m_run.valid()) {
            m_ctrl.RequestStop();
            m_run.wait();
        }
        Sandbox::TearDown();
    }

    // The order of the members matters: they are destroyed in reverse, so the collector is there
    // before the controller is built and until after it is gone, and m_run goes first.
    Reports m_reports;
    SCA_PelimorCtrl m_ctrl;
    std::future<int> m_run;
};

TEST_F(ControllerRunTest, RestartRequestStopsAndStartsEveryPartAfterItsPause)
{
    StartRun();
    SCA_USHORT before = m_ctrl.GetControlPort();
    ASSERT_NE(before, 0);
    // As an agent sets it, from another thread; twice before the loop sees it
    // is one restart.
    std::thread agent([this] {
        m_ctrl.RequestRestart();
        m_ctrl.RequestRestart();
    });
    agent.join();
    ASSERT_TRUE(m_reports.WaitFor("------------ SERVER RESTART COMMAND ------------"));
    ASSERT_TRUE(m_reports.WaitFor("Initialization Completed", 2));
    // With port 0 the second start may get another port than "before", so the test asks only that
    // there is one.
    EXPECT_NE(m_ctrl.GetControlPort(), 0);
    EXPECT_NE(m_ctrl.GetFactory(), nullptr);
    EXPECT_EQ(m_ctrl.GetTaskManager()->GetProcessStatus(), SCA_STATUS_RUNNING);
    // Gives a wrongly remembered second request time to show itself as another restart line before
    // the count is taken.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(m_reports.Count("SERVER RESTART COMMAND"), 1);

    m_ctrl.RequestStop();
    // Run returns 1 after a requested stop; a failed restart gives 0, as the next test shows.
    EXPECT_EQ(FinishRun(), 1);
    EXPECT_EQ(m_ctrl.GetFactory(), nullptr);
    EXPECT_EQ(m_ctrl.GetNetServer(), nullptr);
    EXPECT_EQ(m_ctrl.GetTaskManager()->GetProcessStatus(), SCA_STATUS_IDLE);
}

TEST_F(ControllerRunTest, FailedRestartEndsTheRunWithZeroAndEverythingStopped)
{
    StartRun();
    // The reports directory can no longer be made: a file stands in its path.
    WriteFile("blocker", "x");
    // Changed while the server runs: the first start is already done, so the new path matters only
    // at the restart. No directory can be made below a regular file, whatever the user's rights.
    m_ctrl.GetUserConfig()->SetReportsDirectory(Path("blocker/reports").c_str());
    m_ctrl.RequestRestart();
    // No stop is requested: the failed restart has to end the loop by itself and take down the
    // parts it had started.
    EXPECT_EQ(FinishRun(), 0);
    EXPECT_EQ(m_reports.Count("Cannot initialize report manager."), 1);
    EXPECT_EQ(m_ctrl.GetFactory(), nullptr);
    EXPECT_EQ(m_ctrl.GetNetServer(), nullptr);
    EXPECT_EQ(m_ctrl.GetTaskManager()->GetProcessStatus(), SCA_STATUS_IDLE);
}

TEST_F(ControllerRunTest, WebRequestsStartAndStopTheWebServerAndTheServerRunsOn)
{
    StartRun({"-web_access_port", "0"});
    ASSERT_EQ(m_ctrl.RequestWebStartAndWait(30000), 1);
    SCA_USHORT port = m_ctrl.GetWebPort();
    ASSERT_GT(port, 0);
    EXPECT_TRUE(WaitForPort(port, true));
    // Unlike the start, this request is not waited for, so the test watches the port until it
    // closes.
    m_ctrl.RequestWebStop();
    EXPECT_TRUE(WaitForPort(port, false));
    EXPECT_NE(m_ctrl.GetNetServer(), nullptr);
    // An invalid port is reported and leaves no web server.
    m_ctrl.GetParams()->SetField("web_access_port", "port");
    // The changed field is read at this request, without a new Configure. The report names the
    // port of the user configuration, not the word that was refused.
    EXPECT_EQ(m_ctrl.RequestWebStartAndWait(30000), 0);
    EXPECT_EQ(m_reports.Count("Cannot start web server on port - " +
                              std::to_string(m_ctrl.GetUserConfig()->GetWebAccessPort())),
              1);
    EXPECT_EQ(m_ctrl.GetWebPort(), 0);
    m_ctrl.RequestStop();
    EXPECT_EQ(FinishRun(), 1);
}

TEST_F(ControllerRunTest, ThreadRunsTheServerAndStopProcessEndsIt)
{
    ASSERT_TRUE(Configure(&m_ctrl, {"-control_port", "0"}));
    // The controller runs on its own thread here, so m_run stays invalid and TearDown won't stop
    // it; the test must call StopProcess itself.
    ASSERT_EQ(m_ctrl.StartProcess(), 1);
    ASSERT_TRUE(m_reports.WaitFor("Initialization Completed"));
    EXPECT_EQ(m_ctrl.GetProcessStatus(), SCA_STATUS_RUNNING);
    // A second start while one is running is refused with 0 and a report, and leaves the running
    // server alone.
    EXPECT_EQ(m_ctrl.StartProcess(), 0);
    EXPECT_EQ(m_reports.Count("SCA_PelimorCtrl::StartProcess: already running"), 1);
    // The status and the missing net server are checked right after the call with no polling, so
    // StopProcess must return only when the run has ended.
    EXPECT_EQ(m_ctrl.StopProcess(), 1);
    EXPECT_EQ(m_ctrl.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(m_ctrl.GetNetServer(), nullptr);
    // A stopped controller starts again (the service's continue).
    ASSERT_EQ(m_ctrl.StartProcess(), 1);
    ASSERT_TRUE(m_reports.WaitFor("Initialization Completed", 2));
    EXPECT_EQ(m_ctrl.StopProcess(), 1);
    // Stopping what no longer runs is harmless.
    EXPECT_EQ(m_ctrl.StopProcess(), 1);
    EXPECT_EQ(m_ctrl.StopServer(), 1);
}

TEST_F(ControllerRunTest, StopServerBeforeAnyStartIsHarmless)
{
    // Configure alone starts nothing, so the three stops find no server, web server or thread, and
    // still have to answer 1.
    ASSERT_TRUE(Configure(&m_ctrl, {"-console"}));
    EXPECT_EQ(m_ctrl.StopServer(), 1);
    EXPECT_EQ(m_ctrl.StopWebServer(), 1);
    EXPECT_EQ(m_ctrl.StopProcess(), 1);
}

// A port that is no port is a bad command line: refused before anything
// starts, with the exit code of one.
TEST_F(ControllerRunTest, ControlPortOptionThatIsNoPortFailsTheStart)
{
    int code = 0;
    // The port is checked in Configure, so the failure shows before Run or StartProcess is called.
    EXPECT_FALSE(Configure(&m_ctrl, {"-console", "-control_port", "70000"}, &code));
    EXPECT_EQ(code, SCA_PELIMOR_EXIT_PARAMS);
    EXPECT_EQ(m_reports.Count("invalid port -control_port 70000"), 1);
    EXPECT_EQ(m_ctrl.GetNetServer(), nullptr);
}

// "-idle_timeout" sets how long a logged-in connection may stay silent, in
// seconds; a value that is no such number is a bad command line.
struct IdleCase {
    const char* name;
    const char* value;
    // Otherwise the seconds of "value" in milliseconds: "3" gives 3 * 1000 = 3000.
    SCA_ULONG idleMs; // 0: the start fails
};

class IdleTimeoutOptionTest : public ControllerRunTest, public testing::WithParamInterface<IdleCase> {
protected:
    void TearDown() override
    {
        // The net limits belong to the process, not to the controller, so a limit of three seconds
        // would carry over into later tests. They are reset only after the base class has ended
        // the run that uses them.
        ControllerRunTest::TearDown();
        SCA_ResetNetLimits();
    }
};

TEST_P(IdleTimeoutOptionTest, SetsTheIdleLimitOrFailsTheStart)
{
    const IdleCase& c = GetParam();
    if (c.idleMs == 0) {
        int code = 0;
        EXPECT_FALSE(Configure(&m_ctrl, {"-console", "-control_port", "0", "-idle_timeout", c.value}, &code));
        EXPECT_EQ(code, SCA_PELIMOR_EXIT_PARAMS);
        EXPECT_EQ(m_reports.Count(std::string("invalid idle time-out -idle_timeout ") + c.value), 1);
        EXPECT_EQ(m_ctrl.GetNetServer(), nullptr);
        return;
    }
    StartRun({"-idle_timeout", c.value});
    EXPECT_EQ(SCA_GetNetLimits().idleTimeoutMs, c.idleMs);
    m_ctrl.RequestStop();
    EXPECT_EQ(FinishRun(), 1);
}

// The accepted range is 1 to 86400 whole seconds: 86400 is the last value taken, 86401 the first
// refused above it, and 0 does not mean "no limit".
INSTANTIATE_TEST_SUITE_P(Cases, IdleTimeoutOptionTest,
                         testing::Values(IdleCase{"three seconds", "3", 3000},
                                         IdleCase{"a whole day", "86400", 86400000}, IdleCase{"zero", "0", 0},
                                         IdleCase{"over a day", "86401", 0}, IdleCase{"a word", "soon", 0},
                                         IdleCase{"a fraction", "2.5", 0}),
                         [](const testing::TestParamInfo<IdleCase>& info) { return CaseName(info.param.name); });

// Batch commands are kept in the data root between runs: the next start
// reads them back, and a damaged file is kept aside instead of being
// overwritten by the first change.
TEST_F(ControllerRunTest, StartReadsBackTheBatchCommandsOfTheLastRun)
{
    {
        // The block ends the writing list's life before the controller is configured, so the
        // commands can reach it only through the saved file.
        SCA_BatchCommandList saved;
        SCA_BatchCommand* command = nullptr;
        ASSERT_TRUE(saved.AddCommand("nightly", &command));
        ASSERT_TRUE(saved.AddCommand("weekly", &command));
        ASSERT_EQ(saved.Save(), 1);
    }
    // Configure is enough to load the list; the server itself need not run.
    ASSERT_TRUE(Configure(&m_ctrl, {"-console"}));
    SCA_BatchCommand* found = nullptr;
    EXPECT_TRUE(m_ctrl.GetBatchCommandList()->GetCommand("nightly", &found));
    EXPECT_TRUE(m_ctrl.GetBatchCommandList()->GetCommand("weekly", &found));
    EXPECT_EQ(m_ctrl.GetBatchCommandList()->Count(), 2u);
}

TEST_F(ControllerRunTest, DamagedBatchCommandsFileIsKeptAsideAndTheServerStarts)
{
    fs::path file = fs::path(std::getenv("PELMR_HOME")) / "batch_commands.conf";
    {
        // The stream closes at the end of the block, so the bytes are in the file before Configure
        // reads it.
        std::ofstream out(file, std::ios::binary);
        out << "not a batch command list";
    }
    ASSERT_TRUE(Configure(&m_ctrl, {"-console"}));
    EXPECT_EQ(m_ctrl.GetBatchCommandList()->Count(), 0u);
    // The kept file must hold the damaged bytes unchanged, while the controller goes on with an
    // empty list.
    EXPECT_EQ(ReadFile(fs::path(file.string() + ".bad")), "not a batch command list");
    EXPECT_EQ(m_reports.Count("Batch commands could not be loaded"), 1);
}

// --- The debug log.

tagSCA_ERROR_DESCR Descr(SCA_ULONG level, const char* text)
{
    // Starts zeroed, so fields not set below are zero or null. "text" is only borrowed: the
    // caller's string has to live until the descriptor has been used.
    tagSCA_ERROR_DESCR d{};
    d.level = level;
    std::snprintf(d.date, sizeof(d.date), "2026-01-02");
    std::snprintf(d.time, sizeof(d.time), "03:04:05");
    d.source = "src.cpp";
    d.line = 7;
    d.text = text;
    return d;
}

TEST(DebugLogTest, KeepsTheNewestMessagesUnderGrowingIds)
{
    SCA_DebugLog log(nullptr, 500);
    for (int i = 1; i <= 600; ++i) {
        std::string text = "message " + std::to_string(i);
        // Every tenth message is an error, 60 in 600. Each text dies with its loop pass, so
        // reading "message 101" later also proves that the log keeps its own copy.
        tagSCA_ERROR_DESCR d = Descr(i % 10 == 0 ? SCA_LEVEL_ERROR : SCA_LEVEL_INFO, text.c_str());
        ASSERT_EQ(log.AddMessage(&d, SCA_NONE, 1), 1);
    }
    ASSERT_EQ(log.GetMessageList()->Count(), 500u);
    // Of 600 messages the ring keeps the last 500, so the oldest id left is 600 - 500 + 1 = 101.
    EXPECT_EQ(log.GetMessageList()->GetHead()->id, 101u);
    EXPECT_STREQ(log.GetMessageList()->GetHead()->element->text, "message 101");
    EXPECT_EQ(log.GetMessageList()->GetTail()->id, 600u);
    EXPECT_STREQ(log.GetMessageList()->GetTail()->element->source, "src.cpp");
    EXPECT_EQ(log.GetLastMessageId(), 600u);
    EXPECT_EQ(log.GetMessageCount(), 600u);
    // The counts include messages the ring has dropped: errors 10 to 100 are gone from the list
    // but still among the 60.
    EXPECT_EQ(log.GetErrorCount(), 60u);

    // Clear empties the ring and the counts; ids go on.
    EXPECT_EQ(log.Clear(), 1);
    EXPECT_EQ(log.GetMessageList()->Count(), 0u);
    EXPECT_EQ(log.GetErrorCount(), 0u);
    EXPECT_EQ(log.GetMessageCount(), 0u);
    tagSCA_ERROR_DESCR d = Descr(SCA_LEVEL_ERROR, "after clear");
    log.AddMessage(&d);
    EXPECT_EQ(log.GetMessageList()->GetTail()->id, 601u);
    EXPECT_EQ(log.GetErrorCount(), 1u);

    // A reader asking after the last id it saw gets only the newer messages.
    SCA_ConfigObj obj("DebugLog");
    // 600 is the last id the reader saw, so only 601 is passed on. This works across a Clear
    // because the ids don't start over.
    ASSERT_EQ(log.Serialize(&obj, 100, 600), 1);
    SCA_DebugLog copy;
    ASSERT_EQ(copy.Deserialize(&obj), 1);
    ASSERT_EQ(copy.GetMessageList()->Count(), 1u);
    EXPECT_STREQ(copy.GetMessageList()->GetHead()->element->text, "after clear");
}

TEST(DebugLogTest, MessagesFromManyThreadsGetDistinctIdsAndAreCounted)
{
    SCA_DebugLog log(nullptr, 500);
    constexpr int kThreads = 8;
    constexpr int kEach = 400;
    // Holds the threads back until they are all created, so that their calls overlap instead of
    // running one after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                std::string text = std::to_string(t) + "/" + std::to_string(i);
                tagSCA_ERROR_DESCR d = Descr(t % 2 ? SCA_LEVEL_ERROR : SCA_LEVEL_DEBUG, text.c_str());
                log.AddMessage(&d);
                // Each thread also serializes 8 times (i = 0, 50, ... 350) while others add, so
                // reading the ring is tested against writing too.
                if (i % 50 == 0) {
                    SCA_ConfigObj obj("DebugLog");
                    log.Serialize(&obj, 20, SCA_NONE);
                }
            }
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(log.GetMessageCount(), SCA_ULONG(kThreads * kEach));
    // Only the odd threads 1, 3, 5 and 7 write errors: 4 * 400 = 1600 of the 3200 messages.
    EXPECT_EQ(log.GetErrorCount(), SCA_ULONG(kThreads / 2 * kEach));
    EXPECT_EQ(log.GetLastMessageId(), SCA_ULONG(kThreads * kEach));
    ASSERT_EQ(log.GetMessageList()->Count(), 500u);
    // The first id still in the ring: 3200 - 499 = 2701. Stepping by one to 3200 shows that no id
    // is missing, repeated or out of order.
    SCA_ULONG expect = kThreads * kEach - 499;
    for (auto& item : *log.GetMessageList())
        EXPECT_EQ(item.id, expect++);
}

} // namespace
} // namespace pelmr_test
