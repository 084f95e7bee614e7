// Taking one file record out of classification results: the counters of
// the class and the module, and the record's way back to its file pool.
#include "SCA_ClsResultsModule.h"
#include "SCA_FilePoolEx.h"
#include "SCA_NetDisk.h"
#include "SPP_CfgFields.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A file pool that only keeps what is handed back to it.
class RecordingPool : public SCA_FilePoolEx {
public:
    // Every override apart from ReleaseFile answers a fixed 1 or 0 and does nothing else, so
    // whatever the test finds in the pool got there through ReleaseFile.
    int Init(SCA_ULONG) override { return 1; }
    int ClearAll() override { return 1; }
    int GetFreeTask(SCA_FileTask**, SCA_ULONG) override { return 0; }
    int ReleaseTask(SCA_FileTask*) override { return 1; }
    int ReleaseFile(tagSPP_FILE_EX* file, SCA_ClsResultsClass* owner) override
    {
        // Both pointers are kept so the test can check identity: which record came back, and which
        // class gave its own address as the owner. The record is a local of the test, so it must
        // not be freed here.
        released.emplace_back(file, owner);
        return 1;
    }
    int SubmitTask(SCA_FileTask*) override { return 1; }
    int GetProcessedTask(SCA_FileTask**, SCA_ULONG) override { return 0; }
    SCA_ULONG GetFreeCount() override { return 0; }
    SCA_ULONG GetPendingCount() override { return 0; }
    SCA_ULONG GetProcessedCount() override { return 0; }

    std::vector<std::pair<tagSPP_FILE_EX*, SCA_ClsResultsClass*>> released;
};

// One row seeds the counters, picks the flag and gives the state expected afterwards. The starting
// sizes are not in the row because the test fixes them at 1000 in total and 500 filtered.
struct RecordCase {
    SCA_ULONG files, filterFiles;
    // Nonzero also takes the record out of the filter counters. With 5 files and 3 filtered, flag
    // 1 leaves 2 filtered files and 250 filtered space, while flag 0 leaves 3 and 500; the total
    // counters drop in both cases.
    int flag;
    int result;
    SCA_ULONG filesAfter, filterFilesAfter;
    SCA_UINT64 sizeAfter, filterSizeAfter;
};

class RemoveFileRecord : public testing::TestWithParam<RecordCase> {};

// The module and the class get the same seeds and the same call, and one set of expected values
// covers both, so their counting rules have to stay alike.
TEST_P(RemoveFileRecord, CountersFollowTheRecordSizeAndTheClassHandsItBack)
{
    const RecordCase& c = GetParam();
    // The 250 is what a removal takes off the sizes: 1000 becomes 750, and 500 becomes 250 when
    // the filter counters take part.
    tagSPP_FILE_EX file{3, "photo.jpg", 250, {1, 2, 3}};
    RecordingPool pool;
    SCA_ClsResultsModule module;
    module.SetTotalFiles(c.files);
    module.SetTotalSpace(1000);
    module.SetFilterFiles(c.filterFiles);
    module.SetFilterSpace(500);
    SCA_ClsResultsClass cls;
    // The class needs its pool before RemoveFile to have somewhere to hand the record. The pool is
    // declared first, so it is still alive when the class is destroyed.
    cls.SetFilePool(&pool);
    cls.SetFileCount(c.files);
    cls.SetTotalSize(1000);
    cls.SetFilterFiles(c.filterFiles);
    cls.SetFilterSpace(500);

    // The module comes first, while the class has not yet handed the record back.
    EXPECT_EQ(module.RemoveFile(c.flag, &file), c.result);
    EXPECT_EQ(cls.RemoveFile(c.flag, &file), c.result);
    EXPECT_EQ(module.GetTotalFiles(), c.filesAfter);
    EXPECT_EQ(module.GetTotalSpace(), c.sizeAfter);
    EXPECT_EQ(module.GetFilterFiles(), c.filterFilesAfter);
    EXPECT_EQ(module.GetFilterSpace(), c.filterSizeAfter);
    EXPECT_EQ(cls.GetFileCount(), c.filesAfter);
    EXPECT_EQ(cls.GetTotalSize(), c.sizeAfter);
    EXPECT_EQ(cls.GetFilterFiles(), c.filterFilesAfter);
    EXPECT_EQ(cls.GetFilterSpace(), c.filterSizeAfter);
    if (c.result) {
        // An ASSERT, since the next two lines index the first entry and would read past an empty
        // vector.
        ASSERT_EQ(pool.released.size(), 1u);
        EXPECT_EQ(pool.released[0].first, &file);
        EXPECT_EQ(pool.released[0].second, &cls);
    } else {
        EXPECT_TRUE(pool.released.empty()) << "a record the class does not count stays where it is";
    }
}

