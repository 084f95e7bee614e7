// The actions of a search command, by action id. The list owns its actions;
// assignment copies every action.
#pragma once

#include "SCA_List.h"
#include "SCA_SearchAction.h"

class SCA_SearchActionList : public SCA_List<SCA_SearchAction*> {
public:
    SCA_SearchActionList() = default;
    ~SCA_SearchActionList() override;
    SCA_SearchActionList& operator=(const SCA_SearchActionList& other);

    // Appends a copy of the action under its action id.
    int AddAction(const SCA_SearchAction* action);
    int GetAction(SCA_ULONG id, SCA_SearchAction** out) const { return GetItem(id, out); }
    int ClearAll();

    // One child "Action" per action, in order.
    int Serialize(SCA_ConfigObj* obj);
    int Deserialize(SCA_ConfigObj* obj);
};
