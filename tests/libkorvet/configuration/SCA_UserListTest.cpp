/*
 * Checks a list that gathers file owners, giving each new name the next id and adding up its files
 * and bytes. One sample list feeds most of the tests: it is cloned, or written to a configuration
 * object or a line store and read back, and the result is compared with the source record by
 * record. The id counter and the report id are compared too, so a list that was read back must go
 * on numbering where the stored one stopped. Further tests cover who owns records placed in a
 * shared block of memory, and the refusal of damaged input.
 */
#include "SCA_UserList.h"

#include "SCA_ConfigObj.h"
#include "SCA_StringStor.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>

using pelmr_test::Sandbox;

namespace {

// Walks both lists in step, so the order of the users counts as well as their values. The ASSERT
// on the counts ends the helper before the walk, but the test that called it goes on.
void ExpectSameUsers(SCA_UserList& a, SCA_UserList& b)
{
    ASSERT_EQ(a.Count(), b.Count());
    EXPECT_EQ(a.GetReportId(), b.GetReportId());
    EXPECT_EQ(a.GetNextItemId(), b.GetNextItemId());
    auto* x = a.GetHead();
    auto* y = b.GetHead();
    for (; x && y; x = x->next, y = y->next) {
        EXPECT_EQ(x->id, y->id);
        EXPECT_STREQ(x->name, y->name);
        EXPECT_STREQ(x->element->GetUserName(), y->element->GetUserName());
        EXPECT_EQ(x->element->GetUserId(), y->element->GetUserId());
        EXPECT_EQ(x->element->GetTotalFiles(), y->element->GetTotalFiles());
        EXPECT_EQ(x->element->GetTotalSpace(), y->element->GetTotalSpace());
    }
}

// Owners as a report gathers them: "Unknown" first, then names as met.
void Gather(SCA_UserList* users)
{
    users->SetReportId(77);
    // Names with a line break, a backslash, a space or a non-ASCII letter are there because a
    // store with one line per user must bring them back whole. The size 1ull << 40 does not fit in
    // 32 bits.
    const struct {
        const char* name;
        SCA_UINT64 size;
    } files[] = {
        {"Unknown", 0},     {"alice", 10},      {"bob", 5},          {"alice", 1ull << 40},
        {"line\nbreak", 3}, {"back\\slash", 4}, {"\xC3\xA9mile", 1}, {"with space", 2},
    };
    // Eight files give seven users with ids 0 to 6: the second "alice" finds her record again and
    // only adds to its totals.
    for (auto& f : files) {
        SCA_UserInfo* u = nullptr;
        ASSERT_EQ(users->AddUser(f.name, &u), 1);
        u->AddFile(f.size);
    }
}

} // namespace

TEST(SCA_UserList, AddUserGivesIdsInOrderOfFirstSightAndCountsFiles)
{
    SCA_UserList users;
    Gather(&users);
    EXPECT_EQ(users.Count(), 7u);
    SCA_UserInfo* alice = nullptr;
    ASSERT_EQ(users.GetUserInfo("alice", &alice), 1);
    EXPECT_EQ(alice->GetUserId(), 1u);
    EXPECT_EQ(alice->GetTotalFiles(), 2u);
    EXPECT_EQ(alice->GetTotalSpace(), 10u + (1ull << 40));
    SCA_UserInfo* byId = nullptr;
    // Ids follow first sight: "Unknown" is 0, "alice" 1 and "bob" 2.
    ASSERT_EQ(users.GetUserInfo(2, &byId), 1);
    EXPECT_STREQ(byId->GetUserName(), "bob");
    EXPECT_STREQ(users.GetUserName(0), "Unknown");
    EXPECT_EQ(users.GetUserName(99), nullptr);
    // Names are compared with regard to case, so "Alice" is not "alice".
    EXPECT_EQ(users.IsUserExists("Alice"), 0);
    EXPECT_EQ(users.IsUserExists(nullptr), 0);
    EXPECT_EQ(users.AddUser(nullptr, nullptr), 0);
}

TEST(SCA_UserList, CloneIsADeepCopyWithIdsAndReportId)
{
    SCA_UserList users;
    Gather(&users);
    SCA_UserList* copy = users.Clone();
    ASSERT_NE(copy, nullptr);
    ExpectSameUsers(users, *copy);
    SCA_UserInfo* u = nullptr;
    copy->AddUser("new", &u);
    // The copy goes on counting from the source's ids 0 to 6, so its next user is 7, and the
    // source does not see it.
    EXPECT_EQ(u->GetUserId(), 7u);
    EXPECT_EQ(users.IsUserExists("new"), 0);
    // The caller owns the clone and gives it up through Destroy.
    copy->Destroy();
    EXPECT_EQ(SCA_UserList().IsValid(), 0);
    EXPECT_EQ(users.IsValid(), 1);
}

