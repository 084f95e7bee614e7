// Results of one classification module: totals, filter totals and the
// result groups and classes by name and id (not owned).
#pragma once

#include "SCA_ClsResultsClass.h"
#include "SCA_ClsResultsGroup.h"
#include "SCA_List.h"
#include "tagSPP_FILE_EX.h"

class SCA_ClsResultsModule : public SCA_Object {
public:
    SCA_ClsResultsModule() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, TotalFiles, m_totalFiles)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)
    SCA_RECORD_VALUE(SCA_ULONG, FilterFiles, m_filterFiles)
    SCA_RECORD_VALUE(SCA_UINT64, FilterSpace, m_filterSpace)
    void AddFilterFiles(SCA_ULONG count) { m_filterFiles += count; }
    void AddFilterSpace(SCA_UINT64 bytes) { m_filterSpace += bytes; }
    SCA_RECORD_VALUE(SCA_ULONG, MaxFileNameLength, m_maxFileNameLength)
    SCA_RECORD_TEXT(ModuleName, m_moduleName)
    SCA_List<SCA_ClsResultsGroup*>* GetGroupList() { return &m_groupList; }
    SCA_List<SCA_ClsResultsClass*>* GetClassList() { return &m_classList; }

    int GetClass(const char* name, SCA_ClsResultsClass** out) const { return m_classList.GetItem(name, out); }
    int GetClass(SCA_ULONG id, SCA_ClsResultsClass** out) const { return m_classList.GetItem(id, out); }
    int GetGroup(const char* name, SCA_ClsResultsGroup** out) const { return m_groupList.GetItem(name, out); }
    int GetGroup(SCA_ULONG id, SCA_ClsResultsGroup** out) const { return m_groupList.GetItem(id, out); }

    // Takes one file of that size out of the totals (and out of the filter
    // totals when filtered and the filter holds files). 0 when the module
    // holds no file.
    int RemoveFile(int filtered, SCA_UINT64 size)
    {
        if (m_totalFiles == 0)
            return 0;
        --m_totalFiles;
        m_totalSpace -= size;
        if (filtered && m_filterFiles != 0) {
            --m_filterFiles;
            m_filterSpace -= size;
        }
        return 1;
    }
    // The same for one file record; 0 for a null record.
    int RemoveFile(int filtered, tagSPP_FILE_EX* file) { return file ? RemoveFile(filtered, file->Size) : 0; }

private:
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ULONG m_filterFiles = 0;
    SCA_UINT64 m_filterSpace = 0;
    SCA_ULONG m_maxFileNameLength = 0;
    char m_moduleName[SCA_NAME_SIZE] = {};
    SCA_List<SCA_ClsResultsGroup*> m_groupList;
    SCA_List<SCA_ClsResultsClass*> m_classList;
};
