/*
 * Tests a doubly linked list template whose items carry an element, an optional name and an id,
 * and a list of strings that copies its lines. Most tests build a small list, apply one operation
 * and compare the outcome through Dump, which also verifies back links, tail and count, or through
 * Elements, which reads the values alone. Tables of cases hold the operation as a lambda, so one
 * test body covers many overloads. Together they fix the rules for numbering, for duplicate names
 * and ids, for refused calls and for who deletes elements and items.
 */
#include "SCA_List.h"
#include "SCA_StringList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

typedef SCA_List<int> IntList;
typedef SCA_ListItem<int> IntItem;

// "name:id" per item from head to tail, checking the back links on the way;
// "-" for an item without a name, "*" for id SCA_NONE.
std::string Dump(const IntList& list)
{
    // The EXPECT checks in this function report a damaged list even when the caller ignores the
    // returned text. They do not stop the walk, so the string is still built after a failure.
    std::string out;
    SCA_ULONG n = 0;
    const IntItem* prev = nullptr;
    for (IntItem* it = list.GetHead(); it; it = it->next, ++n) {
        EXPECT_EQ(it->prev, prev) << "broken back link at " << n;
        prev = it;
        if (!out.empty())
            out += ' ';
        out += it->name ? it->name : "-";
        out += ':';
        out += it->id == SCA_NONE ? std::string("*") : std::to_string(it->id);
    }
    // After the loop prev is the last item reached, or null for an empty list, so this one check
    // covers both cases.
    EXPECT_EQ(list.GetTail(), prev) << "tail is not the last item";
    EXPECT_EQ(list.Count(), n) << "count differs from the linked items";
    return out;
}

// Elements in order from head to tail.
std::vector<int> Elements(const IntList& list)
{
    std::vector<int> out;
    for (IntItem& item : list)
        out.push_back(item.element);
    return out;
}

// Counts its destructions: containers must never delete their elements.
struct ListTracked {
    // Shared by all objects of the type, so a test has to reset it before it counts.
    static int destroyed;
    int value = 0;
    explicit ListTracked(int v) : value(v) {}
    ~ListTracked() { ++destroyed; }
};
int ListTracked::destroyed = 0;

// --- ids -------------------------------------------------------------------

struct IdCase {
    const char* what;
    // Must add element 1, by which the test finds the new item again. The pointer is for forms
    // that hand out an id; the others leave it alone.
    std::function<int(IntList&, SCA_ULONG*)> add;
    SCA_ULONG expectedId; // id of the new item
    SCA_ULONG expectedNextId; // list's next id afterwards
    // False means that the form has no id output, and the test then expects its preset value to be
    // unchanged.
    bool handsOutId;
};
// Names the failing case in GoogleTest's output, since a struct holding a std::function has no
// readable form of its own.
void PrintTo(const IdCase& c, std::ostream* os)
{
    *os << c.what;
}

class ListIdTest : public testing::TestWithParam<IdCase> {};

TEST_P(ListIdTest, AddGivesTheIdItsFormPromises)
{
    const IdCase& c = GetParam();
    // Numbering starts at 5 so that an id taken from the list differs from the default start of 0
    // and from the explicit 9 used in the cases.
    IntList list(5);
    // Gives the before, after and position forms an item to work next to. It is added without an
    // id, so the next id is still 5 when the tested form runs.
    ASSERT_EQ(list.AddItemToTail(100, "ref"), 1);
    SCA_ULONG out = 12345;
    ASSERT_EQ(c.add(list, &out), 1);
    IntItem* added = nullptr;
    // The new item may stand before or after the first one, depending on the form, so it is
    // searched by its element and not by position.
    for (IntItem* it = list.GetHead(); it; it = it->next)
        if (it->element == 1)
            added = it;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->id, c.expectedId);
    EXPECT_EQ(list.GetNextItemId(), c.expectedNextId);
    EXPECT_EQ(out, c.handsOutId ? c.expectedId : 12345u);
    EXPECT_EQ(list.Count(), 2u);
}

// Three rules are spread over the forms. Without an id argument the item gets SCA_NONE and the
// numbering stays at 5. With an explicit id of 9 the item gets 9 and the numbering still stays at
// 5. With an output pointer the item takes 5, the caller receives it and the next id becomes 6.
INSTANTIATE_TEST_SUITE_P(
    AddForms, ListIdTest,
    testing::Values(
        IdCase{"head", [](IntList& l, SCA_ULONG*) { return l.AddItemToHead(1); }, SCA_NONE, 5, false},
        IdCase{"headName", [](IntList& l, SCA_ULONG*) { return l.AddItemToHead(1, "x"); }, SCA_NONE, 5, false},
        IdCase{"headOut", [](IntList& l, SCA_ULONG* o) { return l.AddItemToHead(1, o); }, 5, 6, true},
        IdCase{"headId", [](IntList& l, SCA_ULONG*) { return l.AddItemToHead(1, SCA_ULONG(9)); }, 9, 5, false},
        IdCase{"tail", [](IntList& l, SCA_ULONG*) { return l.AddItemToTail(1); }, SCA_NONE, 5, false},
        IdCase{"tailName", [](IntList& l, SCA_ULONG*) { return l.AddItemToTail(1, "x"); }, SCA_NONE, 5, false},
        IdCase{"tailOut", [](IntList& l, SCA_ULONG* o) { return l.AddItemToTail(1, o); }, 5, 6, true},
        IdCase{"tailId", [](IntList& l, SCA_ULONG*) { return l.AddItemToTail(1, SCA_ULONG(9)); }, 9, 5, false},
        IdCase{"tailNameId", [](IntList& l, SCA_ULONG*) { return l.AddItemToTail(1, "x", SCA_ULONG(9)); }, 9, 5, false},
        IdCase{"tailNameOut", [](IntList& l, SCA_ULONG* o) { return l.AddItemToTail(1, "x", o); }, 5, 6, true},
        IdCase{"tailNameItem",
               [](IntList& l, SCA_ULONG*) {
                   IntItem* i = nullptr;
                   return l.AddItemToTail(1, "x", &i);
               },
               SCA_NONE, 5, false},
        IdCase{"pos", [](IntList& l, SCA_ULONG*) { return l.AddItemByPos(1, 1); }, SCA_NONE, 5, false},
        IdCase{"posName", [](IntList& l, SCA_ULONG*) { return l.AddItemByPos(1, 0, "x"); }, SCA_NONE, 5, false},
        IdCase{"posOut", [](IntList& l, SCA_ULONG* o) { return l.AddItemByPos(1, 1, o); }, 5, 6, true},
        IdCase{"posId", [](IntList& l, SCA_ULONG*) { return l.AddItemByPos(1, 0, SCA_ULONG(9)); }, 9, 5, false},
        IdCase{"before", [](IntList& l, SCA_ULONG*) { return l.AddItemBefore(1, l.GetHead()); }, SCA_NONE, 5, false},
        IdCase{"beforeOut", [](IntList& l, SCA_ULONG* o) { return l.AddItemBefore(1, l.GetHead(), o); }, 5, 6, true},
        IdCase{"after", [](IntList& l, SCA_ULONG*) { return l.AddItemAfter(1, l.GetHead()); }, SCA_NONE, 5, false},
        IdCase{"afterOut", [](IntList& l, SCA_ULONG* o) { return l.AddItemAfter(1, l.GetHead(), o); }, 5, 6, true}),
    [](const testing::TestParamInfo<IdCase>& i) { return std::string(i.param.what); });

