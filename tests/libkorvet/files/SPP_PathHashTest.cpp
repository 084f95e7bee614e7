/*
 * Checks a table that gives paths numeric ids and finds either one from the other, first in memory
 * and then through its two stored forms, a configuration object and a line store. Ids come from a
 * counter that GetPathId advances for an unseen path and AddPath pushes above an explicitly given
 * id. The round trips share one set of awkward paths and one comparison, which also covers the
 * counter, so that a restored table goes on numbering where the saved one stopped. Damaged input
 * must yield a refusal and an empty table.
 */
#include "SPP_PathHash.h"

#include "SCA_ConfigObj.h"
#include "SCA_StringStor.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pelmr_test::ReportCatcher;
using pelmr_test::Sandbox;

namespace {

// Paths that stress the stored forms: blanks, line ends, backslashes, a
// leading digit, non-ASCII bytes, an empty path and a very long one.
std::vector<std::string> AwkwardPaths()
{
    // Entries go through c_str() later, so a path with an embedded NUL would be cut there. In the
    // UTF-8 entry, the letter after \xA9 must not be a hex digit, or the escape would absorb it.
    return {
        "/data/a",
        "/data/with space",
        "/data/line\nbreak",
        "/data/cr\r\nlf",
        "C:\\Data\\win",
        "/data/trailing\\",
        "12 starts with a number",
        "/data/\xC3\xA9t\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC",
        "",
        std::string(5000, 'x'),
    };
}

// Fits only tables without repeated ids: GetPath returns the first entry of an id, so a later
// duplicate would fail even between equal tables.
void ExpectSameTable(const SPP_PathHash& a, const SPP_PathHash& b)
{
    ASSERT_EQ(a.GetPathCount(), b.GetPathCount());
    EXPECT_EQ(a.GetNextId(), b.GetNextId());
    a.ForEachPath([&](SCA_ULONG id, const char* path) {
        const char* other = b.GetPath(id);
        // Leaves just the lambda on failure, so the walk goes on and reports further differing
        // ids.
        ASSERT_NE(other, nullptr) << "id " << id;
        EXPECT_EQ(std::string(other), std::string(path)) << "id " << id;
    });
}

} // namespace

TEST(SPP_PathHash, IdsCountUpInOrderOfFirstSightAndAreCaseSensitive)
{
    SPP_PathHash table;
    EXPECT_EQ(table.GetPathId("C:\\Data"), 0u);
    EXPECT_EQ(table.GetPathId("/b"), 1u);
    EXPECT_EQ(table.GetPathId("C:\\Data"), 0u);
    EXPECT_EQ(table.GetPathId("c:\\data"), 2u);
    // "ab" and "ba" share a name bucket and stay apart.
    EXPECT_EQ(table.GetPathId("ab"), 3u);
    EXPECT_EQ(table.GetPathId("ba"), 4u);
    EXPECT_EQ(table.GetPathId("ab"), 3u);
    EXPECT_EQ(table.GetPathCount(), 5u);
    EXPECT_STREQ(table.GetPath(2), "c:\\data");
    EXPECT_EQ(table.GetPathId(nullptr), SCA_NONE);
}

// The counter follows the highest id, not the last one added: after 7 and then 2, a new path gets
// 8.
TEST(SPP_PathHash, AddPathMovesTheNextIdAboveEveryStoredId)
{
    struct Case {
        std::vector<std::pair<SCA_ULONG, const char*>> added;
        SCA_ULONG nextNewId;
    };
    const Case cases[] = {
        {{{5, "X"}}, 6},
        {{{0, "Y"}}, 1},
        {{{0, "a"}, {1, "b"}, {2, "c"}}, 3},
        {{{7, "a"}, {2, "b"}}, 8},
    };
    for (const Case& c : cases) {
        SPP_PathHash table;
        for (auto& [id, path] : c.added)
            EXPECT_EQ(table.AddPath(id, path), 1);
        EXPECT_EQ(table.GetPathId("/new"), c.nextNewId);
        for (auto& [id, path] : c.added)
            EXPECT_STREQ(table.GetPath(id), path);
    }
}

