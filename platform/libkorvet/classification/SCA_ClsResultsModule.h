// Results of one classification module: totals, filter totals and the
// result groups and classes by name and id. The lists do not own what they
// hold; the result classes and groups that AddFile makes belong to the
// module, which deletes them in ClearAll and with itself. AddFile puts every
// result class in the class list and the top-level result groups in the
// group list (subgroups hang below their parents).
#pragma once

#include "SCA_ClsResultsClass.h"
#include "SCA_ClsResultsGroup.h"
#include "SCA_List.h"
#include "tagSPP_FILE_EX.h"

#include <memory>
#include <vector>

class SCA_ClsClass;
class SCA_ClsCommand;
class SCA_ClsModule;
class SCA_FileTask;
class SPP_ConfigUser;

class SCA_ClsResultsModule : public SCA_Object {
public:
    explicit SCA_ClsResultsModule(SPP_ConfigUser* user = nullptr) : m_user(user) { m_status = 1; }
    ~SCA_ClsResultsModule() override { ClearAll(); }

    // Counts the file (the task's size) in the result class of the class,
    // in every result group from the class's first group up to its top
    // group, and in the totals; result classes and groups are made on first
    // use under the ids of the module's classes and groups. The command and
    // the reserved arguments are not used. 1, or 0 when memory is short.
    int AddFile(SCA_ClsCommand* command, SCA_ClsModule* module, SCA_ClsClass* cls, void* reserved1, void* reserved2,
                void* reserved3, SCA_FileTask* task, void* reserved4);
    // Empties the lists, deletes the result classes and groups AddFile made
    // and sets the totals to 0. Always 1.
    int ClearAll();
    SPP_ConfigUser* GetUserConfig() const { return m_user; }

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
    SCA_ClsResultsModule(const SCA_ClsResultsModule&) = delete;
    SCA_ClsResultsModule& operator=(const SCA_ClsResultsModule&) = delete;

    SPP_ConfigUser* m_user;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ULONG m_filterFiles = 0;
    SCA_UINT64 m_filterSpace = 0;
    SCA_ULONG m_maxFileNameLength = 0;
    char m_moduleName[SCA_NAME_SIZE] = {};
    SCA_List<SCA_ClsResultsGroup*> m_groupList;
    SCA_List<SCA_ClsResultsClass*> m_classList;
    std::vector<std::unique_ptr<SCA_ClsResultsClass>> m_ownClasses;
    std::vector<std::unique_ptr<SCA_ClsResultsGroup>> m_ownGroups;
};
