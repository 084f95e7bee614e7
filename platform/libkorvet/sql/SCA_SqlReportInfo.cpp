/*
 * Maps report type numbers to display names and converts an entry to and from a configuration
 * object through Bind's single field list.
 */
#include "SCA_SqlReportInfo.h"

#include "SPP_CfgFields.h"

const char* SCA_SqlReportInfo::GetTypeDescription(SCA_ULONG reportType)
{
    switch (reportType) {
    case 201: return "Duplicate Files";
    case 202: return "Disk Space Analysis";
    case 203: return "File Classification";
    case 204: return "Disk Change Monitor";
    case 208: return "File Search";
    default: return "Invalid Report Type";
    }
}

int SCA_SqlReportInfo::Serialize(SCA_ConfigObj* obj) const
{
    // The cast is needed because Bind is non-const; its list omits ProcessStatus, DupSets and
    // TotalDirs.
    return spp_write_fields(const_cast<SCA_SqlReportInfo*>(this), obj);
}

int SCA_SqlReportInfo::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_SqlReportInfo::Deserialize");
}
