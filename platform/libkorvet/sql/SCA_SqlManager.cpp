/*
 * Stores search reports in a SQL database: a catalogue row and state rows per report, plus tables
 * named after the report's id. CreateReport opens a transaction that stays open while the report
 * is written, and CloseReport marks the row finished and commits; CleanupReport undoes an
 * unfinished one. Queries for reports look only at finished rows. Texts are stored in an escaped
 * form, marked by a state row, and reading follows that mark so that unmarked reports are taken as
 * plain text. Connect has to come first, since the table schemas depend on the server type.
 */
#include "SCA_SqlManager.h"

#include "SCA_Escape.h"
#include "SCA_Report.h"
#include "SCA_SqlReportInfo.h"
#include "SPP_ConfigUser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

const char* const kReportsTable = "rp_reports";
const char* const kStateTable = "rp_state";
// Together with "rp_" and the report id these name a report's own tables, such as rp_12_files.
// DropReportObjects walks this list, so a suffix missing here would leave its table behind when
// the report is deleted.
const char* const kReportSuffixes[] = {"_sets", "_files", "_dirs", "_users"};
// The state row that says a report's texts are in the escaped form.
const char* const kNameFormField = "NameForm";
const char* const kNameFormEscaped = "Escaped";

// The last columns come from the report state (NULL for a report whose
// state lacks the field): the search's end status, its duplicate sets and
// the directories it scanned. The catalogue needs no columns of its own
// for them, and databases written before they were read need no change.
#define SCA_SQL_STATE_FIELD(name)                                                                                      \
    "(SELECT fvalue FROM rp_state WHERE rp_state.rid = rp_reports.id AND rp_state.fname = '" name "')"
// ReadReportInfo binds its variables by position, so the order and number of these 18 columns must
// change together with it.
const char* const kReportColumns =
    "id, rtype, rstatus, rdate, rtime, rstamp, hostname, username, title, label, isig, idesc, dupfiles, dupspace, " SCA_SQL_STATE_FIELD(
        "ProcessStatus") ", " SCA_SQL_STATE_FIELD("DupSets") ", " SCA_SQL_STATE_FIELD("TotalDirs") ", " SCA_SQL_STATE_FIELD("NameForm");
#undef SCA_SQL_STATE_FIELD

// Runs statement work and frees the statement on every way out.
class ScopedStatement {
public:
    // A statement that could not be created leaves the id at SCA_NONE, so callers test Valid
    // before using Id. The connection object has to outlive this one.
    explicit ScopedStatement(SCA_SqlInterface* db) : m_db(db)
    {
        if (!db->CreateSqlStatement(&m_id))
            m_id = SCA_NONE;
    }
    ~ScopedStatement()
    {
        if (m_id != SCA_NONE)
            m_db->DeleteSqlStatement(m_id);
    }
    // A copy would free the same statement twice.
    ScopedStatement(const ScopedStatement&) = delete;
    ScopedStatement& operator=(const ScopedStatement&) = delete;
    bool Valid() const { return m_id != SCA_NONE; }
    SCA_ULONG Id() const { return m_id; }

private:
    SCA_SqlInterface* m_db;
    SCA_ULONG m_id = SCA_NONE;
};

} // namespace

SCA_SqlManager::SCA_SqlManager(SPP_Config* config, SPP_ConfigUser* userConfig, SCA_ConfigObj* settings)
    : m_config(config), m_userConfig(userConfig), m_settings(settings), m_tableSchemas("TableSchemas")
{
    m_status = 1;
}

SCA_SqlManager::~SCA_SqlManager()
{
    // Done here because the base class, which frees statements, is still whole at this point.
    FreePrepared();
}

int SCA_SqlManager::Connect(const char* dataSource, const char* user, const char* password, char* errorText,
                            SCA_ULONG errorSize)
{
    // Prepared statements and an open report belong to the previous connection, so both are
    // forgotten before a new one is made.
    FreePrepared();
    m_openReportId = SCA_NONE;
    if (!SCA_SqlInterface::Connect(dataSource, user, password, errorText, errorSize))
        return 0;
    // The order matters: the schemas need the server type of the live connection, and the
    // catalogue tables are made from the schemas.
    BuildSchemas();
    if (!CreateCatalog()) {
        // The error text is copied before the connection is closed.
        if (errorText && errorSize)
            sca_set_record_text(errorText, errorSize, GetLastError());
        Disconnect();
        return 0;
    }
    return 1;
}

