// An ODBC connection of the report database (unixODBC) and the statements run
// over it.
//
// Statements are numbered by 32-bit handles. Every value reaches the database
// as a bound parameter ("?" in the statement text, set with BindParameter
// before the statement runs); the only names that may be put into a statement
// text are table names made of letters, digits and '_' (SCA_IsSafeSqlName),
// which ExecuteStatement checks. Texts are bound and read back with their full
// length: no statement or column buffer cuts them.
//
// Result columns are read per row with SQLGetData in column order, so a text
// column of any length comes back whole into a std::string destination.
//
// The data source given to Connect is either a data source name, or a full
// connection string ("Driver=...;..."; recognised by its '='), or empty for
// the embedded default: an SQLite database file "reports.db" in the data root,
// reached through the SQLite3 ODBC driver. A name, the user and the password
// are added as "DSN=", "UID=" and "PWD=" values, in braces only where they
// hold ';', '{' or '}'. The password is only ever put into the connection
// string, which is wiped after use and never reported.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"
#include "SCA_Time.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Kinds of database server (the server type). 0 and 1 are the kinds whose
// automatically numbered columns have their own keyword (GetAutoIncrement of
// the SQL manager).
constexpr SCA_ULONG SCA_SQL_SERVER_MSSQL = 0;
constexpr SCA_ULONG SCA_SQL_SERVER_MYSQL = 1;
constexpr SCA_ULONG SCA_SQL_SERVER_POSTGRESQL = 2;
constexpr SCA_ULONG SCA_SQL_SERVER_SQLITE = 3;
constexpr SCA_ULONG SCA_SQL_SERVER_OTHER = 4;

// No statement waits without end for a lock that another connection holds:
// Connect gives an SQLite database the driver's busy time-out
// SCA_SQL_SQLITE_BUSY_MS (the driver may wait it out twice in one statement,
// once to prepare it and once to run it) and PostgreSQL the lock_timeout
// SCA_SQL_LOCK_WAIT_MS, each unless the data source sets a lower one. A
// statement that meets a lock held longer fails with the database's message.
// Other kinds of server keep their own waits.
constexpr SCA_ULONG SCA_SQL_SQLITE_BUSY_MS = 15000;
constexpr SCA_ULONG SCA_SQL_LOCK_WAIT_MS = 30000;

// A value of a TIMESTAMP column; parts of a second in nanoseconds.
struct tagSCA_SQL_TIMESTAMP {
    SCA_SHORT Year;
    SCA_USHORT Month;
    SCA_USHORT Day;
    SCA_USHORT Hour;
    SCA_USHORT Minute;
    SCA_USHORT Second;
    SCA_ULONG Fraction;
};

// Absolute times as stored timestamps: UTC calendar parts, whole seconds (a
// UTC time has no repeated hour, so a stored time comes back as the same
// instant). 1 or 0.
int SCA_AbsTimeToSqlTimestamp(SCA_UINT64 absTime, tagSCA_SQL_TIMESTAMP* ts);
int SCA_SqlTimestampToAbsTime(const tagSCA_SQL_TIMESTAMP* ts, SCA_UINT64* absTime);

// A name that may stand in a statement text: 1 to 63 characters, letters,
// digits and '_', beginning with a letter or '_'.
int SCA_IsSafeSqlName(const char* name);

class SCA_SqlInterface : public SCA_Object {
public:
    SCA_SqlInterface();
    ~SCA_SqlInterface() override;

    SCA_RECORD_VALUE(SCA_ULONG, ServerType, m_serverType)
    SCA_RECORD_TEXT(DriverName, m_driverName)
    SCA_RECORD_TEXT(DbmsName, m_dbmsName)
    SCA_RECORD_TEXT(DbmsVersion, m_dbmsVersion)
    SCA_RECORD_VALUE(int, ReportErrors, m_reportErrors)

    // --- Connection. Connect fills the driver name, the DBMS name and
    // version and the server type, and bounds the waits for locks (above).
    // On failure errorText (when given) receives the driver's message, cut
    // to errorSize bytes, its password values hidden (HidePasswordValues).
    // 1 or 0.
    virtual int Connect(const char* dataSource, const char* user, const char* password, char* errorText,
                        SCA_ULONG errorSize);
    // The value of every "PWD=" and "PASSWORD=" (any case, as a word) of a
    // connection text, or of a driver's message quoting one: braced
    // ("{...}", "}}" for a brace) or up to the next ';' or line end; each as
    // its offset and length in text, braces included. An empty value is
    // none. The one reading of a password in a connection text: the
    // masking of messages and the data source's secret both go by it.
    static std::vector<std::pair<std::size_t, std::size_t>> FindPasswordValues(const std::string& text);
    // Puts in place of each such value (its text as written, braces
    // included) what with gives for it. 1, or 0 as soon as with does (the
    // values before it, from the end, are replaced already). The copies
    // made on the way are wiped.
    static int ReplacePasswordValues(std::string* text,
                                     const std::function<int(const std::string& value, std::string* by)>& with);
    // Puts in place of each such value of text that reads kept (a client's
    // placeholder for a password it was not shown) the value at the same
    // place of from, where the two lead to the same place: the same text
    // once their values are hidden. 1 when text holds no kept value or each
    // took from's; 0, text unchanged, when from leads elsewhere or holds no
    // password.
    static int KeepPasswordValues(std::string* text, const std::string& from, const char* kept);
    // Replaces every such value by "********" (kHiddenPassword). Only where
    // the text names a password: the rest of a message is left as it is
    // whatever the password is, so that what is shown never tells which of
    // its words the password is.
    static void HidePasswordValues(std::string* text);
    static constexpr const char kHiddenPassword[] = "********";
    // A password as the value of a connection text: braced where it holds
    // ';', '{' or '}'.
    static std::string PasswordValue(const char* password);
    // Frees every statement and closes the connection (an open transaction is
    // rolled back). Always 1.
    int Disconnect();
    int IsConnected() const;
    // The connection string of the embedded default data source.
    static std::string GetDefaultDataSource();

