/*
 * Saves and loads the actions mode together with the owned actions, using the shared record-list
 * helpers.
 */
#include "SCA_SizeActionList.h"

#include "SPP_CfgList.h"

int SCA_SizeActionList::ClearAll()
{
    spp_clear_list<SCA_SizeAction>(*this);
    return 1;
}

int SCA_SizeActionList::Serialize(SCA_ConfigObj* obj) const
{
    if (!obj || !obj->AddField("ActionsMode", m_actionsMode))
        return 0;
    return spp_write_record_list<SCA_SizeAction>(obj, "Actions", *this);
}

int SCA_SizeActionList::Deserialize(SCA_ConfigObj* obj)
{
    // Clearing comes before the null check, so even a call without an object leaves the list
    // empty.
    ClearAll();
    if (!obj)
        return 0;
    obj->GetField("ActionsMode", &m_actionsMode);
    if (!spp_read_record_list<SCA_SizeAction>(obj, "Actions", this)) {
        // Drops any actions read before the failure.
        ClearAll();
        return 0;
    }
    return 1;
}