void SCA_SqlManager::BuildSchemas()
{
    SCA_ULONG kind = GetServerType();
    // SQLite accepts AUTOINCREMENT only on a column declared INTEGER, and its integers hold 64
    // bits anyway.
    std::string num = kind == SCA_SQL_SERVER_SQLITE ? "INTEGER" : "BIGINT";
    std::string integer = "INTEGER";
    // SQL Server cannot compare its old TEXT type with "=", which the searches by date, host and
    // signature need. MySQL's TEXT ends at 64 KB, so LONGTEXT is used there.
    std::string text = kind == SCA_SQL_SERVER_MSSQL   ? "VARCHAR(MAX)"
                       : kind == SCA_SQL_SERVER_MYSQL ? "LONGTEXT"
                                                      : "TEXT";
    // SQL Server's DATETIME begins in 1753; file times may be older.
    std::string stamp = kind == SCA_SQL_SERVER_MSSQL   ? "DATETIME2(0)"
                        : kind == SCA_SQL_SERVER_MYSQL ? "DATETIME"
                                                       : "TIMESTAMP";
    // Each server has its own way to number new rows. CreateReport relies on this, as it inserts
    // no id and asks the server afterwards which one was given.
    std::string autoKey;
    switch (kind) {
    case SCA_SQL_SERVER_SQLITE: autoKey = "INTEGER PRIMARY KEY AUTOINCREMENT"; break;
    case SCA_SQL_SERVER_POSTGRESQL: autoKey = "BIGSERIAL PRIMARY KEY"; break;
    case SCA_SQL_SERVER_MSSQL:
    case SCA_SQL_SERVER_MYSQL: autoKey = "BIGINT " + std::string(GetAutoIncrement()) + " PRIMARY KEY"; break;
    default: autoKey = "INTEGER PRIMARY KEY"; break;
    }

    // Cleared first because a later connection may go to another kind of server, whose column
    // types differ.
    m_tableSchemas.Clear();
    m_tableSchemas.AddField("DupSets", ("id " + num + " NOT NULL, fcount " + num + ", fsize " + num + ", wspace " +
                                        num + ", oid " + integer + ", atype " + integer + ", avalue " + text)
                                           .c_str());
    m_tableSchemas.AddField("DupFiles", ("fid " + autoKey + ", sid " + num + ", lid " + num + ", sel " + num +
                                         ", cdt " + stamp + ", mdt " + stamp + ", adt " + stamp + ", uid " + num +
                                         ", did " + num + ", attrs " + num + ", fname " + text)
                                            .c_str());
    m_tableSchemas.AddField("PathHash", ("did " + num + " NOT NULL, path " + text).c_str());
    m_tableSchemas.AddField("UserList",
                            ("uid " + num + " NOT NULL, uname " + text + ", files " + num + ", space " + num).c_str());
    m_tableSchemas.AddField("Reports", ("id " + autoKey + ", rtype " + num + ", rstatus " + num + ", rdate " + text +
                                        ", rtime " + text + ", rstamp " + stamp + ", hostname " + text + ", username " +
                                        text + ", title " + text + ", label " + text + ", isig " + text + ", idesc " +
                                        text + ", dupfiles " + num + ", dupspace " + num)
                                           .c_str());
    m_tableSchemas.AddField(
        "ReportState",
        ("rid " + num + " NOT NULL, pos " + num + " NOT NULL, fname " + text + ", fvalue " + text).c_str());
}

// Returns an empty string, not null, for an unknown or null name, which CreateTable takes as a
// failure.
const char* SCA_SqlManager::GetTableSchema(const char* schemaName)
{
    const char* text = schemaName ? m_tableSchemas.GetFieldText(schemaName) : nullptr;
    if (!text) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invaid SQL table schema name - %s", schemaName ? schemaName : "");
        return "";
    }
    return text;
}

const char* SCA_SqlManager::GetAutoIncrement() const
{
    switch (GetServerType()) {
    case 0: return "IDENTITY(1,1)";
    case 1: return "AUTO_INCREMENT";
    default: return "";
    }
}

// Builds names such as rp_12_files for id 12 and suffix "_files". The buffer is emptied first and
// again when the name does not fit, so a failure leaves no half name in it.
int SCA_SqlManager::BuildTableName(SCA_ULONG reportId, const char* suffix, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    // A table name cannot be passed as a parameter and goes into the SQL text itself, so the
    // suffix is checked. The leading letter lets a suffix that starts with an underscore, or an
    // empty one, be tested as a whole name.
    std::string probe = std::string("x") + (suffix ? suffix : "");
    if (!SCA_IsSafeSqlName(probe.c_str()))
        return 0;
    int n = std::snprintf(buffer, size, "rp_" SCA_FMT_UL "%s", reportId, suffix ? suffix : "");
    // snprintf returns the length it needed: rp_12_files has 11 characters and so needs a buffer
    // of at least 12.
    if (n < 0 || static_cast<SCA_ULONG>(n) >= size) {
        buffer[0] = 0;
        return 0;
    }
    return 1;
}

