// Sorts the duplicate files of a report into categories under one
// classification mode (100 to 134: extension, file type, size band, owner,
// time bands, dates, ages, custom rules, attributes, top directory, years,
// hours, group, domains, week days, host, share) and counts per category
// the files and the bytes they take.
//
// A run either goes on the classifier's own thread (Classify; the caller
// polls GetProcessStatus until it leaves 11) or on the caller's thread
// (DoClassify). ClassifyFile adds single file records of a running search
// to the same categories; its calls are serialised by the file lock, so
// several search workers may share one classifier, but no report walk may
// run meanwhile. The categories are read after a run through GetCatReport and
// GetCatHash; while a search may still call ClassifyFile, readers go through
// ReadCategories, which holds the file lock while they read. The report must not change while a run reads it: its owner
// stops the run (StopProcess, or destroys the classifier) before it changes
// or deletes the report.
#pragma once

#include "SCA_CatReport.h"
#include "SCA_ClsCommand.h"
#include "SCA_ClsModule.h"
#include "SCA_ClsResultsModule.h"
#include "SCA_MountTable.h"
#include "SCA_Sync.h"
#include "SCA_ThreadObj.h"
#include "SCA_ViewClassifier.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

class SCA_ConfigObj;
class SCA_DupFile;
class SCA_DupReport;
class SCA_DupSet;
class SCA_FileTask;
class SCA_SearchRuleList;
class SCA_SearchRuleSet;
class SCA_UserList;
class SPP_Config;
class SPP_ConfigUser;
class SPP_PathHash;
struct tagSCA_DUP_FILE;
struct tagSCA_DUP_SIGNATURE;

class SCA_DupClassifier : public SCA_ThreadObj, public SCA_ViewClassifier {
public:
    SCA_DupClassifier(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params, SCA_SearchRuleSet* customRules);
    ~SCA_DupClassifier() override;

    void Destroy() override { delete this; }

    int Init() { return ClearAll(); }
    // Stops a running thread, empties the categories and the module and
    // resets status (10), progress and counts; mode and settings stay.
    int ClearAll();
    int InitCustomRules();

    // Starts a run on the classifier's thread; 1 when it started.
    int Classify(SCA_DupReport* report, SCA_ULONG mode, int markedOnly, SCA_SearchRuleList* ruleFilter);
    // Runs on the caller's thread (a thread run still going is stopped
    // first). With clear 0 the counts are added to the categories already
    // held. 1 or 0.
    int DoClassify(SCA_DupReport* report, SCA_ULONG mode, int clear, SCA_SearchRuleList* ruleFilter);
    // Stops the thread and sets the status to 10; always 1.
    int StopProcess();
    // Called on the classifier's thread when a Classify run has ended, after
    // its status (1 or 0) and progress are set, so an owner that polls can
    // take the result at once instead of on its next poll. It must only hand
    // the news on (post an event), never call back into the classifier. Set
    // while no run is going; DoClassify never calls it.
    void SetEndNotice(std::function<void()> notice) { m_endNotice = std::move(notice); }
    // Classifies one file record of a running search (the signature record
    // gives its size) under the mode: 100-109, 113, 115-119 and 121-126.
    // Owners come from the report's user list, directories and sample paths
    // from the path table. Any other mode is reported and gives 0.
    int ClassifyFile(SCA_DupReport* report, SPP_PathHash* pathHash, tagSCA_DUP_SIGNATURE* signature,
                     tagSCA_DUP_FILE* file, SCA_ULONG mode);

    // Calls reader with the categories (and their totals) while no
    // ClassifyFile changes them, so a results window or the server reads a
    // consistent state during a search. The reader must not call back into
    // the classifier. Returns the reader's result.
    int ReadCategories(const std::function<int(SCA_CatReport* categories)>& reader);

    const char* GetClsModeDescription() const { return SPP_GetClsModeDescription(m_clsMode); }

