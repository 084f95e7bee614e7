// The result of a product update query, as the update manager fills it: what
// package is offered, for which product and version, and where it lies.
//
// The record owns no heap memory; copying copies every member. Text setters
// copy at most the buffer's size, cut on a character boundary, so a long
// value from the update service can never run past its member.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SPP_Update : public SCA_Object {
public:
    SPP_Update() { m_status = 1; }
    SPP_Update(const SPP_Update&) = default;
    SPP_Update& operator=(const SPP_Update&) = default;
    void Destroy() override { delete this; }

    SCA_RECORD_VALUE(SCA_ULONG, PackageType, m_packageType)
    // "Update" for 0, "Setup" for 1, "INV" for any other package type.
    const char* GetPackageTypeName() const
    {
        return m_packageType == 0 ? "Update" : m_packageType == 1 ? "Setup" : "INV";
    }
    SCA_RECORD_TEXT(PlatformName, m_platformName)
    SCA_RECORD_TEXT(ProductName, m_productName)
    SCA_RECORD_VALUE(SCA_ULONG, ProductType, m_productType)
    SCA_RECORD_TEXT(Version, m_version)
    SCA_RECORD_VALUE(SCA_ULONG, AbsVersion, m_absVersion)
    SCA_RECORD_TEXT(Date, m_date)
    SCA_RECORD_TEXT(ServerName, m_serverName)
    SCA_RECORD_VALUE(SCA_USHORT, PortNumber, m_portNumber)
    SCA_RECORD_TEXT(Url, m_url)
    SCA_RECORD_TEXT(ReleaseNotesUrl, m_releaseNotesUrl)
    SCA_RECORD_TEXT(SHA256, m_sha256)
    SCA_RECORD_VALUE(SCA_UINT64, FileSize, m_fileSize)
    SCA_RECORD_TEXT(LocalFileName, m_localFileName)
    SCA_RECORD_TEXT(RemoteFileName, m_remoteFileName)
    SCA_RECORD_TEXT(RemoteDir, m_remoteDir)
    SCA_RECORD_TEXT(FtpServer, m_ftpServer)
    SCA_RECORD_TEXT(FtpUser, m_ftpUser)
    SCA_RECORD_TEXT(FtpPassword, m_ftpPassword)
    SCA_RECORD_VALUE(SCA_ULONG, OpCode, m_opCode)
    SCA_RECORD_VALUE(SCA_ULONG, RefId, m_refId)

private:
    SCA_ULONG m_packageType = 0;
    char m_platformName[SCA_NAME_SIZE] = {};
    char m_productName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_productType = 0;
    char m_version[SCA_NAME_SIZE] = {};
    SCA_ULONG m_absVersion = 0;
    char m_date[SCA_NAME_SIZE] = {};
    char m_serverName[SCA_NAME_SIZE] = {};
    SCA_USHORT m_portNumber = 0;
    char m_url[SCA_NAME_SIZE] = {};
    char m_releaseNotesUrl[SCA_NAME_SIZE] = {};
    char m_sha256[SCA_NAME_SIZE] = {};
    SCA_UINT64 m_fileSize = 0;
    char m_localFileName[SCA_PATH_SIZE] = {};
    char m_remoteFileName[SCA_PATH_SIZE] = {};
    char m_remoteDir[SCA_PATH_SIZE] = {};
    char m_ftpServer[SCA_NAME_SIZE] = {};
    char m_ftpUser[SCA_NAME_SIZE] = {};
    char m_ftpPassword[SCA_NAME_SIZE] = {};
    SCA_ULONG m_opCode = 0;
    SCA_ULONG m_refId = 0;
};
