// One file owner of an analysis view: what the owner holds in the first
// reports of the view's inputs (Total) and in the reports the current
// selection counts (Selected).
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_DupReportUser : public SCA_Object {
public:
    explicit SCA_DupReportUser(const char* name = "");

    SCA_RECORD_VALUE(SCA_ULONG, UserId, m_userId)
    SCA_RECORD_TEXT(UserName, m_userName)
    SCA_RECORD_TEXT(DisplayName, m_displayName)
    int IsSelected() const { return m_selected; }
    void SetSelected(int selected) { m_selected = selected; }
    SCA_RECORD_VALUE(SCA_ULONG, TotalFiles, m_totalFiles)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)
    SCA_RECORD_VALUE(SCA_ULONG, SelectedFiles, m_selectedFiles)
    SCA_RECORD_VALUE(SCA_UINT64, SelectedSpace, m_selectedSpace)

    // The counts stop at their largest value instead of wrapping.
    void AddTotal(SCA_ULONG files, SCA_UINT64 space);
    void AddSelected(SCA_ULONG files, SCA_UINT64 space);
    void ClearSelected()
    {
        m_selectedFiles = 0;
        m_selectedSpace = 0;
    }

    // "UserId", "UserName", "DisplayName", "Selected", "TotalFiles",
    // "TotalSpace", "SelectedFiles", "SelectedSpace". 1 or 0.
    int Serialize(SCA_ConfigObj* object) const;
    int Deserialize(SCA_ConfigObj* object);

private:
    SCA_ULONG m_userId = 0;
    char m_userName[SCA_NAME_SIZE] = {};
    char m_displayName[SCA_NAME_SIZE] = {};
    int m_selected = 1;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ULONG m_selectedFiles = 0;
    SCA_UINT64 m_selectedSpace = 0;
};

// a + b, held at the type's largest value instead of wrapping.
template <class T>
inline T SCA_AddSaturated(T a, T b)
{
    T sum = a + b;
    return sum < a ? static_cast<T>(~T{0}) : sum;
}