// For statements without parameters or results; each call uses a statement of its own and reports
// errors itself.
int SCA_SqlManager::RunSql(const char* text)
{
    ScopedStatement st(this);
    if (!st.Valid())
        return 0;
    if (!ExecuteSqlStatement(st.Id(), text)) {
        ReportSqlErrors(st.Id());
        return 0;
    }
    return 1;
}

// Makes the two catalogue tables where they are missing and leaves existing ones alone. No report
// is open during Connect, so CreateTable does not note them as tables of a report.
int SCA_SqlManager::CreateCatalog()
{
    struct {
        const char* table;
        const char* schema;
    } const tables[] = {{kReportsTable, "Reports"}, {kStateTable, "ReportState"}};
    for (const auto& t : tables) {
        int failed = 0;
        if (IsTableExists(t.table, &failed))
            continue;
        // A list that cannot be read (a lock held past the bound) would
        // only meet the same lock again in the create.
        if (failed) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlManager::Connect: cannot read the list of tables: %s", GetLastError());
            return 0;
        }
        // Another connection may make the table at the same moment; what
        // counts is that it exists afterwards.
        int saved = GetReportErrors();
        // A create that loses the race against another connection is expected, so its error is not
        // reported. The setting is put back before the result is judged.
        SetReportErrors(0);
        int made = CreateTable(t.table, t.schema);
        SetReportErrors(saved);
        if (!made && !IsTableExists(t.table)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlManager::Connect: cannot create the table %s: %s", t.table,
                       GetLastError());
            return 0;
        }
    }
    return 1;
}

void SCA_SqlManager::FreePrepared()
{
    for (auto& [text, id] : m_prepared)
        DeleteSqlStatement(id);
    m_prepared.clear();
}

// Prepares the object for another report: cached statements are freed and the numbering of groups,
// classes, sets and directories starts again at 0. Names count as escaped again, the form in which
// new reports are written. The transaction and the open report id are not touched.
int SCA_SqlManager::ResetState()
{
    FreePrepared();
    m_currentStatementId = SCA_NONE;
    m_nextGroupId = 0;
    m_nextClassId = 0;
    m_nextSetId = 0;
    m_nextDirId = 0;
    m_escapedNames = true;
    return 1;
}

// Prepares each SQL text once and hands out the same statement for it afterwards. The manager
// keeps the statement, so callers must not delete it, and the id is good only until FreePrepared
// runs, as it does in Connect, ResetState, CloseReport and CleanupReport.
int SCA_SqlManager::GetPreparedStatement(const char* text, SCA_ULONG* statementId)
{
    if (!text || !statementId)
        return 0;
    auto it = m_prepared.find(text);
    if (it != m_prepared.end()) {
        *statementId = it->second;
        return 1;
    }
    SCA_ULONG id = SCA_NONE;
    if (!CreateSqlStatement(&id))
        return 0;
    // Only a statement that was prepared successfully enters the cache; a failed one is deleted,
    // so the next call tries again.
    if (!PrepareSqlStatement(id, text)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlManager: cannot prepare SQL statement: %s", text);
        ReportSqlErrors(id);
        DeleteSqlStatement(id);
        return 0;
    }
    m_prepared.emplace(text, id);
    *statementId = id;
    return 1;
}

// The table name is checked because it becomes part of the SQL text; the columns come from the
// schemas built at connect time.
int SCA_SqlManager::CreateTable(const char* tableName, const char* schemaName)
{
    if (!SCA_IsSafeSqlName(tableName)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlManager::CreateTable: invalid table name");
        return 0;
    }
    const char* schema = GetTableSchema(schemaName);
    if (!*schema)
        return 0;
    std::string text = std::string("CREATE TABLE ") + tableName + " ( " + schema + " );";
    if (!RunSql(text.c_str()))
        return 0;
    // Tables made while a report is open are noted, so CleanupReport can drop them on servers
    // where a rollback does not.
    if (m_openReportId != SCA_NONE) {
        try {
            m_reportTables.emplace_back(tableName);
        } catch (const std::bad_alloc&) {
            // Still dropped by a rollback where table changes are
            // transactional.
        }
    }
    return 1;
}

// A table that does not exist counts as dropped, which lets DropReportObjects try every suffix
// without knowing which tables a report has.
int SCA_SqlManager::DropTable(const char* tableName)
{
    if (!SCA_IsSafeSqlName(tableName))
        return 0;
    std::string text = std::string("DROP TABLE IF EXISTS ") + tableName + ";";
    return RunSql(text.c_str());
}

