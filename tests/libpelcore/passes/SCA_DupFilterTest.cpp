// The report filter, the display feed, the in-report finder and the report
// display state over small generated reports.
#include "DupReportBuilder.h"
#include "SCA_DupDisplay.h"
#include "SCA_DupFilter.h"
#include "SCA_DupFinder.h"
#include "SCA_DupReportDisplay.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchReport.h"
#include "SCA_SearchRuleCategory.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pelmr_test::AddManySets;
using pelmr_test::AddTestSet;
using pelmr_test::ReportCatcher;

// Makes the list match files with one of the extensions.
void MatchExtensions(SCA_SearchRuleList* list, const char* extensions)
{
    // Needed only to create the rule. It goes out of scope here, before the list is used.
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRule* rule = nullptr;
    // A failed ASSERT leaves only this helper. The calling test goes on with a list that may be
    // empty or not initialised.
    ASSERT_EQ(list->AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE), 1);
    // The extensions go in before Init, which prepares the list for matching.
    static_cast<SCA_SearchRuleExt*>(rule)->SetExtData(extensions);
    ASSERT_EQ(list->Init(nullptr, nullptr, nullptr), 1);
}

// Positions count from 0. A bad position is recorded as a failure, but the pointer is still
// returned, so callers must pass one that exists.
SCA_DupFile* FileAt(SCA_DupSet* set, SCA_ULONG pos)
{
    SCA_DupFile* f = nullptr;
    EXPECT_EQ(set->GetFileList()->GetItemByPos(pos, &f), 1);
    return f;
}

