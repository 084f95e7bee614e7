/*
 * Stores and loads one share record by handing its fields to the shared field writer and reader.
 */
#include "SCA_InputStatsShare.h"

#include "SPP_CfgFields.h"

int SCA_InputStatsShare::Serialize(SCA_ConfigObj* obj) const
{
    return spp_write_fields(const_cast<SCA_InputStatsShare*>(this), obj);
}

int SCA_InputStatsShare::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_InputStatsShare::Deserialize");
}