    // --- Transactions: statements between Begin and Commit take effect
    // together or, after Rollback, not at all. 1 or 0.
    int BeginTransaction();
    int CommitTransaction();
    int RollbackTransaction();
    int IsInTransaction() const;

    // --- Statements.
    int CreateSqlStatement(SCA_ULONG* statementId);
    int DeleteSqlStatement(SCA_ULONG statementId);
    // Runs one statement text with the parameters bound so far.
    int ExecuteSqlStatement(SCA_ULONG statementId, const char* text);
    // Runs a statement whose only "%s" is replaced by a table name; a name
    // that is not SCA_IsSafeSqlName is refused.
    int ExecuteStatement(SCA_ULONG statementId, const char* format, const char* tableName);
    // Prepares a statement once to run it many times.
    int PrepareSqlStatement(SCA_ULONG statementId, const char* text);
    int ExecutePreparedStatement(SCA_ULONG statementId);
    // Rows changed by the last statement run; -1 when unknown.
    SCA_INT64 GetRowCount(SCA_ULONG statementId);

    // Parameters, numbered from 1; they stay set until changed or cleared.
    // Unsigned values are stored in signed 64-bit columns (64-bit values
    // keep their bits). A null text binds NULL.
    int BindParameter(SCA_ULONG statementId, SCA_ULONG number, SCA_ULONG value);
    int BindParameter(SCA_ULONG statementId, SCA_ULONG number, SCA_LONG value);
    int BindParameter(SCA_ULONG statementId, SCA_ULONG number, SCA_UINT64 value);
    int BindParameter(SCA_ULONG statementId, SCA_ULONG number, SCA_INT64 value);
    int BindParameter(SCA_ULONG statementId, SCA_ULONG number, const char* text);
    int BindParameter(SCA_ULONG statementId, SCA_ULONG number, const char* bytes, std::size_t length);
    int BindParameter(SCA_ULONG statementId, SCA_ULONG number, const tagSCA_SQL_TIMESTAMP* value);
    int ClearParameters(SCA_ULONG statementId);

    // Result columns, numbered from 1, read into the destination by every
    // GetNextRowData. A NULL value gives 0, an empty text or a zero
    // timestamp. A text buffer of a given capacity receives at most
    // capacity - 1 bytes, cut on a character boundary; a std::string
    // receives the whole text.
    int BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, SCA_ULONG* value);
    int BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, SCA_LONG* value);
    int BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, SCA_UINT64* value);
    int BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, SCA_INT64* value);
    int BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, tagSCA_SQL_TIMESTAMP* value);
    int BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, char* buffer, SCA_ULONG capacity);
    int BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, std::string* text);
    int UnbindResultColumns(SCA_ULONG statementId);
    // Fetches the next row into the bound destinations: 1 a row, 0 no more
    // rows, -1 a failure (reported like a failed statement).
    int GetNextRowData(SCA_ULONG statementId);

    // Reports the diagnostics of a failed statement (level 5) when
    // ReportErrors is set. Always 1.
    int ReportSqlErrors(SCA_ULONG statementId);
    // Diagnostics of the last failure of this connection or its statements.
    const char* GetLastError() const;

    // 1 when a table of that name exists. 0 also when the table list could
    // not be read (a lock held past the bound): *failed (when given) tells
    // that apart, 1 then, with GetLastError.
    int IsTableExists(const char* tableName, int* failed = nullptr);

private:
    SCA_SqlInterface(const SCA_SqlInterface&) = delete;
    // Driver name, DBMS name and version, server type of the connection.
    void FillServerInfo();
    // PostgreSQL: lock_timeout at most SCA_SQL_LOCK_WAIT_MS for the session.
    void BoundLockWait();
    SCA_SqlInterface& operator=(const SCA_SqlInterface&) = delete;

    struct Impl;
    std::unique_ptr<Impl> m_impl;

    SCA_ULONG m_serverType = 0;
    char m_driverName[SCA_NAME_SIZE] = {};
    char m_dbmsName[SCA_NAME_SIZE] = {};
    char m_dbmsVersion[SCA_NAME_SIZE] = {};
    int m_reportErrors = 1;
};