// Serves the filter, the feed and the finder, which share the status call. It returns at once for
// an object that is not running and has no time limit of its own.
template <class Obj>
void WaitWhileRunning(Obj& obj)
{
    while (obj.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(1);
}

// Four sets: mp3 second in a set, none, mp3 first, mp3 only in the last.
class FilterReport {
public:
    // The sets differ in size, so the largest space tells which set was counted. In all there are
    // 10 files and 300 + 400 + 1800 + 150 = 2650 bytes.
    FilterReport() : report(nullptr, nullptr, nullptr)
    {
        sets.push_back(AddTestSet(report, 100, {{"/m", "a.txt"}, {"/m", "b.mp3"}, {"/m", "c.txt"}}));
        sets.push_back(AddTestSet(report, 200, {{"/m", "d.txt"}, {"/m", "e.doc"}}));
        sets.push_back(AddTestSet(report, 900, {{"/m", "f.mp3"}, {"/m", "g.mp3"}}));
        // The only match is in the last position and in upper case, so a pass that gives up early
        // or compares case would miss this set.
        sets.push_back(AddTestSet(report, 50, {{"/m", "h.txt"}, {"/m", "i.txt"}, {"/m", "j.MP3"}}));
    }
    SCA_DupReport report;
    // Kept in the order of adding, so an index here is also the set's place in the report.
    std::vector<SCA_DupSet*> sets;
};

// ---- report filter ----

TEST(SCA_DupFilter, MarksSetsWithAMatchCountsThemAndTheLargestSpace)
{
    FilterReport data;
    // Marks left from an earlier pass on files the pass does not reach.
    FileAt(data.sets[0], 2)->SetFiltered(1);
    // g.mp3 matches the rule too. Its mark is set beforehand, so the later check shows that the
    // pass leaves it marked, not that the pass set it.
    FileAt(data.sets[2], 1)->SetFiltered(1);
    // Set 1 has no mp3, so the pass must take this mark away.
    data.sets[1]->SetFiltered(1);

    SCA_SearchRuleList rules;
    MatchExtensions(&rules, "mp3");
    SCA_DupFilter filter(nullptr, nullptr, nullptr);
    ASSERT_EQ(filter.DoFilter(&data.report, &rules), 1);
    EXPECT_EQ(filter.GetProgress(), 100u);
    EXPECT_EQ(filter.GetProcessStatus(), SCA_STATUS_IDLE);
    EXPECT_EQ(filter.GetFilteredSets(), 3u);
    // 900 comes from set 2 and is less than the 2 * 900 bytes its files take together.
    EXPECT_EQ(filter.GetMaxFilteredSpace(), 900u);

    const int setMarks[] = {1, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(data.sets[i]->IsFiltered(), setMarks[i]) << "set " << i;
    EXPECT_EQ(FileAt(data.sets[0], 0)->IsFiltered(), 0);
    EXPECT_EQ(FileAt(data.sets[0], 1)->IsFiltered(), 1);
    // c.txt comes after the match in b.mp3 and loses its old mark, so the pass does not end at a
    // set's first match.
    EXPECT_EQ(FileAt(data.sets[0], 2)->IsFiltered(), 0) << "an earlier mark after the first match stays";
    EXPECT_EQ(FileAt(data.sets[2], 0)->IsFiltered(), 1);
    EXPECT_EQ(FileAt(data.sets[2], 1)->IsFiltered(), 1);
    EXPECT_EQ(FileAt(data.sets[3], 2)->IsFiltered(), 1);
}

TEST(SCA_DupFilter, ThreadPassAndARuleListThatMatchesNothing)
{
    FilterReport data;
    SCA_SearchRuleList rules;
    MatchExtensions(&rules, "xyz");
    SCA_DupFilter filter(nullptr, nullptr, nullptr);
    // Runs the same pass on the filter's own thread. It ends as completed, where DoFilter ends as
    // idle.
    ASSERT_EQ(filter.SetFilter(&data.report, &rules), 1);
    WaitWhileRunning(filter);
    EXPECT_EQ(filter.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(filter.GetProgress(), 100u);
    EXPECT_EQ(filter.GetFilteredSets(), 0u);
    EXPECT_EQ(filter.GetMaxFilteredSpace(), 0u);
    for (SCA_DupSet* s : data.sets)
        EXPECT_EQ(s->IsFiltered(), 0);
    EXPECT_EQ(filter.StopProcess(), 1);
    EXPECT_EQ(filter.GetProcessStatus(), SCA_STATUS_IDLE);

    // A second pass starts its counts over.
    SCA_SearchRuleList mp3;
    MatchExtensions(&mp3, "mp3");
    ASSERT_EQ(filter.SetFilter(&data.report, &mp3), 1);
    WaitWhileRunning(filter);
    EXPECT_EQ(filter.GetFilteredSets(), 3u);
    // Started straight from the completed state, without StopProcess. The count must be 3 again
    // and not 6.
    ASSERT_EQ(filter.SetFilter(&data.report, &mp3), 1);
    WaitWhileRunning(filter);
    EXPECT_EQ(filter.GetFilteredSets(), 3u);
}

TEST(SCA_DupFilter, EmptyReport)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_SearchRuleList rules;
    SCA_DupFilter filter(nullptr, nullptr, nullptr);
    // The list has no rules and was never initialised, and the report has no sets. Progress must
    // still reach 100.
    ASSERT_EQ(filter.DoFilter(&report, &rules), 1);
    EXPECT_EQ(filter.GetProgress(), 100u);
    EXPECT_EQ(filter.GetFilteredSets(), 0u);
    ASSERT_EQ(filter.SetFilter(&report, &rules), 1);
    WaitWhileRunning(filter);
    EXPECT_EQ(filter.GetProcessStatus(), SCA_STATUS_COMPLETED);
}

TEST(SCA_DupFilter, CategoryRuleOfTheFileTypeModule)
{
    FilterReport data;
    SCA_SearchRuleList rules;
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRule* rule = nullptr;
    ASSERT_EQ(rules.AddRule(&factory, SCA_RULE_CATEGORY, &rule, SCA_NONE, SCA_NONE), 1);
    auto* category = static_cast<SCA_SearchRuleCategory*>(rule);
    // The names must match the module's own texts exactly. They are set before Init, as with the
    // extension rules.
    category->SetPluginName("Default File Classification Plugin");
    category->SetClassName("Music and Audio Files");
    category->SetCategoryName("Music and Audio Files");
    ASSERT_EQ(rules.Init(nullptr, nullptr, nullptr), 1);
    SCA_DupFilter filter(nullptr, nullptr, nullptr);
    ASSERT_EQ(filter.DoFilter(&data.report, &rules), 1);
    // Sets 0, 2 and 3, the same as with the "mp3" extension rule: the category is found from the
    // file name, since these paths are made up.
    EXPECT_EQ(filter.GetFilteredSets(), 3u);
    EXPECT_EQ(filter.GetMaxFilteredSpace(), 900u);
}

// ---- display feed ----

std::vector<SCA_DupSet*> Drain(SCA_DupDisplay& feed)
{
    // Takes what is queued at this moment. The wait time of 0 makes Get return at once on an empty
    // queue, so with a running feed the result is only a part.
    std::vector<SCA_DupSet*> out;
    SCA_DupSet* set = nullptr;
    while (feed.GetDisplayQueue()->Get(&set, 0))
        out.push_back(set);
    return out;
}

TEST(SCA_DupDisplay, QueuesAtMostTheLimitInReportOrder)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    AddManySets(report, 1000);
    SCA_DupDisplay feed(nullptr, nullptr, nullptr);
    // The arguments are the report, the filter switch, the viewer mode and the limit on queued
    // sets.
    ASSERT_EQ(feed.StartProcess(&report, 0, 102, 100), 1);
    WaitWhileRunning(feed);
    EXPECT_EQ(feed.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(feed.GetSubmittedSets(), 100u);
    EXPECT_EQ(feed.GetReadySetCount(), 100u);
    EXPECT_EQ(feed.GetViewerMode(), 102u);
    std::vector<SCA_DupSet*> got = Drain(feed);
    ASSERT_EQ(got.size(), 100u);
    // The generated sets are numbered from 0 in the order of adding, so equal numbers prove both
    // the order and that the first 100 were taken.
    for (SCA_ULONG i = 0; i < 100; ++i)
        EXPECT_EQ(got[i]->GetSetId(), i);
    char text[64];
    feed.BuildStatusString("Showing ", text, sizeof(text));
    EXPECT_STREQ(text, "Showing 100 Dup Sets");
}

TEST(SCA_DupDisplay, FilteredFeedQueuesMatchingSetsOnly)
{
    FilterReport data;
    // Marks left by an earlier filter, on a file after a set's first match
    // and on a set that does not pass.
    FileAt(data.sets[0], 2)->SetFiltered(1);
    FileAt(data.sets[1], 0)->SetFiltered(1);
    data.sets[1]->SetFiltered(1);
    SCA_DupDisplay feed(nullptr, nullptr, nullptr);
    // The feed has a filter list of its own. It is filled before the start because the thread
    // reads it while running.
    MatchExtensions(feed.GetFilter(), "mp3");
    ASSERT_EQ(feed.StartProcess(&data.report, 1, SCA_NONE, 100000), 1);
    // Waiting before draining works because three sets stay below the throttle level. A long feed
    // would crawl without a reader.
    WaitWhileRunning(feed);
    std::vector<SCA_DupSet*> got = Drain(feed);
    EXPECT_EQ(got, (std::vector<SCA_DupSet*>{data.sets[0], data.sets[2], data.sets[3]}));
    // Counts the sets the walk went through, passing or not, so it is 4 while 3 are queued.
    EXPECT_EQ(feed.GetReadySetCount(), 4u);
    EXPECT_EQ(feed.GetFilteredSets(), 3u);
    EXPECT_EQ(feed.GetMaxFilteredSpace(), 900u);
    // The marks a save or a chart reads: the sets that pass and exactly the
    // files that match, whatever an earlier filter left.
    const int setMarks[] = {1, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(data.sets[i]->IsFiltered(), setMarks[i]) << "set " << i;
    EXPECT_EQ(FileAt(data.sets[0], 2)->IsFiltered(), 0);
    EXPECT_EQ(FileAt(data.sets[1], 0)->IsFiltered(), 0);
    EXPECT_EQ(FileAt(data.sets[2], 1)->IsFiltered(), 1);

    // Limit 0 still feeds the first set that passes; the rest of the report
    // is marked all the same, and counted again from nothing.
    ASSERT_EQ(feed.StopProcess(0), 1);
    // Both marks are turned the wrong way round: the passing set loses its mark and h.txt, which
    // does not match, gets one. Set 3 lies beyond the limit, so only a walk that goes on after it
    // can put them right.
    data.sets[3]->SetFiltered(0);
    FileAt(data.sets[3], 0)->SetFiltered(1);
    // The 0 stops the queueing after set 0, but the counts below still cover the whole report.
    ASSERT_EQ(feed.StartProcess(&data.report, 1, SCA_NONE, 0), 1);
    WaitWhileRunning(feed);
    EXPECT_EQ(Drain(feed), (std::vector<SCA_DupSet*>{data.sets[0]}));
    EXPECT_EQ(feed.GetReadySetCount(), 4u);
    EXPECT_EQ(feed.GetFilteredSets(), 3u);
    EXPECT_EQ(data.sets[3]->IsFiltered(), 1);
    EXPECT_EQ(FileAt(data.sets[3], 0)->IsFiltered(), 0);
    EXPECT_EQ(FileAt(data.sets[3], 2)->IsFiltered(), 1);
}

TEST(SCA_DupDisplay, ThrottlesWhileItsReaderDoesNotDrain)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    // More sets than the throttle level, so the feed is still running when it slows down.
    AddManySets(report, 3000);
    SCA_DupDisplay feed(nullptr, nullptr, nullptr);
    ASSERT_EQ(feed.StartProcess(&report, 0, SCA_NONE, 100000), 1);
    while (feed.GetSubmittedSets() < SCA_DupDisplay::THROTTLE_LEVEL)
        SCA_Sleep(1);
    SCA_Sleep(300);
    // About ten sets a second from the throttle level on.
    EXPECT_EQ(feed.GetProcessStatus(), SCA_STATUS_RUNNING);
    // At that rate 300 ms allows about three more sets. The margin of 10 leaves room for a slow
    // machine.
    EXPECT_LE(feed.GetSubmittedSets(), SCA_DupDisplay::THROTTLE_LEVEL + 10);

    // A reader that keeps up lets it run to the end.
    std::vector<SCA_DupSet*> got;
    while (feed.GetProcessStatus() == SCA_STATUS_RUNNING) {
        std::vector<SCA_DupSet*> part = Drain(feed);
        got.insert(got.end(), part.begin(), part.end());
        SCA_Sleep(1);
    }
    // Sets queued between the last drain in the loop and the change of status would be lost
    // without this second pass.
    std::vector<SCA_DupSet*> part = Drain(feed);
    got.insert(got.end(), part.begin(), part.end());
    ASSERT_EQ(got.size(), 3000u);
    for (SCA_ULONG i = 0; i < 3000; ++i)
        ASSERT_EQ(got[i]->GetSetId(), i);
}

TEST(SCA_DupDisplay, StopClearsTheQueueAndAFullClearTheFilter)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    AddManySets(report, 3000);
    SCA_DupDisplay feed(nullptr, nullptr, nullptr);
    MatchExtensions(feed.GetFilter(), "txt");
    // Any value will do. It only has to be gone after the full clear.
    feed.GetUserFilter()->AddItemToTail(7);
    ASSERT_EQ(feed.StartProcess(&report, 1, 100, 100000), 1);
    // This loop looks only at the count, so it depends on the generated names matching "txt". With
    // a filter that passes nothing it would not end.
    while (feed.GetSubmittedSets() < 10)
        SCA_Sleep(1);
    // The argument 0 empties the queue and its count but keeps the filter, so the feed can be
    // started again with the same rules.
    ASSERT_EQ(feed.StopProcess(0), 1);
    // A stopped feed ends as completed. The filter and the finder go back to idle instead.
    EXPECT_EQ(feed.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(feed.GetDisplayQueue()->Count(), 0u);
    EXPECT_EQ(feed.GetSubmittedSets(), 0u);
    EXPECT_EQ(feed.GetFilter()->GetRuleCount(), 1u);
    EXPECT_EQ(feed.GetFilterActive(), 1);
    // A finished feed is stopped again and cleared.
    ASSERT_EQ(feed.StopProcess(1), 1);
    EXPECT_EQ(feed.GetProcessStatus(), SCA_STATUS_COMPLETED);
    // The argument 1 also drops the rules, the user filter, the active flag and the viewer mode.
    EXPECT_EQ(feed.GetFilter()->GetRuleCount(), 0u);
    EXPECT_EQ(feed.GetUserFilter()->Count(), 0u);
    EXPECT_EQ(feed.GetFilterActive(), 0);
    EXPECT_EQ(feed.GetViewerMode(), SCA_NONE);
}

TEST(SCA_DupDisplay, EmptyReportAndSingularStatusText)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_DupDisplay feed(nullptr, nullptr, nullptr);
    ASSERT_EQ(feed.StartProcess(&report, 0, SCA_NONE, 10), 1);
    WaitWhileRunning(feed);
    EXPECT_EQ(feed.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(feed.GetSubmittedSets(), 0u);

    AddTestSet(report, 1, {{"/d", "x"}, {"/d", "y"}});
    // A completed feed takes a new start without a stop in between, and it sees the set added
    // since the first run.
    ASSERT_EQ(feed.StartProcess(&report, 0, SCA_NONE, 10), 1);
    WaitWhileRunning(feed);
    char text[64];
    // A null prefix is allowed and adds nothing. A count of 1 gives "Set" without the plural s.
    feed.BuildStatusString(nullptr, text, sizeof(text));
    EXPECT_STREQ(text, "1 Dup Set");
}

TEST(SCA_DupDisplay, DestroyingARunningFeedStopsIt)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    AddManySets(report, 3000);
    auto* feed = new SCA_DupDisplay(nullptr, nullptr, nullptr);
    ASSERT_EQ(feed->StartProcess(&report, 0, SCA_NONE, 100000), 1);
    // Nobody drains this feed, so Destroy meets a thread with more than a thousand unread sets
    // behind it.
    while (feed->GetSubmittedSets() < 1001)
        SCA_Sleep(1);
    // Must end the thread before it returns, because the report the thread walks is a local and
    // goes away next.
    feed->Destroy();
}

// ---- in-report finder ----

std::vector<std::string> ResultNames(SCA_SearchReport& sr)
{
    // A result stores its directory as an id into the report's path hash, so the full name is put
    // together here, in the order of the result list.
    std::vector<std::string> names;
    for (auto& item : *sr.GetResultList())
        names.push_back(sr.GetPathHash()->GetPath(item.element->PathId) + std::string("/") + item.element->FileName);
    return names;
}

TEST(SCA_DupFinder, AddsEveryMatchingFileOnceInSetOrder)
{
    FilterReport data;
    data.report.SetTotalFiles(10);
    // Deliberately not the real sum of 2650: getting 2500 back shows that the finder takes the
    // report's stored totals and does not add up the files.
    data.report.SetTotalSpace(2500);
    data.report.GetUserList()->AddUser("ann", nullptr);
    SCA_SearchCommand command;
    // The rules go into the command, which must be complete before the search thread starts.
    MatchExtensions(command.GetSearchRules(), "mp3");
    SCA_SearchReport found;
    SCA_DupFinder finder(nullptr, nullptr, nullptr);
    EXPECT_STREQ(finder.GetStatusString(), "Idle");
    ASSERT_EQ(finder.StartSearch(&data.report, &command, &found), 1);
    WaitWhileRunning(finder);
    EXPECT_EQ(finder.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(finder.GetStatusString(), "Search Operation Completed");
    EXPECT_EQ(finder.GetProgress(), 100u);
    EXPECT_EQ(finder.GetTotalFiles(), 10u);
    EXPECT_EQ(finder.GetTotalSpace(), 2500u);
    EXPECT_EQ(ResultNames(found), (std::vector<std::string>{"/m/b.mp3", "/m/f.mp3", "/m/g.mp3", "/m/j.MP3"}));
    EXPECT_EQ(found.GetResultFiles(), 4u);
    // Each match adds its own size: 100 for b.mp3, 900 each for f.mp3 and g.mp3 and 50 for j.MP3,
    // 1950 in all.
    EXPECT_EQ(found.GetResultSpace(), 100u + 900u + 900u + 50u);
    // The owners are the report's: user id 0 is "ann".
    SCA_UserInfo* ann = nullptr;
    ASSERT_EQ(found.GetUserList()->GetUserInfo("ann", &ann), 1);
    // The files were added without an owner and count as owner 0, so all four matches go to the
    // first user.
    EXPECT_EQ(ann->GetTotalFiles(), 4u);
    EXPECT_EQ(found.GetUserList()->IsUserExists("Unknown"), 1);
    EXPECT_EQ(finder.StopAll(), 1);
    EXPECT_EQ(finder.GetProcessStatus(), SCA_STATUS_IDLE);
}

TEST(SCA_DupFinder, RulesMatchingEveryFileAddEachDuplicateOnce)
{
    FilterReport data;
    SCA_SearchCommand command; // no rules: every file matches
    SCA_SearchReport found;
    SCA_DupFinder finder(nullptr, nullptr, nullptr);
    ASSERT_EQ(finder.StartSearch(&data.report, &command, &found), 1);
    WaitWhileRunning(finder);
    // Each file appears once, although its set holds other files that match too.
    EXPECT_EQ(ResultNames(found),
              (std::vector<std::string>{"/m/a.txt", "/m/b.mp3", "/m/c.txt", "/m/d.txt", "/m/e.doc", "/m/f.mp3",
                                        "/m/g.mp3", "/m/h.txt", "/m/i.txt", "/m/j.MP3"}));
}

TEST(SCA_DupFinder, EmptyReportCompletesAtOnce)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_SearchCommand command;
    SCA_SearchReport found;
    SCA_DupFinder finder(nullptr, nullptr, nullptr);
    ASSERT_EQ(finder.StartSearch(&report, &command, &found), 1);
    WaitWhileRunning(finder);
    EXPECT_EQ(finder.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(finder.GetProgress(), 100u);
    EXPECT_EQ(found.GetResultList()->Count(), 0u);
}

TEST(SCA_DupFinder, StopKeepsTheMatchesSoFar)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    AddManySets(report, 100000);
    SCA_SearchCommand command;
    SCA_SearchReport found;
    SCA_DupFinder finder(nullptr, nullptr, nullptr);
    ASSERT_EQ(finder.StartSearch(&report, &command, &found), 1);
    // Set right after the start, so the search may end after any number of sets, even none.
    finder.GetStopEvent()->Set();
    WaitWhileRunning(finder);
    EXPECT_EQ(finder.GetProcessStatus(), SCA_STATUS_COMPLETED);
    // The generated sets have two files each, so an even count shows that a stop does not cut a
    // set in half.
    EXPECT_EQ(found.GetResultList()->Count() % 2, 0u);
    // Expects the stop to come before the end of the walk, which is why the report is so large.
    EXPECT_LT(found.GetResultList()->Count(), 200000u);
    finder.StopAll();
    EXPECT_EQ(finder.GetProcessStatus(), SCA_STATUS_IDLE);
}

// ---- report display state ----

TEST(SCA_DupReportDisplay, CachesOneSortedListPerMode)
{
    FilterReport data;
    SCA_DupReportDisplay display(nullptr, nullptr, nullptr, nullptr, 42);
    EXPECT_EQ(display.GetStatus(), 1u);
    EXPECT_EQ(display.GetReportId(), 42u);
    EXPECT_EQ(display.GetFilterMode(), 100u);
    // Must succeed even though no list has been made yet.
    EXPECT_EQ(display.ClearSelectedCategories(), 1);

    SCA_DupCategories* byExt = nullptr;
    // The first request for a mode classifies the report and stores the sorted list. Later
    // requests return the stored one.
    ASSERT_EQ(display.GetCategories(&data.report, &byExt), 1);
    ASSERT_EQ(byExt->GetCategoryCount(), 3u);
    EXPECT_EQ(byExt->GetClsMode(), 100u);
    EXPECT_EQ(byExt->GetTotalSpace(), 300u + 400u + 1800u + 150u);
    // Largest disk space first.
    EXPECT_STREQ(byExt->GetCategories()[0]->name, "MP3 Files");
    // b.mp3 with 100, f.mp3 and g.mp3 with 1800 and j.MP3 with 50 make 1950. TXT follows with 500
    // and DOC with 200, so the order is by space: TXT has more files than MP3.
    EXPECT_EQ(byExt->GetCategories()[0]->diskSpace, 100u + 1800u + 50u);
    EXPECT_STREQ(byExt->GetCategories()[1]->name, "TXT Files");
    EXPECT_STREQ(byExt->GetCategories()[2]->name, "DOC Files");

    SCA_DupCategories* again = nullptr;
    ASSERT_EQ(display.GetCategories(&data.report, &again), 1);
    // The same pointer, not just equal contents, proves that nothing was classified again.
    EXPECT_EQ(again, byExt);
    display.SetFilterMode(102);
    SCA_DupCategories* bySize = nullptr;
    ASSERT_EQ(display.GetCategories(&data.report, &bySize), 1);
    EXPECT_NE(bySize, byExt);
    display.SetFilterMode(100);
    // With mode 100 already stored the report is not needed, so null is accepted. The switch to
    // mode 102 and back has not dropped the older list.
    ASSERT_EQ(display.GetCategories(nullptr, &again), 1);
    EXPECT_EQ(again, byExt);
    // The copied records outlive the classifier that made them.
    EXPECT_STREQ(byExt->GetCategories()[0]->samplePath, "/m/j.MP3");

    // Selection is a field with the category's name as its key. It lives in the list of one mode,
    // so a cached list keeps it until it is cleared.
    byExt->GetSelectedCategories()->AddField("MP3 Files", "1");
    EXPECT_EQ(byExt->IsCategorySelected("MP3 Files"), 1);
    EXPECT_EQ(display.ClearSelectedCategories(), 1);
    EXPECT_EQ(byExt->IsCategorySelected("MP3 Files"), 0);
}

TEST(SCA_DupReportDisplay, EmptyReportGivesAnEmptyCachedList)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_DupReportDisplay display(nullptr, nullptr, nullptr, nullptr, 1);
    SCA_DupCategories* list = nullptr;
    ASSERT_EQ(display.GetCategories(&report, &list), 1);
    // No categories is a valid result: the call succeeds and the list reports the good status 1.
    EXPECT_EQ(list->GetCategoryCount(), 0u);
    EXPECT_EQ(list->GetStatus(), 1u);
}

} // namespace
