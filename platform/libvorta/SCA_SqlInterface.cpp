/*
 * Runs SQL over ODBC on one connection at a time. Connect builds the connection text, opens the
 * handles and bounds the wait for locks; statements are then created by id, and parameters and
 * result columns are recorded under that id. Parameter values are copied and handed to the driver
 * at each execution, while result columns keep only the caller's pointers, which GetNextRowData
 * fills row by row. The methods share one Impl with the handles, the statement map and lastError.
 * Disconnect drops the statements and rolls back an open transaction.
 */
#include "SCA_SqlInterface.h"

#include "SCA_DataRoot.h"
#include "SCA_Report.h"
#include "SCA_SharedLibrary.h"
#include "SCA_WipeGuard.h"

#include <sql.h>
#include <sqlext.h>

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace {

// The ODBC driver manager and the libraries under it are loaded by the first
// connect (or any other first call) and stay for the process: most processes
// never open a database.
class OdbcLibrary {
public:
    // decltype takes each signature from the ODBC headers without referring to the function
    // itself, so these members add no link-time need for libodbc. A function added here also has
    // to go into the Bind chain and the Refuse list of the constructor, or its pointer stays null.
    decltype(&SQLAllocHandle) allocHandle = nullptr;
    decltype(&SQLBindParameter) bindParameter = nullptr;
    decltype(&SQLDataSources) dataSources = nullptr;
    decltype(&SQLDisconnect) disconnect = nullptr;
    decltype(&SQLDriverConnect) driverConnect = nullptr;
    decltype(&SQLEndTran) endTran = nullptr;
    decltype(&SQLExecDirect) execDirect = nullptr;
    decltype(&SQLExecute) execute = nullptr;
    decltype(&SQLFetch) fetch = nullptr;
    decltype(&SQLFreeHandle) freeHandle = nullptr;
    decltype(&SQLFreeStmt) freeStmt = nullptr;
    decltype(&SQLGetData) getData = nullptr;
    decltype(&SQLGetDiagRec) getDiagRec = nullptr;
    decltype(&SQLGetInfo) getInfo = nullptr;
    decltype(&SQLPrepare) prepare = nullptr;
    decltype(&SQLRowCount) rowCount = nullptr;
    decltype(&SQLSetConnectAttr) setConnectAttr = nullptr;
    decltype(&SQLSetEnvAttr) setEnvAttr = nullptr;
    decltype(&SQLTables) tables = nullptr;

    // The library, loaded by the first call (once, under the static's
    // initialisation). Where it or one of its functions is missing, every
    // function answers SQL_ERROR.
    static const OdbcLibrary& Get()
    {
        static const OdbcLibrary library;
        return library;
    }
    // When this is false, Diagnostics comes back empty too, since getDiagRec itself answers
    // SQL_ERROR. Connect therefore asks here first and names the library in its own message.
    bool IsLoaded() const { return m_loaded; }

private:
    OdbcLibrary()
    {
        const SCA_SharedLibrary& lib = m_library;
        // The chain stops at the first name that does not bind: the pointers before it are set by
        // then, those after it are still null.
        m_loaded = lib.Bind("SQLAllocHandle", &allocHandle) && lib.Bind("SQLBindParameter", &bindParameter) &&
                   lib.Bind("SQLDataSources", &dataSources) && lib.Bind("SQLDisconnect", &disconnect) &&
                   lib.Bind("SQLDriverConnect", &driverConnect) && lib.Bind("SQLEndTran", &endTran) &&
                   lib.Bind("SQLExecDirect", &execDirect) && lib.Bind("SQLExecute", &execute) &&
                   lib.Bind("SQLFetch", &fetch) && lib.Bind("SQLFreeHandle", &freeHandle) &&
                   lib.Bind("SQLFreeStmt", &freeStmt) && lib.Bind("SQLGetData", &getData) &&
                   lib.Bind("SQLGetDiagRec", &getDiagRec) && lib.Bind("SQLGetInfo", &getInfo) &&
                   lib.Bind("SQLPrepare", &prepare) && lib.Bind("SQLRowCount", &rowCount) &&
                   lib.Bind("SQLSetConnectAttr", &setConnectAttr) && lib.Bind("SQLSetEnvAttr", &setEnvAttr) &&
                   lib.Bind("SQLTables", &tables);
        // All or nothing: functions that did bind are replaced as well, so a caller never meets a
        // half-filled table and needs no null check before a call.
        if (!m_loaded) {
            Refuse(&allocHandle);
            Refuse(&bindParameter);
            Refuse(&dataSources);
            Refuse(&disconnect);
            Refuse(&driverConnect);
            Refuse(&endTran);
            Refuse(&execDirect);
            Refuse(&execute);
            Refuse(&fetch);
            Refuse(&freeHandle);
            Refuse(&freeStmt);
            Refuse(&getData);
            Refuse(&getDiagRec);
            Refuse(&getInfo);
            Refuse(&prepare);
            Refuse(&rowCount);
            Refuse(&setConnectAttr);
            Refuse(&setEnvAttr);
            Refuse(&tables);
        }
    }

    // Points a function at one that answers SQL_ERROR.
    template <class... A>
    static void Refuse(SQLRETURN (**function)(A...))
    {
        *function = [](A...) -> SQLRETURN { return SQL_ERROR; };
    }

    // Opened by this initialiser before the constructor body binds from it, and kept as a member
    // so that it lives as long as the pointers taken from it.
    SCA_SharedLibrary m_library{"libodbc.so.2"};
    bool m_loaded = false;
};

const OdbcLibrary& Odbc()
{
    return OdbcLibrary::Get();
}

// Chunk in which long texts are read from a column.
constexpr SQLLEN kTextChunk = 16384;
// Texts longer than this are sent as long texts (some drivers limit VARCHAR).
constexpr std::size_t kLongText = 4000;

// None is what a slot holds until a value is bound to it, and also what a null text or timestamp
// sets; BindParams sends it as SQL NULL.
enum class ParamKind { None, Int64, Text, Timestamp };

// One parameter's value. The driver gets the addresses of these fields and reads them when the
// statement runs, so a Param must not move between BindParams and the execution that follows it.
struct Param {
    ParamKind kind = ParamKind::None;
    SQLBIGINT number = 0;
    std::string text;
    SQL_TIMESTAMP_STRUCT stamp = {};
    // Read by the driver at execution: the byte length for a text, SQL_NULL_DATA for a NULL.
    SQLLEN indicator = 0;
};

enum class ColumnKind { ULong, Long, UInt64, Int64, Timestamp, Buffer, String };

// Where GetNextRowData puts one column. The kind tells which type dest is cast back to, so the two
// must be set together; capacity counts only for Buffer and is 0 for the others.
struct Column {
    ColumnKind kind;
    void* dest;
    SCA_ULONG capacity;
};

// A plain record without a destructor: dropping it does not free the ODBC handle, so FreeStatement
// has to run before it leaves the map.
struct Statement {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    std::vector<Param> params;
    // Keyed by column number, counted from 1. The map's ascending order matters: many drivers let
    // SQLGetData read the columns of a row only from left to right.
    std::map<SCA_ULONG, Column> columns;
    bool prepared = false;
};

// SQL_NO_DATA does not count as success here. Callers for which it is a normal outcome, such as a
// fetch past the last row or an update that touches no row, test for it themselves.
bool Ok(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Diagnostic records of a handle as one text.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string out;
    if (handle == SQL_NULL_HANDLE)
        return out;
    // Reads at most eight records, numbered from 1, and stops at the first that is not there. The
    // result looks like "[08001] text; [01000] text". A message longer than the buffer arrives cut
    // with SQL_SUCCESS_WITH_INFO, which Ok accepts, so its beginning is still kept.
    for (SQLSMALLINT rec = 1; rec <= 8; ++rec) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        SQLRETURN rc = Odbc().getDiagRec(type, handle, rec, state, &native, message, sizeof(message), &length);
        if (!Ok(rc))
            break;
        if (!out.empty())
            out += "; ";
        out += '[';
        out += reinterpret_cast<const char*>(state);
        out += "] ";
        out += reinterpret_cast<const char*>(message);
    }
    return out;
}

