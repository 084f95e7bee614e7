// One file share found by the network scan: its name "//host/share", the
// user's choice and, when the scan could read it, the size of the file
// system behind it.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

// Two reads of one file system's free room a scan may find apart by at most
// its size divided by this (0.1 %: 252 MB of a 252 GB disk).
constexpr SCA_UINT64 SCA_NETENUM_FREE_DRIFT_PARTS = 1000;

class SCA_NetEnumShare : public SCA_Object {
public:
    SCA_RECORD_VALUE(SCA_ULONG, Status, m_status)
    int IsSelected() const { return m_selected; }
    void SetSelected(int selected) { m_selected = selected ? 1 : 0; }
    SCA_RECORD_TEXT(Name, m_name)
    SCA_RECORD_TEXT(Comment, m_comment)
    // Whether the sizes were read; a share without sizes counts as 0 bytes.
    int HasDiskSpace() const { return m_hasDiskSpace; }
    SCA_UINT64 GetTotalDiskSpace() const { return m_totalDiskSpace; }
    SCA_UINT64 GetFreeDiskSpace() const { return m_freeDiskSpace; }
    SCA_UINT64 GetUsedDiskSpace() const { return m_totalDiskSpace - m_freeDiskSpace; }
    // Free is kept at most total, so that used is never negative.
    void SetDiskSpace(SCA_UINT64 total, SCA_UINT64 free);
    // Free room in percent of the total; 0 for a share of no known size.
    double GetFreeSpacePercent() const;
    // The identifier of the file system behind the share, where the server
    // tells it (0: not told).
    SCA_RECORD_VALUE(SCA_UINT64, VolumeId, m_volumeId)
    // Whether the two shares lie on one file system as far as they tell:
    // the same identifier where both have one; else (as over SMB 2 and 3,
    // which name no file system) the same size to the byte, on a file
    // system in use, with free room that differs by at most a
    // SCA_NETENUM_FREE_DRIFT_PARTS-th of that size (what a disk in use
    // moves between two reads of one scan). Two empty file systems of one
    // size look alike and stay two; so do shares of no known size, and
    // file systems of one size whose free room differs by more.
    bool IsSameVolume(const SCA_NetEnumShare& other) const;

private:
    SCA_ULONG m_status = 0;
    int m_selected = 0;
    char m_name[SCA_PATH_SIZE] = {};
    char m_comment[SCA_NAME_SIZE] = {};
    int m_hasDiskSpace = 0;
    SCA_UINT64 m_totalDiskSpace = 0;
    SCA_UINT64 m_freeDiskSpace = 0;
    SCA_UINT64 m_volumeId = 0;
};
