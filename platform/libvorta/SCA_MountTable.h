// The mounted file systems of the process (/proc/self/mountinfo): for a path,
// the mount that holds it and, for a network mount, the host and share it
// comes from.
#pragma once

#include "SCA_Types.h"

#include <string>
#include <vector>

struct SCA_MountEntry {
    std::string mountPoint; // "/", "/mnt/docs"
    std::string source; // "/dev/sda1", "//server/docs", "server:/export"
    std::string fsType; // "ext4", "cifs", "nfs4"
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

    // Whether a path names a network share: "//host/share[/...]", with '/'
    // or '\\' as separators. *host and *share (either may be null) receive
    // the share's host and name, *rest what follows them as "/dir/..." ("" at
    // the share's top).
    static int SplitSharePath(const char* path, std::string* host, std::string* share, std::string* rest);
    // The local directory of a share path: the mount point of the share's
    // mount (the one mounted last when several are), followed by the folders
    // the path names inside the share. A mount is the share's when its
    // source names the same host (without case) and share (without case for
    // an SMB source "//host/share", exactly for an NFS export "host:/name").
    // 1 with *directory set; 0 when the path names no share or the share is
    // not mounted, with *share (may be null) holding "//host/share" then.
    int ResolveSharePath(const char* path, std::string* directory, std::string* share) const;

private:
    std::vector<SCA_MountEntry> m_mounts;
};
