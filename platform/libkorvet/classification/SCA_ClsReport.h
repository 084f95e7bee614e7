// A file-classification report: its header, inputs, owners, the results of
// its module and the directories and memory its file records use.
#pragma once

#include "SCA_ClsReportInfo.h"
#include "SCA_ClsResultsModule.h"
#include "SCA_ConfigObj.h"
#include "SCA_List.h"
#include "SCA_MemPool2.h"
#include "SCA_UserList.h"
#include "SPP_PathHash.h"

class SCA_ClsReport : public SCA_ClsReportInfo {
public:
    // Report type code of file classifications.
    static constexpr SCA_ULONG TYPE = 203;

    // Names the root of the results object "Results"; everything else starts from the member
    // defaults.
    SCA_ClsReport() : m_results("Results") {}

    SCA_ULONG GetType() const { return TYPE; }
    // Either flag is enough: a report just saved and one loaded from storage both give 1.
    int IsPersistent() const { return (m_saved || m_loaded) ? 1 : 0; }

    // This and the other pointer getters return members of the report, so the pointers end with it
    // and must not be deleted by the caller.
    SCA_ConfigObj* GetResults() { return &m_results; }
    SCA_List<SCA_ULONG>* GetInputs() { return &m_inputs; }
    SCA_UserList* GetUserList() { return &m_userList; }
    int IsSaved() const { return m_saved; }
    void SetSaved(int flag) { m_saved = flag; }
    int IsLoaded() const { return m_loaded; }
    void SetLoaded(int flag) { m_loaded = flag; }
    SCA_RECORD_VALUE(int, ShowUsers, m_showUsers)
    SCA_RECORD_TEXT(Comment, m_comment)
    SCA_RECORD_TEXT(PluginName, m_pluginName)
    SCA_RECORD_VALUE(SCA_ULONG, SortingMode, m_sortingMode)
    SCA_RECORD_VALUE(SCA_ULONG, ExportLevels, m_exportLevels)
    SCA_RECORD_VALUE(SCA_ULONG, ExportFilesPerClass, m_exportFilesPerClass)
    SCA_RECORD_VALUE(SCA_ClsResultsGroup*, ExportGroup, m_exportGroup)
    SCA_ClsResultsModule* GetResultsModule() { return &m_resultsModule; }
    SPP_PathHash* GetPathHash() { return &m_pathHash; }
    // Hands the pool out as its base type, so callers do not depend on SCA_MemPool2.
    SCA_MemPool* GetMemPool() { return &m_memPool; }

private:
    SCA_ConfigObj m_results;
    SCA_List<SCA_ULONG> m_inputs;
    SCA_UserList m_userList;
    int m_saved = 0;
    int m_loaded = 0;
    int m_showUsers = 0;
    char m_comment[SCA_PATH_SIZE] = {};
    char m_pluginName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_sortingMode = 0;
    SCA_ULONG m_exportLevels = 0;
    SCA_ULONG m_exportFilesPerClass = 0;
    // Null until set; whoever sets it must keep the group alive while the report uses it.
    SCA_ClsResultsGroup* m_exportGroup = nullptr; // not owned
    SCA_ClsResultsModule m_resultsModule;
    SPP_PathHash m_pathHash;
    // Members are destroyed in reverse order, so the pool, declared last, goes first, before the
    // path hash and the results module.
    SCA_MemPool2 m_memPool;
};
