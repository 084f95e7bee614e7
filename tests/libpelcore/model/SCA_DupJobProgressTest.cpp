// The progress objects a dialog or a command-line loop polls while their job's
// thread rewrites the status text: a copy taken through the progress
// interface is always one whole text the job wrote. (The thread run reports
// a poll that reads the buffer the job is rewriting.)
#include "SCA_DupBatchReporter.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupReportWorker.h"
#include "SCA_DupReporter.h"
#include "SCA_SqlReporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct PolledCase {
    const char* name;
    std::function<std::unique_ptr<SCA_ProgressObj>()> make;
};

void PrintTo(const PolledCase& c, std::ostream* os)
{
    *os << c.name;
}

class DupJobProgressPoll : public testing::TestWithParam<PolledCase> {};

TEST_P(DupJobProgressPoll, ACopyTakenWhileTheJobRewritesTheTextIsOneWholeText)
{
    std::unique_ptr<SCA_ProgressObj> job = GetParam().make();
    // Lengths far apart, so a copy made of two texts shows.
    const std::vector<std::string> texts = {std::string(240, 'a'), "Please Wait, Exporting Report 2 of 9 ...",
                                            std::string(120, 'c')};
    job->SetStatusString(texts[0].c_str());
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (std::size_t i = 1; !stop.load(); ++i)
            job->SetStatusString(texts[i % texts.size()].c_str());
    });
    const std::set<std::string> whole(texts.begin(), texts.end());
    std::set<std::string> seen;
    std::vector<std::string> torn;
    char buffer[SCA_NAME_SIZE];
    // Until the poll has seen the text change under it a good many times.
    for (int polls = 0; polls < 20000 || seen.size() < texts.size(); ++polls) {
        job->CopyStatusString(buffer, sizeof(buffer));
        if (whole.count(buffer))
            seen.insert(buffer);
        else if (torn.size() < 3)
            torn.push_back(buffer);
    }
    stop = true;
    writer.join();
    EXPECT_TRUE(torn.empty()) << torn.front();
    EXPECT_EQ(seen, whole);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, DupJobProgressPoll,
    testing::Values(
        PolledCase{"ReportLoader",
                   [] { return std::make_unique<SCA_DupReportLoader>(nullptr, nullptr, nullptr, nullptr); }},
        PolledCase{"ReportWorker",
                   [] { return std::make_unique<SCA_DupReportWorker>(nullptr, nullptr, nullptr, nullptr); }},
        PolledCase{"BatchReporter", [] { return std::make_unique<SCA_DupBatchReporter>(nullptr, nullptr, nullptr); }},
        PolledCase{"Reporter", [] { return std::make_unique<SCA_DupReporter>(nullptr, nullptr, nullptr); }},
        PolledCase{"SqlReporter",
                   [] { return std::make_unique<SCA_SqlReporter>(nullptr, nullptr, nullptr, nullptr); }}),
    [](const testing::TestParamInfo<PolledCase>& info) { return std::string(info.param.name); });

} // namespace
