// The report store of one user configuration: the reports directory with its
// numbered report files "report_%.6lu.bkr" and their index, and the SQL report
// database when the user configuration enables ODBC. Reports mode 0 is the
// local store, 1 the database; any other mode is an error.
//
// Besides the stored reports it keeps, by number, loaded reports (two small
// caches, one per mode, at most 2 reports each, the one used longest ago
// evicted first) and the display state of each report. The analysis views
// over its reports are kept by SCA_DupReportViewTable.
//
// Threads: the server's task manager, every connection and the web pages use
// one manager at once. One lock covers the index, the caches and the display
// states; a long step (saving or loading a report file, a database load) runs
// outside it, so a slow load never holds up a listing. Reports and display
// states are handed out under shared ownership (the Ref forms): a report that
// a thread holds stays alive when the cache evicts it or the report is
// unloaded or deleted, and so does a display state that is deleted while
// held. A display state serves one thread at a time (SCA_DupUseSlot):
// holding its Ref is holding its use, and a second thread asking for it
// waits until the first lets go (so a thread holds one of them at a time).
// The raw-pointer forms are for single-threaded callers (the command-line
// program, tests): what they hand out lives until the cache drops it. Threads
// read the index through the manager's own operations (SerializeIndex,
// GetReportInfo with a copy, FillFilterValues, CopyReports, IsReportExists);
// GetReportIndex is for single-threaded use.
//
// Ids are never reused: the next id stays above every id handed out and above
// every report file found in the directory, and a new report never writes
// over an existing file but takes the next free id.
#pragma once

#include "SCA_DupReportIndex.h"

#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/types.h>

class SCA_ConfigObj;
class SCA_DupCommand;
class SCA_DupConfigUser;
class SCA_DupReport;
class SCA_DupReportDisplay;
class SCA_ProgressObj;
class SCA_SqlManager;
class SPP_Config;
template <class T>
struct SCA_DupUseSlot;

// Error codes of ImportReport.
constexpr SCA_ULONG SCA_DUP_IMPORT_ERR_FILE = 100144; // refused or unreadable file
constexpr SCA_ULONG SCA_DUP_IMPORT_ERR_INDEX = 100137; // no index entry could be added
// Status of a report that is already in the index.
constexpr SCA_ULONG SCA_DUP_REPORT_EXISTS = 100145;

typedef std::shared_ptr<SCA_DupReport> SCA_DupReportRef;
typedef std::shared_ptr<SCA_DupReportDisplay> SCA_DupReportDisplayRef;

class SCA_DupReportManager : public SCA_List<SCA_DupReportInfo*> {
public:
    SCA_DupReportManager(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* settings);
    ~SCA_DupReportManager() override;

    SCA_DupReportManager(const SCA_DupReportManager&) = delete;
    SCA_DupReportManager& operator=(const SCA_DupReportManager&) = delete;

    // Makes the reports directory when missing and loads the index. A
    // damaged index (kept aside as ".bad" and reported) or a missing one is
    // rebuilt from the report files of the directory; a file that cannot be
    // read is left out and named. The next id is raised above every report
    // file of the directory.
    int Init();
    int BuildReportFileName(SCA_ULONG reportId, char* buffer, SCA_ULONG size) const;

    int AddReport(SCA_DupCommand* command, SCA_DupReport* report, SCA_ULONG* reportId, SCA_ProgressObj* progress);
    // Stores a report received from a client in the store of the mode: a
    // new report file (no pruning) or a new database report under the
    // database's id. A mode whose store cannot take it (the database not
    // configured or not reached) fails with the reason reported; nothing is
    // stored elsewhere. A new report file's entry takes commandId, the id of
    // this server's command that made it (SCA_NONE: not known).
    int AddReportEx(SCA_ULONG reportsMode, SCA_DupReport* report, SCA_ULONG* reportId, SCA_ULONG commandId = SCA_NONE);
    // Adds a report file already in the reports directory to the local store
    // (mode 0; any other mode is refused): only a regular
    // file named "report_" + digits + ".bkr" there that the index does not
    // hold yet. It is renamed (never over another file) to the name of the id
    // it gets. Anything else: error code 100144 and the index unchanged.
    // commandOf (when given) names the id of this server's command of a
    // name, or SCA_NONE: the report's label names the command that made it,
    // and the entry takes that command's id. It is called with no lock of
    // the store held.
    int ImportReport(SCA_ULONG reportsMode, const char* fileName, SCA_ULONG* errorCode, SCA_ULONG* reportId,
                     const std::function<SCA_ULONG(const char*)>& commandOf = nullptr);
    int SaveReport(SCA_DupReport* report, SCA_ULONG reportId);
    // After a removal acted on a report of the local store: what is left of
    // the report replaces its file, and its figures its index entry, so that
    // every list and page of the reports shows what the disk now holds.
    // Readers get the report and the figures at once; what cannot be
    // written now (a full disk, a file that may not be replaced) is kept in
    // memory and written at the store's next write (a search's report, a
    // save, a delete, the next removal) and when the store is cleared. 1
    // when the file and the index were written; 0 with the reason.
    // A rewrite held in memory is also kept on disk beside the reports (see
    // HeldCopyPath) where it can be, so that a stop or a kill does not lose
    // it: the next Init takes it back.
    int RewriteReport(SCA_DupReport* report, SCA_ULONG reportId, std::string* reason);
    // The file that holds the report the store serves for a local id: its
    // report file, or the kept copy of a rewrite its file could not take
    // yet (written now when it is not on disk). Every door that hands out,
    // exports or archives a report hands out this file. 0 with the reason
    // when the id is not listed or the served report cannot be put in a file.
    int GetServedReportFile(SCA_ULONG reportId, std::string* path, std::string* reason = nullptr);
    // A removal is about to act on the files of a local report (the one it
    // acts on, as loaded): a mark beside the reports stays until the report
    // file holds what the removal leaves. The mark names each folder of the
    // report's files with the device and inode it has now; its creation
    // comes first, so a full disk that takes no more leaves an empty mark,
    // which proves a folder only by the searched folder it is in (there,
    // not empty, on its device). A store that starts and finds a mark without
    // a kept copy (the server was stopped or killed before either could be
    // written) takes out of the report the files gone from a folder that is
    // still the one the mark names; a folder away or replaced (unmounted,
    // covered by another mount) proves nothing, so its files stay and the
    // mark stays for a later start. EndRewrite takes the mark back when the
    // removal changed nothing in the report.
    void BeginRewrite(SCA_ULONG reportId, SCA_DupReport* report);
    void EndRewrite(SCA_ULONG reportId);
    int LoadReport(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReport* report, SCA_ProgressObj* progress);