// A connection string value as the ODBC grammar takes it: in braces ('}'
// doubled) only when it holds ';', '{' or '}', else as it is. Drivers read a
// braced value of a keyword they look up themselves with the braces: the
// SQLite driver takes "DSN={x}" for a data source "{x}" it does not know and
// opens a temporary database in its place, which is gone at disconnect.
std::string ConnectionValue(const char* value)
{
    // For example "abc" stays "abc", "a;b" becomes "{a;b}" and "x}y" becomes "{x}}y}". The value
    // must not be null; PasswordValue and Connect see to that before they call.
    if (!std::strpbrk(value, ";{}"))
        return value;
    std::string out = "{";
    for (const char* p = value; *p; ++p) {
        out += *p;
        if (*p == '}')
            out += '}';
    }
    out += '}';
    return out;
}

// The value of the first "key=value" of a connection text whose key matches
// without case; a braced value without its braces ("}}" read as '}'). False
// when the key is not there.
bool ConnectionKeyValue(std::string_view text, std::string_view key, std::string* value)
{
    std::size_t at = 0;
    // Each round reads one key and its value and then steps past the ';'. In "DSN={a;b};PWD=x" the
    // first value is read as "a;b", the search goes on from the ';' at index 9, and the next key
    // starts at index 10.
    while (at < text.size()) {
        std::size_t eq = text.find('=', at);
        if (eq == std::string_view::npos)
            return false;
        std::string_view name = text.substr(at, eq - at);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        std::string read;
        std::size_t end = eq + 1;
        if (end < text.size() && text[end] == '{') {
            for (++end; end < text.size(); ++end) {
                // Inside braces a doubled '}' is one literal character and a single one ends the
                // value. A ';' in here is plain text, which is why the braced form cannot be cut
                // at the first ';'.
                if (text[end] == '}') {
                    if (end + 1 < text.size() && text[end + 1] == '}') {
                        read += '}';
                        ++end;
                        continue;
                    }
                    ++end;
                    break;
                }
                read += text[end];
            }
            // Whatever stands between the closing brace and the next ';' is skipped and does not
            // become part of the value.
            end = text.find(';', end);
        } else {
            std::size_t semi = text.find(';', end);
            read.assign(text.substr(end, semi == std::string_view::npos ? std::string_view::npos : semi - end));
            end = semi;
        }
        // The sizes are compared first, so "Timeout" does not match a longer key that merely
        // begins with it. value is written only on a match; otherwise it keeps what the caller had
        // in it.
        if (name.size() == key.size() && strncasecmp(name.data(), key.data(), key.size()) == 0) {
            *value = std::move(read);
            return true;
        }
        if (end == std::string_view::npos)
            return false;
        at = end + 1;
    }
    return false;
}

bool ContainsNoCase(std::string_view text, std::string_view part)
{
    // Adding on the left instead of subtracting on the right keeps the unsigned sizes from
    // wrapping when text is shorter than part; the loop then does not run.
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (strncasecmp(text.data() + at, part.data(), part.size()) == 0)
            return true;
    return false;
}

// Whether a connection text reaches an SQLite database: its driver, or the
// driver of the data source it names, is one.
bool IsSqliteSource(const std::string& conn)
{
    // A Driver key settles the question at once, whatever DSN the text also holds. Only a text
    // without one needs the list of data sources. Failures along the way answer false, and Connect
    // then looks at the server type after connecting.
    std::string driver;
    if (ConnectionKeyValue(conn, "Driver", &driver))
        return ContainsNoCase(driver, "sqlite");
    std::string dsn;
    if (!ConnectionKeyValue(conn, "DSN", &dsn) || dsn.empty())
        return false;
    // A temporary environment just for this lookup: Connect calls this before its own is
    // allocated. From here on, the paths that got the handle leave through the freeHandle below.
    SQLHENV env = SQL_NULL_HENV;
    if (!Ok(Odbc().allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return false;
    Odbc().setEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool sqlite = false;
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[256];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    // SQLDataSources walks the configured sources, first with SQL_FETCH_FIRST and then with
    // SQL_FETCH_NEXT. The description it returns is that of the driver behind the source, so a
    // source found by name is judged by whether this holds "sqlite".
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST; Ok(Odbc().dataSources(
             env, direction, name, sizeof(name), &nameLength, description, sizeof(description), &descriptionLength));
         direction = SQL_FETCH_NEXT) {
        if (strcasecmp(reinterpret_cast<const char*>(name), dsn.c_str()) == 0) {
            sqlite = ContainsNoCase(reinterpret_cast<const char*>(description), "sqlite");
            break;
        }
    }
    Odbc().freeHandle(SQL_HANDLE_ENV, env);
    return sqlite;
}

// A number of milliseconds as a connection text or a setting gives it;
// false for anything else (empty: the driver's own default).
bool ReadMilliseconds(const std::string& text, SCA_ULONG* ms)
{
    // Ten digits are enough for the largest accepted value, 4294967295, and keep strtoull far from
    // overflow; 9999999999 passes here and fails the range check below. Signs, blanks and units
    // are refused, which strtoull alone would let through.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (value > 0xFFFFFFFFull)
        return false;
    *ms = static_cast<SCA_ULONG>(value);
    return true;
}

// Sorts the DBMS name reported by the driver by a part of it, without case: "Microsoft SQL Server"
// gives SCA_SQL_SERVER_MSSQL, and MariaDB counts as MySQL. The answer decides which lock bound
// Connect applies and how IsTableExists reads the catalogue.
SCA_ULONG KindOfDbms(const char* dbms)
{
    std::string name;
    for (const char* p = dbms; *p; ++p)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (name.find("sql server") != std::string::npos)
        return SCA_SQL_SERVER_MSSQL;
    if (name.find("mysql") != std::string::npos || name.find("mariadb") != std::string::npos)
        return SCA_SQL_SERVER_MYSQL;
    if (name.find("postgres") != std::string::npos)
        return SCA_SQL_SERVER_POSTGRESQL;
    if (name.find("sqlite") != std::string::npos)
        return SCA_SQL_SERVER_SQLITE;
    return SCA_SQL_SERVER_OTHER;
}

} // namespace

