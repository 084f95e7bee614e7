// The report receiver: replacing it waits for the calls still inside the old
// one, so the old receiver's context may be freed once the replacement
// returns. The heap policy of the platform's start: a thread keeps the memory
// it frees for its next use.
#include "SCA_Report.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A receiver that stays inside its first call until the test releases it.
struct HeldReceiver {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::atomic<bool>* replaced = nullptr;
    bool replacedWhileInside = false;

    static int Receive(tagSCA_ERROR_DESCR*, void* ctx)
    {
        auto* self = static_cast<HeldReceiver*>(ctx);
        std::unique_lock<std::mutex> g(self->lock);
        if (self->entered)
            return 1;
        self->entered = true;
        self->changed.notify_all();
        self->changed.wait(g, [self] { return self->released; });
        self->replacedWhileInside = self->replaced->load();
        return 1;
    }
};

} // namespace

TEST(SCA_ReportTest, ReplacingTheReceiverWaitsForTheCallInsideIt)
{
    std::atomic<bool> replaced{false};
    HeldReceiver held;
    held.replaced = &replaced;
    SCA_SetErrorCallback(&HeldReceiver::Receive, &held);

    std::thread reporter([] { SCA_REPORT(SCA_LEVEL_INFO, "held report"); });
    {
        std::unique_lock<std::mutex> g(held.lock);
        ASSERT_TRUE(held.changed.wait_for(g, std::chrono::seconds(60), [&held] { return held.entered; }));
    }

    std::thread replacer([&replaced] {
        SCA_SetErrorCallback(nullptr, nullptr);
        replaced = true;
    });
    // A replacement that does not wait returns at once; give it the chance
    // to, then let the receiver look.
    for (int i = 0; i < 50 && !replaced.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    {
        std::lock_guard<std::mutex> g(held.lock);
        held.released = true;
    }
    held.changed.notify_all();
    reporter.join();
    replacer.join();

    EXPECT_FALSE(held.replacedWhileInside);
    EXPECT_TRUE(replaced.load());
}

TEST(SCA_ReportTest, AReceiverMayReportItself)
{
    struct Nested {
        int calls = 0;
        static int Receive(tagSCA_ERROR_DESCR*, void* ctx)
        {
            auto* self = static_cast<Nested*>(ctx);
            if (++self->calls == 1)
                SCA_REPORT(SCA_LEVEL_INFO, "from inside the receiver");
            return 1;
        }
    } nested;
    SCA_SetErrorCallback(&Nested::Receive, &nested);
    SCA_REPORT(SCA_LEVEL_INFO, "outer report");
    SCA_SetErrorCallback(nullptr, nullptr);
    EXPECT_EQ(nested.calls, 2);
}

// The errors a thread reports while an object lives reach it, whatever the
// receiver does with them, and reach every object alive on the thread: an
// inner one takes those of its own life, the outer one those of its whole
// life, the first of them its reason. Other threads' errors and the levels
// below errors pass them by.
TEST(SCA_ReportTest, ThreadErrorsTakeTheErrorsOfTheirThreadAtEveryLevelOfNesting)
{
    struct Silent {
        static int Receive(tagSCA_ERROR_DESCR*, void*) { return 1; }
    };
    SCA_SetErrorCallback(&Silent::Receive, nullptr);
    {
        SCA_ThreadErrors outer;
        SCA_REPORT(SCA_LEVEL_WARNING, "a warning is no reason");
        std::thread([] { SCA_REPORT(SCA_LEVEL_ERROR, "another thread's error"); }).join();
        EXPECT_EQ(outer.Text(), "");
        {
            SCA_ThreadErrors inner;
            SCA_REPORT(SCA_LEVEL_ERROR, "Writer::Save: cannot write %s: %s", "r.html", "No space left on device");
            SCA_REPORT(SCA_LEVEL_ERROR, "Caller::Save: the save failed");
            EXPECT_EQ(inner.First(), "Writer::Save: cannot write r.html: No space left on device");
            EXPECT_EQ(inner.Text(), "Writer::Save: cannot write r.html: No space left on device; "
                                    "Caller::Save: the save failed");
        }
        SCA_REPORT(SCA_LEVEL_ERROR, "after the inner one");
        EXPECT_EQ(outer.First(), "Writer::Save: cannot write r.html: No space left on device");
        EXPECT_EQ(outer.Text(), "Writer::Save: cannot write r.html: No space left on device; "
                                "Caller::Save: the save failed; after the inner one");
    }
    SCA_ThreadErrors later;
    EXPECT_EQ(later.First(), "");
    SCA_SetErrorCallback(nullptr, nullptr);
}

namespace {

// Page faults of a thread that fills megabytes of small blocks, frees them
// and fills them again, after the platform's start.
long RefaultsOfAThreadThatFillsAgain(std::size_t megabytes)
{
    long refaults = -1;
    std::thread worker([&refaults, megabytes] {
        auto faults = [] {
            rusage usage{};
            getrusage(RUSAGE_THREAD, &usage);
            return usage.ru_minflt;
        };
        std::vector<char*> blocks(megabytes * 5000); // blocks of 200 bytes
        auto fill = [&blocks] {
            for (char*& b : blocks) {
                b = static_cast<char*>(std::malloc(200));
                std::memset(b, 1, 200);
            }
        };
        auto drop = [&blocks] {
            for (char* b : blocks)
                std::free(b);
        };
        fill();
        drop();
        long before = faults();
        fill();
        refaults = faults() - before;
        drop();
    });
    worker.join();
    return refaults;
}

} // namespace

// The one form in which every door shows a refusal: what failed, then the
// reason in parentheses, safe to show, and never the door's words twice.
namespace {

struct WithReasonCase {
    const char* name;
    std::string what;
    std::string reason;
    std::string shown;
};

void PrintTo(const WithReasonCase& c, std::ostream* os)
{
    *os << c.name;
}

class SCA_WithReasonTest : public testing::TestWithParam<WithReasonCase> {};

} // namespace

TEST_P(SCA_WithReasonTest, ShowsWhatThenWhy)
{
    EXPECT_EQ(SCA_WithReason(GetParam().what, GetParam().reason), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SCA_WithReasonTest,
    testing::Values(WithReasonCase{"NoReason", "Cannot delete users.", "", "Cannot delete users."},
                    WithReasonCase{"FullStopGivesWay", "Cannot delete users.",
                                   "Permission to 'Manage Users' has been denied.",
                                   "Cannot delete users (Permission to 'Manage Users' has been denied.)"},
                    WithReasonCase{"ReasonOnlyRepeatsWhat", "Invalid command name - x", "Invalid command name - x.",
                                   "Invalid command name - x"},
                    WithReasonCase{"WhatAtTheHeadOfTheReasonIsSaidOnce", "Error saving user configuration file.",
                                   "Error saving user configuration file.; The refused change is taken back.",
                                   "Error saving user configuration file (The refused change is taken back.)"},
                    // Text from the server can neither end the line nor move the cursor.
                    WithReasonCase{"ControlCharactersAreEscaped", "Cannot add user - x", "bad\nname\x1b[2J",
                                   "Cannot add user - x (bad\\nname\\x1b[2J)"}),
    [](const testing::TestParamInfo<WithReasonCase>& info) { return std::string(info.param.name); });

// A thread that loads a report, clears it and loads the next (the report
// worker, the loader) frees and allocates again a few megabytes of small
// blocks: they come back without page faults. What a thread freed beyond a
// few megabytes (a finished search's workers) goes back to the system, so
// that an idle server does not keep it.
TEST(SCA_ReportTest, AThreadKeepsAFewMegabytesItFreedAndHandsBackMore)
{
#ifdef PELMR_SANITIZED
    GTEST_SKIP() << "the sanitizer replaces the system allocator whose policy this checks";
#endif
    ASSERT_EQ(SCA_InitSystem(SCA_NONE), 1);
    // Handed back, 6 MB would fault in again page by page (about 1500).
    EXPECT_LT(RefaultsOfAThreadThatFillsAgain(6), 100);
    // Kept, 32 MB would come back with no faults; handed back, about 8000.
    EXPECT_GT(RefaultsOfAThreadThatFillsAgain(32), 4000);
}
