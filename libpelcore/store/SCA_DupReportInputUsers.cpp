// The owner lists of an input's reports, read from where the reports are
// kept: the report files of a report manager or the report database. Apart
// from the rest of the input, which knows no store.
#include "SCA_DupReportInput.h"

#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportManager.h"
#include "SCA_Report.h"
#include "SCA_SqlManager.h"

#include <cstdio>
#include <memory>
#include <new>
#include <utility>

int SCA_DupReportInput::LoadUsers(SCA_DupReportManager* manager, SCA_SqlManager* sql, SCA_ULONG reportsMode)
{
    ClearUsers();
    switch (reportsMode) {
    case 0: return LoadUsersLocal(manager);
    case 1: return LoadUsersSql(sql);
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::LoadUsers: invalid reports mode - " SCA_FMT_UL, reportsMode);
        return 0;
    }
}

int SCA_DupReportInput::LoadUsersLocal(SCA_DupReportManager* manager)
{
    if (m_reports.Count() == 0)
        return 1;
    // One report object for every file: only its header and owner list are
    // read (set flag 0), never the sets.
    SCA_DupReport report(manager ? manager->GetConfig() : nullptr, manager ? manager->GetUserConfig() : nullptr,
                         nullptr);
    char fileName[SCA_PATH_SIZE];
    for (auto& item : m_reports) {
        fileName[0] = 0;
        SCA_ULONG error = 0;
        if (!manager || !manager->BuildReportFileName(item.id, fileName, sizeof(fileName)) ||
            !report.Load(fileName, nullptr, 0, &error)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::LoadUsersLocal: cannot load report file - %s", fileName);
            return 0;
        }
        SCA_UserList* users = report.GetUserList();
        if (!users->IsValid())
            continue;
        std::unique_ptr<SCA_UserList> copy(users->Clone());
        if (!copy || !AddUserList(std::move(copy), item.id)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::LoadUsersLocal: cannot copy user list object");
            return 0;
        }
    }
    return 1;
}

int SCA_DupReportInput::LoadUsersSql(SCA_SqlManager* sql)
{
    char table[SCA_NAME_SIZE];
    for (auto& it : m_reports) {
        std::unique_ptr<SCA_UserList> list(new (std::nothrow) SCA_UserList());
        if (!list) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::LoadUsersSql: Cannot create user list object");
            return 0;
        }
        // The table name is made of fixed words and the report id only.
        std::snprintf(table, sizeof(table), "%s" SCA_FMT_L "%s", "rp_", static_cast<SCA_LONG>(it.id), "_users");
        if (!sql || !sql->SelectNameForm(it.id) || !list->Deserialize(sql, table)) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportInput::LoadUsersSql: Cannot load user list for SQL report - " SCA_FMT_L,
                       static_cast<SCA_LONG>(it.id));
            return 0;
        }
        if (!list->IsValid())
            continue;
        if (!AddUserList(std::move(list), it.id))
            return 0;
    }
    return 1;
}
