/*
 * Builds the server's volume list from the mount table and sums it up in one line of text. Update
 * first filters the mounts and keeps the last one per directory, then asks the system for each
 * remaining mount's size, flags and identity and hands the finished volume to AddDiskVolume.
 * BuildStatusString relies on the serial numbers that Update sets to avoid counting one file
 * system's room twice. The list holds raw pointers that it owns, so a volume passes to it only
 * when adding succeeds.
 */
#include "SCA_DiskVolumeList.h"

#include "SCA_MountTable.h"
#include "SPP_CfgList.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

// Divides by 1024 until the value is below 1024 or the last unit is reached: 1536 gives "1.50 KB",
// 1023 stays "1023 Bytes". Past PB the number simply grows, so the index never leaves the unit
// table.
void FormatBytes(SCA_UINT64 bytes, char* out, std::size_t size)
{
    static const char* const units[] = {"Bytes", "KB", "MB", "GB", "TB", "PB"};
    double v = static_cast<double>(bytes);
    int u = 0;
    while (v >= 1024.0 && u < 5) {
        v /= 1024.0;
        ++u;
    }
    if (u == 0)
        std::snprintf(out, size, SCA_FMT_U64 " %s", bytes, units[0]);
    else
        std::snprintf(out, size, "%.2f %s", v, units[u]);
}

// A device number in 32 bits (the kernel's own compact form): major and
// minor of every block and anonymous device stay apart.
std::uint32_t DeviceNumber(dev_t dev)
{
    const std::uint32_t major = static_cast<std::uint32_t>(gnu_dev_major(dev));
    const std::uint32_t minor = static_cast<std::uint32_t>(gnu_dev_minor(dev));
    // The low 8 bits of the minor stay at the bottom, the major starts at bit 8 and the rest of
    // the minor moves to bit 20 and up. Major 8, minor 1 gives 0x801 (2049); major 259, minor 300
    // gives 0x11032c.
    return (minor & 0xffu) | (major << 8) | ((minor & ~0xffu) << 12);
}

// Whether two volumes are mounts of one file system: the same identity
// (the serial number the server read), type and size. A volume without an
// identity is a file system of its own.
bool IsSameFileSystem(const SCA_DiskVolume& a, const SCA_DiskVolume& b)
{
    // Size and type back up the identity in case two file systems report the same number. Free
    // space is not compared, since it can change between the readings of two mounts.
    return a.GetSerialNumber() != 0 && a.GetSerialNumber() == b.GetSerialNumber() &&
           a.GetTotalDiskSpace() == b.GetTotalDiskSpace() && std::strcmp(a.GetFileSystem(), b.GetFileSystem()) == 0;
}

} // namespace

SCA_DiskVolumeList::~SCA_DiskVolumeList()
{
    ClearAll();
}

// Returns 0 for a null volume or when the list does not take it; the caller still owns the volume
// then. The path must be set before the call, because it becomes the item name that GetDiskVolume
// looks up.
int SCA_DiskVolumeList::AddDiskVolume(SCA_DiskVolume* vol)
{
    if (!vol)
        return 0;
    SCA_ULONG id = SCA_NONE;
    return AddItemToTail(vol, vol->GetPath(), &id);
}

int SCA_DiskVolumeList::ClearAll()
{
    spp_clear_list(*this);
    return 1;
}

// The volume count and the sizes follow different rules: a 100 GB disk mounted at two directories
// reads "2 Volumes, 100.00 GB Total". Returns 0 only without a usable buffer; text too long for it
// is cut by snprintf and still gives 1.
int SCA_DiskVolumeList::BuildStatusString(char* buffer, SCA_ULONG size) const
{
    if (!buffer || size == 0)
        return 0;
    SCA_UINT64 total = 0;
    SCA_UINT64 free = 0;
    std::vector<const SCA_DiskVolume*> counted;
    for (auto& item : *this) {
        const SCA_DiskVolume* v = item.element;
        if (!v)
            continue;
        // A file system mounted twice (a bind mount, a second mount of one
        // disk) holds its room once.
        bool seen = false;
        // Compares with the volumes already counted, so the first mount of a file system supplies
        // the figures and later ones are skipped.
        for (const SCA_DiskVolume* c : counted)
            if (IsSameFileSystem(*c, *v)) {
                seen = true;
                break;
            }
        if (seen)
            continue;
        counted.push_back(v);
        total += v->GetTotalDiskSpace();
        free += v->GetFreeDiskSpace();
    }
    char t[32];
    char f[32];
    FormatBytes(total, t, sizeof(t));
    FormatBytes(free, f, sizeof(f));
    std::snprintf(buffer, size, SCA_FMT_UL " Volume%s, %s Total, %s Free", Count(), Count() == 1 ? "" : "s", t, f);
    return 1;
}

