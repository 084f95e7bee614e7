/*
 * Maps log formats to file extensions and passes storing, reading and copying to the shared record
 * helpers.
 */
#include "SCA_LogOptions.h"

#include "SPP_CfgFields.h"

// Uses the format passed in, not m_format, so any format can be asked about.
const char* SCA_LogOptions::GetFileExtension(SCA_ULONG format) const
{
    switch (format) {
    case 0: return "html";
    case 2: return "csv";
    case 5: return "xml";
    case 6: return "pdf";
    default: return "txt";
    }
}

int SCA_LogOptions::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_fields(this, obj, secretForm);
}

int SCA_LogOptions::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_LogOptions::Deserialize");
}

int SCA_LogOptions::SetContent(SCA_LogOptions* other)
{
    return spp_copy_record(this, other);
}
