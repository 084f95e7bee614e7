/*
 * Checks a list of named commands that hands out ids, keeps names unique and counts its changes.
 * Commands enter by name, as a copy of a given command or from a stored config object, and are
 * then renamed, copied, moved, deleted or looked up. A new id is one above the highest so far, and
 * only clearing the list starts again at 0. Successful changes raise the status counter, while
 * refused calls report an error and leave counter and content alone. Most results are read through
 * Items, which also checks that each entry agrees with its command.
 */
#include "DupConfigFixture.h"

#include "SCA_DupCommandList.h"

#include <gtest/gtest.h>

#include <functional>

using pelmr_test::DupConfigFixture;
using pelmr_test::ReportCatcher;

namespace {

class DupCommandListTest : public DupConfigFixture {
protected:
    // The list keeps an id and a name beside each command, so the same facts exist twice.
    // Comparing them here lets any test that uses Items catch an operation that updated only one
    // side.
    std::vector<std::pair<SCA_ULONG, std::string>> Items(const SCA_DupCommandList& list) const
    {
        std::vector<std::pair<SCA_ULONG, std::string>> items;
        for (auto& item : list) {
            EXPECT_EQ(item.id, item.element->GetId());
            // EXPECT_STREQ treats a null pointer and an empty string as different, so a null entry
            // name is turned into an empty one first.
            EXPECT_STREQ(item.name ? item.name : "", item.element->GetName());
            items.emplace_back(item.id, item.name ? item.name : "");
        }
        return items;
    }
};

TEST_F(DupCommandListTest, IdsGrowAndAreNotReusedAfterDeletes)
{
    SCA_DupCommandList list(m_user.get());
    SCA_ULONG id = SCA_NONE;
    for (const char* name : {"A", "B", "C"})
        ASSERT_TRUE(list.AddCommand(name, &id));
    EXPECT_EQ(id, 2u);
    // The explicit type selects the overload that deletes by id, beside the one that takes a name.
    ASSERT_TRUE(list.DeleteCommand(SCA_ULONG{1}));
    ASSERT_TRUE(list.AddCommand("D", &id));
    // A, B and C took 0, 1 and 2. Id 1 is free again, but D gets 3, so an old id held elsewhere
    // cannot come to mean another command.
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(Items(list), (std::vector<std::pair<SCA_ULONG, std::string>>{{0, "A"}, {2, "C"}, {3, "D"}}));
    ASSERT_TRUE(list.ClearAll());
    ASSERT_TRUE(list.AddCommand("E", &id));
    EXPECT_EQ(id, 0u);
}

TEST_F(DupCommandListTest, StoredIdsAndOrderSurviveLoading)
{
    SCA_ConfigObj obj("CommandList");
    // The ids are neither sorted nor without gaps, so keeping 0, 5, 2 after loading shows that the
    // list neither sorts nor renumbers.
    for (auto [id, name] : {std::pair{0u, "first"}, std::pair{5u, "second"}, std::pair{2u, "third"}}) {
        SCA_DupCommand c(m_user.get());
        c.SetId(id);
        c.SetName(name);
        // The names found after loading are the commands' own and not the one passed here.
        ASSERT_TRUE(c.Serialize(obj.AddConfigObj("ignored")));
    }
    SCA_DupCommandList list(m_user.get());
    SCA_ULONG before = list.GetCommandsStatus();
    ASSERT_TRUE(list.Deserialize(&obj));
    // A whole load raises the counter by 2, whatever the number of commands: here it read three.
    EXPECT_EQ(list.GetCommandsStatus(), before + 2);
    EXPECT_EQ(Items(list), (std::vector<std::pair<SCA_ULONG, std::string>>{{0, "first"}, {5, "second"}, {2, "third"}}));
    SCA_ULONG id = 0;
    ASSERT_TRUE(list.AddCommand("fourth", &id));
    // The next id follows the highest stored one, 5, and not the last one read, 2, or the count,
    // 3. Either of those could lead to an id already in use.
    EXPECT_EQ(id, 6u);

    SCA_ConfigObj again("CommandList");
    ASSERT_TRUE(list.Serialize(&again));
    EXPECT_EQ(Names(&again), (std::vector<std::string>{"first", "second", "third", "fourth"}));
    SCA_DupCommandList back(m_user.get());
    ASSERT_TRUE(back.Deserialize(&again));
    EXPECT_EQ(Items(back), Items(list));
    // "fourth" was stored with id 6, so the reloaded list continues at 7.
    EXPECT_EQ(back.GetNextCommandId(), 7u);
}

TEST_F(DupCommandListTest, RepeatedStoredIdsGetNewOnes)
{
    SCA_ConfigObj obj("CommandList");
    // The first command with id 4 keeps it. The second 4 is taken and SCA_NONE is no usable id, so
    // they get 5 and 6.
    for (auto [id, name] : {std::pair{4u, "a"}, std::pair{4u, "b"}, std::pair{SCA_NONE, "c"}}) {
        SCA_DupCommand c(m_user.get());
        c.SetId(id);
        c.SetName(name);
        ASSERT_TRUE(c.Serialize(obj.AddConfigObj(name)));
    }
    SCA_DupCommandList list(m_user.get());
    ASSERT_TRUE(list.Deserialize(&obj));
    EXPECT_EQ(Items(list), (std::vector<std::pair<SCA_ULONG, std::string>>{{4, "a"}, {5, "b"}, {6, "c"}}));
}

struct RefusalCase {
    const char* name;
    // Returns 0 when the list refuses the call, which is what each case expects.
    std::function<int(SCA_DupCommandList&)> call;
    const char* message;
};

class DupCommandListRefusalTest : public DupCommandListTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(DupCommandListRefusalTest, RefusesWithTheMessage)
{
    SCA_DupCommandList list(m_user.get());
    SCA_ULONG id = 0;
    // A gets id 0 and B id 1, so the ids 7 and 9 and the names Q and Z in the cases are unknown to
    // the list.
    ASSERT_TRUE(list.AddCommand("A", &id));
    ASSERT_TRUE(list.AddCommand("B", &id));
    SCA_ULONG status = list.GetCommandsStatus();
    // The catcher starts only after the two additions, so that it records the messages of the
    // refused call.
    ReportCatcher reports;
    EXPECT_FALSE(GetParam().call(list));
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, GetParam().message)) << GetParam().name;
    // A refused call must leave no trace. A raised counter would tell anyone watching it that the
    // list had changed.
    EXPECT_EQ(list.GetCommandsStatus(), status);
    EXPECT_EQ(list.Count(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DupCommandListRefusalTest,
    testing::Values(RefusalCase{"EmptyName",
                                [](SCA_DupCommandList& l) {
                                    SCA_ULONG id;
                                    return l.AddCommand("", &id);
                                },
                                "SCA_DupCommandList::AddCommand: command name is empty."},
                    RefusalCase{"NullName",
                                [](SCA_DupCommandList& l) {
                                    SCA_ULONG id;
                                    // A bare nullptr would fit both the name overload and the one
                                    // taking a command, so the cast picks the name.
                                    return l.AddCommand(static_cast<const char*>(nullptr), &id);
                                },
                                "SCA_DupCommandList::AddCommand: command name is empty."},
                    RefusalCase{"DuplicateName",
                                [](SCA_DupCommandList& l) {
                                    SCA_ULONG id;
                                    return l.AddCommand("B", &id);
                                },
                                "SCA_DupCommandList::AddCommand: duplicate command name - B"},
                    RefusalCase{"DuplicateCommand",
                                [](SCA_DupCommandList& l) {
                                    SCA_DupCommand c(l.GetUserConfig());
                                    // The name check applies to a whole command as it does to a
                                    // bare name; being a separate object does not make it
                                    // distinct.
                                    c.SetName("A");
                                    SCA_ULONG id;
                                    return l.AddCommand(&c, &id);
                                },
                                "SCA_DupCommandList::AddCommand: duplicate command name - A"},
                    RefusalCase{"UnnamedCommand",
                                [](SCA_DupCommandList& l) {
                                    SCA_DupCommand c(l.GetUserConfig());
                                    SCA_ULONG id;
                                    return l.AddCommand(&c, &id);
                                },
                                "SCA_DupCommandList::AddCommand: command name is empty."},
                    RefusalCase{"RenameToItsOwnName", [](SCA_DupCommandList& l) { return l.RenameCommand(0, "A"); },
                                "Duplicate command name - A"},
                    RefusalCase{"RenameUnknown", [](SCA_DupCommandList& l) { return l.RenameCommand(9, "Z"); },
                                "Invalid command ID - 9"},
                    RefusalCase{"CopyUnknown",
                                [](SCA_DupCommandList& l) {
                                    SCA_ULONG id;
                                    return l.CopyCommand(9, "Z", &id);
                                },
                                "Invalid command ID - 9"},
                    RefusalCase{"CopyToExisting",
                                [](SCA_DupCommandList& l) {
                                    SCA_ULONG id;
                                    // Id 0 exists, so the refusal can only come from the new name,
                                    // which B already has.
                                    return l.CopyCommand(0, "B", &id);
                                },
                                "Duplicate command name - B"},
                    RefusalCase{"DeleteUnknownId", [](SCA_DupCommandList& l) { return l.DeleteCommand(SCA_ULONG{7}); },
                                "Invalid command ID - 7"},
                    RefusalCase{"DeleteUnknownName", [](SCA_DupCommandList& l) { return l.DeleteCommand("Q"); },
                                "Invalid command name - Q"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(DupCommandListTest, CopyRenameAndAddKeepNamesAndIdsInStep)
{
    SCA_DupCommandList list(m_user.get());
    SCA_DupCommand source(m_user.get());
    source.SetName("Photos");
    source.AddInputDir("/photos");
    SCA_ULONG id = 0;
    ASSERT_TRUE(list.AddCommand(&source, &id));
    source.SetName("changed later"); // the list keeps its own copy
    // The source is looked up by id, and the copy gets the next id, 1.
    ASSERT_TRUE(list.CopyCommand(0, "Photos 2", &id));
    EXPECT_EQ(id, 1u);
    // Renaming has to change both the entry's name and the command's own, which the Items call
    // below verifies.
    ASSERT_TRUE(list.RenameCommand(1, "Pictures"));
    ASSERT_TRUE(list.AddCommand("photos", &id)); // another case is another name
    EXPECT_EQ(Items(list),
              (std::vector<std::pair<SCA_ULONG, std::string>>{{0, "Photos"}, {1, "Pictures"}, {2, "photos"}}));
    SCA_DupCommand* copy = nullptr;
    ASSERT_TRUE(list.GetCommand("Pictures", &copy));
    // The copied command kept the input directory of its source. An input's path is stored as the
    // name of its list item.
    EXPECT_STREQ(copy->GetInputs()->GetHead()->name, "/photos");
    EXPECT_TRUE(list.IsCommandExists("Photos"));
    EXPECT_FALSE(list.IsCommandExists(nullptr));
    // The cast selects the lookup by name, where null is simply not found.
    EXPECT_FALSE(list.GetCommand(static_cast<const char*>(nullptr), &copy));
}

TEST_F(DupCommandListTest, NamesAreComparedAsTheCommandStoresThem)
{
    SCA_DupCommandList list(m_user.get());
    std::string a(300, 'n');
    std::string b = a + "-other"; // the same once cut to the name buffer
    SCA_ULONG id = 0;
    ASSERT_TRUE(list.AddCommand(a.c_str(), &id));
    ReportCatcher reports;
    // Comparing the uncut text would let this name through, and two commands would then be stored
    // under one name.
    EXPECT_FALSE(list.AddCommand(b.c_str(), &id));
    EXPECT_EQ(list.Count(), 1u);
}

TEST_F(DupCommandListTest, MovesCountAsChangesEvenAtTheEnds)
{
    SCA_DupCommandList list(m_user.get());
    SCA_ULONG id = 0;
    for (const char* name : {"A", "B", "C"})
        list.AddCommand(name, &id);
    SCA_ULONG status = list.GetCommandsStatus();
    // A is already first, so the order stays as it is, yet the call succeeds and the counter rises
    // by one.
    EXPECT_TRUE(list.MoveCommandUp("A"));
    EXPECT_EQ(list.GetCommandsStatus(), status + 1);
    // Id 2 is C, the last command, so this is the same case at the other end.
    EXPECT_TRUE(list.MoveCommandDown(SCA_ULONG{2}));
    EXPECT_EQ(list.GetCommandsStatus(), status + 2);
    // An unknown name or id is refused, and unlike a move at the ends it leaves the counter at
    // status + 2.
    EXPECT_FALSE(list.MoveCommandDown("nobody"));
    EXPECT_FALSE(list.MoveCommandUp(SCA_ULONG{17}));
    EXPECT_EQ(list.GetCommandsStatus(), status + 2);
    // Moving A down turns A, B, C into B, A, C, and moving id 2 up then gives B, C, A. The ids
    // travel with their commands, so they read 1, 2, 0.
    EXPECT_TRUE(list.MoveCommandDown("A"));
    EXPECT_TRUE(list.MoveCommandUp(SCA_ULONG{2}));
    EXPECT_EQ(Items(list), (std::vector<std::pair<SCA_ULONG, std::string>>{{1, "B"}, {2, "C"}, {0, "A"}}));
}

TEST_F(DupCommandListTest, ShortcutKeysFindTheFirstCommand)
{
    SCA_DupCommandList list(m_user.get());
    SCA_ULONG id = 0;
    list.AddCommand("A", &id);
    list.AddCommand("B", &id);
    SCA_DupCommand* b = nullptr;
    ASSERT_TRUE(list.GetCommand(SCA_ULONG{1}, &b));
    // GetCommand gives a pointer to the list's own command, so the shortcut set here is seen by
    // the key lookup that follows.
    b->SetShortcut("Ctrl+1");
    SCA_DupCommand* found = nullptr;
    ASSERT_TRUE(list.GetCommandByKey("Ctrl+1", &found));
    // The pointers are compared, not the names, so the lookup must return the list's own object
    // and not a copy.
    EXPECT_EQ(found, b);
    ASSERT_TRUE(list.GetCommandByKey("", &found));
    EXPECT_STREQ(found->GetName(), "A");
    EXPECT_FALSE(list.GetCommandByKey("F5", &found));
}

} // namespace
