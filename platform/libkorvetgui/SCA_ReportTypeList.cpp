/*
 * Hands out a constant table of report types, identified by code, not position: the third has code
 * 5.
 */
#include "SCA_ReportTypeList.h"

namespace {

const tagSCA_REPORT_TYPE kTypes[] = {
    {"Statistics Summary Report", 0},
    {"Compact Duplicate Files Report", 1},
    {"Detailed Duplicate Files Report", 5},
};

} // namespace

const tagSCA_REPORT_TYPE* SCA_ReportTypeList::GetTypes(SCA_ULONG* count)
{
    *count = sizeof(kTypes) / sizeof(kTypes[0]);
    return kTypes;
}
