#include "SCA_DupStatsInput.h"

#include "SCA_DupReportInfo.h"
#include "SCA_Text.h"

SCA_DupStatsInput::SCA_DupStatsInput(const char* signature, const char* description)
{
    SetInputSignature(signature);
    SetInputDescription(description);
    m_status = 1;
}

SCA_DupStatsInput::~SCA_DupStatsInput()
{
    ClearAll();
}

void SCA_DupStatsInput::SetInputSignature(const char* text)
{
    SCA_StrnCpy(m_signature, text ? text : "", sizeof(m_signature));
}

void SCA_DupStatsInput::SetInputDescription(const char* text)
{
    SCA_StrnCpy(m_description, text ? text : "", sizeof(m_description));
}

int SCA_DupStatsInput::AddReport(SCA_DupReportInfo* info)
{
    if (!info)
        return 0;
    return m_reports.AddItemToTail(info, info->GetReportId());
}

int SCA_DupStatsInput::UpdateStats()
{
    m_totalFiles = 0;
    m_totalSpace = 0;
    m_dupFiles = 0;
    m_dupSpace = 0;
    m_last = nullptr;
    SCA_UINT64 newest = 0;
    for (auto& item : m_reports) {
        if (item.element->GetAbsTime() > newest) {
            newest = item.element->GetAbsTime();
            m_last = item.element;
        }
    }
    if (!m_last && m_reports.GetTail())
        m_last = m_reports.GetTail()->element;
    if (m_last) {
        m_totalFiles = m_last->GetTotalFiles();
        m_totalSpace = m_last->GetTotalSpace();
        m_dupFiles = m_last->GetDupFiles();
        m_dupSpace = m_last->GetDiskSpace();
    }
    return 1;
}

int SCA_DupStatsInput::ClearAll()
{
    m_reports.Clear();
    m_last = nullptr;
    return 1;
}
