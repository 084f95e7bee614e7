// The mapped network disks: item id = disk id, item name = share name. The
// list owns its disks.
#pragma once

#include "SCA_List.h"
#include "SCA_NetDisk.h"

class SCA_NetDiskList : public SCA_List<SCA_NetDisk*> {
public:
    SCA_NetDiskList() = default;
    ~SCA_NetDiskList() override;

    int GetDisk(SCA_ULONG diskId, SCA_NetDisk** disk) const { return GetItem(diskId, disk); }
    int GetDisk(const char* shareName, SCA_NetDisk** disk) const { return GetItem(shareName, disk); }
    int IsDiskExists(const char* shareName) const { return shareName && GetListItem(shareName) ? 1 : 0; }
    // The first disk whose share name equals the text without regard to case.
    int GetDiskNoCase(const char* shareName, SCA_NetDisk** disk) const;

    // A new disk for that share under the list's next id (also its DiskId).
    int AddDisk(const char* shareName, SCA_NetDisk** disk);
    int DeleteDisk(SCA_ULONG diskId);
    int ClearAll();

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
};
