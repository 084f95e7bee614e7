// The general container: a doubly linked list of items, each holding one
// element, a 32-bit id and an optional name.
//
// Callers walk a list through the items' public fields, with a range loop
//     for (SCA_ListItem<T>& item : list)
//         use(item.element, item.id, item.name);
// or by hand, which a walk that removes the item it stands on needs:
//     for (SCA_ListItem<T>* it = list.GetHead(); it; it = it->next)
// (or backwards from GetTail() through prev).
//
// Rules every user relies on:
// - The list owns its items and each item owns its copy of the name; nothing
//   here ever deletes or frees an element.
// - Lookups walk from the head and the first match wins. Names compare byte
//   for byte (case-sensitive); items without a name never match a name, and a
//   null name given to a lookup matches nothing.
// - An add without an id gives id SCA_NONE; the SCA_ULONG* overloads take the
//   list's next id, return it and advance it; the SCA_ULONG overloads store
//   exactly that id and leave the next id alone.
// - Positions are zero-based; for the adds, a position equal to the count
//   means after the last item.
// - Results are 1 (done) or 0 (not done); nothing is reported.
//
// Pass ids as SCA_ULONG values: a bare literal 0 converts equally well to an
// id and to a name or out pointer, and the compiler refuses such a call.
#pragma once

#include "SCA_Object.h"
#include "SCA_Text.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

// One record per item, built by SortItems for the comparison function, which
// receives pointers to two of them.
struct tagSCA_LIST_SORT_ITEM {
    void* item; // the SCA_ListItem<T>*
    const char* name; // the item's name, null for an item without a name
};

// Comparison behind SortItemsByName: names in byte order (bytes taken as
// unsigned, as strcmp does, so UTF-8 sorts by code point); items without a
// name come before every named item, and compare equal among themselves.
int sca_compare_items(const void* a, const void* b);

// Heap copy (malloc) of a zero-terminated name; null when memory is short.
inline char* sca_dup_item_name(const char* name)
{
    std::size_t len = std::strlen(name) + 1;
    char* copy = static_cast<char*>(std::malloc(len));
    if (copy)
        std::memcpy(copy, name, len);
    return copy;
}

// Forward walk, for range loops, over items linked by their public `next`
// field and ended by a null one (the items of SCA_List, and those of other
// singly linked lists built the same way). The body may change what an item
// holds but must not remove the item it stands on: the step to the next item
// reads that item after the body.
template <class Item>
class SCA_LinkIterator {
public:
    explicit SCA_LinkIterator(Item* item) : m_item(item) {}
    Item& operator*() const { return *m_item; }
    Item* operator->() const { return m_item; }
    SCA_LinkIterator& operator++()
    {
        m_item = m_item->next;
        return *this;
    }
    bool operator==(const SCA_LinkIterator& other) const { return m_item == other.m_item; }
    bool operator!=(const SCA_LinkIterator& other) const { return m_item != other.m_item; }

private:
    Item* m_item;
};

template <class T>
class SCA_ListItem : public SCA_Object {
public:
    // A null name gives an item without a name. When the name cannot be
    // copied the element is not stored and the status word stays 0.
    SCA_ListItem(T elem, const char* itemName)
    {
        if (itemName) {
            name = sca_dup_item_name(itemName);
            if (!name)
                return;
        }
        element = elem;
        m_status = 1;
    }

    ~SCA_ListItem() override { std::free(name); }

    // Replaces the name; a null or empty name is refused and the old name
    // stays. When the copy cannot be made the item is left without a name.
    int SetName(const char* newName)
    {
        if (!newName || !*newName)
            return 0;
        // Copy before freeing: the new name may be the item's own.
        char* copy = sca_dup_item_name(newName);
        std::free(name);
        name = copy;
        return copy ? 1 : 0;
    }

    SCA_ListItem* next = nullptr;
    SCA_ListItem* prev = nullptr;
    SCA_ULONG id = SCA_NONE;
    T element{};
    char* name = nullptr;

private:
    SCA_ListItem(const SCA_ListItem&) = delete;
    SCA_ListItem& operator=(const SCA_ListItem&) = delete;
};

