/*
 * Lists the mounted file systems with their sizes and sums them up in one status line. Update
 * empties the list, reads the mount table, filters out kernel file systems and repeated mount
 * points, and asks statvfs for the sizes of the rest. AddDiskVolume files each volume under its
 * path. Saving and loading go through the shared list helpers.
 */
#include "SCA_DiskVolumeList.h"

#include "SCA_MountTable.h"
#include "SPP_CfgList.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>

namespace {

void FormatBytes(SCA_UINT64 bytes, char* out, std::size_t size)
{
    static const char* const units[] = {"Bytes", "KB", "MB", "GB", "TB", "PB"};
    double v = static_cast<double>(bytes);
    int u = 0;
    // Divides by 1024 until the value fits its unit: 1536 gives "1.50 KB", while 1023 stays "1023
    // Bytes". The limit of 5 keeps the index inside units, so anything beyond stays in PB.
    while (v >= 1024.0 && u < 5) {
        v /= 1024.0;
        ++u;
    }
    if (u == 0)
        std::snprintf(out, size, SCA_FMT_U64 " %s", bytes, units[0]);
    else
        std::snprintf(out, size, "%.2f %s", v, units[u]);
}

// File systems of the kernel's own making that hold no user files.
bool IsPseudoFileSystem(const std::string& fsType)
{
    // Types are compared by their exact name. Since tmpfs and overlay are listed, memory-backed
    // mounts and container layers are left out unless they are the root.
    static const std::set<std::string> pseudo = {
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "pstore", "debugfs",
        "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "bpf", "binfmt_misc", "autofs", "rpc_pipefs",
        "nsfs", "efivarfs", "selinuxfs", "ramfs", "squashfs", "overlay", "tmpfs", "fuse.portal", "fuse.gvfsd-fuse"};
    return pseudo.count(fsType) != 0;
}

bool IsNetworkFileSystem(const std::string& fsType)
{
    // Decides only how a volume is labelled, not whether it is listed; every type not named here
    // counts as local.
    return fsType == "cifs" || fsType == "smb3" || fsType == "nfs" || fsType == "nfs4";
}

} // namespace

SCA_DiskVolumeList::~SCA_DiskVolumeList()
{
    ClearAll();
}

int SCA_DiskVolumeList::AddDiskVolume(SCA_DiskVolume* vol)
{
    if (!vol)
        return 0;
    SCA_ULONG id = SCA_NONE;
    // On 0 the volume remains the caller's, which is why Update deletes it then.
    return AddItemToTail(vol, vol->GetPath(), &id);
}

int SCA_DiskVolumeList::ClearAll()
{
    spp_clear_list(*this);
    return 1;
}

int SCA_DiskVolumeList::BuildStatusString(char* buffer, SCA_ULONG size) const
{
    if (!buffer || size == 0)
        return 0;
    SCA_UINT64 total = 0;
    SCA_UINT64 free = 0;
    for (auto* it = GetHead(); it; it = it->next) {
        if (!it->element)
            continue;
        total += it->element->GetTotalDiskSpace();
        free += it->element->GetFreeDiskSpace();
    }
    char t[32];
    char f[32];
    FormatBytes(total, t, sizeof(t));
    FormatBytes(free, f, sizeof(f));
    // The text is cut to fit the buffer, and the result is 1 even then. One volume gives "1
    // Volume", none gives "0 Volumes, 0 Bytes Total, 0 Bytes Free".
    std::snprintf(buffer, size, SCA_FMT_UL " Volume%s, %s Total, %s Free", Count(), Count() == 1 ? "" : "s", t, f);
    return 1;
}

int SCA_DiskVolumeList::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_list(*this, obj, [secretForm](SCA_DiskVolume* v, SCA_ConfigObj* c) {
        return v->Serialize(c, secretForm);
    });
}

int SCA_DiskVolumeList::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_list(
        *this, obj, [] { return new SCA_DiskVolume(); },
        [](SCA_DiskVolume* v, SCA_ConfigObj* c) { return v->Deserialize(c); },
        [](SCA_DiskVolume* v) { return v->GetPath(); });
}

int SCA_DiskVolumeList::Update(SCA_ULONG* error)
{
    // Lets the code below write the error code without testing for a null pointer each time.
    SCA_ULONG dummy = 0;
    SCA_ULONG* err = error ? error : &dummy;
    *err = 0;
    // The old volumes go first, so a failed update does not bring them back: the list is then
    // empty or holds the volumes added up to the failure.
    ClearAll();
    SCA_MountTable table;
    // A failed load that left errno at 0 is reported as ENOENT, so that a result of 0 comes with a
    // nonzero code.
    if (!table.Load()) {
        *err = errno ? static_cast<SCA_ULONG>(errno) : static_cast<SCA_ULONG>(ENOENT);
        return 0;
    }
    std::set<std::string> seen;
    for (const SCA_MountEntry& m : table.GetMounts()) {
        // The root's own file system counts even when it is an overlay (a
        // container's root).
        if (m.mountPoint != "/" && IsPseudoFileSystem(m.fsType))
            continue;
        // The path serves as the item's name, so only the first entry for a mount point is kept.
        if (!seen.insert(m.mountPoint).second)
            continue;
        struct statvfs st {};
        // A mount that cannot be queried is skipped; it does not fail the whole update.
        if (statvfs(m.mountPoint.c_str(), &st) != 0)
            continue;
        auto* vol = new (std::nothrow) SCA_DiskVolume();
        if (!vol) {
            *err = ENOMEM;
            return 0;
        }
        bool network = IsNetworkFileSystem(m.fsType);
        vol->SetType(network ? 4 : 3);
        vol->SetStatus(1);
        vol->SetReadOnly((st.f_flag & ST_RDONLY) ? 1 : 0);
        vol->SetPath(m.mountPoint.c_str());
        vol->SetLabel(m.mountPoint.c_str());
        vol->SetFileSystem(m.fsType.c_str());
        vol->SetDescription(m.source.c_str());
        if (network)
            vol->SetRemoteName(m.source.c_str());
        vol->SetSerialNumber(static_cast<SCA_ULONG>(st.f_fsid));
        vol->SetMaxNameLength(static_cast<SCA_ULONG>(st.f_namemax));
        // Block counts are in units of f_frsize: 1000 blocks of 4096 bytes make 4096000. The cast
        // comes first so that the product is formed in 64 bits.
        vol->SetTotalDiskSpace(static_cast<SCA_UINT64>(st.f_blocks) * st.f_frsize);
        // f_bavail leaves out the blocks reserved for privileged users, so this is the space an
        // ordinary user can still fill.
        vol->SetFreeDiskSpace(static_cast<SCA_UINT64>(st.f_bavail) * st.f_frsize);
        if (!AddDiskVolume(vol)) {
            delete vol;
            *err = ENOMEM;
            return 0;
        }
    }
    return 1;
}
