/*
 * Maps directory paths to numeric ids and back, and copies or stores the whole table. Each path
 * becomes one item owned by the name table; the id table, both lookup indexes and the order list
 * merely point at that item. New paths enter through GetPathId, which picks the id, while copying
 * and reading back go through AddPath, which is given it. Since everything shares the items, the
 * structures must be filled and emptied together.
 */
#include "SPP_PathHash.h"

#include "SCA_ConfigObj.h"
#include "SCA_Report.h"
#include "SCA_StringStor.h"
#include "SPP_LineText.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

SPP_PathHash::SPP_PathHash() : m_names(new SCA_NameHashTable<SCA_ULONG>), m_ids(new SCA_IdHashTable<PathItem*>)
{
    m_status = 1;
}

// Members are destroyed in reverse order of declaration, so the indexes and the order list go
// before the name table whose items they point at.
SPP_PathHash::~SPP_PathHash() = default;

// Fills the name table alone; the caller must still enter the item in the id table, the indexes
// and the order list.
SPP_PathHash::PathItem* SPP_PathHash::AddNamed(const char* path, SCA_ULONG id)
{
    if (!m_names->AddItem(id, path))
        return nullptr;
    // The item just appended is the tail of the path's bucket.
    return m_names->GetBucket(SCA_NameHashTable<SCA_ULONG>::GetBucketIndex(path))->GetTail();
}

SCA_ULONG SPP_PathHash::GetPathId(const char* path)
{
    if (!path)
        return SCA_NONE;
    auto found = m_byName.find(std::string_view(path));
    if (found != m_byName.end())
        return found->second->element;

    SCA_ULONG id = m_nextId;
    PathItem* item = AddNamed(path, id);
    if (!item) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_PathHash::GetPathId: cannot add path to the hash");
        return SCA_NONE;
    }
    m_ids->AddItem(item, id);
    // The key views the item's own copy of the name, not the caller's text, which may be gone
    // after the call.
    m_byName.emplace(std::string_view(item->name), item);
    m_byId.emplace(id, item);
    m_order.push_back(item);
    // Advanced only once the path is stored, so a failed add uses up no id. On an empty table "/a"
    // gets 0, "/b" gets 1, and "/a" again returns 0.
    ++m_nextId;
    return id;
}

int SPP_PathHash::AddPath(SCA_ULONG id, const char* path)
{
    PathItem* item = path ? AddNamed(path, id) : nullptr;
    if (!item) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_PathHash::AddPath: cannot add path to the hash");
        return 0;
    }
    if (!m_ids->AddItem(item, id)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_PathHash::AddPath: cannot add path ID to the hash");
        return 0;
    }
    // emplace keeps an existing entry: the first equal path or id stays the
    // one found, as a walk of its bucket would find it.
    m_byName.emplace(std::string_view(item->name), item);
    m_byId.emplace(id, item);
    m_order.push_back(item);
    // Keeps later GetPathId calls clear of the ids read back: after ids 5 and 2 the next one is 6,
    // whatever their order.
    if (id >= m_nextId)
        m_nextId = id + 1;
    return 1;
}

const char* SPP_PathHash::GetPath(SCA_ULONG id) const
{
    auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second->name;
}

// Sums the buckets, so equal paths stored twice through AddPath count twice.
SCA_ULONG SPP_PathHash::GetPathCount() const
{
    SCA_ULONG count = 0;
    for (SCA_ULONG i = 0; i < SCA_NameHashTable<SCA_ULONG>::BUCKETS; ++i)
        if (SCA_List<SCA_ULONG>* bucket = m_names->GetBucket(i))
            count += bucket->Count();
    return count;
}

int SPP_PathHash::ClearAll()
{
    // The indexes go first because their keys and pointers refer to items that die with the name
    // table.
    m_byName.clear();
    m_byId.clear();
    m_order.clear();
    m_ids.reset(new SCA_IdHashTable<PathItem*>);
    m_names.reset(new SCA_NameHashTable<SCA_ULONG>);
    m_nextId = 0;
    return 1;
}

int SPP_PathHash::SetContent(const SPP_PathHash* other)
{
    // Must come before ClearAll, which would otherwise empty the source as well.
    if (other == this)
        return 1;
    ClearAll();
    if (!other)
        return 0;
    for (PathItem* item : other->m_order)
        if (!AddPath(item->element, item->name))
            return 0;
    if (other->m_nextId > m_nextId)
        m_nextId = other->m_nextId;
    return 1;
}

