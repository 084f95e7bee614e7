#include "SCA_ClsClassGroup.h"

int SCA_ClsClassGroup::IsClassInGroup(const char* name) const
{
    if (!name)
        return 0;
    for (SCA_ListItem<SCA_ClsClassGroup*>* it = m_groupList.GetHead(); it; it = it->next)
        if (it->element && it->element->IsClassInGroup(name))
            return 1;
    return m_classList.GetListItem(name) ? 1 : 0;
}

SCA_ULONG SCA_ClsClassGroup::GetTotalClassCount() const
{
    SCA_ULONG total = m_classList.Count();
    for (SCA_ListItem<SCA_ClsClassGroup*>* it = m_groupList.GetHead(); it; it = it->next)
        if (it->element)
            total += it->element->GetTotalClassCount();
    return total;
}