    SCA_ULONG GetProcessStatus() override { return m_processStatus.load(); }
    SCA_ULONG GetProgress() override { return m_progress.load(); }
    SCA_ULONG GetClsMode() const { return m_clsMode; }
    SCA_ULONG GetTotalFiles() const { return m_fileCount.load(); }
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace.load(); }
    SCA_ULONG GetCatCount() const { return m_catReport.GetCatCount(); }
    SCA_CatReport* GetCatReport() { return &m_catReport; }
    SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* GetCatHash() { return m_catReport.GetCatHash(); }
    SCA_ClsModule* GetModule() { return &m_module; }
    SCA_ClsCommand* GetClsCommand() { return &m_clsCommand; }
    SCA_ULONG GetHistoryDays() const { return m_historyDays; }
    void SetHistoryDays(SCA_ULONG days) { m_historyDays = days; }
    int GetFetchUserNames() const { return m_fetchUserNames; }
    void SetFetchUserNames(int flag) { m_fetchUserNames = flag; }
    int GetBuildShortNames() const { return m_buildShortNames; }
    void SetBuildShortNames(int flag) { m_buildShortNames = flag; }
    int GetPreBuildCategories() const { return m_preBuildCategories; }
    void SetPreBuildCategories(int flag) { m_preBuildCategories = flag; }
    SCA_ULONG GetMinYear() const { return m_minYear; }
    void SetMinYear(SCA_ULONG year) { m_minYear = year; }
    SCA_ULONG GetMaxYear() const { return m_maxYear; }
    void SetMaxYear(SCA_ULONG year) { m_maxYear = year; }

    SCA_ULONG ThreadFunc() override;

