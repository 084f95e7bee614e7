/*
 * Fills and empties the list of scanned shares: a share whose append fails is destroyed at once,
 * and ClearAll destroys the elements before dropping their items.
 */
#include "SCA_NetEnumShares.h"

SCA_NetEnumShares::~SCA_NetEnumShares()
{
    ClearAll();
}

int SCA_NetEnumShares::AddShare(SCA_NetEnumShare* share)
{
    if (!share)
        return 0;
    if (!AddItemToTail(share, share->GetName())) {
        share->Destroy();
        return 0;
    }
    return 1;
}

void SCA_NetEnumShares::ClearAll()
{
    for (Item& item : *this)
        if (item.element)
            item.element->Destroy();
    Clear();
}
