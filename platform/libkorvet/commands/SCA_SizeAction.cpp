/*
 * Translates a size action's numeric codes into short names and stores or loads the action through
 * its Bind. Each name getter indexes its own table through NameOf, which handles codes outside it.
 */
#include "SCA_SizeAction.h"

#include "SPP_CfgFields.h"

namespace {

// count must equal the table's length, as it is the only bound: units code 7 gives "PSPACE", 8
// gives "INV".
const char* NameOf(const char* const* names, SCA_ULONG count, SCA_ULONG code)
{
    return code < count ? names[code] : "INV";
}

} // namespace

const char* SCA_SizeAction::GetCondModeName(SCA_ULONG mode)
{
    // The position is the code, so reordering entries would rename existing codes.
    static const char* const names[] = {"EID", "EDU", "DIR"};
    return NameOf(names, 3, mode);
}

const char* SCA_SizeAction::GetCondTypeName(SCA_ULONG type)
{
    static const char* const names[] = {"GT", "LT", "EQ"};
    return NameOf(names, 3, type);
}

const char* SCA_SizeAction::GetUnitsName(SCA_ULONG units)
{
    static const char* const names[] = {"FILES", "MBYTES", "GBYTES", "TBYTES", "MSPACE", "GSPACE", "TSPACE", "PSPACE"};
    return NameOf(names, 8, units);
}

const char* SCA_SizeAction::GetActionTypeName(SCA_ULONG type)
{
    // "INV" at index 11 holds the place of a code without a name and keeps "REPORT-XLS" at 12.
    static const char* const names[] = {"EMAIL-HTML", "EMAIL-TEXT", "REPORT-HTML", "REPORT-TEXT", "REPORT-CSV",
                                        "CUSTOM-CMD", "USER-CMD",   "REPORT-XML",  "REPORT-BKR",  "REPORT-SQL",
                                        "REPORT-PDF", "INV",        "REPORT-XLS",  "SEND-HTML",   "SEND-TEXT",
                                        "SEND-CSV",   "SEND-XML",   "SEND-PDF",    "SEND-XLS"};
    return NameOf(names, 19, type);
}

int SCA_SizeAction::Serialize(SCA_ConfigObj* obj) const
{
    // Bind takes non-const members because reading uses it too, hence the cast.
    return spp_write_fields(const_cast<SCA_SizeAction*>(this), obj);
}

int SCA_SizeAction::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_SizeAction::Deserialize");
}
