/*
 * Gathers the paths of files with the same content, with running duplicate totals, and keeps file
 * identities only once a file with several links arrives.
 */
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

const SCA_DupTestFileId& SCA_DupTestSet::GetFileId(SCA_ULONG index) const
{
    static const SCA_DupTestFileId kSingleName = {0, 0, 1};
    return m_ids && index < m_ids->size() ? (*m_ids)[index] : kSingleName;
}

int SCA_DupTestSet::AddPath(const char* path, const SCA_DupTestFileId& id)
{
    try {
        // Earlier paths get a filler, so that index n means the same file in both lists: with two
        // paths stored, the third identity lands at index 2.
        if (!m_ids && id.links > 1)
            m_ids = std::make_unique<std::vector<SCA_DupTestFileId>>(m_paths.Count(), SCA_DupTestFileId{0, 0, 1});
        if (m_ids)
            m_ids->push_back(id);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!m_paths.AddItemToTail(0u, path)) {
        if (m_ids)
            m_ids->pop_back();
        return 0;
    }
    if (m_paths.Count() > 1) {
        ++m_dupCount;
        m_dupSpace += m_fileSize;
    }
    return 1;
}
