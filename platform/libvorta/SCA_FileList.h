// A directory listing as a list of file records, with how it was read and
// how it is sorted.
#pragma once

#include "SCA_List.h"
#include "SCA_RecordText.h"

class SCA_FileInfo;

class SCA_FileList : public SCA_List<SCA_FileInfo*> {
public:
    SCA_RECORD_VALUE(SCA_ULONG, ParseFlags, m_parseFlags)
    SCA_ULONG GetSortField() const { return m_sortField; }
    SCA_ULONG GetSortMode() const { return m_sortMode; }

protected:
    SCA_ULONG m_parseFlags = 0;
    SCA_ULONG m_sortField = 0;
    SCA_ULONG m_sortMode = 0;
};
