/*
 * Stores and reloads the settings of a copy or move job together with its list of inputs.
 * Serialize and Deserialize let the base class go first, then run the same Exchange with a writer
 * or a reader, so both directions share one list of keys; the inputs come last. A step that fails
 * skips the ones after it and makes the result 0.
 */
#include "SCA_CopyCommand.h"

#include "SCA_KorvetText.h"
#include "SCA_SearchRuleStore.h"

SCA_CopyCommand::SCA_CopyCommand(SPP_ConfigUser* user) : SPP_Command(user)
{
    m_destDir[0] = 0;
    m_status = 1;
}

void SCA_CopyCommand::SetPerfMode(SCA_ULONG mode)
{
    m_perfMode = mode;
    SPP_GetPerfModeDelays(mode, &m_fileDelay, &m_blockDelay);
}

void SCA_CopyCommand::SetDestDir(const char* text)
{
    sca_set_record_text(m_destDir, sizeof(m_destDir), text);
}

int SCA_CopyCommand::GetInputCounts(SCA_ULONG* dirs, SCA_ULONG* others) const
{
    SCA_ULONG d = 0, o = 0;
    // The conditional picks which counter to raise: inputs with elements 0, 0 and 3 give d = 2 and
    // o = 1.
    for (SCA_ListItem<SCA_ULONG>& item : m_inputs)
        (item.element == 0 ? d : o)++;
    if (dirs)
        *dirs = d;
    if (others)
        *others = o;
    return 1;
}

int SCA_CopyCommand::Exchange(SCA_SearchRuleIo& io)
{
    SCA_ULONG move = static_cast<SCA_ULONG>(m_move);
    // The chain stops at the first field that fails, so a failed read can leave earlier fields
    // changed and later ones as they were.
    int ok = io.Ulong("Move", move) && io.Ulong("MaxScanThreads", m_maxScanThreads) &&
             io.Ulong("StreamCount", m_streamCount) && io.Ulong("OverwriteMode", m_overwriteMode) &&
             io.Ulong("NamingMode", m_namingMode) && io.Ulong("BlockDelay", m_blockDelay) &&
             io.Ulong("FileDelay", m_fileDelay) && io.Ulong("PerfMode", m_perfMode) &&
             io.Ulong("CopyMetaData", m_copyMetaData) && io.Ulong("CopyMode", m_copyMode) &&
             io.Ulong("VerifyMode", m_verifyMode) && io.Ulong("RetryCount", m_retryCount) &&
             io.Ulong("RetryDelay", m_retryDelay) && io.Ulong("BufferSize", m_bufferSize) &&
             io.Ulong("BufferAlignment", m_bufferAlignment) && io.Text("DestDir", m_destDir, sizeof(m_destDir));
    m_move = static_cast<int>(move);
    return ok;
}

int SCA_CopyCommand::Serialize(SCA_ConfigObj* obj)
{
    if (!SPP_Command::Serialize(obj))
        return 0;
    SCA_SearchRuleConfigWriter io(obj);
    return Exchange(io) && SerializeInputs(obj, &m_inputs);
}

int SCA_CopyCommand::Deserialize(SCA_ConfigObj* obj)
{
    if (!SPP_Command::Deserialize(obj))
        return 0;
    SCA_SearchRuleConfigReader io(obj);
    return Exchange(io) && DeserializeInputs(obj, &m_inputs);
}
