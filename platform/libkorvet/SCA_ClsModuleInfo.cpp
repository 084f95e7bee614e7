/*
 * Saves and loads a module record through the shared field helpers, returning their result
 * unchanged.
 */
#include "SCA_ClsModuleInfo.h"

#include "SPP_CfgFields.h"

int SCA_ClsModuleInfo::Serialize(SCA_ConfigObj* obj)
{
    return spp_write_fields(this, obj);
}

int SCA_ClsModuleInfo::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_ClsModuleInfo::Deserialize");
}