// Repeats are stored, not merged, so the count is 3, while lookups in both directions answer with
// the earliest match.
TEST(SPP_PathHash, FirstStoredEntryWinsForRepeatedPathsAndIds)
{
    SPP_PathHash table;
    table.AddPath(4, "/same");
    table.AddPath(9, "/same");
    table.AddPath(4, "/other");
    EXPECT_EQ(table.GetPathId("/same"), 4u);
    EXPECT_STREQ(table.GetPath(4), "/same");
    EXPECT_EQ(table.GetPathCount(), 3u);
}

TEST(SPP_PathHash, UnknownIdsAndSharedIdBucketsAreToldApart)
{
    SPP_PathHash table;
    // 3, 1027 and 2051 differ by multiples of 1024. The absent 2051 must give null rather than an
    // entry with the same remainder.
    table.AddPath(3, "/three");
    table.AddPath(1027, "/thousand");
    EXPECT_STREQ(table.GetPath(3), "/three");
    EXPECT_STREQ(table.GetPath(1027), "/thousand");
    EXPECT_EQ(table.GetPath(2051), nullptr);
    EXPECT_EQ(table.GetPath(4), nullptr);
}

TEST(SPP_PathHash, AddPathOfNullIsRefusedAndReported)
{
    ReportCatcher reports;
    SPP_PathHash table;
    EXPECT_EQ(table.AddPath(1, nullptr), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "SPP_PathHash::AddPath: cannot add path to the hash"));
    EXPECT_EQ(table.GetPathCount(), 0u);
}

