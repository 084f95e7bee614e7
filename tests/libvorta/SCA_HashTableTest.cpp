/*
 * Exercises two hash tables whose buckets are lists: one picks the bucket from a name, the other
 * from a numeric id. The tests store elements with AddItem, look them up with GetItem and inspect
 * buckets through GetBucket and GetBucketCount, to show that keys sharing a bucket stay distinct.
 * Further tests cover the export into an array in bucket order, a table of list items keyed by id,
 * and that stored pointers are not deleted along with the tables.
 */
#include "SCA_IdHashTable.h"
#include "SCA_NameHashTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Tracked {
    static int destroyed;
    ~Tracked() { ++destroyed; }
};
int Tracked::destroyed = 0;

// The order of the bytes does not matter, so "ab" and "ba" both give 97 + 98 = 195. The sum is
// taken modulo 256: "zzz" adds up to 366 and lands in bucket 110.
TEST(SCA_NameHashTable, BucketIsTheByteSum)
{
    struct {
        const char* name;
        SCA_ULONG bucket;
    } const cases[] = {
        {"", 0},
        {"a", 97},
        {"ab", 195},
        {"ba", 195},
        {"AB", 131},
        {"\xFF\x01", 0}, // 256 wraps to 0
        {"\xC3\xA9", 108}, // 195 + 169 = 364, bytes taken unsigned
        {"zzz", (3 * 122) % 256},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SCA_NameHashTable<int>::GetBucketIndex(c.name), c.bucket) << c.name;
}

TEST(SCA_NameHashTable, SameBucketNamesAreToldApart)
{
    SCA_NameHashTable<int> table;
    EXPECT_EQ(table.GetBucketCount(), 0u);
    ASSERT_EQ(table.AddItem(1, "ab"), 1);
    ASSERT_EQ(table.AddItem(2, "ba"), 1);
    EXPECT_EQ(table.GetBucketCount(), 1u) << "ab and ba share bucket 195";
    ASSERT_NE(table.GetBucket(195), nullptr);
    EXPECT_EQ(table.GetBucket(195)->Count(), 2u);
    // Items entered by name carry no id, so the bucket's list shows SCA_NONE.
    EXPECT_EQ(table.GetBucket(195)->GetHead()->id, SCA_NONE);

    int e = 0;
    EXPECT_EQ(table.GetItem("ab", &e), 1);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(table.GetItem("ba", &e), 1);
    EXPECT_EQ(e, 2);
    // A value that no stored element has shows that failed lookups leave the output alone.
    e = 42;
    EXPECT_EQ(table.GetItem("AB", &e), 0) << "case-sensitive";
    EXPECT_EQ(table.GetItem("b", &e), 0) << "bucket never created";
    EXPECT_EQ(table.GetItem(nullptr, &e), 0);
    EXPECT_EQ(e, 42);

    ASSERT_EQ(table.AddItem(3, "ab"), 1) << "equal names are not checked";
    EXPECT_EQ(table.GetItem("ab", &e), 1);
    EXPECT_EQ(e, 1) << "the first added wins";
    EXPECT_EQ(table.AddItem(4, nullptr), 0);

    ASSERT_EQ(table.AddItem(5, ""), 1);
    EXPECT_EQ(table.GetItem("", &e), 1);
    EXPECT_EQ(e, 5);
    EXPECT_EQ(table.GetBucketCount(), 2u);
}

TEST(SCA_NameHashTable, ItemListFillsFromTheLowestBuckets)
{
    SCA_NameHashTable<int> table;
    // Added in descending bucket order; two names share bucket 99.
    table.AddItem(195, "ab");
    table.AddItem(99, "c");
    table.AddItem(199, "\x01"
                       "b"); // 1 + 98 = 99
    table.AddItem(98, "b");
    table.AddItem(0, "");

    struct {
        SCA_ULONG count;
        std::vector<int> expected;
    } const cases[] = {
        {0, {}},
        {1, {0}},
        {2, {0, 98}},
        {3, {0, 98, 99}},
        {4, {0, 98, 99, 199}},
        {5, {0, 98, 99, 199, 195}},
        {7, {0, 98, 99, 199, 195, -1, -1}}, // more room than elements: the rest stays
    };
    for (const auto& c : cases) {
        // One slot more than expected is filled with -1 and must survive, which catches a write
        // beyond the requested count.
        std::vector<int> out(c.expected.size() + 1, -1);
        EXPECT_EQ(table.GetItemList(out.data(), c.count), 1);
        EXPECT_EQ(out.back(), -1) << "wrote past the count " << c.count;
        out.pop_back();
        EXPECT_EQ(out, c.expected) << "count " << c.count;
    }
}

