// Owner statistics of one user of a report: the files found that the user
// owns and the space they take.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_ConfigObj;

class SCA_UserInfo : public SCA_Object {
public:
    SCA_UserInfo() { m_status = 1; }
    explicit SCA_UserInfo(const char* name) : SCA_UserInfo() { SetUserName(name); }

    const char* GetUserNameA() const { return m_userName; }
    const char* GetUserName() const { return m_userName; }
    void SetUserName(const char* name) { sca_set_record_text(m_userName, name); }
    SCA_ULONG GetUserId() const { return m_userId; }
    void SetUserId(SCA_ULONG id) { m_userId = id; }
    SCA_ULONG GetTotalFiles() const { return m_totalFiles; }
    void SetTotalFiles(SCA_ULONG count) { m_totalFiles = count; }
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace; }
    void SetTotalSpace(SCA_UINT64 bytes) { m_totalSpace = bytes; }

    // One more file of this owner.
    void AddFile(SCA_UINT64 size)
    {
        ++m_totalFiles;
        m_totalSpace += size;
    }

    // Fields "UserName", "UserId", "TotalFiles", "TotalSpace".
    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);

    // The stored fields, for SPP_CfgWriter and SPP_CfgReader.
    template <class B>
    void Bind(B& b)
    {
        b.Text("UserName", m_userName);
        b.U32("UserId", m_userId);
        b.U32("TotalFiles", m_totalFiles);
        b.U64("TotalSpace", m_totalSpace);
    }

private:
    char m_userName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_userId = SCA_NONE;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
};