    int GetReport(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReportRef* report);
    int GetReport(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReport** report);
    int UnloadReport(SCA_ULONG reportsMode, SCA_ULONG reportId);
    // Deletes a report. In the local store the index that no longer lists
    // it is written first and the file goes only then (whatever save says,
    // which older callers pass): an index that cannot be written keeps the
    // report, listed and on disk, and a file that cannot be removed (an
    // immutable file, a directory that may not be changed) keeps the report
    // listed, the index written again with it; the failure names the reason
    // and the file (also in *reason when given).
    int DeleteReport(SCA_ULONG reportsMode, SCA_ULONG reportId, int save, std::string* reason = nullptr);
    // Deletes reports of a mode: in the local store all of them with one
    // index write, or none; the database deletes each it can.
    int DeleteReports(SCA_ULONG reportsMode, const std::set<SCA_ULONG>& reportIds, std::string* reason = nullptr);
    int DeleteAllReports();

    int GetReportDisplay(SCA_ULONG reportId, SCA_DupReportDisplayRef* display);
    int GetReportDisplay(SCA_ULONG reportId, SCA_DupReportDisplay** display);
    int DeleteReportDisplay(SCA_ULONG reportId);

    // Drops every cached report and display state and empties the index
    // (files are not touched); the next id is kept. Rewritten reports not
    // yet written are tried once more, and stay for the next Init when they
    // still cannot be.
    int ClearAll();

    SCA_DupReportIndex* GetReportIndex() { return &m_index; }
    SPP_Config* GetConfig() const { return m_config; }
    SCA_DupConfigUser* GetUserConfig() const { return m_user; }
    SCA_ULONG GetReportCount();
    int GetReportInfo(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReportInfo** info);
    // A copy of the entry into the caller's object.
    int GetReportInfo(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReportInfo* copy);
    int IsReportExists(SCA_ULONG reportsMode, SCA_ULONG reportId);

    // The index read under the lock, for any thread.
    int SerializeIndex(SCA_ULONG reportsMode, SCA_ConfigObj* target, SCA_ULONG* reportsStatus);
    int IsReportExists(SCA_ULONG reportsMode, const char* date, const char* time, const char* hostName,
                       const char* label, const char* inputSignature, SCA_ULONG* reportId);
    int CopyReports(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode, const char* pattern,
                    SCA_List<SCA_DupReportInfo*>* target);
    int FillFilterValues(SCA_ULONG reportsMode, SCA_ULONG column, SCA_ConfigObj* values, int showAll);
    SCA_ULONG GetReportsStatus();
    // The id the next stored report gets, read under the lock.
    SCA_ULONG GetNextReportId();

private:
    struct CachedReport {
        SCA_ULONG id;
        SCA_DupReportRef report;
    };
    typedef SCA_DupUseSlot<SCA_DupReportDisplay> DisplaySlot;

