// Catalogue of the saved duplicate reports: one description per report file
// of the reports directory, kept in "report_index.bkx" there, and on demand a
// second list describing the reports of the SQL report database.
//
// A "reports mode" chooses the list: 0 the report files (the inherited list,
// oldest entry at the head), 1 the database list (rebuilt from scratch by the
// operations that take the mode, newest at the head).
//
// Index file: configuration object "ClsReportIndex", file type 1017, version
// 9, one child per entry in list order, named by its ReportId, holding the
// entry's SCA_DupReportInfo fields, and the field "NextReportId" (readers
// take only the children as entries), so that the id of a deleted newest
// report is not handed out again after a restart.
//
// The index owns the entries of both lists. FilterReports and FindReports
// hand out the index's own entries (valid while the index is unchanged);
// CopyReports hands out clones the caller owns.
//
// No lock of its own: an index shared between threads is used under its
// owner's lock (the report manager holds one for its index).
#pragma once

#include "SCA_DupReportInfo.h"
#include "SCA_List.h"

#include <set>

class SCA_ConfigObj;
class SCA_DupCommand;
class SCA_DupConfigUser;
class SCA_DupReport;
class SCA_SqlReportInfo;
class SPP_Config;

constexpr SCA_ULONG SCA_DUP_INDEX_FILE_TYPE = 1017;
constexpr SCA_ULONG SCA_DUP_INDEX_FILE_VERSION = 9;
constexpr const char* SCA_DUP_INDEX_FILE_NAME = "report_index.bkx";

// Filter columns.
constexpr SCA_ULONG SCA_DUP_COLUMN_LABEL = 1;
constexpr SCA_ULONG SCA_DUP_COLUMN_TITLE = 2;
constexpr SCA_ULONG SCA_DUP_COLUMN_HOST = 3;
constexpr SCA_ULONG SCA_DUP_COLUMN_DATE = 4;
constexpr SCA_ULONG SCA_DUP_COLUMN_TIME = 5;
constexpr SCA_ULONG SCA_DUP_COLUMN_INPUT = 6;
constexpr SCA_ULONG SCA_DUP_COLUMN_GLOBAL_ID = 7;

// Match modes; any other value matches as "contains".
constexpr SCA_ULONG SCA_DUP_MATCH_CONTAINS = 0;
constexpr SCA_ULONG SCA_DUP_MATCH_BEGINS = 1;
constexpr SCA_ULONG SCA_DUP_MATCH_ENDS = 2;
constexpr SCA_ULONG SCA_DUP_MATCH_EQUALS = 3;

class SCA_DupReportIndex : public SCA_List<SCA_DupReportInfo*> {
public:
    SCA_DupReportIndex(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* settings);
    ~SCA_DupReportIndex() override;

    SCA_DupReportIndex(const SCA_DupReportIndex&) = delete;
    SCA_DupReportIndex& operator=(const SCA_DupReportIndex&) = delete;

    // Clears, then reads the index file. A missing file is an empty index
    // (1). An unreadable file gives 0; *error (when given) receives the
    // configuration file's code, SCA_CFG_ERR_FORMAT for a damaged file that
    // the file layer has kept aside as "<index>.bad".
    int Load(SCA_ULONG* error = nullptr);
    // Writes the index file; the entries of leaving (when given) are left
    // out of it, so that a report is unlisted on disk before its file goes.
    int Save(const std::set<SCA_ULONG>* leaving = nullptr);
    int BuildIndexFileName(char* buffer, SCA_ULONG size) const;

    int Serialize(SCA_ULONG reportsMode, SCA_ConfigObj* target);
    int Deserialize(SCA_ConfigObj* source);

    // A new entry for a report just saved to fileName, under the next report
    // id (given back in *reportId).
    int AddReport(SCA_DupCommand* command, SCA_DupReport* report, const char* fileName, SCA_ULONG* reportId);
    // The same under an id the caller reserved with ReserveReportId.
    int AddReportWithId(SCA_DupCommand* command, SCA_DupReport* report, const char* fileName, SCA_ULONG reportId);
    int DeleteReport(SCA_ULONG reportId);
    // Takes the figures of a report that lost sets (duplicate sets and files,
    // their disk space) into its entry of the local list; 0 without one.
    int UpdateReportFigures(SCA_ULONG reportId, SCA_DupReport* report);

