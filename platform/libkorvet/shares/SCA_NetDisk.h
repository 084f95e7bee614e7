// A mapped network disk of a client: a share, where it is reached, its
// login and its last connection state.
#pragma once

#include "SCA_Object.h"
#include "SCA_ProgressObjEx.h"
#include "SCA_Types.h"

// Describes one share that a client maps, with the login to use, the drive letter and the outcome
// of the last connection. Plain values are set inline, while texts go through setters that fill
// fixed buffers. Bind names the stored fields, with the password marked as a secret, and the
// progress object stays out of storage. Two statuses live side by side: the connection's, which
// IsBusy and GetStatusIcon read, and the object's own inherited one.
class SCA_ConfigObj;

class SCA_NetDisk : public SCA_Object {
public:
    explicit SCA_NetDisk(const char* shareName = "");
    ~SCA_NetDisk() override;

    SCA_ULONG GetDiskId() const { return m_diskId; }
    void SetDiskId(SCA_ULONG v) { m_diskId = v; }
    // The process status of the disk's connection (not the object's status
    // word).
    SCA_ULONG GetStatus() const { return m_diskStatus; }
    // Changes what IsBusy and GetStatusIcon report; the status code and status text are separate
    // and must be set on their own.
    void SetStatus(SCA_ULONG v) { m_diskStatus = v; }
    SCA_ULONG GetStatusCode() const { return m_statusCode; }
    void SetStatusCode(SCA_ULONG v) { m_statusCode = v; }
    SCA_UINT64 GetTotalDiskSpace() const { return m_totalDiskSpace; }
    void SetTotalDiskSpace(SCA_UINT64 v) { m_totalDiskSpace = v; }
    SCA_UINT64 GetFreeDiskSpace() const { return m_freeDiskSpace; }
    void SetFreeDiskSpace(SCA_UINT64 v) { m_freeDiskSpace = v; }
    SCA_UINT64 GetLastConnectTime() const { return m_lastConnectTime; }
    void SetLastConnectTime(SCA_UINT64 v) { m_lastConnectTime = v; }
    const char* GetStatusString() const { return m_statusString; }
    void SetStatusString(const char* text);
    int GetAssignDriveLetter() const { return m_assignDriveLetter; }
    void SetAssignDriveLetter(int v) { m_assignDriveLetter = v; }
    const char* GetDriveLetter() const { return m_driveLetter; }
    void SetDriveLetter(const char* text);
    const char* GetShareName() const { return m_shareName; }
    void SetShareName(const char* text);
    int GetUseCustomLogin() const { return m_useCustomLogin; }
    void SetUseCustomLogin(int v) { m_useCustomLogin = v; }
    const char* GetUserNameA() const { return m_userName; }
    void SetUserName(const char* text);
    // Points into the object's own buffer, which the destructor wipes, so the pointer must not be
    // kept beyond the disk's lifetime.
    const char* GetPassword() const { return m_password; }
    void SetPassword(const char* text);

    // Progress of the disk's connect or disconnect; not stored.
    SCA_ProgressObjEx* GetProgressObj() { return &m_progressObj; }

    // 1 while the status is 14 (pending) or 11 (running).
    int IsBusy() const;
    // Icon resource of the status.
    const char* GetStatusIcon() const;

    // secretForm goes on to the field writer together with the fields; Deserialize takes no such
    // argument.
    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_NetDisk* other);

    // The password must stay with Secret and not Text, so that it is handled apart from the
    // ordinary texts. A new field that should be stored needs a line here.
    template <class B>
    void Bind(B& b)
    {
        b.U32("DiskId", m_diskId);
        b.U32("Status", m_diskStatus);
        b.U32("StatusCode", m_statusCode);
        b.U64("TotalDiskSpace", m_totalDiskSpace);
        b.U64("FreeDiskSpace", m_freeDiskSpace);
        b.U64("LastConnectTime", m_lastConnectTime);
        b.Text("StatusString", m_statusString);
        b.Int("AssignDriveLetter", m_assignDriveLetter);
        b.Text("DriveLetter", m_driveLetter);
        b.Text("ShareName", m_shareName);
        b.Int("UseCustomLogin", m_useCustomLogin);
        b.Text("UserName", m_userName);
        b.Secret("Password", m_password);
    }

private:
    // SCA_NONE until SetDiskId or loaded data supplies an id.
    SCA_ULONG m_diskId = SCA_NONE;
    // A new disk starts idle, so IsBusy gives 0 until a connection sets another status.
    SCA_ULONG m_diskStatus = SCA_STATUS_IDLE;
    SCA_ULONG m_statusCode = 0;
    SCA_UINT64 m_totalDiskSpace = 0;
    SCA_UINT64 m_freeDiskSpace = 0;
    SCA_UINT64 m_lastConnectTime = 0;
    char m_statusString[SCA_DATE_SIZE] = {};
    int m_assignDriveLetter = 0;
    char m_driveLetter[SCA_DATE_SIZE] = {};
    char m_shareName[SCA_NAME_SIZE] = {};
    int m_useCustomLogin = 0;
    char m_userName[SCA_NAME_SIZE] = {};
    // Filled through the secret setter, not the one used for the other texts.
    char m_password[SCA_NAME_SIZE] = {};
    // Held by value, so the pointer from GetProgressObj is valid only as long as the disk exists.
    SCA_ProgressObjEx m_progressObj;
};
