// Description header of a disk-space-analysis report.
#pragma once

#include "SPP_AnalysisReportInfo.h"

class SCA_SizeReportInfo : public SPP_AnalysisReportInfo {
public:
    SCA_ULONG GetFilesPerDir() const { return m_filesPer; }
    void SetFilesPerDir(SCA_ULONG count) { m_filesPer = count; }

protected:
    // Bind stores m_filesPer under this key, so changing it would leave values already stored
    // under it unread.
    const char* FilesPerKey() const override { return "FilesPerDir"; }
};
