// Listing of one directory: one list item per entry that matches a pattern,
// named with the entry's name, in byte order of the names.
//
// The mode chooses the entries: SCA_DIR_MODE_FILES (the default) lists
// regular files only; SCA_DIR_MODE_ALL lists every entry but "." and "..".
// Symbolic links are never followed. The list owns its entries.
#pragma once

#include "SCA_DirEntry.h"
#include "SCA_List.h"

constexpr SCA_ULONG SCA_DIR_MODE_FILES = 0;
constexpr SCA_ULONG SCA_DIR_MODE_ALL = 1;

class SCA_Dir : public SCA_List<SCA_DirEntry*> {
public:
    SCA_Dir();
    ~SCA_Dir() override;

    // Lists the directory with a shell pattern ("*.xml"; null or empty means
    // "*", which also matches names that begin with '.'). Replaces an earlier
    // listing. No match is success with no items. 1, or 0 with an errno value
    // in *error.
    int Parse(const char* directory, const char* pattern, SCA_ULONG* error);

    // Deletes every entry.
    void ClearAll();

    const char* GetPath() const { return m_path; }
    const char* GetPattern() const { return m_pattern; }
    // Sum of the listed entries' sizes.
    SCA_INT64 GetSize() const { return m_size; }
    SCA_ULONG GetMode() const { return m_mode; }
    void SetMode(SCA_ULONG mode) { m_mode = mode; }

private:
    SCA_Dir(const SCA_Dir&) = delete;
    SCA_Dir& operator=(const SCA_Dir&) = delete;

    char m_path[SCA_PATH_SIZE] = {};
    char m_pattern[SCA_NAME_SIZE] = {};
    SCA_INT64 m_size = 0;
    SCA_ULONG m_mode = SCA_DIR_MODE_FILES;
};
