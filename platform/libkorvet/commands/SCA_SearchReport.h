// One file-search result: its description, the searched inputs, the found
// files' directories and owners, and the result totals.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_List.h"
#include "SCA_SearchReportInfo.h"
#include "SCA_SearchResult.h"
#include "SCA_UserList.h"
#include "SPP_PathHash.h"

class SCA_FileTask;
class SCA_SearchCommand;
class SCA_SearchFilePool;

class SCA_SearchReport : public SCA_SearchReportInfo {
public:
    // Report type code of file searches.
    static constexpr SCA_ULONG TYPE = 208;

    SCA_SearchReport() : m_results("Results") {}
    ~SCA_SearchReport() override { ClearResults(); }

    SCA_ULONG GetType() const { return TYPE; }
    // A report that lives in a file: saved to one or loaded from one.
    int IsPersistent() const { return (m_saved || m_loaded) ? 1 : 0; }

    int IsSaved() const { return m_saved; }
    void SetSaved(int flag) { m_saved = flag; }
    int IsLoaded() const { return m_loaded; }
    void SetLoaded(int flag) { m_loaded = flag; }
    SCA_RECORD_TEXT(Version, m_version)
    SCA_RECORD_TEXT(Comment, m_comment)
    SCA_RECORD_VALUE(SCA_ULONG, SearchFlags, m_searchFlags)
    SCA_RECORD_VALUE(SCA_ULONG, MaxDisplayResult, m_maxDisplayResult)
    SCA_ConfigObj* GetResults() { return &m_results; }
    SCA_List<SCA_ULONG>* GetInputs() { return &m_inputs; }
    SCA_SearchFilePool* GetFilePool() const { return m_filePool; }
    void SetFilePool(SCA_SearchFilePool* pool) { m_filePool = pool; }
    SPP_PathHash* GetPathHash() { return &m_pathHash; }
    SCA_UserList* GetUserList() { return &m_userList; }
    SCA_RECORD_VALUE(int, ShowUsers, m_showUsers)

    // Keeps one matching file: its directory goes into the path table, its
    // owner into the user list (counting the file for that owner), and the
    // result counters grow (ResultFiles, ResultCount, ResultSpace,
    // ResultDirs = directories known). The command is not consulted. 1, or 0
    // with an error code when memory is short.
    int AddResult(SCA_SearchCommand* command, SCA_FileTask* task, const char* owner, tagSCA_SEARCH_RESULT* result,
                  SCA_ULONG* error);
    // The matches in the order they were added (owned by the report).
    SCA_List<tagSCA_FILE_FIND_RESULT*>* GetResultList() { return &m_resultList; }
    // Deletes the matches and clears the path table and the user list.
    int ClearResults();
    // Stores the totals of a finished search: the searched files and space,
    // the time in milliseconds and the rate. The command and flag are kept
    // for the callers that pass them.
    int UpdateResults(SCA_SearchCommand* command, int flag, SCA_ULONG totalFiles, SCA_UINT64 totalSpace,
                      SCA_UINT64 processTime, double filesPerSec);

private:
    SCA_SearchReport(const SCA_SearchReport&) = delete;
    SCA_SearchReport& operator=(const SCA_SearchReport&) = delete;

    int m_saved = 0;
    int m_loaded = 0;
    char m_version[SCA_DATE_SIZE] = {};
    char m_comment[SCA_PATH_SIZE] = {};
    SCA_ULONG m_searchFlags = 0;
    SCA_ULONG m_maxDisplayResult = 0;
    SCA_ConfigObj m_results;
    SCA_List<SCA_ULONG> m_inputs;
    SCA_SearchFilePool* m_filePool = nullptr;
    SPP_PathHash m_pathHash;
    SCA_UserList m_userList;
    int m_showUsers = 0;
    SCA_List<tagSCA_FILE_FIND_RESULT*> m_resultList;
};
