// One group of identical files learnt by the self-test: the SHA-256 text of
// their content, their size and their normalised full paths in the order
// the walk met them, each with the file's device and inode (so that a search
// result holding another hard-link name of the file still matches it).
#pragma once

#include "SCA_List.h"

#include <memory>
#include <vector>

struct SCA_DupTestFileId {
    SCA_UINT64 device;
    SCA_UINT64 inode;
    SCA_ULONG links;
};

class SCA_DupTestSet : public SCA_Object {
public:
    SCA_DupTestSet(const char* sha256, SCA_UINT64 fileSize);
    ~SCA_DupTestSet() override;

    SCA_DupTestSet(const SCA_DupTestSet&) = delete;
    SCA_DupTestSet& operator=(const SCA_DupTestSet&) = delete;

    const char* GetSHA256() const { return m_sha256; }
    SCA_UINT64 GetDupSpace() const { return m_dupSpace; }
    SCA_UINT64 GetFileSize() const { return m_fileSize; }
    // Number of files - 1 (0 while the group has one file).
    SCA_ULONG GetDupCount() const { return m_dupCount; }
    SCA_ULONG GetMatchedCount() const { return m_matchedCount; }
    void SetMatchedCount(SCA_ULONG count) { m_matchedCount = count; }
    void AddMatched() { ++m_matchedCount; }
    SCA_List<SCA_ULONG>* GetPaths() { return &m_paths; }
    SCA_ULONG GetFileCount() const { return m_paths.Count(); }
    // The identity of the n-th path (in list order).
    // A file of one name has no identity kept ({0, 0, 1}): only another name
    // of a file needs one to be matched.
    const SCA_DupTestFileId& GetFileId(SCA_ULONG index) const;

    // Appends a path; from the second file on the duplicate count grows by
    // 1 and the duplicate space by the size. 1, or 0 when memory is short.
    int AddPath(const char* path, const SCA_DupTestFileId& id);

private:
    // A SHA-256 text is always 64 hex digits: the buffer holds exactly that,
    // since a large tree keeps one set per distinct content.
    char m_sha256[2 * 32 + 1];
    SCA_UINT64 m_dupSpace = 0;
    SCA_UINT64 m_fileSize;
    SCA_ULONG m_dupCount = 0;
    SCA_ULONG m_matchedCount = 0;
    SCA_List<SCA_ULONG> m_paths;
    // Made with the first file that has several names; most sets have none.
    std::unique_ptr<std::vector<SCA_DupTestFileId>> m_ids;
};
