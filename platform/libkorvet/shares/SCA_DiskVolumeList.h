// The volumes of the server: item name = the volume's path. The list owns
// its volumes.
#pragma once

#include "SCA_DiskVolume.h"
#include "SCA_List.h"

// Volume type codes.
constexpr SCA_ULONG SCA_VOLUME_FIXED = 1;
constexpr SCA_ULONG SCA_VOLUME_OPTICAL = 2;
constexpr SCA_ULONG SCA_VOLUME_NETWORK = 4;
constexpr SCA_ULONG SCA_VOLUME_RAM = 6;

class SCA_DiskVolumeList : public SCA_List<SCA_DiskVolume*> {
public:
    SCA_DiskVolumeList() = default;
    ~SCA_DiskVolumeList() override;

    int GetDiskVolume(const char* path, SCA_DiskVolume** vol) const { return GetItem(path, vol); }
    // Appends a volume under the list's next id; the list owns it then.
    int AddDiskVolume(SCA_DiskVolume* vol);
    int ClearAll();

    // Replaces the list by the mounted file systems of the server, read from
    // the mount table (mountinfo form) with their sizes from statvfs: local
    // disks (type 1), optical media (2), network mounts (4) and memory file
    // systems (6). Kernel and system file systems, mounts under /proc, /sys,
    // /dev and /run, and mounts of single files are left out; of several
    // mounts on one directory the last counts. A volume's serial number is
    // its file system's identity (statvfs's f_fsid, else the device number),
    // the same at every mount point of one file system. 0 with the errno in
    // error when the table cannot be read (the list is then empty).
    int Update(SCA_ULONG* error, const char* mountTable = "/proc/self/mountinfo");

    // One line: "<n> Volume(s), <total> Total, <free> Free" (sizes in bytes
    // shown with binary units). A file system listed at several mount points
    // (same serial number, type and size) counts in the sizes once.
    int BuildStatusString(char* buffer, SCA_ULONG size) const;

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
};
