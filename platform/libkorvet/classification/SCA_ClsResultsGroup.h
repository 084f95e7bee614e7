// Results of one group of a classification; groups nest. Lists hold their
// result classes and subgroups by name and id; the group owns neither.
#pragma once

#include "SCA_ClsResultsClass.h"
#include "SCA_List.h"

class SCA_ClsResultsGroup : public SCA_Object {
public:
    SCA_ClsResultsGroup() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, FileCount, m_fileCount)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSize, m_totalSize)
    SCA_RECORD_VALUE(SCA_ULONG, FilterFiles, m_filterFiles)
    SCA_RECORD_VALUE(SCA_UINT64, FilterSpace, m_filterSpace)
    void AddFilterFiles(SCA_ULONG count) { m_filterFiles += count; }
    void AddFilterSpace(SCA_UINT64 bytes) { m_filterSpace += bytes; }
    SCA_RECORD_TEXT(GroupName, m_groupName)
    SCA_RECORD_VALUE(SCA_ULONG, GroupId, m_groupId)
    SCA_RECORD_VALUE(SCA_ClsResultsGroup*, ParentGroup, m_parentGroup)
    SCA_List<SCA_ClsResultsClass*>* GetClassList() { return &m_classList; }
    SCA_List<SCA_ClsResultsGroup*>* GetGroupList() { return &m_groupList; }
    SCA_ULONG GetClassCount() const { return m_classList.Count(); }
    SCA_ULONG GetGroupCount() const { return m_groupList.Count(); }

    int GetClass(const char* name, SCA_ClsResultsClass** out) const { return m_classList.GetItem(name, out); }
    int GetGroup(const char* name, SCA_ClsResultsGroup** out) const { return m_groupList.GetItem(name, out); }
    int GetGroup(SCA_ULONG id, SCA_ClsResultsGroup** out) const { return m_groupList.GetItem(id, out); }
    int IsGroupExists(const char* name) const { return m_groupList.GetListItem(name) ? 1 : 0; }
    // Whether this group or any group below it holds a class of that name;
    // subgroups are asked first, in list order.
    int IsClassInGroup(const char* name) const
    {
        if (!name)
            return 0;
        for (SCA_ListItem<SCA_ClsResultsGroup*>& item : m_groupList)
            if (item.element && item.element->IsClassInGroup(name))
                return 1;
        return m_classList.GetListItem(name) ? 1 : 0;
    }
    // Classes of this group and of every group below it.
    SCA_ULONG GetTotalClassCount() const
    {
        SCA_ULONG total = m_classList.Count();
        for (SCA_ListItem<SCA_ClsResultsGroup*>& item : m_groupList)
            if (item.element)
                total += item.element->GetTotalClassCount();
        return total;
    }

private:
    SCA_ULONG m_fileCount = 0;
    SCA_UINT64 m_totalSize = 0;
    SCA_ULONG m_filterFiles = 0;
    SCA_UINT64 m_filterSpace = 0;
    char m_groupName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_groupId = SCA_NONE;
    SCA_ClsResultsGroup* m_parentGroup = nullptr;
    SCA_List<SCA_ClsResultsClass*> m_classList;
    SCA_List<SCA_ClsResultsGroup*> m_groupList;
};
