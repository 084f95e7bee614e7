// Every stored record goes through a configuration object, and through a
// real file, and comes back with every field equal.
#include "SCA_ClsReportInfo.h"
#include "SCA_ConfigObj.h"
#include "SCA_InputStats.h"
#include "SCA_SearchReportInfo.h"
#include "SCA_SizeAction.h"
#include "SCA_SizeActionList.h"
#include "SCA_SizeReportInfo.h"
#include "SCA_SqlReportInfo.h"
#include "SCA_UserInfo.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

using pelmr_test::Sandbox;

namespace {

// Gives every field a value of its own, far from the defaults: 32-bit values
// near the top, 64-bit values above 32 bits, fractions, and texts that hold
// a line end, a backslash, non-ASCII bytes and fill their buffer exactly.
class FillBinder {
public:
    // Multiplying by 1000 keeps two fills apart: seed 1 counts from 1001 and seed 2 from 2001. The
    // same field filled by both therefore differs, as long as one fill uses fewer than 1000
    // values.
    explicit FillBinder(unsigned seed) : m_n(seed * 1000) {}

    // The remainder keeps the value between 60000 and 64999, which fits 16 bits unsigned. Seed 1
    // starts at 60000 + 1001 = 61001.
    void U16(const char*, SCA_USHORT& v) { v = static_cast<SCA_USHORT>(60000 + ++m_n % 5000); }
    void U32(const char*, SCA_ULONG& v) { v = 0xFFFF0000u + ++m_n; }
    void U64(const char*, SCA_UINT64& v) { v = 0x123456789ull * 1000 + ++m_n; }
    // 1234.0 / 7 has no exact binary or short decimal form, so a store that rounds the number on
    // its way to text would change it.
    void Dbl(const char*, double& v) { v = 1234.0 / 7 + ++m_n; }
    void Int(const char*, int& v) { v = -1000 - ++m_n; }
    template <std::size_t N>
    void Text(const char*, char (&buf)[N])
    {
        // The counter comes first, so even a field that keeps just the start of the text tends to
        // differ from its neighbours. Short texts are padded with letters and long ones cut, so
        // that N - 1 bytes are used and the last byte holds the terminator.
        std::string t = "v" + std::to_string(++m_n) + " line\nend \\ \xC3\xA9";
        while (t.size() < N - 1)
            t += static_cast<char>('a' + t.size() % 26);
        t.resize(N - 1);
        std::memcpy(buf, t.data(), N - 1);
        buf[N - 1] = 0;
    }

private:
    unsigned m_n;
};

// Lists every field as "key=value" text, to compare two records.
class CollectBinder {
public:
    void U16(const char* k, SCA_USHORT& v) { Add(k, std::to_string(v)); }
    void U32(const char* k, SCA_ULONG& v) { Add(k, std::to_string(v)); }
    void U64(const char* k, SCA_UINT64& v) { Add(k, std::to_string(v)); }
    void Dbl(const char* k, double& v)
    {
        char b[64];
        // The hexadecimal form shows a double exactly. A rounded decimal form could make two
        // slightly different values look equal.
        std::snprintf(b, sizeof b, "%a", v);
        Add(k, b);
    }
    void Int(const char* k, int& v) { Add(k, std::to_string(v)); }
    template <std::size_t N>
    void Text(const char* k, char (&buf)[N])
    {
        Add(k, std::string(buf));
    }