int SPP_PathHash::BuildFullName(SCA_ULONG id, const char* name, char* buffer, SCA_ULONG size) const
{
    // An unknown id gives a null directory, which the join answers with 0 and an empty buffer.
    return JoinFullName(GetPath(id), name, buffer, size);
}

int SPP_PathHash::JoinFullName(const char* dir, const char* name, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    // Emptied before the inputs are measured, so buffer must not overlap dir or name.
    buffer[0] = 0;
    if (!dir || !name)
        return 0;
    std::size_t dirLen = std::strlen(dir);
    std::size_t nameLen = std::strlen(name);
    // A directory that already ends in '/' (the root) takes no second one.
    bool sep = dirLen == 0 || dir[dirLen - 1] != '/';
    std::size_t total = dirLen + (sep ? 1 : 0) + nameLen;
    // The extra byte is the terminator: "/usr" and "a" make 6 characters and need a size of 7,
    // while "/" and "a" need only 3.
    if (total + 1 > size)
        return 0;
    std::memcpy(buffer, dir, dirLen);
    if (sep)
        buffer[dirLen] = '/';
    std::memcpy(buffer + dirLen + (sep ? 1 : 0), name, nameLen + 1);
    return 1;
}

int SPP_PathHash::Serialize(SCA_ConfigObj* obj) const
{
    if (!obj)
        return 0;
    char idText[16];
    for (PathItem* item : m_order) {
        std::snprintf(idText, sizeof idText, SCA_FMT_UL, item->element);
        if (!obj->AddField(idText, static_cast<const char*>(item->name))) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SPP_PathHash::Serialize: cannot add path field - %s", idText);
            return 0;
        }
    }
    return 1;
}

// All or nothing: any bad field leaves the table empty. The whole field name must be a number, so
// "12" is accepted and "12a" refused, as is a nested object.
int SPP_PathHash::Deserialize(SCA_ConfigObj* obj)
{
    ClearAll();
    if (!obj)
        return 0;
    for (SCA_Field* field = obj->GetHead(); field; field = field->GetNext()) {
        SCA_ULONG id = 0;
        const char* end = nullptr;
        const char* name = field->GetName();
        if (field->IsConfigObj() || !spp_parse_ulong(name, &end, &id) || *end) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SPP_PathHash::Deserialize: invalid path field - %s", name ? name : "");
            ClearAll();
            return 0;
        }
        const char* value = field->GetValue();
        if (!AddPath(id, value ? value : "")) {
            ClearAll();
            return 0;
        }
    }
    return 1;
}

int SPP_PathHash::Serialize(SCA_StringStor* stor) const
{
    if (!stor)
        return 0;
    // The count goes first because the reader relies on it to know how many path lines to take.
    if (!stor->WriteString(SCA_FMT_UL, static_cast<SCA_ULONG>(m_order.size())))
        return 0;
    for (PathItem* item : m_order) {
        std::string line = spp_escape_line_text(item->name);
        if (!stor->WriteString(SCA_FMT_UL " %s", item->element, line.c_str()))
            return 0;
    }
    return 1;
}

int SPP_PathHash::Deserialize(SCA_StringStor* stor)
{
    ClearAll();
    if (!stor)
        return 0;
    const char* text = stor->GetNextString();
    SCA_ULONG count = 0;
    const char* end = nullptr;
    if (!spp_parse_ulong(text, &end, &count) || *end) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_PathHash::Deserialize: invalid path count");
        return 0;
    }
    std::string path;
    for (SCA_ULONG i = 0; i < count; ++i) {
        text = stor->GetNextString();
        SCA_ULONG id = 0;
        // Parsing stops at the first space and the rest of the line is the path, so "3 /my dir"
        // gives id 3 and "/my dir", inner spaces included.
        if (!spp_parse_ulong(text, &end, &id) || *end != ' ' || !spp_unescape_line_text(end + 1, &path)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SPP_PathHash::Deserialize: invalid path line " SCA_FMT_UL, i);
            ClearAll();
            return 0;
        }
        // The string is reused for the next line, which works because the table keeps its own copy
        // of each name.
        if (!AddPath(id, path.c_str())) {
            ClearAll();
            return 0;
        }
    }
    return 1;
}