protected:
    int InitModule();
    int MatchSearchRules(SCA_DupFile* file);
    // The category of that name (found or made); with a file its sample
    // path becomes the file's full path, without one it is cleared.
    int GetCategory(const char* name, tagSCA_CLS_CATEGORY** out, SCA_DupFile* file);
    // The same for a search's file record and a path table; the sample path
    // is set only when both are given.
    int GetCategoryEx(const char* name, tagSCA_CLS_CATEGORY** out, SPP_PathHash* pathHash, tagSCA_DUP_FILE* file);

    // The dispatch by mode.
    int DoClassify();

    int ClassifyByExtension();
    int ClassifyByPlugin();
    int ClassifyBySize();
    int ClassifyByUser();
    int ClassifyByTime();
    int ClassifyByDate();
    int ClassifyByDays();
    int ClassifyByRules();
    int ClassifyByAttributes();
    int ClassifyByDirectory();
    int ClassifyByYear();
    int ClassifyByHour();
    int ClassifyByGroup();
    int ClassifyByUserDomain();
    int ClassifyByGroupDomain();
    int ClassifyByWDay();
    int ClassifyByHost();
    int ClassifyByShare();

    int ClassifyFileByExtension(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByPlugin(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileBySize(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByUser(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByTime(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByDate(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByDays(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByRules(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByAttributes(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByDirectory(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByYear(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByHour(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByGroup(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByUserDomain(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByGroupDomain(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByWDay(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByHost(SCA_DupSet* set, SCA_DupFile* file);
    int ClassifyFileByShare(SCA_DupSet* set, SCA_DupFile* file);

    // The same operations on a search's file records (ClassifyFile).
    int ClassifyFileByExtension(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByPlugin(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileBySize(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByUser(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByTime(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByDate(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByRules(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByAttributes(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByDirectory(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByYear(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByHour(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByGroup(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByUserDomain(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);
    int ClassifyFileByGroupDomain(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file);

private:
    typedef int (SCA_DupClassifier::*FileOp)(SCA_DupSet*, SCA_DupFile*);
    typedef int (SCA_DupClassifier::*SearchFileOp)(tagSCA_DUP_SIGNATURE*, tagSCA_DUP_FILE*);

    // One file as the category rules see it, whether a report's file or a
    // search's record. A search's file ignores short names and the year
    // range, and takes its owner and group from the user list alone.
    struct ClsFile {
        SCA_ULONG mode;
        const char* name;
        SCA_ULONG pathId;
        SCA_ULONG userId;
        SCA_ULONG attributes;
        SCA_UINT64 size;
        SCA_UINT64 times[3]; // creation, modification, last access
        SPP_PathHash* paths;
        SCA_UserList* users;
        SCA_DupReport* report;
        SCA_DupFile* reportFile; // a report walk's file, else null
        tagSCA_DUP_FILE* searchFile; // ClassifyFile's record, else null
    };
    // Adds the file to the category (or categories) of the mode; 0 when a
    // category cannot be had.
    typedef int (SCA_DupClassifier::*CategoryOp)(const ClsFile&);

    // The classification modes: the report walk and, for the modes
    // ClassifyFile serves, the operation on a search's record.
    struct ModeEntry {
        SCA_ULONG first;
        SCA_ULONG last;
        int (SCA_DupClassifier::*walk)();
        SearchFileOp searchFileOp;
    };
    static const ModeEntry* FindMode(SCA_ULONG mode);

    ClsFile ReportFileView(SCA_DupFile* file) const;
    ClsFile SearchFileView(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file) const;
    // Filters, category and count of a report's file, and category and
    // count of a search's file.
    int ClassifyReportFile(SCA_DupFile* file, CategoryOp op);
    int ClassifySearchFile(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file, CategoryOp op);

    int CategoryByExtension(const ClsFile& f);
    int CategoryBySize(const ClsFile& f);
    int CategoryByUser(const ClsFile& f);
    int CategoryByTime(const ClsFile& f);
    int CategoryByDate(const ClsFile& f);
    int CategoryByRules(const ClsFile& f);
    int CategoryByAttributes(const ClsFile& f);
    int CategoryByDirectory(const ClsFile& f);
    int CategoryByYear(const ClsFile& f);
    int CategoryByHour(const ClsFile& f);
    int CategoryByGroup(const ClsFile& f);
    int CategoryByUserDomain(const ClsFile& f);
    int CategoryByGroupDomain(const ClsFile& f);
    int CategoryByOwnerQuery(const ClsFile& f, int (*query)(const char*, char*, SCA_ULONG));

    // Calls the operation for every file of every set in report order,
    // updating the progress and polling the stop event after each set.
    int WalkReport(FileOp op);
    // The file passes the marked-only flag and the rule filter.
    int PassesFilters(SCA_DupFile* file);
    void CountFile(SCA_UINT64 size);
    // Counts the file in the category of that name (one file, its size);
    // with sample set the category's sample path becomes the file's path.
    int AddToCategory(const char* name, const ClsFile& f, int sample);
    // The category of that name with the sample path of the file in the
    // directory, or none when either is missing.
    int GetSampledCategory(const char* name, tagSCA_CLS_CATEGORY** out, SPP_PathHash* paths, SCA_ULONG pathId,
                           const char* fileName);
    // The chosen file time of the mode group starting at firstMode.
    static SCA_UINT64 FileTime(const ClsFile& f, SCA_ULONG firstMode);
    static const char* TimePrefix(const ClsFile& f, SCA_ULONG firstMode);
    static int FullName(const ClsFile& f, char* buffer, SCA_ULONG size);
    // Host and share of the file's directory, cached per directory id; 0
    // when the directory names neither a local nor a network location.
    int GetHostShare(SCA_DupFile* file, const std::string** host, const std::string** share);
    int PrepareRun(SCA_DupReport* report, SCA_ULONG mode, SCA_SearchRuleList* ruleFilter);

    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_ConfigObj* m_params;
    SCA_SearchRuleSet* m_customRules;
    SCA_SearchRuleList* m_ruleFilter = nullptr;
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> m_fileCount{0};
    std::atomic<SCA_UINT64> m_totalSpace{0};
    SCA_ULONG m_clsMode = SCA_NONE;
    SCA_ULONG m_historyDays = 30;
    int m_markedOnly = 0;
    int m_fetchUserNames = 0;
    int m_buildShortNames = 0;
    int m_preBuildCategories = 0;
    SCA_ULONG m_minYear = SCA_NONE;
    SCA_ULONG m_maxYear = SCA_NONE;
    SCA_DupReport* m_report = nullptr;
    SCA_UserList* m_userList = nullptr;
    SPP_PathHash* m_pathHash = nullptr;
    std::atomic<SCA_ULONG> m_progress{0};
    std::function<void()> m_endNotice;
    SCA_ClsModule m_module;
    SCA_ClsCommand m_clsCommand;
    SCA_CatReport m_catReport;
    SCA_ULONG m_today = 0;
    // Admits one ClassifyFile at a time: an auto-reset event that is set
    // while nobody holds it.
    SCA_Event m_fileLock{0, 0};

    // Per run: the file task of the rule and plug-in modes, the plug-in
    // results, and the host and share of each directory.
    std::unique_ptr<SCA_FileTask> m_task;
    // ClassifyFile's own file task, so that it never shares one with a walk.
    std::unique_ptr<SCA_FileTask> m_searchTask;
    // What the ClassifyFile call under way was given.
    SCA_DupReport* m_searchReport = nullptr;
    SPP_PathHash* m_searchPaths = nullptr;
    SCA_ULONG m_searchMode = SCA_NONE;
    SCA_ClsResultsModule* m_results = nullptr;
    SCA_List<SCA_ClsClass*> m_classes;
    struct HostShare {
        int valid;
        std::string host;
        std::string share;
    };
    std::unordered_map<SCA_ULONG, HostShare> m_hostShares;
    // A host's name as it was first met, by its name in upper case: one host
    // written in two cases is one category, shown one way.
    std::unordered_map<std::string, std::string> m_hostSpellings;
    SCA_MountTable m_mounts;
    int m_mountsLoaded = 0;
};
