// One duplicate search result in memory: the report description plus a
// readable summary ("Results"), the search inputs, the duplicate sets with
// their files, the directory path table, the owner list, selection counters
// and state flags. Stored as a report file or as a configuration-object tree
// (and by the SQL store).
//
// Sets are added with AddSet or AppendSet and removed with DeleteSet,
// RemoveSelectedSets, ClearData or ClearAll: those keep the index by set id
// that GetSet answers from. Code that walks GetSetList() may change the sets
// but not add or unlink list items.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupSet.h"
#include "SCA_IdHashTable.h"
#include "SCA_List.h"
#include "SCA_MemPool1.h"
#include "SCA_Time.h"
#include "SCA_UserList.h"
#include "SPP_PathHash.h"
#include "tagSCA_DUP_ACTION.h"

#include <memory>
#include <mutex>

#include <unordered_map>
#include <vector>

class SCA_DupCommand;
class SCA_DupManager;
class SCA_ProgressObj;
class SCA_SqlManager;
class SPP_Config;
class SPP_ConfigUser;

// Report type of a duplicate report, carried by report files, the SQL store
// and the index.
constexpr SCA_ULONG SCA_DUP_REPORT_TYPE = 201;
// Error code of Save when a part of the report could not be written.
constexpr SCA_ULONG SCA_DUP_REPORT_ERR_WRITE = 100144;
// Longest line of a report file. The longest texts a report holds are paths
// (a directory, an input, the comment, a set's action value) of less than
// SCA_PATH_SIZE bytes; a directory path line escapes its text twice (its own
// escapes, then the store's), so each byte takes at most 4 bytes in the file.
// The rest of any line (ids, sizes, times, a field name) fits in the margin.
constexpr std::size_t SCA_DUP_REPORT_LINE_LIMIT = 4 * SCA_PATH_SIZE + 256;

class SCA_DupReport : public SCA_DupReportInfo {
public:
    typedef SCA_ListItem<SCA_DupSet*> SetItem;

    SCA_DupReport(SPP_Config* config, SPP_ConfigUser* configUser, SCA_ConfigObj* settings);
    ~SCA_DupReport() override;

    SCA_DupReport(const SCA_DupReport&) = delete;
    SCA_DupReport& operator=(const SCA_DupReport&) = delete;

    SCA_ULONG GetType() const { return SCA_DUP_REPORT_TYPE; }
    SPP_Config* GetConfig() const { return m_config; }
    SPP_ConfigUser* GetConfigUser() const { return m_configUser; }
    SCA_ConfigObj* GetSettings() const { return m_settings; }

    SCA_List<SCA_ULONG>* GetInputs() { return &m_inputs; }
    SCA_List<SCA_DupSet*>* GetSetList() { return &m_sets; }
    SPP_PathHash* GetPathHash() { return &m_paths; }
    SCA_UserList* GetUserList() { return &m_users; }
    SCA_ConfigObj* GetResults() { return &m_results; }
    SCA_ULONG GetDupSetCount() const { return m_sets.Count(); }

    int IsSaved() const { return m_saved; }
    void SetSaved(int saved) { m_saved = saved ? 1 : 0; }
    int IsLoaded() const { return m_loaded; }
    void SetLoaded(int loaded) { m_loaded = loaded ? 1 : 0; }
    int IsPersistent() const { return (m_saved || m_loaded) ? 1 : 0; }
    // The step of the file times the report holds, in time units: a report
    // read from the database keeps whole seconds, the other forms the
    // millisecond or finer. A time on disk still matches a report time that
    // is its cut to this step.
    SCA_UINT64 GetTimeResolution() const { return m_timeResolution; }

    SCA_RECORD_VALUE(SCA_ULONG, TaskId, m_taskId)
    SCA_RECORD_VALUE(int, ShowUsers, m_showUsers)
    SCA_RECORD_VALUE(SCA_ULONG, SignatureType, m_signatureType)
    SCA_RECORD_VALUE(SCA_ULONG, MaxDisplaySet, m_maxDisplaySet)
    SCA_RECORD_TEXT(Comment, m_comment)
    SCA_RECORD_VALUE(SCA_ULONG, SelectedFiles, m_selectedFiles)
    SCA_RECORD_VALUE(SCA_UINT64, SelectedSpace, m_selectedSpace)
    // The "Version" that the last load read.
    const char* GetVersion() const { return m_version; }
    SCA_ULONG GetProcessedFiles() const { return m_processedFiles; }
    SCA_ULONG GetNextSetId() const { return m_nextSetId; }
    SCA_ProgressObj* GetProgress() const { return m_progress; }

