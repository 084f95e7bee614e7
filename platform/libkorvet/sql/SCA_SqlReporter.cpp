/*
 * Runs one delete, export, import, backup or restore at a time on a worker thread. A public start
 * method checks IsBusy, stores its inputs in members and calls Start, which resets the counters
 * and launches the thread; ThreadFunc settles the item list, hands each index to RunOne and sets
 * the final status. Progress, process status and counters are atomics and the status text has a
 * lock, so a dialog can poll them meanwhile. The inputs have no lock, which is why IsBusy must
 * come before they are written.
 */
#include "SCA_SqlReporter.h"

#include "SCA_Report.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportInfo.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

SCA_SqlReporter::SCA_SqlReporter(SPP_Config* config, SPP_ConfigUser* userConfig, SCA_ConfigObj* settings,
                                 SCA_SqlManager* manager)
    : m_config(config), m_userConfig(userConfig), m_settings(settings), m_manager(manager)
{
    m_status = 1;
}

SCA_SqlReporter::~SCA_SqlReporter()
{
    // The thread reads members of this object, so it has to end before they are destroyed.
    StopAll();
}

const char* SCA_SqlReporter::GetStatusString()
{
    // Each polling thread reads its own copy, so a text changing under it
    // is never read half-written.
    thread_local std::string copy;
    std::lock_guard<std::mutex> guard(m_textLock);
    // There is one copy per thread, shared by all reporters, so the returned pointer holds good
    // only until the same thread's next call.
    copy = m_text;
    return copy.c_str();
}

void SCA_SqlReporter::SetStatusString(const char* text)
{
    std::lock_guard<std::mutex> guard(m_textLock);
    m_text = text ? text : "";
}

SCA_ULONG SCA_SqlReporter::GetRepStatus()
{
    switch (GetProcessStatus()) {
    case SCA_STATUS_COMPLETED: return 1;
    case SCA_STATUS_IDLE: return 3;
    case SCA_STATUS_RUNNING: return 4;
    // A failed and a canceled operation both give 5.
    default: return 5;
    }
}

const char* SCA_SqlReporter::GetOperationName() const
{
    switch (m_operation) {
    case SCA_SQL_OP_DELETE: return "Delete";
    case SCA_SQL_OP_EXPORT: return "Export";
    case SCA_SQL_OP_IMPORT: return "Import";
    case SCA_SQL_OP_BACKUP: return "Backup";
    case SCA_SQL_OP_RESTORE: return "Restore";
    default: return "Operation";
    }
}

int SCA_SqlReporter::DoExportReport(SCA_SqlReportInfo*, const char*)
{
    // A report kind without its own export step ends here, and ThreadFunc counts the report as
    // failed.
    return 0;
}

int SCA_SqlReporter::DoImportReport(SCA_ULONG, const char*)
{
    return 0;
}

std::string SCA_SqlReporter::BuildExportFileName(const std::string& directory, SCA_ULONG reportId)
{
    char name[64];
    for (SCA_ULONG n = 0;; ++n) {
        // For id 12 the names tried are report_000012.bkr, report_000012_1.bkr,
        // report_000012_2.bkr and so on.
        if (n == 0)
            std::snprintf(name, sizeof(name), "/report_%.6" PRIu32 ".bkr", reportId);
        else
            std::snprintf(name, sizeof(name), "/report_%.6" PRIu32 "_%" PRIu32 ".bkr", reportId, n);
        std::string path = directory + name;
        struct stat st {};
        // lstat looks at a link itself, so even a link with no target counts as a taken name. Any
        // lstat error ends the search, so a missing directory gives the first name at once.
        if (::lstat(path.c_str(), &st) != 0)
            return path;
    }
}

int SCA_SqlReporter::IsBusy()
{
    // Both checks are needed: ThreadFunc sets its final status shortly before it returns, so the
    // thread can still be alive when the status no longer says running.
    if (GetProcessStatus() != SCA_STATUS_RUNNING && !IsRunning())
        return 0;
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlReporter::Start: an operation is already running.");
    return 1;
}

int SCA_SqlReporter::Start(SCA_ULONG operation)
{
    if (!m_manager) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlReporter::Start: no SQL database manager.");
        return 0;
    }
    m_operation = operation;
    m_total = 0;
    m_done = 0;
    m_failed = 0;
    SetProgress(0);
    // Set before the thread starts, so that it cannot overwrite the final status of a very short
    // operation.
    SetProcessStatus(SCA_STATUS_RUNNING);
    char text[SCA_NAME_SIZE];
    std::snprintf(text, sizeof(text), "%s, Please Wait ...", GetOperationName());
    SetStatusString(text);
    SCA_ULONG error = 0;
    // From here on the thread may be reading the members, so everything it needs has to be set
    // above.
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlReporter::Start: Cannot start process thread (ERR:%" PRIu32 ")", error);
        SetStatusString("Error");
        SetProcessStatus(SCA_STATUS_FAILED);
        return 0;
    }
    return 1;
}

