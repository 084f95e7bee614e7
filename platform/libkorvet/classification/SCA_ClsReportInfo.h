// Description header of a file-classification report.
#pragma once

#include "SPP_AnalysisReportInfo.h"

class SCA_ClsReportInfo : public SPP_AnalysisReportInfo {
public:
    SCA_ULONG GetFilesPerClass() const { return m_filesPer; }
    void SetFilesPerClass(SCA_ULONG count) { m_filesPer = count; }

protected:
    // Supplies the key name for the base's m_filesPer, the same value that GetFilesPerClass and
    // SetFilesPerClass expose.
    const char* FilesPerKey() const override { return "FilesPerClass"; }
};