// With no files counted the call is refused, even when the filter count is 3. In the third row the
// filter count is already 0, so it stays there and the filter space keeps its 500, although the
// flag is 1 and the totals do drop.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveFileRecord,
                         testing::Values(RecordCase{0, 0, 1, 0, 0, 0, 1000, 500},
                                         RecordCase{0, 3, 1, 0, 0, 3, 1000, 500},
                                         RecordCase{5, 0, 1, 1, 4, 0, 750, 500}, RecordCase{5, 3, 1, 1, 4, 2, 750, 250},
                                         RecordCase{5, 3, 0, 1, 4, 3, 750, 500}),
                         [](const auto& info) {
                             return pelmr_test::CaseName("files " + std::to_string(info.param.files) + " filtered " +
                                                         std::to_string(info.param.filterFiles) + " flag " +
                                                         std::to_string(info.param.flag));
                         });

TEST(RemoveFileRecordEdges, NullRecordAndClassWithoutPool)
{
    SCA_ClsResultsModule module;
    module.SetTotalFiles(2);
    module.SetTotalSpace(10);
    SCA_ClsResultsClass cls;
    cls.SetFileCount(2);
    cls.SetTotalSize(10);
    // A null record is refused with 0 and the counters stay at 2. The cast gives the null the
    // record's pointer type.
    EXPECT_EQ(module.RemoveFile(1, static_cast<tagSPP_FILE_EX*>(nullptr)), 0);
    EXPECT_EQ(cls.RemoveFile(1, static_cast<tagSPP_FILE_EX*>(nullptr)), 0);
    EXPECT_EQ(module.GetTotalFiles(), 2u);
    EXPECT_EQ(cls.GetFileCount(), 2u);

    tagSPP_FILE_EX file{0, "a", 4, {}};
    // No pool was set on this class, and the removal still succeeds: the count goes from 2 to 1
    // and the size from 10 to 6.
    EXPECT_EQ(cls.RemoveFile(0, &file), 1);
    EXPECT_EQ(cls.GetFileCount(), 1u);
    EXPECT_EQ(cls.GetTotalSize(), 6u);
}

TEST(NetDiskProgress, EachDiskHasItsOwnProgressThatIsNotStored)
{
    SCA_NetDisk a("//nas/a"), b("//nas/b");
    EXPECT_EQ(a.GetProgressObj()->GetProcessStatus(), SCA_STATUS_IDLE);
    // Only the first disk's progress is changed, so the second one still reading idle shows that
    // the object is not shared between disks.
    a.GetProgressObj()->SetProcessStatus(SCA_STATUS_RUNNING);
    a.GetProgressObj()->SetProgress(40);
    a.GetProgressObj()->SetStatusString("Connecting to //nas/a");
    EXPECT_EQ(b.GetProgressObj()->GetProcessStatus(), SCA_STATUS_IDLE);

    SCA_ConfigObj obj("Disk");
    ASSERT_EQ(a.Serialize(&obj, SPP_SECRET_CLEAR), 1);
    // Copying the content brings over the share name but leaves the progress alone: the target
    // keeps 0 and an empty text, not the 40 and the connecting text of the source.
    ASSERT_EQ(b.SetContent(&a), 1);
    EXPECT_STREQ(b.GetShareName(), "//nas/a");
    EXPECT_EQ(b.GetProgressObj()->GetProgress(), 0u);
    EXPECT_STREQ(b.GetProgressObj()->GetStatusString(), "");
    EXPECT_EQ(a.GetProgressObj()->GetProgress(), 40u);
}

} // namespace