// The state behind the interface. dbc belongs to env and each statement handle to dbc, so they
// have to be freed in the reverse order, as Disconnect does.
struct SCA_SqlInterface::Impl {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    bool inTransaction = false;
    // Not reset by Disconnect, so an id kept from an earlier connection does not at once name a
    // statement of the next one.
    SCA_ULONG nextStatementId = 1;
    std::map<SCA_ULONG, Statement> statements;
    std::string lastError;

    // Null for an id that is unknown or already deleted. The pointer stays valid while other
    // statements come and go, since map nodes do not move, and ends with DeleteSqlStatement or
    // Disconnect.
    Statement* Find(SCA_ULONG id)
    {
        auto it = statements.find(id);
        return it == statements.end() ? nullptr : &it->second;
    }

    // Gives the slot of a parameter, numbered from 1 to 4096, and grows the list up to it. Binding
    // number 3 first makes three slots; 1 and 2 are then sent as NULL unless they are bound before
    // the execution. Growth can move the slots, so the pointer is good only until the next call.
    Param* ParamSlot(SCA_ULONG id, SCA_ULONG number)
    {
        Statement* st = Find(id);
        if (!st || number == 0 || number > 4096)
            return nullptr;
        if (st->params.size() < number)
            st->params.resize(number);
        return &st->params[number - 1];
    }

    // Records a destination without reading anything yet. A second call for the same column
    // replaces the first. The caller's variable has to live until the binding is replaced or
    // cleared, or the statement is gone, because each GetNextRowData writes through the pointer.
    int AddColumn(SCA_ULONG id, SCA_ULONG column, ColumnKind kind, void* dest, SCA_ULONG capacity)
    {
        Statement* st = Find(id);
        if (!st || column == 0 || !dest)
            return 0;
        st->columns[column] = Column{kind, dest, capacity};
        return 1;
    }

    // Frees the handle and sets it to null, so a second call does nothing. The record itself stays
    // in the map; removing it is up to the caller.
    void FreeStatement(Statement& st)
    {
        if (st.handle != SQL_NULL_HSTMT)
            Odbc().freeHandle(SQL_HANDLE_STMT, st.handle);
        st.handle = SQL_NULL_HSTMT;
    }
};

SCA_SqlInterface::SCA_SqlInterface() : m_impl(std::make_unique<Impl>())
{
    m_status = 1;
}

// Closes whatever is still open; a transaction that was not committed is rolled back.
SCA_SqlInterface::~SCA_SqlInterface()
{
    Disconnect();
}

// Empty when there is no data root, which Connect turns into an error. The Timeout written here
// equals the bound Connect checks for, so Connect uses this text as it stands instead of putting
// another one in front.
std::string SCA_SqlInterface::GetDefaultDataSource()
{
    std::string root = SCA_GetDataRootPath();
    if (root.empty())
        return std::string();
    // The driver's busy timeout lets a second writer wait for the first
    // instead of failing at once, up to the bound of every connection.
    return "Driver=SQLite3;Database=" + root + "/reports.db;Timeout=" + std::to_string(SCA_SQL_SQLITE_BUSY_MS);
}

// Finds the place and length of each password value in a connection text, or in a message that
// quotes one. In "DSN=a;PWD=x;UID=u" the answer is the single pair (10, 1). Empty values are left
// out, and the pairs come in rising order without overlap, which ReplacePasswordValues relies on.
std::vector<std::pair<std::size_t, std::size_t>> SCA_SqlInterface::FindPasswordValues(const std::string& t)
{
    auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = 0; at < t.size(); ++at) {
        std::size_t keyLength = 0;
        for (const char* key : {"PASSWORD", "PWD"}) {
            std::size_t n = std::strlen(key);
            // The key has to start a word: "MYPWD=x" is passed over, while ";PWD=x" and " pwd = x"
            // are found.
            if (t.size() - at < n || (at > 0 && isWord(t[at - 1])))
                continue;
            bool same = true;
            for (std::size_t i = 0; i < n && same; ++i)
                same = upper(t[at + i]) == key[i];
            if (same) {
                keyLength = n;
                break;
            }
        }
        if (!keyLength)
            continue;
        std::size_t p = at + keyLength;
        while (p < t.size() && t[p] == ' ')
            ++p;
        if (p >= t.size() || t[p] != '=')
            continue;
        ++p;
        while (p < t.size() && t[p] == ' ')
            ++p;
        std::size_t end = p;
        // A braced value is taken with its braces and runs to the first '}' that is not doubled,
        // so "{a;b}}c}" is one value. Without a closing brace it runs to the end of the text. An
        // unbraced value ends at ';' or at a line end.
        if (end < t.size() && t[end] == '{') {
            ++end;
            while (end < t.size() && !(t[end] == '}' && (end + 1 >= t.size() || t[end + 1] != '}')))
                end += t[end] == '}' ? 2 : 1;
            end = end < t.size() ? end + 1 : end;
        } else {
            while (end < t.size() && t[end] != ';' && t[end] != '\n' && t[end] != '\r')
                ++end;
        }
        if (end == p)
            continue;
        values.emplace_back(p, end - p);
        // The loop's own step then continues right behind the value, so a "PWD=" inside a password
        // is not found as a second one.
        at = end - 1;
    }
    return values;
}

// Calls with for each password value, the last one first, and puts what it leaves in by at that
// place. If with returns 0 the walk stops and the result is 0; values further back have been
// replaced by then. KeepPasswordValues counts on this backward order.
int SCA_SqlInterface::ReplacePasswordValues(std::string* text,
                                            const std::function<int(const std::string& value, std::string* by)>& with)
{
    const auto values = FindPasswordValues(*text);
    // From the last, so that the places of the earlier ones stay.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        std::string value = text->substr(it->first, it->second);
        std::string by;
        SCA_WipeGuard wipeValue(value);
        SCA_WipeGuard wipeBy(by);
        if (!with(value, &by))
            return 0;
        text->replace(it->first, it->second, by);
    }
    return 1;
}

// Puts the passwords of from back where text holds the placeholder kept. With "***" as kept,
// "DSN=a;PWD=***" and from "DSN=a;PWD=x" give "DSN=a;PWD=x". A value other than kept stays as it
// is. Apart from the passwords the two texts must be equal, or the result is 0 and text is
// unchanged, so a password does not move into a text that names another source.
int SCA_SqlInterface::KeepPasswordValues(std::string* text, const std::string& from, const char* kept)
{
    const auto values = FindPasswordValues(*text);
    bool keeps = false;
    for (const auto& [at, length] : values)
        keeps = keeps || text->compare(at, length, kept) == 0;
    // Without a placeholder there is nothing to fetch, and from is not looked at, so it may then
    // differ in any way.
    if (!keeps)
        return 1;
    const auto fromValues = FindPasswordValues(from);
    std::string place = *text, fromPlace = from;
    SCA_WipeGuard wipePlace(place);
    SCA_WipeGuard wipeFromPlace(fromPlace);
    HidePasswordValues(&place);
    HidePasswordValues(&fromPlace);
    // The same text with the passwords hidden holds them at the same places.
    if (fromValues.empty() || place != fromPlace)
        return 0;
    // Starts one past the last value and is lowered before each use, so it names the same value in
    // from that ReplacePasswordValues is visiting in text.
    std::size_t index = values.size();
    return ReplacePasswordValues(text, [&](const std::string& value, std::string* by) {
        --index; // from the last value
        *by = value == kept ? from.substr(fromValues[index].first, fromValues[index].second) : value;
        return 1;
    });
}

