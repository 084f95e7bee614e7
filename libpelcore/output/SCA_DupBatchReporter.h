// Exports one duplicate report many times over on a thread of its own, once
// per rule list of a rule set: each file keeps only the sets that its list
// selects and is named after the list ("<dir>/<family> Report <name>.<ext>").
// The results window uses it to export the report it shows once per
// category while a progress dialog polls it.
//
// Batch modes: 0 at most 10 sets per file (statistics summary), 1 at most
// 100 (one original per set), 2 at most 1,000,000 with every file of each
// set. A list name is cleaned into a file name that stays in the directory;
// each file's title carries the name as the list has it, and the report
// has its own title back when the run ends.
//
// A reporter that has finished a run must be reset by StopAll before the
// next one. A stop between two files ends the run as completed; a stop while
// a file is being filtered or exported fails that file and the run.
#pragma once

#include "SCA_DupJobThread.h"

#include <atomic>
#include <set>
#include <string>

class SCA_ConfigObj;
class SCA_DupConfigUser;
class SCA_DupReport;
class SCA_SearchRuleList;
class SCA_SearchRuleSet;
class SPP_Config;

class SCA_DupBatchReporter : public SCA_DupJobThread {
public:
    SCA_DupBatchReporter(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* settings);
    ~SCA_DupBatchReporter() override;

    SCA_DupBatchReporter(const SCA_DupBatchReporter&) = delete;
    SCA_DupBatchReporter& operator=(const SCA_DupBatchReporter&) = delete;

    // Stores the inputs and starts the thread; 1 when it started.
    int SaveReports(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, SCA_SearchRuleSet* rules,
                    const char* directory);
    // The file a run writes for the rule list of that name into the
    // directory, normalised, into path (at most size bytes); 0 for a format
    // without a file or a name that does not fit. taken, when given, holds
    // the files of the lists before this one in the run: a list whose name
    // comes out as one of them (names that differ only past a file name's
    // room, or only in characters no file name holds) is given a file of
    // its own, numbered " (2)", " (3)" ..., and its file is added. A caller
    // asks with it, walking the lists in order, before a run replaces files
    // of an earlier one.
    static int BuildReportPath(SPP_Config* config, SCA_ULONG format, const char* directory, const char* listName,
                               char* path, SCA_ULONG size, std::set<std::string>* taken = nullptr);

    SCA_ULONG ThreadFunc() override;

protected:
    int StartProcess();
    int DoSaveReports();
    int DoSaveReport(const char* path, SCA_SearchRuleList* rules);

private:
    SPP_Config* m_config;
    SCA_DupConfigUser* m_userConfig;
    SCA_ConfigObj* m_settings;
    SCA_DupReport* m_report = nullptr;
    SCA_ULONG m_format = 0;
    SCA_ULONG m_mode = 0;
    char m_directory[SCA_PATH_SIZE] = {};
    SCA_SearchRuleSet* m_rules = nullptr;
};
