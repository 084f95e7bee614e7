// What the report worker (reports of the local store) and the report loader
// (reports a server keeps) share around their modes: the settings a report is
// read with, the arguments a starter keeps for its mode, the starters' checks
// of their lists, the owner lookup, and the steps around each listed report
// (status text, progress, stop test). How a listed report is read and how the
// thread starts is each one's own.
#pragma once

#include "SCA_DupJobThread.h"
#include "SCA_DupReportPass.h"
#include "SCA_DupUserLoader.h"
#include "SCA_List.h"

#include <cstddef>
#include <functional>

class SCA_ConfigObj;
class SCA_DupClassifier;
class SCA_DupConfigUser;
class SCA_DupReport;
class SCA_DupReportInfo;
class SCA_SearchCommand;
class SCA_SearchReport;
class SPP_Config;

class SCA_DupReportJob : public SCA_DupJobThread {
public:
    SCA_ULONG GetMode() const { return m_mode; }
    // Pool threads of the last owner lookup (0: walked directly).
    SCA_ULONG GetUserPoolWorkers() const { return m_users.GetWorkersUsed(); }

protected:
    // owner names the job in the owner lookup's messages and when its thread
    // is slow to stop.
    SCA_DupReportJob(const char* owner, SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* settings);

    // Starts the thread for the mode m_mode names. 1 when it started.
    virtual int StartProcess() = 0;
    // Reads the listed report into report (cleared already); reports why it
    // cannot, each message starting with context. 1 or 0.
    virtual int ReadListed(SCA_DupReportInfo* info, SCA_DupReport* report, const char* context) = 0;

    // The starter of a mode over listed reports: an empty list is refused
    // (reported as invalidList), then prepare, when given, checks and keeps
    // the mode's own arguments (0 refuses); then the thread starts.
    int StartOnReports(SCA_List<SCA_DupReportInfo*>* reports, const char* invalidList, SCA_ULONG mode,
                       const std::function<int()>& prepare = nullptr);
    // The starter of a mode over report files, each item's name a path: an
    // empty list is refused (reported as invalidList); then the thread starts.
    int StartOnFiles(SCA_List<SCA_ULONG>* files, const char* invalidList, SCA_ULONG mode);
    // Keep the directory of an export (one that exists) or the file name of
    // a summary. A text too long for its buffer would name another place and
    // is refused rather than cut, as are null and empty ones; a refusal is
    // reported as invalid and leaves the buffer as it was. 1 or 0.
    int KeepDirectory(const char* directory, const char* invalid);
    int KeepFileName(const char* fileName, const char* invalid);
    // Copies text whole into a buffer of size bytes: 0, the buffer as it
    // was, for a null or empty text or one that does not fit.
    static int CopyWhole(char* buffer, std::size_t size, const char* text);

    // The per-report loop steps, the status text naming the work ("Please
    // Wait, <doing> Report n of m ..."); stopFirst: the stop test comes
    // before the progress.
    SCA_DupReportPass Pass(const char* doing = "Processing", int stopFirst = 0);
    // Progress and the 100 ms stop test after an entry; 1 when the loop
    // goes on. Once an owner lookup has begun, the lookup writes the
    // progress instead.
    int NextReport(SCA_ULONG position, SCA_ULONG count);
    // The owners of the report's files. 1 done or stopped (success), 0
    // failed; *stopped tells which.
    int DoLoadUsers(SCA_DupReport* report, int* stopped);

    SPP_Config* m_config;
    SCA_DupConfigUser* m_userConfig;
    SCA_ConfigObj* m_settings;

    // The mode of the run and the arguments its starter kept.
    SCA_ULONG m_mode = SCA_NONE;
    SCA_DupReport* m_report = nullptr;
    SCA_ULONG m_reportId = SCA_NONE;
    char m_directory[SCA_PATH_SIZE] = {};
    char m_fileName[SCA_PATH_SIZE] = {};
    SCA_ULONG m_format = 0;
    SCA_ULONG m_summarySections = 0;
    SCA_ULONG m_summaryDays = 30;
    SCA_List<SCA_DupReportInfo*>* m_reportList = nullptr;
    SCA_List<SCA_ULONG>* m_fileList = nullptr;
    SCA_DupClassifier* m_classifier = nullptr;
    SCA_ULONG m_clsMode = 0;
    SCA_SearchCommand* m_searchCommand = nullptr;
    SCA_SearchReport* m_searchReport = nullptr;

    SCA_DupUserLoader m_users;
    // Set once an owner lookup has begun: the per-report percentage is then
    // no longer written.
    int m_usersProgress = 0;
};
