// The engine's growing group index: every record is found by its key and no
// other, through growth, crowded probe runs and hashes that share their top
// bits, also once a record's address turns the slot tags off.
#include "SCA_DupGroupIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Group {
    SCA_UINT64 key;
};

// Mixed hashes; or, with crowd set, hashes that differ only in the bits
// that pick nothing but the tag, so every probe meets equal low bits.
struct Keys {
    static inline bool crowd = false;
    static SCA_UINT64 KeyOf(const Group* g) { return g->key; }
    static SCA_UINT64 Hash(SCA_UINT64 key) { return crowd ? (key << 48) | 7 : SCA_DupMixHash(key); }
    static bool Matches(const Group* g, SCA_UINT64 key) { return g->key == key; }
};

// Records that are only addresses: the key is the address itself, which is
// never read through, so addresses with their top bits set can be used.
struct AddressKeys {
    static SCA_UINT64 KeyOf(const char* p) { return reinterpret_cast<std::uintptr_t>(p); }
    static SCA_UINT64 Hash(SCA_UINT64 key) { return SCA_DupMixHash(key); }
    static bool Matches(const char* p, SCA_UINT64 key) { return reinterpret_cast<std::uintptr_t>(p) == key; }
};

class DupGroupIndex : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { Keys::crowd = GetParam(); }
    void TearDown() override { Keys::crowd = false; }
};

TEST_P(DupGroupIndex, FindsEveryRecordByItsKeyOnly)
{
    // Crowded hashes put all records in one probe run: few, or the run is slow.
    const std::size_t count = GetParam() ? 600 : 50000;
    std::vector<Group> groups(count);
    SCA_DupGroupIndex<Group, Keys> index;
    EXPECT_EQ(index.Find(SCA_UINT64{1}), nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        groups[i].key = i * 3 + 1;
        ASSERT_TRUE(index.Insert(&groups[i]));
    }
    EXPECT_EQ(index.Count(), count);
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(index.Find(groups[i].key), &groups[i]) << i;
        ASSERT_EQ(index.Find(groups[i].key + 1), nullptr) << i;
    }
    index.Clear();
    EXPECT_EQ(index.Count(), 0u);
    EXPECT_EQ(index.Find(groups[0].key), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Hashes, DupGroupIndex, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Crowded" : "Mixed"; });

TEST(DupGroupIndexAddresses, RecordWithTopBitsSetTurnsTagsOffAndLosesNothing)
{
    SCA_DupGroupIndex<const char, AddressKeys> index;
    std::vector<const char*> records;
    for (std::uintptr_t i = 1; i <= 3000; ++i)
        records.push_back(reinterpret_cast<const char*>(i * 64));
    for (std::size_t i = 0; i < 2000; ++i)
        ASSERT_TRUE(index.Insert(records[i]));
    // An address above the 48 bits that tags leave to pointers.
    const char* high = reinterpret_cast<const char*>(std::uintptr_t{0xABCD} << 48 | 0x48);
    ASSERT_TRUE(index.Insert(high));
    for (std::size_t i = 2000; i < records.size(); ++i)
        ASSERT_TRUE(index.Insert(records[i]));
    EXPECT_EQ(index.Find(AddressKeys::KeyOf(high)), high);
    for (const char* r : records)
        ASSERT_EQ(index.Find(AddressKeys::KeyOf(r)), r);
    EXPECT_EQ(index.Find(SCA_UINT64{0x48}), nullptr) << "the low bits of the high address alone";
    EXPECT_EQ(index.Count(), records.size() + 1);
}

} // namespace
