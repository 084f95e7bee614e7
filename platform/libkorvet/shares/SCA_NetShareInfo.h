// A network share the server connects to (reached through where it is
// mounted), with its login when it needs one of its own.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

class SCA_ConfigObj;

class SCA_NetShareInfo : public SCA_Object {
public:
    explicit SCA_NetShareInfo(const char* shareName = "");

    SCA_ULONG GetShareId() const { return m_shareId; }
    void SetShareId(SCA_ULONG v) { m_shareId = v; }
    // The connection state: the connector sets 1 for a mounted share and 0 after a failed attempt.
    SCA_ULONG GetStatus() const { return m_shareStatus; }
    void SetStatus(SCA_ULONG v) { m_shareStatus = v; }
    // Both sizes are in bytes and come from the mounted file system at connect time; they are not
    // refreshed by reading them.
    SCA_UINT64 GetTotalDiskSpace() const { return m_totalDiskSpace; }
    void SetTotalDiskSpace(SCA_UINT64 v) { m_totalDiskSpace = v; }
    SCA_UINT64 GetFreeDiskSpace() const { return m_freeDiskSpace; }
    void SetFreeDiskSpace(SCA_UINT64 v) { m_freeDiskSpace = v; }
    // Nonzero includes the share in an automatic pass; a pass in mode 1 ignores it.
    int GetAutoConnect() const { return m_autoConnect; }
    void SetAutoConnect(int v) { m_autoConnect = v; }
    int GetAssignDriveLetter() const { return m_assignDriveLetter; }
    void SetAssignDriveLetter(int v) { m_assignDriveLetter = v; }
    const char* GetDriveLetter() const { return m_driveLetter; }
    void SetDriveLetter(const char* text);
    const char* GetShareName() const { return m_shareName; }
    void SetShareName(const char* text);
    // When 0, the connector passes neither user name nor password and the share is mounted as
    // guest, even if both are filled in.
    int GetUseCustomLogin() const { return m_useCustomLogin; }
    void SetUseCustomLogin(int v) { m_useCustomLogin = v; }
    const char* GetUserNameA() const { return m_userName; }
    void SetUserName(const char* text);
    const char* GetPassword() const { return m_password; }
    void SetPassword(const char* text);

    // secretForm: SPP_SECRET_SEALED (files), _PLACEHOLDER (to clients) or
    // _CLEAR (copies in the process).
    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_NetShareInfo* other);

    // Pairs each field name with its member by reference, so one list can serve reading as well as
    // writing, depending on B. A new member has to be added here to take part. Renaming a field
    // cuts it off from data stored under the old name.
    template <class B>
    void Bind(B& b)
    {
        b.U32("ShareId", m_shareId);
        b.U32("Status", m_shareStatus);
        b.U64("TotalDiskSpace", m_totalDiskSpace);
        b.U64("FreeDiskSpace", m_freeDiskSpace);
        b.Int("AutoConnect", m_autoConnect);
        b.Int("AssignDriveLetter", m_assignDriveLetter);
        b.Text("DriveLetter", m_driveLetter);
        b.Text("ShareName", m_shareName);
        b.Int("UseCustomLogin", m_useCustomLogin);
        b.Text("UserName", m_userName);
        // Bound apart from ordinary text so that B can treat the password according to its secret
        // form.
        b.Secret("Password", m_password);
    }

private:
    // Stays SCA_NONE until the list gives the share its item id.
    SCA_ULONG m_shareId = SCA_NONE;
    SCA_ULONG m_shareStatus = SCA_STATUS_IDLE;
    SCA_UINT64 m_totalDiskSpace = 0;
    SCA_UINT64 m_freeDiskSpace = 0;
    int m_autoConnect = 0;
    int m_assignDriveLetter = 0;
    char m_driveLetter[SCA_DATE_SIZE] = {};
    char m_shareName[SCA_NAME_SIZE] = {};
    int m_useCustomLogin = 0;
    char m_userName[SCA_NAME_SIZE] = {};
    char m_password[SCA_NAME_SIZE] = {};
};
