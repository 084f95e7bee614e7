// Task manager: the records a finished task leaves outside the server's
// memory: the daily tasks log, an errors log per search with errors, an
// error report per removal with errors, and the error mail handed to the
// notification thread. Their failures are reported and never change the
// task's result.
#include "SCA_DupTaskManager.h"

#include "SCA_ConfigObj.h"
#include "SCA_DataRoot.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_EmailOptions.h"
#include "SCA_Escape.h"
#include "SCA_File.h"
#include "SCA_FileList.h"
#include "SCA_Path.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace {

// Logs kept of each kind.
constexpr SCA_ULONG kKeptLogs = 10;

// The configured log directory, normalised; empty when it is not a
// directory. The default one, <data root>/logs, is made when missing.
std::string LogDirectory(const char* configured)
{
    char dir[SCA_PATH_SIZE] = "";
    if (!configured || !*configured || !SCA_NormalizePath(configured, dir, sizeof(dir)) || !dir[0])
        return {};
    std::string root = SCA_GetDataRootPath();
    if (!root.empty() && SCA_NormalizePath(root + "/logs") == dir && !SCA_IsPathExists(dir))
        ::mkdir(dir, 0700);
    return SCA_IsDirectory(dir) ? std::string(dir) : std::string();
}

// Only names of exactly the generated form are ever pruned: a user's
// "pelmrs_tasks_notes.txt" beside the logs stays.
std::string DatePattern()
{
    return "[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]";
}
std::string TimePattern()
{
    return "[0-9][0-9][0-9][0-9][0-9][0-9]";
}

// A log written in the same second as another of its kind takes the same
// name with "_2", "_3", ... before ".txt"; at most this many a second.
constexpr int kLogsASecond = 999;

// Whether the name is one of a log of the same second (the suffix above).
bool IsSameSecondSuffix(std::string_view rest)
{
    if (rest == ".txt")
        return true;
    if (rest.size() < 6 || rest.front() != '_' || rest.substr(rest.size() - 4) != ".txt")
        return false;
    std::string_view number = rest.substr(1, rest.size() - 5);
    return number.size() <= 3 && number.front() != '0' &&
           number.find_first_not_of("0123456789") == std::string_view::npos;
}

// Creates a log of its own: stem.txt, or the first of stem_2.txt,
// stem_3.txt, ... that does not exist; an existing file is never opened. The
// name taken, or "" with *error set.
std::string CreateOwnLog(const std::string& stem, SCA_File* file, SCA_ULONG* error)
{
    for (int n = 1; n <= kLogsASecond; ++n) {
        std::string name = n == 1 ? stem + ".txt" : stem + "_" + std::to_string(n) + ".txt";
        *error = 0;
        if (file->Open(name.c_str(), SCA_FILE_WRITE | SCA_FILE_CREATE | SCA_FILE_EXCL, error))
            return name;
        if (*error != EEXIST)
            return "";
    }
    return "";
}

// Keeps the newest logs matching the pattern (and, where given, whose name
// after the pattern's fixed head passes accept). 1, or 0 when the listing or
// the sort failed (nothing is deleted then).
int KeepNewestLogs(const std::string& dir, const std::string& pattern, std::size_t head = 0,
                   bool (*accept)(std::string_view rest) = nullptr)
{
    SCA_FileList files;
    if (!files.Update(dir.c_str(), pattern.c_str()))
        return 0;
    if (accept) {
        for (SCA_FileList::Item* it = files.GetHead(); it;) {
            SCA_FileList::Item* next = it->next;
            std::string_view name = it->element->GetName();
            if (name.size() < head || !accept(name.substr(head))) {
                delete it->element;
                files.DeleteListItem(it);
            }
            it = next;
        }
    }
    if (files.Count() <= kKeptLogs)
        return 1;
    if (!files.Sort(SCA_FILELIST_SORT_TIME, SCA_FILELIST_DESCENDING))
        return 0;
    files.RemoveFilesFromHead(kKeptLogs);
    files.DeleteFiles();
    return 1;
}

// The result fields, then "Error Count", "Report Id", "Task Id" and "Task
// Status", each "%-16s" name and value.
int WriteTaskLines(SCA_File* file, SCA_DupTask* task, SCA_ULONG state, SCA_ULONG errorCount)
{
    SPP_ProcManager* engine = task->GetEngine();
    if (SCA_ConfigObj* results = engine ? engine->GetResults() : nullptr)
        for (SCA_Field* f = results->GetHead(); f; f = f->GetNext()) {
            if (f->IsConfigObj())
                continue;
            const char* value = f->GetValue();
            if (!file->WriteStringEx("%-16s%s", f->GetName(), value ? value : ""))
                return 0;
        }
    return file->WriteStringEx("%-16s" SCA_FMT_UL, "Error Count", errorCount) &&
                   file->WriteStringEx("%-16s" SCA_FMT_UL, "Report Id", task->GetReportId()) &&
                   file->WriteStringEx("%-16s" SCA_FMT_UL, "Task Id", task->GetTaskId()) &&
                   file->WriteStringEx("%-16s%s", "Task Status", SCA_DupTaskManager::GetTaskStatusName(state))
               ? 1
               : 0;
}

