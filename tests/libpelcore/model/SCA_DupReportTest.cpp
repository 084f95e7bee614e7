// The in-memory duplicate report: set ids and the index, counters, the
// action list, the description entry.
#include "SCA_DupReport.h"
#include "SCA_MemPool1.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using pelmr_test::ReportCatcher;

// Adds a set of `files` files of `size` bytes and counts it as the engine does.
SCA_DupSet* AddCountedSet(SCA_DupReport& r, SCA_ULONG files, SCA_UINT64 size)
{
    SCA_DupSet* set = nullptr;
    // The report creates the set and hands back a pointer that stays usable after the call.
    // AddCountedSet returns the same pointer, so tests can change the set while it is in the
    // report.
    EXPECT_EQ(r.AddSet(&set), 1);
    set->SetFileSize(size);
    for (SCA_ULONG i = 0; i < files; ++i) {
        SCA_DupFile* f = nullptr;
        // SCA_NONE lets the set pick the file id. The dates below start at 100 and rise by one, so
        // file 0 is the oldest and becomes the original when a test calls SelectNewestDuplicates.
        set->AddFile(SCA_NONE, &f);
        f->SetFileSize(size);
        f->SetModificationDate(100 + i);
        // The path id must come from this report's own path hash, because the report later turns
        // it back into a directory for its listing.
        f->SetPathId(r.GetPathHash()->GetPathId(("/dir" + std::to_string(i)).c_str()));
        f->SetName(("name" + std::to_string(i)).c_str());
        // The first file stands for the original and adds nothing to the report's counters. A set
        // of 4 files of 100 bytes raises the duplicate count by 3 and the disk space by 300.
        if (i > 0) {
            r.AddDupFiles();
            r.AddDiskSpace(size);
        }
    }
    // The set's own disk space does include the first file: the same 4 files of 100 bytes give 400
    // here against 300 in the report's counter.
    set->SetDiskSpace(size * files);
    r.AddDupSets();
    return set;
}

TEST(SCA_DupReport, FreshReport)
{
    SCA_DupReport r(nullptr, nullptr, nullptr);
    EXPECT_EQ(r.GetStatus(), 1u);
    EXPECT_EQ(r.GetType(), 201u);
    EXPECT_STREQ(r.GetReportTitle(), "Duplicate Files Analysis Report");
    EXPECT_EQ(r.GetTaskId(), SCA_NONE);
    EXPECT_EQ(r.GetSignatureType(), SCA_NONE);
    EXPECT_EQ(r.GetMaxDisplaySet(), 10000u);
    EXPECT_EQ(r.GetProcessStatus(), 10u);
    // The persistent state follows the loaded flag: 0 on a report built in memory, 1 once
    // SetLoaded(1) has been called.
    EXPECT_EQ(r.IsPersistent(), 0);
    r.SetLoaded(1);
    EXPECT_EQ(r.IsPersistent(), 1);
}

TEST(SCA_DupReport, SetIdsCountUpAndRestartAfterClearAll)
{
    SCA_DupReport r(nullptr, nullptr, nullptr);
    for (SCA_ULONG want = 0; want < 3; ++want) {
        SCA_DupSet* s = nullptr;
        ASSERT_EQ(r.AddSet(&s), 1);
        EXPECT_EQ(s->GetSetId(), want);
        // The list item carries the same id as the set it holds, so code walking the list can use
        // either one.
        EXPECT_EQ(r.GetSetList()->GetTail()->id, want);
        SCA_DupSet* found = nullptr;
        EXPECT_EQ(r.GetSet(want, &found), 1);
        EXPECT_EQ(found, s);
    }
    r.ClearAll();
    EXPECT_EQ(r.GetDupSetCount(), 0u);
    // GetSet accepts a null result pointer, which turns the lookup into a plain test for whether
    // the id exists.
    EXPECT_EQ(r.GetSet(0, nullptr), 0);
    SCA_DupSet* s = nullptr;
    ASSERT_EQ(r.AddSet(&s), 1);
    // An id restarting at 0 also shows that ClearAll emptied the index: a leftover entry for 0
    // would make the id count as taken.
    EXPECT_EQ(s->GetSetId(), 0u);
}

