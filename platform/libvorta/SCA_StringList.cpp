#include "SCA_StringList.h"

SCA_StringList::~SCA_StringList()
{
    Clear();
}

int SCA_StringList::AddString(const char* text)
{
    if (!text)
        return 0;
    char* copy = sca_dup_item_name(text);
    if (!copy)
        return 0;
    if (!AddItemToTail(copy)) {
        std::free(copy);
        return 0;
    }
    return 1;
}

const char* SCA_StringList::GetString(SCA_ULONG pos) const
{
    char* line = nullptr;
    return GetItemByPos(pos, &line) ? line : nullptr;
}

int SCA_StringList::Export(SCA_StringList* target) const
{
    if (!target)
        return 0;
    // Only the lines present now: exporting into this list itself must end.
    SCA_ULONG n = Count();
    Item* it = GetHead();
    for (SCA_ULONG i = 0; i < n; ++i, it = it->next)
        if (!target->AddString(it->element))
            return 0;
    return 1;
}

int SCA_StringList::Clear()
{
    for (Item& item : *this) {
        std::free(item.element);
        item.element = nullptr;
    }
    return SCA_List<char*>::Clear();
}
