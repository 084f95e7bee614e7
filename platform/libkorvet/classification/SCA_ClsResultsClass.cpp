/*
 * Keeps a result class's own copy of its name and takes removed files out of its totals, then
 * returns their records to the pool.
 */
#include "SCA_ClsResultsClass.h"

#include "SCA_FilePoolEx.h"
#include "SCA_Report.h"
#include "tagSPP_FILE_EX.h"

#include <cstdlib>
#include <cstring>

SCA_ClsResultsClass::~SCA_ClsResultsClass()
{
    std::free(m_className);
}

int SCA_ClsResultsClass::SetClassName(const char* text)
{
    // The old name goes first, so text must not point into it; an empty text leaves the name null.
    std::free(m_className);
    m_className = nullptr;
    if (!text || !*text)
        return 1;
    std::size_t size = std::strlen(text) + 1;
    m_className = static_cast<char*>(std::malloc(size));
    if (!m_className) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ClsResultsClass::SetClassName: Cannot alloc " SCA_FMT_UL " bytes of memory",
                   static_cast<SCA_ULONG>(size));
        return 0;
    }
    std::memcpy(m_className, text, size);
    return 1;
}

int SCA_ClsResultsClass::RemoveFile(int filtered, SCA_UINT64 size)
{
    // Keeps the count from dropping below zero.
    if (m_fileCount == 0)
        return 0;
    --m_fileCount;
    m_totalSize -= size;
    // Filtered files are counted in both pairs of totals, so both must shrink.
    if (filtered && m_filterFiles != 0) {
        --m_filterFiles;
        m_filterSpace -= size;
    }
    return 1;
}

int SCA_ClsResultsClass::RemoveFile(int filtered, tagSPP_FILE_EX* file)
{
    if (!file || !RemoveFile(filtered, file->Size))
        return 0;
    // Released last, because the totals need file->Size.
    if (m_filePool)
        m_filePool->ReleaseFile(file, this);
    return 1;
}