// Inserts the catalogue row as unfinished, with rstatus 0, and on success returns with the
// transaction still open. The caller then writes the report's contents and ends with CloseReport
// or CleanupReport. The id is handed out only when everything here worked.
int SCA_SqlManager::CreateReport(SCA_ULONG reportType, const char* date, const char* time, const char* hostName,
                                 const char* userName, const char* reportTitle, const char* label, SCA_ULONG dupFiles,
                                 SCA_UINT64 dupSpace, const char* inputDescription, const char* inputSignature,
                                 SCA_ULONG* reportId, SCA_UINT64 absTime)
{
    if (!reportId || !IsConnected())
        return 0;
    // One connection can write one report at a time, since the open transaction belongs to that
    // report.
    if (IsInTransaction()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlManager::CreateReport: another report is being written");
        return 0;
    }
    tagSCA_DATE d = {};
    tagSCA_TIME t = {};
    SCA_ConvertAbsTime(absTime, &d, &t);
    tagSCA_SQL_TIMESTAMP stamp = {static_cast<SCA_SHORT>(d.Year), d.Month, d.Day, t.Hour, t.Minute, t.Second, 0};

    if (!BeginTransaction())
        return 0;
    ScopedStatement st(this);
    bool ok = st.Valid();
    if (ok) {
        SCA_ULONG s = st.Id();
        SCA_ULONG n = 1;
        BindParameter(s, n++, reportType);
        BindParameter(s, n++, SCA_ULONG(0));
        // Stores each text in the escaped form and takes the next parameter number. The calls
        // below therefore have to follow the column order of the INSERT.
        auto text = [&](const char* value) {
            const std::string stored = StoredText(value ? value : "");
            BindParameter(s, n++, stored.data(), stored.size());
        };
        text(date);
        text(time);
        BindParameter(s, n++, &stamp);
        text(hostName);
        text(userName);
        text(reportTitle);
        text(label);
        text(inputSignature);
        text(inputDescription);
        BindParameter(s, n++, dupFiles);
        BindParameter(s, n++, dupSpace);
        ok = ExecuteSqlStatement(s, "INSERT INTO rp_reports ( rtype, rstatus, rdate, rtime, rstamp, hostname, "
                                    "username, title, label, isig, idesc, dupfiles, dupspace ) VALUES "
                                    "( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? );");
        if (!ok)
            ReportSqlErrors(s);
    }
    SCA_INT64 id = -1;
    if (ok) {
        const char* query;
        // Asks for the id on the same connection that inserted the row. Except for the default
        // case, the queries return the value generated for this session, so rows that other
        // connections insert do not disturb it.
        switch (GetServerType()) {
        case SCA_SQL_SERVER_SQLITE: query = "SELECT last_insert_rowid();"; break;
        case SCA_SQL_SERVER_POSTGRESQL: query = "SELECT lastval();"; break;
        case SCA_SQL_SERVER_MSSQL: query = "SELECT @@IDENTITY;"; break;
        case SCA_SQL_SERVER_MYSQL: query = "SELECT LAST_INSERT_ID();"; break;
        default: query = "SELECT MAX(id) FROM rp_reports;"; break;
        }
        ClearParameters(st.Id());
        ok = ExecuteSqlStatement(st.Id(), query) && BindResultColumn(st.Id(), 1, &id) && GetNextRowData(st.Id()) == 1;
        if (!ok)
            ReportSqlErrors(st.Id());
    }
    // The form of the texts goes with the row, whatever state follows.
    ok = ok && id >= 0 && id < static_cast<SCA_INT64>(SCA_NONE);
    if (ok) {
        // The same statement is used again, so the binding to the local id and the old parameters
        // have to go first.
        UnbindResultColumns(st.Id());
        ClearParameters(st.Id());
        ok = AddNameForm(st.Id(), static_cast<SCA_ULONG>(id), 0);
    }
    if (!ok) {
        RollbackTransaction();
        return 0;
    }
    *reportId = static_cast<SCA_ULONG>(id);
    // From here on CreateTable notes new tables and CleanupReport accepts this id as its own.
    m_openReportId = *reportId;
    m_reportTables.clear();
    return 1;
}

// Marks the row finished and commits, which makes the report visible to the queries. If either
// step fails the whole report is cleaned up, so the caller gets 0 and has nothing left to undo.
int SCA_SqlManager::CloseReport(SCA_ULONG reportId)
{
    // Statements cached while writing are freed before the commit; the current statement id may be
    // one of them and is reset as well.
    FreePrepared();
    m_currentStatementId = SCA_NONE;
    ScopedStatement st(this);
    bool ok = st.Valid() && BindParameter(st.Id(), 1, reportId) &&
              ExecuteSqlStatement(st.Id(), "UPDATE rp_reports SET rstatus = 1 WHERE id = ?;");
    if (!ok) {
        if (st.Valid())
            ReportSqlErrors(st.Id());
        CleanupReport(reportId);
        return 0;
    }
    if (IsInTransaction() && !CommitTransaction()) {
        CleanupReport(reportId);
        return 0;
    }
    m_openReportId = SCA_NONE;
    m_reportTables.clear();
    return 1;
}

