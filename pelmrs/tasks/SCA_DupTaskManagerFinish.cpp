// Task manager: the finish of a search or a removal that ended or was
// stopped: the finisher's work off the manager's thread (the engine
// stopped, the report saved), then what the manager's thread does once it
// is done (the command's figures, a follow-up removal, the logs).
#include "SCA_DupTaskManager.h"

#include "SCA_DupActionManager.h"
#include "SCA_DupActionProc.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportManager.h"
#include "SCA_Escape.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"

#include <malloc.h>

#include <string>

// ---------------------------------------------------------------------------
// Finishing a search.

int SCA_DupTaskManager::DoStopScanTask(SCA_DupTask* task, int stopFlag)
{
    if (task->GetState() == SCA_STATUS_PENDING || task->GetState() == SCA_STATUS_IDLE) {
        task->SetState(SCA_STATUS_CANCELED);
        DecrementPending();
        return 1;
    }
    if (task->IsFinishing())
        return 1;
    SCA_DupManager* engine = task->GetScanManager();
    SCA_DupReportManager* reports = ReportManager();
    SPP_Config* config = m_config;
    SCA_DupConfigUser* user = m_user;
    SCA_ConfigObj* params = m_params;
    std::string reportsDir;
    {
        SCA_MutexLock cfg(ConfigLock());
        reportsDir = m_user->GetReportsDirectory();
    }
    int started = task->StartFinish(
        [this, engine, reports, config, user, params, reportsDir](SCA_DupTaskFinish* f) {
            engine->StopProcess(f->stopFlag);
            f->status = engine->GetProcessStatus();
            f->totalFiles = engine->GetTotalFiles();
            f->totalSpace = engine->GetTotalSpace();
            f->errorCount = engine->GetProcessLog()->GetErrorCount();
            SCA_DupReport* report = engine->GetDupReport();
            SCA_ULONG s = f->status;
            if (report->GetDupFiles() > 0 &&
                (s == SCA_STATUS_COMPLETED || s == SCA_STATUS_COMPLETED_ERRORS || s == SCA_STATUS_CANCELED)) {
                SCA_DupCommand* command = engine->GetDupCommand();
                if (!f->stopFlag && command->GetActionList()->Count() > 0 && report->GetDupSetCount() > 0) {
                    SCA_DupActionManager actions(config, user, params);
                    actions.AnalyzeDuplicates(command, report);
                    report->UpdateSelectedCounters();
                }
                SCA_ULONG reportId = SCA_NONE;
                if (reports && reports->AddReport(command, report, &reportId, nullptr)) {
                    f->reportSaved = 1;
                    f->reportId = reportId;
                } else if (reports) {
                    // The run's log says it, so that every door shows the
                    // error with the run.
                    f->reportLost = 1;
                    engine->GetProcessLog()->AddError(
                        reportsDir.c_str(), "Cannot save the report of the search; its duplicate sets were not kept");
                    f->errorCount = engine->GetProcessLog()->GetErrorCount();
                }
                f->dupFiles = report->GetDupFiles();
                f->dupSpace = report->GetDiskSpace();
                f->selectedFiles = report->GetSelectedFiles();
            }
            // The task keeps its engine, but no longer the report's data.
            report->ClearData();
            WakeThread();
        },
        stopFlag);
    if (!started) {
        // Without a finisher thread the finish runs here.
        engine->StopProcess(stopFlag);
    }
    return 1;
}

// A task that has run ends in its state, counted among those that completed
// (errors and cancels included) or those that failed.
void SCA_DupTaskManager::EndTask(SCA_DupTask* task, SCA_ULONG state)
{
    task->SetState(state);
    DecrementRunning();
    if (state == SCA_STATUS_COMPLETED || state == SCA_STATUS_COMPLETED_ERRORS || state == SCA_STATUS_CANCELED)
        ++m_completedTasks;
    else
        ++m_errorTasks;
}

void SCA_DupTaskManager::CompleteScanFinish(SCA_DupTask* task)
{
    SCA_DupTaskFinish f = task->CompleteFinish();
    SCA_DupManager* engine = task->GetScanManager();
    SCA_DupCommand* engineCommand = engine->GetDupCommand();
    SCA_REPORT(SCA_LEVEL_INFO, "%s - stop command", SCA_ShownText(engineCommand->GetName()).c_str());
    m_totalFiles += f.totalFiles;
    m_totalSpace += f.totalSpace;
    m_totalErrors += f.errorCount;
    // A run whose report could not be stored has lost what it found.
    SCA_ULONG s = f.reportLost ? SCA_STATUS_FAILED : f.status;

    if (f.reportSaved) {
        task->SetReportId(f.reportId);
        SCA_MutexLock cfg(ConfigLock());
        SCA_DupCommand* command = nullptr;
        if (m_user->GetCommandList()->GetCommand(task->GetCommandId(), &command) && command) {
            command->SetLastReportId(f.reportId);
            command->SetTotalFiles(f.totalFiles);
            command->SetTotalSpace(f.totalSpace);
            command->SetDupFiles(f.dupFiles);
            command->SetDiskSpace(f.dupSpace);
        }
        // A stop that was asked for never goes on to remove files.
        if (!f.stopFlag && f.selectedFiles > 0 && engineCommand->GetActionList()->Count() > 0 &&
            engineCommand->GetActionsMode() == SCA_DUP_ACTIONS_EXECUTE) {
            SCA_ULONG procId = SCA_NONE;
            if (DoCreateProcTask(f.reportId, 1, m_debugLevel, &procId)) {
                // The command stays running until its removal ends: the
                // link is made before the search shows its own end.
                {
                    std::lock_guard<std::mutex> guard(m_taskLock);
                    task->SetRemovalTaskId(procId);
                    if (SCA_DupTask* removal = FindTask(procId))
                        task->FollowRemoval(removal);
                }
                SCA_REPORT(SCA_LEVEL_INFO, "%s - start duplicate files removal task",
                           SCA_ShownText(engineCommand->GetName()).c_str());
            }
        }
    }

    int saveTaskLog = 0, saveErrorLog = 0, sendNotifications = 0;
    {
        SCA_MutexLock cfg(ConfigLock());
        saveTaskLog = m_user->GetSaveTaskLog();
        saveErrorLog = m_user->GetSaveErrorLog();
        sendNotifications = m_user->GetSendErrorNotifications();
    }
    if (saveTaskLog)
        WriteTaskLog(task, s);
    if (saveErrorLog && f.errorCount > 0)
        WriteErrorLog(task, s);
    if (sendNotifications && f.errorCount > 0)
        SendTaskErrorNotification(task, s);

    {
        SCA_MutexLock cfg(ConfigLock());
        m_user->AddTotalTasks();
        m_user->AddTotalFiles(f.totalFiles);
        m_user->AddTotalSpace(f.totalSpace);
        m_user->GetInputStats()->Update(engineCommand->GetInputs(), f.totalFiles, f.totalSpace);
    }

    EndTask(task, s);
    // A search frees its groups and sets from the arenas of many worker
    // threads; an idle server gives that memory back to the system instead
    // of keeping it for the next search.
    malloc_trim(0);
}