TEST(SCA_List, NumberingRestartsAtTheFirstIdAfterClear)
{
    IntList list(5);
    SCA_ULONG a = 0, b = 0, c = 0;
    ASSERT_EQ(list.AddItemToTail(1, &a), 1);
    ASSERT_EQ(list.AddItemToTail(2, &b), 1);
    // An explicit id does not move the numbering: after 5 and 6 were handed out the next id is 7,
    // although an item with id 9 is already present.
    ASSERT_EQ(list.AddItemToTail(3, SCA_ULONG(9)), 1);
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 6u);
    EXPECT_EQ(list.GetNextItemId(), 7u);
    EXPECT_EQ(Dump(list), "-:5 -:6 -:9");

    EXPECT_EQ(list.Clear(), 1);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    // Clear returns the numbering to the 5 given to the constructor, not to 0 and not to the 7
    // reached before.
    ASSERT_EQ(list.AddItemToTail(4, &c), 1);
    EXPECT_EQ(c, 5u);

    // The numbering can be set by hand; the next add with an output pointer takes 40 and leaves 41
    // behind.
    list.SetNextItemId(40);
    ASSERT_EQ(list.AddItemToHead(5, &c), 1);
    EXPECT_EQ(c, 40u);
    EXPECT_EQ(list.GetNextItemId(), 41u);
}

TEST(SCA_List, NoIdIsAnIdLikeAnyOther)
{
    IntList list;
    list.AddItemToTail(1, SCA_ULONG(3));
    list.AddItemToTail(2);
    list.AddItemToTail(3);
    int e = 0;
    // SCA_NONE is compared like a normal id, so it finds element 2 at position 1. Code that looks
    // up an id which may be SCA_NONE can therefore get an unrelated item.
    ASSERT_EQ(list.GetItem(SCA_NONE, &e), 1);
    EXPECT_EQ(e, 2) << "the first item without an id";
    EXPECT_EQ(list.GetItemPos(SCA_NONE), 1u);
}

TEST(SCA_List, NeighbourIdsAndPositions)
{
    IntList list;
    for (SCA_ULONG id : {10u, 20u, 30u})
        list.AddItemToTail(int(id), id);
    // GetNextItemId has two meanings. With an id it returns the id of the item that follows;
    // without arguments it returns the id that the numbering will hand out next.
    EXPECT_EQ(list.GetNextItemId(SCA_ULONG(10)), 20u);
    // SCA_NONE stands both for "no neighbour" and for "unknown id", so the result alone does not
    // tell a tail from a missing item.
    EXPECT_EQ(list.GetNextItemId(SCA_ULONG(30)), SCA_NONE) << "tail";
    EXPECT_EQ(list.GetNextItemId(SCA_ULONG(99)), SCA_NONE) << "unknown id";
    EXPECT_EQ(list.GetPrevItemId(30), 20u);
    EXPECT_EQ(list.GetPrevItemId(10), SCA_NONE) << "head";
    EXPECT_EQ(list.GetPrevItemId(99), SCA_NONE);
    EXPECT_EQ(list.GetItemPos(30), 2u);
    EXPECT_EQ(list.GetItemPos(99), SCA_NONE);
}

// A range loop sees every item head to tail, with its id and name, and a
// change made through it stays in the list; an emptied list gives no step.
TEST(SCA_List, RangeLoopWalksHeadToTailAndWritesThrough)
{
    IntList list;
    list.AddItemToTail(1, "a", SCA_ULONG(5));
    list.AddItemToTail(2, SCA_ULONG(6));
    // Added last but at the head, so the walk has to meet it first, and without an id.
    list.AddItemToHead(0, "z");
    std::string seen;
    for (IntItem& item : list) {
        seen += std::to_string(item.element) + (item.name ? item.name : "-") + std::to_string(item.id) + ' ';
        // The loop variable is a reference to the item in the list, so element 2 of the item with
        // id 6 becomes 20 and the lookup below reads it back.
        item.element *= 10;
    }
    EXPECT_EQ(seen, "0z" + std::to_string(SCA_NONE) + " 1a5 2-6 ");
    int value = 0;
    ASSERT_TRUE(list.GetItem(SCA_ULONG(6), &value));
    EXPECT_EQ(value, 20);

    list.Clear();
    int steps = 0;
    // The added 1 makes a step count even for an element of 0, which the list held before it was
    // cleared.
    for (IntItem& item : list)
        steps += item.element + 1;
    EXPECT_EQ(steps, 0);
}