    void AddTotalDirs() { ++m_totalDirs; }
    void AddTotalFiles(SCA_ULONG count = 1) { m_totalFiles += count; }
    void AddDupSets() { ++m_dupSets; }
    void AddDupFiles() { ++m_dupFiles; }
    void AddTotalSpace(SCA_UINT64 bytes) { m_totalSpace += bytes; }
    void AddDiskSpace(SCA_UINT64 bytes) { m_dupSpace += bytes; }
    void AddProcessTime(SCA_UINT64 amount) { m_processTime += amount; }

    // A new empty set under the next set id, appended to the set list.
    int AddSet(SCA_DupSet** out);
    // The same for a set the caller made and filled, with its list item
    // made beforehand by NewSetItem (on any thread): 1 when the report took
    // over item and set, 0 when the caller keeps both.
    static SetItem* NewSetItem(SCA_DupSet* set);
    int AddSetItem(SetItem* item);
    // Room in the set index for that many more sets, so that adding them
    // never moves it.
    void ReserveSets(SCA_ULONG count);
    // Appends a filled set under its own set id (readers of stored reports);
    // the report takes it over. The next set id is not changed.
    int AppendSet(SCA_DupSet* set);
    // The set with the id, found through the index. 1 or 0.
    int GetSet(SCA_ULONG id, SCA_DupSet** out) const;
    // Removes the set and its files and lowers "DupSets", "DupFiles" and the
    // dup space by what it contributed.
    int DeleteSet(SCA_ULONG id);
    // Removes one file other than the original from a set (a duplicate a
    // removal acted on) and lowers "DupFiles" and the dup space by it; a set
    // left with its original alone goes whole. 1 or 0.
    int DeleteSetFile(SCA_ULONG setId, SCA_ULONG fileId);
    int RemoveSelectedSets();
    // Deletes every set and empties the path table and the user list.
    int ClearData();
    // Back to the empty state but for the description's texts, ids, times,
    // excluded counters, error count and process status.
    int ClearAll();

    int UpdateSelectedCounters();
    SCA_ULONG CalcCurrentDupFileCount() const;
    // Appends one action per selected non-original file of every set that has
    // an original and an action, all from the pool.
    int BuildActionList(SCA_MemPool* pool, tagSCA_DUP_ACTION_LIST* list);
    // Counts one file of a save or load and feeds the progress receiver.
    void AddProcessFile();

    int IsLocal() const;
    int IsCurrent() const;
    int ShowResults();
    int ShowDuplicates();

    // Report file (always written as version "4.0"; "1.0" to "4.0" read).
    // With set flag 0 Load reads only the state and the user list.
    int Save(const char* file, SCA_ProgressObj* progress, SCA_ULONG* error);
    int Load(const char* file, SCA_ProgressObj* progress, int setFlag, SCA_ULONG* error);
    // Configuration-tree form: children "State", "UserList", "PathHash",
    // "SetList" of parent.
    int Save(SCA_ConfigObj* parent, SCA_ProgressObj* progress);
    int Load(SCA_ConfigObj* parent, SCA_ProgressObj* progress);

    // Copy of a text into the report's text pool, which lives until ClearData;
    // null when out of memory. For the readers of stored reports.
    const char* PoolText(const char* text, std::size_t length);
    // Takes over a pool that holds texts of the report's sets (one filled on
    // another thread); it lives until ClearData as the report's own does.
    // 1, or 0 when the caller keeps it.
    int AdoptTextPool(SCA_MemPool1* pool);

