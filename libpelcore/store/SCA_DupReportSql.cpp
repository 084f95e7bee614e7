// The report in the report database: one catalogue entry with the report
// state, and the tables rp_<id>_sets, _files, _dirs and _users.
//
// Every value is a bound parameter of a statement prepared once per table, so
// names of any length and content are stored whole, in the manager's stored
// form of texts (bytes that are not UTF-8 escaped); the whole report is
// written in the manager's one transaction, so a failed save leaves nothing.
#include "SCA_DupReport.h"

#include "SCA_DupFile.h"
#include "SCA_DupSet.h"
#include "SCA_IdHashTable.h"
#include "SCA_Report.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportInfo.h"

#include <string>

namespace {

// The column order fixes the parameter numbers 1 to 7 bound in SCA_DupSet::Serialize.
// DeserializeSets reads SELECT * by position, so a column added or moved has to change in both
// methods and in the table itself.
const char* const kSetsInsert = " ( id, fcount, fsize, wspace, oid, atype, avalue ) VALUES ( ?, ?, ?, ?, ?, ?, ? );";
// The fid column that DeserializeFiles sorts by is left out, so the database has to fill it. Of
// the ten values, sid ties a row to its set and lid is the file's id within that set.
const char* const kFilesInsert =
    " ( sid, lid, sel, cdt, mdt, adt, uid, did, attrs, fname ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? );";

// Save and Load both derive the table names from the report id through this type, so the two
// cannot disagree on where the rows are.
struct ReportTables {
    char sets[64] = {};
    char files[64] = {};
    char dirs[64] = {};
    char users[64] = {};

    // Stops at the first name that cannot be built and leaves the later ones untouched, so the
    // names may be used only after a true result.
    bool Build(SCA_ULONG reportId)
    {
        return SCA_SqlManager::BuildTableName(reportId, "_sets", sets, sizeof(sets)) &&
               SCA_SqlManager::BuildTableName(reportId, "_files", files, sizeof(files)) &&
               SCA_SqlManager::BuildTableName(reportId, "_dirs", dirs, sizeof(dirs)) &&
               SCA_SqlManager::BuildTableName(reportId, "_users", users, sizeof(users));
    }
};

// A time without a timestamp form is bound as SQL NULL rather than skipped: the statement is
// reused from file to file, and each execution needs its own value for this parameter.
bool BindTime(SCA_SqlManager* manager, SCA_ULONG st, SCA_ULONG number, SCA_UINT64 absTime)
{
    tagSCA_SQL_TIMESTAMP ts;
    if (!SCA_AbsTimeToSqlTimestamp(absTime, &ts))
        return manager->BindParameter(st, number, static_cast<const tagSCA_SQL_TIMESTAMP*>(nullptr)) != 0;
    return manager->BindParameter(st, number, &ts) != 0;
}

// The way back from BindTime. A timestamp that does not convert gives 0, so one odd time does not
// fail the load.
SCA_UINT64 TimeOf(const tagSCA_SQL_TIMESTAMP& ts)
{
    SCA_UINT64 absTime = 0;
    if (!SCA_SqlTimestampToAbsTime(&ts, &absTime))
        return 0;
    return absTime;
}

} // namespace