// The engine's own status text, or one for the state the run ended in when
// that differs (a removal's errors, a report that could not be stored).
const char* RunStatusText(SPP_ProcManager* engine, SCA_ULONG state)
{
    if (engine->GetProcessStatus() == state)
        return engine->GetStatusString();
    switch (state) {
    case SCA_STATUS_COMPLETED_ERRORS: return "Operation Completed With Errors";
    case SCA_STATUS_FAILED: return "Operation Failed";
    default: return SCA_DupTaskManager::GetTaskStatusName(state);
    }
}

} // namespace

std::string SCA_DupTaskManager::ConfiguredText(const char* (SPP_ConfigUser::*getter)() const)
{
    SCA_MutexLock cfg(ConfigLock());
    const char* text = (m_user->*getter)();
    return text ? text : "";
}

int SCA_DupTaskManager::WriteTaskLog(SCA_DupTask* task, SCA_ULONG state, SCA_ProcessLog* log)
{
    std::string configured = ConfiguredText(&SPP_ConfigUser::GetTaskLogDirectory);
    std::string dir = LogDirectory(configured.c_str());
    if (dir.empty()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid tasks log directory - %s", SCA_ShownName(configured).c_str());
        return 0;
    }
    const char* product = SPP_GetProductSName(m_config->GetProductType());
    tagSCA_DATE date{};
    SCA_GetCurrentDate(&date);
    char name[SCA_PATH_SIZE];
    std::snprintf(name, sizeof(name), "%s/%s_tasks_%.4d%.2d%.2d.txt", dir.c_str(), product, date.Year, date.Month,
                  date.Day);
    SCA_NormalizePath(name, name, sizeof(name));

    if (!AppendTaskBlock(name, task, state, log))
        return 0;
    return KeepNewestLogs(dir, std::string(product) + "_tasks_" + DatePattern() + ".txt");
}

int SCA_DupTaskManager::AppendTaskBlock(const char* name, SCA_DupTask* task, SCA_ULONG state, SCA_ProcessLog* log)
{
    SCA_File file;
    SCA_ULONG error = 0;
    if (SCA_IsPathExists(name)) {
        // Earlier blocks stay as they are: the new block goes after them.
        if (!file.Open(name, SCA_FILE_MODE_WRITE_EXISTING, &error)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create tasks log file - %s", SCA_ShownName(name).c_str());
            return 0;
        }
        SCA_UINT64 size = 0;
        if (!file.GetFileSize(&size, &error)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get log file size: %s", SCA_ShownName(name).c_str());
            return 0;
        }
        if (!file.Seek(size, &error)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot seek to the end of the log file: %s", SCA_ShownName(name).c_str());
            return 0;
        }
    } else if (!file.Open(name, SCA_FILE_MODE_CREATE, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create tasks log file - %s", SCA_ShownName(name).c_str());
        return 0;
    }
    file.WriteString("----------------------------------------");
    WriteTaskLines(&file, task, state, log ? log->GetErrorCount() : 0);
    file.Flush();
    return 1;
}

int SCA_DupTaskManager::WriteErrorLog(SCA_DupTask* task, SCA_ULONG state, SCA_ProcessLog* log)
{
    std::string configured = ConfiguredText(&SPP_ConfigUser::GetTaskLogDirectory);
    std::string dir = LogDirectory(configured.c_str());
    if (dir.empty()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid tasks log directory - %s", SCA_ShownName(configured).c_str());
        return 0;
    }
    const char* product = SPP_GetProductSName(m_config->GetProductType());
    tagSCA_DATE date{};
    tagSCA_TIME time{};
    SCA_GetCurrentDate(&date);
    SCA_GetCurrentTime(&time);
    char stem[SCA_PATH_SIZE];
    std::snprintf(stem, sizeof(stem), "%s/%s_errors_%.4d%.2d%.2d_%.2d%.2d%.2d", dir.c_str(), product, date.Year,
                  date.Month, date.Day, time.Hour, time.Minute, time.Second);
    SCA_NormalizePath(stem, stem, sizeof(stem));

    {
        // Each run keeps its own log, also beside another of the same second.
        SCA_File file;
        SCA_ULONG error = 0;
        if (CreateOwnLog(stem, &file, &error).empty()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create error log file - %s.txt (%s)", SCA_ShownName(stem).c_str(),
                       std::strerror(static_cast<int>(error)));
            return 0;
        }
        SCA_ULONG errors = log ? log->GetErrorCount() : 0;
        WriteTaskLines(&file, task, state, errors);
        file.WriteString("");
        file.WriteStringEx(SCA_FMT_UL " Error%s:", errors, errors == 1 ? "" : "s");
        file.WriteString("");
        if (log)
            log->SaveTextReport(&file);
        file.Flush();
    }

    const std::string prefix = std::string(product) + "_errors_";
    return KeepNewestLogs(dir, prefix + DatePattern() + "_" + TimePattern() + "*.txt",
                          prefix.size() + std::strlen("YYYYMMDD_HHMMSS"), IsSameSecondSuffix);
}

