/*
 * Fills the list from the database manager and frees the entries it owns, as the base list holds
 * bare pointers.
 */
#include "SCA_SqlReportList.h"

#include "SCA_SqlManager.h"

#include <algorithm>
#include <vector>

int SCA_SqlReportList::Load(SCA_SqlManager* manager, SCA_ULONG reportType, int clear, int oldestFirst)
{
    if (!manager)
        return 0;
    if (clear)
        ClearAll();
    std::vector<SCA_SqlReportInfo*> infos;
    int ok = manager->GetReportList(reportType, &infos);
    if (!oldestFirst)
        std::reverse(infos.begin(), infos.end());
    for (SCA_SqlReportInfo* info : infos) {
        // An entry that cannot be added has no owner, so it is deleted here and the result turns
        // 0.
        if (!AddItemToTail(info, info->GetReportId())) {
            delete info;
            ok = 0;
        }
    }
    return ok;
}

int SCA_SqlReportList::ClearAll()
{
    for (Item& item : *this) {
        delete item.element;
        item.element = nullptr;
    }
    Clear();
    return 1;
}
