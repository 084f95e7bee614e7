// The shares of one scanned server, in the order the server listed them,
// each item named after the share. The list owns its shares.
#pragma once

#include "SCA_List.h"
#include "SCA_NetEnumShare.h"

class SCA_NetEnumShares : public SCA_List<SCA_NetEnumShare*> {
public:
    SCA_NetEnumShares() = default;
    ~SCA_NetEnumShares() override;
    SCA_NetEnumShares(const SCA_NetEnumShares&) = delete;
    SCA_NetEnumShares& operator=(const SCA_NetEnumShares&) = delete;

    // Appends the share; the list owns it then (also when the append fails).
    int AddShare(SCA_NetEnumShare* share);
    void ClearAll();
};
