/*
 * Checks the progress object that a worker writes to while others poll it. A table maps process
 * statuses to the coarser class and the completion flags, and further tests cover the defaults,
 * the cut of long texts, and reading while another thread writes. The object is reached through
 * two base interfaces, and Destroy must work through either.
 */
#include "SCA_ProgressObjEx.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The completed value is expected from IsSucceeded as well as IsCompleted. In the table only
// process status 1 gives 1 for both; unlisted kinds such as 0 or 0xFFFFFFFF fall into class 5.
struct RepStatusCase {
    SCA_ULONG processStatus;
    SCA_ULONG repStatus;
    int completed;
};

class SCA_ProgressObjRepStatus : public testing::TestWithParam<RepStatusCase> {};

TEST_P(SCA_ProgressObjRepStatus, MapsTheProcessStatusToTheDialogsClass)
{
    SCA_ProgressObjEx p;
    p.SetProcessStatus(GetParam().processStatus);
    EXPECT_EQ(p.GetRepStatus(), GetParam().repStatus);
    EXPECT_EQ(p.IsCompleted(), GetParam().completed);
    EXPECT_EQ(p.IsSucceeded(), GetParam().completed);
}

INSTANTIATE_TEST_SUITE_P(Table, SCA_ProgressObjRepStatus,
                         testing::Values(RepStatusCase{1, 1, 1}, RepStatusCase{10, 3, 0}, RepStatusCase{11, 4, 0},
                                         RepStatusCase{17, 4, 0}, RepStatusCase{22, 4, 0}, RepStatusCase{0, 5, 0},
                                         RepStatusCase{12, 5, 0}, RepStatusCase{14, 5, 0}, RepStatusCase{23, 5, 0},
                                         RepStatusCase{24, 5, 0}, RepStatusCase{0xFFFFFFFFu, 5, 0}),
                         [](const auto& info) {
                             return pelmr_test::CaseName("status " + std::to_string(info.param.processStatus));
                         });

TEST(SCA_ProgressObj, DefaultBodiesOfTheInterface)
{
    SCA_ProgressObjEx p;
    // Calls through the base pointer reach the overrides, so what is set through i is read back
    // through p further down.
    SCA_ProgressObj* i = &p;
    EXPECT_EQ(p.GetStatus(), 1u);
    EXPECT_EQ(i->GetProcessStatus(), SCA_STATUS_IDLE);
    EXPECT_EQ(i->GetProgress(), 0u);
    EXPECT_STREQ(i->GetStatusString(), "");
    EXPECT_EQ(i->GetProcessMode(), 0u);
    EXPECT_EQ(i->GetErrorCode(), 0u);
    EXPECT_EQ(i->GetStartTime(), 0u);
    EXPECT_STREQ(i->GetStatusStringEx(3), "");
    EXPECT_EQ(i->GetTotalFiles(), 0u);
    EXPECT_EQ(i->GetTotalSpace(), 0u);
    i->OnProcessStart();
    i->OnProcessEnd();
    i->SetProgress(42);
    i->SetStatusString("Exporting Report, Please Wait ...");
    EXPECT_EQ(p.GetProgress(), 42u);
    EXPECT_STREQ(p.GetStatusString(), "Exporting Report, Please Wait ...");
}

TEST(SCA_ProgressObjEx, LongTextIsCutOnACharacterBoundary)
{
    SCA_ProgressObjEx p;
    // The single "x" makes every character boundary fall on an odd length. The 259 bytes kept are
    // 1 + 129 * 2, and one byte more would end on half a character.
    std::string text = "x";
    while (text.size() < 300)
        text += "\xC3\xA9"; // é, two bytes
    p.SetStatusString(text.c_str());
    std::string shown = p.GetStatusString();
    EXPECT_EQ(shown.size(), 259u);
    EXPECT_EQ(text.compare(0, shown.size(), shown), 0);
    // 0xC3 is the first byte of the pair; as the last byte it would mean a split character.
    EXPECT_NE(static_cast<unsigned char>(shown.back()), 0xC3);

    p.SetStatusString(nullptr);
    EXPECT_STREQ(p.GetStatusString(), "");
}

TEST(SCA_ProgressObjEx, PollingReadersSeeOnlyWholeTexts)
{
    SCA_ProgressObjEx p;
    // The texts differ in length and letter, so a mix of an old and a new one matches none of
    // them.
    const std::vector<std::string> texts = {std::string(200, 'a'), std::string(10, 'b'), std::string(259, 'c')};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            p.SetStatusString(texts[static_cast<std::size_t>(i) % texts.size()].c_str());
        done = true;
    });
    std::set<std::string> allowed(texts.begin(), texts.end());
    // The reader may poll before the first text is set.
    allowed.insert("");
    int bad = 0;
    char buf[SCA_NAME_SIZE];
    while (!done) {
        p.CopyStatusString(buf, sizeof(buf));
        if (!allowed.count(buf))
            ++bad;
    }
    writer.join();
    EXPECT_EQ(bad, 0);
}

// Counts the whole objects destroyed: a Destroy that frees only one base, or
// none, or the object twice, changes the count.
class CountedProgress : public SCA_ProgressObjEx {
public:
    // Shared by all objects, so a test has to reset it before it counts.
    static inline int destroyed = 0;
    ~CountedProgress() override { ++destroyed; }
};

struct DestroyCase {
    const char* name;
    std::function<void(CountedProgress*)> destroy;
};

class ProgressDestroyTest : public testing::TestWithParam<DestroyCase> {};

TEST_P(ProgressDestroyTest, DestroyThroughEitherInterfaceDeletesTheWholeObjectOnce)
{
    CountedProgress::destroyed = 0;
    // Destroy frees the object, so the test neither keeps nor deletes the pointer.
    GetParam().destroy(new CountedProgress());
    EXPECT_EQ(CountedProgress::destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, ProgressDestroyTest,
    testing::Values(DestroyCase{"ProgressObj", [](CountedProgress* p) { static_cast<SCA_ProgressObj*>(p)->Destroy(); }},
                    DestroyCase{"Object", [](CountedProgress* p) { static_cast<SCA_Object*>(p)->Destroy(); }}),
    [](const testing::TestParamInfo<DestroyCase>& info) { return std::string(info.param.name); });
