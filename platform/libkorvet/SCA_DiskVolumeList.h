// The volumes of the server: item name = the volume's path. The list owns
// its volumes.
#pragma once

#include "SCA_DiskVolume.h"
#include "SCA_List.h"

class SCA_DiskVolumeList : public SCA_List<SCA_DiskVolume*> {
public:
    SCA_DiskVolumeList() = default;
    ~SCA_DiskVolumeList() override;

    int GetDiskVolume(const char* path, SCA_DiskVolume** vol) const { return GetItem(path, vol); }
    // Appends a volume under the list's next id; the list owns it then.
    int AddDiskVolume(SCA_DiskVolume* vol);
    int ClearAll();
    // Replaces the list by the mounted file systems that hold files (the
    // mount table, sizes from statvfs): type 3 local, 4 network. 1, or 0
    // with an errno value in *error.
    int Update(SCA_ULONG* error);

    // One line: "<n> Volume(s), <total> Total, <free> Free" (sizes in bytes
    // shown with binary units).
    int BuildStatusString(char* buffer, SCA_ULONG size) const;

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
};