// --- lookups -----------------------------------------------------------------

// A list where names and ids repeat: the item nearer the head must win.
class ListDuplicatesTest : public testing::Test {
protected:
    // Names and ids repeat at positions 1 and 3, but the elements 2 and 4 differ, so a test can
    // tell which of the two items was found.
    void SetUp() override
    {
        list.AddItemToTail(1, "a", SCA_ULONG(1));
        list.AddItemToTail(2, "dup", SCA_ULONG(7));
        list.AddItemToTail(3, "b", SCA_ULONG(2));
        list.AddItemToTail(4, "dup", SCA_ULONG(7));
        list.AddItemToTail(5, "c", SCA_ULONG(3));
    }
    IntList list;
};

TEST_F(ListDuplicatesTest, LookupsFindTheFirst)
{
    int e = 0;
    EXPECT_EQ(list.GetItem(SCA_ULONG(7), &e), 1);
    EXPECT_EQ(e, 2);
    e = 0;
    EXPECT_EQ(list.GetItem("dup", &e), 1);
    EXPECT_EQ(e, 2);
    EXPECT_EQ(list.GetListItem("dup")->element, 2);
    EXPECT_EQ(list.GetListItem(SCA_ULONG(7))->element, 2);
    EXPECT_EQ(list.GetItemPos(7), 1u);
    // The first item with id 7 is followed by id 2; starting from the second one would give 3.
    EXPECT_EQ(list.GetNextItemId(SCA_ULONG(7)), 2u);
}

