// The network shares of a user configuration: item id = share id, item
// name = share name. The list owns its shares.
#pragma once

#include "SCA_List.h"
#include "SCA_NetShareInfo.h"

class SCA_NetShareList : public SCA_List<SCA_NetShareInfo*> {
public:
    SCA_NetShareList() = default;
    ~SCA_NetShareList() override;

    int GetShare(SCA_ULONG shareId, SCA_NetShareInfo** share) const { return GetItem(shareId, share); }
    int GetShare(const char* name, SCA_NetShareInfo** share) const { return GetItem(name, share); }
    int IsShareExists(const char* name) const { return name && GetListItem(name) ? 1 : 0; }

    // A new share of that name under the list's next id (also its ShareId).
    int AddShare(const char* name, SCA_NetShareInfo** share);
    int DeleteShare(SCA_ULONG shareId);
    int ClearAll();

    // Sets the status of every share.
    int SetSharesStatus(SCA_ULONG status);
    // Number of shares to connect at start.
    SCA_ULONG GetAutoConnectShareCount() const;

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
};
