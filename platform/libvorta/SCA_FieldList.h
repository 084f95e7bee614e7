// The ordered list of a configuration object's entries. The links live in the
// entries themselves; the list owns them and deletes them through their
// virtual destructor. Name comparisons are exact and case-sensitive;
// positions count from 0 at the head.
#pragma once

#include "SCA_Field.h"

class SCA_FieldList : public SCA_Object {
public:
    SCA_FieldList();
    ~SCA_FieldList() override;

    SCA_FieldList(const SCA_FieldList&) = delete;
    SCA_FieldList& operator=(const SCA_FieldList&) = delete;

    int AddItemToHead(SCA_Field* field);
    int AddItemToTail(SCA_Field* field);
    int InsertItemBefore(SCA_Field* field, SCA_Field* existing);
    int InsertItemAfter(SCA_Field* field, SCA_Field* existing);

    int GetHeadItem(SCA_Field** field);
    int GetItem(const char* name, SCA_Field** field);
    SCA_Field* GetListItem(const char* name);
    int GetItemByPos(SCA_ULONG pos, SCA_Field** field);
    const char* GetNameByPos(SCA_ULONG pos);
    SCA_Field* GetListItemByPos(SCA_ULONG pos);
    int IsItemValid(const char* name);

    // Unlink without deleting; the entry's links are cleared.
    int RemoveItem(const char* name); // also clears the entry's parent
    int RemoveListItem(SCA_Field* field);

    int DeleteItem(const char* name);
    int DeleteListItem(SCA_Field* field);
    int DeleteHeadItem();
    int DeleteTailItem();
    int DeleteItemByPos(SCA_ULONG pos);

    int MoveItemToHead(const char* name);
    int MoveItemToTail(const char* name);
    int MoveItemUp(const char* name);
    int MoveItemDown(const char* name);

    int Clear();
    SCA_ULONG Count() const { return m_count; }
    SCA_Field* GetHead() const { return m_head; }
    SCA_Field* GetTail() const { return m_tail; }

    // Takes over every entry of other (which ends up empty), keeping order.
    void TakeAll(SCA_FieldList& other);

private:
    static bool NameIs(const SCA_Field* field, const char* name);
    void Unlink(SCA_Field* field);
    bool IsLinkedHere(const SCA_Field* field) const;

    SCA_Field* m_head = nullptr;
    SCA_Field* m_tail = nullptr;
    SCA_ULONG m_count = 0;
};
