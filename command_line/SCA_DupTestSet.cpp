#include "SCA_DupTestSet.h"

#include "SCA_RecordText.h"

#include <new>

SCA_DupTestSet::SCA_DupTestSet(const char* sha256, SCA_UINT64 fileSize) : m_fileSize(fileSize)
{
    sca_set_record_text(m_sha256, sha256 ? sha256 : "");
    m_status = 1;
}

SCA_DupTestSet::~SCA_DupTestSet()
{
    m_paths.Clear();
}

int SCA_DupTestSet::AddPath(const char* path, const SCA_DupTestFileId& id)
{
    try {
        m_ids.push_back(id);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!m_paths.AddItemToTail(0u, path)) {
        m_ids.pop_back();
        return 0;
    }
    if (m_paths.Count() > 1) {
        ++m_dupCount;
        m_dupSpace += m_fileSize;
    }
    return 1;
}
