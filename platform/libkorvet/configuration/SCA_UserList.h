// The owners of one report: one item per user, the item id being the user id
// and the item name the user name. The list owns its SCA_UserInfo records,
// except those it read into a room (SCA_UserRecordRoom): it destroys those
// in place and the room's keeper frees their memory.
//
// Ids are handed out 0, 1, 2 ... in order of first sight by AddUser; a stored
// list read back keeps them, since the files of the report refer to them.
#pragma once

#include "SCA_List.h"
#include "SCA_UserInfo.h"

#include <cstddef>
#include <memory>
#include <new>

class SCA_ConfigObj;
class SCA_StringStor;
class SCA_SqlManager;

// Places for user records side by side in one block, handed out in order:
// lists that read many records back into one room leave them next to one
// another, so a later pass over all of them reads memory as a stream. The
// keeper provides the block and keeps it (and the room) until every list
// that read into the room is gone.
class SCA_UserRecordRoom {
public:
    // Room for count records in block (suitably aligned; nullptr: none).
    void Reset(void* block, std::size_t count)
    {
        m_first = static_cast<SCA_UserInfo*>(block);
        m_count = block ? count : 0;
        m_used = 0;
    }
    // A new record in the next free place, nullptr when the room is full.
    SCA_UserInfo* Take() { return m_used < m_count ? new (m_first + m_used++) SCA_UserInfo : nullptr; }
    bool Holds(const SCA_UserInfo* record) const;

private:
    SCA_UserInfo* m_first = nullptr;
    std::size_t m_count = 0;
    std::size_t m_used = 0;
};

class SCA_UserList : public SCA_List<SCA_UserInfo*> {
public:
    SCA_UserList() = default;
    SCA_UserList(const SCA_UserList&) = delete;
    SCA_UserList& operator=(const SCA_UserList&) = delete;
    ~SCA_UserList() override { ClearAll(); }

    SCA_ULONG GetReportId() const { return m_reportId; }
    void SetReportId(SCA_ULONG id) { m_reportId = id; }

    // The record of the user of that name, created under the next id when
    // new. out may be null. 0 for a null name or when memory is short.
    int AddUser(const char* name, SCA_UserInfo** out);
    // Stores a user record under its own id (reading a stored list back); the
    // list takes it, or it is freed when the list cannot. Moves the next id
    // above the record's id.
    int AddUserInfo(std::unique_ptr<SCA_UserInfo> info);

    int GetUserInfo(SCA_ULONG id, SCA_UserInfo** out) const { return GetItem(id, out); }
    int GetUserInfo(const char* name, SCA_UserInfo** out) const { return GetItem(name, out); }
    // Name of a user id, null when the id is unknown.
    const char* GetUserName(SCA_ULONG id) const;
    int IsUserExists(const char* name) const { return GetListItem(name) ? 1 : 0; }
    // A list worth keeping: it holds at least one user.
    int IsValid() const { return Count() > 0 ? 1 : 0; }

    // Deletes every user; the next id goes back to 0. Always 1.
    int ClearAll();
    // Makes this list a copy of another (users, ids, report id). 1 or 0.
    int SetContent(const SCA_UserList* other);
    // A new copy, null when memory is short.
    SCA_UserList* Clone() const;

    // Configuration form: "ReportId" then one child per user, named by its
    // id, holding SCA_UserInfo's fields. Line-store form: a count line, then
    // one line per user "<id> <files> <space> <name>" (line ends and
    // backslashes in the name escaped).
    // With a room, the records read go into it while it has places (the
    // rest, and those of later adds, are the list's own).
    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj, SCA_UserRecordRoom* room = nullptr);
    int Serialize(SCA_StringStor* stor) const;
    int Deserialize(SCA_StringStor* stor);
    // Database form: one row per user (uid, uname, files, space) in a table
    // made from the "UserList" template; reading empties the list first and
    // keeps the ids.
    int Serialize(SCA_SqlManager* manager, const char* tableName) const;
    int Deserialize(SCA_SqlManager* manager, const char* tableName);

private:
    // Lists the record under its own id (or the next id when it has none);
    // 0, the record left to the caller, when the list cannot.
    int ListUserInfo(SCA_UserInfo* info);
    // Frees a record of this list, or destroys it in place when it lies in
    // the room.
    void DropRecord(SCA_UserInfo* info) const;

    SCA_ULONG m_reportId = SCA_NONE;
    // The room this list read records into, if any.
    const SCA_UserRecordRoom* m_room = nullptr;
};
