/*
 * Creates the engine that fits a task's type, combines a search's state and errors with those of
 * the removal it started, and runs the slow end of a task on a finisher thread. StartFinish clears
 * the result record and starts the thread, the thread fills the record and raises the done flag,
 * and CompleteFinish joins it and hands the record over. The task counts as finishing until that
 * last call. Deletion joins the finisher before it touches the engine.
 */
#include "SCA_DupTask.h"

#include "SCA_DupActionProc.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_DupReport.h"
#include "SCA_ProcessLog.h"
#include "SCA_RecordText.h"
#include "SCA_Report.h"
#include "SPP_Config.h"

#include <memory>
#include <new>

SCA_DupTask::SCA_DupTask(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_ULONG type)
    : m_type(type), m_config(config), m_user(user), m_params(params)
{
    if (type == SCA_DUP_TASK_SCAN) {
        std::unique_ptr<SCA_DupManager> engine(new (std::nothrow) SCA_DupManager(config, user, params));
        if (!engine || !engine->GetStatus()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTask::SCA_DupTask: cannot create dup scan manager");
            // Returning here leaves the status unset, which is how the creator learns from
            // GetStatus that the task is unusable.
            return;
        }
        m_engine = engine.release();
    } else if (type == SCA_DUP_TASK_PROC) {
        std::unique_ptr<SCA_DupActionProc> engine(new (std::nothrow) SCA_DupActionProc(config, user));
        if (!engine || !engine->GetStatus()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTask::SCA_DupTask: cannot create dup action proc manager");
            return;
        }
        m_engine = engine.release();
    }
    m_status = 1;
}

SCA_DupTask::~SCA_DupTask()
{
    // Joined first, because the finisher's work may still be using the engine that is stopped and
    // destroyed below.
    JoinFinisher();
    if (m_engine) {
        SCA_ULONG status = m_engine->GetProcessStatus();
        if (status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED)
            m_engine->StopProcess(1);
        m_engine->Destroy();
        m_engine = nullptr;
    }
}

void SCA_DupTask::SetName(const char* text)
{
    sca_set_record_text(m_name, sizeof(m_name), text);
}

int SCA_DupTask::IsActiveState(SCA_ULONG state)
{
    return state == SCA_STATUS_IDLE || state == SCA_STATUS_RUNNING || state == SCA_STATUS_PAUSED ||
                   state == SCA_STATUS_PENDING
               ? 1
               : 0;
}

SCA_ULONG SCA_DupTask::GetWorkState() const
{
    SCA_ULONG own = GetState();
    if (IsActiveState(own) || !m_removalState)
        return own;
    SCA_ULONG removal = m_removalState->load();
    return IsActiveState(removal) ? removal : own;
}

void SCA_DupTask::FollowRemoval(SCA_DupTask* removal)
{
    // Starts from the removal's present state; its SetState updates the value from then on. Shared
    // ownership lets either task be deleted first.
    auto shared = std::make_shared<std::atomic<SCA_ULONG>>(removal->GetState());
    removal->m_followedBy = shared;
    m_removalState = std::move(shared);
}

SCA_ULONG SCA_DupTask::GetErrorCount() const
{
    SCA_ULONG own = 0;
    if (m_engine)
        if (SCA_ProcessLog* log = m_engine->GetProcessLog())
            own = log->GetErrorCount();
    return own + GetRemovalErrors();
}

SCA_DupManager* SCA_DupTask::GetScanManager() const
{
    return m_type == SCA_DUP_TASK_SCAN ? static_cast<SCA_DupManager*>(m_engine) : nullptr;
}

SCA_DupActionProc* SCA_DupTask::GetActionProc() const
{
    return m_type == SCA_DUP_TASK_PROC ? static_cast<SCA_DupActionProc*>(m_engine) : nullptr;
}

void SCA_DupTask::SetReport(SCA_DupReport* report)
{
    m_report.reset(report);
}

int SCA_DupTask::StartFinish(std::function<void(SCA_DupTaskFinish*)> work, int stopFlag)
{
    if (m_finishing.load())
        return 0;
    // Assigning to a std::thread that is still joinable would end the program, so an earlier
    // finisher is joined first.
    JoinFinisher();
    m_finish = SCA_DupTaskFinish();
    m_finish.stopFlag = stopFlag;
    m_finishStopped = stopFlag ? 1 : 0;
    m_finishDone = 0;
    m_finishing = 1;
    try {
        m_finisher = std::thread([this, work = std::move(work)] {
            work(&m_finish);
            // Set last, so whoever sees 1 finds m_finish completely written.
            m_finishDone.store(1);
        });
    } catch (...) {
        m_finishing = 0;
        return 0;
    }
    return 1;
}

SCA_DupTaskFinish SCA_DupTask::CompleteFinish()
{
    JoinFinisher();
    m_finishing = 0;
    return m_finish;
}

void SCA_DupTask::JoinFinisher()
{
    if (m_finisher.joinable())
        m_finisher.join();
}