TEST(SCA_DupReport, SparseSetIdsAreIndexedToo)
{
    SCA_DupReport r(nullptr, nullptr, nullptr);
    // The ids are out of order and far apart, and 3000000000 lies above the signed 32-bit limit of
    // 2147483647, so an id held in a signed int would come back wrong.
    const SCA_ULONG ids[] = {7, 3000000000u, 1, 100000};
    for (SCA_ULONG id : ids) {
        auto* s = new SCA_DupSet;
        s->SetSetId(id);
        // An accepted set belongs to the report from here on, which is why the test does not
        // delete it. The refused one further down stays with the caller and is deleted by hand.
        ASSERT_EQ(r.AppendSet(s), 1);
    }
    for (SCA_ULONG id : ids) {
        SCA_DupSet* s = nullptr;
        ASSERT_EQ(r.GetSet(id, &s), 1);
        EXPECT_EQ(s->GetSetId(), id);
    }
    // A second set under a taken id is refused.
    auto* dup = new SCA_DupSet;
    dup->SetSetId(7);
    ReportCatcher catcher;
    EXPECT_EQ(r.AppendSet(dup), 0);
    delete dup;
    // New sets do not reuse an id in use.
    SCA_DupSet* s = nullptr;
    // Taken ids are now 7, 3000000000, 1 and 100000. The first new set gets 0; the next one has to
    // step over 1 and gets 2.
    ASSERT_EQ(r.AddSet(&s), 1);
    EXPECT_EQ(s->GetSetId(), 0u);
    ASSERT_EQ(r.AddSet(&s), 1);
    EXPECT_EQ(s->GetSetId(), 2u);
    EXPECT_EQ(r.DeleteSet(3000000000u), 1);
    EXPECT_EQ(r.GetSet(3000000000u, nullptr), 0);
    // Four appended sets plus two added ones, less the deleted one, leave 5.
    EXPECT_EQ(r.GetDupSetCount(), 5u);
}

TEST(SCA_DupReport, DeleteSetLowersTheCounters)
{
    SCA_DupReport r(nullptr, nullptr, nullptr);
    AddCountedSet(r, 2, 10);
    SCA_DupSet* four = AddCountedSet(r, 4, 100);
    // Two files of 10 bytes count as 1 duplicate and 10 bytes, four files of 100 bytes as 3
    // duplicates and 300 bytes: 4 duplicates and 310 bytes together.
    EXPECT_EQ(r.GetDupSets(), 2u);
    EXPECT_EQ(r.GetDupFiles(), 4u);
    EXPECT_EQ(r.GetDiskSpace(), 310u);
    // Deleting has to take back exactly what the set added: 3 duplicates and 300 bytes, not its 4
    // files and 400 bytes.
    ASSERT_EQ(r.DeleteSet(four->GetSetId()), 1);
    EXPECT_EQ(r.GetDupSets(), 1u);
    EXPECT_EQ(r.GetDupFiles(), 1u);
    EXPECT_EQ(r.GetDiskSpace(), 10u);
    EXPECT_EQ(r.GetDupSetCount(), 1u);

    ReportCatcher catcher;
    // An unknown id returns 0, reports a message naming that id and leaves the list as it was.
    EXPECT_EQ(r.DeleteSet(42), 0);
    EXPECT_TRUE(catcher.Has(5, "SCA_DupReport::DeleteSet: Invalid dup set id - 42"));
    EXPECT_EQ(r.GetDupSetCount(), 1u);
}

TEST(SCA_DupReport, RemoveSelectedSetsKeepsUnselectedSets)
{
    SCA_DupReport r(nullptr, nullptr, nullptr);
    SCA_DupSet* a = AddCountedSet(r, 3, 10);
    SCA_DupSet* b = AddCountedSet(r, 2, 20);
    SCA_DupSet* c = AddCountedSet(r, 2, 30);
    // One selected file is enough for a set to go. This call selects two of the three files in a,
    // the one on c selects one of two, and b keeps no selection.
    a->SelectNewestDuplicates();
    c->SelectNewestDuplicates();
    SCA_ULONG keep = b->GetSetId();
    // The whole set leaves, its unselected original included, and the counters drop with it: from
    // 4 duplicates and 70 bytes to the 1 duplicate and 20 bytes of b.
    EXPECT_EQ(r.RemoveSelectedSets(), 1);
    ASSERT_EQ(r.GetDupSetCount(), 1u);
    EXPECT_EQ(r.GetSetList()->GetHead()->id, keep);
    EXPECT_EQ(r.GetDupSets(), 1u);
    EXPECT_EQ(r.GetDupFiles(), 1u);
    EXPECT_EQ(r.GetDiskSpace(), 20u);
}

