/*
 * Saves and restores the module list through the shared list helpers, leaving each record's fields
 * to SCA_ClsModuleInfo.
 */
#include "SCA_ClsModuleList.h"

#include "SPP_CfgList.h"

int SCA_ClsModuleList::Serialize(SCA_ConfigObj* obj)
{
    return spp_write_list(*this, obj, [](SCA_ClsModuleInfo* m, SCA_ConfigObj* c) { return m->Serialize(c); });
}

int SCA_ClsModuleList::Deserialize(SCA_ConfigObj* obj)
{
    // The callbacks make a record, read it and supply its item name.
    return spp_read_list(
        *this, obj, [] { return new SCA_ClsModuleInfo(); },
        [](SCA_ClsModuleInfo* m, SCA_ConfigObj* c) { return m->Deserialize(c); },
        [](SCA_ClsModuleInfo* m) { return m->GetModuleName(); });
}
