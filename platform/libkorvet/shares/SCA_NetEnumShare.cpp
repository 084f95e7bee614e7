#include "SCA_NetEnumShare.h"

void SCA_NetEnumShare::SetDiskSpace(SCA_UINT64 total, SCA_UINT64 free)
{
    m_hasDiskSpace = 1;
    m_totalDiskSpace = total;
    m_freeDiskSpace = free > total ? total : free;
}

double SCA_NetEnumShare::GetFreeSpacePercent() const
{
    if (!m_totalDiskSpace)
        return 0;
    return static_cast<double>(m_freeDiskSpace) / static_cast<double>(m_totalDiskSpace) * 100.0;
}

bool SCA_NetEnumShare::IsSameVolume(const SCA_NetEnumShare& other) const
{
    if (!m_hasDiskSpace || !other.m_hasDiskSpace || !m_totalDiskSpace)
        return false;
    if (m_volumeId && other.m_volumeId)
        return m_volumeId == other.m_volumeId;
    if (m_totalDiskSpace != other.m_totalDiskSpace || m_freeDiskSpace >= m_totalDiskSpace ||
        other.m_freeDiskSpace >= other.m_totalDiskSpace)
        return false;
    // The shares are read one after the other: on a disk in use the free
    // room moves between the two reads, never by much.
    SCA_UINT64 apart = m_freeDiskSpace > other.m_freeDiskSpace ? m_freeDiskSpace - other.m_freeDiskSpace
                                                               : other.m_freeDiskSpace - m_freeDiskSpace;
    return apart <= m_totalDiskSpace / SCA_NETENUM_FREE_DRIFT_PARTS;
}
