// The thread the long report jobs run on (report worker, report loader, batch
// reporter): a start from idle, a run that ends with its status, percentage
// and text set, and a stop that takes the job back to idle.
//
// A job starts its run with StartJob, ends its ThreadFunc with EndJob, and
// calls StopAll from its own destructor, while its ThreadFunc can still run.
#pragma once

#include "SCA_DupJobProgress.h"
#include "SCA_ThreadObj.h"

#include <functional>

class SCA_DupJobThread : public SCA_DupJobProgress, public SCA_ThreadObj {
public:
    // Stops a running thread, then sets the status to 10. Always 1.
    int StopAll();

protected:
    // owner names the job when its thread is slow to stop. The status text
    // reads "Operation In Progress, Please Wait ..." until a run sets one.
    explicit SCA_DupJobThread(const char* owner);

    // Starts the thread when the job is idle (status 10), else reports
    // alreadyRunning and answers 0. reset, when given, runs once the start is
    // sure to go ahead, before the status reads 11 and the thread starts. A
    // thread that cannot start is reported as cannotStart with the system's
    // code ("(ERR:n)"); the job then fails with the text "Error". 1 when the
    // thread started.
    int StartJob(const char* alreadyRunning, const char* cannotStart, const std::function<void()>& reset = nullptr);
    // The end of a run: 100 % with "Operation Successfully Completed" and
    // status 1 when ok, else "Operation Failed" at 0 % and status 0; the
    // status is set last, so whoever sees it sees the text too. 1 or 0.
    SCA_ULONG EndJob(int ok);

private:
    const char* m_owner;
};