TEST(SPP_PathHash, BuildFullNameJoinsWithOneSlashAndRefusesWhatDoesNotFit)
{
    SPP_PathHash table;
    SCA_ULONG dir = table.GetPathId("/home/u");
    SCA_ULONG root = table.GetPathId("/");
    char buf[32];
    EXPECT_EQ(table.BuildFullName(dir, "f.txt", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "/home/u/f.txt");
    // The root path already ends in a slash, so none is added. The unknown id 99 next must also
    // empty the buffer, which still holds the previous result.
    EXPECT_EQ(table.BuildFullName(root, "f.txt", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "/f.txt");
    EXPECT_EQ(table.BuildFullName(99, "f.txt", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    // "/home/u/" + 6 bytes + terminator needs 15 bytes.
    EXPECT_EQ(table.BuildFullName(dir, "abcdef", buf, 14), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(table.BuildFullName(dir, "abcdef", buf, 15), 1);
}

TEST(SPP_PathHash, ClearAllStartsIdsAgainAndSetContentCopiesIds)
{
    SPP_PathHash table;
    table.AddPath(10, "/ten");
    table.GetPathId("/eleven");
    SPP_PathHash copy;
    copy.GetPathId("/stale");
    ASSERT_EQ(copy.SetContent(&table), 1);
    ExpectSameTable(table, copy);
    // Ids 10 and 11 were copied along with the counter, and the copy's own "/stale" was dropped,
    // so it counts as new and gets 12.
    EXPECT_EQ(copy.GetPathId("/stale"), 12u);

    table.ClearAll();
    EXPECT_EQ(table.GetPathCount(), 0u);
    EXPECT_EQ(table.GetPath(10), nullptr);
    EXPECT_EQ(table.GetPathId("/eleven"), 0u);
}

class SPP_PathHashStore : public Sandbox {
protected:
    // Leaves a gap and a late low id: 40, then 41 to 50 for the ten awkward paths, then 3. The
    // next id must stay 51, which a reader deriving it from the last entry or the count of 12
    // would miss.
    void Fill(SPP_PathHash* table)
    {
        table->AddPath(40, "/stored/first");
        for (const std::string& p : AwkwardPaths())
            table->GetPathId(p.c_str());
        table->AddPath(3, "/stored/low");
    }
};

TEST_F(SPP_PathHashStore, ConfigurationObjectRoundTripThroughAFileKeepsIdsAndBytes)
{
    SPP_PathHash table;
    Fill(&table);
    SCA_ConfigObj obj("PathHash");
    ASSERT_EQ(table.Serialize(&obj), 1);
    std::string file = Path("paths.cfg").string();
    ASSERT_EQ(obj.Save(file.c_str(), 1, 1), 1);

    SCA_ConfigObj loaded;
    ASSERT_EQ(loaded.Load(file.c_str()), 1);
    SPP_PathHash back;
    back.GetPathId("/to be replaced");
    ASSERT_EQ(back.Deserialize(&loaded), 1);
    ExpectSameTable(table, back);
    // Both calls add the path, each to its own table, and must agree on 51.
    EXPECT_EQ(back.GetPathId("/next"), table.GetPathId("/next"));
}

TEST_F(SPP_PathHashStore, LineStoreRoundTripThroughAFileKeepsIdsAndBytes)
{
    SPP_PathHash table;
    Fill(&table);
    std::string file = Path("paths.bkr").string();
    {
        // The scope ends the writer before the file is opened for reading.
        SCA_StringStor out;
        ASSERT_EQ(out.Create(file.c_str()), 1);
        ASSERT_EQ(out.WriteString("before"), 1);
        ASSERT_EQ(table.Serialize(&out), 1);
        ASSERT_EQ(out.WriteString("after"), 1);
        ASSERT_EQ(out.Close(), 1);
    }
    SCA_StringStor in;
    ASSERT_EQ(in.Open(file.c_str()), 1);
    EXPECT_STREQ(in.GetNextString(), "before");
    SPP_PathHash back;
    ASSERT_EQ(back.Deserialize(&in), 1);
    // The table reads exactly its own strings, leaving the next section.
    EXPECT_STREQ(in.GetNextString(), "after");
    ExpectSameTable(table, back);
}

TEST_F(SPP_PathHashStore, DamagedStoredFormsAreRefusedAndLeaveAnEmptyTable)
{
    ReportCatcher reports;
    // The first string is the entry count, the others are entries of id, blank and escaped path.
    // Null marks an unused place and is skipped when writing.
    const char* lines[][3] = {
        {"2", "0 /a", nullptr}, // cut short
        {"1", "x /a", nullptr}, // id not a number
        {"1", "0/a", nullptr}, // no separator
        {"1", "0 bad\\q", nullptr}, // unknown escape
        {"99999999999", nullptr, nullptr},
    };
    for (auto& set : lines) {
        SCA_StringStor mem;
        ASSERT_EQ(mem.CreateMemory(), 1);
        for (const char* l : set)
            if (l)
                mem.WriteString("%s", l);
        std::string data = mem.GetMemory();
        SCA_StringStor in;
        ASSERT_EQ(in.OpenMemory(data.data(), data.size()), 1);
        SPP_PathHash table;
        EXPECT_EQ(table.Deserialize(&in), 0) << set[0] << " / " << (set[1] ? set[1] : "");
        EXPECT_EQ(table.GetPathCount(), 0u);
    }

    SCA_ConfigObj obj("PathHash");
    // A readable entry comes first, so the empty table afterwards shows that entries already read
    // are not kept.
    obj.AddField("0", "/ok");
    obj.AddField("NotAnId", "/bad");
    SPP_PathHash table;
    EXPECT_EQ(table.Deserialize(&obj), 0);
    EXPECT_EQ(table.GetPathCount(), 0u);
}

TEST(SPP_PathHash, IndexAgreesWithTheBucketsOverManyPaths)
{
    // Enough paths that every name and id bucket holds long chains.
    SPP_PathHash table;
    const SCA_ULONG n = 50000;
    for (SCA_ULONG i = 0; i < n; ++i)
        ASSERT_EQ(table.GetPathId(("/d/" + std::to_string(i)).c_str()), i);
    // Looks up every seventh path again; a lookup that wrongly added an entry would raise the
    // final count above 50000.
    for (SCA_ULONG i = 0; i < n; i += 7) {
        std::string p = "/d/" + std::to_string(i);
        EXPECT_EQ(table.GetPathId(p.c_str()), i);
        EXPECT_EQ(p, table.GetPath(i));
    }
    EXPECT_EQ(table.GetPathCount(), n);
}