template <class T>
class SCA_List : public SCA_Object {
public:
    typedef SCA_ListItem<T> Item;
    typedef int (*CompareFunc)(const void*, const void*);

    explicit SCA_List(SCA_ULONG firstId = 0) : m_nextId(firstId), m_firstId(firstId) { m_status = 1; }
    ~SCA_List() override { Clear(); }

    SCA_ULONG Count() const { return m_count; }
    SCA_ULONG GetNextItemId() const { return m_nextId; }
    void SetNextItemId(SCA_ULONG id) { m_nextId = id; }

    // Id of the item after / before the first item with this id; SCA_NONE
    // when there is none or that item is the tail / head.
    SCA_ULONG GetNextItemId(SCA_ULONG id) const
    {
        Item* it = FindById(id);
        return (it && it->next) ? it->next->id : SCA_NONE;
    }
    SCA_ULONG GetPrevItemId(SCA_ULONG id) const
    {
        Item* it = FindById(id);
        return (it && it->prev) ? it->prev->id : SCA_NONE;
    }
    SCA_ULONG GetItemPos(SCA_ULONG id) const
    {
        SCA_ULONG pos = 0;
        for (Item* it = m_head; it; it = it->next, ++pos)
            if (it->id == id)
                return pos;
        return SCA_NONE;
    }

    Item* GetHead() const { return m_head; }
    Item* GetTail() const { return m_tail; }

    // Forward walk over the items for range loops (see SCA_LinkIterator).
    typedef SCA_LinkIterator<Item> Iterator;
    Iterator begin() const { return Iterator(m_head); }
    Iterator end() const { return Iterator(nullptr); }

    int GetHeadItem(T* out) const { return Hand(m_head, out); }
    int GetTailItem(T* out) const { return Hand(m_tail, out); }
    int GetItem(SCA_ULONG id, T* out) const { return Hand(FindById(id), out); }
    int GetItem(const char* name, T* out) const { return Hand(FindByName(name), out); }
    int GetItemByPos(SCA_ULONG pos, T* out) const { return Hand(FindByPos(pos), out); }

    Item* GetListItem(SCA_ULONG id) const { return FindById(id); }
    Item* GetListItem(const char* name) const { return FindByName(name); }
    Item* GetListItemByPos(SCA_ULONG pos) const { return FindByPos(pos); }
    int GetListItemByPos(SCA_ULONG pos, Item** out) const
    {
        Item* it = FindByPos(pos);
        if (!it)
            return 0;
        *out = it;
        return 1;
    }

    // Empties the buffer, then copies the name of the first item with the id
    // (cut at a character boundary when it does not fit). 1 also for an item
    // without a name; 0 when no item has the id.
    int GetItemName(SCA_ULONG id, char* buffer, SCA_ULONG size) const
    {
        if (buffer && size)
            buffer[0] = 0;
        Item* it = FindById(id);
        if (!it)
            return 0;
        if (it->name && buffer)
            SCA_StrnCpy(buffer, it->name, size);
        return 1;
    }
    const char* GetItemNameById(SCA_ULONG id) const { return NameOf(FindById(id)); }
    const char* GetItemNameByPos(SCA_ULONG pos) const { return NameOf(FindByPos(pos)); }

    // 1 when an item has exactly this name; a null or empty name gives 0.
    int IsItemValid(const char* name) const
    {
        if (!name || !*name)
            return 0;
        return FindByName(name) ? 1 : 0;
    }

    int AddItemToHead(T elem) { return AddAtHead(elem, nullptr, SCA_NONE, nullptr); }
    int AddItemToHead(T elem, const char* name) { return AddAtHead(elem, name, SCA_NONE, nullptr); }
    int AddItemToHead(T elem, SCA_ULONG* outId) { return AddAtHead(elem, nullptr, m_nextId, outId); }
    int AddItemToHead(T elem, SCA_ULONG id) { return AddAtHead(elem, nullptr, id, nullptr); }

