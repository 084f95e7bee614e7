// The file list of a duplicate set: the files in set order, each under its
// file id.
//
// It reads like SCA_List<SCA_DupFile*> (a range loop over the items,
// GetHead, item->next, item->id, item->element, Count, GetItem, AddItemToTail
// with an id or an out-id), but its items are the SCA_DupFileItem inside each
// file record, so a file costs no separate item allocation. Like SCA_List it
// never deletes the files; the set that holds the list does.
//
//     for (SCA_DupFileItem& item : *set->GetFileList())
//         use(item.element, item.id);
//
// A walk that unlinks the item it stands on goes by hand from GetHead(),
// keeping the next item before the unlink.
#pragma once

#include "SCA_DupFile.h"
#include "SCA_List.h"

class SCA_DupFileList {
public:
    typedef SCA_DupFileItem Item;

    SCA_DupFileList() = default;
    SCA_DupFileList(const SCA_DupFileList&) = delete;
    SCA_DupFileList& operator=(const SCA_DupFileList&) = delete;

    SCA_ULONG Count() const { return m_count; }
    Item* GetHead() const { return m_head; }
    Item* GetTail() const { return m_tail; }

    // Forward walk over the items for range loops. The body may change the
    // file but must not unlink the item it stands on: the step to the next
    // item reads that item after the body.
    typedef SCA_LinkIterator<Item> Iterator;
    Iterator begin() const { return Iterator(m_head); }
    Iterator end() const { return Iterator(nullptr); }
    SCA_ULONG GetNextItemId() const { return m_nextId; }
    void SetNextItemId(SCA_ULONG id) { m_nextId = id; }

    // First item with the id, or null.
    Item* GetListItem(SCA_ULONG id) const
    {
        for (Item* it = m_head; it; it = it->next)
            if (it->id == id)
                return it;
        return nullptr;
    }
    int GetItem(SCA_ULONG id, SCA_DupFile** out) const { return Hand(GetListItem(id), out); }
    int GetHeadItem(SCA_DupFile** out) const { return Hand(m_head, out); }
    int GetItemByPos(SCA_ULONG pos, SCA_DupFile** out) const
    {
        Item* it = m_head;
        for (; it && pos; --pos)
            it = it->next;
        return Hand(it, out);
    }

    // Appends the file under exactly this id (stored in the file); the next
    // id is left alone. 0 for a null file.
    int AddItemToTail(SCA_DupFile* file, SCA_ULONG id)
    {
        if (!file)
            return 0;
        Item* it = file->GetListItem();
        it->id = id;
        it->next = nullptr;
        if (m_tail)
            m_tail->next = it;
        else
            m_head = it;
        m_tail = it;
        ++m_count;
        return 1;
    }
    // Appends the file under the list's next id, hands that id out and
    // advances it.
    int AddItemToTail(SCA_DupFile* file, SCA_ULONG* outId)
    {
        if (!AddItemToTail(file, m_nextId))
            return 0;
        if (outId)
            *outId = m_nextId;
        ++m_nextId;
        return 1;
    }

    // Unlinks an item of this list; its file then belongs to the caller.
    int RemoveListItem(Item* item)
    {
        Item* before = nullptr;
        for (Item* it = m_head; it; before = it, it = it->next) {
            if (it != item)
                continue;
            if (before)
                before->next = it->next;
            else
                m_head = it->next;
            if (m_tail == it)
                m_tail = before;
            it->next = nullptr;
            --m_count;
            return 1;
        }
        return 0;
    }

    // Unlinks every item (the files stay); the numbering goes back to 0.
    void Clear()
    {
        m_head = m_tail = nullptr;
        m_count = 0;
        m_nextId = 0;
    }

private:
    static int Hand(Item* it, SCA_DupFile** out)
    {
        if (!it)
            return 0;
        *out = it->element;
        return 1;
    }

    Item* m_head = nullptr;
    Item* m_tail = nullptr;
    SCA_ULONG m_count = 0;
    SCA_ULONG m_nextId = 0;
};