// Lists that read into a room take its places in order while it has any and
// own the records past them; each frees only what it owns (a wrong free or
// a leak shows under the sanitizers).
TEST(SCA_UserList, ReadingIntoARoomFillsItThenTheListOwnsTheRest)
{
    SCA_UserList users;
    Gather(&users);
    SCA_ConfigObj form("UserList");
    ASSERT_EQ(users.Serialize(&form), 1);
    // Raw memory aligned for the records that will be placed in it. It is declared before the
    // lists, so it is still there when they are destroyed.
    alignas(SCA_UserInfo) unsigned char block[3 * sizeof(SCA_UserInfo)];
    SCA_UserRecordRoom room;
    room.Reset(block, 3);
    SCA_UserList first, second;
    ASSERT_EQ(first.Deserialize(&form, &room), 1);
    ASSERT_EQ(second.Deserialize(&form, &room), 1);
    ExpectSameUsers(users, first);
    ExpectSameUsers(users, second);
    std::string inRoom;
    for (SCA_UserList* list : {&first, &second})
        for (auto& item : *list)
            inRoom += room.Holds(item.element) ? '1' : '0';
    // Two lists of seven users: the first takes all three places and owns its other four, and the
    // second finds the room full and owns all seven.
    EXPECT_EQ(inRoom, "11100000000000");
    EXPECT_EQ(static_cast<void*>(first.GetHead()->element), static_cast<void*>(block));
    // Cleared and read again, with the room full: all its own.
    ASSERT_EQ(first.Deserialize(&form, &room), 1);
    ExpectSameUsers(users, first);
    EXPECT_FALSE(room.Holds(first.GetHead()->element));
}

class SCA_UserListStore : public Sandbox {};

TEST_F(SCA_UserListStore, ConfigurationObjectRoundTripThroughAFile)
{
    SCA_UserList users;
    Gather(&users);
    SCA_ConfigObj obj("UserList");
    ASSERT_EQ(users.Serialize(&obj), 1);
    std::string file = Path("users.cfg").string();
    ASSERT_EQ(obj.Save(file.c_str(), 1, 1), 1);
    SCA_ConfigObj loaded;
    ASSERT_EQ(loaded.Load(file.c_str()), 1);
    SCA_UserList back;
    // Reading must replace this user, or the counts and ids compared below would differ.
    back.AddUser("stale", nullptr);
    ASSERT_EQ(back.Deserialize(&loaded), 1);
    ExpectSameUsers(users, back);
}

TEST_F(SCA_UserListStore, LineStoreRoundTripThroughAFile)
{
    SCA_UserList users;
    Gather(&users);
    std::string file = Path("users.bkr").string();
    {
        SCA_StringStor out;
        ASSERT_EQ(out.Create(file.c_str()), 1);
        ASSERT_EQ(users.Serialize(&out), 1);
        // A line after the list shows that reading takes exactly the list's own lines and leaves
        // the store at the next section.
        ASSERT_EQ(out.WriteString("next section"), 1);
        ASSERT_EQ(out.Close(), 1);
    }
    SCA_StringStor in;
    ASSERT_EQ(in.Open(file.c_str()), 1);
    SCA_UserList back;
    ASSERT_EQ(back.Deserialize(&in), 1);
    EXPECT_STREQ(in.GetNextString(), "next section");
    ExpectSameUsers(users, back);
    // Ids keep counting after the stored ones.
    SCA_UserInfo* u = nullptr;
    back.AddUser("carol", &u);
    EXPECT_EQ(u->GetUserId(), 7u);
}

TEST_F(SCA_UserListStore, DamagedLineStoreIsRefused)
{
    // The first text of each pair is the header, user count then report id; the second is a user
    // line with id, files, space and name. "2 5" announces two users but only one line follows.
    const char* bad[][2] = {
        {"2 5", "0 1 1 a"}, // cut short
        {"1", "0 1 1 a"}, // no report id
        {"1 5", "0 1 a"}, // missing space count
        {"1 5", "0 x 1 a"}, // not a number
    };
    for (auto& set : bad) {
        SCA_StringStor mem;
        mem.CreateMemory();
        mem.WriteString("%s", set[0]);
        mem.WriteString("%s", set[1]);
        std::string data = mem.GetMemory();
        SCA_StringStor in;
        ASSERT_EQ(in.OpenMemory(data.data(), data.size()), 1);
        SCA_UserList users;
        EXPECT_EQ(users.Deserialize(&in), 0) << set[0] << " / " << set[1];
        // A refused read leaves no partial list: in the first case a valid user line comes before
        // the missing one, and that user must not remain.
        EXPECT_EQ(users.Count(), 0u);
    }
}
