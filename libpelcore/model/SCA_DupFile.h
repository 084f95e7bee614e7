// One file of a duplicate set: its name inside its directory, the ids of its
// directory and owner in the report's tables, its times, size, attributes and
// selection flag.
//
// A report of a large search holds millions of these, so the record is kept
// small: the set's list item lives inside the record (see SCA_DupFileList)
// and the flags are bytes.
#pragma once

#include "SCA_Object.h"

#include <atomic>

class SCA_DupFile;
class SCA_DupFileList;

// The list item of a file in its set's file list. It is part of the file
// record: element points back to the record and id is the file id.
struct SCA_DupFileItem {
    SCA_DupFileItem* next = nullptr;
    SCA_DupFile* element = nullptr;
    SCA_ULONG id = SCA_NONE;

private:
    friend class SCA_DupFile;
    // Kept here to fill the item's padding rather than grow the record.
    unsigned char m_selected = 0;
    // The filtered feed writes the mark while charts and filtered saves read
    // it on other threads: one relaxed atomic byte, so each read sees a whole
    // mark as it stands.
    std::atomic<unsigned char> m_filtered{0};
    unsigned char m_nameInPool = 0;
};

class SCA_DupFile : public SCA_Object {
public:
    SCA_DupFile();
    ~SCA_DupFile() override;

    SCA_DupFile(const SCA_DupFile&) = delete;
    SCA_DupFile& operator=(const SCA_DupFile&) = delete;

    // Frees the old name, then keeps a heap copy of the text; a null or empty
    // text leaves no name. 1, or 0 when the copy could not be made.
    int SetName(const char* name);
    // The name, or null when the file has none.
    const char* GetName() const { return m_name; }

    void SetSelected(int selected) { m_item.m_selected = selected ? 1 : 0; }
    int GetSelected() const { return m_item.m_selected; }
    // Mark of the report filters; never stored.
    void SetFiltered(int filtered) { m_item.m_filtered.store(filtered ? 1 : 0, std::memory_order_relaxed); }
    int IsFiltered() const { return m_item.m_filtered.load(std::memory_order_relaxed); }

    void SetCreationDate(SCA_UINT64 time) { m_creationTime = time; }
    SCA_UINT64 GetCreationDate() const { return m_creationTime; }
    void SetModificationDate(SCA_UINT64 time) { m_modificationTime = time; }
    SCA_UINT64 GetModificationDate() const { return m_modificationTime; }
    void SetAccessDate(SCA_UINT64 time) { m_accessTime = time; }
    SCA_UINT64 GetAccessDate() const { return m_accessTime; }
    void SetFileSize(SCA_UINT64 size) { m_fileSize = size; }
    SCA_UINT64 GetFileSize() const { return m_fileSize; }
    // The file id is the id of the file's item in its set's list.
    void SetFileId(SCA_ULONG id) { m_item.id = id; }
    SCA_ULONG GetFileId() const { return m_item.id; }
    void SetPathId(SCA_ULONG id) { m_pathId = id; }
    SCA_ULONG GetPathId() const { return m_pathId; }
    void SetUserId(SCA_ULONG id) { m_userId = id; }
    SCA_ULONG GetUserId() const { return m_userId; }
    void SetAttributes(SCA_ULONG attributes) { m_attributes = attributes; }
    SCA_ULONG GetAttributes() const { return m_attributes; }

    // The record's own list item.
    SCA_DupFileItem* GetListItem() { return &m_item; }

    // Takes a name that lives in a memory pool of the file's report, which
    // outlives the record; the record does not free it. For the readers of
    // stored reports and the end of a search, which fill many names at once.
    void SetPooledName(const char* name);

private:
    void FreeName();

    SCA_ULONG m_pathId = SCA_NONE;
    SCA_ULONG m_userId = 0;
    SCA_ULONG m_attributes = 0;
    char* m_name = nullptr;
    SCA_UINT64 m_creationTime = 0;
    SCA_UINT64 m_modificationTime = 0;
    SCA_UINT64 m_accessTime = 0;
    SCA_UINT64 m_fileSize = 0;
    SCA_DupFileItem m_item;
};