// Goes on after a failure and reports it at the end. It opens no transaction of its own:
// DeleteReport wraps it in one and rolls back when the result is 0.
int SCA_SqlManager::DropReportObjects(SCA_ULONG reportId)
{
    int ok = 1;
    for (const char* suffix : kReportSuffixes) {
        char table[64];
        if (!BuildTableName(reportId, suffix, table, sizeof(table)) || !DropTable(table))
            ok = 0;
    }
    ScopedStatement st(this);
    // The id is bound once and serves both deletes, since each has it as its first parameter.
    if (!st.Valid() || !BindParameter(st.Id(), 1, reportId) ||
        !ExecuteSqlStatement(st.Id(), "DELETE FROM rp_state WHERE rid = ?;") ||
        !ExecuteSqlStatement(st.Id(), "DELETE FROM rp_reports WHERE id = ?;")) {
        if (st.Valid())
            ReportSqlErrors(st.Id());
        ok = 0;
    }
    return ok;
}

// Gives up the report being written and always returns 1. An id other than the open one drops
// nothing, but an open transaction is still rolled back.
int SCA_SqlManager::CleanupReport(SCA_ULONG reportId)
{
    FreePrepared();
    m_currentStatementId = SCA_NONE;
    // A server whose table changes are not transactional keeps what was made
    // before the failure, so it is dropped here. The catalogue row is taken
    // away first and only while it is still this save's unfinished row: a
    // server that has already ended the transaction (some errors roll it
    // back) may have given the id to another writer since, and then nothing
    // is dropped; the rollback has removed this save's work there. Where
    // table changes are transactional the rollback removes all of it, and no
    // statement is sent that would wait again on a lock that failed the save.
    const SCA_ULONG kind = GetServerType();
    const bool rolledBackWhole =
        kind == SCA_SQL_SERVER_SQLITE || kind == SCA_SQL_SERVER_POSTGRESQL || kind == SCA_SQL_SERVER_MSSQL;
    if (IsConnected() && reportId != SCA_NONE && reportId == m_openReportId && !rolledBackWhole) {
        // On MySQL a CREATE TABLE commits what came before it, so the unfinished row may already
        // be permanent and a rollback alone would leave it.
        ScopedStatement st(this);
        bool own = st.Valid() && BindParameter(st.Id(), 1, reportId) &&
                   ExecuteSqlStatement(st.Id(), "DELETE FROM rp_reports WHERE id = ? AND rstatus = 0;") &&
                   GetRowCount(st.Id()) == 1;
        if (own) {
            for (const std::string& table : m_reportTables)
                DropTable(table.c_str());
            if (!ExecuteSqlStatement(st.Id(), "DELETE FROM rp_state WHERE rid = ?;"))
                ReportSqlErrors(st.Id());
        }
    }
    if (IsInTransaction())
        RollbackTransaction();
    m_openReportId = SCA_NONE;
    m_reportTables.clear();
    return 1;
}

// Deletes a stored report in a transaction of its own, so it is refused while another one is open,
// for example during the writing of a report.
int SCA_SqlManager::DeleteReport(SCA_ULONG reportId)
{
    if (!IsConnected() || IsInTransaction())
        return 0;
    int exists = 0;
    {
        // The block frees the lookup statement before the transaction begins.
        ScopedStatement st(this);
        SCA_ULONG found = 0;
        if (!st.Valid() || !BindParameter(st.Id(), 1, reportId) ||
            !ExecuteSqlStatement(st.Id(), "SELECT id FROM rp_reports WHERE id = ?;") ||
            !BindResultColumn(st.Id(), 1, &found))
            return 0;
        // GetNextRowData gives 1 for a row, 0 at the end and a negative value on error; an error
        // here must not be taken for a missing report.
        int r = GetNextRowData(st.Id());
        if (r < 0)
            return 0;
        exists = r;
    }
    if (!exists) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlManager::DeleteReport: Invalid report ID - " SCA_FMT_UL, reportId);
        return 0;
    }
    if (!BeginTransaction())
        return 0;
    if (!DropReportObjects(reportId)) {
        RollbackTransaction();
        return 0;
    }
    return CommitTransaction();
}

