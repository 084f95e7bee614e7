// The report index: filters, filter values, ids, the index file and the
// wire form, on entries built as the report manager adds them.
#include "DupConfigFixture.h"
#include "DupReportBuilder.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupReportIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pelmr_test;

namespace {

struct EntryText {
    const char* label;
    const char* host;
    const char* title;
};

class DupReportIndexTest : public DupConfigFixture {
protected:
    void SetUp() override
    {
        DupConfigFixture::SetUp();
        m_user->SetReportsDirectory((Home() / "reports").c_str());
        fs::create_directories(m_user->GetReportsDirectory());
        m_index = std::make_unique<SCA_DupReportIndex>(m_product.get(), m_user.get(), nullptr);
    }
    void TearDown() override
    {
        m_index.reset();
        DupConfigFixture::TearDown();
    }

    SCA_ULONG Add(const EntryText& t, SCA_UINT64 absTime = 0, SCA_ULONG status = SCA_STATUS_COMPLETED)
    {
        SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
        r.SetProcessStatus(status);
        r.SetLabel(t.label);
        r.SetHostName(t.host);
        r.SetReportTitle(t.title);
        r.SetDate("2025/01/02");
        r.SetTime("03:04:05");
        r.SetInputSignature("sig");
        r.SetAbsTime(absTime);
        SCA_ULONG id = SCA_NONE;
        EXPECT_EQ(m_index->AddReport(nullptr, &r, ("/r/" + std::string(t.label)).c_str(), &id), 1);
        return id;
    }

    static std::vector<SCA_ULONG> Ids(SCA_List<SCA_DupReportInfo*>& list)
    {
        std::vector<SCA_ULONG> ids;
        for (auto& item : list)
            ids.push_back(item.id);
        return ids;
    }

    std::unique_ptr<SCA_DupReportIndex> m_index;
};

// --- Filters. ----------------------------------------------------------

struct FilterCase {
    const char* name;
    int filter;
    SCA_ULONG column;
    SCA_ULONG mode;
    const char* pattern;
    std::vector<SCA_ULONG> ids;
};

class DupReportIndexFilterTest : public DupReportIndexTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(DupReportIndexFilterTest, SelectsEntriesOldestFirst)
{
    Add({"Daily", "FILESRV", "Photos"});
    Add({"weekly", "backup-srv", "photos old"});
    Add({"Daily run", "SRV1", "Music"});
    Add({"", "srv", "Docs"});
    const FilterCase& c = GetParam();
    SCA_List<SCA_DupReportInfo*> picked;
    ASSERT_EQ(m_index->FilterReports(0, c.filter, c.column, c.mode, c.pattern, &picked), 1);
    EXPECT_EQ(Ids(picked), c.ids);