// ---------------------------------------------------------------------------
// Finishing a removal.

int SCA_DupTaskManager::DoStopProcTask(SCA_DupTask* task, int stopFlag)
{
    if (task->GetState() == SCA_STATUS_PENDING || task->GetState() == SCA_STATUS_IDLE) {
        task->SetState(SCA_STATUS_CANCELED);
        DecrementPending();
        return 1;
    }
    if (task->IsFinishing())
        return 1;
    SCA_DupActionProc* proc = task->GetActionProc();
    SCA_DupReport* report = task->GetReport();
    SCA_ULONG reportId = task->GetReportId();
    SCA_DupReportManager* reports = ReportManager();
    int started = task->StartFinish(
        [this, proc, report, reportId, reports](SCA_DupTaskFinish* f) {
            proc->StopProcess(f->stopFlag);
            f->status = proc->GetProcessStatus();
            f->errorCount = proc->GetProcessLog()->GetErrorCount();
            f->totalFiles = proc->GetTotalFiles();
            f->totalSpace = proc->GetTotalSpace();
            ForgetDoneSets(proc, report, reportId, reports);
            WakeThread();
        },
        stopFlag);
    if (!started) {
        proc->StopProcess(stopFlag);
        ForgetDoneSets(proc, report, reportId, reports);
    }
    return 1;
}

void SCA_DupTaskManager::ForgetDoneSets(SCA_DupActionProc* proc, SCA_DupReport* report, SCA_ULONG reportId,
                                        SCA_DupReportManager* reports)
{
    // A set whose files were all acted on no longer describes the disk; one
    // with a failed or unrun action still does and stays for another try.
    if (!report || !reports || reportId == SCA_NONE || proc->RemoveDoneSets(report) == 0)
        return;
    if (!reports->SaveReport(report, reportId))
        return;
    reports->UpdateReportEntry(report, reportId);
    reports->UnloadReport(0, reportId);
}

void SCA_DupTaskManager::CompleteProcFinish(SCA_DupTask* task)
{
    SCA_DupTaskFinish f = task->CompleteFinish();
    SCA_DupActionProc* proc = task->GetActionProc();
    int saveErrorLog = 0;
    {
        SCA_MutexLock cfg(ConfigLock());
        saveErrorLog = m_user->GetSaveErrorLog();
    }
    if (f.errorCount > 0 && saveErrorLog)
        WriteErrorReport(proc->GetProcessLog());
    // The removal ends as its processor ended: a file that could not be
    // removed shows as errors, a stop as canceled.
    SCA_ULONG s;
    if (f.stopFlag || f.status == SCA_STATUS_CANCELED)
        s = SCA_STATUS_CANCELED;
    else if (f.status == SCA_STATUS_COMPLETED_ERRORS)
        s = SCA_STATUS_COMPLETED_ERRORS;
    else if (f.status == SCA_STATUS_FAILED || f.status == SCA_STATUS_ABORTED)
        s = SCA_STATUS_FAILED;
    else
        s = SCA_STATUS_COMPLETED;
    // The search that started this removal takes its errors: its command
    // then shows them, never "Completed, Errors: 0". They are in place
    // before the removal shows its end, so that no reader of the command
    // sees the search's own end without them.
    if (f.errorCount > 0 || s == SCA_STATUS_FAILED) {
        std::lock_guard<std::mutex> guard(m_taskLock);
        for (auto& item : m_tasks) {
            SCA_DupTask* search = item.element;
            if (!search || search->GetRemovalTaskId() != task->GetTaskId())
                continue;
            search->SetRemovalErrors(f.errorCount ? f.errorCount : 1);
            if (search->GetState() == SCA_STATUS_COMPLETED)
                search->SetState(SCA_STATUS_COMPLETED_ERRORS);
        }
    }
    EndTask(task, s);
    SCA_REPORT(SCA_LEVEL_INFO, "%s - stop duplicates removal task",
               SCA_ShownText(proc->GetDupCommand()->GetName()).c_str());
}

void SCA_DupTaskManager::AfterFinish(SCA_DupTask* task)
{
    if (task->IsDeleteRequested()) {
        task->SetState(SCA_STATUS_CANCELED);
        DiscardTask(task);
    }
}
