/*
 * Takes a job from idle to running and on to completed or failed, setting status, percentage and
 * text together. StartJob accepts only an idle job, so a finished one goes through StopAll before
 * it can run again.
 */
#include "SCA_DupJobThread.h"

#include "SCA_Report.h"

SCA_DupJobThread::SCA_DupJobThread(const char* owner) : m_owner(owner)
{
    m_state.SetStatusString("Operation In Progress, Please Wait ...");
}

int SCA_DupJobThread::StartJob(const char* alreadyRunning, const char* cannotStart, const std::function<void()>& reset)
{
    if (GetProcessStatus() != SCA_STATUS_IDLE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", alreadyRunning);
        return 0;
    }
    if (reset)
        reset();
    // Running is set before Lock starts the thread: set afterwards, it could overwrite the end
    // status of a run that finished at once.
    SetProcessStatus(SCA_STATUS_RUNNING);
    SetProgress(0);
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s (ERR:" SCA_FMT_UL ")", cannotStart, error);
        m_state.SetStatusString("Error");
        SetProcessStatus(SCA_STATUS_FAILED);
        SetProgress(0);
        return 0;
    }
    return 1;
}

SCA_ULONG SCA_DupJobThread::EndJob(int ok)
{
    if (ok) {
        SetProgress(100);
        m_state.SetStatusString("Operation Successfully Completed");
        SetProcessStatus(SCA_STATUS_COMPLETED);
    } else {
        m_state.SetStatusString("Operation Failed");
        SetProgress(0);
        SetProcessStatus(SCA_STATUS_FAILED);
    }
    return ok ? 1 : 0;
}

int SCA_DupJobThread::StopAll()
{
    if (IsRunning())
        Unlock(m_owner);
    SetProcessStatus(SCA_STATUS_IDLE);
    return 1;
}
