// Task manager: the finish of a search or a removal that ended or was
// stopped: the finisher's work off the manager's thread (the engine
// stopped, the report saved), then what the manager's thread does once it
// is done (the command's figures, a follow-up removal, the logs).
#include "SCA_DupTaskManager.h"

#include "SCA_ConfigObj.h"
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
    // The report goes to the server's own store before the save and mail
    // its command asks for: those may wait on a database or a mail server,
    // and a stop or kill meanwhile must not lose what the search found.
    engine->SetHoldReportOutputs(1);
    int started = task->StartFinish(
        [this, engine, reports, config, user, params, reportsDir](SCA_DupTaskFinish* f) {
            engine->StopProcess(f->stopFlag);
            f->status = engine->GetProcessStatus();
            f->totalFiles = engine->GetTotalFiles();
            f->totalSpace = engine->GetTotalSpace();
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
                }
                f->dupFiles = report->GetDupFiles();
                f->dupSpace = report->GetDiskSpace();
                f->selectedFiles = report->GetSelectedFiles();
            }
            // A save that fails is an error of the run: its status and error
            // count are read after it.
            engine->RunHeldReportOutputs();
            f->status = engine->GetProcessStatus();
            f->errorCount = engine->GetProcessLog()->GetErrorCount();
            // The task keeps its engine, but no longer the report's data.
            report->ClearData();
            WakeThread();
        },
        stopFlag);
    if (!started) {
        // Without a finisher thread the finish runs here.
        engine->StopProcess(stopFlag);
        engine->RunHeldReportOutputs();
    }
    return 1;
}

void SCA_DupTaskManager::AbandonReportOutputs()
{
    std::lock_guard<std::mutex> guard(m_taskLock);
    auto abandon = [](SCA_DupTask* task) {
        if (SCA_DupManager* engine = task ? task->GetScanManager() : nullptr)
            engine->AbandonReportOutputs();
    };
    for (auto& item : m_tasks)
        abandon(item.element);
    for (SCA_DupTask* task : m_discarded)
        abandon(task);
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
    SCA_REPORT(SCA_LEVEL_INFO, "%s - stop command", SCA_ShownName(engineCommand->GetName()).c_str());
    m_totalFiles += f.totalFiles;
    m_totalSpace += f.totalSpace;
    m_totalErrors += f.errorCount;
    // A run whose report could not be stored has lost what it found; one
    // stopped while it saved its report ends canceled, with the report.
    SCA_ULONG s = f.reportLost ? SCA_STATUS_FAILED : task->IsFollowUpCanceled() ? SCA_STATUS_CANCELED : f.status;

    int removalStarted = 0;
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
        // A stop that was asked for never goes on to remove files, nor
        // does a run stopped while it saved its report.
        if (!f.stopFlag && !task->IsFollowUpCanceled() && f.selectedFiles > 0 &&
            engineCommand->GetActionList()->Count() > 0 && engineCommand->GetActionsMode() == SCA_DUP_ACTIONS_EXECUTE) {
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
                removalStarted = 1;
                SCA_REPORT(SCA_LEVEL_INFO, "%s - start duplicate files removal task",
                           SCA_ShownName(engineCommand->GetName()).c_str());
            }
        }
    }

    // A run that goes on to remove files has not ended yet: its records are
    // written when the removal has, with the removal's errors.
    if (!removalStarted)
        WriteRunRecords(task, s, engine->GetProcessLog());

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
            f->errorCount = proc->GetProcessLog()->GetErrorCount();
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
    // A set whose files were all acted on no longer describes the disk, nor
    // does a file acted on in a set that stays for another try.
    if (!report || !reports || reportId == SCA_NONE)
        return;
    if (proc->RemoveDoneSets(report) == 0) {
        reports->EndRewrite(reportId);
        return;
    }
    std::string reason;
    if (reports->RewriteReport(report, reportId, &reason))
        return;
    // The store hands out the report as it now is and writes it later; the
    // removal has not done all it was asked, and says so with its errors.
    char file[SCA_PATH_SIZE];
    reports->BuildReportFileName(reportId, file, sizeof(file));
    std::string text = "Cannot write the report as the removal left it (" + reason +
                       "); the server holds it and writes it again at its next chance";
    proc->GetProcessLog()->AddError(file, text.c_str());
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
    else if (f.status == SCA_STATUS_FAILED || f.status == SCA_STATUS_ABORTED)
        s = SCA_STATUS_FAILED;
    else if (f.status == SCA_STATUS_COMPLETED_ERRORS || f.errorCount > 0)
        s = SCA_STATUS_COMPLETED_ERRORS;
    else
        s = SCA_STATUS_COMPLETED;
    // The search that started this removal takes its errors: its command
    // then shows them, never "Completed, Errors: 0". They are in place
    // before the removal shows its end, so that no reader of the command
    // sees the search's own end without them.
    SCA_DupTask* search = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        for (auto& item : m_tasks) {
            if (item.element && item.element->GetRemovalTaskId() == task->GetTaskId()) {
                search = item.element;
                break;
            }
        }
        if (search && (f.errorCount > 0 || s == SCA_STATUS_FAILED)) {
            search->SetRemovalErrors(f.errorCount ? f.errorCount : 1);
            if (search->GetState() == SCA_STATUS_COMPLETED)
                search->SetState(SCA_STATUS_COMPLETED_ERRORS);
        }
    }
    // The run the search began ends here: its records hold the removal's
    // errors after the search's own.
    if (search) {
        SCA_ConfigObj whole("ProcessLog");
        SCA_ProcessLog runLog;
        SCA_ProcessLog* searchLog = search->GetEngine()->GetProcessLog();
        int merged = SerializeRunLog(searchLog, proc->GetProcessLog(), &whole) && runLog.Deserialize(&whole);
        WriteRunRecords(search, search->GetState(), merged ? &runLog : searchLog);
    }
    EndTask(task, s);
    SCA_REPORT(SCA_LEVEL_INFO, "%s - stop duplicates removal task",
               SCA_ShownName(proc->GetDupCommand()->GetName()).c_str());
}

void SCA_DupTaskManager::AfterFinish(SCA_DupTask* task)
{
    if (task->IsDeleteRequested()) {
        task->SetState(SCA_STATUS_CANCELED);
        DiscardTask(task);
    }
}
