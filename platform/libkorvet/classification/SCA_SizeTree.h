// One directory of a disk space analysis: its entries (files and
// subdirectories), its own and filtered totals, and its place in the tree.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_SizeTree;

// One entry of a directory: a name and, for a subdirectory, its tree.
struct tagSCA_SIZE_LIST_ITEM {
    char* name = nullptr;
    SCA_SizeTree* tree = nullptr; // null for a file
    tagSCA_SIZE_LIST_ITEM* next = nullptr;
};

struct tagSCA_SIZE_LIST {
    tagSCA_SIZE_LIST_ITEM* first = nullptr;
    SCA_ULONG count = 0;
};

class SCA_SizeTree : public SCA_Object {
public:
    SCA_SizeTree() { m_status = 1; }
    // Frees the entries: their names and subtrees.
    ~SCA_SizeTree() override;

    SCA_SizeTree(const SCA_SizeTree&) = delete;
    SCA_SizeTree& operator=(const SCA_SizeTree&) = delete;

    // Appends an entry (a copy of the name); a subtree given is owned and
    // gets this tree as its parent. The new entry, or null when memory is
    // short.
    tagSCA_SIZE_LIST_ITEM* AddItem(const char* name, SCA_SizeTree* subtree);
    // The first entry of exactly that name (case-sensitive). 1 or 0.
    int GetItem(const char* name, tagSCA_SIZE_LIST_ITEM** item);
    // Unlinks and frees the first entry of that name. 1, or 0 when none.
    int DeleteItem(const char* name);
    // Adds one to the action count of this tree and of every tree above it.
    void AddActionCount();
    // The entries of this tree and of all its subtrees.
    SCA_ULONG CalcTotalItems();
    // The names from the root down to this tree joined with '/', and the
    // tree ids the same way. 1, or 0 when the text does not fit (the buffer
    // is then empty).
    int BuildFullName(char* buffer, SCA_ULONG size, SCA_ULONG* length);
    int BuildFullId(char* buffer, SCA_ULONG size, SCA_ULONG* length);
    // The tree of that id in this tree or below it. 1 or 0.
    int GetDirectoryById(SCA_ULONG id, SCA_SizeTree** tree);
    // The tree under a '/'-separated path of entry names below this one.
    int GetDirectory(const char* path, SCA_SizeTree** tree);

    tagSCA_SIZE_LIST* GetItemList() { return &m_itemList; }
    SCA_RECORD_VALUE(SCA_ULONG, ActionCount, m_actionCount)
    SCA_RECORD_VALUE(SCA_ULONG, FileCount, m_fileCount)
    SCA_RECORD_VALUE(SCA_ULONG, TotalDirs, m_totalDirs)
    SCA_RECORD_VALUE(SCA_ULONG, TotalFiles, m_totalFiles)
    void AddTotalDirs() { ++m_totalDirs; }
    void AddTotalFiles() { ++m_totalFiles; }
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)
    void AddTotalSpace(SCA_UINT64 bytes) { m_totalSpace += bytes; }
    SCA_RECORD_VALUE(SCA_ULONG, FilterItems, m_filterItems)
    SCA_RECORD_VALUE(SCA_ULONG, FilterFiles, m_filterFiles)
    SCA_RECORD_VALUE(SCA_UINT64, FilterSpace, m_filterSpace)
    void AddFilterItems(SCA_ULONG count) { m_filterItems += count; }
    void AddFilterFiles(SCA_ULONG count) { m_filterFiles += count; }
    void AddFilterSpace(SCA_UINT64 bytes) { m_filterSpace += bytes; }
    // The name is kept without a copy; its owner keeps it alive.
    const char* GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    SCA_RECORD_VALUE(SCA_ULONG, TreeId, m_treeId)
    SCA_RECORD_VALUE(SCA_SizeTree*, ParentTree, m_parentTree)
    int IsRootTree() const { return m_parentTree ? 0 : 1; }
    SCA_RECORD_VALUE(SCA_ULONG, ScanUpdateId, m_scanUpdateId)

private:
    tagSCA_SIZE_LIST m_itemList;
    SCA_ULONG m_actionCount = 0;
    SCA_ULONG m_fileCount = 0;
    SCA_ULONG m_totalDirs = 0;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ULONG m_filterItems = 0;
    SCA_ULONG m_filterFiles = 0;
    SCA_UINT64 m_filterSpace = 0;
    const char* m_name = nullptr;
    SCA_ULONG m_treeId = SCA_NONE;
    SCA_SizeTree* m_parentTree = nullptr;
    SCA_ULONG m_scanUpdateId = 0;
};
