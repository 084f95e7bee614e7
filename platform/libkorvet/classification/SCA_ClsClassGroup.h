// A group of classes of a classification module; groups nest. Lists hold
// their classes and subgroups by name and id; the group owns neither.
#pragma once

#include "SCA_List.h"
#include "SCA_RecordText.h"

class SCA_ClsClass;

class SCA_ClsClassGroup : public SCA_Object {
public:
    SCA_ClsClassGroup() { m_status = 1; }

    SCA_RECORD_TEXT(GroupName, m_groupName)
    SCA_RECORD_VALUE(SCA_ULONG, GroupId, m_groupId)
    SCA_RECORD_VALUE(SCA_ClsClassGroup*, ParentGroup, m_parentGroup)
    SCA_List<SCA_ClsClass*>* GetClassList() { return &m_classList; }
    SCA_List<SCA_ClsClassGroup*>* GetGroupList() { return &m_groupList; }
    SCA_ULONG GetClassCount() const { return m_classList.Count(); }
    SCA_ULONG GetGroupCount() const { return m_groupList.Count(); }

    int GetClass(const char* name, SCA_ClsClass** out) const { return m_classList.GetItem(name, out); }
    int IsGroupExists(const char* name) const { return m_groupList.GetListItem(name) ? 1 : 0; }
    // Whether this group or any group below it holds a class of that name;
    // subgroups are asked first, in list order.
    int IsClassInGroup(const char* name) const;
    // Classes of this group and of every group below it.
    SCA_ULONG GetTotalClassCount() const;

private:
    char m_groupName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_groupId = SCA_NONE;
    SCA_ClsClassGroup* m_parentGroup = nullptr;
    SCA_List<SCA_ClsClass*> m_classList;
    SCA_List<SCA_ClsClassGroup*> m_groupList;
};
