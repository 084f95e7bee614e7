/*
 * Keeps fields in a doubly linked chain threaded through their own m_prev and m_next, so linking
 * and unlinking allocate nothing. m_head, m_tail and m_count have to change together with those
 * links. Calls by name search with GetListItem and calls by position with GetListItemByPos, both
 * walking from the head. The Remove calls leave the field to the caller, while the Delete calls
 * and Clear take it out of the chain first and then call Destroy. The Add and Insert calls do not
 * test whether a field is already linked, so it must be out of its old list before it is passed
 * in.
 */
#include "SCA_FieldList.h"

#include <cstring>

SCA_FieldList::SCA_FieldList()
{
    m_status = 1;
}

SCA_FieldList::~SCA_FieldList()
{
    Clear();
}

// Comparing the first characters saves the strcmp call when they differ. Two empty names match.
// Both pointers must be non-null.
bool SCA_FieldList::NameIs(const SCA_Field* field, const char* name)
{
    const char* own = field->GetName();
    return own[0] == name[0] && std::strcmp(own, name) == 0;
}

// Tests that each neighbour points back at the field, or that m_head or m_tail does where a
// neighbour is absent. A field with two null links therefore passes only as the sole entry.
bool SCA_FieldList::IsLinkedHere(const SCA_Field* field) const
{
    bool before = field->m_prev ? field->m_prev->m_next == field : m_head == field;
    bool after = field->m_next ? field->m_next->m_prev == field : m_tail == field;
    return before && after;
}

// The field must be in this list, since m_count drops without a check. Taking B out of A-B-C
// points A at C and C back at A. m_parent is left alone, so the Move calls keep it.
void SCA_FieldList::Unlink(SCA_Field* field)
{
    if (field->m_prev)
        field->m_prev->m_next = field->m_next;
    else
        m_head = field->m_next;
    if (field->m_next)
        field->m_next->m_prev = field->m_prev;
    else
        m_tail = field->m_prev;
    // Cleared last, because the steps above still read both links.
    field->m_next = nullptr;
    field->m_prev = nullptr;
    --m_count;
}

int SCA_FieldList::AddItemToHead(SCA_Field* field)
{
    if (!field)
        return 0;
    field->m_prev = nullptr;
    field->m_next = m_head;
    // In an empty list the new field becomes the tail as well.
    if (m_head)
        m_head->m_prev = field;
    else
        m_tail = field;
    m_head = field;
    ++m_count;
    return 1;
}

int SCA_FieldList::AddItemToTail(SCA_Field* field)
{
    if (!field)
        return 0;
    field->m_next = nullptr;
    field->m_prev = m_tail;
    if (m_tail)
        m_tail->m_next = field;
    else
        m_head = field;
    m_tail = field;
    ++m_count;
    return 1;
}

int SCA_FieldList::InsertItemBefore(SCA_Field* field, SCA_Field* existing)
{
    if (!field || !existing || field == existing)
        return 0;
    // The field takes over the old neighbour before existing->m_prev is overwritten. Putting B
    // before C in A-C first gives B the links A and C, then redirects A and C to B.
    field->m_next = existing;
    field->m_prev = existing->m_prev;
    if (existing->m_prev)
        existing->m_prev->m_next = field;
    else
        m_head = field;
    existing->m_prev = field;
    ++m_count;
    return 1;
}

int SCA_FieldList::InsertItemAfter(SCA_Field* field, SCA_Field* existing)
{
    if (!field || !existing || field == existing)
        return 0;
    field->m_prev = existing;
    field->m_next = existing->m_next;
    if (existing->m_next)
        existing->m_next->m_prev = field;
    else
        m_tail = field;
    existing->m_next = field;
    ++m_count;
    return 1;
}

int SCA_FieldList::GetHeadItem(SCA_Field** field)
{
    if (!field)
        return 0;
    *field = m_head;
    return m_head ? 1 : 0;
}

SCA_Field* SCA_FieldList::GetListItem(const char* name)
{
    if (!name)
        return nullptr;
    for (SCA_Field* f = m_head; f; f = f->m_next)
        if (NameIs(f, name))
            return f;
    return nullptr;
}

// A miss stores null in the output, whereas GetItemByPos leaves the output untouched.
int SCA_FieldList::GetItem(const char* name, SCA_Field** field)
{
    SCA_Field* f = GetListItem(name);
    if (field)
        *field = f;
    return f ? 1 : 0;
}

