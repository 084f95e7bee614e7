// Interface of the file pools that hand file tasks to workers and take
// them back, and that hold the file records of classification results.
#pragma once

#include "SCA_Object.h"

class SCA_ClsResultsClass;
class SCA_FileTask;
struct tagSPP_FILE_EX;

class SCA_FilePoolEx : public SCA_Object {
public:
    virtual int Init(SCA_ULONG taskCount) = 0;
    virtual int ClearAll() = 0;
    // A free task, waiting up to the time-out (ms); 0 when none came.
    virtual int GetFreeTask(SCA_FileTask** task, SCA_ULONG timeoutMs) = 0;
    virtual int ReleaseTask(SCA_FileTask* task) = 0;
    // Takes back a file record that the owning result class no longer
    // counts; the pool decides whether it frees or reuses it.
    virtual int ReleaseFile(tagSPP_FILE_EX* file, SCA_ClsResultsClass* owner) = 0;
    virtual int SubmitTask(SCA_FileTask* task) = 0;
    virtual int GetProcessedTask(SCA_FileTask** task, SCA_ULONG timeoutMs) = 0;
    virtual SCA_ULONG GetFreeCount() = 0;
    virtual SCA_ULONG GetPendingCount() = 0;
    virtual SCA_ULONG GetProcessedCount() = 0;
};
