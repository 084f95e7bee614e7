// One volume (mounted file system) of the server.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

// Holds what the server knows about one mounted file system: where it is mounted, what kind it is,
// how large it is and whether it can be written. SCA_DiskVolumeList::Update fills a volume through
// the setters, and the list then reads it back through the getters for its item name, its status
// line and its comparison of file systems. Bind names the fields in one place for storage.
class SCA_ConfigObj;

class SCA_DiskVolume : public SCA_Object {
public:
    // Sets the status word inherited from the base; the volume's own status is m_volStatus, which
    // GetStatus returns and which starts at 0.
    SCA_DiskVolume() { m_status = 1; }

    SCA_ULONG GetType() const { return m_type; }
    void SetType(SCA_ULONG v) { m_type = v; }
    SCA_ULONG GetStatus() const { return m_volStatus; }
    void SetStatus(SCA_ULONG v) { m_volStatus = v; }
    int GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(int v) { m_readOnly = v; }
    const char* GetLabel() const { return m_label; }
    void SetLabel(const char* text);
    const char* GetPath() const { return m_path; }
    void SetPath(const char* text);
    const char* GetFileSystem() const { return m_fileSystem; }
    void SetFileSystem(const char* text);
    const char* GetDescription() const { return m_description; }
    void SetDescription(const char* text);
    const char* GetRemoteName() const { return m_remoteName; }
    void SetRemoteName(const char* text);
    SCA_ULONG GetSerialNumber() const { return m_serialNumber; }
    void SetSerialNumber(SCA_ULONG v) { m_serialNumber = v; }
    SCA_ULONG GetMaxNameLength() const { return m_maxNameLength; }
    void SetMaxNameLength(SCA_ULONG v) { m_maxNameLength = v; }
    SCA_UINT64 GetTotalDiskSpace() const { return m_totalDiskSpace; }
    void SetTotalDiskSpace(SCA_UINT64 v) { m_totalDiskSpace = v; }
    SCA_UINT64 GetFreeDiskSpace() const { return m_freeDiskSpace; }
    void SetFreeDiskSpace(SCA_UINT64 v) { m_freeDiskSpace = v; }

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_DiskVolume* other);

    // A field left out here has no name for storage. Changing a string changes the name under
    // which existing data is found.
    template <class B>
    void Bind(B& b)
    {
        b.U32("Type", m_type);
        b.U32("Status", m_volStatus);
        b.Int("ReadOnly", m_readOnly);
        b.Text("Label", m_label);
        b.Text("Path", m_path);
        b.Text("FileSystem", m_fileSystem);
        b.Text("Description", m_description);
        b.Text("RemoteName", m_remoteName);
        b.U32("SerialNumber", m_serialNumber);
        b.U32("MaxNameLength", m_maxNameLength);
        b.U64("TotalDiskSpace", m_totalDiskSpace);
        b.U64("FreeDiskSpace", m_freeDiskSpace);
    }

private:
    SCA_ULONG m_type = 0;
    SCA_ULONG m_volStatus = 0;
    int m_readOnly = 0;
    char m_label[SCA_NAME_SIZE] = {};
    char m_path[SCA_NAME_SIZE] = {};
    char m_fileSystem[SCA_NAME_SIZE] = {};
    char m_description[SCA_NAME_SIZE] = {};
    char m_remoteName[SCA_NAME_SIZE] = {};
    // 0 means no identity: such a volume is not matched with another one when sizes are summed.
    SCA_ULONG m_serialNumber = 0;
    // Stands until statvfs supplies the real limit, so a volume whose statvfs call failed keeps
    // 255.
    SCA_ULONG m_maxNameLength = 255;
    SCA_UINT64 m_totalDiskSpace = 0;
    SCA_UINT64 m_freeDiskSpace = 0;
};
