// The actions of a space-analysis command, by action id, and how they are
// carried out. Owns its actions.
#pragma once

#include "SCA_List.h"
#include "SCA_SizeAction.h"

class SCA_SizeActionList : public SCA_List<SCA_SizeAction*> {
public:
    ~SCA_SizeActionList() override { ClearAll(); }

    SCA_RECORD_VALUE(SCA_ULONG, ActionsMode, m_actionsMode)
    int GetAction(SCA_ULONG id, SCA_SizeAction** out) const { return GetItem(id, out); }

    // Deletes every action. Always 1.
    int ClearAll();

    // "ActionsMode" and the child "Actions" with one child per action, named
    // by its item id.
    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);

private:
    SCA_ULONG m_actionsMode = 0;
};