// Writes the set's row, then one row per file with the same number. Table names cannot be bound
// parameters and go into the SQL text, hence the name check first. On 0 the rows already written
// are left for the caller to undo, which Save does with CleanupReport.
int SCA_DupSet::Serialize(SCA_SqlManager* manager, SCA_DupReport* report, const char* setsTable, const char* filesTable)
{
    if (!manager || !report || !SCA_IsSafeSqlName(setsTable) || !SCA_IsSafeSqlName(filesTable))
        return 0;
    // The number comes from the manager, not from the set's own id. With number 12 and three
    // files, the sets table gets id 12 and the files table three rows with sid 12; loading joins
    // them on that number.
    SCA_ULONG number = manager->GetNextSetId();

    std::string setsText = std::string("INSERT INTO ") + setsTable + kSetsInsert;
    SCA_ULONG st = SCA_NONE;
    if (!manager->GetPreparedStatement(setsText.c_str(), &st))
        return 0;
    // A linked original file wins. Without a link the id kept from a load is written, so a set
    // whose original was not resolved does not lose it on a new save.
    SCA_ULONG originalId = m_original ? m_original->GetFileId() : m_originalFileId;
    manager->BindParameter(st, 1, number);
    manager->BindParameter(st, 2, GetFileCount());
    manager->BindParameter(st, 3, m_fileSize);
    manager->BindParameter(st, 4, m_diskSpace);
    // The unsigned value is stored as signed and DeserializeSets casts it back, so the bits
    // survive: 4294967295 goes in as -1 and is read as 4294967295 again.
    manager->BindParameter(st, 5, static_cast<SCA_LONG>(originalId));
    manager->BindParameter(st, 6, static_cast<SCA_LONG>(m_actionType));
    // A named string keeps the converted bytes in place until the statement has run.
    const std::string actionValue = SCA_SqlManager::StoredText(GetActionValue() ? GetActionValue() : "");
    manager->BindParameter(st, 7, actionValue.data(), actionValue.size());
    if (!manager->ExecutePreparedStatement(st)) {
        SCA_GetReportFunction("SCA_DupSet", __LINE__)(SCA_LEVEL_ERROR, "Error executing SQL statement: %s",
                                                      setsText.c_str());
        manager->ReportSqlErrors(st);
        return 0;
    }

    std::string filesText = std::string("INSERT INTO ") + filesTable + kFilesInsert;
    if (!manager->GetPreparedStatement(filesText.c_str(), &st))
        return 0;
    for (SCA_DupFileItem& item : m_files) {
        SCA_DupFile* file = item.element;
        manager->BindParameter(st, 1, number);
        // The set row's oid refers to this id, so it is stored unchanged for Load to find the
        // original file again.
        manager->BindParameter(st, 2, item.id);
        manager->BindParameter(st, 3, static_cast<SCA_ULONG>(file->GetSelected()));
        BindTime(manager, st, 4, file->GetCreationDate());
        BindTime(manager, st, 5, file->GetModificationDate());
        BindTime(manager, st, 6, file->GetAccessDate());
        manager->BindParameter(st, 7, file->GetUserId());
        manager->BindParameter(st, 8, file->GetPathId());
        manager->BindParameter(st, 9, file->GetAttributes());
        const std::string name = SCA_SqlManager::StoredText(file->GetName() ? file->GetName() : "");
        manager->BindParameter(st, 10, name.data(), name.size());
        if (!manager->ExecutePreparedStatement(st)) {
            SCA_GetReportFunction("SCA_DupSet", __LINE__)(SCA_LEVEL_ERROR, "Error executing SQL statement: %s",
                                                          filesText.c_str());
            manager->ReportSqlErrors(st);
            return 0;
        }
        // Counted once the row is in, so the progress does not run ahead of the files written.
        report->AddProcessFile();
    }
    return 1;
}

// Creates the catalogue entry, then the state, the tables and their rows, and closes the report
// last. An empty report is refused before the database is touched. reportId may be null and is set
// only on success.
int SCA_DupReport::Save(SCA_SqlManager* manager, SCA_ProgressObj* progress, SCA_ULONG* reportId)
{
    if (!manager)
        return 0;
    if (GetTotalFiles() == 0 || m_sets.Count() == 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::Save: unable to save an empty report");
        return 0;
    }
    // Held until the method returns, because the progress object and the file count belong to the
    // report and two saves of it would mix them.
    std::lock_guard<std::mutex> hold(m_saveLock);
    m_progress = progress;
    m_processedFiles = 0;
    manager->ResetState();

    SCA_ULONG id = SCA_NONE;
    // This has to come first, since the id it returns names the four tables. When it fails there
    // is no id yet to clean up.
    if (!manager->CreateReport(SCA_DUP_REPORT_TYPE, GetDate(), GetTime(), GetHostName(), GetUserNameA(),
                               GetReportTitle(), GetLabel(), GetDupFiles(), GetDiskSpace(), GetInputDescription(),
                               GetInputSignature(), &id, GetAbsTime()))
        return 0;

    ReportTables tables;
    SCA_ConfigObj state("DupState");
    SCA_ULONG st = SCA_NONE;
    bool ok = tables.Build(id) && SerializeReportState(&state) && manager->SaveReportState(&state, id) &&
              manager->CreateSqlStatement(&st);
    if (ok)
        manager->SetCurrentStatementId(st);
    // Each table is created before its rows are written, and the && chain skips the remaining
    // steps after the first failure.
    ok = ok && manager->CreateTable(tables.sets, "DupSets") && manager->CreateTable(tables.files, "DupFiles") &&
         manager->CreateTable(tables.dirs, "PathHash") && m_paths.Serialize(manager, tables.dirs) &&
         manager->CreateTable(tables.users, "UserList") && m_users.Serialize(manager, tables.users);
    for (SetItem* it = m_sets.GetHead(); ok && it; it = it->next)
        ok = it->element->Serialize(manager, this, tables.sets, tables.files) != 0;
    // The statement is released on success and failure alike, before the report is cleaned up or
    // closed, and the current id is reset so that the manager does not keep pointing at a deleted
    // statement.
    if (st != SCA_NONE) {
        manager->DeleteSqlStatement(st);
        manager->SetCurrentStatementId(SCA_NONE);
    }
    if (!ok) {
        manager->CleanupReport(id);
        return 0;
    }
    if (!manager->CloseReport(id))
        return 0;
    if (reportId)
        *reportId = id;
    m_saved = 1;
    return 1;
}