void SCA_DupTaskManager::WriteErrorReport(SCA_ProcessLog* log)
{
    if (!log)
        return;
    // The error-log directory when it is set and exists, else the home
    // directory, else the data root's logs; never the root of the system
    // disk.
    std::string dir;
    std::string configured = ConfiguredText(&SPP_ConfigUser::GetErrorLogDirectory);
    if (!configured.empty() && SCA_IsDirectory(configured.c_str()))
        dir = configured;
    char home[SCA_PATH_SIZE] = "";
    if (dir.empty() && SCA_GetUserDir(home, sizeof(home)) && home[0] && SCA_IsDirectory(home) &&
        SCA_NormalizePath(std::string_view(home)) != "/")
        dir = home;
    if (dir.empty())
        dir = LogDirectory((SCA_GetDataRootPath() + "/logs").c_str());
    if (dir.empty())
        return;
    char day[64];
    char clock[64];
    SCA_GetDateStringEx(day, sizeof(day), "-");
    SCA_GetTimeStringEx(clock, sizeof(clock), "");
    char stem[SCA_PATH_SIZE];
    std::snprintf(stem, sizeof(stem), "%s/pelimor_errors_%s_%s", dir.c_str(), day, clock);
    SCA_NormalizePath(stem, stem, sizeof(stem));
    // Each removal keeps its own report, also beside another of the same
    // second.
    SCA_File file;
    SCA_ULONG error = 0;
    std::string name = CreateOwnLog(stem, &file, &error);
    if (name.empty()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create error report file - %s.txt (%s)", SCA_ShownName(stem).c_str(),
                   std::strerror(static_cast<int>(error)));
        return;
    }
    if (!log->SaveTextReport(&file) || !file.Flush())
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot write error report file - %s", SCA_ShownName(name).c_str());
}

int SCA_DupTaskManager::SendTaskErrorNotification(SCA_DupTask* task, SCA_ULONG state, SCA_ProcessLog* log)
{
    // The notification is only queued here, so the settings it copies are
    // held for the whole call.
    SCA_MutexLock cfg(ConfigLock());
    if (!m_user->GetEnableEmail() || !m_user->GetSendErrorNotifications())
        return 1;
    SPP_ProcManager* engine = task->GetEngine();
    if (!engine)
        return 0;
    const char* name = task->GetName();
    const char* status = RunStatusText(engine, state);
    char text[SCA_NAME_SIZE * 2 + 8];
    std::snprintf(text, sizeof(text), "%s - %s", name, status);
    SCA_EmailOptions* options = m_user->GetErrorNotificationsOptions();
    char subject[SCA_NAME_SIZE * 3];
    const char* custom = options->GetSubject();
    if (custom && *custom)
        std::snprintf(subject, sizeof(subject), "%s", custom);
    else
        std::snprintf(subject, sizeof(subject), "Pelimor Notification: %s", text);
    return m_actionsCtrl.SendErrorNotification(name, log, m_user->GetErrorNotificationsAddress(), subject, text, status,
                                               options)
               ? 1
               : 0;
}

void SCA_DupTaskManager::WriteRunRecords(SCA_DupTask* task, SCA_ULONG state, SCA_ProcessLog* log)
{
    int saveTaskLog = 0, saveErrorLog = 0, sendNotifications = 0;
    {
        SCA_MutexLock cfg(ConfigLock());
        saveTaskLog = m_user->GetSaveTaskLog();
        saveErrorLog = m_user->GetSaveErrorLog();
        sendNotifications = m_user->GetSendErrorNotifications();
    }
    SCA_ULONG errors = log ? log->GetErrorCount() : 0;
    if (saveTaskLog)
        WriteTaskLog(task, state, log);
    if (saveErrorLog && errors > 0)
        WriteErrorLog(task, state, log);
    if (sendNotifications && errors > 0)
        SendTaskErrorNotification(task, state, log);
}
