/*
 * Holds the settings of a classification command, with a copy and a delete command nested inside,
 * and moves them to and from a config object. Both directions run in the same order: base command,
 * own fields, nested parts, inputs. The first failure returns 0 at once, which can leave the
 * target partly filled.
 */
#include "SCA_ClsCommand.h"

#include "SPP_CfgFields.h"

SCA_ClsCommand::SCA_ClsCommand(SPP_ConfigUser* user) : SPP_Command(user), m_copyCommand(user), m_delCommand(user)
{
    m_status = 1;
}

const char* SCA_ClsCommand::GetProcessModeName() const
{
    // The mode is the index, so the order of the names matters: 3 gives "MOVE", and 10, one past
    // the end, gives "INV".
    static const char* const names[] = {"CLASSIFY", "LINK",   "COPY", "MOVE",     "MOVE-AND-LINK",
                                        "EXECUTE",  "DELETE", "ZIP",  "ZIP-COPY", "ZIP-MOVE"};
    return m_processMode < sizeof(names) / sizeof(names[0]) ? names[m_processMode] : "INV";
}

void SCA_ClsCommand::SetPerfMode(SCA_ULONG mode)
{
    // A medium classification pauses less per file than the other commands.
    m_perfMode = mode;
    switch (mode) {
    case 1:
        m_fileDelay = 1;
        m_blockDelay = 1;
        break;
    case 2:
        m_fileDelay = 50;
        m_blockDelay = 20;
        break;
    // Any other mode runs without pauses, though m_perfMode keeps the number given.
    default:
        m_fileDelay = 0;
        m_blockDelay = 0;
        break;
    }
}

int SCA_ClsCommand::AddInput(SCA_ULONG kind, const char* text)
{
    // Null is refused, but an empty text is passed on to the list.
    return text && m_inputs.AddItemToTail(kind, text) ? 1 : 0;
}

int SCA_ClsCommand::Serialize(SCA_ConfigObj* obj)
{
    if (!SPP_Command::Serialize(obj) || !spp_write_fields(this, obj))
        return 0;
    if (!m_sendReportOptions.Serialize(obj, "SendReportOptions"))
        return 0;
    // Deserialize looks the child up by this same name, so the two must change together.
    SCA_ConfigObj* copy = obj->AddConfigObj("CopyCommand");
    if (!copy || !m_copyCommand.Serialize(copy))
        return 0;
    SCA_ConfigObj* del = obj->AddConfigObj("DelCommand");
    if (!del || !m_delCommand.Serialize(del))
        return 0;
    return SerializeInputs(obj, &m_inputs);
}

int SCA_ClsCommand::Deserialize(SCA_ConfigObj* obj)
{
    if (!SPP_Command::Deserialize(obj) || !spp_read_fields(this, obj, "SCA_ClsCommand::Deserialize"))
        return 0;
    // A child the object lacks leaves that part as it is, like a missing key.
    SCA_ConfigObj* child = nullptr;
    if (obj->GetField("SendReportOptions", &child) && !m_sendReportOptions.Deserialize(child))
        return 0;
    child = nullptr;
    if (obj->GetField("CopyCommand", &child) && !m_copyCommand.Deserialize(child))
        return 0;
    child = nullptr;
    if (obj->GetField("DelCommand", &child) && !m_delCommand.Deserialize(child))
        return 0;
    return DeserializeInputs(obj, &m_inputs);
}