// Replaces the report's contents with those of a stored one. The catalogue entry and its type are
// checked before ClearAll, so an unknown id or a foreign type leaves the old contents alone; a
// later failure leaves the report empty or partly filled.
int SCA_DupReport::Load(SCA_SqlManager* manager, SCA_ProgressObj* progress, SCA_ULONG reportId)
{
    if (!manager)
        return 0;
    m_progress = progress;
    manager->ResetState();
    SCA_SqlReportInfo info;
    if (!manager->GetReportInfo(reportId, &info))
        return 0;
    if (info.GetReportType() != SCA_DUP_REPORT_TYPE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::Load: invalid report type - " SCA_FMT_L,
                   static_cast<SCA_LONG>(info.GetReportType()));
        return 0;
    }
    ClearAll();
    ReportTables tables;
    SCA_ConfigObj state("DupState");
    if (!tables.Build(reportId) || !manager->LoadReportState(&state, reportId) || !DeserializeReportState(&state))
        return 0;
    // The rows are outside input like a report file: the same path checks.
    if (!m_users.Deserialize(manager, tables.users) || !m_paths.Deserialize(manager, tables.dirs) || !CheckPaths())
        return 0;

    // AddSet creates the sets anew, so this table maps the stored set numbers to them. The sets
    // must be read before the files, which look up their set here.
    SCA_IdHashTable<SCA_DupSet*> byNumber;
    if (!DeserializeSets(manager, &byNumber, tables.sets) || !DeserializeFiles(manager, &byNumber, tables.files))
        return 0;
    // Originals can be linked only now that the files exist. An id that matches no file leaves the
    // set unlinked but keeps the id.
    for (SetItem& item : m_sets) {
        SCA_DupSet* set = item.element;
        SCA_DupFile* original = nullptr;
        if (set->GetOriginalFileId() != SCA_NONE && set->GetFile(set->GetOriginalFileId(), &original))
            set->SetOriginalFile(original);
    }
    UpdateResults();
    // The database keeps file times to the whole second.
    m_timeResolution = SCA_TIME_UNITS_PER_SECOND;
    m_loaded = 1;
    return 1;
}

