// The report database: a connection (SCA_SqlInterface) that keeps a catalogue
// of stored reports and the tables of each report.
//
// Fixed tables, made on Connect when missing:
//   rp_reports  one row per report: id (numbered by the database), rtype,
//               rstatus (0 while it is written, 1 once complete), rdate and
//               rtime (the report's date and time texts), rstamp (the same
//               moment as a timestamp, local calendar), hostname, username,
//               title, label, isig (input signature), idesc (input
//               description), dupfiles, dupspace;
//   rp_state    the report state, one row per field in order: rid, pos,
//               fname, fvalue.
// A report of id N owns the tables rp_N_sets, rp_N_files, rp_N_dirs and
// rp_N_users (BuildTableName), made from the table templates "DupSets",
// "DupFiles", "PathHash" and "UserList".
//
// Column types follow the database kind: 32-bit unsigned numbers and 64-bit
// numbers are BIGINT (INTEGER on SQLite), texts are unbounded (TEXT, or the
// kind's long text type), times are TIMESTAMP (DATETIME2 on SQL Server,
// DATETIME on MySQL).
//
// Every text of a report (its catalogue row, its state, the names of its
// directories, files and owners, its sets' action values) is stored in the
// exporters' escaped form (SCA_AppendByteEscapes): a database that keeps only
// UTF-8 takes a name that is not, and the text leads back to the name's
// bytes. Such a report carries the state row "NameForm" = "Escaped"; the texts
// of a report stored without it are read as they are.
//
// A report is written in one transaction: CreateReport begins it and
// CloseReport commits it; CleanupReport rolls it back and drops whatever a
// server without transactional table changes kept, so a failed save leaves
// no trace. That clean-up drops only what this save made, by the names it
// made them under, in its own transaction before the rollback: once the
// transaction has ended another writer may be given the same report id, and
// its report is never touched.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_SqlInterface.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class SPP_Config;
class SPP_ConfigUser;
class SCA_SqlReportInfo;

class SCA_SqlManager : public SCA_SqlInterface {
public:
    SCA_SqlManager(SPP_Config* config, SPP_ConfigUser* userConfig, SCA_ConfigObj* settings);
    ~SCA_SqlManager() override;

    // Connects (see SCA_SqlInterface), builds the table templates for the
    // database kind and makes the catalogue tables when missing. 1 or 0.
    int Connect(const char* dataSource, const char* user, const char* password, char* errorText,
                SCA_ULONG errorSize) override;

    SPP_Config* GetConfig() const { return m_config; }
    SPP_ConfigUser* GetUserConfig() const { return m_userConfig; }
    SCA_ConfigObj* GetSettings() const { return m_settings; }

    SCA_ULONG GetCurrentStatementId() const { return m_currentStatementId; }
    void SetCurrentStatementId(SCA_ULONG id) { m_currentStatementId = id; }
    SCA_ULONG GetNextGroupId() { return m_nextGroupId++; }
    void SetNextGroupId(SCA_ULONG id) { m_nextGroupId = id; }
    SCA_ULONG GetNextClassId() { return m_nextClassId++; }
    void SetNextClassId(SCA_ULONG id) { m_nextClassId = id; }
    SCA_ULONG GetNextSetId() { return m_nextSetId++; }
    void SetNextSetId(SCA_ULONG id) { m_nextSetId = id; }
    SCA_ULONG GetNextDirId() { return m_nextDirId++; }
    void SetNextDirId(SCA_ULONG id) { m_nextDirId = id; }

    // Column list of a table template; "" with a report for an unknown name.
    const char* GetTableSchema(const char* schemaName);
    // Keyword of an automatically numbered column: "IDENTITY(1,1)" for kind
    // 0, "AUTO_INCREMENT" for kind 1, else "".
    const char* GetAutoIncrement() const;

    // "rp_<id><suffix>" into buffer. 1, or 0 when it does not fit or the
    // suffix is not a plain name.
    static int BuildTableName(SCA_ULONG reportId, const char* suffix, char* buffer, SCA_ULONG size);

    // Prepares for one report's save or load: the set, directory, group and
    // class numbers start again at 0, the current statement is none and the
    // prepared statements of the last report are freed. Always 1.
    int ResetState();

