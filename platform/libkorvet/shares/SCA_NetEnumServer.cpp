#include "SCA_NetEnumServer.h"

SCA_UINT64 SCA_NetEnumServer::GetTotalDiskSpace(int selectedOnly) const
{
    SCA_UINT64 total = 0;
    for (auto& item : m_shares)
        if (!selectedOnly || item.element->IsSelected())
            total += item.element->GetTotalDiskSpace();
    return total;
}

SCA_UINT64 SCA_NetEnumServer::GetFreeDiskSpace(int selectedOnly) const
{
    SCA_UINT64 free = 0;
    for (auto& item : m_shares)
        if (!selectedOnly || item.element->IsSelected())
            free += item.element->GetFreeDiskSpace();
    return free;
}

SCA_UINT64 SCA_NetEnumServer::GetUsedDiskSpace(int selectedOnly) const
{
    return GetTotalDiskSpace(selectedOnly) - GetFreeDiskSpace(selectedOnly);
}

double SCA_NetEnumServer::GetFreeSpacePercent() const
{
    SCA_UINT64 total = GetTotalDiskSpace(0);
    if (!total)
        return 0;
    return static_cast<double>(GetFreeDiskSpace(0)) / static_cast<double>(total) * 100.0;
}

double SCA_NetEnumServer::GetMinFreeSpacePercent() const
{
    bool any = false;
    double lowest = 0;
    for (auto& item : m_shares) {
        if (!item.element->GetTotalDiskSpace())
            continue;
        double p = item.element->GetFreeSpacePercent();
        if (!any || p < lowest)
            lowest = p;
        any = true;
    }
    return lowest;
}

SCA_ULONG SCA_NetEnumServer::GetSelectedShareCount() const
{
    SCA_ULONG n = 0;
    for (auto& item : m_shares)
        n += item.element->IsSelected() ? 1 : 0;
    return n;
}

int SCA_NetEnumServer::GetSelectedShares(SCA_List<SCA_ULONG>* list) const
{
    if (!list)
        return 0;
    for (auto& item : m_shares)
        if (item.element->IsSelected() && !list->AddItemToTail(0, item.element->GetName()))
            return 0;
    return 1;
}

void SCA_NetEnumServer::SelectAllShares(int selected)
{
    for (auto& item : m_shares)
        item.element->SetSelected(selected);
}
