/*
 * Saves and restores the settings and inputs of a delete command. The base class handles its part
 * first, then Exchange passes the fields through a writer or a reader, and the inputs follow. The
 * first step that fails ends the work with 0.
 */
#include "SCA_DelCommand.h"

#include "SCA_SearchRuleStore.h"

SCA_DelCommand::SCA_DelCommand(SPP_ConfigUser* user) : SPP_Command(user)
{
    m_status = 1;
}

int SCA_DelCommand::GetInputCounts(SCA_ULONG* dirs, SCA_ULONG* others) const
{
    SCA_ULONG d = 0, o = 0;
    for (SCA_ListItem<SCA_ULONG>& item : m_inputs)
        (item.element == 0 ? d : o)++;
    if (dirs)
        *dirs = d;
    if (others)
        *others = o;
    return 1;
}

int SCA_DelCommand::Exchange(SCA_SearchRuleIo& io)
{
    // The two flags are int members, so they pass through SCA_ULONG locals; the copy back below is
    // what brings a value that was read into the object.
    SCA_ULONG empty = static_cast<SCA_ULONG>(m_deleteEmptyDirs), wipe = static_cast<SCA_ULONG>(m_wipe);
    int ok = io.Ulong("DeleteEmptyDirs", empty) && io.Ulong("Wipe", wipe) && io.Ulong("WipeMode", m_wipeMode) &&
             io.Ulong("MaxScanThreads", m_maxScanThreads) && io.Ulong("DirScanMode", m_dirScanMode) &&
             io.Ulong("StreamCount", m_streamCount) && io.Ulong("BlockDelay", m_blockDelay) &&
             io.Ulong("FileDelay", m_fileDelay) && io.Ulong("PerfMode", m_perfMode);
    m_deleteEmptyDirs = static_cast<int>(empty);
    m_wipe = static_cast<int>(wipe);
    return ok;
}

int SCA_DelCommand::Serialize(SCA_ConfigObj* obj)
{
    if (!SPP_Command::Serialize(obj))
        return 0;
    SCA_SearchRuleConfigWriter io(obj);
    return Exchange(io) && SerializeInputs(obj, &m_inputs);
}

int SCA_DelCommand::Deserialize(SCA_ConfigObj* obj)
{
    if (!SPP_Command::Deserialize(obj))
        return 0;
    SCA_SearchRuleConfigReader io(obj);
    return Exchange(io) && DeserializeInputs(obj, &m_inputs);
}
