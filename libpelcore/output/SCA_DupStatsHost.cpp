/*
 * Keeps one host's reports grouped by input and sums the inputs' figures. AddReport finds or
 * creates the input for an entry's signature and passes the entry on; UpdateStats later has each
 * input work out its figures before adding them. The inputs are owned here and deleted by
 * ClearAll, while the report entries are only pointed to.
 */
#include "SCA_DupStatsHost.h"

#include "SCA_DupReportInfo.h"
#include "SCA_Report.h"
#include "SCA_Text.h"

#include <memory>
#include <new>

SCA_DupStatsHost::SCA_DupStatsHost(const char* hostName)
{
    SetHostName(hostName);
    m_status = 1;
}

SCA_DupStatsHost::~SCA_DupStatsHost()
{
    ClearAll();
}

void SCA_DupStatsHost::SetHostName(const char* text)
{
    SCA_StrnCpy(m_hostName, text ? text : "", sizeof(m_hostName));
}

SCA_ULONG SCA_DupStatsHost::GetTotalFiles() const
{
    return SCA_ClampCount(m_totalFiles);
}

SCA_ULONG SCA_DupStatsHost::GetDupFiles() const
{
    return SCA_ClampCount(m_dupFiles);
}

int SCA_DupStatsHost::AddReport(SCA_DupReportInfo* info)
{
    if (!info)
        return 0;
    SCA_DupStatsInput* input = nullptr;
    // Only the first entry of a signature supplies the description; later ones join the existing
    // input.
    if (!m_inputs.GetItem(info->GetInputSignature(), &input) || !input) {
        std::unique_ptr<SCA_DupStatsInput> created(
            new (std::nothrow) SCA_DupStatsInput(info->GetInputSignature(), info->GetInputDescription()));
        if (!created) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupStatsHost::AddReport: cannot create input object");
            return 0;
        }
        if (!m_inputs.AddItemToTail(created.get(), info->GetInputSignature())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupStats::AddReport: cannot add input object");
            return 0;
        }
        // From here the list's pointer is the owning one, released in ClearAll.
        input = created.release();
    }
    if (!input->AddReport(info))
        return 0;
    if (m_reportCount != 0xFFFFFFFFu)
        ++m_reportCount;
    return 1;
}

int SCA_DupStatsHost::UpdateStats()
{
    m_totalFiles = 0;
    m_totalSpace = 0;
    m_dupFiles = 0;
    m_dupSpace = 0;
    for (auto& item : m_inputs) {
        SCA_DupStatsInput* input = item.element;
        // Must run before the getters below, which hand out the figures it works out.
        input->UpdateStats();
        m_totalFiles += input->GetTotalFiles();
        m_totalSpace += input->GetTotalSpace();
        m_dupFiles += input->GetDupFiles();
        m_dupSpace += input->GetDupSpace();
    }
    return 1;
}

int SCA_DupStatsHost::ClearAll()
{
    for (auto& item : m_inputs)
        delete item.element;
    m_inputs.Clear();
    return 1;
}

// Picks the newest among the inputs' own last reports. The >= lets a report with time 0 qualify
// and gives ties to the later input: times 50, 70, 70 yield the third. Without a report it returns
// 0 and sets out, which may be null, to null.
int SCA_DupStatsHost::GetLastReport(SCA_DupReportInfo** out)
{
    SCA_DupReportInfo* best = nullptr;
    SCA_UINT64 bestTime = 0;
    for (auto& item : m_inputs) {
        SCA_DupReportInfo* last = item.element->GetLastReport();
        if (last && last->GetAbsTime() >= bestTime) {
            bestTime = last->GetAbsTime();
            best = last;
        }
    }
    if (out)
        *out = best;
    return best ? 1 : 0;
}
