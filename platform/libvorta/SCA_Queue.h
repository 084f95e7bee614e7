// Unbounded first-in first-out queue on a list, without locking: its holder
// serialises access. Elements are put at the head and taken from the tail.
#pragma once

#include "SCA_List.h"

template <class T>
class SCA_Queue : public SCA_List<T> {
public:
    SCA_Queue() : SCA_List<T>(0) {}

    // 0 only when the list item cannot be allocated.
    virtual int Put(T element) { return this->AddItemToHead(element); }

    // Takes the oldest element; 0 when the queue is empty (out untouched).
    virtual int Get(T* element)
    {
        SCA_ListItem<T>* oldest = this->GetTail();
        if (!oldest)
            return 0;
        *element = oldest->element;
        this->DeleteTailItem();
        return 1;
    }
};
