// The installed classification modules, named by module name; the item id
// is the module's list id.
//
// Stored form: one child per module named by its list id, in list order,
// and the next list id in "NextId" (SPP_CfgList.h). The list does not own
// its modules; whoever fills it deletes them (the user configuration does).
#pragma once

#include "SCA_ClsModuleInfo.h"
#include "SCA_List.h"

class SCA_ClsModuleList : public SCA_List<SCA_ClsModuleInfo*> {
public:
    int GetModule(const char* name, SCA_ClsModuleInfo** out) const { return GetItem(name, out); }
    int IsModuleExists(const char* name) const { return GetListItem(name) ? 1 : 0; }

    int Serialize(SCA_ConfigObj* obj);
    // Replaces the modules by the stored ones: a module whose list id the
    // list already holds is read into the existing record, the others are
    // made anew, and modules the object does not name are deleted. 0 when a
    // child cannot be read.
    int Deserialize(SCA_ConfigObj* obj);
};