    int GetReportInfo(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReportInfo** info);
    int IsReportExists(SCA_ULONG reportsMode, const char* date, const char* time, const char* hostName,
                       const char* label, const char* inputSignature, SCA_ULONG* reportId);
    int IsReportExists(SCA_ULONG reportsMode, SCA_DupReportInfo* info, SCA_ULONG* reportId);
    // 1 when a newer report of the same command, host and input signature
    // that replaces info (SCA_DupReportInfo::IsReplacedBy) is in either list.
    // Report files name their command by its id; a database report keeps
    // only the command's name, its label, so a pair with a database report
    // is matched by the label. info itself is passed over in whichever list
    // it is; a stopped or failed search's report never makes another old.
    int IsNewerReportExists(SCA_DupReportInfo* info);
    int IsNewerReportExists(SCA_ULONG reportId);

    int FindReports(SCA_ULONG commandId, SCA_List<SCA_DupReportInfo*>* target);
    int FilterReports(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode, const char* pattern,
                      SCA_List<SCA_DupReportInfo*>* target);
    int CopyReports(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode, const char* pattern,
                    SCA_List<SCA_DupReportInfo*>* target);
    int FillFilterValues(SCA_ULONG reportsMode, SCA_ULONG column, SCA_ConfigObj* values, int showAll);

    int ClearAll();
    int Show();

    SCA_ULONG GetReportsStatus() const { return m_reportsStatus; }
    SCA_ULONG GetNextReportId() const { return m_nextReportId; }
    // Raises the next report id to at least id; it is never lowered, so ids
    // are not reused.
    void RaiseNextReportId(SCA_ULONG id);
    // Hands out the next report id and advances it, for a report whose file
    // is written before its entry is added.
    SCA_ULONG ReserveReportId() { return m_nextReportId++; }

    // The text of an entry's filter column; null for a column outside 1 to 7.
    static const char* GetColumnText(SCA_DupReportInfo* info, SCA_ULONG column);
    // Case-blind match of text against pattern in a match mode.
    static int FilterReport(SCA_ULONG matchMode, const char* pattern, const char* text);

    SCA_List<SCA_DupReportInfo*>* GetSqlReports() { return &m_sqlReports; }
    // Replaces the database list with the entries of source (a database
    // index as the server serialises it); the file list stays. 0 when an
    // entry cannot be read, with the database list then empty.
    int DeserializeSqlReports(SCA_ConfigObj* source);
    // Replaces the database list with the one of another index, which is
    // left with an empty database list.
    void TakeSqlReports(SCA_DupReportIndex* from);

protected:
    int LoadSqlReportIndex();
    int AddSqlReportInfo(SCA_SqlReportInfo* info);
    int ClearSqlReportIndex();

private:
    // The list a mode walks; mode 1 rebuilds the database list first (null
    // when that fails).
    SCA_List<SCA_DupReportInfo*>* ListOf(SCA_ULONG reportsMode, int rebuild);
    int SelectReports(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode, const char* pattern,
                      SCA_List<SCA_DupReportInfo*>* target, int copy);
    // Adds an entry with the report's whole header under reportId.
    int FillEntry(SCA_DupCommand* command, SCA_DupReport* report, const char* fileName, SCA_ULONG reportId);
    void ClearLocal();
    // The entries of list as children of target, but those of leaving.
    static int SerializeList(SCA_List<SCA_DupReportInfo*>* list, SCA_ConfigObj* target,
                             const std::set<SCA_ULONG>* leaving);
    // Reads source's entries onto the tail of list; 0 at the first that
    // cannot be read.
    int DeserializeEntries(SCA_ConfigObj* source, SCA_List<SCA_DupReportInfo*>* list);

    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_ConfigObj* m_settings;
    SCA_ULONG m_nextReportId = 0;
    SCA_ULONG m_reportsStatus = 0;
    SCA_List<SCA_DupReportInfo*> m_sqlReports;
};
