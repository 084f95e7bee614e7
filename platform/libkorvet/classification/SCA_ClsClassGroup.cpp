/*
 * Answers for a whole tree of groups by recursion, so no group may be reachable from itself.
 */
#include "SCA_ClsClassGroup.h"

int SCA_ClsClassGroup::IsClassInGroup(const char* name) const
{
    if (!name)
        return 0;
    for (SCA_ListItem<SCA_ClsClassGroup*>& item : m_groupList)
        if (item.element && item.element->IsClassInGroup(name))
            return 1;
    // Reached only when no subgroup has the name; this group's own classes decide.
    return m_classList.GetListItem(name) ? 1 : 0;
}

SCA_ULONG SCA_ClsClassGroup::GetTotalClassCount() const
{
    SCA_ULONG total = m_classList.Count();
    for (SCA_ListItem<SCA_ClsClassGroup*>& item : m_groupList)
        if (item.element)
            total += item.element->GetTotalClassCount();
    return total;
}
