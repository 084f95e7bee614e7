/*
 * Keeps per-owner statistics in a list and converts it to and from two stored forms: a tree of
 * config objects and lines of text. Records enter through AddUser, which finds or creates by name,
 * or through ListUserInfo, which keeps an id the record already has. A record may live on the heap
 * or inside an SCA_UserRecordRoom, so records held by the list are disposed of through DropRecord,
 * which tells the two apart. Both Deserialize methods start by emptying the list and empty it
 * again when a record cannot be read.
 */
#include "SCA_UserList.h"

#include "SCA_ConfigObj.h"
#include "SCA_Report.h"
#include "SCA_StringStor.h"
#include "SPP_LineText.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>

int SCA_UserList::AddUser(const char* name, SCA_UserInfo** out)
{
    if (!name)
        return 0;
    SCA_UserInfo* info = nullptr;
    // A name already listed is no error: the caller gets the existing record, so repeated calls
    // gather one owner's figures in one place.
    if (!GetItem(name, &info)) {
        std::unique_ptr<SCA_UserInfo> created(new (std::nothrow) SCA_UserInfo(name));
        SCA_ULONG id = SCA_NONE;
        if (!created || !AddItemToTail(created.get(), name, &id)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_UserList::AddUser: cannot add user - %s", name);
            return 0;
        }
        info = created.release();
        info->SetUserId(id);
    }
    if (out)
        *out = info;
    return 1;
}

bool SCA_UserRecordRoom::Holds(const SCA_UserInfo* record) const
{
    // The addresses are compared as integers because ordering pointers to unrelated objects has no
    // defined result in C++. The range is half open: the address just past the last record is
    // outside.
    const auto at = reinterpret_cast<std::uintptr_t>(record);
    const auto first = reinterpret_cast<std::uintptr_t>(m_first);
    return m_first && at >= first && at < first + m_count * sizeof(SCA_UserInfo);
}

int SCA_UserList::AddUserInfo(std::unique_ptr<SCA_UserInfo> info)
{
    if (!info || !ListUserInfo(info.get()))
        return 0;
    // The list holds the pointer from here on. On the failure path above, the smart pointer still
    // owns the record and deletes it.
    info.release();
    return 1;
}

// Does not take ownership when it fails; the caller must then dispose of the record.
int SCA_UserList::ListUserInfo(SCA_UserInfo* info)
{
    SCA_ULONG id = info->GetUserId();
    if (id == SCA_NONE) {
        if (!AddItemToTail(info, info->GetUserName(), &id))
            return 0;
        info->SetUserId(id);
    } else {
        if (!AddItemToTail(info, info->GetUserName(), id))
            return 0;
        // Keeps the next id above every id added this way, so a later automatic id cannot collide.
        // With id 7 and a next id of 3 it becomes 8; adding id 2 afterwards leaves it at 8.
        if (id >= GetNextItemId())
            SetNextItemId(id + 1);
    }
    return 1;
}

void SCA_UserList::DropRecord(SCA_UserInfo* info) const
{
    // A record in the room is only destroyed in place, since its memory is part of the room's
    // block; delete is valid only for one allocated on its own.
    if (m_room && m_room->Holds(info))
        info->~SCA_UserInfo();
    else
        delete info;
}

const char* SCA_UserList::GetUserName(SCA_ULONG id) const
{
    SCA_UserInfo* info = nullptr;
    return GetItem(id, &info) ? info->GetUserName() : nullptr;
}

int SCA_UserList::ClearAll()
{
    for (Item& item : *this) {
        DropRecord(item.element);
        item.element = nullptr;
    }
    Clear();
    return 1;
}

int SCA_UserList::SetContent(const SCA_UserList* other)
{
    // This test must come before ClearAll, which would otherwise empty the very list to be copied.
    if (other == this)
        return 1;
    ClearAll();
    if (!other)
        return 0;
    m_reportId = other->m_reportId;
    for (Item& item : *other) {
        // Copies are allocated one by one even if the source's records sit in a room, so the new
        // list does not depend on that room's lifetime.
        std::unique_ptr<SCA_UserInfo> copy(new (std::nothrow) SCA_UserInfo(*item.element));
        if (!copy || !AddItemToTail(copy.get(), item.name, item.id)) {
            ClearAll();
            return 0;
        }
        copy.release();
    }
    // Carried over separately because the next id can be higher than the last listed id plus one.
    SetNextItemId(other->GetNextItemId());
    return 1;
}

