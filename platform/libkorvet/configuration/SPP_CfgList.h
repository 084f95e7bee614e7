// Stored form of the record lists (SCA_List of record pointers): one child
// object per record, named by the item id in decimal, in list order, and the
// list's next id in "NextId" so that ids handed out later never repeat one
// that a client or a job still refers to.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_List.h"
#include "SPP_CfgFields.h"
#include "SPP_LineText.h"

#include <cstdio>
#include <new>
#include <unordered_map>
#include <vector>

// Reads a child object's name as an item id; 0 when it is not a decimal id.
inline int spp_parse_item_id(const char* name, SCA_ULONG* id)
{
    const char* end = nullptr;
    return spp_parse_ulong(name, &end, id) && !*end ? 1 : 0;
}

// One child of obj per record, named by its item id, in list order.
// write(record, child) -> int.
template <class R, class WriteFn>
int spp_write_list_items(const SCA_List<R*>& list, SCA_ConfigObj* obj, WriteFn write)
{
    for (auto& item : list) {
        char name[16];
        std::snprintf(name, sizeof(name), SCA_FMT_UL, item.id);
        SCA_ConfigObj* child = obj->AddConfigObj(name);
        if (!child || !item.element || !write(item.element, child))
            return 0;
    }
    return 1;
}

// write(record, child) -> int.
template <class R, class WriteFn>
int spp_write_list(const SCA_List<R*>& list, SCA_ConfigObj* obj, WriteFn write)
{
    if (!obj)
        return 0;
    // Never below an id in use, whether or not the list handed it out.
    SCA_ULONG nextId = list.GetNextItemId();
    for (auto& item : list)
        if (item.id != SCA_NONE && item.id >= nextId)
            nextId = item.id + 1;
    if (!obj->AddField("NextId", nextId))
        return 0;
    return spp_write_list_items(list, obj, write);
}

// Replaces the records of list by those of obj. A record whose id the list
// already holds is read into the existing record, so that what obj leaves
// out (a secret sent as the placeholder, a field an older writer did not
// know) keeps its value; records obj does not name are deleted.
// make() -> new R*; read(record, child) -> int; nameOf(record) -> the item
// name. A child that cannot be read ends the walk with 0; the records read
// before it stay in the list.
template <class R, class MakeFn, class ReadFn, class NameFn>
int spp_read_list(SCA_List<R*>& list, SCA_ConfigObj* obj, MakeFn make, ReadFn read, NameFn nameOf)
{
    if (!obj)
        return 0;
    std::unordered_map<SCA_ULONG, R*> old;
    std::vector<R*> spare;
    for (auto& item : list)
        if (item.element && !old.emplace(item.id, item.element).second)
            spare.push_back(item.element);
    list.Clear();
    auto dropOld = [&] {
        for (auto& kv : old)
            kv.second->Destroy();
        for (R* r : spare)
            r->Destroy();
    };

    SCA_ULONG nextId = list.GetNextItemId();
    SCA_ULONG stored = 0;
    if (obj->GetField("NextId", &stored) && stored > nextId)
        nextId = stored;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        SCA_ULONG id = 0;
        if (!spp_parse_item_id(f->GetName(), &id)) {
            dropOld();
            return 0;
        }
        R* rec = nullptr;
        auto found = old.find(id);
        if (found != old.end()) {
            rec = found->second;
            old.erase(found);
        } else {
            rec = make();
        }
        if (!rec) {
            dropOld();
            return 0;
        }
        if (!read(rec, static_cast<SCA_ConfigObj*>(f)) || !list.AddItemToTail(rec, nameOf(rec), id)) {
            rec->Destroy();
            dropOld();
            return 0;
        }
        if (id != SCA_NONE && id >= nextId)
            nextId = id + 1;
    }
    dropOld();
    list.SetNextItemId(nextId);
    return 1;
}

// The sealed values of a list's records (spp_find_sealed), found in the
// children spp_read_list reads: each child object in order, up to the first
// one not named by an item id. A record R is made to walk its fields; its
// values are never set. False when found ended the walk.
template <class R>
bool spp_find_sealed_in_list(SCA_ConfigObj* obj, const SPP_SealedFound& found)
{
    if (!obj)
        return true;
    R record;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        SCA_ULONG id = 0;
        if (!spp_parse_item_id(f->GetName(), &id))
            return true;
        if (!spp_find_sealed(&record, static_cast<SCA_ConfigObj*>(f), found))
            return false;
    }
    return true;
}

// Deletes every record of the list, then its items; the next id goes back
// to the first id.
template <class R>
void spp_clear_list(SCA_List<R*>& list)
{
    for (auto& item : list)
        if (item.element)
            item.element->Destroy();
    list.Clear();
}

// A list of owned records kept whole in a child object of the record that
// holds it (the report records): the child childName has one grandchild per
// item, named by the item id, holding the record's fields; the list's next
// id is not stored. Reading appends new records under the stored ids and
// moves the list's next id above them; a missing child or one that is not a
// record is refused.
template <class R>
int spp_write_record_list(SCA_ConfigObj* parent, const char* childName, const SCA_List<R*>& list)
{
    SCA_ConfigObj* child = parent ? parent->AddConfigObj(childName) : nullptr;
    if (!child)
        return 0;
    return spp_write_list_items(list, child, [](R* record, SCA_ConfigObj* item) { return record->Serialize(item); });
}

template <class R>
int spp_read_record_list(SCA_ConfigObj* parent, const char* childName, SCA_List<R*>* list)
{
    SCA_ConfigObj* child = nullptr;
    if (!parent || !parent->GetField(childName, &child) || !child)
        return 0;
    for (SCA_Field* f = child->GetHead(); f; f = f->GetNext()) {
        SCA_ULONG id = 0;
        if (!f->IsConfigObj() || !spp_parse_item_id(f->GetName(), &id))
            return 0;
        R* record = new (std::nothrow) R;
        if (!record || !record->Deserialize(static_cast<SCA_ConfigObj*>(f)) || !list->AddItemToTail(record, id)) {
            delete record;
            return 0;
        }
        if (id != SCA_NONE && id >= list->GetNextItemId())
            list->SetNextItemId(id + 1);
    }
    return 1;
}

// A list of numbers (SCA_List<SCA_ULONG>) with its ids and names: one child
// "Item" per entry holding "Id", "Value" and, when the entry has one,
// "Name".
inline int spp_write_value_list(SCA_List<SCA_ULONG>& list, SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    for (auto& item : list) {
        SCA_ConfigObj* c = obj->AddConfigObj("Item");
        if (!c || !c->AddField("Id", item.id) || !c->AddField("Value", item.element))
            return 0;
        if (item.name && !c->AddField("Name", item.name))
            return 0;
    }
    return obj->AddField("NextId", list.GetNextItemId());
}

// Replaces the list's entries by those of obj.
inline int spp_read_value_list(SCA_List<SCA_ULONG>& list, SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    list.Clear();
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        auto* c = static_cast<SCA_ConfigObj*>(f);
        SCA_ULONG id = SCA_NONE;
        SCA_ULONG value = 0;
        if (!c->GetField("Id", &id) || !c->GetField("Value", &value))
            return 0;
        if (!list.AddItemToTail(value, c->GetFieldText("Name"), id))
            return 0;
    }
    SCA_ULONG next = 0;
    if (obj->GetField("NextId", &next))
        list.SetNextItemId(next);
    return 1;
}
