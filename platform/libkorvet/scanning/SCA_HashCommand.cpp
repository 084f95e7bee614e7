/*
 * Saves and loads a hash scan's settings in three parts: the base keys, the bound fields and the
 * input list.
 */
#include "SCA_HashCommand.h"

#include "SPP_CfgFields.h"

SCA_HashCommand::SCA_HashCommand(SPP_ConfigUser* user) : SPP_Command(user)
{
    m_status = 1;
}

void SCA_HashCommand::SetReportFile(const char* text)
{
    sca_set_record_text(m_reportFile, text);
}
void SCA_HashCommand::SetReportTitle(const char* text)
{
    sca_set_record_text(m_reportTitle, text);
}

int SCA_HashCommand::AddInputDir(const char* path)
{
    return path && m_inputs.AddItemToTail(0u, path) ? 1 : 0;
}

int SCA_HashCommand::GetInputCounts(SCA_ULONG* dirs, SCA_ULONG* others) const
{
    SCA_ULONG d = 0, o = 0;
    // Types 0, 1 and 0 give d = 2 and o = 1.
    for (SCA_ListItem<SCA_ULONG>& item : m_inputs)
        (item.element == 0 ? d : o)++;
    if (dirs)
        *dirs = d;
    if (others)
        *others = o;
    return 1;
}

int SCA_HashCommand::Serialize(SCA_ConfigObj* obj)
{
    // The first part that fails ends the chain, so obj may be left partly written.
    return SPP_Command::Serialize(obj) && spp_write_fields(this, obj) && SerializeInputs(obj, &m_inputs) ? 1 : 0;
}

int SCA_HashCommand::Deserialize(SCA_ConfigObj* obj)
{
    // Parts already read are not rolled back here when a later one fails.
    return SPP_Command::Deserialize(obj) && spp_read_fields(this, obj, "SCA_HashCommand::Deserialize") &&
                   DeserializeInputs(obj, &m_inputs)
               ? 1
               : 0;
}
