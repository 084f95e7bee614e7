/*
 * Writes the user list to a database table and reads it back, one row per user. Serialize binds
 * the columns by position for each user, and Deserialize rebuilds the list from the same four
 * columns, so the two column lists must change together. Each method deletes its statement on
 * every path once it has been created.
 */
#include "SCA_UserList.h"

#include "SCA_Report.h"
#include "SCA_SqlManager.h"

#include <memory>
#include <new>
#include <string>
#include <utility>

int SCA_UserList::Serialize(SCA_SqlManager* manager, const char* tableName) const
{
    // A table name cannot be a bound parameter; it becomes part of the SQL text and so has to pass
    // the name check first.
    if (!manager || !SCA_IsSafeSqlName(tableName))
        return 0;
    SCA_ULONG st = SCA_NONE;
    if (!manager->CreateSqlStatement(&st))
        return 0;
    std::string text = std::string("INSERT INTO ") + tableName + " ( uid, uname, files, space ) VALUES ( ?, ?, ?, ? );";
    int ok = manager->PrepareSqlStatement(st, text.c_str());
    for (Item* it = GetHead(); ok && it; it = it->next) {
        const SCA_UserInfo* info = it->element;
        manager->BindParameter(st, 1, it->id);
        // The local keeps the bound bytes alive until the row is executed.
        const std::string name = SCA_SqlManager::StoredText(info->GetUserName() ? info->GetUserName() : "");
        manager->BindParameter(st, 2, name.data(), name.size());
        manager->BindParameter(st, 3, info->GetTotalFiles());
        manager->BindParameter(st, 4, info->GetTotalSpace());
        ok = manager->ExecutePreparedStatement(st);
    }
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_UserList::Serialize: cannot write the user table %s", tableName);
        // The errors belong to the statement, so they are reported before it is deleted.
        manager->ReportSqlErrors(st);
    }
    manager->DeleteSqlStatement(st);
    return ok;
}

int SCA_UserList::Deserialize(SCA_SqlManager* manager, const char* tableName)
{
    ClearAll();
    if (!manager || !SCA_IsSafeSqlName(tableName))
        return 0;
    SCA_ULONG st = SCA_NONE;
    if (!manager->CreateSqlStatement(&st))
        return 0;
    SCA_ULONG id = 0, files = 0;
    SCA_UINT64 space = 0;
    std::string name;
    int ok = manager->ExecuteStatement(st, "SELECT uid, uname, files, space FROM %s ORDER BY uid;", tableName) &&
             manager->BindResultColumn(st, 1, &id) && manager->BindResultColumn(st, 2, &name) &&
             manager->BindResultColumn(st, 3, &files) && manager->BindResultColumn(st, 4, &space);
    int r = 0;
    // Each fetch refills the variables bound above.
    while (ok && (r = manager->GetNextRowData(st)) == 1) {
        std::unique_ptr<SCA_UserInfo> info(new (std::nothrow) SCA_UserInfo(manager->ReadText(name).c_str()));
        if (!info) {
            ok = 0;
            break;
        }
        info->SetUserId(id);
        info->SetTotalFiles(files);
        info->SetTotalSpace(space);
        if (!AddUserInfo(std::move(info)))
            ok = 0;
    }
    manager->DeleteSqlStatement(st);
    // r is 1 for a row and 0 at the end, so any other value means the read broke off. Users added
    // before a failure stay in the list.
    return ok && r == 0 ? 1 : 0;
}