// Each value is replaced by the same fixed text, so its length does not show either. Applying it
// to text and from is also how KeepPasswordValues compares them without their passwords.
void SCA_SqlInterface::HidePasswordValues(std::string* text)
{
    ReplacePasswordValues(text, [](const std::string&, std::string* by) {
        *by = kHiddenPassword;
        return 1;
    });
}

// Writes a password as it has to stand behind "PWD=" in a connection text, with a null one taken
// as empty.
std::string SCA_SqlInterface::PasswordValue(const char* password)
{
    return ConnectionValue(password ? password : "");
}

// Opens the connection and returns 1, or returns 0 with the reason in errorText and lastError.
// dataSource may be null or empty (the default database), a full connection text (recognised by
// its '=') or the bare name of a data source. An existing connection is closed first, even if the
// new one then fails.
int SCA_SqlInterface::Connect(const char* dataSource, const char* user, const char* password, char* errorText,
                              SCA_ULONG errorSize)
{
    // Every failure of Connect leaves through here, so the passwords are hidden before the text
    // reaches lastError or the caller. It returns 0 so that callers can write "return fail(...)".
    auto fail = [&](const std::string& message) {
        // A driver may quote the connection text, password included.
        std::string text = message;
        HidePasswordValues(&text);
        m_impl->lastError = text;
        if (errorText && errorSize)
            sca_set_record_text(errorText, errorSize, text.c_str());
        return 0;
    };
    Disconnect();
    if (errorText && errorSize)
        errorText[0] = 0;

    // Holds the password once it is complete.
    std::string conn;
    SCA_WipeGuard wipeConn(conn);
    if (!dataSource || !*dataSource) {
        conn = GetDefaultDataSource();
        if (conn.empty())
            return fail("SCA_SqlInterface::Connect: no data root for the default database");
    } else if (std::strchr(dataSource, '=')) {
        // Trailing separators go because ";UID=" and ";PWD=" are appended with their own: "DSN=a;
        // " becomes "DSN=a" and then "DSN=a;UID=u".
        conn = dataSource;
        while (!conn.empty() && (conn.back() == ';' || conn.back() == ' '))
            conn.pop_back();
    } else {
        conn = "DSN=" + ConnectionValue(dataSource);
    }
    if (user && *user)
        conn += ";UID=" + ConnectionValue(user);
    if (password && *password)
        conn += ";PWD=" + ConnectionValue(password);

    Impl& d = *m_impl;
    if (!Odbc().IsLoaded())
        return fail("SCA_SqlInterface::Connect: cannot load the ODBC library (libodbc.so.2)");
    // The SQLite driver's busy time-out as it completed the connection text
    // ("" for its own default).
    std::string busyTimeout;
    // One full attempt, from the environment to an open connection. It may run twice, so it
    // expects that no handles are open and, when a later step fails, gives back what it took
    // through Disconnect. The text is not const because SQLDriverConnect takes a pointer to
    // writable characters.
    auto attach = [&](std::string& text) {
        if (!Ok(Odbc().allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d.env)))
            return fail("SCA_SqlInterface::Connect: cannot allocate the ODBC environment");
        // ODBC requires the version to be set before a connection handle can be allocated from the
        // environment.
        Odbc().setEnvAttr(d.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!Ok(Odbc().allocHandle(SQL_HANDLE_DBC, d.env, &d.dbc))) {
            // The diagnostics belong to the handle, so they are read before Disconnect frees it;
            // the failed connect below keeps the same order.
            std::string message = Diagnostics(SQL_HANDLE_ENV, d.env);
            Disconnect();
            return fail("SCA_SqlInterface::Connect: cannot allocate a connection " + message);
        }
        // Fifteen seconds, and only of use when set before the connect.
        Odbc().setConnectAttr(d.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
        // The driver's completed connection text, password included.
        SQLCHAR out[1024];
        SCA_WipeGuard wipeOut(out);
        SQLSMALLINT outLength = 0;
        SQLRETURN rc = Odbc().driverConnect(d.dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                            static_cast<SQLSMALLINT>(text.size()), out, sizeof(out), &outLength,
                                            SQL_DRIVER_NOPROMPT);
        if (!Ok(rc)) {
            std::string message = Diagnostics(SQL_HANDLE_DBC, d.dbc);
            Disconnect();
            return fail(message.empty() ? std::string("SCA_SqlInterface::Connect: cannot connect") : message);
        }
        d.connected = true;
        // Measured in the buffer because outLength gives the full length even when the driver had
        // to cut the text to fit.
        std::size_t completed = strnlen(reinterpret_cast<const char*>(out), sizeof(out));
        // Cleared because ConnectionKeyValue leaves its output alone when the key is missing; a
        // second attempt would otherwise see the value of the first.
        busyTimeout.clear();
        ConnectionKeyValue(std::string_view(reinterpret_cast<const char*>(out), completed), "Timeout", &busyTimeout);
        return 1;
    };
    // The SQLite driver waits out its busy time-out already while it
    // connects (a database another connection holds locked): the bound goes
    // into the text from the start, before the data source's own Timeout
    // (the driver takes the first), unless the text sets a lower one.
    std::string bounded = "Timeout=" + std::to_string(SCA_SQL_SQLITE_BUSY_MS) + ";" + conn;
    SCA_WipeGuard wipeBounded(bounded);
    // True when the text already sets a readable Timeout no higher than the bound. A missing,
    // unreadable or higher one answers false, and the bound is then put in front.
    auto boundedOwn = [&](const std::string& text) {
        std::string own;
        SCA_ULONG ms = 0;
        return ConnectionKeyValue(text, "Timeout", &own) && ReadMilliseconds(own, &ms) && ms <= SCA_SQL_SQLITE_BUSY_MS;
    };
    bool bound = IsSqliteSource(conn) && !boundedOwn(conn);
    if (!attach(bound ? bounded : conn))
        return 0;
    FillServerInfo();
    SCA_ULONG busyMs = 0;
    // The first attempt went out without the bound, but the server turned out to be SQLite and the
    // completed text shows no readable time-out within it. The session is reopened with the
    // bounded text; the handles have to be released first because attach allocates new ones.
    if (!bound && m_serverType == SCA_SQL_SERVER_SQLITE &&
        (!ReadMilliseconds(busyTimeout, &busyMs) || busyMs > SCA_SQL_SQLITE_BUSY_MS)) {
        // An SQLite driver the text did not name as one.
        Disconnect();
        if (!attach(bounded))
            return 0;
        FillServerInfo();
    }
    if (m_serverType == SCA_SQL_SERVER_POSTGRESQL)
        BoundLockWait();
    return 1;
}