    SCA_List<SCA_DupReportInfo*> copies;
    ASSERT_EQ(m_index->CopyReports(0, c.filter, c.column, c.mode, c.pattern, &copies), 1);
    EXPECT_EQ(Ids(copies), c.ids);
    for (auto& item : copies) {
        SCA_DupReportInfo* own = nullptr;
        ASSERT_EQ(m_index->GetReportInfo(0, item.id, &own), 1);
        EXPECT_NE(item.element, own); // clones, the caller's to delete
        item.element->Destroy();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DupReportIndexFilterTest,
    testing::Values(FilterCase{"Off", 0, 99, 0, "zzz", {0, 1, 2, 3}},
                    FilterCase{"HostEndsWith", 1, SCA_DUP_COLUMN_HOST, SCA_DUP_MATCH_ENDS, "srv", {0, 1, 3}},
                    FilterCase{"HostBeginsIgnoringCase", 1, SCA_DUP_COLUMN_HOST, SCA_DUP_MATCH_BEGINS, "Srv", {2, 3}},
                    FilterCase{"LabelEquals", 1, SCA_DUP_COLUMN_LABEL, SCA_DUP_MATCH_EQUALS, "DAILY", {0}},
                    FilterCase{"LabelContains", 1, SCA_DUP_COLUMN_LABEL, SCA_DUP_MATCH_CONTAINS, "ly", {0, 1, 2}},
                    FilterCase{"UnknownModeContains", 1, SCA_DUP_COLUMN_TITLE, 17, "PHOTOS", {0, 1}},
                    FilterCase{
                        "EmptyPatternEndsMatchesAll", 1, SCA_DUP_COLUMN_LABEL, SCA_DUP_MATCH_ENDS, "", {0, 1, 2, 3}},
                    FilterCase{"EmptyPatternEqualsOnlyEmpty", 1, SCA_DUP_COLUMN_LABEL, SCA_DUP_MATCH_EQUALS, "", {3}},
                    FilterCase{"DateColumn", 1, SCA_DUP_COLUMN_DATE, SCA_DUP_MATCH_BEGINS, "2025/01", {0, 1, 2, 3}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(DupReportIndexTest, BadColumnFailsAndKeepsWhatWasAppended)
{
    Add({"A", "h", "t"});
    for (SCA_ULONG column : {SCA_ULONG(0), SCA_ULONG(8)}) {
        ReportCatcher catcher;
        SCA_List<SCA_DupReportInfo*> picked;
        picked.AddItemToTail(nullptr, SCA_ULONG(77));
        EXPECT_EQ(m_index->FilterReports(0, 1, column, 0, "", &picked), 0);
        EXPECT_EQ(Ids(picked), std::vector<SCA_ULONG>{77});
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "FilterReports: unsupported filter mode - " + std::to_string(column)));
        SCA_ConfigObj values("Values");
        EXPECT_EQ(m_index->FillFilterValues(0, column, &values, 1), 0);
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "FillFilterValues: unsupported filter mode"));
    }
}

TEST_F(DupReportIndexTest, FilterValuesCountFromTheNewestEntry)
{
    for (const char* label : {"A", "B", "A", "", "A"})
        Add({label, "h", "t"});
    SCA_ConfigObj values("Values");
    values.AddField("stale", "1");
    ASSERT_EQ(m_index->FillFilterValues(0, SCA_DUP_COLUMN_LABEL, &values, 1), 1);
    EXPECT_EQ(Names(&values), (std::vector<std::string>{"Show All", "A", "B"}));
    EXPECT_STREQ(values.GetFieldText("Show All"), "5");
    EXPECT_STREQ(values.GetFieldText("A"), "3");
    EXPECT_STREQ(values.GetFieldText("B"), "1");

    ASSERT_EQ(m_index->FillFilterValues(0, SCA_DUP_COLUMN_HOST, &values, 0), 1);
    EXPECT_EQ(Names(&values), std::vector<std::string>{"h"});
    EXPECT_STREQ(values.GetFieldText("h"), "5");
}

// --- Ids, status and lookups. -----------------------------------------

TEST_F(DupReportIndexTest, NextIdStaysAboveEveryIdReadAndDeleted)
{
    SCA_ConfigObj wire("Index");
    for (SCA_ULONG id : {3u, 9u, 5u}) {
        SCA_DupReportInfo info;
        info.SetReportId(id);
        info.Serialize(wire.AddConfigObj(std::to_string(id).c_str()));
    }
    ASSERT_EQ(m_index->Deserialize(&wire), 1);
    EXPECT_EQ(m_index->GetNextReportId(), 10u);
    EXPECT_EQ(m_index->GetReportsStatus(), 3u);
    ASSERT_EQ(m_index->DeleteReport(9), 1);
    EXPECT_EQ(m_index->DeleteReport(9), 0);
    EXPECT_EQ(Add({"new", "h", "t"}), 10u);
    EXPECT_EQ(m_index->GetReportsStatus(), 5u); // 3 read, a delete, an add
    m_index->ClearAll();
    EXPECT_EQ(m_index->GetReportsStatus(), 0u);
    EXPECT_EQ(m_index->GetNextReportId(), 0u);
}

TEST_F(DupReportIndexTest, ExistsIsExactAndNewerNeedsALaterSameSearch)
{
    SCA_ULONG a = Add({"L", "PC1", "t"}, 100);
    SCA_ULONG b = Add({"L", "PC1", "t"}, 200);
    SCA_ULONG id = SCA_NONE;
    EXPECT_EQ(m_index->IsReportExists(0, "2025/01/02", "03:04:05", "PC1", "L", "sig", &id), 1);
    EXPECT_EQ(id, a);
    EXPECT_EQ(m_index->IsReportExists(0, "2025/01/02", "03:04:05", "pc1", "L", "sig", &id), 0);
    EXPECT_EQ(m_index->IsNewerReportExists(a), 1);
    EXPECT_EQ(m_index->IsNewerReportExists(b), 0);
    EXPECT_EQ(m_index->IsNewerReportExists(SCA_ULONG(99)), 0);
    SCA_List<SCA_DupReportInfo*> found;
    EXPECT_EQ(m_index->FindReports(SCA_NONE, &found), 1);
    EXPECT_EQ(Ids(found), (std::vector<SCA_ULONG>{a, b}));
}

// Two file reports of one host and input: the older is old when the newer is
// of its command. Where both know their command here it is told by its id (a
// rename keeps the id); where one does not (an imported report of a command
// this server lacks), by its name, the label; with neither, it is no other
// report's.
struct CommandCase {
    const char* name;
    SCA_ULONG olderCommand;
    const char* olderLabel;
    SCA_ULONG newerCommand;
    const char* newerLabel;
    int olderIsOld;
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class DupReportIndexCommandTest : public DupReportIndexTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(DupReportIndexCommandTest, OnlyANewerReportOfTheSameCommandMakesOneOld)
{
    const CommandCase& c = GetParam();
    SCA_ULONG older = Add({c.olderLabel, "PC1", "t"}, 100);
    SCA_ULONG newer = Add({c.newerLabel, "PC1", "t"}, 200);
    SCA_DupReportInfo* info = nullptr;
    ASSERT_TRUE(m_index->GetReportInfo(0, older, &info));
    info->SetCommandId(c.olderCommand);
    ASSERT_TRUE(m_index->GetReportInfo(0, newer, &info));
    info->SetCommandId(c.newerCommand);
    EXPECT_EQ(m_index->IsNewerReportExists(older), c.olderIsOld);
    EXPECT_EQ(m_index->IsNewerReportExists(newer), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DupReportIndexCommandTest,
    testing::Values(CommandCase{"SameCommandRenamed", 4, "Photos", 4, "Pictures", 1},
                    CommandCase{"OtherCommandOfTheSameName", 4, "Photos", 5, "Photos", 0},
                    CommandCase{"ImportedOfTheSameName", SCA_NONE, "Photos", 4, "Photos", 1},
                    CommandCase{"ImportedOfAnotherName", SCA_NONE, "Photos", 4, "Photos DB", 0},
                    CommandCase{"NewerImportedOfTheSameName", 4, "Photos", SCA_NONE, "Photos", 1},
                    CommandCase{"BothImportedOfTheSameName", SCA_NONE, "Photos", SCA_NONE, "Photos", 1},
                    CommandCase{"BothImportedOfOtherNames", SCA_NONE, "Photos", SCA_NONE, "Photos DB", 0},
                    CommandCase{"NoCommandAndNoName", SCA_NONE, "", SCA_NONE, "", 0}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// One report in each store, of one input: the newer complete one of the same
// command makes the other old, whichever store holds either; one that
// completed with errors makes only another with errors old, never a complete
// one; another command's report over the same input (a database report keeps
// its command's name as its label) makes none old. The stores number their
// reports each on its own, so the database report takes the file report's
// id.
struct StoreCase {
    const char* name;
    const char* databaseLabel; // the file report's is "L"
    const char* databaseHost;
    SCA_UINT64 databaseTime; // the file report's is 100
    SCA_ULONG databaseStatus;
    int fileIsOld;
    int databaseIsOld;
    SCA_ULONG fileStatus = SCA_STATUS_COMPLETED;
};

void PrintTo(const StoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class DupReportIndexStoresTest : public DupReportIndexTest, public testing::WithParamInterface<StoreCase> {};

TEST_P(DupReportIndexStoresTest, NewerCompleteReportOfEitherStoreMakesTheOtherOld)
{
    const StoreCase& c = GetParam();
    SCA_ULONG fileId = Add({"L", "PC1", "t"}, 100, c.fileStatus);
    SCA_DupReportInfo database;
    database.SetReportId(fileId);
    database.SetLabel(c.databaseLabel);
    database.SetHostName(c.databaseHost);
    database.SetInputSignature("sig");
    database.SetAbsTime(c.databaseTime);
    database.SetProcessStatus(c.databaseStatus);
    SCA_ConfigObj wire("ReportIndex");
    ASSERT_EQ(database.Serialize(wire.AddConfigObj("1")), 1);
    ASSERT_EQ(m_index->DeserializeSqlReports(&wire), 1);
    ASSERT_EQ(m_index->GetSqlReports()->Count(), 1u);
    ASSERT_EQ(m_index->Count(), 1u);
    EXPECT_EQ(m_index->IsNewerReportExists(fileId), c.fileIsOld);
    EXPECT_EQ(m_index->IsNewerReportExists(m_index->GetSqlReports()->GetHead()->element), c.databaseIsOld);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, DupReportIndexStoresTest,
    testing::Values(StoreCase{"DatabaseNewer", "L", "PC1", 200, SCA_STATUS_COMPLETED, 1, 0},
                    StoreCase{"DatabaseNewerStopped", "L", "PC1", 200, SCA_STATUS_CANCELED, 0, 0},
                    StoreCase{"DatabaseNewerWithErrors", "L", "PC1", 200, SCA_STATUS_COMPLETED_ERRORS, 0, 0},
                    StoreCase{"BothWithErrors", "L", "PC1", 200, SCA_STATUS_COMPLETED_ERRORS, 1, 0,
                              SCA_STATUS_COMPLETED_ERRORS},
                    StoreCase{"CompleteNewerThanWithErrors", "L", "PC1", 200, SCA_STATUS_COMPLETED, 1, 0,
                              SCA_STATUS_COMPLETED_ERRORS},
                    StoreCase{"WithErrorsNewerThanStopped", "L", "PC1", 200, SCA_STATUS_COMPLETED_ERRORS, 0, 0,
                              SCA_STATUS_CANCELED},
                    StoreCase{"DatabaseNewerOtherHost", "L", "PC2", 200, SCA_STATUS_COMPLETED, 0, 0},
                    StoreCase{"DatabaseNewerOtherCommand", "L DB", "PC1", 200, SCA_STATUS_COMPLETED, 0, 0},
                    StoreCase{"DatabaseOlderOtherCommand", "L DB", "PC1", 50, SCA_STATUS_COMPLETED, 0, 0},
                    StoreCase{"DatabaseOlder", "L", "PC1", 50, SCA_STATUS_COMPLETED, 0, 1}),
    [](const testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// --- File and wire forms. ---------------------------------------------

TEST_F(DupReportIndexTest, FileAndWireRoundTripKeepWholePaths)
{
    Add({"line\nfeed \"q\"", "h\xff", "t"});
    std::string longPath = "/" + std::string(SCA_PATH_SIZE - 2, 'p');
    SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(m_index->AddReport(nullptr, &r, longPath.c_str(), &id), 1);
    EXPECT_EQ(m_index->AddReport(nullptr, &r, (longPath + "x").c_str(), &id), 0); // refused, not cut
    ASSERT_EQ(m_index->Save(), 1);

    SCA_DupReportIndex loaded(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(loaded.Load(), 1);
    SCA_ConfigObj a("A"), b("B");
    ASSERT_EQ(m_index->Serialize(0, &a), 1);
    ASSERT_EQ(loaded.Serialize(0, &b), 1);
    EXPECT_EQ(a.IsEqualTree(&b), 1);
    EXPECT_EQ(Names(&a), (std::vector<std::string>{"0", "1"}));
    SCA_DupReportInfo* info = nullptr;
    ASSERT_EQ(loaded.GetReportInfo(0, 1, &info), 1);
    EXPECT_EQ(std::string(info->GetFileName()), longPath);
    EXPECT_EQ(loaded.GetNextReportId(), 2u);
}

TEST_F(DupReportIndexTest, DeletedNewestIdIsNotReusedAfterALoad)
{
    for (const char* label : {"a", "b", "c"})
        Add({label, "h", "t"});
    ASSERT_EQ(m_index->DeleteReport(2), 1);
    ASSERT_EQ(m_index->Save(), 1);
    SCA_DupReportIndex loaded(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(loaded.Load(), 1);
    EXPECT_EQ(loaded.Count(), 2u);
    EXPECT_EQ(loaded.GetNextReportId(), 3u);
}

TEST_F(DupReportIndexTest, MissingFileIsAnEmptyIndex)
{
    ASSERT_EQ(m_index->Load(), 1);
    EXPECT_EQ(m_index->Count(), 0u);
    EXPECT_EQ(m_index->GetNextReportId(), 0u);
}

} // namespace
