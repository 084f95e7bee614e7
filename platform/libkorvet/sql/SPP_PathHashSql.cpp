/*
 * Writes the directory table, one id and path per row, and rebuilds the hash from it. Serialize
 * walks the items in m_order, while Deserialize adds them by ascending id. Both put the checked
 * table name into the SQL text and delete their statement before returning.
 */
#include "SPP_PathHash.h"

#include "SCA_Report.h"
#include "SCA_SqlManager.h"

#include <string>

int SPP_PathHash::Serialize(SCA_SqlManager* manager, const char* tableName) const
{
    if (!manager || !SCA_IsSafeSqlName(tableName))
        return 0;
    SCA_ULONG st = SCA_NONE;
    if (!manager->CreateSqlStatement(&st))
        return 0;
    std::string text = std::string("INSERT INTO ") + tableName + " ( did, path ) VALUES ( ?, ? );";
    int ok = manager->PrepareSqlStatement(st, text.c_str());
    for (PathItem* item : m_order) {
        // Stops after a failed prepare as well as after the first row that cannot be written.
        if (!ok)
            break;
        manager->BindParameter(st, 1, item->element);
        const std::string path = SCA_SqlManager::StoredText(item->name ? item->name : "");
        manager->BindParameter(st, 2, path.data(), path.size());
        ok = manager->ExecutePreparedStatement(st);
    }
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_PathHash::Serialize: cannot write the directory table %s", tableName);
        manager->ReportSqlErrors(st);
    }
    manager->DeleteSqlStatement(st);
    return ok;
}

int SPP_PathHash::Deserialize(SCA_SqlManager* manager, const char* tableName)
{
    ClearAll();
    if (!manager || !SCA_IsSafeSqlName(tableName))
        return 0;
    SCA_ULONG st = SCA_NONE;
    if (!manager->CreateSqlStatement(&st))
        return 0;
    SCA_ULONG id = 0;
    std::string path;
    int ok = manager->ExecuteStatement(st, "SELECT did, path FROM %s ORDER BY did;", tableName) &&
             manager->BindResultColumn(st, 1, &id) && manager->BindResultColumn(st, 2, &path);
    int r = 0;
    // A refused path clears ok, which ends the loop before the next fetch; the paths added so far
    // stay.
    while (ok && (r = manager->GetNextRowData(st)) == 1)
        ok = AddPath(id, manager->ReadText(path).c_str());
    manager->DeleteSqlStatement(st);
    // Success needs the fetch to have ended with 0, the end of the rows.
    return ok && r == 0 ? 1 : 0;
}
