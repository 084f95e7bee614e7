// The mounted file systems of the process (/proc/self/mountinfo): for a path,
// the mount that holds it and, for a network mount, the host and share it
// comes from.
#pragma once

#include "SCA_Types.h"

#include <string>
#include <vector>

struct SCA_MountEntry {
    std::string mountPoint;  // "/", "/mnt/docs"
    std::string source;      // "/dev/sda1", "//server/docs", "server:/export"
    std::string fsType;      // "ext4", "cifs", "nfs4"
};

class SCA_MountTable {
public:
    // Reads the table of the process; 0 when it cannot be read (the table is
    // then empty).
    int Load(const char* file = "/proc/self/mountinfo");
    // Adds one mount (tests and callers that know their mounts).
    void AddMount(const char* mountPoint, const char* source, const char* fsType);
    const std::vector<SCA_MountEntry>& GetMounts() const { return m_mounts; }

    // The mount whose mount point is the longest leading directory of the
    // absolute path (the last one mounted over it when several share a
    // mount point); null when none.
    const SCA_MountEntry* FindMount(const char* path) const;

    // Host and share of a mount source that names a network share:
    // "//host/share[/...]" (CIFS/SMB) gives host and share, "host:/export"
    // (NFS) gives host and "/export". 0 for any other source.
    static int ParseNetworkSource(const std::string& source, std::string* host, std::string* share);

private:
    std::vector<SCA_MountEntry> m_mounts;
};
