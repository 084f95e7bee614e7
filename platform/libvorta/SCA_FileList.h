// A directory listing as a list of file records, with how it was read and
// how it is sorted. Used to prune old files of a kind (reports, logs): list
// them with a pattern, sort the newest first, drop the ones to keep from the
// head and delete the rest.
//
// Only regular files are listed; symbolic links are never followed, listed
// or deleted.
#pragma once

#include "SCA_List.h"
#include "SCA_RecordText.h"

#include <string>

// One listed file.
class SCA_FileInfo : public SCA_Object {
public:
    SCA_FileInfo(std::string name, std::string fullPath, SCA_UINT64 size, SCA_UINT64 modificationTime)
        : m_name(std::move(name)), m_fullPath(std::move(fullPath)), m_size(size), m_modificationTime(modificationTime)
    {
        m_status = 1;
    }

    const char* GetName() const { return m_name.c_str(); }
    const char* GetFullPath() const { return m_fullPath.c_str(); }
    SCA_UINT64 GetSize() const { return m_size; }
    // Absolute time (100 ns units since 1601-01-01 UTC).
    SCA_UINT64 GetModificationTime() const { return m_modificationTime; }

private:
    std::string m_name;
    std::string m_fullPath;
    SCA_UINT64 m_size;
    SCA_UINT64 m_modificationTime;
};

// Sort fields of Sort.
constexpr SCA_ULONG SCA_FILELIST_SORT_NAME = 1;
constexpr SCA_ULONG SCA_FILELIST_SORT_SIZE = 2;
constexpr SCA_ULONG SCA_FILELIST_SORT_TIME = 3;
// Sort orders: 0 ascending, 1 descending (with the time field: newest first).
constexpr SCA_ULONG SCA_FILELIST_ASCENDING = 0;
constexpr SCA_ULONG SCA_FILELIST_DESCENDING = 1;

class SCA_FileList : public SCA_List<SCA_FileInfo*> {
public:
    SCA_FileList() = default;
    ~SCA_FileList() override;

    // Lists the regular files of the directory whose names match the shell
    // pattern (null or empty: every file), replacing an earlier listing.
    // 1, or 0 with an errno value in *error.
    int Update(const char* directory, const char* pattern, SCA_ULONG* error = nullptr);

    // Sorts by a field (name, size or modification time) in an order; ties
    // go by name. 0 for an unknown field.
    int Sort(SCA_ULONG field, SCA_ULONG order);

    // Drops the first count records from the list (the files stay).
    int RemoveFilesFromHead(SCA_ULONG count);

    // Deletes every listed file that is still a regular file, then empties
    // the list. 1 when every one was deleted; *deleted receives how many were.
    int DeleteFiles(SCA_ULONG* deleted = nullptr);

    // Drops every record.
    void ClearAll();

    SCA_RECORD_VALUE(SCA_ULONG, ParseFlags, m_parseFlags)
    SCA_ULONG GetSortField() const { return m_sortField; }
    SCA_ULONG GetSortMode() const { return m_sortMode; }

protected:
    SCA_ULONG m_parseFlags = 0;
    SCA_ULONG m_sortField = 0;
    SCA_ULONG m_sortMode = 0;

private:
    SCA_FileList(const SCA_FileList&) = delete;
    SCA_FileList& operator=(const SCA_FileList&) = delete;
};
