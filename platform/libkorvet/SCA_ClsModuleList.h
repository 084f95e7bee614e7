// The installed classification modules, named by module name.
#pragma once

#include "SCA_ClsModuleInfo.h"
#include "SCA_List.h"

class SCA_ClsModuleList : public SCA_List<SCA_ClsModuleInfo*> {
public:
    int GetModule(const char* name, SCA_ClsModuleInfo** out) const { return GetItem(name, out); }
    int IsModuleExists(const char* name) const { return GetListItem(name) ? 1 : 0; }
};