SCA_Field* SCA_FieldList::GetListItemByPos(SCA_ULONG pos)
{
    // Also covers the empty list. With 3 entries, position 2 takes two steps from the head and
    // position 3 gives null.
    if (pos >= m_count)
        return nullptr;
    SCA_Field* f = m_head;
    for (SCA_ULONG i = 0; f && i < pos; ++i)
        f = f->m_next;
    return f;
}

int SCA_FieldList::GetItemByPos(SCA_ULONG pos, SCA_Field** field)
{
    SCA_Field* f = GetListItemByPos(pos);
    if (!f)
        return 0;
    if (field)
        *field = f;
    return 1;
}

const char* SCA_FieldList::GetNameByPos(SCA_ULONG pos)
{
    SCA_Field* f = GetListItemByPos(pos);
    return f ? f->GetName() : nullptr;
}

int SCA_FieldList::IsItemValid(const char* name)
{
    if (!name || !name[0])
        return 0;
    return GetListItem(name) ? 1 : 0;
}

int SCA_FieldList::RemoveListItem(SCA_Field* field)
{
    if (!field || !IsLinkedHere(field))
        return 0;
    Unlink(field);
    field->m_parent = nullptr;
    return 1;
}

int SCA_FieldList::RemoveItem(const char* name)
{
    SCA_Field* f = GetListItem(name);
    if (!f)
        return 0;
    Unlink(f);
    f->m_parent = nullptr;
    return 1;
}

int SCA_FieldList::DeleteListItem(SCA_Field* field)
{
    if (!RemoveListItem(field))
        return 0;
    // Destroyed only once no neighbour, head or tail pointer refers to it.
    field->Destroy();
    return 1;
}

int SCA_FieldList::DeleteItem(const char* name)
{
    SCA_Field* f = GetListItem(name);
    if (!f)
        return 0;
    Unlink(f);
    f->Destroy();
    return 1;
}

int SCA_FieldList::DeleteHeadItem()
{
    return m_head ? DeleteListItem(m_head) : 0;
}

int SCA_FieldList::DeleteTailItem()
{
    return m_tail ? DeleteListItem(m_tail) : 0;
}

int SCA_FieldList::DeleteItemByPos(SCA_ULONG pos)
{
    SCA_Field* f = GetListItemByPos(pos);
    return f ? DeleteListItem(f) : 0;
}

int SCA_FieldList::MoveItemToHead(const char* name)
{
    SCA_Field* f = GetListItem(name);
    if (!f)
        return 0;
    if (f != m_head) {
        Unlink(f);
        AddItemToHead(f);
    }
    return 1;
}

int SCA_FieldList::MoveItemToTail(const char* name)
{
    SCA_Field* f = GetListItem(name);
    if (!f)
        return 0;
    if (f != m_tail) {
        Unlink(f);
        AddItemToTail(f);
    }
    return 1;
}

int SCA_FieldList::MoveItemUp(const char* name)
{
    SCA_Field* f = GetListItem(name);
    if (!f)
        return 0;
    // Read before Unlink, which clears the link. Moving C up in A-B-C finds B, leaves A-B, then
    // inserts C before B to give A-C-B. A field already at the head stays there and the call still
    // returns 1.
    SCA_Field* before = f->m_prev;
    if (before) {
        Unlink(f);
        InsertItemBefore(f, before);
    }
    return 1;
}

int SCA_FieldList::MoveItemDown(const char* name)
{
    SCA_Field* f = GetListItem(name);
    if (!f)
        return 0;
    SCA_Field* after = f->m_next;
    if (after) {
        Unlink(f);
        InsertItemAfter(f, after);
    }
    return 1;
}

int SCA_FieldList::Clear()
{
    // The list is emptied before the first Destroy, so code run by a destructor finds no
    // half-deleted chain here.
    SCA_Field* f = m_head;
    m_head = nullptr;
    m_tail = nullptr;
    m_count = 0;
    while (f) {
        // Saved first, because the field may not be read after Destroy.
        SCA_Field* next = f->m_next;
        f->m_next = nullptr;
        f->m_prev = nullptr;
        f->Destroy();
        f = next;
    }
    return 1;
}

void SCA_FieldList::TakeAll(SCA_FieldList& other)
{
    if (&other == this || !other.m_head)
        return;
    // Joins the two chains at one point without walking them. With 3 entries here and 2 in the
    // other list, the old tail is linked to the other head and the count becomes 5.
    if (m_tail) {
        m_tail->m_next = other.m_head;
        other.m_head->m_prev = m_tail;
    } else {
        m_head = other.m_head;
    }
    m_tail = other.m_tail;
    m_count += other.m_count;
    other.m_head = nullptr;
    other.m_tail = nullptr;
    other.m_count = 0;
}
