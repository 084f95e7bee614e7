/*
 * Stores and loads one server record by handing its fields to the shared field writer and reader.
 */
#include "SCA_InputStatsServer.h"

#include "SPP_CfgFields.h"

int SCA_InputStatsServer::Serialize(SCA_ConfigObj* obj) const
{
    return spp_write_fields(const_cast<SCA_InputStatsServer*>(this), obj);
}

int SCA_InputStatsServer::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_InputStatsServer::Deserialize");
}