// Reads the next row of a query that selects kReportColumns. It returns 1 with the info filled, 0
// when there are no more rows and a negative value on error; in the last two cases the info is
// unchanged.
int SCA_SqlManager::ReadReportInfo(SCA_ULONG s, SCA_SqlReportInfo* info)
{
    SCA_ULONG id = 0, type = 0, status = 0, dupFiles = 0;
    SCA_UINT64 dupSpace = 0;
    tagSCA_SQL_TIMESTAMP stamp = {};
    std::string date, time, host, user, title, label, isig, idesc, processStatus, dupSets, totalDirs, nameForm;
    SCA_ULONG c = 1;
    BindResultColumn(s, c++, &id);
    BindResultColumn(s, c++, &type);
    BindResultColumn(s, c++, &status);
    BindResultColumn(s, c++, &date);
    BindResultColumn(s, c++, &time);
    BindResultColumn(s, c++, &stamp);
    BindResultColumn(s, c++, &host);
    BindResultColumn(s, c++, &user);
    BindResultColumn(s, c++, &title);
    BindResultColumn(s, c++, &label);
    BindResultColumn(s, c++, &isig);
    BindResultColumn(s, c++, &idesc);
    BindResultColumn(s, c++, &dupFiles);
    BindResultColumn(s, c++, &dupSpace);
    BindResultColumn(s, c++, &processStatus);
    BindResultColumn(s, c++, &dupSets);
    BindResultColumn(s, c++, &totalDirs);
    BindResultColumn(s, c++, &nameForm);
    int r = GetNextRowData(s);
    // The bindings point to local variables of this call, so they are removed before it returns;
    // the next call binds its own.
    UnbindResultColumns(s);
    if (r != 1)
        return r;
    // Only marked reports are decoded. In a plain one, text that happens to look like an escape
    // has to stay as it is.
    if (nameForm == kNameFormEscaped)
        for (std::string* text : {&host, &user, &title, &label, &isig, &idesc})
            *text = SCA_ReadByteEscapes(*text);
    info->SetReportId(id);
    info->SetReportType(type);
    info->SetReportStatus(status);
    // The date and time shown come from the time stamp column, not from the rdate and rtime texts.
    // The third member is left at 0, and the way through the absolute time and back fills the date
    // anew when the stamp is valid.
    tagSCA_DATE d = {static_cast<SCA_USHORT>(stamp.Year > 0 ? stamp.Year : 0), stamp.Month, 0, stamp.Day};
    tagSCA_TIME t = {stamp.Hour, stamp.Minute, stamp.Second, 0};
    SCA_UINT64 abs = 0;
    if (SCA_CalcAbsTime(&d, &t, &abs))
        SCA_ConvertAbsTime(abs, &d, nullptr);
    info->SetDate(&d);
    info->SetTime(&t);
    info->SetHostName(host.c_str());
    info->SetUserName(user.c_str());
    info->SetReportTitle(title.c_str());
    info->SetLabel(label.c_str());
    info->SetInputSignature(isig.c_str());
    info->SetInputDescription(idesc.c_str());
    info->SetTotalFiles(dupFiles);
    info->SetTotalSpace(dupSpace);
    // State values are stored as text, so they are converted here; an empty text gives 0.
    info->SetProcessStatus(static_cast<SCA_ULONG>(std::strtoul(processStatus.c_str(), nullptr, 10)));
    info->SetDupSets(static_cast<SCA_ULONG>(std::strtoul(dupSets.c_str(), nullptr, 10)));
    info->SetTotalDirs(static_cast<SCA_ULONG>(std::strtoul(totalDirs.c_str(), nullptr, 10)));
    return 1;
}

// Finds finished reports only, so one still being written counts as an invalid id.
int SCA_SqlManager::GetReportInfo(SCA_ULONG reportId, SCA_SqlReportInfo* info)
{
    if (!info || !IsConnected())
        return 0;
    ScopedStatement st(this);
    if (!st.Valid())
        return 0;
    std::string text = std::string("SELECT ") + kReportColumns + " FROM rp_reports WHERE id = ? AND rstatus = 1;";
    if (!BindParameter(st.Id(), 1, reportId) || !ExecuteSqlStatement(st.Id(), text.c_str())) {
        ReportSqlErrors(st.Id());
        return 0;
    }
    int r = ReadReportInfo(st.Id(), info);
    if (r == 0)
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlManager::GetReportInfo: Invalid report ID - " SCA_FMT_UL, reportId);
    return r == 1 ? 1 : 0;
}

// Appends to the vector, in order of id, objects that the caller then owns. After a read error the
// result is 0, but the entries read before it stay in the vector.
int SCA_SqlManager::GetReportList(SCA_ULONG reportType, std::vector<SCA_SqlReportInfo*>* out)
{
    if (!out || !IsConnected())
        return 0;
    ScopedStatement st(this);
    if (!st.Valid())
        return 0;
    std::string text = std::string("SELECT ") + kReportColumns + " FROM rp_reports WHERE rstatus = 1";
    // SCA_NONE asks for all types; the parameter is bound only when the text has a placeholder for
    // it.
    if (reportType != SCA_NONE) {
        text += " AND rtype = ?";
        BindParameter(st.Id(), 1, reportType);
    }
    text += " ORDER BY id;";
    if (!ExecuteSqlStatement(st.Id(), text.c_str())) {
        ReportSqlErrors(st.Id());
        return 0;
    }
    for (;;) {
        auto info = std::make_unique<SCA_SqlReportInfo>();
        int r = ReadReportInfo(st.Id(), info.get());
        if (r != 1)
            return r == 0 ? 1 : 0;
        // Released only after the append, so the object is still freed if the vector cannot grow.
        out->push_back(info.get());
        info.release();
    }
}

