/*
 * Keeps one file owner's counts and carries them through a configuration object. The total and the
 * selected figures grow separately through the two Add methods, which hold at the largest value.
 */
#include "SCA_DupReportUser.h"

SCA_DupReportUser::SCA_DupReportUser(const char* name)
{
    SetUserName(name);
    SetDisplayName(name);
    m_status = 1;
}

void SCA_DupReportUser::AddTotal(SCA_ULONG files, SCA_UINT64 space)
{
    // With a 32-bit count, 0xFFFFFFFE plus 5 would wrap to 3; the sum being smaller than the first
    // operand shows this, and 0xFFFFFFFF is kept.
    m_totalFiles = SCA_AddSaturated(m_totalFiles, files);
    m_totalSpace = SCA_AddSaturated(m_totalSpace, space);
}

void SCA_DupReportUser::AddSelected(SCA_ULONG files, SCA_UINT64 space)
{
    m_selectedFiles = SCA_AddSaturated(m_selectedFiles, files);
    m_selectedSpace = SCA_AddSaturated(m_selectedSpace, space);
}

int SCA_DupReportUser::Serialize(SCA_ConfigObj* o) const
{
    return o->AddField("UserId", m_userId) && o->AddField("UserName", m_userName) &&
           o->AddField("DisplayName", m_displayName) && o->AddField("Selected", SCA_LONG{m_selected}) &&
           o->AddField("TotalFiles", m_totalFiles) && o->AddField("TotalSpace", m_totalSpace) &&
           o->AddField("SelectedFiles", m_selectedFiles) && o->AddField("SelectedSpace", m_selectedSpace);
}

int SCA_DupReportUser::Deserialize(SCA_ConfigObj* o)
{
    // The object stores this flag as SCA_LONG, so it passes through a local. Starting from the
    // current value keeps the flag when the key is missing.
    SCA_LONG selected = m_selected;
    o->GetField("UserId", &m_userId);
    o->GetField("UserName", m_userName, sizeof(m_userName));
    o->GetField("DisplayName", m_displayName, sizeof(m_displayName));
    o->GetField("Selected", &selected);
    m_selected = selected;
    o->GetField("TotalFiles", &m_totalFiles);
    o->GetField("TotalSpace", &m_totalSpace);
    o->GetField("SelectedFiles", &m_selectedFiles);
    o->GetField("SelectedSpace", &m_selectedSpace);
    return 1;
}