// Asks the driver for its own name and for the version and name of the database. The server type
// comes last because it is worked out from the DBMS name just stored, and both Connect and
// IsTableExists branch on it.
void SCA_SqlInterface::FillServerInfo()
{
    Impl& d = *m_impl;
    char info[SCA_NAME_SIZE];
    SQLSMALLINT length = 0;
    if (Ok(Odbc().getInfo(d.dbc, SQL_DRIVER_NAME, info, sizeof(info), &length)))
        SetDriverName(info);
    if (Ok(Odbc().getInfo(d.dbc, SQL_DBMS_VER, info, sizeof(info), &length)))
        SetDbmsVersion(info);
    if (Ok(Odbc().getInfo(d.dbc, SQL_DBMS_NAME, info, sizeof(info), &length)))
        SetDbmsName(info);
    SetServerType(KindOfDbms(m_dbmsName));
}

// Limits how long a PostgreSQL session waits for a lock. Connect calls it while autocommit is
// still on, so the SET holds for the whole session and is not undone by a later rollback. A
// failure is reported as a warning only, and the connection stays usable.
void SCA_SqlInterface::BoundLockWait()
{
    // The server's own setting (the database's or the user's default, or
    // the data source's options) stays when it already waits less.
    SCA_ULONG st = 0;
    if (!CreateSqlStatement(&st))
        return;
    std::string setting;
    SCA_ULONG ms = 0;
    // pg_settings gives lock_timeout as a plain number of milliseconds, which ReadMilliseconds
    // takes as it is. If a step fails, read is false and the bound is set anyway.
    bool read = ExecuteSqlStatement(st, "SELECT setting FROM pg_settings WHERE name = 'lock_timeout';") &&
                BindResultColumn(st, 1, &setting) && GetNextRowData(st) == 1 && ReadMilliseconds(setting, &ms);
    DeleteSqlStatement(st);
    // Zero means no limit to PostgreSQL, so it must not pass as a value below the bound.
    if (read && ms != 0 && ms <= SCA_SQL_LOCK_WAIT_MS)
        return;
    if (!CreateSqlStatement(&st))
        return;
    std::string text = "SET lock_timeout = " + std::to_string(SCA_SQL_LOCK_WAIT_MS) + ";";
    if (!ExecuteSqlStatement(st, text.c_str()))
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_SqlInterface::Connect: cannot bound the wait for locks: %s",
                   m_impl->lastError.c_str());
    DeleteSqlStatement(st);
}

// Works from any state, including one left by a half-finished Connect, and returns 1 even with
// nothing open. Statement handles go first, then the connection, then the environment, as ODBC
// frees children before parents. Ids handed out before are unknown afterwards; lastError is kept.
int SCA_SqlInterface::Disconnect()
{
    Impl& d = *m_impl;
    for (auto& [id, st] : d.statements)
        d.FreeStatement(st);
    d.statements.clear();
    if (d.dbc != SQL_NULL_HDBC) {
        if (d.connected) {
            // SQLDisconnect refuses to close a connection with an open transaction, so the
            // transaction has to end first.
            if (d.inTransaction)
                Odbc().endTran(SQL_HANDLE_DBC, d.dbc, SQL_ROLLBACK);
            Odbc().disconnect(d.dbc);
        }
        Odbc().freeHandle(SQL_HANDLE_DBC, d.dbc);
        d.dbc = SQL_NULL_HDBC;
    }
    if (d.env != SQL_NULL_HENV) {
        Odbc().freeHandle(SQL_HANDLE_ENV, d.env);
        d.env = SQL_NULL_HENV;
    }
    d.connected = false;
    d.inTransaction = false;
    return 1;
}

int SCA_SqlInterface::IsConnected() const
{
    return m_impl->connected ? 1 : 0;
}

// ODBC has no call to begin a transaction: with autocommit off, the next statement starts one.
// Transactions do not nest; a second call answers 0 and leaves the first open, as does a call
// without a connection, and neither changes lastError.
int SCA_SqlInterface::BeginTransaction()
{
    Impl& d = *m_impl;
    if (!d.connected || d.inTransaction)
        return 0;
    SQLRETURN rc =
        Odbc().setConnectAttr(d.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    if (!Ok(rc)) {
        d.lastError = Diagnostics(SQL_HANDLE_DBC, d.dbc);
        if (m_reportErrors)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlInterface::BeginTransaction: %s", d.lastError.c_str());
        return 0;
    }
    d.inTransaction = true;
    return 1;
}

// Shared end of commit and rollback; 0 when no transaction is open. The flag and the error text
// come by reference, so the caller's state is updated here. Whatever the outcome, the connection
// returns to autocommit and the transaction counts as over.
static int EndTransaction(SCA_SqlInterface* self, SQLHDBC dbc, bool& inTransaction, std::string& lastError,
                          SQLSMALLINT how, int report)
{
    if (!inTransaction)
        return 0;
    SQLRETURN rc = Odbc().endTran(SQL_HANDLE_DBC, dbc, how);
    int ok = Ok(rc) ? 1 : 0;
    if (!ok) {
        lastError = Diagnostics(SQL_HANDLE_DBC, dbc);
        if (report)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlInterface::%s: %s",
                       how == SQL_COMMIT ? "CommitTransaction" : "RollbackTransaction", lastError.c_str());
        // Comes after the diagnostics were read, since a new call on the handle discards them, and
        // before autocommit is switched on, since that would commit work still open. A failed
        // commit thus ends as a rollback.
        if (how == SQL_COMMIT)
            Odbc().endTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    }
    Odbc().setConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    inTransaction = false;
    (void)self;
    return ok;
}

int SCA_SqlInterface::CommitTransaction()
{
    Impl& d = *m_impl;
    return EndTransaction(this, d.dbc, d.inTransaction, d.lastError, SQL_COMMIT, m_reportErrors);
}

int SCA_SqlInterface::RollbackTransaction()
{
    Impl& d = *m_impl;
    return EndTransaction(this, d.dbc, d.inTransaction, d.lastError, SQL_ROLLBACK, m_reportErrors);
}

int SCA_SqlInterface::IsInTransaction() const
{
    return m_impl->inTransaction ? 1 : 0;
}

// Hands out a new id for a statement on the open connection. statementId is written only on
// success. The id stays in use until DeleteSqlStatement or Disconnect.
int SCA_SqlInterface::CreateSqlStatement(SCA_ULONG* statementId)
{
    Impl& d = *m_impl;
    if (!statementId || !d.connected)
        return 0;
    Statement st;
    if (!Ok(Odbc().allocHandle(SQL_HANDLE_STMT, d.dbc, &st.handle))) {
        d.lastError = Diagnostics(SQL_HANDLE_DBC, d.dbc);
        if (m_reportErrors)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlInterface::CreateSqlStatement: %s", d.lastError.c_str());
        return 0;
    }
    SCA_ULONG id = d.nextStatementId++;
    // SCA_NONE is not handed out as an id; the counter goes back to 1 in its place.
    if (d.nextStatementId == SCA_NONE)
        d.nextStatementId = 1;
    d.statements.emplace(id, std::move(st));
    *statementId = id;
    return 1;
}

