/*
 * Stores and reads one record through the shared field helpers.
 */
#include "SCA_UserInfo.h"

#include "SPP_CfgFields.h"

int SCA_UserInfo::Serialize(SCA_ConfigObj* obj) const
{
    // Bind is a non-const member, so a const record needs the cast.
    return spp_write_fields(const_cast<SCA_UserInfo*>(this), obj);
}

int SCA_UserInfo::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_UserInfo::Deserialize");
}