    std::vector<std::string> fields;
    std::set<std::string> keys;

private:
    // A repeated key adds a second entry to the vector but none to the set, so comparing the two
    // sizes reveals fields that share a key.
    void Add(const char* k, const std::string& v)
    {
        fields.push_back(std::string(k) + "=" + v);
        keys.insert(k);
    }
};

// The record is taken by non-const reference because Bind hands its fields out as modifiable
// references, although this binder just reads them.
template <class R>
std::vector<std::string> Collect(R& r, std::set<std::string>* keys = nullptr)
{
    CollectBinder c;
    r.Bind(c);
    if (keys)
        *keys = c.keys;
    return c.fields;
}

template <class R>
class RecordStore : public Sandbox {
};

// A type added here needs a default constructor, Bind, Serialize and Deserialize. The alias is
// needed because the commas of the list would otherwise split the macro's arguments.
typedef testing::Types<SCA_UserInfo, SCA_SearchReportInfo, SCA_SqlReportInfo, SCA_InputStatsTask, SCA_InputStatsServer,
                       SCA_InputStatsShare, SCA_ClsReportInfo, SCA_SizeReportInfo, SCA_SizeAction>
    StoredRecords;
TYPED_TEST_SUITE(RecordStore, StoredRecords);

// Fills a record, writes it to a file, reads it into a second record and compares the two field
// lists, once for every listed type.
TYPED_TEST(RecordStore, EveryFieldComesBackEqualThroughAFile)
{
    TypeParam original;
    FillBinder fill(1);
    original.Bind(fill);
    std::set<std::string> keys;
    std::vector<std::string> want = Collect(original, &keys);
    // Two fields under one key would read back the first one's value.
    ASSERT_EQ(keys.size(), want.size());

    SCA_ConfigObj obj("Record");
    ASSERT_EQ(original.Serialize(&obj), 1);
    // The base class depends on the template parameter, so Path is found only through this->.
    std::string file = this->Path("record.cfg").string();
    ASSERT_EQ(obj.Save(file.c_str(), 7, 1), 1);
    SCA_ConfigObj loaded;
    ASSERT_EQ(loaded.Load(file.c_str()), 1);

    TypeParam back;
    // The target starts with different values in its fields. A field that Deserialize skips keeps
    // the value from seed 2 and fails the comparison, where a default might have gone unnoticed.
    FillBinder other(2);
    back.Bind(other);
    ASSERT_EQ(back.Deserialize(&loaded), 1);
    EXPECT_EQ(Collect(back), want);
}

TEST(SCA_SqlReportInfo, DateAndTimeArePartOfTheStoredRecord)
{
    SCA_SqlReportInfo info;
    tagSCA_DATE d = {2024, 2, 5, 29};
    tagSCA_TIME t = {23, 59, 58, 999};
    info.SetDate(&d);
    info.SetTime(&t);
    SCA_ConfigObj obj("Sql");
    ASSERT_EQ(info.Serialize(&obj), 1);
    SCA_SqlReportInfo back;
    ASSERT_EQ(back.Deserialize(&obj), 1);
    // The structures are compared as raw bytes, so every member counts, not just a chosen few.
    EXPECT_EQ(std::memcmp(back.GetDate(), &d, sizeof d), 0);
    EXPECT_EQ(std::memcmp(back.GetTime(), &t, sizeof t), 0);
}

class RecordListStore : public Sandbox {};

TEST_F(RecordListStore, InputStatsKeepTheirRecordsIdsAndTotals)
{
    SCA_InputStats stats;
    // One binder fills the totals and all the records in turn, so its counter runs on and records
    // that swap places are noticed.
    FillBinder fill(3);
    stats.Bind(fill);
    for (int i = 0; i < 3; ++i) {
        auto* task = new SCA_InputStatsTask;
        task->Bind(fill);
        SCA_ULONG id;
        // This overload picks the id and returns it through the pointer; the calls for servers and
        // shares pass the id themselves.
        stats.GetTasks()->AddItemToTail(task, &id);
    }
    auto* server = new SCA_InputStatsServer;
    server->Bind(fill);
    stats.GetServers()->AddItemToTail(server, SCA_ULONG(40));
    auto* share = new SCA_InputStatsShare;
    share->Bind(fill);
    // The cast matters: a bare 0 could also convert to the pointer that the other overload takes.
    stats.GetShares()->AddItemToTail(share, SCA_ULONG(0));

    SCA_ConfigObj obj("InputStats");
    ASSERT_EQ(stats.Serialize(&obj), 1);
    std::string file = Path("stats.cfg").string();
    ASSERT_EQ(obj.Save(file.c_str(), 9, 1), 1);
    SCA_ConfigObj loaded;
    ASSERT_EQ(loaded.Load(file.c_str()), 1);
    SCA_InputStats back;
    ASSERT_EQ(back.Deserialize(&loaded), 1);

    EXPECT_EQ(Collect(back), Collect(stats));
    ASSERT_EQ(back.GetTasks()->Count(), 3u);
    auto* a = stats.GetTasks()->GetHead();
    auto* b = back.GetTasks()->GetHead();
    // The walk ends at the shorter list, so the count has to be checked first. Going from the head
    // in step also checks the order.
    for (; a && b; a = a->next, b = b->next) {
        EXPECT_EQ(a->id, b->id);
        EXPECT_EQ(Collect(*a->element), Collect(*b->element));
    }
    EXPECT_EQ(back.GetTasks()->GetNextItemId(), 3u);
    SCA_InputStatsServer* s = nullptr;
    ASSERT_EQ(back.GetServers()->GetItem(40, &s), 1);
    EXPECT_EQ(Collect(*s), Collect(*server));
    // The next id must follow the highest stored id, 40, and not the number of records, which
    // would give 1.
    EXPECT_EQ(back.GetServers()->GetNextItemId(), 41u);
    SCA_InputStatsShare* sh = nullptr;
    ASSERT_EQ(back.GetShares()->GetItem(SCA_ULONG(0), &sh), 1);
    EXPECT_EQ(Collect(*sh), Collect(*share));
}

TEST_F(RecordListStore, SizeActionListKeepsModeActionsAndIds)
{
    SCA_SizeActionList list;
    list.SetActionsMode(1);
    FillBinder fill(4);
    // The ids are added out of order, so a lookup that confuses an id with a position would return
    // the wrong action.
    for (SCA_ULONG id : {3u, 1u, 2u}) {
        auto* action = new SCA_SizeAction;
        action->Bind(fill);
        // The id is set after the fill, so that Bind cannot replace it with a generated value.
        action->SetActionId(id);
        list.AddItemToTail(action, id);
    }
    SCA_ConfigObj obj("Actions");
    ASSERT_EQ(list.Serialize(&obj), 1);
    SCA_SizeActionList back;
    ASSERT_EQ(back.Deserialize(&obj), 1);
    EXPECT_EQ(back.GetActionsMode(), 1u);
    ASSERT_EQ(back.Count(), 3u);
    for (SCA_ULONG id : {1u, 2u, 3u}) {
        SCA_SizeAction* x = nullptr;
        SCA_SizeAction* y = nullptr;
        ASSERT_EQ(list.GetAction(id, &x), 1);
        ASSERT_EQ(back.GetAction(id, &y), 1);
        EXPECT_EQ(Collect(*x), Collect(*y));
    }
    SCA_SizeAction* none = nullptr;
    EXPECT_EQ(back.GetAction(4, &none), 0);
}

TEST(RecordStore, AMissingListChildIsRefusedAndLeavesTheListEmpty)
{
    SCA_ConfigObj obj("Actions");
    // The mode is present but the list of actions is not, so the read must fail even though part
    // of the record could be read.
    obj.AddField("ActionsMode", SCA_ULONG(1));
    SCA_SizeActionList list;
    EXPECT_EQ(list.Deserialize(&obj), 0);
    EXPECT_EQ(list.Count(), 0u);
}

} // namespace
