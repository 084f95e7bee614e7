// One server or NAS device found by the network scan, with its shares.
//
// The disk-space getters take a flag: 0 sums all the server's shares, 1 only
// the selected ones (what a search over the current choice would cover).
// Shares that lie on one volume (SCA_NetEnumShare::IsSameVolume) count
// once. Percentages of a zero total are 0, never NaN.
#pragma once

#include "SCA_List.h"
#include "SCA_NetEnumShares.h"
#include "SCA_Object.h"
#include "SCA_RecordText.h"

// Server status codes of the scan.
constexpr SCA_ULONG SCA_NETENUM_SERVER_PENDING = 0;
constexpr SCA_ULONG SCA_NETENUM_SERVER_OK = 1;
constexpr SCA_ULONG SCA_NETENUM_SERVER_NO_SHARES = 4;
constexpr SCA_ULONG SCA_NETENUM_SERVER_FAILED = 5;

class SCA_NetEnumServer : public SCA_Object {
public:
    SCA_RECORD_VALUE(SCA_ULONG, Status, m_status)
    int IsSelected() const { return m_selected; }
    void SetSelected(int selected) { m_selected = selected ? 1 : 0; }
    SCA_RECORD_TEXT(HostName, m_hostName)
    SCA_RECORD_TEXT(Provider, m_provider)
    SCA_RECORD_TEXT(Comment, m_comment)
    // The errno value of a failed share listing (status 5), else 0.
    SCA_RECORD_VALUE(SCA_ULONG, ErrorCode, m_errorCode)
    SCA_NetEnumShares* GetShareList() { return &m_shares; }
    const SCA_NetEnumShares* GetShareList() const { return &m_shares; }
    SCA_ULONG GetShareCount() const { return m_shares.Count(); }

    SCA_UINT64 GetTotalDiskSpace(int selectedOnly) const;
    SCA_UINT64 GetUsedDiskSpace(int selectedOnly) const;
    SCA_UINT64 GetFreeDiskSpace(int selectedOnly) const;
    // Free room of all shares in percent of their total.
    double GetFreeSpacePercent() const;
    // The lowest free percentage among the shares of a known size; 0 when
    // no share has one.
    double GetMinFreeSpacePercent() const;
    SCA_ULONG GetSelectedShareCount() const;
    // Appends one item per selected share, named with the share's path, its
    // element 0 (a directory input). 1, or 0 when an append fails.
    int GetSelectedShares(SCA_List<SCA_ULONG>* list) const;
    void SelectAllShares(int selected);

private:
    SCA_ULONG m_status = SCA_NETENUM_SERVER_PENDING;
    int m_selected = 0;
    char m_hostName[SCA_NAME_SIZE] = {};
    char m_provider[SCA_NAME_SIZE] = {};
    char m_comment[SCA_NAME_SIZE] = {};
    SCA_ULONG m_errorCode = 0;
    SCA_NetEnumShares m_shares;
};