    static int IsValidMode(SCA_ULONG reportsMode) { return reportsMode <= 1; }
    std::string ReportFilePath(SCA_ULONG reportId) const;
    // Without a command, the entry takes commandId (SCA_NONE: not known).
    int StoreReport(SCA_DupCommand* command, SCA_DupReport* report, SCA_ULONG* reportId, SCA_ProgressObj* progress,
                    int prune, SCA_ULONG commandId = SCA_NONE);
    // Takes the next id whose file name is free and creates that file empty
    // (exclusively), so no other writer can take the name. Under the lock.
    int ClaimReportFile(SCA_ULONG* reportId, std::string* path, dev_t* device, ino_t* inode);
    // Removes a file this manager created, when it is still that file.
    static void RemoveOwnFile(const std::string& path, dev_t device, ino_t inode);
    void RaiseIdsAboveFiles();
    // At Init, under the lock: a report file of the store's own name that
    // the index does not list is listed from its header; an empty one (a
    // claimed name whose save never came) is removed.
    void ListUnlistedFiles();
    // Fills the empty index from the headers of the report files of the
    // directory (each under the id of its name), names every file it cannot
    // read, and saves the index. Without a report file a missing index
    // (damaged 0) stays missing. Under the lock; 1 or 0.
    int RebuildIndex(int damaged);
    // Mode 0 delete of ids, under the lock: the index without them is
    // written first, then their entries and files go; 0 (nothing deleted,
    // the reason given) when the index cannot be written.
    int DeleteLocal(const std::set<SCA_ULONG>& reportIds, std::string* reason);
    // Writes the index under the lock; a failure leaves it to the next
    // write (m_indexUnsaved).
    int SaveIndexLocked();
    // Writes the rewritten reports that could not be written before, and
    // the index when it could not be; no lock held.
    void WriteUnsaved();
    // A rewrite kept on disk while its report file cannot take it:
    // "<reports directory>/rewritten/report_%.6lu.bkr".
    std::string HeldCopyPath(SCA_ULONG reportId) const;
    // Writes the held copy of a rewrite (whole or not at all); no lock held.
    // 0 with the reason.
    int WriteHeldCopy(SCA_DupReport* report, SCA_ULONG reportId, std::string* reason);
    // Removes the held copy once the report file holds the report, or the
    // report is gone.
    void DropHeldCopy(SCA_ULONG reportId);
    // At Init, under the lock: every held copy of a listed report is
    // written to its report file, or served in its place with the figures
    // it has; a copy of a report no longer listed goes. A listed report
    // marked by BeginRewrite without a copy is mended from the disk.
    void TakeHeldCopies();
    // "<reports directory>/rewritten/report_%.6lu.pending".
    std::string RewriteMarkPath(SCA_ULONG reportId) const;
    // A folder's identity as a removal's mark holds it.
    struct FolderId {
        SCA_UINT64 device;
        SCA_UINT64 inode;
    };
    // The folders a mark names; 0 (none taken) when the mark is not one
    // BeginRewrite wrote whole enough to name any: an entry cut short ends
    // the list.
    int ReadRewriteMark(SCA_ULONG reportId, std::map<std::string, FolderId>* folders) const;
    // Takes out of a report the files no longer on the disk (a set left
    // with fewer than two goes whole), but only from a folder that is still
    // the one in folders (with none there, one inside a searched folder of
    // the report that is there and not empty); the folders of missing files
    // that are away or another one go to unchecked. How many sets or files
    // went.
    static SCA_ULONG MendFromDisk(SCA_DupReport* report, const std::map<std::string, FolderId>& folders,
                                  std::set<std::string>* unchecked);
    // At Init: index entries whose figures disagree with their report
    // file's header take the header's (a stop between a rewritten report
    // and the index save), where the header is the entry's report (its
    // moment, date, time and id). Every listed file's header is read,
    // whatever the file times say. Under the lock; 1 when an entry changed.
    int MendIndexFigures();
    void DropCached(SCA_ULONG reportsMode, SCA_ULONG reportId);
    // Loads a report for the cache (no lock held); null on failure.
    SCA_DupReportRef LoadForCache(SCA_ULONG reportsMode, SCA_ULONG reportId, const std::string& fileName);
    int ConnectSql(SCA_SqlManager* manager, const char* operation);
    int LoadSqlReport(SCA_SqlManager* manager, SCA_DupReport* report, SCA_ULONG reportId, SCA_ProgressObj* progress);
    // A fresh index for one database-list operation, built without the lock;
    // its database list then replaces the embedded index's one.
    void KeepSqlList(SCA_DupReportIndex* from);

    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_ConfigObj* m_settings;
    SCA_DupReportIndex m_index;

    std::mutex m_lock;
    // Ids whose files are claimed and still being written: not in the index
    // yet, and their files belong to the saver until it indexes them.
    std::set<SCA_ULONG> m_saving;
    std::deque<CachedReport> m_cache[2];
    std::map<std::pair<SCA_ULONG, SCA_ULONG>, std::shared_future<SCA_DupReportRef>> m_loading;
    std::map<SCA_ULONG, std::shared_ptr<DisplaySlot>> m_displays;
    // Reports a removal rewrote whose files could not be replaced yet: the
    // store hands these out in place of their files until they are written.
    std::map<SCA_ULONG, SCA_DupReportRef> m_unsaved;
    // The index in memory holds what its file could not be given yet.
    int m_indexUnsaved = 0;
};