// Frees the handle before the record is erased, because erasing alone would leave it allocated. An
// open cursor, the parameters and the column bindings go with it; an unknown id answers 0.
int SCA_SqlInterface::DeleteSqlStatement(SCA_ULONG statementId)
{
    Impl& d = *m_impl;
    auto it = d.statements.find(statementId);
    if (it == d.statements.end())
        return 0;
    d.FreeStatement(it->second);
    d.statements.erase(it);
    return 1;
}

// Binds the statement's parameters from their stored values, which stay in
// place until the statement has run.
static bool BindParams(Statement& st, std::string& lastError)
{
    // Closes a cursor left by an earlier run, which would make the next execution fail, and drops
    // the old bindings. They are made anew each time because the stored values may have moved
    // since.
    Odbc().freeStmt(st.handle, SQL_CLOSE);
    Odbc().freeStmt(st.handle, SQL_RESET_PARAMS);
    for (std::size_t i = 0; i < st.params.size(); ++i) {
        Param& p = st.params[i];
        SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc;
        switch (p.kind) {
        case ParamKind::Int64:
            p.indicator = 0;
            rc = Odbc().bindParameter(st.handle, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.number, 0,
                                      &p.indicator);
            break;
        case ParamKind::Text: {
            std::size_t length = p.text.size();
            // The explicit length lets a text hold zero bytes. An empty text is bound with column
            // size 1 and length 0, so it is sent as an empty string and not as NULL. A text of
            // 4000 bytes still goes as VARCHAR, one of 4001 as LONGVARCHAR.
            p.indicator = static_cast<SQLLEN>(length);
            rc = Odbc().bindParameter(st.handle, number, SQL_PARAM_INPUT, SQL_C_CHAR,
                                      length > kLongText ? SQL_LONGVARCHAR : SQL_VARCHAR, length ? length : 1, 0,
                                      p.text.data(), static_cast<SQLLEN>(length), &p.indicator);
            break;
        }
        case ParamKind::Timestamp:
            p.indicator = 0;
            // 19 is the length of "yyyy-mm-dd hh:mm:ss"; with no decimal digits, nothing below a
            // second is sent.
            rc = Odbc().bindParameter(st.handle, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19,
                                      0, &p.stamp, sizeof(p.stamp), &p.indicator);
            break;
        case ParamKind::None:
        default:
            p.indicator = SQL_NULL_DATA;
            rc = Odbc().bindParameter(st.handle, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                                      &p.indicator);
            break;
        }
        if (!Ok(rc)) {
            lastError = Diagnostics(SQL_HANDLE_STMT, st.handle);
            return false;
        }
    }
    return true;
}

// Runs a text once with the parameters bound so far. On failure the reason is in lastError but not
// reported; a caller who wants it in the report calls ReportSqlErrors.
int SCA_SqlInterface::ExecuteSqlStatement(SCA_ULONG statementId, const char* text)
{
    Impl& d = *m_impl;
    Statement* st = d.Find(statementId);
    if (!st || !text)
        return 0;
    // SQLExecDirect takes over the handle from a text prepared on it earlier, so that one must be
    // prepared again before ExecutePreparedStatement.
    st->prepared = false;
    if (!BindParams(*st, d.lastError))
        return 0;
    SQLRETURN rc = Odbc().execDirect(st->handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
    // An UPDATE or DELETE that finds no row answers SQL_NO_DATA, which is no error; GetRowCount
    // tells how many rows were touched.
    if (Ok(rc) || rc == SQL_NO_DATA)
        return 1;
    d.lastError = Diagnostics(SQL_HANDLE_STMT, st->handle);
    return 0;
}

// Puts a table name into a text, since SQL takes no parameter in that place; the name check keeps
// quotes, blanks and semicolons out. "DELETE FROM %s WHERE id = ?;" with "orders" runs as "DELETE
// FROM orders WHERE id = ?;".
int SCA_SqlInterface::ExecuteStatement(SCA_ULONG statementId, const char* format, const char* tableName)
{
    if (!format || !SCA_IsSafeSqlName(tableName)) {
        if (m_reportErrors)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlInterface::ExecuteStatement: invalid table name");
        return 0;
    }
    // This is no printf: the text around the first "%s" is copied unchanged. Any further '%'
    // behind it is refused with 0, so a pattern such as LIKE 'a%' has to come in as a parameter.
    const char* mark = std::strstr(format, "%s");
    if (!mark || std::strstr(mark + 2, "%"))
        return 0;
    std::string text(format, mark);
    text += tableName;
    text += mark + 2;
    return ExecuteSqlStatement(statementId, text.c_str());
}

int SCA_SqlInterface::PrepareSqlStatement(SCA_ULONG statementId, const char* text)
{
    Impl& d = *m_impl;
    Statement* st = d.Find(statementId);
    if (!st || !text)
        return 0;
    // A cursor still open from an earlier run would make the driver refuse to prepare a new text.
    Odbc().freeStmt(st->handle, SQL_CLOSE);
    SQLRETURN rc = Odbc().prepare(st->handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
    if (!Ok(rc)) {
        d.lastError = Diagnostics(SQL_HANDLE_STMT, st->handle);
        st->prepared = false;
        return 0;
    }
    st->prepared = true;
    return 1;
}

// Runs the prepared text again with the current parameter values, so a loop needs only
// BindParameter and this call for each row. Answers 0 when nothing is prepared; as with
// ExecuteSqlStatement, a failure goes to lastError unreported.
int SCA_SqlInterface::ExecutePreparedStatement(SCA_ULONG statementId)
{
    Impl& d = *m_impl;
    Statement* st = d.Find(statementId);
    if (!st || !st->prepared)
        return 0;
    if (!BindParams(*st, d.lastError))
        return 0;
    SQLRETURN rc = Odbc().execute(st->handle);
    if (Ok(rc) || rc == SQL_NO_DATA)
        return 1;
    d.lastError = Diagnostics(SQL_HANDLE_STMT, st->handle);
    return 0;
}

// -1 for an unknown statement or a failed call, and also where the driver has no count to give, as
// is common for a SELECT.
SCA_INT64 SCA_SqlInterface::GetRowCount(SCA_ULONG statementId)
{
    Statement* st = m_impl->Find(statementId);
    SQLLEN count = -1;
    if (!st || !Ok(Odbc().rowCount(st->handle, &count)))
        return -1;
    return count;
}

int SCA_SqlInterface::BindParameter(SCA_ULONG statementId, SCA_ULONG number, SCA_ULONG value)
{
    return BindParameter(statementId, number, static_cast<SCA_INT64>(value));
}

int SCA_SqlInterface::BindParameter(SCA_ULONG statementId, SCA_ULONG number, SCA_LONG value)
{
    return BindParameter(statementId, number, static_cast<SCA_INT64>(value));
}

// Sent as a signed 64-bit number: 18446744073709551615 goes out as -1. Reading it back into an
// SCA_UINT64 column reverses the cast, but comparisons and sorting on the server see the negative
// number.
int SCA_SqlInterface::BindParameter(SCA_ULONG statementId, SCA_ULONG number, SCA_UINT64 value)
{
    return BindParameter(statementId, number, static_cast<SCA_INT64>(value));
}

int SCA_SqlInterface::BindParameter(SCA_ULONG statementId, SCA_ULONG number, SCA_INT64 value)
{
    Param* p = m_impl->ParamSlot(statementId, number);
    if (!p)
        return 0;
    p->kind = ParamKind::Int64;
    p->number = value;
    return 1;
}

int SCA_SqlInterface::BindParameter(SCA_ULONG statementId, SCA_ULONG number, const char* text)
{
    return BindParameter(statementId, number, text, text ? std::strlen(text) : 0);
}

// Copies the bytes, so the caller's buffer may go away after the call. A null pointer binds SQL
// NULL; a non-null pointer with length 0 binds an empty string.
int SCA_SqlInterface::BindParameter(SCA_ULONG statementId, SCA_ULONG number, const char* bytes, std::size_t length)
{
    Param* p = m_impl->ParamSlot(statementId, number);
    if (!p)
        return 0;
    if (!bytes) {
        p->kind = ParamKind::None;
        p->text.clear();
        return 1;
    }
    p->kind = ParamKind::Text;
    p->text.assign(bytes, length);
    return 1;
}

int SCA_SqlInterface::BindParameter(SCA_ULONG statementId, SCA_ULONG number, const tagSCA_SQL_TIMESTAMP* value)
{
    Param* p = m_impl->ParamSlot(statementId, number);
    if (!p)
        return 0;
    // A null pointer binds SQL NULL here as well. For a real value the fraction is set to 0, so a
    // Fraction given by the caller is not stored.
    if (!value) {
        p->kind = ParamKind::None;
        return 1;
    }
    p->kind = ParamKind::Timestamp;
    p->stamp.year = value->Year;
    p->stamp.month = value->Month;
    p->stamp.day = value->Day;
    p->stamp.hour = value->Hour;
    p->stamp.minute = value->Minute;
    p->stamp.second = value->Second;
    p->stamp.fraction = 0;
    return 1;
}

// Needed when the next text on the same statement takes fewer parameters: stored values stay from
// one execution to the next, and BindParams binds all of them.
int SCA_SqlInterface::ClearParameters(SCA_ULONG statementId)
{
    Statement* st = m_impl->Find(statementId);
    if (!st)
        return 0;
    st->params.clear();
    Odbc().freeStmt(st->handle, SQL_RESET_PARAMS);
    return 1;
}

int SCA_SqlInterface::BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, SCA_ULONG* value)
{
    return m_impl->AddColumn(statementId, column, ColumnKind::ULong, value, 0);
}

int SCA_SqlInterface::BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, SCA_LONG* value)
{
    return m_impl->AddColumn(statementId, column, ColumnKind::Long, value, 0);
}

