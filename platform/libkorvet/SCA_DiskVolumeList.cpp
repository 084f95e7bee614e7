#include "SCA_DiskVolumeList.h"

#include "SPP_CfgList.h"

#include <cstdio>

namespace {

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
