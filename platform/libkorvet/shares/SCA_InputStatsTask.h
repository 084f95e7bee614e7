// Statistics of one input of one command run: what it reached and found.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

// Records what one run covered: the servers, shares and plain directories among its inputs, how
// many of those servers and shares were new, and the files and space found. SCA_InputStats::Update
// fills it while it walks the inputs and adds it to the history at the end, so a stored record has
// its final counts.
class SCA_ConfigObj;

class SCA_InputStatsTask : public SCA_Object {
public:
    SCA_InputStatsTask() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, TaskId, m_taskId)
    SCA_RECORD_VALUE(SCA_UINT64, AbsTime, m_absTime)
    SCA_RECORD_VALUE(SCA_ULONG, InputServers, m_inputServers)
    SCA_RECORD_VALUE(SCA_ULONG, InputShares, m_inputShares)
    SCA_RECORD_VALUE(SCA_ULONG, InputDirs, m_inputDirs)
    SCA_RECORD_TEXT(InputSignature, m_inputSignature)
    SCA_RECORD_VALUE(SCA_ULONG, NewServers, m_newServers)
    SCA_RECORD_VALUE(SCA_ULONG, NewShares, m_newShares)
    void AddNewServer() { ++m_newServers; }
    void AddNewShare() { ++m_newShares; }
    SCA_RECORD_VALUE(SCA_UINT64, TotalFiles, m_totalFiles)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)

    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);

    template <class B>
    void Bind(B& b)
    {
        b.U32("TaskId", m_taskId);
        b.U64("AbsTime", m_absTime);
        b.U32("InputServers", m_inputServers);
        b.U32("InputShares", m_inputShares);
        b.U32("InputDirs", m_inputDirs);
        b.Text("InputSignature", m_inputSignature);
        b.U32("NewServers", m_newServers);
        b.U32("NewShares", m_newShares);
        b.U64("TotalFiles", m_totalFiles);
        b.U64("TotalSpace", m_totalSpace);
    }

private:
    // Also the record's id in the task list, taken from the number of runs before it.
    SCA_ULONG m_taskId = SCA_NONE;
    SCA_UINT64 m_absTime = 0;
    // Distinct servers of the run, whereas m_inputDirs counts each plain directory input.
    SCA_ULONG m_inputServers = 0;
    SCA_ULONG m_inputShares = 0;
    SCA_ULONG m_inputDirs = 0;
    char m_inputSignature[SCA_DATE_SIZE] = {};
    // Part of m_inputServers: a server known from earlier runs counts there but not here.
    SCA_ULONG m_newServers = 0;
    SCA_ULONG m_newShares = 0;
    SCA_UINT64 m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
};