TEST(SCA_DupReport, SelectedCountersAndFileCount)
{
    SCA_DupReport r(nullptr, nullptr, nullptr);
    AddCountedSet(r, 3, 10)->SelectNewestDuplicates();
    AddCountedSet(r, 2, 1000);
    r.UpdateSelectedCounters();
    // In the set of three, the oldest file is the original, so two files of 10 bytes are selected.
    // The second set has no selection and adds nothing, despite its larger files.
    EXPECT_EQ(r.GetSelectedFiles(), 2u);
    EXPECT_EQ(r.GetSelectedSpace(), 20u);
    // This count takes in the originals: 3 + 2 = 5 files, where the duplicate counter stands at 2
    // + 1 = 3.
    EXPECT_EQ(r.CalcCurrentDupFileCount(), 5u);
}

TEST(SCA_DupReport, ActionListTakesSelectedNonOriginalFiles)
{
    SCA_DupReport r(nullptr, nullptr, nullptr);
    SCA_DupSet* none = AddCountedSet(r, 2, 5);
    none->SelectNewestDuplicates(); // no action type: skipped
    SCA_DupSet* noOriginal = AddCountedSet(r, 2, 5);
    noOriginal->SetActionType(2);
    noOriginal->SelectAll(); // no original: skipped
    SCA_DupSet* move = AddCountedSet(r, 3, 7);
    move->SelectNewestDuplicates();
    // Of the three files, name0 is the original and name1 and name2 are selected. Clearing the
    // flag at the tail takes name2 out, so name1 is the one file left for an action.
    move->GetFileList()->GetTail()->element->SetSelected(0);
    move->SetActionType(3);
    move->SetActionValue("/target\nwith newline");

    SCA_MemPool1 pool;
    // The braces set the count to zero and the pointers to null. BuildActionList adds to whatever
    // the list holds, so it has to start out empty.
    tagSCA_DUP_ACTION_LIST list{};
    ASSERT_EQ(r.BuildActionList(&pool, &list), 1);
    ASSERT_EQ(list.count, 1u);
    tagSCA_DUP_ACTION* a = list.head;
    ASSERT_EQ(a, list.tail);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->actionType, 3u);
    EXPECT_EQ(a->state, 1u);
    EXPECT_STREQ(a->orgName, "name0");
    EXPECT_STREQ(a->name, "name1");
    EXPECT_EQ(a->orgPathId, r.GetPathHash()->GetPathId("/dir0"));
    EXPECT_EQ(a->pathId, r.GetPathHash()->GetPathId("/dir1"));
    EXPECT_STREQ(a->actionValue, "/target\nwith newline");
    EXPECT_EQ(a->fileSize, 7u);
    // Action records are taken from the pool next to texts of varying length; this checks that a
    // record still starts on an 8-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 8, 0u);

    // A second run appends, and delete actions carry no value.
    move->SetActionType(2);
    move->SelectAll();
    // The same list goes in again. The first two sets are still skipped, and the third gives name1
    // and name2, so the count goes from 1 to 1 + 2 = 3.
    ASSERT_EQ(r.BuildActionList(&pool, &list), 1);
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(list.tail->actionValue, nullptr);
    EXPECT_EQ(list.head->next->actionType, 2u);
}

TEST(SCA_DupReport, ShowDuplicatesSaysTopWhenSetsWereDropped)
{
    SCA_DupReport r(nullptr, nullptr, nullptr);
    AddCountedSet(r, 2, 5);
    // The counter now says 250 sets while the list holds one. That difference is what makes the
    // heading read "Top 1".
    r.SetDupSets(250);
    testing::internal::CaptureStdout();
    r.ShowDuplicates();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nTop 1 Duplicate File Sets:\n"), std::string::npos);
    // The figure is the set's own disk space, 2 files of 5 bytes, and not the 5 bytes the report
    // counts as duplicate space.
    EXPECT_NE(out.find("Duplicate Set     1 : Disk Space - 10 Bytes\n\n"), std::string::npos);
    EXPECT_NE(out.find("  1 : /dir0/name0\n"), std::string::npos);
}