int SCA_DiskVolumeList::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_list(*this, obj,
                          [secretForm](SCA_DiskVolume* v, SCA_ConfigObj* c) { return v->Serialize(c, secretForm); });
}

// The callbacks create an empty volume, read it and give its path as the name, the same naming
// that AddDiskVolume uses.
int SCA_DiskVolumeList::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_list(
        *this, obj, [] { return new SCA_DiskVolume(); },
        [](SCA_DiskVolume* v, SCA_ConfigObj* c) { return v->Deserialize(c); },
        [](SCA_DiskVolume* v) { return v->GetPath(); });
}

namespace {

// File systems that hold no user data: never listed.
bool IsSystemFileSystem(const std::string& type)
{
    // Matched by exact type name. tmpfs and ramfs are absent on purpose of the type codes:
    // VolumeType reports them as RAM volumes.
    static const std::set<std::string> system = {
        "proc",    "sysfs",           "devtmpfs",    "devpts",     "cgroup", "cgroup2",   "securityfs",
        "debugfs", "tracefs",         "pstore",      "bpf",        "mqueue", "hugetlbfs", "configfs",
        "fusectl", "binfmt_misc",     "autofs",      "rpc_pipefs", "nsfs",   "efivarfs",  "selinuxfs",
        "nfsd",    "fuse.gvfsd-fuse", "fuse.portal", "squashfs",   "devfs",  "usbfs"};
    return system.count(type) != 0;
}

bool IsUnderSystemDir(const std::string& mountPoint)
{
    for (const char* dir : {"/proc", "/sys", "/dev", "/run"}) {
        std::size_t n = std::strlen(dir);
        // The character after the prefix must end the name or be a slash, so "/dev" and "/dev/shm"
        // match but "/device" does not.
        if (mountPoint.compare(0, n, dir) == 0 && (mountPoint.size() == n || mountPoint[n] == '/'))
            return true;
    }
    return false;
}

// Network is tested first, by type or by the form of the source, so a network source wins over the
// later type tests. host and share only receive the parser's output and are not used. A type that
// matches nothing counts as a fixed disk.
SCA_ULONG VolumeType(const std::string& type, const std::string& source)
{
    std::string host, share;
    if (type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "smbfs" || type == "9p" ||
        type == "fuse.sshfs" || type == "ceph" || type == "glusterfs" ||
        SCA_MountTable::ParseNetworkSource(source, &host, &share))
        return SCA_VOLUME_NETWORK;
    if (type == "iso9660" || type == "udf")
        return SCA_VOLUME_OPTICAL;
    if (type == "tmpfs" || type == "ramfs")
        return SCA_VOLUME_RAM;
    return SCA_VOLUME_FIXED;
}

const char* VolumeDescription(SCA_ULONG type)
{
    switch (type) {
    case SCA_VOLUME_NETWORK: return "Network Drive";
    case SCA_VOLUME_OPTICAL: return "CD/DVD Drive";
    case SCA_VOLUME_RAM: return "RAM Disk";
    default: return "Local Disk";
    }
}

// File-system labels by device: the links of /dev/disk/by-label.
std::map<std::string, std::string> ReadLabels()
{
    std::map<std::string, std::string> labels;
    std::error_code ec;
    // The error_code forms keep a missing directory from throwing: the loop then does not run and
    // the map is empty, which leaves Update to its fallback labels.
    for (std::filesystem::directory_iterator it("/dev/disk/by-label", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        std::filesystem::path target = std::filesystem::canonical(it->path(), ec2);
        // The key is the resolved device, so a link named DATA that points to /dev/sda1 gives
        // labels["/dev/sda1"] = "DATA". A link that cannot be resolved is skipped.
        if (!ec2)
            labels[target.string()] = it->path().filename().string();
    }
    return labels;
}

} // namespace

int SCA_DiskVolumeList::Update(SCA_ULONG* error, const char* mountTable)
{
    // Cleared before the table is read, so a failed load leaves an empty list and not the old
    // volumes.
    ClearAll();
    if (error)
        *error = 0;
    SCA_MountTable table;
    if (!table.Load(mountTable)) {
        // ENOENT stands in when the load fails without leaving an errno, so that the caller does
        // not get 0 as the error of a failed call.
        if (error)
            *error = static_cast<SCA_ULONG>(errno ? errno : ENOENT);
        return 0;
    }
    std::map<std::string, std::string> labels = ReadLabels();
    // The last mount on a directory hides the ones before it.
    std::vector<const SCA_MountEntry*> visible;
    for (const SCA_MountEntry& m : table.GetMounts()) {
        // A mount point that would not fit the volume's path buffer is left out, since a cut path
        // would name a different directory.
        if (m.mountPoint.empty() || m.mountPoint[0] != '/' || m.mountPoint.size() >= SCA_NAME_SIZE ||
            IsSystemFileSystem(m.fsType) || IsUnderSystemDir(m.mountPoint))
            continue;
        for (auto it = visible.begin(); it != visible.end(); ++it)
            if ((*it)->mountPoint == m.mountPoint) {
                visible.erase(it);
                break;
            }
        // Stores pointers to the table's entries, so the table must stay alive and unchanged until
        // the second loop has finished.
        visible.push_back(&m);
    }
    for (const SCA_MountEntry* m : visible) {
        struct stat st {};
        if (::stat(m->mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue; // a mount of a single file, or one that went away
        auto vol = std::make_unique<SCA_DiskVolume>();
        SCA_ULONG type = VolumeType(m->fsType, m->source);
        vol->SetType(type);
        vol->SetPath(m->mountPoint.c_str());
        vol->SetFileSystem(m->fsType.c_str());
        vol->SetDescription(VolumeDescription(type));
        // A source that does not fit is left empty rather than cut, as a shortened one would name
        // another share. The label below is treated the same way.
        if (type == SCA_VOLUME_NETWORK && m->source.size() < SCA_NAME_SIZE)
            vol->SetRemoteName(m->source.c_str());
        std::string label;
        auto found = labels.find(m->source);
        // The device's label comes first, else the last part of the mount point: "/mnt/data" gives
        // "data". The root needs its own case because the filename of "/" is empty.
        if (found != labels.end())
            label = found->second;
        else if (m->mountPoint == "/")
            label = "/";
        else
            label = std::filesystem::path(m->mountPoint).filename().string();
        if (label.size() < SCA_NAME_SIZE)
            vol->SetLabel(label.c_str());
        struct statvfs fs {};
        if (::statvfs(m->mountPoint.c_str(), &fs) == 0) {
            // statvfs counts blocks in units of f_frsize; f_bsize serves only where that is 0.
            // With 4096-byte units, 1000000 blocks make 4096000000 bytes. The counts are widened
            // before multiplying.
            SCA_UINT64 unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
            vol->SetTotalDiskSpace(static_cast<SCA_UINT64>(fs.f_blocks) * unit);
            // f_bavail is the room open to unprivileged users, which can be less than all free
            // blocks where the file system reserves some.
            vol->SetFreeDiskSpace(static_cast<SCA_UINT64>(fs.f_bavail) * unit);
            vol->SetReadOnly((fs.f_flag & ST_RDONLY) ? 1 : 0);
            vol->SetMaxNameLength(static_cast<SCA_ULONG>(fs.f_namemax));
            // The file system's identity: its own id where it has one, else
            // the device it is mounted from (shared by every mount of it).
            SCA_ULONG id = static_cast<SCA_ULONG>(fs.f_fsid);
            // st comes from the stat call above on the same directory. With no f_fsid, a file
            // system on device 8:1 gets 2049.
            vol->SetSerialNumber(id ? id : static_cast<SCA_ULONG>(DeviceNumber(st.st_dev)));
            vol->SetStatus(SCA_STATUS_COMPLETED);
        } else {
            // The volume is still listed, but with zero sizes and serial number 0, so it adds
            // nothing to the totals of BuildStatusString.
            vol->SetStatus(SCA_STATUS_FAILED);
        }
        // The unique_ptr lets go only after the list has accepted the volume; otherwise it deletes
        // it at the end of the pass.
        if (AddDiskVolume(vol.get()))
            vol.release();
    }
    return 1;
}