    // A directory path that file actions may act under: absolute, shorter
    // than SCA_PATH_SIZE, without ".." components.
    static int IsSafeDirectoryPath(const char* path);
    // A file name that stays inside its directory: not "." or "..", no '/',
    // shorter than SCA_PATH_SIZE.
    static int IsSafeFileName(const char* name);

protected:
    // Rebuilds the results object from the description.
    int UpdateResults();
    int SerializeReportState(SCA_ConfigObj* object);
    int DeserializeReportState(SCA_ConfigObj* object);
    int SerializeSetList(SCA_StringStor* store);
    int DeserializeSetList(SCA_StringStor* store);
    int SerializeSetList(SCA_ConfigObj* object);
    int DeserializeSetList(SCA_ConfigObj* object);

private:
    int LoadFile(SCA_StringStor* store, const char* file, int setFlag);
    int CheckPaths();
    void IndexSet(SetItem* item);
    void UnindexSet(SCA_ULONG id);
    SetItem* FindSetItem(SCA_ULONG id) const;
    void DeleteAllSets();

    SPP_Config* m_config;
    SPP_ConfigUser* m_configUser;
    SCA_ConfigObj* m_settings;
    // The progress of the running save or load. A report kept by the report
    // store may be saved by several connections at once (downloads): saves
    // take m_saveLock, so each runs with its own progress and count.
    std::mutex m_saveLock;
    SCA_ProgressObj* m_progress = nullptr;
    SCA_ULONG m_processedFiles = 0;
    SCA_ULONG m_taskId = SCA_NONE;
    SCA_ConfigObj m_results;
    SCA_List<SCA_ULONG> m_inputs;
    SCA_List<SCA_DupSet*> m_sets;
    SPP_PathHash m_paths;
    SCA_UserList m_users;
    SCA_ULONG m_selectedFiles = 0;
    SCA_UINT64 m_selectedSpace = 0;
    int m_saved = 0;
    int m_loaded = 0;
    SCA_UINT64 m_timeResolution = SCA_TIME_UNITS_PER_MS;
    int m_showUsers = 0;
    SCA_ULONG m_signatureType = SCA_NONE;
    char m_version[SCA_DATE_SIZE] = {};
    char m_comment[SCA_PATH_SIZE] = {};
    SCA_ULONG m_nextSetId = 0;
    SCA_ULONG m_maxDisplaySet = 10000;

    // Set index: slot = set id for the dense ids the engine and the readers
    // give; other ids in the map.
    std::vector<SetItem*> m_setSlots;
    std::unordered_map<SCA_ULONG, SetItem*> m_setMap;
    // Names, signatures and action values of loaded sets.
    SCA_MemPool1 m_textPool;
    // Names of the sets a search built on several threads.
    std::vector<std::unique_ptr<SCA_MemPool1>> m_adoptedPools;

    // --- Report database form (store/SCA_DupReportSql.cpp). -------------
public:
    // Stores the report as a new database report and gives its id; an empty
    // report (no scanned files or no sets) is refused. 1 or 0, and then
    // nothing of the report is left in the database.
    int Save(SCA_SqlManager* manager, SCA_ProgressObj* progress, SCA_ULONG* reportId);
    // Replaces the content with the stored report of the id. 1 or 0.
    int Load(SCA_SqlManager* manager, SCA_ProgressObj* progress, SCA_ULONG reportId);

protected:
    // Sets table rows become new sets (ids 0, 1, 2 ... in row order), entered
    // in the table under their stored number; files rows join their set by it.
    int DeserializeSets(SCA_SqlManager* manager, SCA_IdHashTable<SCA_DupSet*>* sets, const char* setsTable);
    int DeserializeFiles(SCA_SqlManager* manager, SCA_IdHashTable<SCA_DupSet*>* sets, const char* filesTable);

    // --- Export (output/SCA_DupReportExport.cpp). --------------------------
public:
    // Writes the report to file through a report exporter (format code and
    // report mode as the exporter takes them) and waits for it in 100 ms
    // steps. 1 when the exporter completed; the exporter reports its own
    // errors on its thread, and the first of them lands in *reason (when
    // given) for the caller to pass on. The error argument is not written.
    int Export(const char* file, SCA_ULONG format, SCA_ULONG mode, SCA_ULONG* error, std::string* reason = nullptr);

    // --- End of a search (engine/SCA_DupReportResults.cpp). --------------
public:
    // Fills the description from the search engine and the command it ran:
    // times, status, counters, host and user, inputs and their description
    // and signature, the global report id; then rebuilds the results object.
    int UpdateResults(SCA_DupManager* engine, SCA_DupCommand* command);
};