// Looks for a finished report by type, date, time and host, and gives the lowest id when several
// match. A failed query also returns 0, just like no match.
int SCA_SqlManager::IsReportExists(SCA_ULONG reportType, const char* date, const char* time, const char* hostName,
                                   SCA_ULONG* reportId)
{
    if (!IsConnected())
        return 0;
    ScopedStatement st(this);
    if (!st.Valid())
        return 0;
    SCA_ULONG s = st.Id();
    BindParameter(s, 1, reportType);
    // The columns hold escaped text, so the search values must be put into the same form to
    // compare equal.
    BindParameter(s, 2, StoredText(date ? date : "").c_str());
    BindParameter(s, 3, StoredText(time ? time : "").c_str());
    BindParameter(s, 4, StoredText(hostName ? hostName : "").c_str());
    if (!ExecuteSqlStatement(s, "SELECT id FROM rp_reports WHERE rtype = ? AND rdate = ? AND rtime = ? AND "
                                "hostname = ? AND rstatus = 1 ORDER BY id;")) {
        ReportSqlErrors(s);
        return 0;
    }
    SCA_ULONG id = SCA_NONE;
    BindResultColumn(s, 1, &id);
    if (GetNextRowData(s) != 1)
        return 0;
    if (reportId)
        *reportId = id;
    return 1;
}

int SCA_SqlManager::ManageReports(SCA_ULONG reportType, const char* hostName, const char* inputSignature)
{
    // Without a user configuration the limit is SCA_NONE, a number so high that nothing is deleted
    // in practice.
    return ManageReports(reportType, hostName, inputSignature,
                         m_userConfig ? m_userConfig->GetMaxReportsInDatabase() : SCA_NONE);
}

// Keeps the newest reports of the same type, host and signature and deletes the rest. With ids 9,
// 7 and 4 and a limit of 2, the reports 9 and 7 stay and 4 goes; a limit of 0 deletes all three.
int SCA_SqlManager::ManageReports(SCA_ULONG reportType, const char* hostName, const char* inputSignature,
                                  SCA_ULONG maxReports)
{
    if (!IsConnected())
        return 0;
    // The ids are collected first and the query is freed before deleting, since DeleteReport uses
    // transactions and statements of its own.
    std::vector<SCA_ULONG> older;
    {
        ScopedStatement st(this);
        if (!st.Valid())
            return 0;
        SCA_ULONG s = st.Id();
        BindParameter(s, 1, reportType);
        BindParameter(s, 2, StoredText(hostName ? hostName : "").c_str());
        BindParameter(s, 3, StoredText(inputSignature ? inputSignature : "").c_str());
        if (!ExecuteSqlStatement(s, "SELECT id FROM rp_reports WHERE rtype = ? AND hostname = ? AND isig = ? AND "
                                    "rstatus = 1 ORDER BY id DESC;")) {
            ReportSqlErrors(s);
            return 0;
        }
        SCA_ULONG id = 0;
        BindResultColumn(s, 1, &id);
        SCA_ULONG kept = 0;
        int r;
        while ((r = GetNextRowData(s)) == 1) {
            if (kept < maxReports)
                ++kept;
            else
                older.push_back(id);
        }
        // A list cut short by an error is not acted on.
        if (r < 0)
            return 0;
    }
    int ok = 1;
    // One failed deletion does not stop the others; it only turns the result into 0.
    for (SCA_ULONG id : older)
        if (!DeleteReport(id))
            ok = 0;
    return ok;
}

// Replaces all state rows of the report. It neither begins nor ends a transaction, so after a
// failure it is up to the caller to undo what was written.
int SCA_SqlManager::SaveReportState(SCA_ConfigObj* state, SCA_ULONG reportId)
{
    if (!state || !IsConnected())
        return 0;
    ScopedStatement st(this);
    if (!st.Valid())
        return 0;
    SCA_ULONG s = st.Id();
    // The report id is bound once as parameter 1 and serves the delete and then every insert; the
    // loop sets only parameters 2 to 4.
    if (!BindParameter(s, 1, reportId) || !ExecuteSqlStatement(s, "DELETE FROM rp_state WHERE rid = ?;") ||
        !PrepareSqlStatement(s, "INSERT INTO rp_state ( rid, pos, fname, fvalue ) VALUES ( ?, ?, ?, ? );")) {
        ReportSqlErrors(s);
        return 0;
    }
    SCA_ULONG pos = 0;
    for (SCA_Field* f = state->GetHead(); f; f = f->GetNext(), ++pos) {
        // A state row holds one name and one text, so a nested object has no place in it and ends
        // the save.
        if (f->IsConfigObj()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlManager::SaveReportState: unexpected object in the report state - %s",
                       f->GetName());
            return 0;
        }
        const std::string name = StoredText(f->GetName());
        // The value is taken by its length, so a zero byte inside it does not cut it off.
        const std::string value =
            StoredText(f->GetValue() ? std::string_view(f->GetValue(), f->GetValueLength()) : std::string_view());
        BindParameter(s, 2, pos);
        BindParameter(s, 3, name.data(), name.size());
        BindParameter(s, 4, value.data(), value.size());
        if (!ExecutePreparedStatement(s)) {
            ReportSqlErrors(s);
            return 0;
        }
    }
    // The delete above also removed the mark that CreateReport wrote, so it is added again. After
    // three fields at positions 0 to 2 it gets position 3.
    return AddNameForm(s, reportId, pos);
}