    int AddItemToTail(T elem) { return AddAtTail(elem, nullptr, SCA_NONE, nullptr, nullptr); }
    int AddItemToTail(T elem, const char* name) { return AddAtTail(elem, name, SCA_NONE, nullptr, nullptr); }
    int AddItemToTail(T elem, SCA_ULONG* outId) { return AddAtTail(elem, nullptr, m_nextId, outId, nullptr); }
    int AddItemToTail(T elem, SCA_ULONG id) { return AddAtTail(elem, nullptr, id, nullptr, nullptr); }
    int AddItemToTail(T elem, const char* name, SCA_ULONG id) { return AddAtTail(elem, name, id, nullptr, nullptr); }
    int AddItemToTail(T elem, const char* name, SCA_ULONG* outId)
    {
        return AddAtTail(elem, name, m_nextId, outId, nullptr);
    }
    // Also hands out the new item when outItem is not null.
    int AddItemToTail(T elem, const char* name, Item** outItem)
    {
        return AddAtTail(elem, name, SCA_NONE, nullptr, outItem);
    }
    // A plain nullptr as third argument means "no item wanted".
    int AddItemToTail(T elem, const char* name, std::nullptr_t)
    {
        return AddAtTail(elem, name, SCA_NONE, nullptr, nullptr);
    }

    int AddItemByPos(T elem, SCA_ULONG pos) { return AddAtPos(elem, pos, nullptr, SCA_NONE, nullptr); }
    int AddItemByPos(T elem, SCA_ULONG pos, const char* name) { return AddAtPos(elem, pos, name, SCA_NONE, nullptr); }
    int AddItemByPos(T elem, SCA_ULONG pos, SCA_ULONG* outId) { return AddAtPos(elem, pos, nullptr, m_nextId, outId); }
    int AddItemByPos(T elem, SCA_ULONG pos, SCA_ULONG id) { return AddAtPos(elem, pos, nullptr, id, nullptr); }

    int AddItemBefore(T elem, Item* ref) { return AddNear(elem, ref, true, SCA_NONE, nullptr); }
    int AddItemBefore(T elem, Item* ref, SCA_ULONG* outId) { return AddNear(elem, ref, true, m_nextId, outId); }
    int AddItemAfter(T elem, Item* ref) { return AddNear(elem, ref, false, SCA_NONE, nullptr); }
    int AddItemAfter(T elem, Item* ref, SCA_ULONG* outId) { return AddNear(elem, ref, false, m_nextId, outId); }

    // Link an item that belongs to no list (for example one taken out of
    // another list with RemoveListItem) next to an item of this list.
    int InsertItemBefore(Item* item, Item* ref)
    {
        if (!item || !ref)
            return 0;
        LinkBefore(item, ref);
        return 1;
    }
    int InsertItemAfter(Item* item, Item* ref)
    {
        if (!item || !ref)
            return 0;
        LinkAfter(item, ref);
        return 1;
    }

    // Unlinks without deleting: the item then belongs to the caller. Its own
    // next and prev keep their old values.
    int RemoveListItem(Item* item)
    {
        if (!item)
            return 0;
        Unlink(item);
        return 1;
    }
    int DeleteListItem(Item* item) { return Drop(item); }
    int DeleteHeadItem() { return Drop(m_head); }
    int DeleteTailItem() { return Drop(m_tail); }
    int DeleteItem(SCA_ULONG id) { return Drop(FindById(id)); }
    // Hands out the element, then deletes the item only.
    int DeleteItem(SCA_ULONG id, T* out)
    {
        Item* it = FindById(id);
        if (!it)
            return 0;
        *out = it->element;
        return Drop(it);
    }
    int DeleteItem(const char* name) { return Drop(FindByName(name)); }
    int DeleteItemByPos(SCA_ULONG pos) { return Drop(FindByPos(pos)); }

