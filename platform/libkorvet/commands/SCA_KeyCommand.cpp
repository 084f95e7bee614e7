/*
 * Builds a shortcut entry, names its command and passes it to the shared field helpers for saving
 * and loading.
 */
#include "SCA_KeyCommand.h"

#include "SPP_CfgFields.h"

SCA_KeyCommand::SCA_KeyCommand(SCA_ULONG cmdId, const char* key) : m_cmdId(cmdId)
{
    SetKey(key);
    m_status = 1;
}

void SCA_KeyCommand::SetKey(const char* key)
{
    sca_set_record_text(m_key, key);
}

const char* SCA_KeyCommand::GetCmdName(SCA_ULONG code)
{
    // The position is the command code, so the "INV" at 14 has to stay to keep "RENAME" at 15.
    // Codes 23 and up fail the bound check.
    static const char* const names[] = {
        "ABOUT",  "START",   "PAUSE",    "CONTINUE", "STOP",   "SAVE", "LOAD", "VIEW",
        "CHARTS", "REPORTS", "DATABASE", "NETWORK",  "EDIT",   "COPY", "INV",  "RENAME",
        "DELETE", "OPTIONS", "CONSOLE",  "ERRORS",   "LAYOUT", "HELP", "EXIT",
    };
    return code < sizeof(names) / sizeof(names[0]) ? names[code] : "INV";
}

int SCA_KeyCommand::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_fields(this, obj, secretForm);
}

int SCA_KeyCommand::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_KeyCommand::Deserialize");
}