// The locals are bound once as result columns and refilled by each fetch, so a row's values must
// be taken over before the next one is read.
int SCA_DupReport::DeserializeSets(SCA_SqlManager* manager, SCA_IdHashTable<SCA_DupSet*>* sets, const char* setsTable)
{
    SCA_ULONG st = SCA_NONE;
    if (!manager->CreateSqlStatement(&st))
        return 0;
    SCA_ULONG number = 0, count = 0;
    SCA_UINT64 size = 0, space = 0;
    SCA_LONG originalId = -1, actionType = -1;
    std::string actionValue;
    bool ok = manager->ExecuteStatement(st, "SELECT * FROM %s ORDER BY id;", setsTable) &&
              manager->BindResultColumn(st, 1, &number) && manager->BindResultColumn(st, 2, &count) &&
              manager->BindResultColumn(st, 3, &size) && manager->BindResultColumn(st, 4, &space) &&
              manager->BindResultColumn(st, 5, &originalId) && manager->BindResultColumn(st, 6, &actionType) &&
              manager->BindResultColumn(st, 7, &actionValue);
    int row = 0;
    while (ok && (row = manager->GetNextRowData(st)) == 1) {
        SCA_DupSet* set = nullptr;
        if (!AddSet(&set)) {
            ok = false;
            break;
        }
        set->SetFileSize(size);
        set->SetDiskSpace(space);
        set->SetOriginalFileId(static_cast<SCA_ULONG>(originalId));
        set->SetActionType(static_cast<SCA_ULONG>(actionType));
        set->SetActionValue(manager->ReadText(actionValue).c_str());
        ok = sets->AddItem(set, number) != 0;
    }
    manager->DeleteSqlStatement(st);
    // A fetch gives 1 for a row and 0 at the end. Any other value also leaves the loop but fails
    // here, so a read broken off halfway does not pass for a short table.
    return ok && row == 0 ? 1 : 0;
}

int SCA_DupReport::DeserializeFiles(SCA_SqlManager* manager, SCA_IdHashTable<SCA_DupSet*>* sets, const char* filesTable)
{
    SCA_ULONG st = SCA_NONE;
    if (!manager->CreateSqlStatement(&st))
        return 0;
    SCA_ULONG setNumber = 0, fileId = 0, selected = 0, userId = 0, pathId = 0, attributes = 0;
    tagSCA_SQL_TIMESTAMP created = {}, modified = {}, accessed = {};
    std::string name;
    // Column 1 is fid, which is not needed here. The && chain runs from left to right, so c counts
    // from 2 for sid up to 11 for fname.
    SCA_ULONG c = 2;
    bool ok = manager->ExecuteStatement(st, "SELECT * FROM %s ORDER BY fid;", filesTable) &&
              manager->BindResultColumn(st, c++, &setNumber) && manager->BindResultColumn(st, c++, &fileId) &&
              manager->BindResultColumn(st, c++, &selected) && manager->BindResultColumn(st, c++, &created) &&
              manager->BindResultColumn(st, c++, &modified) && manager->BindResultColumn(st, c++, &accessed) &&
              manager->BindResultColumn(st, c++, &userId) && manager->BindResultColumn(st, c++, &pathId) &&
              manager->BindResultColumn(st, c++, &attributes) && manager->BindResultColumn(st, c++, &name);
    int row = 0;
    while (ok && (row = manager->GetNextRowData(st)) == 1) {
        // Decoded before the name check below, which must judge the name as it will be used and
        // not its escaped form.
        name = manager->ReadText(name);
        SCA_DupSet* set = nullptr;
        // A file row without a set means the tables do not fit together, so the whole load fails
        // instead of dropping the file.
        if (!sets->GetItem(setNumber, &set)) {
            SCA_GetReportFunction("SCA_DupReport", __LINE__)(SCA_LEVEL_ERROR, "Invalid dup set id - " SCA_FMT_L,
                                                             static_cast<SCA_LONG>(setNumber));
            ok = false;
            break;
        }
        if (!name.empty() && !IsSafeFileName(name.c_str())) {
            SCA_GetReportFunction("SCA_DupSet", __LINE__)(
                SCA_LEVEL_ERROR, "SCA_DupSet::Deserialize: invalid file name in set " SCA_FMT_UL, set->GetSetId());
            ok = false;
            break;
        }
        SCA_DupFile* file = nullptr;
        if (!set->AddFile(fileId, &file) || !file->SetName(name.empty() ? nullptr : name.c_str())) {
            ok = false;
            break;
        }
        file->SetUserId(userId);
        file->SetPathId(pathId);
        file->SetSelected(selected ? 1 : 0);
        file->SetAttributes(attributes);
        file->SetCreationDate(TimeOf(created));
        file->SetModificationDate(TimeOf(modified));
        file->SetAccessDate(TimeOf(accessed));
        // The files table has no size column: the files of a set share one size, which comes from
        // the set's row.
        file->SetFileSize(set->GetFileSize());
        AddProcessFile();
    }
    manager->DeleteSqlStatement(st);
    return ok && row == 0 ? 1 : 0;
}
