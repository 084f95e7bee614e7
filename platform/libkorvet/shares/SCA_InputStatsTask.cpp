/*
 * Stores and loads one run's record by handing its fields to the shared field writer and reader.
 */
#include "SCA_InputStatsTask.h"

#include "SPP_CfgFields.h"

int SCA_InputStatsTask::Serialize(SCA_ConfigObj* obj) const
{
    return spp_write_fields(const_cast<SCA_InputStatsTask*>(this), obj);
}

int SCA_InputStatsTask::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_InputStatsTask::Deserialize");
}
