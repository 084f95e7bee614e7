// Files found for one class of a classification: their count and size, the
// part of them that passes the results filter, and the pool holding them.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_FilePoolEx;
struct tagSPP_FILE_EX;

class SCA_ClsResultsClass : public SCA_Object {
public:
    SCA_ClsResultsClass() { m_status = 1; }
    ~SCA_ClsResultsClass() override;

    // The class name; empty when none.
    const char* GetClassNameA() const { return m_className ? m_className : ""; }
    // Replaces the name (a null or empty text leaves none); 0 when memory is
    // short (reported).
    int SetClassName(const char* text);
    SCA_RECORD_VALUE(SCA_ULONG, ClassId, m_classId)
    SCA_RECORD_VALUE(SCA_ULONG, FileCount, m_fileCount)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSize, m_totalSize)
    SCA_RECORD_VALUE(SCA_ULONG, FilterFiles, m_filterFiles)
    SCA_RECORD_VALUE(SCA_UINT64, FilterSpace, m_filterSpace)
    void AddFilterFiles(SCA_ULONG count) { m_filterFiles += count; }
    void AddFilterSpace(SCA_UINT64 bytes) { m_filterSpace += bytes; }
    SCA_RECORD_VALUE(SCA_FilePoolEx*, FilePool, m_filePool)

    // Adds the other class's files and size to this one.
    void MergeResults(const SCA_ClsResultsClass* other)
    {
        m_fileCount += other->m_fileCount;
        m_totalSize += other->m_totalSize;
    }
    // Takes one file of that size out of the counts (and out of the filter
    // counts when filtered and the filter holds files). 0 when the class
    // holds no file.
    int RemoveFile(int filtered, SCA_UINT64 size);
    // The same for one file record, which then goes back to the class's file
    // pool (when it has one). 0 for a null record or a class without files.
    int RemoveFile(int filtered, tagSPP_FILE_EX* file);

private:
    SCA_ClsResultsClass(const SCA_ClsResultsClass&) = delete;
    SCA_ClsResultsClass& operator=(const SCA_ClsResultsClass&) = delete;

    char* m_className = nullptr;
    SCA_ULONG m_classId = SCA_NONE;
    SCA_ULONG m_fileCount = 0;
    SCA_UINT64 m_totalSize = 0;
    SCA_ULONG m_filterFiles = 0;
    SCA_UINT64 m_filterSpace = 0;
    SCA_FilePoolEx* m_filePool = nullptr;
};
