/*
 * Ties each list item to a disk object the list owns. Adding builds the disk first and gives it
 * the id its item received; deleting takes the item out and then destroys the object it held.
 * Saving and loading go through the spp list helpers, which get each disk's own Serialize,
 * Deserialize and share name as callbacks.
 */
#include "SCA_NetDiskList.h"

#include "SPP_CfgList.h"

#include "SCA_Text.h"

#include <memory>

SCA_NetDiskList::~SCA_NetDiskList()
{
    ClearAll();
}

int SCA_NetDiskList::GetDiskNoCase(const char* shareName, SCA_NetDisk** disk) const
{
    if (!shareName)
        return 0;
    for (auto& item : *this) {
        if (item.element && SCA_StrCompareNoCase(item.element->GetShareName(), shareName) == 0) {
            if (disk)
                *disk = item.element;
            return 1;
        }
    }
    return 0;
}

int SCA_NetDiskList::AddDisk(const char* shareName, SCA_NetDisk** disk)
{
    // The unique_ptr owns the disk until the list has accepted it, so a refused append frees it on
    // return.
    auto created = std::make_unique<SCA_NetDisk>(shareName);
    SCA_ULONG id = SCA_NONE;
    if (!AddItemToTail(created.get(), shareName, &id))
        return 0;
    auto* d = created.release();
    // The id is known only once the item is in the list, so the disk gets it afterwards.
    d->SetDiskId(id);
    if (disk)
        *disk = d;
    return 1;
}

int SCA_NetDiskList::DeleteDisk(SCA_ULONG diskId)
{
    SCA_NetDisk* d = nullptr;
    if (!DeleteItem(diskId, &d))
        return 0;
    if (d)
        d->Destroy();
    return 1;
}

int SCA_NetDiskList::ClearAll()
{
    spp_clear_list(*this);
    return 1;
}

int SCA_NetDiskList::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_list(*this, obj,
                          [secretForm](SCA_NetDisk* d, SCA_ConfigObj* c) { return d->Serialize(c, secretForm); });
}

int SCA_NetDiskList::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_list(
        *this, obj, [] { return new SCA_NetDisk(); },
        [](SCA_NetDisk* d, SCA_ConfigObj* c) { return d->Deserialize(c); },
        [](SCA_NetDisk* d) { return d->GetShareName(); });
}