TEST(SCA_NameHashTable, UnsignedLongElements)
{
    SCA_NameHashTable<SCA_ULONG> paths;
    ASSERT_EQ(paths.AddItem(SCA_ULONG(7), "/home/a"), 1);
    SCA_ULONG id = 0;
    EXPECT_EQ(paths.GetItem("/home/a", &id), 1);
    EXPECT_EQ(id, 7u);
}

// The id modulo 1024 picks the bucket: 1029 is 1024 + 5 and joins id 5. So does 2053, which is 2 *
// 1024 + 5, so a lookup has to compare the full id inside the bucket.
TEST(SCA_IdHashTable, LowTenBitsChooseTheBucket)
{
    SCA_IdHashTable<int> table;
    EXPECT_EQ(SCA_IdHashTable<int>::GetBucketIndex(5), 5u);
    EXPECT_EQ(SCA_IdHashTable<int>::GetBucketIndex(1029), 5u);
    EXPECT_EQ(SCA_IdHashTable<int>::GetBucketIndex(0xFFFFFFFFu), 1023u);
    ASSERT_EQ(table.AddItem(50, 5), 1);
    ASSERT_EQ(table.AddItem(1029, 1029), 1);
    EXPECT_EQ(table.GetBucketCount(), 1u);
    EXPECT_EQ(table.GetBucket(5)->Count(), 2u);
    EXPECT_EQ(table.GetBucket(5)->GetHead()->name, nullptr);

    int e = 0;
    EXPECT_EQ(table.GetItem(5, &e), 1);
    EXPECT_EQ(e, 50);
    EXPECT_EQ(table.GetItem(1029, &e), 1);
    EXPECT_EQ(e, 1029);
    e = 42;
    EXPECT_EQ(table.GetItem(2053, &e), 0) << "same bucket, other id";
    EXPECT_EQ(table.GetItem(6, &e), 0) << "bucket never created";
    EXPECT_EQ(e, 42);

    ASSERT_EQ(table.AddItem(1, 7), 1);
    ASSERT_EQ(table.AddItem(2, 7), 1);
    EXPECT_EQ(table.GetItem(7, &e), 1);
    EXPECT_EQ(e, 1) << "the element added first";
    EXPECT_EQ(table.GetBucketCount(), 2u);
}

TEST(SCA_IdHashTable, ListItemsOfAnIdList)
{
    // The shape the directory path table uses: id -> item of a list of ids.
    SCA_List<SCA_ULONG> paths;
    SCA_IdHashTable<SCA_ListItem<SCA_ULONG>*> byId;
    // 3000 consecutive ids go round the 1024 buckets almost three times, so every bucket is
    // created and holds two or three items.
    for (SCA_ULONG i = 0; i < 3000; ++i) {
        SCA_ListItem<SCA_ULONG>* item = nullptr;
        ASSERT_EQ(paths.AddItemToTail(i * 2, std::to_string(i).c_str(), &item), 1);
        // This form of the add leaves the item without an id, so it is set here to match the key
        // used in the table.
        item->id = i;
        ASSERT_EQ(byId.AddItem(item, i), 1);
    }
    EXPECT_EQ(byId.GetBucketCount(), 1024u);
    SCA_ListItem<SCA_ULONG>* found = nullptr;
    ASSERT_EQ(byId.GetItem(2500, &found), 1);
    EXPECT_STREQ(found->name, "2500");
    EXPECT_EQ(found->element, 5000u);
}

TEST(SCA_HashTables, ElementsOutliveTheTables)
{
    // The counter is static, so it is reset before the objects are made. The inner scope then ends
    // both tables while the objects still live.
    Tracked::destroyed = 0;
    Tracked objects[4];
    {
        SCA_NameHashTable<Tracked*> byName;
        SCA_IdHashTable<Tracked*> byId;
        for (SCA_ULONG i = 0; i < 4; ++i) {
            byName.AddItem(&objects[i], std::to_string(i).c_str());
            byId.AddItem(&objects[i], i);
        }
    }
    EXPECT_EQ(Tracked::destroyed, 0);
}

} // namespace