    // Deletes every item; the next id goes back to the first id.
    int Clear()
    {
        while (m_head) {
            Item* it = m_head;
            m_head = it->next;
            delete it;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
        m_nextId = m_firstId;
        return 1;
    }

    int SetItemName(SCA_ULONG id, const char* name)
    {
        if (!name || !*name)
            return 0;
        Item* it = FindById(id);
        return it ? it->SetName(name) : 0;
    }
    int ChangeItemName(const char* oldName, const char* newName)
    {
        if (!oldName || !newName)
            return 0;
        Item* it = FindByName(oldName);
        return it ? it->SetName(newName) : 0;
    }
    int RenameItem(const char* oldName, const char* newName) { return ChangeItemName(oldName, newName); }
    int SetItemId(const char* name, SCA_ULONG id)
    {
        Item* it = FindByName(name);
        if (!it)
            return 0;
        it->id = id;
        return 1;
    }

    int MoveItemToHead(SCA_ULONG id) { return ToHead(FindById(id)); }
    int MoveItemToHead(const char* name) { return ToHead(FindByName(name)); }
    int MoveItemToTail(SCA_ULONG id) { return ToTail(FindById(id)); }
    int MoveItemToTail(const char* name) { return ToTail(FindByName(name)); }
    int MoveItemUp(SCA_ULONG id) { return Up(FindById(id)); }
    int MoveItemUp(const char* name) { return Up(FindByName(name)); }
    int MoveItemUp(Item* item) { return Up(item); }
    int MoveItemDown(SCA_ULONG id) { return Down(FindById(id)); }
    int MoveItemDown(const char* name) { return Down(FindByName(name)); }

    // Reorders the items (relinked, never copied) with a qsort comparison over
    // tagSCA_LIST_SORT_ITEM records. Items that compare equal end in no
    // defined order. 0 only when the record array cannot be allocated.
    int SortItems(CompareFunc compare)
    {
        if (!m_head)
            return 1;
        auto* records = static_cast<tagSCA_LIST_SORT_ITEM*>(std::malloc(sizeof(tagSCA_LIST_SORT_ITEM) * m_count));
        if (!records)
            return 0;
        SCA_ULONG n = 0;
        for (Item* it = m_head; it; it = it->next, ++n) {
            records[n].item = it;
            records[n].name = it->name;
        }
        std::qsort(records, n, sizeof(tagSCA_LIST_SORT_ITEM), compare);
        m_head = m_tail = nullptr;
        for (SCA_ULONG i = 0; i < n; ++i) {
            Item* it = static_cast<Item*>(records[i].item);
            it->prev = m_tail;
            it->next = nullptr;
            if (m_tail)
                m_tail->next = it;
            else
                m_head = it;
            m_tail = it;
        }
        std::free(records);
        return 1;
    }
    int SortItemsByName() { return SortItems(&sca_compare_items); }

private:
    SCA_List(const SCA_List&) = delete;
    SCA_List& operator=(const SCA_List&) = delete;

    static int Hand(Item* it, T* out)
    {
        if (!it)
            return 0;
        *out = it->element;
        return 1;
    }
    static const char* NameOf(Item* it)
    {
        if (!it)
            return nullptr;
        return it->name ? it->name : "";
    }

    Item* FindById(SCA_ULONG id) const
    {
        for (Item* it = m_head; it; it = it->next)
            if (it->id == id)
                return it;
        return nullptr;
    }
    Item* FindByName(const char* name) const
    {
        if (!name)
            return nullptr;
        for (Item* it = m_head; it; it = it->next)
            if (it->name && std::strcmp(it->name, name) == 0)
                return it;
        return nullptr;
    }
    Item* FindByPos(SCA_ULONG pos) const
    {
        if (pos >= m_count)
            return nullptr;
        Item* it = m_head;
        while (pos-- && it)
            it = it->next;
        return it;
    }

    // A new item with its id, or null. An item whose name could not be copied
    // is never added: its element was not stored.
    static Item* Make(T elem, const char* name, SCA_ULONG id)
    {
        Item* it = new (std::nothrow) Item(elem, name);
        if (!it)
            return nullptr;
        if (it->GetStatus() != 1) {
            delete it;
            return nullptr;
        }
        it->id = id;
        return it;
    }
    // Takes the next id when the add handed it out through outId.
    void Numbered(SCA_ULONG* outId)
    {
        if (outId) {
            *outId = m_nextId;
            ++m_nextId;
        }
    }

    int AddAtHead(T elem, const char* name, SCA_ULONG id, SCA_ULONG* outId)
    {
        Item* it = Make(elem, name, id);
        if (!it)
            return 0;
        LinkHead(it);
        Numbered(outId);
        return 1;
    }
    int AddAtTail(T elem, const char* name, SCA_ULONG id, SCA_ULONG* outId, Item** outItem)
    {
        Item* it = Make(elem, name, id);
        if (!it)
            return 0;
        LinkTail(it);
        Numbered(outId);
        if (outItem)
            *outItem = it;
        return 1;
    }
    int AddAtPos(T elem, SCA_ULONG pos, const char* name, SCA_ULONG id, SCA_ULONG* outId)
    {
        if (pos == 0)
            return AddAtHead(elem, name, id, outId);
        if (pos == m_count)
            return AddAtTail(elem, name, id, outId, nullptr);
        Item* ref = FindByPos(pos);
        if (!ref)
            return 0;
        Item* it = Make(elem, name, id);
        if (!it)
            return 0;
        LinkBefore(it, ref);
        Numbered(outId);
        return 1;
    }
    int AddNear(T elem, Item* ref, bool before, SCA_ULONG id, SCA_ULONG* outId)
    {
        if (!ref)
            return 0;
        Item* it = Make(elem, nullptr, id);
        if (!it)
            return 0;
        if (before)
            LinkBefore(it, ref);
        else
            LinkAfter(it, ref);
        Numbered(outId);
        return 1;
    }

    void LinkBefore(Item* it, Item* ref)
    {
        it->next = ref;
        it->prev = ref->prev;
        if (ref->prev)
            ref->prev->next = it;
        else
            m_head = it;
        ref->prev = it;
        ++m_count;
    }
    void LinkAfter(Item* it, Item* ref)
    {
        it->prev = ref;
        it->next = ref->next;
        if (ref->next)
            ref->next->prev = it;
        else
            m_tail = it;
        ref->next = it;
        ++m_count;
    }
    void LinkHead(Item* it)
    {
        if (m_head) {
            LinkBefore(it, m_head);
            return;
        }
        it->next = it->prev = nullptr;
        m_head = m_tail = it;
        ++m_count;
    }
    void LinkTail(Item* it)
    {
        if (m_tail) {
            LinkAfter(it, m_tail);
            return;
        }
        it->next = it->prev = nullptr;
        m_head = m_tail = it;
        ++m_count;
    }
    void Unlink(Item* it)
    {
        if (it == m_head) {
            m_head = it->next;
            if (m_head)
                m_head->prev = nullptr;
            else
                m_tail = nullptr;
        } else if (it == m_tail) {
            m_tail = it->prev;
            if (m_tail)
                m_tail->next = nullptr;
            else
                m_head = nullptr;
        } else {
            it->prev->next = it->next;
            it->next->prev = it->prev;
        }
        --m_count;
    }
    int Drop(Item* it)
    {
        if (!it)
            return 0;
        Unlink(it);
        delete it;
        return 1;
    }

    int ToHead(Item* it)
    {
        if (!it)
            return 0;
        if (it != m_head) {
            Unlink(it);
            LinkHead(it);
        }
        return 1;
    }
    int ToTail(Item* it)
    {
        if (!it)
            return 0;
        if (it != m_tail) {
            Unlink(it);
            LinkTail(it);
        }
        return 1;
    }
    int Up(Item* it)
    {
        if (!it)
            return 0;
        Item* before = it->prev;
        if (before) {
            Unlink(it);
            LinkBefore(it, before);
        }
        return 1;
    }
    int Down(Item* it)
    {
        if (!it)
            return 0;
        Item* after = it->next;
        if (after) {
            Unlink(it);
            LinkAfter(it, after);
        }
        return 1;
    }

protected:
    Item* m_head = nullptr;
    Item* m_tail = nullptr;
    SCA_ULONG m_nextId;
    SCA_ULONG m_firstId;
    SCA_ULONG m_count = 0;
};
