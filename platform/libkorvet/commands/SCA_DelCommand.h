// A command that deletes (or wipes) the files of its inputs.
#pragma once

#include "SPP_Command.h"

class SCA_SearchRuleIo;

// A new setting needs a field with a default here and a key in Exchange; without the key it would
// be lost between Serialize and Deserialize.
class SCA_DelCommand : public SPP_Command {
public:
    explicit SCA_DelCommand(SPP_ConfigUser* user = nullptr);

    int GetDeleteEmptyDirs() const { return m_deleteEmptyDirs; }
    void SetDeleteEmptyDirs(int v) { m_deleteEmptyDirs = v; }
    int GetWipe() const { return m_wipe; }
    // Stored apart from the wipe mode: choosing a mode does not switch wiping on, and switching it
    // off keeps the mode.
    void SetWipe(int v) { m_wipe = v; }
    SCA_ULONG GetWipeMode() const { return m_wipeMode; }
    void SetWipeMode(SCA_ULONG v) { m_wipeMode = v; }
    SCA_ULONG GetMaxScanThreads() const { return m_maxScanThreads; }
    void SetMaxScanThreads(SCA_ULONG v) { m_maxScanThreads = v; }
    SCA_ULONG GetDirScanMode() const { return m_dirScanMode; }
    void SetDirScanMode(SCA_ULONG v) { m_dirScanMode = v; }
    SCA_ULONG GetStreamCount() const { return m_streamCount; }
    void SetStreamCount(SCA_ULONG v) { m_streamCount = v; }
    SCA_ULONG GetBlockDelay() override { return m_blockDelay; }
    // Lasts only until the next SetPerfMode, which sets both delays again.
    void SetBlockDelay(SCA_ULONG v) { m_blockDelay = v; }
    SCA_ULONG GetFileDelay() override { return m_fileDelay; }
    void SetFileDelay(SCA_ULONG v) { m_fileDelay = v; }
    SCA_ULONG GetPerfMode() override { return m_perfMode; }
    // Stores the mode and sets both delays from it.
    void SetPerfMode(SCA_ULONG mode) override
    {
        m_perfMode = mode;
        // The file delay is passed before the block delay, the reverse of the order in which the
        // fields are declared.
        SPP_GetPerfModeDelays(mode, &m_fileDelay, &m_blockDelay);
    }
    SCA_List<SCA_ULONG>* GetInputs() { return &m_inputs; }

    int GetInputCounts(SCA_ULONG* dirs, SCA_ULONG* others) const;
    int AddInputDir(const char* path) { return path ? m_inputs.AddItemToTail(0u, path) : 0; }

    int Serialize(SCA_ConfigObj* obj) override;
    // A load that fails part way can leave some fields new and others old, so the object should
    // not be used after a 0.
    int Deserialize(SCA_ConfigObj* obj) override;

private:
    // Serves both directions; the kind of io passed decides whether the fields are written or
    // read.
    int Exchange(SCA_SearchRuleIo& io);

    int m_deleteEmptyDirs = 0;
    int m_wipe = 0;
    SCA_ULONG m_wipeMode = 0;
    SCA_ULONG m_maxScanThreads = 0;
    SCA_ULONG m_dirScanMode = 0;
    SCA_ULONG m_streamCount = 0;
    SCA_ULONG m_blockDelay = 0;
    SCA_ULONG m_fileDelay = 0;
    SCA_ULONG m_perfMode = 0;
    SCA_List<SCA_ULONG> m_inputs;
};