int SCA_SqlInterface::BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, SCA_UINT64* value)
{
    return m_impl->AddColumn(statementId, column, ColumnKind::UInt64, value, 0);
}

int SCA_SqlInterface::BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, SCA_INT64* value)
{
    return m_impl->AddColumn(statementId, column, ColumnKind::Int64, value, 0);
}

int SCA_SqlInterface::BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, tagSCA_SQL_TIMESTAMP* value)
{
    return m_impl->AddColumn(statementId, column, ColumnKind::Timestamp, value, 0);
}

// A capacity of 0 is refused because there would be no room even for the terminator. A longer text
// is stored through sca_set_record_text within the capacity; the std::string form takes a text of
// any length.
int SCA_SqlInterface::BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, char* buffer, SCA_ULONG capacity)
{
    if (capacity == 0)
        return 0;
    return m_impl->AddColumn(statementId, column, ColumnKind::Buffer, buffer, capacity);
}

int SCA_SqlInterface::BindResultColumn(SCA_ULONG statementId, SCA_ULONG column, std::string* text)
{
    return m_impl->AddColumn(statementId, column, ColumnKind::String, text, 0);
}

// Column bindings outlive an execution, so they are cleared here before the same statement runs a
// query with other columns, or when the variables behind them are about to go away.
int SCA_SqlInterface::UnbindResultColumns(SCA_ULONG statementId)
{
    Statement* st = m_impl->Find(statementId);
    if (!st)
        return 0;
    st->columns.clear();
    return 1;
}

// Reads a whole text column in chunks.
static bool ReadText(SQLHSTMT h, SQLUSMALLINT column, std::string& out)
{
    // Emptied first, so a NULL column and an empty one both come out as an empty string.
    out.clear();
    char chunk[kTextChunk];
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc = Odbc().getData(h, column, SQL_C_CHAR, chunk, sizeof(chunk), &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        if (!Ok(rc))
            return false;
        if (indicator == SQL_NULL_DATA)
            return true;
        std::size_t got;
        // A full chunk holds 16383 characters and a terminator, and the indicator tells what was
        // left before the call. A text of 20000 bytes gives 20000 first, of which 16383 are taken,
        // then 3617 with SQL_SUCCESS, which ends the loop. SQL_NO_TOTAL means the driver does not
        // know the rest, and the chunk is taken as full.
        if (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof(chunk)))
            got = sizeof(chunk) - 1;
        else
            got = static_cast<std::size_t>(indicator);
        out.append(chunk, got);
        if (rc == SQL_SUCCESS)
            return true;
        // SQL_SUCCESS_WITH_INFO: more of the text follows (01004).
        if (got < sizeof(chunk) - 1)
            return true;
    }
}

