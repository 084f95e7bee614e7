// One entry of a directory listing (SCA_Dir).
#pragma once

#include "SCA_Object.h"

#include <string>

// Entry types; symbolic links are never followed, so a link is of type link
// whatever it points at.
constexpr SCA_ULONG SCA_DIRENTRY_FILE = 0;
constexpr SCA_ULONG SCA_DIRENTRY_DIRECTORY = 1;
constexpr SCA_ULONG SCA_DIRENTRY_LINK = 2;
constexpr SCA_ULONG SCA_DIRENTRY_OTHER = 3; // FIFO, socket, device

class SCA_DirEntry : public SCA_Object {
public:
    SCA_DirEntry(std::string name, std::string fullPath, SCA_ULONG type, SCA_UINT64 size, SCA_UINT64 modificationTime,
                 SCA_ULONG attributes)
        : m_name(std::move(name)), m_fullPath(std::move(fullPath)), m_type(type), m_size(size),
          m_modificationTime(modificationTime), m_attributes(attributes)
    {
        m_status = 1;
    }

    const char* GetName() const { return m_name.c_str(); }
    const char* GetFullPath() const { return m_fullPath.c_str(); }
    SCA_ULONG GetType() const { return m_type; }
    int IsDirectory() const { return m_type == SCA_DIRENTRY_DIRECTORY ? 1 : 0; }
    // Size in bytes (of the link itself for a link).
    SCA_UINT64 GetSize() const { return m_size; }
    // Absolute time (100 ns units since 1601-01-01 UTC).
    SCA_UINT64 GetModificationTime() const { return m_modificationTime; }
    // Attribute bits as SCA_MakeFileAttributes gives them.
    SCA_ULONG GetAttributes() const { return m_attributes; }

private:
    std::string m_name;
    std::string m_fullPath;
    SCA_ULONG m_type;
    SCA_UINT64 m_size;
    SCA_UINT64 m_modificationTime;
    SCA_ULONG m_attributes;
};
