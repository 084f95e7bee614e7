/*
 * Gathers the index entries of one input and, in UpdateStats, chooses the entry whose figures
 * stand for it. AddReport only lists an entry, so the choice and the figures stay as they were
 * until UpdateStats scans the list again. The choice is a pointer to a listed entry, which
 * therefore has to outlive its use here.
 */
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
    SCA_DupReportInfo* lastAdded = nullptr;
    SCA_UINT64 newest = 0;
    for (auto& item : m_reports) {
        SCA_DupReportInfo* info = item.element;
        if (!info->IsComplete())
            continue;
        lastAdded = info;
        // The comparison is strict and starts from 0: complete entries with times 0, 50, 50 choose
        // the second.
        if (info->GetAbsTime() > newest) {
            newest = info->GetAbsTime();
            m_last = info;
        }
    }
    // Without a choice here, lastAdded is the fallback; if it is null too, the zeros set above
    // stand.
    if (!m_last)
        m_last = lastAdded;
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
