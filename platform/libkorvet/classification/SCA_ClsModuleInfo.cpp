/*
 * Stores and reads a module's description through the shared field helpers, and interprets its
 * mode number.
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

const char* SCA_ClsModuleInfo::GetModeName(SCA_ULONG mode)
{
    static const char* const names[] = {"MANUAL",       "AUTO-EXTENSION", "AUTO-USER",  "AUTO-CDATE", "AUTO-MDATE",
                                        "AUTO-ADATE",   "AUTO-CHOUR",     "AUTO-MHOUR", "AUTO-AHOUR", "AUTO-GROUP",
                                        "AUTO-PROGRAM", "AUTO-DACL",      "AUTO-TDIR"};
    // The mode is the index into the table: 12 gives "AUTO-TDIR", while 13 is past the end and
    // gives "MANUAL".
    return mode < sizeof(names) / sizeof(names[0]) ? names[mode] : "MANUAL";
}

int SCA_ClsModuleInfo::IsMasterGroupRequired(SCA_ULONG mode)
{
    // The cases are indexes into the names of GetModeName; the date modes 3 to 5, for example,
    // give 0.
    switch (mode) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 8:
    case 9:
    case 12: return 1;
    default: return 0;
    }
}