int SCA_SqlReporter::StartDelete(const std::vector<SCA_ULONG>& reportIds)
{
    if (IsBusy())
        return 0;
    // A copy, so the caller's vector need not outlive this call.
    m_ids = reportIds;
    return Start(SCA_SQL_OP_DELETE);
}

int SCA_SqlReporter::StartExport(const std::vector<SCA_ULONG>& reportIds, const char* directory)
{
    if (IsBusy())
        return 0;
    m_ids = reportIds;
    m_directory = directory ? directory : "";
    return Start(SCA_SQL_OP_EXPORT);
}

int SCA_SqlReporter::StartImport(SCA_ULONG reportType, const std::vector<std::string>& files)
{
    if (IsBusy())
        return 0;
    m_reportType = reportType;
    m_files = files;
    return Start(SCA_SQL_OP_IMPORT);
}

int SCA_SqlReporter::StartBackup(const char* directory)
{
    if (IsBusy())
        return 0;
    m_directory = directory ? directory : "";
    return Start(SCA_SQL_OP_BACKUP);
}

int SCA_SqlReporter::StartRestore(SCA_ULONG reportType, const char* directory)
{
    if (IsBusy())
        return 0;
    m_reportType = reportType;
    m_directory = directory ? directory : "";
    return Start(SCA_SQL_OP_RESTORE);
}

int SCA_SqlReporter::StopAll()
{
    Unlock(__FILE__);
    return 1;
}

int SCA_SqlReporter::RunOne(std::size_t index)
{
    switch (m_operation) {
    case SCA_SQL_OP_DELETE: return m_manager->DeleteReport(m_ids[index]);
    case SCA_SQL_OP_EXPORT:
    case SCA_SQL_OP_BACKUP: {
        SCA_SqlReportInfo info;
        if (!m_manager->GetReportInfo(m_ids[index], &info))
            return 0;
        // The temporary file name lives until DoExportReport returns, not longer.
        return DoExportReport(&info, BuildExportFileName(m_directory, m_ids[index]).c_str());
    }
    case SCA_SQL_OP_IMPORT:
    case SCA_SQL_OP_RESTORE: return DoImportReport(m_reportType, m_files[index].c_str());
    default: return 0;
    }
}

SCA_ULONG SCA_SqlReporter::ThreadFunc()
{
    bool ok = true;
    if (m_operation == SCA_SQL_OP_BACKUP) {
        std::vector<SCA_SqlReportInfo*> infos;
        // Backup reads its list here, on the thread, so the caller does not wait for it. On
        // failure the entries already read are still freed below, but none is exported.
        ok = m_manager->GetReportList(SCA_NONE, &infos) != 0;
        m_ids.clear();
        for (SCA_SqlReportInfo* info : infos) {
            m_ids.push_back(info->GetReportId());
            delete info;
        }
    } else if (m_operation == SCA_SQL_OP_RESTORE) {
        m_files.clear();
        if (DIR* dir = ::opendir(m_directory.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                std::size_t length = std::strlen(entry->d_name);
                // The name needs at least one character before the ending: "a.bkr" is taken,
                // ".bkr" alone is not.
                if (length <= 4 || std::strcmp(entry->d_name + length - 4, ".bkr") != 0)
                    continue;
                std::string path = m_directory + "/" + entry->d_name;
                struct stat st {};
                if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                    m_files.push_back(path);
            }
            ::closedir(dir);
            // readdir returns names in no set order.
            std::sort(m_files.begin(), m_files.end());
        } else {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlReporter::Restore: Cannot open directory - %s", m_directory.c_str());
            ok = false;
        }
    }
    bool byFile = m_operation == SCA_SQL_OP_IMPORT || m_operation == SCA_SQL_OP_RESTORE;
    std::size_t count = byFile ? m_files.size() : m_ids.size();
    m_total = static_cast<SCA_ULONG>(count);
    bool stopped = false;
    for (std::size_t i = 0; ok && i < count; ++i) {
        // Checked only between items, so a stop request never cuts a report in half.
        if (IsStopRequested()) {
            stopped = true;
            break;
        }
        if (RunOne(i))
            ++m_done;
        else
            ++m_failed;
        // The count cannot be zero inside the loop. Three items give 33, 66 and 100.
        SetProgress(static_cast<SCA_ULONG>((i + 1) * 100 / count));
    }
    if (stopped) {
        // In each branch the text is set before the status, so a poller that sees the final status
        // also finds its text. A cancel outranks failures: one failed report followed by a stop
        // shows as canceled, though the return value is 0.
        SetStatusString("Operation Canceled");
        SetProcessStatus(SCA_STATUS_CANCELED);
    } else if (!ok || m_failed.load()) {
        SetStatusString("Operation Failed");
        SetProcessStatus(SCA_STATUS_FAILED);
    } else {
        // An empty list never enters the loop, so 100 has to be set here.
        SetProgress(100);
        SetStatusString("Operation Successfully Completed");
        SetProcessStatus(SCA_STATUS_COMPLETED);
    }
    return ok && !m_failed.load() ? 1 : 0;
}