SCA_UserList* SCA_UserList::Clone() const
{
    std::unique_ptr<SCA_UserList> copy(new (std::nothrow) SCA_UserList);
    if (!copy || !copy->SetContent(this)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_UserList::Clone: cannot copy user list");
        return nullptr;
    }
    return copy.release();
}

int SCA_UserList::Serialize(SCA_ConfigObj* obj) const
{
    if (!obj || !obj->AddField("ReportId", m_reportId))
        return 0;
    char idText[16];
    for (Item& item : *this) {
        std::snprintf(idText, sizeof idText, SCA_FMT_UL, item.id);
        SCA_ConfigObj* child = obj->AddConfigObj(idText);
        if (!child || !item.element->Serialize(child)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_UserList::Serialize: cannot store user - %s", idText);
            return 0;
        }
    }
    return 1;
}

int SCA_UserList::Deserialize(SCA_ConfigObj* obj, SCA_UserRecordRoom* room)
{
    // Clearing comes before m_room is replaced: the old records must be checked against the room
    // they came from. The new room has to outlive the records taken from it.
    ClearAll();
    if (!obj)
        return 0;
    if (room)
        m_room = room;
    obj->GetField("ReportId", &m_reportId);
    for (SCA_Field* field = obj->GetHead(); field; field = field->GetNext()) {
        if (!field->IsConfigObj())
            continue;
        // Without a room, or when the room gives no record, the heap is used, so one list can hold
        // both kinds.
        SCA_UserInfo* info = room ? room->Take() : nullptr;
        if (!info)
            info = new (std::nothrow) SCA_UserInfo;
        // Listing is the last step, so on any failure the record is not yet in the list. ClearAll
        // would miss it, and it is dropped separately below.
        const int ok = info && info->Deserialize(static_cast<SCA_ConfigObj*>(field)) && ListUserInfo(info);
        if (!ok) {
            if (info)
                DropRecord(info);
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_UserList::Deserialize: cannot read user - %s",
                       field->GetName() ? field->GetName() : "");
            ClearAll();
            return 0;
        }
    }
    return 1;
}

int SCA_UserList::Serialize(SCA_StringStor* stor) const
{
    // The first line holds the user count and the report id; one line per user follows. A user
    // with id 3, 12 files and 4096 bytes gives "3 12 4096 " and then the escaped name.
    if (!stor || !stor->WriteString(SCA_FMT_UL " " SCA_FMT_UL, Count(), m_reportId))
        return 0;
    for (Item& item : *this) {
        const SCA_UserInfo* u = item.element;
        std::string name = spp_escape_line_text(u->GetUserName());
        if (!stor->WriteString(SCA_FMT_UL " " SCA_FMT_UL " " SCA_FMT_U64 " %s", item.id, u->GetTotalFiles(),
                               u->GetTotalSpace(), name.c_str()))
            return 0;
    }
    return 1;
}

int SCA_UserList::Deserialize(SCA_StringStor* stor)
{
    ClearAll();
    if (!stor)
        return 0;
    const char* text = stor->GetNextString();
    const char* end = nullptr;
    SCA_ULONG count = 0;
    // The order of the tests matters: end is looked at only after a number was parsed. "2 5" gives
    // two users and report id 5, while anything after the second number makes the line invalid.
    if (!spp_parse_ulong(text, &end, &count) || *end != ' ' || !spp_parse_ulong(end + 1, &end, &m_reportId) || *end) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_UserList::Deserialize: invalid user count");
        return 0;
    }
    std::string name;
    for (SCA_ULONG i = 0; i < count; ++i) {
        text = stor->GetNextString();
        SCA_ULONG id = 0, files = 0;
        SCA_UINT64 space = 0;
        // The name comes last and takes the rest of the line after the third separator, so spaces
        // in it do not disturb the numbers.
        bool ok = spp_parse_ulong(text, &end, &id) && *end == ' ' && spp_parse_ulong(end + 1, &end, &files) &&
                  *end == ' ' && spp_parse_number(end + 1, &end, &space) && *end == ' ' &&
                  spp_unescape_line_text(end + 1, &name);
        std::unique_ptr<SCA_UserInfo> info(ok ? new (std::nothrow) SCA_UserInfo(name.c_str()) : nullptr);
        if (info) {
            info->SetUserId(id);
            info->SetTotalFiles(files);
            info->SetTotalSpace(space);
        }
        if (!info || !AddUserInfo(std::move(info))) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_UserList::Deserialize: invalid user line " SCA_FMT_UL, i);
            ClearAll();
            return 0;
        }
    }
    return 1;
}
