/*
 * Keeps the configured shares as list items and reads, writes and counts them. The list stores
 * plain pointers, so adding hands a share over to it, and deleting or clearing has to destroy the
 * share as well.
 */
#include "SCA_NetShareList.h"

#include "SPP_CfgList.h"

#include <memory>

SCA_NetShareList::~SCA_NetShareList()
{
    ClearAll();
}

int SCA_NetShareList::AddShare(const char* name, SCA_NetShareInfo** share)
{
    auto created = std::make_unique<SCA_NetShareInfo>(name);
    SCA_ULONG id = SCA_NONE;
    // Until the append succeeds the unique_ptr owns the share, so a failure frees it and leaves
    // the caller's pointer untouched.
    if (!AddItemToTail(created.get(), name, &id))
        return 0;
    auto* s = created.release();
    s->SetShareId(id);
    if (share)
        *share = s;
    return 1;
}

int SCA_NetShareList::DeleteShare(SCA_ULONG shareId)
{
    SCA_NetShareInfo* s = nullptr;
    // DeleteItem removes the item and hands back its element, which is then destroyed here.
    if (!DeleteItem(shareId, &s))
        return 0;
    if (s)
        s->Destroy();
    return 1;
}

int SCA_NetShareList::ClearAll()
{
    spp_clear_list(*this);
    return 1;
}

int SCA_NetShareList::SetSharesStatus(SCA_ULONG status)
{
    for (auto& item : *this)
        if (item.element)
            item.element->SetStatus(status);
    return 1;
}

SCA_ULONG SCA_NetShareList::GetAutoConnectShareCount() const
{
    SCA_ULONG n = 0;
    for (auto& item : *this)
        if (item.element && item.element->GetAutoConnect())
            ++n;
    return n;
}

int SCA_NetShareList::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_list(*this, obj,
                          [secretForm](SCA_NetShareInfo* s, SCA_ConfigObj* c) { return s->Serialize(c, secretForm); });
}

int SCA_NetShareList::Deserialize(SCA_ConfigObj* obj)
{
    // The lambdas make an empty share, fill it and name its item after the share name it holds.
    return spp_read_list(
        *this, obj, [] { return new SCA_NetShareInfo(); },
        [](SCA_NetShareInfo* s, SCA_ConfigObj* c) { return s->Deserialize(c); },
        [](SCA_NetShareInfo* s) { return s->GetShareName(); });
}