TEST(SCA_DupReport, LocalAndCurrent)
{
    SCA_DupReport r(nullptr, nullptr, nullptr);
    char host[256] = {};
    // One byte is held back because gethostname may leave a cut-off name without a terminator; the
    // zeroed last byte then ends the string.
    gethostname(host, sizeof(host) - 1);
    r.SetHostName(host);
    EXPECT_EQ(r.IsLocal(), 1);
    // The top-level domain "invalid" is reserved and never assigned, so this name cannot be that
    // of the machine running the test.
    r.SetHostName("not-this-host.invalid");
    EXPECT_EQ(r.IsLocal(), 0);
    char today[64];
    // The slash as separator gives today's date the same form as the fixed date below, so the
    // second check fails on the day and not on the format.
    SCA_GetDateStringEx(today, sizeof(today), "/");
    r.SetDate(today);
    EXPECT_EQ(r.IsCurrent(), 1);
    r.SetDate("1999/01/01");
    EXPECT_EQ(r.IsCurrent(), 0);
}

TEST(SCA_DupReport, AddProcessFileWithoutReceiverOnlyCounts)
{
    SCA_DupReport r(nullptr, nullptr, nullptr);
    r.AddProcessFile();
    r.AddProcessFile();
    EXPECT_EQ(r.GetProcessedFiles(), 2u);
}

// --- Description entry.

void FillInfo(SCA_DupReportInfo& i)
{
    i.SetReportId(12);
    i.SetCommandId(3);
    i.SetReportStatus(1);
    i.SetAbsTime(133000000000000000ull);
    i.SetStartTime(2);
    i.SetStopTime(3);
    i.SetProcessTime(4000);
    i.SetFilesPerSec(1234.5);
    i.SetProcessStatus(1);
    i.SetStatusString("Done");
    i.SetFileName("report_000012.bkr");
    i.SetDate("2024/05/06");
    i.SetTime("07:08:09");
    i.SetGlobalId(std::string(63, 'G').c_str());
    i.SetHostName("host");
    i.SetUserName("user");
    i.SetReportTitle("title");
    i.SetCommandName("cmd");
    i.SetLabel("label");
    i.SetInputSignature("sig");
    i.SetInputDescription("desc");
    // The counters run from 5 to 13 without a repeat, so two of them swapped on the way through
    // the tree would change the result.
    i.SetTotalDirs(5);
    i.SetTotalFiles(6);
    i.SetTotalSpace(7);
    i.SetDupSets(8);
    i.SetDupFiles(9);
    i.SetDiskSpace(10);
    i.SetExcludedDirs(11);
    i.SetExcludedFiles(12);
    i.SetExcludedSpace(13);
}

TEST(SCA_DupReportInfo, RoundTripKeepsEveryField)
{
    SCA_DupReportInfo a;
    FillInfo(a);
    SCA_ConfigObj o("x");
    a.Serialize(&o);
    // A field added to or dropped from Serialize changes this number, so the test has to be
    // updated along with it.
    EXPECT_EQ(o.GetFieldCount(), 31u);
    SCA_DupReportInfo b;
    b.Deserialize(&o);
    SCA_ConfigObj again("x");
    // Writing the second object out again and comparing the trees checks every serialized field at
    // once, without a getter call for each.
    b.Serialize(&again);
    EXPECT_EQ(o.IsEqualTree(&again), 1);
    EXPECT_DOUBLE_EQ(b.GetFilesPerSec(), 1234.5);
    EXPECT_EQ(std::string(b.GetGlobalId()).size(), 63u);

    SCA_ConfigObj only("x");
    only.AddField("ReportId", SCA_ULONG{99});
    // Deserialize overwrites just the fields it finds. The tree holds nothing but the report id,
    // so the host name from the earlier load stays.
    b.Deserialize(&only);
    EXPECT_EQ(b.GetReportId(), 99u);
    EXPECT_STREQ(b.GetHostName(), "host");
}

// One moment gives the date and time texts: a fraction of a second just
// before a new day, year or second never shows the next one.
TEST(SCA_DupReportInfo, MomentGivesItsDateAndTimeTexts)
{
    struct Case {
        SCA_ULONG year, month, day, hour, minute, second;
        // The part of a second added on top of the whole-second moment.
        SCA_UINT64 units;
        const char* date;
        const char* time;
    };
    // Rounding to the nearest second would turn the first case into 2024/03/01 and the second into
    // 2027/01/01. The last one checks that single digits are padded with a zero.
    const Case cases[] = {
        {2024, 2, 29, 23, 59, 59, SCA_TIME_UNITS_PER_MS * 999 + 9999, "2024/02/29", "23:59:59"},
        {2026, 12, 31, 23, 59, 59, SCA_TIME_UNITS_PER_MS * 500, "2026/12/31", "23:59:59"},
        {2027, 1, 1, 0, 0, 0, 0, "2027/01/01", "00:00:00"},
        {2026, 3, 5, 4, 6, 7, 1, "2026/03/05", "04:06:07"},
    };
    for (const Case& c : cases) {
        SCA_UINT64 moment = 0;
        ASSERT_TRUE(SCA_CalcAbsTimeEx(c.year, c.month, c.day, c.hour, c.minute, c.second, &moment)) << c.date;
        SCA_DupReportInfo info;
        // One call sets the absolute time and both texts. The moment must be read in the same time
        // zone that SCA_CalcAbsTimeEx used to build it, or the texts would shift by hours.
        info.SetMoment(moment + c.units);
        EXPECT_EQ(info.GetAbsTime(), moment + c.units) << c.date;
        EXPECT_STREQ(info.GetDate(), c.date);
        EXPECT_STREQ(info.GetTime(), c.time) << c.date;
    }
}

