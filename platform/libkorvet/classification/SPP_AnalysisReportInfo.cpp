/*
 * Passes the report header's fields to the shared config field writer and reader.
 */
#include "SPP_AnalysisReportInfo.h"

#include "SPP_CfgFields.h"

int SPP_AnalysisReportInfo::Serialize(SCA_ConfigObj* obj) const
{
    // The cast is needed because Bind, shared by both directions, is not const.
    return spp_write_fields(const_cast<SPP_AnalysisReportInfo*>(this), obj);
}

int SPP_AnalysisReportInfo::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SPP_AnalysisReportInfo::Deserialize");
}
