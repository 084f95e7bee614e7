// Progress interface of a long operation: a process status code, a
// percentage and a status text, polled by dialogs and callers.
//
// Each implementation supplies the progress, the process status and the
// status text; the other operations have the bodies given here. A class that
// derives from this interface and from SCA_Object (directly or through
// SCA_ThreadObj) inherits two Destroy operations and must override Destroy.
#pragma once

#include "SCA_Types.h"

class SCA_ProgressObj {
public:
    virtual ~SCA_ProgressObj() = default;

    // Percent done, 0 to 100.
    virtual SCA_ULONG GetProgress() = 0;
    virtual void SetProgress(SCA_ULONG percent) = 0;
    virtual SCA_ULONG GetProcessStatus() = 0;
    virtual void SetProcessStatus(SCA_ULONG) {}
    // The text as it stands. It may be rewritten under a reader on another
    // thread while the operation runs: such a reader copies it instead.
    virtual const char* GetStatusString() = 0;
    virtual void SetStatusString(const char*) {}
    // A whole copy of the text into buffer (size bytes, cut on a character
    // boundary); 1 when it fitted. Safe from any thread. This body copies
    // GetStatusString, which is whole only where the text is not written
    // while it is read: an operation whose thread writes the text while
    // others poll supplies its own.
    virtual int CopyStatusString(char* buffer, SCA_ULONG size);
    virtual void Destroy() { delete this; }

    virtual SCA_ULONG GetProcessMode() { return 0; }
    virtual SCA_ULONG GetErrorCode() { return 0; }
    // Absolute time the operation started, 0 when unknown.
    virtual SCA_UINT64 GetStartTime() { return 0; }
    // A further status text; the index chooses which.
    virtual const char* GetStatusStringEx(SCA_ULONG) { return ""; }
    virtual SCA_ULONG GetTotalFiles() { return 0; }
    virtual SCA_UINT64 GetTotalSpace() { return 0; }

    // Told when the operation starts and when it has ended.
    virtual void OnProcessStart() {}
    virtual void OnProcessEnd() {}

    // 1 when the operation has completed (process status 1).
    virtual int IsCompleted() { return GetProcessStatus() == SCA_STATUS_COMPLETED ? 1 : 0; }
    virtual int IsSucceeded() { return GetProcessStatus() == SCA_STATUS_COMPLETED ? 1 : 0; }

    // Status class for a progress dialog: 1 completed, 3 idle, 4 running
    // (running, canceled and completed with errors), 5 anything else.
    virtual SCA_ULONG GetRepStatus()
    {
        switch (GetProcessStatus()) {
        case SCA_STATUS_COMPLETED: return 1;
        case SCA_STATUS_IDLE: return 3;
        case SCA_STATUS_RUNNING:
        case SCA_STATUS_CANCELED:
        case SCA_STATUS_COMPLETED_ERRORS: return 4;
        default: return 5;
        }
    }
};
