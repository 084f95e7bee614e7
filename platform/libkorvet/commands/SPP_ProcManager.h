// Process interface of the long-running engines (duplicate search, file
// actions, hashing, directory scouting): start, pause, continue and stop a
// run, and read its status, results and status items.
//
// Status items are single bits; GetSupportedStatuses gives the set an engine
// answers, GetDefaultStatusList the ones shown by default, and the name, icon
// and value of each item come from the three item queries. A class deriving
// from this interface and from SCA_ThreadObj must override Destroy, which
// both bases declare.
#pragma once

#include "SCA_Types.h"

class SCA_ProcessLog;
class SPP_Command;
class SCA_ConfigObj;

class SPP_ProcManager {
public:
    virtual ~SPP_ProcManager() = default;

    // Starts a run; 1, or 0 when it cannot start.
    virtual int StartProcess() = 0;
    virtual int Pause() = 0;
    virtual int Continue() = 0;
    // Stops and finishes the run; a nonzero cancel flag marks it canceled.
    virtual int StopProcess(int cancel) = 0;
    // 1 when GetProgress gives a meaningful percentage.
    virtual int IsProgressReported() = 0;
    virtual SCA_ULONG GetProgress() = 0;
    virtual SCA_ULONG GetProcessStatus() = 0;
    virtual const char* GetStatusString() = 0;
    // Rewrites the status text from the current counters; 1.
    virtual int UpdateStatusString() = 0;
    virtual SCA_ProcessLog* GetProcessLog() = 0;
    virtual SPP_Command* GetCommand() = 0;
    virtual SCA_ConfigObj* GetResults() = 0;
    virtual SCA_ULONG GetTotalFiles() = 0;
    virtual SCA_UINT64 GetTotalSpace() = 0;
    virtual SCA_ULONG GetSupportedStatuses() = 0;
    // Writes the default status items into list; returns how many.
    virtual SCA_ULONG GetDefaultStatusList(SCA_ULONG* list, SCA_ULONG size) = 0;
    virtual const char* GetStatusName(SCA_ULONG item) = 0;
    virtual const char* GetStatusIcon(SCA_ULONG item) = 0;
    // The item's value as text; 1, or 0 with "NA" for an unknown item.
    virtual int GetStatusValue(SCA_ULONG item, char* buffer, SCA_ULONG size) = 0;
    virtual void Destroy() { delete this; }
};
