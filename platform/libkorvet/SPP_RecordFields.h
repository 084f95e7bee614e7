// One list of stored fields per record, walked in both directions.
//
// A record names its stored fields once, in a template member
// BindFields(binder); Serialize walks it with SPP_FieldWriter and Deserialize
// with SPP_FieldReader, so the two forms cannot drift apart. A field missing
// from the object keeps the record's current value, so older objects load.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_List.h"
#include "SCA_RecordText.h"
#include "SPP_LineText.h"

#include <cstddef>
#include <cstdio>
#include <new>

class SPP_FieldWriter {
public:
    explicit SPP_FieldWriter(SCA_ConfigObj* obj) : m_obj(obj), m_ok(obj != nullptr) {}

    void U32(const char* name, SCA_ULONG& v) { Put(name, v); }
    void U16(const char* name, SCA_USHORT& v) { Put(name, v); }
    void U64(const char* name, SCA_UINT64& v) { Put(name, v); }
    void Dbl(const char* name, double& v) { Put(name, v); }
    void Int(const char* name, int& v) { Put(name, static_cast<SCA_LONG>(v)); }
    template <std::size_t N>
    void Text(const char* name, char (&buf)[N]) { Put(name, static_cast<const char*>(buf)); }
    bool Ok() const { return m_ok; }

private:
    template <class V>
    void Put(const char* name, V v)
    {
        if (m_ok && !m_obj->AddField(name, v))
            m_ok = false;
    }

    SCA_ConfigObj* m_obj;
    bool m_ok;
};

class SPP_FieldReader {
public:
    explicit SPP_FieldReader(SCA_ConfigObj* obj) : m_obj(obj) {}

    void U32(const char* name, SCA_ULONG& v) { m_obj->GetField(name, &v); }
    void U16(const char* name, SCA_USHORT& v) { m_obj->GetField(name, &v); }
    void U64(const char* name, SCA_UINT64& v) { m_obj->GetField(name, &v); }
    void Dbl(const char* name, double& v) { m_obj->GetField(name, &v); }
    void Int(const char* name, int& v)
    {
        SCA_LONG l = v;
        if (m_obj->GetField(name, &l))
            v = l;
    }
    template <std::size_t N>
    void Text(const char* name, char (&buf)[N])
    {
        if (const char* t = m_obj->GetFieldText(name))
            sca_set_record_text(buf, t);
    }
    bool Ok() const { return m_obj != nullptr; }

private:
    SCA_ConfigObj* m_obj;
};

// Serialize and Deserialize of a record with BindFields: 1 or 0.
template <class R>
int spp_write_fields(R* record, SCA_ConfigObj* obj)
{
    SPP_FieldWriter w(obj);
    if (w.Ok())
        record->BindFields(w);
    return w.Ok() ? 1 : 0;
}

template <class R>
int spp_read_fields(R* record, SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SPP_FieldReader r(obj);
    record->BindFields(r);
    return 1;
}

// A list of owned records as a child object: one grandchild per item, named
// by the item id, holding the record's fields. Reading appends new records
// under the stored ids and moves the list's next id above them.
template <class R>
int spp_write_record_list(SCA_ConfigObj* parent, const char* childName, const SCA_List<R*>& list)
{
    SCA_ConfigObj* child = parent ? parent->AddConfigObj(childName) : nullptr;
    if (!child)
        return 0;
    char idText[16];
    for (SCA_ListItem<R*>* it = list.GetHead(); it; it = it->next) {
        std::snprintf(idText, sizeof idText, SCA_FMT_UL, it->id);
        SCA_ConfigObj* item = child->AddConfigObj(idText);
        if (!item || !it->element->Serialize(item))
            return 0;
    }
    return 1;
}

template <class R>
int spp_read_record_list(SCA_ConfigObj* parent, const char* childName, SCA_List<R*>* list)
{
    SCA_ConfigObj* child = nullptr;
    if (!parent || !parent->GetField(childName, &child) || !child)
        return 0;
    for (SCA_Field* f = child->GetHead(); f; f = f->GetNext()) {
        SCA_ULONG id = 0;
        const char* end = nullptr;
        if (!f->IsConfigObj() || !spp_parse_ulong(f->GetName(), &end, &id) || *end)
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

// Deletes the records of a list of owned records, then its items.
template <class R>
void spp_clear_record_list(SCA_List<R*>* list)
{
    for (SCA_ListItem<R*>* it = list->GetHead(); it; it = it->next) {
        delete it->element;
        it->element = nullptr;
    }
    list->Clear();
}
