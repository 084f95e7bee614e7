/*
 * Works out a server's figures from its shares on every call, with nothing cached, so they follow
 * changes of selection and size at once. The space sums first reduce the shares to one per volume
 * through CountedShares, whereas the selection methods and the lowest free percentage look at
 * every share.
 */
#include "SCA_NetEnumServer.h"

#include <vector>

namespace {

// The shares counted for the server's figures: each volume once (a server
// commonly shares several folders of one disk), the first share of it
// standing for the others.
std::vector<const SCA_NetEnumShare*> CountedShares(const SCA_NetEnumShares& shares, int selectedOnly)
{
    std::vector<const SCA_NetEnumShare*> counted;
    for (auto& item : shares) {
        const SCA_NetEnumShare* share = item.element;
        // Tested before the volume check, so that an unselected share cannot stand for a selected
        // one on the same volume.
        if (selectedOnly && !share->IsSelected())
            continue;
        bool seen = false;
        for (const SCA_NetEnumShare* other : counted)
            seen = seen || share->IsSameVolume(*other);
        if (!seen)
            counted.push_back(share);
    }
    return counted;
}

} // namespace

SCA_UINT64 SCA_NetEnumServer::GetTotalDiskSpace(int selectedOnly) const
{
    SCA_UINT64 total = 0;
    for (const SCA_NetEnumShare* share : CountedShares(m_shares, selectedOnly))
        total += share->GetTotalDiskSpace();
    return total;
}

SCA_UINT64 SCA_NetEnumServer::GetFreeDiskSpace(int selectedOnly) const
{
    SCA_UINT64 free = 0;
    for (const SCA_NetEnumShare* share : CountedShares(m_shares, selectedOnly))
        free += share->GetFreeDiskSpace();
    return free;
}

SCA_UINT64 SCA_NetEnumServer::GetUsedDiskSpace(int selectedOnly) const
{
    // Both sums use the same counted shares, and SetDiskSpace keeps free at most total, so the
    // unsigned difference does not wrap.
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
        // A share of unknown size reports 0 percent and would otherwise always be the lowest.
        if (!item.element->GetTotalDiskSpace())
            continue;
        double p = item.element->GetFreeSpacePercent();
        // The flag lets the first sized share set the value; compared with the initial 0, no share
        // could be lower.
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
    // When an append fails, the items added before it stay in the caller's list.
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