// Moves to the next row and fills the bound variables: 1 for a row, 0 after the last, -1 on an
// error, which is recorded and reported here. After -1 some variables may already hold the new
// row's values.
int SCA_SqlInterface::GetNextRowData(SCA_ULONG statementId)
{
    Impl& d = *m_impl;
    Statement* st = d.Find(statementId);
    if (!st)
        return -1;
    SQLRETURN rc = Odbc().fetch(st->handle);
    if (rc == SQL_NO_DATA)
        return 0;
    if (!Ok(rc)) {
        d.lastError = Diagnostics(SQL_HANDLE_STMT, st->handle);
        ReportSqlErrors(statementId);
        return -1;
    }
    for (auto& [number, col] : st->columns) {
        SQLUSMALLINT n = static_cast<SQLUSMALLINT>(number);
        SQLLEN indicator = 0;
        bool ok = true;
        switch (col.kind) {
        case ColumnKind::ULong:
        case ColumnKind::Long:
        case ColumnKind::UInt64:
        case ColumnKind::Int64: {
            // All integer kinds are read as signed 64-bit and then cast to the destination, which
            // undoes the cast BindParameter made for unsigned values. NULL becomes 0, so the
            // caller cannot tell the two apart.
            SQLBIGINT v = 0;
            ok = Ok(Odbc().getData(st->handle, n, SQL_C_SBIGINT, &v, sizeof(v), &indicator));
            if (indicator == SQL_NULL_DATA)
                v = 0;
            if (col.kind == ColumnKind::ULong)
                *static_cast<SCA_ULONG*>(col.dest) = static_cast<SCA_ULONG>(v);
            else if (col.kind == ColumnKind::Long)
                *static_cast<SCA_LONG*>(col.dest) = static_cast<SCA_LONG>(v);
            else if (col.kind == ColumnKind::UInt64)
                *static_cast<SCA_UINT64*>(col.dest) = static_cast<SCA_UINT64>(v);
            else
                *static_cast<SCA_INT64*>(col.dest) = v;
            break;
        }
        case ColumnKind::Timestamp: {
            SQL_TIMESTAMP_STRUCT ts = {};
            ok = Ok(Odbc().getData(st->handle, n, SQL_C_TYPE_TIMESTAMP, &ts, sizeof(ts), &indicator));
            // A NULL comes out with all fields 0, and SCA_SqlTimestampToAbsTime turns such a year
            // into time 0.
            if (indicator == SQL_NULL_DATA)
                ts = {};
            auto* out = static_cast<tagSCA_SQL_TIMESTAMP*>(col.dest);
            out->Year = ts.year;
            out->Month = ts.month;
            out->Day = ts.day;
            out->Hour = ts.hour;
            out->Minute = ts.minute;
            out->Second = ts.second;
            out->Fraction = ts.fraction;
            break;
        }
        case ColumnKind::Buffer: {
            std::string text;
            ok = ReadText(st->handle, n, text);
            sca_set_record_text(static_cast<char*>(col.dest), col.capacity, text.c_str());
            break;
        }
        case ColumnKind::String: ok = ReadText(st->handle, n, *static_cast<std::string*>(col.dest)); break;
        }
        if (!ok) {
            d.lastError = Diagnostics(SQL_HANDLE_STMT, st->handle);
            ReportSqlErrors(statementId);
            return -1;
        }
    }
    return 1;
}

// Reports the statement's diagnostics, if reporting is on. When the handle has none, or the id is
// unknown, the earlier lastError is kept and reported instead, so a text recorded before the call
// is not lost.
int SCA_SqlInterface::ReportSqlErrors(SCA_ULONG statementId)
{
    Impl& d = *m_impl;
    Statement* st = d.Find(statementId);
    if (st) {
        std::string text = Diagnostics(SQL_HANDLE_STMT, st->handle);
        if (!text.empty())
            d.lastError = text;
    }
    if (m_reportErrors && !d.lastError.empty())
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SqlInterface: %s", d.lastError.c_str());
    return 1;
}

const char* SCA_SqlInterface::GetLastError() const
{
    return m_impl->lastError.c_str();
}

// Returns 1 only when a table of that name was seen. A 0 alone is ambiguous: failed, when given,
// is set to 1 if the catalogue could not be read. A name that SCA_IsSafeSqlName refuses counts as
// not there, with failed left at 0.
int SCA_SqlInterface::IsTableExists(const char* tableName, int* failed)
{
    if (failed)
        *failed = 0;
    if (!SCA_IsSafeSqlName(tableName))
        return 0;
    SCA_ULONG id = 0;
    if (!CreateSqlStatement(&id)) {
        if (failed)
            *failed = 1;
        return 0;
    }
    Statement* st = m_impl->Find(id);
    int found = 0;
    // The catalogue may hold the name in another case (servers fold
    // unquoted names), so the match is made here without case. SQLite's
    // driver answers a table list it cannot read (the database locked) with
    // no tables: its catalogue is read with a statement, which fails then.
    SQLRETURN rc = SQL_ERROR;
    if (m_serverType == SCA_SQL_SERVER_SQLITE)
        rc = Odbc().execDirect(
            st->handle,
            reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT 1, 2, name FROM sqlite_master WHERE type = 'table';")),
            SQL_NTS);
    else
        rc = Odbc().tables(st->handle, nullptr, 0, nullptr, 0, nullptr, 0,
                           reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE")), SQL_NTS);
    if (Ok(rc)) {
        std::string name;
        // SQLTables gives the table name as its third column; the SQLite query selects two fillers
        // before the name so that one binding serves both.
        BindResultColumn(id, 3, &name);
        int row = 0;
        // Ends at the first match, at the last row (0) or on an error (-1); only the last of these
        // sets failed below.
        while (!found && (row = GetNextRowData(id)) == 1)
            found = strcasecmp(name.c_str(), tableName) == 0 ? 1 : 0;
        if (row < 0 && failed)
            *failed = 1;
    } else {
        m_impl->lastError = Diagnostics(SQL_HANDLE_STMT, st->handle);
        if (failed)
            *failed = 1;
    }
    DeleteSqlStatement(id);
    return found;
}

// Accepts 1 to 63 ASCII letters, digits and underscores, with no digit in front: "t_2024" passes,
// "2024_t", "a.b" and "a b" do not. ExecuteStatement relies on this when it pastes the name into
// SQL without quotes, so a wider character set here would change what can reach the server.
int SCA_IsSafeSqlName(const char* name)
{
    if (!name || !*name)
        return 0;
    std::size_t length = 0;
    for (const char* p = name; *p; ++p, ++length) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && p != name))
            return 0;
    }
    return length <= 63 ? 1 : 0;
}

// Splits a time into UTC fields for BindParameter. If the conversion fails, the result is 0 and ts
// is left untouched.
int SCA_AbsTimeToSqlTimestamp(SCA_UINT64 absTime, tagSCA_SQL_TIMESTAMP* ts)
{
    if (!ts)
        return 0;
    tagSCA_DATE date = {};
    tagSCA_TIME time = {};
    if (!SCA_ConvertAbsTimeUtc(absTime, &date, &time))
        return 0;
    ts->Year = static_cast<SCA_SHORT>(date.Year);
    ts->Month = date.Month;
    ts->Day = date.Day;
    ts->Hour = time.Hour;
    ts->Minute = time.Minute;
    ts->Second = time.Second;
    ts->Fraction = 0;
    return 1;
}

// The way back, with the fields read as UTC; a Fraction is dropped. A year of 0 or less, as a NULL
// column gives, is no error: it returns 1 with time 0.
int SCA_SqlTimestampToAbsTime(const tagSCA_SQL_TIMESTAMP* ts, SCA_UINT64* absTime)
{
    if (!ts || !absTime)
        return 0;
    if (ts->Year <= 0) {
        *absTime = 0;
        return 1;
    }
    tagSCA_DATE date = {static_cast<SCA_USHORT>(ts->Year), ts->Month, 0, ts->Day};
    tagSCA_TIME time = {ts->Hour, ts->Minute, ts->Second, 0};
    return SCA_CalcAbsTimeUtc(&date, &time, absTime);
}