// Writes the mark as plain text, not through StoredText, because the readers compare it with the
// same plain constants. The statement's old parameters are cleared first, so it can be one that
// was used before.
int SCA_SqlManager::AddNameForm(SCA_ULONG s, SCA_ULONG reportId, SCA_ULONG position)
{
    ClearParameters(s);
    int ok = BindParameter(s, 1, reportId) && BindParameter(s, 2, position) && BindParameter(s, 3, kNameFormField) &&
             BindParameter(s, 4, kNameFormEscaped) &&
             ExecuteSqlStatement(s, "INSERT INTO rp_state ( rid, pos, fname, fvalue ) VALUES ( ?, ?, ?, ? );");
    if (!ok)
        ReportSqlErrors(s);
    return ok;
}

std::string SCA_SqlManager::StoredText(std::string_view text)
{
    std::string out;
    // Escaping may lengthen the text, so this is only a starting size.
    out.reserve(text.size());
    SCA_AppendByteEscapes(out, text);
    return out;
}

// Depends on the form chosen last: SelectNameForm must have run for the report whose texts are
// read.
std::string SCA_SqlManager::ReadText(const std::string& stored) const
{
    return m_escapedNames ? SCA_ReadByteEscapes(stored) : stored;
}

// Sets the form ReadText uses for this report. A report without the mark is read as plain text. If
// the query fails the result is 0 and the form stays at escaped.
int SCA_SqlManager::SelectNameForm(SCA_ULONG reportId)
{
    m_escapedNames = true;
    if (!IsConnected())
        return 0;
    ScopedStatement st(this);
    if (!st.Valid())
        return 0;
    SCA_ULONG s = st.Id();
    std::string form;
    if (!BindParameter(s, 1, reportId) || !BindParameter(s, 2, kNameFormField) ||
        !ExecuteSqlStatement(s, "SELECT fvalue FROM rp_state WHERE rid = ? AND fname = ?;") ||
        !BindResultColumn(s, 1, &form)) {
        ReportSqlErrors(s);
        return 0;
    }
    bool escaped = false;
    int r;
    // All rows are read, and one saying escaped is enough. The loop also tells a clean end, 0,
    // from an error.
    while ((r = GetNextRowData(s)) == 1)
        escaped = escaped || form == kNameFormEscaped;
    if (r != 0)
        return 0;
    m_escapedNames = escaped;
    return 1;
}

// Clears the given object before anything else, so a failure can leave it empty or partly filled.
// The name form has to be selected before the rows are read, as it decides how they are decoded.
int SCA_SqlManager::LoadReportState(SCA_ConfigObj* state, SCA_ULONG reportId)
{
    if (!state || !IsConnected())
        return 0;
    state->Clear();
    if (!SelectNameForm(reportId))
        return 0;
    ScopedStatement st(this);
    if (!st.Valid())
        return 0;
    SCA_ULONG s = st.Id();
    if (!BindParameter(s, 1, reportId) ||
        !ExecuteSqlStatement(s, "SELECT fname, fvalue FROM rp_state WHERE rid = ? ORDER BY pos;")) {
        ReportSqlErrors(s);
        return 0;
    }
    std::string name, value;
    BindResultColumn(s, 1, &name);
    BindResultColumn(s, 2, &value);
    int r;
    SCA_ULONG rows = 0;
    while ((r = GetNextRowData(s)) == 1) {
        // The mark is not part of the saved state, so it is left out of the loaded object and not
        // counted.
        if (name == kNameFormField)
            continue;
        // Decoding into the bound variables works because every fetch fills them again.
        name = ReadText(name);
        value = ReadText(value);
        if (!state->AddField(name.c_str(), value.data(), static_cast<SCA_ULONG>(value.size()), 0))
            return 0;
        ++rows;
    }
    // A report that has no state rows besides the mark counts as not loaded.
    return r == 0 && rows > 0 ? 1 : 0;
}
