// Runs a file-search command over the duplicate files of a report instead of
// over a disk, adding every file its rules accept to a search report.
//
// The search runs on the finder's thread; callers poll GetProcessStatus
// while it is 11, then call StopAll and read the search report. The report
// must not change and the search report must not be read while a search
// runs: the owner stops the finder (StopAll, or destroys it) first.
#pragma once

#include "SCA_ProgressObj.h"
#include "SCA_ThreadObj.h"

#include <atomic>
#include <memory>

class SCA_ConfigObj;
class SCA_DupFile;
class SCA_DupReport;
class SCA_FileTask;
class SCA_SearchCommand;
class SCA_SearchReport;
class SCA_UserList;
class SPP_Config;
class SPP_ConfigUser;
class SPP_PathHash;

class SCA_DupFinder : public SCA_ProgressObj, public SCA_ThreadObj {
public:
    SCA_DupFinder(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params);
    ~SCA_DupFinder() override;

    void Destroy() override { delete this; }

    int Init() { return ClearAll(); }
    // Stops a running search; status 10, counters 0, text "Idle". The time
    // and rate of the last search stay. Always 1.
    int ClearAll();
    // Starts a search; 1 when it started.
    int StartSearch(SCA_DupReport* report, SCA_SearchCommand* command, SCA_SearchReport* searchReport);
    // Stops the thread and sets the status to 10; always 1.
    int StopAll();

    SCA_ULONG GetProcessStatus() override { return m_processStatus.load(); }
    SCA_ULONG GetStatusCode() const { return m_statusCode.load(); }
    // The status texts are constants, so the pointer stays valid while the
    // search thread moves on to the next one.
    const char* GetStatusString() override { return m_statusText.load(); }
    SCA_ULONG GetProgress() override { return m_progress.load(); }
    void SetProgress(SCA_ULONG percent) override { m_progress.store(percent); }
    SCA_ULONG GetTotalFiles() override { return m_totalFiles.load(); }
    SCA_UINT64 GetTotalSpace() override { return m_totalSpace.load(); }
    SCA_UINT64 GetProcessTime() const { return m_processTime.load(); }
    double GetFilesPerSec() const { return m_filesPerSec.load(); }

    SCA_ULONG ThreadFunc() override;

protected:
    int DoSearch(SCA_ULONG* error);
    int ProcessFile(SCA_DupFile* file, SCA_ULONG* error);

private:
    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_ConfigObj* m_params;
    std::atomic<const char*> m_statusText{"Idle"};
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> m_statusCode{0};
    SCA_DupReport* m_report = nullptr;
    SPP_PathHash* m_pathHash = nullptr;
    SCA_UserList* m_userList = nullptr;
    SCA_SearchCommand* m_command = nullptr;
    SCA_SearchReport* m_searchReport = nullptr;
    std::atomic<SCA_ULONG> m_progress{0};
    std::atomic<SCA_ULONG> m_processed{0};
    std::atomic<SCA_ULONG> m_totalFiles{0};
    std::atomic<SCA_UINT64> m_totalSpace{0};
    std::atomic<SCA_UINT64> m_processTime{0};
    std::atomic<double> m_filesPerSec{0};
    std::unique_ptr<SCA_FileTask> m_task;
};