TEST_F(ListDuplicatesTest, ChangesActOnTheFirst)
{
    struct Case {
        const char* what;
        std::function<int(IntList&)> op;
        const char* expected;
    };
    // The two "dup" items look alike in a dump, so their place shows which one was changed.
    // Deleting the first leaves a, b, dup, c, while deleting the second would leave a, dup, b, c.
    const Case cases[] = {
        {"DeleteItem id", [](IntList& l) { return l.DeleteItem(SCA_ULONG(7)); }, "a:1 b:2 dup:7 c:3"},
        {"DeleteItem name", [](IntList& l) { return l.DeleteItem("dup"); }, "a:1 b:2 dup:7 c:3"},
        {"ChangeItemName", [](IntList& l) { return l.ChangeItemName("dup", "x"); }, "a:1 x:7 b:2 dup:7 c:3"},
        {"RenameItem", [](IntList& l) { return l.RenameItem("dup", "x"); }, "a:1 x:7 b:2 dup:7 c:3"},
        {"SetItemName", [](IntList& l) { return l.SetItemName(7, "x"); }, "a:1 x:7 b:2 dup:7 c:3"},
        {"SetItemId", [](IntList& l) { return l.SetItemId("dup", 8); }, "a:1 dup:8 b:2 dup:7 c:3"},
        {"MoveItemToTail id", [](IntList& l) { return l.MoveItemToTail(SCA_ULONG(7)); }, "a:1 b:2 dup:7 c:3 dup:7"},
        {"MoveItemToHead name", [](IntList& l) { return l.MoveItemToHead("dup"); }, "dup:7 a:1 b:2 dup:7 c:3"},
        {"MoveItemDown name", [](IntList& l) { return l.MoveItemDown("dup"); }, "a:1 b:2 dup:7 dup:7 c:3"},
        {"MoveItemUp id", [](IntList& l) { return l.MoveItemUp(SCA_ULONG(7)); }, "dup:7 a:1 b:2 dup:7 c:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case works on its own copy, rebuilt with the same names and ids, so that a change
        // made by one operation does not reach the next.
        IntList l;
        for (IntItem& item : list)
            l.AddItemToTail(item.element, item.name, item.id);
        EXPECT_EQ(c.op(l), 1);
        EXPECT_EQ(Dump(l), c.expected);
    }
}

TEST_F(ListDuplicatesTest, NullAndUnknownFindNothing)
{
    int e = 42;
    EXPECT_EQ(list.GetItem(static_cast<const char*>(nullptr), &e), 0);
    EXPECT_EQ(list.GetItem("zzz", &e), 0);
    EXPECT_EQ(list.GetItem(SCA_ULONG(99), &e), 0);
    EXPECT_EQ(e, 42) << "out untouched";
    EXPECT_EQ(list.GetListItem(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(list.DeleteItem(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(list.DeleteItem(SCA_ULONG(99)), 0);
    EXPECT_EQ(list.SetItemId(nullptr, 1), 0);
    EXPECT_EQ(list.MoveItemToHead(SCA_ULONG(99)), 0);
    EXPECT_EQ(list.MoveItemToTail("zzz"), 0);
    // The cast picks the overload that takes an item; a bare nullptr would fit the one that takes
    // a name just as well and would not compile.
    EXPECT_EQ(list.MoveItemUp(static_cast<IntItem*>(nullptr)), 0);
    EXPECT_EQ(list.MoveItemDown(SCA_ULONG(99)), 0);
    // After all the refused calls the list must still have its items, order, names and ids.
    EXPECT_EQ(Dump(list), "a:1 dup:7 b:2 dup:7 c:3");
}

TEST(SCA_List, NamesCompareByExactBytes)
{
    IntList list;
    list.AddItemToTail(1, "Name");
    // Null and the empty string are different names: a lookup of "" passes over this item and
    // finds element 3.
    list.AddItemToTail(2); // no name
    list.AddItemToTail(3, "");
    int e = 0;
    EXPECT_EQ(list.GetItem("name", &e), 0) << "case-sensitive";
    EXPECT_EQ(list.GetItem("Nam", &e), 0) << "prefix";
    EXPECT_EQ(list.GetItem("Name ", &e), 0);
    ASSERT_EQ(list.GetItem("", &e), 1) << "the empty name matches an empty-named item";
    EXPECT_EQ(e, 3) << "items without a name are skipped";
    EXPECT_EQ(list.IsItemValid("Name"), 1);
    EXPECT_EQ(list.IsItemValid(""), 0) << "refused even though an item's name is empty";
    EXPECT_EQ(list.IsItemValid(nullptr), 0);
    EXPECT_EQ(list.IsItemValid("x"), 0);
}

TEST(SCA_List, NamesReadBack)
{
    IntList list;
    list.AddItemToTail(1, "first", SCA_ULONG(1));
    list.AddItemToTail(2, SCA_ULONG(2));
    // Starts with visible text so that the empty result for an item without a name has to come
    // from the call.
    char buf[16] = "garbage";
    EXPECT_EQ(list.GetItemName(2, buf, sizeof buf), 1) << "an item without a name";
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(list.GetItemName(1, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "first");
    std::strcpy(buf, "garbage");
    EXPECT_EQ(list.GetItemName(9, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "") << "the buffer is emptied first";

    // By id and by position, an item without a name reads as an empty string, so null is left to
    // mean that there is no such item.
    EXPECT_STREQ(list.GetItemNameById(1), "first");
    EXPECT_STREQ(list.GetItemNameById(2), "");
    EXPECT_EQ(list.GetItemNameById(9), nullptr);
    EXPECT_STREQ(list.GetItemNameByPos(0), "first");
    EXPECT_STREQ(list.GetItemNameByPos(1), "");
    EXPECT_EQ(list.GetItemNameByPos(2), nullptr);
}

// The size includes the terminator, so the full six bytes need 7. Sizes 6 to 4 have no room for
// the three bytes of the last character and stop after "aé"; size 3 could hold just half of the
// "é" and keeps "a". The call returns 1 even when it cuts.
TEST(SCA_List, LongNameIsCutOnACharacterBoundary)
{
    IntList list;
    // "aé" then "€": 1 + 2 + 3 bytes.
    list.AddItemToTail(1, "a\xC3\xA9\xE2\x82\xAC", SCA_ULONG(1));
    struct {
        SCA_ULONG size;
        const char* expected;
    } const cases[] = {{7, "a\xC3\xA9\xE2\x82\xAC"},
                       {6, "a\xC3\xA9"},
                       {5, "a\xC3\xA9"},
                       {4, "a\xC3\xA9"},
                       {3, "a"},
                       {2, "a"},
                       {1, ""}};
    for (const auto& c : cases) {
        char buf[8];
        // Fills the buffer with a letter, so that a missing terminator would show up as extra text
        // in the comparison.
        std::memset(buf, 'Z', sizeof buf);
        EXPECT_EQ(list.GetItemName(1, buf, c.size), 1);
        EXPECT_STREQ(buf, c.expected) << "size " << c.size;
    }
}

TEST(SCA_List, PositionsStopAtTheCount)
{
    IntList list;
    for (int i = 0; i < 3; ++i)
        list.AddItemToTail(i);
    // None of the elements is -1, so the value 2 read below must come from the list. Positions
    // count from 0, which makes 3 the first invalid one here.
    int e = -1;
    EXPECT_EQ(list.GetItemByPos(2, &e), 1);
    EXPECT_EQ(e, 2);
    EXPECT_EQ(list.GetItemByPos(3, &e), 0);
    EXPECT_EQ(list.GetListItemByPos(1)->element, 1);
    EXPECT_EQ(list.GetListItemByPos(3), nullptr);
    IntItem* it = nullptr;
    // This overload reports success as a number and passes the item through a pointer; the one
    // above returns the item itself, or null past the end.
    EXPECT_EQ(list.GetListItemByPos(0, &it), 1);
    EXPECT_EQ(it, list.GetHead());
    EXPECT_EQ(list.GetListItemByPos(3, &it), 0);
    EXPECT_EQ(list.GetHeadItem(&e), 1);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(list.GetTailItem(&e), 1);
    EXPECT_EQ(e, 2);

    IntList empty;
    e = 7;
    EXPECT_EQ(empty.GetHeadItem(&e), 0);
    EXPECT_EQ(empty.GetTailItem(&e), 0);
    EXPECT_EQ(e, 7);
}

// --- adds at positions ---------------------------------------------------------

TEST(SCA_List, AddByPosition)
{
    // The elements grow in this order: 10, then 10 30, then 10 20 30, then 0 10 20 30. A position
    // may equal the count, which appends.
    IntList list(1);
    SCA_ULONG id = 0;
    EXPECT_EQ(list.AddItemByPos(10, 0, &id), 1) << "position 0 on an empty list";
    EXPECT_EQ(list.AddItemByPos(30, 1), 1) << "position = count appends";
    EXPECT_EQ(list.AddItemByPos(20, 1, "m"), 1) << "middle takes that position";
    EXPECT_EQ(list.AddItemByPos(0, 0), 1) << "position 0 adds at the head";
    EXPECT_EQ(Elements(list), (std::vector<int>{0, 10, 20, 30}));
    // The first add took id 1 at position 0, and the later add at the head moved that item to
    // position 1.
    EXPECT_EQ(list.GetItemPos(1), 1u);

    // Remembered to show that a refused add has no side effect: neither the numbering nor the
    // caller's id changes, and the count stays at 4.
    SCA_ULONG next = list.GetNextItemId();
    id = 777;
    EXPECT_EQ(list.AddItemByPos(99, 5, &id), 0) << "count + 1 is refused";
    EXPECT_EQ(list.AddItemByPos(99, 100, "n"), 0);
    EXPECT_EQ(id, 777u);
    EXPECT_EQ(list.GetNextItemId(), next) << "a refused add takes no id";
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.AddItemByPos(40, 4), 1);
    EXPECT_EQ(Elements(list), (std::vector<int>{0, 10, 20, 30, 40}));
}

TEST(SCA_List, AddNextToAnItem)
{
    IntList list;
    list.AddItemToTail(1);
    IntItem* one = list.GetHead();
    EXPECT_EQ(list.AddItemBefore(0, one), 1);
    EXPECT_EQ(list.AddItemAfter(3, one), 1);
    // Inserted directly after the same item as the 3 before it, so the 3 is pushed back and the
    // values end up in ascending order.
    EXPECT_EQ(list.AddItemAfter(2, one), 1);
    EXPECT_EQ(list.AddItemAfter(4, list.GetTail()), 1);
    EXPECT_EQ(Elements(list), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.AddItemBefore(9, nullptr), 0);
    SCA_ULONG id = 5;
    EXPECT_EQ(list.AddItemAfter(9, nullptr, &id), 0);
    // None of the successful adds asked for an id, and the refused one with an output pointer took
    // none, so the numbering is still at its start.
    EXPECT_EQ(list.GetNextItemId(), 0u);
    EXPECT_EQ(list.Count(), 5u);
    IntItem* got = nullptr;
    EXPECT_EQ(list.AddItemToTail(5, "n", &got), 1);
    EXPECT_EQ(got, list.GetTail());
    EXPECT_EQ(list.AddItemToTail(6, "o", nullptr), 1) << "item out pointer may be null";
    EXPECT_STREQ(list.GetTail()->name, "o");
}

// --- deletes ---------------------------------------------------------------

TEST(SCA_List, DeletesUnlinkEveryWhere)
{
    // The operations run on a list of the elements 1 to 4, named n1 to n4, with ids equal to the
    // elements. Positions count from 0, so position 1 removes element 2 while id 4 removes element
    // 4.
    struct Case {
        const char* what;
        std::function<int(IntList&)> op;
        std::vector<int> expected;
        int result;
    };
    const Case cases[] = {
        {"head", [](IntList& l) { return l.DeleteHeadItem(); }, {2, 3, 4}, 1},
        {"tail", [](IntList& l) { return l.DeleteTailItem(); }, {1, 2, 3}, 1},
        {"middle by pos", [](IntList& l) { return l.DeleteItemByPos(1); }, {1, 3, 4}, 1},
        {"last by pos", [](IntList& l) { return l.DeleteItemByPos(3); }, {1, 2, 3}, 1},
        {"past the end", [](IntList& l) { return l.DeleteItemByPos(4); }, {1, 2, 3, 4}, 0},
        {"list item", [](IntList& l) { return l.DeleteListItem(l.GetListItemByPos(2)); }, {1, 2, 4}, 1},
        {"null item", [](IntList& l) { return l.DeleteListItem(nullptr); }, {1, 2, 3, 4}, 0},
        {"by id", [](IntList& l) { return l.DeleteItem(SCA_ULONG(4)); }, {1, 2, 3}, 1},
        {"by name", [](IntList& l) { return l.DeleteItem("n1"); }, {2, 3, 4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IntList l;
        for (int i = 1; i <= 4; ++i)
            l.AddItemToTail(i, ("n" + std::to_string(i)).c_str(), SCA_ULONG(i));
        EXPECT_EQ(c.op(l), c.result);
        EXPECT_EQ(Elements(l), c.expected);
        Dump(l); // checks links and count
    }

    // Removing a sole item has to reset head and tail together; a stale pointer in either would
    // make the next delete touch a freed item.
    IntList one;
    one.AddItemToTail(1);
    EXPECT_EQ(one.DeleteTailItem(), 1);
    EXPECT_EQ(one.GetHead(), nullptr);
    EXPECT_EQ(one.GetTail(), nullptr);
    EXPECT_EQ(one.DeleteHeadItem(), 0);
    EXPECT_EQ(one.DeleteTailItem(), 0);
}

TEST(SCA_List, ElementsOutliveTheirItems)
{
    // Reset first, because the final check expects exactly the four deletions made by this test.
    ListTracked::destroyed = 0;
    std::vector<ListTracked*> objects;
    for (int i = 0; i < 4; ++i)
        objects.push_back(new ListTracked(i));
    {
        // The list stores plain pointers. Deleting an item, clearing the list and destroying it
        // may free the list's own items, but not the objects they point to.
        SCA_List<ListTracked*> list;
        for (ListTracked* t : objects)
            list.AddItemToTail(t, SCA_ULONG(t->value));
        ListTracked* out = nullptr;
        ASSERT_EQ(list.DeleteItem(SCA_ULONG(2), &out), 1);
        EXPECT_EQ(out, objects[2]) << "the element is handed out";
        EXPECT_EQ(list.Count(), 3u);
        // With object 2 gone the list holds 0, 1 and 3. The head delete removes 0 and position 0
        // is then 1, which leaves object 3 alone.
        list.DeleteHeadItem();
        list.DeleteItemByPos(0);
        EXPECT_EQ(list.Count(), 1u);
        list.Clear();
        // Clear has emptied the list, so one item is added again to let the destructor run on a
        // list that is not empty.
        list.AddItemToTail(objects[3]);
    } // destructor with an item left
    EXPECT_EQ(ListTracked::destroyed, 0);
    for (ListTracked* t : objects)
        delete t;
    EXPECT_EQ(ListTracked::destroyed, 4);
}

TEST(SCA_List, RemovedItemMovesToAnotherList)
{
    IntList from, to;
    from.AddItemToTail(1, "a");
    from.AddItemToTail(2, "b", SCA_ULONG(12));
    from.AddItemToTail(3, "c");
    to.AddItemToTail(10, "x");
    to.AddItemToTail(30, "z");

    // RemoveListItem unlinks the item without freeing it, so the pointer stays valid and belongs
    // to no list until an insert links it elsewhere. An item dropped between the two calls would
    // be leaked.
    IntItem* b = from.GetListItem("b");
    ASSERT_EQ(from.RemoveListItem(b), 1);
    EXPECT_EQ(Dump(from), "a:* c:*");
    ASSERT_EQ(to.InsertItemAfter(b, to.GetHead()), 1);
    // The item arrives with its name and its id 12, which the new list takes over without
    // renumbering.
    EXPECT_EQ(Dump(to), "x:* b:12 z:*");
    EXPECT_EQ(to.GetItemPos(12), 1u);

    // Covers the ends: this item leaves from the tail and is inserted before the other list's
    // head, so both lists have to update their end pointers.
    IntItem* c = from.GetTail();
    ASSERT_EQ(from.RemoveListItem(c), 1);
    ASSERT_EQ(to.InsertItemBefore(c, to.GetHead()), 1);
    EXPECT_EQ(Dump(to), "c:* x:* b:12 z:*");
    // By now a is the sole item left, so removing it must leave an empty list with no head and no
    // tail.
    IntItem* a = from.GetHead();
    ASSERT_EQ(from.RemoveListItem(a), 1);
    EXPECT_EQ(Dump(from), "");
    ASSERT_EQ(to.InsertItemAfter(a, to.GetTail()), 1);
    EXPECT_EQ(Dump(to), "c:* x:* b:12 z:* a:*");

    EXPECT_EQ(from.RemoveListItem(nullptr), 0);
    EXPECT_EQ(to.InsertItemAfter(nullptr, to.GetHead()), 0);
    EXPECT_EQ(to.InsertItemBefore(to.GetHead(), nullptr), 0);
    // Only "to" deletes the moved items (a double delete would show under ASan).
}

// --- renames ---------------------------------------------------------------

TEST(SCA_List, RefusedRenamesKeepTheOldName)
{
    // An empty or null new name is refused for an existing item, although an add accepts both. The
    // old name must survive each refusal.
    IntList list;
    list.AddItemToTail(1, "old", SCA_ULONG(1));
    EXPECT_EQ(list.ChangeItemName("old", ""), 0);
    EXPECT_EQ(list.RenameItem("old", ""), 0);
    EXPECT_EQ(list.SetItemName(1, ""), 0);
    EXPECT_EQ(list.SetItemName(1, nullptr), 0);
    EXPECT_EQ(list.ChangeItemName("old", nullptr), 0);
    EXPECT_EQ(list.ChangeItemName(nullptr, "new"), 0);
    EXPECT_EQ(list.ChangeItemName("missing", "new"), 0);
    EXPECT_EQ(list.SetItemName(2, "new"), 0) << "unknown id";
    EXPECT_STREQ(list.GetItemNameById(1), "old");

    // The new name is the pointer that the list itself returned, so a rename that freed the old
    // text before copying the new one would read released memory.
    EXPECT_EQ(list.SetItemName(1, list.GetItemNameById(1)), 1) << "an item renamed to its own name";
    EXPECT_STREQ(list.GetItemNameById(1), "old");
    EXPECT_EQ(list.RenameItem("old", "new"), 1);
    EXPECT_EQ(list.IsItemValid("old"), 0);
    EXPECT_EQ(list.IsItemValid("new"), 1);

    list.AddItemToTail(2, SCA_ULONG(2));
    EXPECT_EQ(list.SetItemName(2, "named"), 1) << "an item without a name gets one";
    // SetItemId changes the id of an item found by name. Setting 20 does not push the numbering
    // forward, in line with adds that are given an id.
    EXPECT_EQ(list.SetItemId("named", 20), 1);
    EXPECT_EQ(list.GetNextItemId(), 0u) << "SetItemId leaves the numbering alone";
    EXPECT_EQ(Dump(list), "new:1 named:20");
}

// --- moves -------------------------------------------------------------------

struct MoveCase {
    const char* what;
    // The ids start at 0, so in "abc" the id 2 means the item c. This lets the operations address
    // an item by name or by id.
    const char* initial; // one letter per item, its name; ids are positions
    std::function<int(IntList&)> op;
    const char* expected;
    // Moving an item that already stands at the requested end counts as success with 1; 0 is for
    // an item that was not found.
    int result;
};
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.what;
}

class ListMoveTest : public testing::TestWithParam<MoveCase> {};

TEST_P(ListMoveTest, ReordersWithoutCopying)
{
    const MoveCase& c = GetParam();
    IntList list;
    std::vector<IntItem*> items;
    for (const char* p = c.initial; *p; ++p) {
        // This array lives for one round of the loop, so reading item.name later relies on the
        // list having made its own copy of the text.
        char name[2] = {*p, 0};
        IntItem* it = nullptr;
        list.AddItemToTail(*p, name, &it);
        // The add used here assigns no id, so the position is written into the item directly. The
        // check at the end needs these ids to be unique.
        it->id = SCA_ULONG(p - c.initial);
        items.push_back(it);
    }
    EXPECT_EQ(c.op(list), c.result);
    std::string order;
    for (IntItem& item : list)
        order += item.name;
    // The new order is read from the names, while the Dump call after it is made for its link,
    // tail and count checks alone.
    EXPECT_EQ(order, c.expected);
    Dump(list);
    // Comparing addresses shows that a move relinks the existing items: pointers that callers kept
    // remain valid and still lead to the same id.
    for (IntItem* it : items) // same items, same ids and names
        EXPECT_EQ(list.GetListItem(it->id), it);
}

// The cases cover head, middle and tail, and lists of one and two items, because a move at an end
// changes the list's own pointers as well as those of the neighbours.
INSTANTIATE_TEST_SUITE_P(
    Moves, ListMoveTest,
    testing::Values(
        MoveCase{"TailOfTail", "abc", [](IntList& l) { return l.MoveItemToTail("c"); }, "abc", 1},
        MoveCase{"TailOfHeadOfTwo", "ab", [](IntList& l) { return l.MoveItemToTail("a"); }, "ba", 1},
        MoveCase{"TailOfHeadOfThree", "abc", [](IntList& l) { return l.MoveItemToTail(SCA_ULONG(0)); }, "bca", 1},
        MoveCase{"TailOfMiddle", "abc", [](IntList& l) { return l.MoveItemToTail("b"); }, "acb", 1},
        MoveCase{"HeadOfHead", "abc", [](IntList& l) { return l.MoveItemToHead("a"); }, "abc", 1},
        MoveCase{"HeadOfTail", "abc", [](IntList& l) { return l.MoveItemToHead(SCA_ULONG(2)); }, "cab", 1},
        MoveCase{"HeadOfOnly", "a", [](IntList& l) { return l.MoveItemToHead("a"); }, "a", 1},
        MoveCase{"UpOfHead", "abc", [](IntList& l) { return l.MoveItemUp("a"); }, "abc", 1},
        MoveCase{"UpOfTail", "abc", [](IntList& l) { return l.MoveItemUp(SCA_ULONG(2)); }, "acb", 1},
        MoveCase{"UpOfSecond", "abcd", [](IntList& l) { return l.MoveItemUp("b"); }, "bacd", 1},
        MoveCase{"UpByItem", "abcd", [](IntList& l) { return l.MoveItemUp(l.GetListItem("c")); }, "acbd", 1},
        MoveCase{"DownOfTail", "abc", [](IntList& l) { return l.MoveItemDown("c"); }, "abc", 1},
        MoveCase{"DownOfHead", "abc", [](IntList& l) { return l.MoveItemDown(SCA_ULONG(0)); }, "bac", 1},
        MoveCase{"DownOfThird", "abcd", [](IntList& l) { return l.MoveItemDown("c"); }, "abdc", 1},
        MoveCase{"UnknownId", "abc", [](IntList& l) { return l.MoveItemUp(SCA_ULONG(9)); }, "abc", 0},
        MoveCase{"UnknownName", "abc", [](IntList& l) { return l.MoveItemDown("z"); }, "abc", 0}),
    [](const testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.what); });

// --- sorting -----------------------------------------------------------------

int ByElementDescending(const void* a, const void* b)
{
    // The comparison function receives sort records, not items. The record holds the item as an
    // untyped pointer, so it has to be cast back to the list's item type.
    const auto* ia = static_cast<IntItem*>(static_cast<const tagSCA_LIST_SORT_ITEM*>(a)->item);
    const auto* ib = static_cast<IntItem*>(static_cast<const tagSCA_LIST_SORT_ITEM*>(b)->item);
    // Negative when the element of a is the larger one, which puts larger elements first. The
    // subtraction could overflow for extreme values; the elements 0 to 6 sorted here stay far from
    // that.
    return ib->element - ia->element;
}

TEST(SCA_List, SortRelinksKeepingIdsAndNames)
{
    // Sorting nothing is a success, not an error, and must leave the list empty.
    IntList empty;
    EXPECT_EQ(empty.SortItemsByName(), 1);
    EXPECT_EQ(empty.GetHead(), nullptr);

    IntList one;
    one.AddItemToTail(1, "x", SCA_ULONG(4));
    EXPECT_EQ(one.SortItemsByName(), 1);
    EXPECT_EQ(Dump(one), "x:4");

    IntList list;
    // Contains both a null and an empty name, two words that differ in case and one that starts
    // with a byte above 127, so that each rule of the order decides at least one place.
    const char* names[] = {"pear", "Apple", nullptr, "apple", "\xC3\xA9t\xC3\xA9", "", "banana"};
    SCA_ULONG id = 0;
    // The element, the id and the index in names are equal for every item, so the dump after
    // sorting shows whether ids and names moved together.
    for (int i = 0; i < 7; ++i)
        list.AddItemToTail(i, names[i], &id);
    EXPECT_EQ(list.SortItemsByName(), 1);
    // Items without a name first, then bytes in order (upper case before
    // lower, UTF-8 after ASCII).
    EXPECT_EQ(Dump(list), "-:2 :5 Apple:1 apple:3 banana:6 pear:0 \xC3\xA9t\xC3\xA9:4");
    // Sorting keeps the numbering as well: the ids 0 to 6 were handed out, so 7 is next.
    EXPECT_EQ(list.GetNextItemId(), 7u);

    // Sorts the already sorted list again with another order. Elements come out from 6 to 0, and
    // the dump confirms that names and ids followed their elements.
    EXPECT_EQ(list.SortItems(&ByElementDescending), 1);
    EXPECT_EQ(Elements(list), (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(Dump(list), "banana:6 :5 \xC3\xA9t\xC3\xA9:4 apple:3 -:2 Apple:1 pear:0");
}

TEST(SCA_List, CompareItemsCollation)
{
    auto cmp = [](const char* a, const char* b) {
        // The item pointers are null, so the comparison has to work from the names alone.
        tagSCA_LIST_SORT_ITEM ra{nullptr, a}, rb{nullptr, b};
        int r = sca_compare_items(&ra, &rb);
        // Reduced to -1, 0 or 1, because a comparison function promises just the sign and not a
        // particular value.
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    };
    EXPECT_EQ(cmp(nullptr, nullptr), 0);
    EXPECT_EQ(cmp(nullptr, ""), -1);
    EXPECT_EQ(cmp("", nullptr), 1);
    EXPECT_EQ(cmp("a", "b"), -1);
    EXPECT_EQ(cmp("B", "a"), -1);
    EXPECT_EQ(cmp("ab", "a"), 1);
    // The first byte is 195 and "z" is 122. Read as signed, the byte would be -61 and the name
    // would sort before the ASCII letters.
    EXPECT_EQ(cmp("\xC3\xA9", "z"), 1) << "bytes compare unsigned";
    EXPECT_EQ(cmp("same", "same"), 0);
}

// --- lists of 32-bit values: every overload must resolve ---------------------

TEST(SCA_List, UnsignedLongElementsUseEveryOverload)
{
    // Elements and ids have the same type here, so an overload can be told apart just by the
    // number of arguments and the pointer types. A call that became ambiguous would stop the
    // build.
    SCA_List<SCA_ULONG> list;
    SCA_ULONG id = 0;
    SCA_ListItem<SCA_ULONG>* item = nullptr;
    EXPECT_EQ(list.AddItemToTail(SCA_ULONG(100)), 1); // (T)
    EXPECT_EQ(list.AddItemToTail(SCA_ULONG(101), "in"), 1); // (T, name)
    EXPECT_EQ(list.AddItemToTail(SCA_ULONG(102), &id), 1); // (T, outId)
    EXPECT_EQ(list.AddItemToTail(SCA_ULONG(103), SCA_ULONG(50)), 1); // (T, id)
    EXPECT_EQ(list.AddItemToTail(SCA_ULONG(104), "n", SCA_ULONG(51)), 1); // (T, name, id)
    EXPECT_EQ(list.AddItemToTail(SCA_ULONG(105), "o", &id), 1); // (T, name, outId)
    EXPECT_EQ(list.AddItemToTail(SCA_ULONG(106), "p", &item), 1); // (T, name, item out)
    EXPECT_EQ(list.AddItemToHead(SCA_ULONG(99), SCA_ULONG(52)), 1); // (T, id)
    EXPECT_EQ(list.AddItemToHead(SCA_ULONG(98), "h"), 1);
    EXPECT_EQ(list.AddItemToHead(SCA_ULONG(97), &id), 1);
    EXPECT_EQ(list.AddItemToHead(SCA_ULONG(96)), 1);
    EXPECT_EQ(list.AddItemByPos(SCA_ULONG(95), SCA_ULONG(0)), 1); // (T, pos)
    EXPECT_EQ(list.AddItemByPos(SCA_ULONG(94), SCA_ULONG(0), SCA_ULONG(53)), 1);
    EXPECT_EQ(list.AddItemByPos(SCA_ULONG(93), SCA_ULONG(0), "q"), 1);
    EXPECT_EQ(list.AddItemByPos(SCA_ULONG(92), SCA_ULONG(0), &id), 1);
    EXPECT_EQ(list.AddItemAfter(SCA_ULONG(107), list.GetTail(), &id), 1);
    // Five adds passed &id, those of elements 102, 105, 97, 92 and 107 in this order, and they
    // received the ids 0 to 4. The explicit ids 50 to 53 did not count.
    EXPECT_EQ(id, 4u) << "the fifth id handed out";
    EXPECT_EQ(list.GetNextItemId(), 5u);
    EXPECT_EQ(item->element, 106u);

    SCA_ULONG v = 0;
    EXPECT_EQ(list.GetItem(SCA_ULONG(50), &v), 1);
    EXPECT_EQ(v, 103u);
    EXPECT_EQ(list.GetItem("in", &v), 1);
    EXPECT_EQ(v, 101u);
    EXPECT_EQ(list.GetItem(SCA_ULONG(51), &v), 1);
    EXPECT_EQ(v, 104u);
    EXPECT_EQ(list.GetItemByPos(SCA_ULONG(0), &v), 1);
    // Element 92 was the last one inserted at position 0, so it stands before the other items
    // added there.
    EXPECT_EQ(v, 92u);
    EXPECT_EQ(list.DeleteItem(SCA_ULONG(53), &v), 1);
    EXPECT_EQ(v, 94u);
    EXPECT_EQ(list.DeleteItem(SCA_ULONG(52)), 1);
    EXPECT_EQ(list.DeleteItem("h"), 1);
    // Sixteen items were added and three deleted.
    EXPECT_EQ(list.Count(), 13u);
}

// --- string list -----------------------------------------------------------

TEST(SCA_StringList, OwnsCopiesOfItsLines)
{
    SCA_StringList lines;
    char buf[16] = "first";
    EXPECT_EQ(lines.AddString(buf), 1);
    // Overwrites the caller's buffer after the add; the first line must still read "first", so the
    // list cannot have kept the pointer.
    std::strcpy(buf, "changed");
    EXPECT_EQ(lines.AddString("second"), 1);
    EXPECT_EQ(lines.AddString(""), 1);
    EXPECT_EQ(lines.AddString(nullptr), 0);
    EXPECT_EQ(lines.Count(), 3u);
    EXPECT_STREQ(lines.GetString(0), "first");
    EXPECT_STREQ(lines.GetString(1), "second");
    EXPECT_STREQ(lines.GetString(2), "");
    EXPECT_EQ(lines.GetString(3), nullptr);
    std::string walked;
    for (SCA_StringList::Item& item : lines)
        walked += std::string(item.element) + "|";
    // The third line is empty but still counts as a line, hence the two bars at the end.
    EXPECT_EQ(walked, "first|second||");

    SCA_StringList copy;
    // Already has a line, which shows that Export appends to the target and does not replace its
    // content: 1 + 3 gives the 4 lines checked below.
    copy.AddString("head");
    EXPECT_EQ(lines.Export(&copy), 1);
    EXPECT_EQ(lines.Export(nullptr), 0);
    // Empties the source before the copies are read, so lines shared between the two lists would
    // be exposed.
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0u);
    ASSERT_EQ(copy.Count(), 4u);
    EXPECT_STREQ(copy.GetString(1), "first") << "exported lines are copies";

    // Source and target are the same list. The export must stop at the four lines present when it
    // starts, because a walk to the current end would keep meeting the lines it has just added.
    EXPECT_EQ(copy.Export(&copy), 1) << "export into itself doubles the lines once";
    EXPECT_EQ(copy.Count(), 8u);
    EXPECT_STREQ(copy.GetString(7), "");
}

} // namespace