TEST(SCA_DupReportInfo, CloneKeepsLongTexts)
{
    SCA_DupReportInfo a;
    std::string t(259, 'x');
    a.SetHostName(t.c_str());
    a.SetInputDescription(t.c_str());
    SCA_DupReportInfo* c = a.Clone();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetHostName(), t);
    EXPECT_EQ(c->GetInputDescription(), t);
    // A clone is an object of its own, and the caller has to release it with Destroy.
    c->Destroy();
}

TEST(SCA_DupReportInfo, StatusStringAndSameData)
{
    SCA_DupReportInfo a;
    char buf[128];
    // With no duplicates the text is "NA" after the prefix. The prefix may also be null, as the
    // next call shows.
    a.BuildStatusString("Pre: ", buf, sizeof(buf));
    EXPECT_STREQ(buf, "Pre: NA");
    a.SetDupFiles(1);
    a.SetDiskSpace(1024);
    a.BuildStatusString(nullptr, buf, sizeof(buf));
    EXPECT_STREQ(buf, "1 Duplicate, 1.00 KB");
    a.SetDupFiles(2);
    a.BuildStatusString("X", buf, sizeof(buf));
    EXPECT_STREQ(buf, "X2 Duplicates, 1.00 KB");
    // A size of 4 leaves room for three characters and the terminator, so "X2 Duplicates, 1.00 KB"
    // is cut to "X2 ".
    a.BuildStatusString("X", buf, 4);
    EXPECT_STREQ(buf, "X2 ");

    SCA_DupReportInfo b;
    a.SetHostName("Host");
    b.SetHostName("host");
    // Host names are compared with regard to case. Once they agree the two count as the same data,
    // although the duplicate count and disk space of a and b still differ.
    EXPECT_EQ(a.IsSameDataProcessed(&b), 0);
    b.SetHostName("Host");
    EXPECT_EQ(a.IsSameDataProcessed(&b), 1);
}

// The report store hands one loaded report to every connection that
// downloads it: saves from several threads at once each write the whole
// report (and, under the thread sanitizer, share no unguarded state).
class SCA_DupReportConcurrentSave : public pelmr_test::Sandbox {};

TEST_F(SCA_DupReportConcurrentSave, EverySaveOfASharedReportWritesTheWholeReport)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    for (SCA_ULONG i = 0; i < 40; ++i)
        AddCountedSet(report, 3 + i % 4, 1000 + i);
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    // Both vectors have their full size before a thread starts, and each thread writes just its
    // own element, so no lock is needed.
    std::vector<SCA_ULONG> objectSets(kThreads, 0), fileSets(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                // The tree and the loaded copies are local to the round; the report being saved is
                // the one report the threads share.
                SCA_ConfigObj obj("Report");
                SCA_DupReport copy(nullptr, nullptr, nullptr);
                if (report.Save(&obj, nullptr) && copy.Load(&obj, nullptr))
                    objectSets[t] = copy.GetDupSetCount();
                // Each thread has a file name of its own, r0.bkr to r5.bkr, so no thread loads
                // what another is still writing.
                std::string file = Path("r" + std::to_string(t) + ".bkr").string();
                SCA_DupReport fromFile(nullptr, nullptr, nullptr);
                if (report.Save(file.c_str(), nullptr, nullptr) && fromFile.Load(file.c_str(), nullptr, 1, nullptr))
                    fileSets[t] = fromFile.GetDupSetCount();
            }
        });
    }
    // The counts may be read only after the join, which makes the threads' writes visible here.
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(objectSets[t], 40u) << "thread " << t;
        EXPECT_EQ(fileSets[t], 40u) << "thread " << t;
    }
}

} // namespace
