// A disk-space-analysis report: its header, the directory tree, owners,
// inputs and the results of its actions.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_List.h"
#include "SCA_SizeReportInfo.h"
#include "SCA_SizeTree.h"
#include "SCA_UserList.h"

class SCA_SizeActionResult;

// Adds to the description header the data of one analysis. The root tree, user list, results and
// inputs are members, so pointers from their getters are valid only while the report lives.
class SCA_SizeReport : public SCA_SizeReportInfo {
public:
    // Report type code of disk space analyses.
    static constexpr SCA_ULONG TYPE = 202;

    SCA_SizeReport() : m_results("Results") {}

    SCA_ULONG GetType() const { return TYPE; }
    // Either flag is enough: a report just saved and one that was loaded both count as persistent,
    // and a new one with both flags at 0 does not.
    int IsPersistent() const { return (m_saved || m_loaded) ? 1 : 0; }

    SCA_RECORD_VALUE(SCA_SizeTree*, ExportTree, m_exportTree)
    SCA_SizeTree* GetSizeTree() { return &m_sizeTree; }
    SCA_UserList* GetUserList() { return &m_userList; }
    SCA_ConfigObj* GetResults() { return &m_results; }
    SCA_List<SCA_ULONG>* GetInputs() { return &m_inputs; }
    int IsSaved() const { return m_saved; }
    void SetSaved(int flag) { m_saved = flag; }
    int IsLoaded() const { return m_loaded; }
    void SetLoaded(int flag) { m_loaded = flag; }
    SCA_RECORD_VALUE(int, ShowUsers, m_showUsers)
    SCA_RECORD_TEXT(Comment, m_comment)
    SCA_RECORD_VALUE(SCA_ULONG, ExportLevels, m_exportLevels)
    SCA_RECORD_VALUE(SCA_ULONG, ExportPerLevel, m_exportPerLevel)
    SCA_RECORD_VALUE(SCA_ULONG, SortingMode, m_sortingMode)
    SCA_List<SCA_SizeActionResult*>* GetActionsResultList() { return &m_actionResults; }

    // Forwarders to the given tree, and GetDirectory to the root tree.
    int BuildFullName(SCA_SizeTree* tree, char* buffer, SCA_ULONG size, SCA_ULONG* length)
    {
        // A null tree gives 0 without touching the buffer or the length, unlike a text that does
        // not fit, which empties the buffer.
        return tree ? tree->BuildFullName(buffer, size, length) : 0;
    }
    int BuildFullId(SCA_SizeTree* tree, char* buffer, SCA_ULONG size, SCA_ULONG* length)
    {
        return tree ? tree->BuildFullId(buffer, size, length) : 0;
    }
    int GetDirectoryById(SCA_SizeTree* tree, SCA_ULONG id, SCA_SizeTree** out)
    {
        return tree ? tree->GetDirectoryById(id, out) : 0;
    }
    // Deleting an entry also frees its whole subtree, so pointers into it, an export tree among
    // them, must be dropped first.
    int DeleteTreeItem(SCA_SizeTree* tree, const char* name) { return tree ? tree->DeleteItem(name) : 0; }
    // The path starts below the root and leaves out the root's own name. With a root named "vol",
    // BuildFullName gives "vol/a" for a subdirectory that is found here as "a".
    int GetDirectory(const char* path, SCA_SizeTree** out) { return m_sizeTree.GetDirectory(path, out); }

private:
    SCA_SizeTree* m_exportTree = nullptr; // not owned
    SCA_SizeTree m_sizeTree;
    SCA_UserList m_userList;
    SCA_ConfigObj m_results;
    SCA_List<SCA_ULONG> m_inputs;
    int m_saved = 0;
    int m_loaded = 0;
    int m_showUsers = 0;
    char m_comment[SCA_PATH_SIZE] = {};
    SCA_ULONG m_exportLevels = 0;
    SCA_ULONG m_exportPerLevel = 0;
    SCA_ULONG m_sortingMode = 0;
    SCA_List<SCA_SizeActionResult*> m_actionResults;
};