    // --- Texts of reports (see above).
    // The stored form of a text.
    static std::string StoredText(std::string_view text);
    // Takes the form of the names of a stored report for the reads of its
    // tables that follow (LoadReportState takes it too); until then, and
    // after ResetState, texts are read in the escaped form. 1, or 0 when the
    // form cannot be read (reported).
    int SelectNameForm(SCA_ULONG reportId);
    // A text as read from the tables of the report selected last.
    std::string ReadText(const std::string& stored) const;

    // --- Report catalogue.
    // Registers a new report (status 0) inside a new transaction and gives
    // its id. absTime is the moment the date and time texts describe.
    int CreateReport(SCA_ULONG reportType, const char* date, const char* time, const char* hostName,
                     const char* userName, const char* reportTitle, const char* label, SCA_ULONG dupFiles,
                     SCA_UINT64 dupSpace, const char* inputDescription, const char* inputSignature, SCA_ULONG* reportId,
                     SCA_UINT64 absTime);
    // Marks the report complete and commits its transaction. 1 or 0 (then
    // nothing of the report stays).
    int CloseReport(SCA_ULONG reportId);
    // Undoes a report whose save failed: removes the tables this save made
    // and its rows while its unfinished catalogue row is still its own, then
    // rolls back. Always 1.
    int CleanupReport(SCA_ULONG reportId);
    // Removes a stored report: its catalogue and state rows and its tables,
    // in one transaction. 0 when no report has the id.
    int DeleteReport(SCA_ULONG reportId);
    // The catalogue entry of a complete report; 0 with a report when there
    // is none of that id.
    int GetReportInfo(SCA_ULONG reportId, SCA_SqlReportInfo* info);
    // The first complete report of that type whose date and time texts and
    // host name equal the given ones (exactly); its id. 1 found, 0 not.
    int IsReportExists(SCA_ULONG reportType, const char* date, const char* time, const char* hostName,
                       SCA_ULONG* reportId);
    // Deletes the oldest complete reports of the type, host and input
    // signature until at most maxReports of them are left. The form without
    // a maximum keeps the user configuration's MaxReportsInDatabase (no limit
    // without a user configuration). 1 or 0.
    int ManageReports(SCA_ULONG reportType, const char* hostName, const char* inputSignature);
    int ManageReports(SCA_ULONG reportType, const char* hostName, const char* inputSignature, SCA_ULONG maxReports);
    // The complete reports of a type (every type for SCA_NONE), oldest
    // first, as new entries the caller deletes. 1 or 0.
    int GetReportList(SCA_ULONG reportType, std::vector<SCA_SqlReportInfo*>* out);

    // The plain fields of a state object, in order (a child object is
    // refused), and back into an emptied object (which also selects the
    // report's name form). 1 or 0.
    int SaveReportState(SCA_ConfigObj* state, SCA_ULONG reportId);
    int LoadReportState(SCA_ConfigObj* state, SCA_ULONG reportId);

    // --- Tables of a report.
    int CreateTable(const char* tableName, const char* schemaName);
    // Drops the table when it exists. 1 or 0.
    int DropTable(const char* tableName);

    // A statement prepared with this text, made on first use and kept until
    // ResetState or Disconnect. 1 or 0 (reported).
    int GetPreparedStatement(const char* text, SCA_ULONG* statementId);

    void Destroy() override { delete this; }

private:
    int CreateCatalog();
    void BuildSchemas();
    int RunSql(const char* text);
    void FreePrepared();
    int DropReportObjects(SCA_ULONG reportId);
    int ReadReportInfo(SCA_ULONG statementId, SCA_SqlReportInfo* info);
    int AddNameForm(SCA_ULONG statementId, SCA_ULONG reportId, SCA_ULONG position);

    SPP_Config* m_config;
    SPP_ConfigUser* m_userConfig;
    SCA_ConfigObj* m_settings;
    SCA_ULONG m_currentStatementId = SCA_NONE;
    SCA_ULONG m_nextGroupId = 0;
    SCA_ULONG m_nextClassId = 0;
    SCA_ULONG m_nextSetId = 0;
    SCA_ULONG m_nextDirId = 0;
    SCA_ConfigObj m_tableSchemas;
    SCA_ULONG m_openReportId = SCA_NONE;
    // The names of the report read now are in the escaped form.
    bool m_escapedNames = true;
    // Tables made while the report of m_openReportId is being written.
    std::vector<std::string> m_reportTables;
    std::map<std::string, SCA_ULONG> m_prepared;
};
