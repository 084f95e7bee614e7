// The description header shared by the classification and space-analysis
// reports (SCA_ClsReportInfo, SCA_SizeReportInfo): identity, times, where and
// what was analysed, processed and excluded totals, and the run's status.
// The two differ only in the meaning of the "files per" member, which each
// names itself.
#pragma once

#include "SCA_ReportHeader.h"

class SCA_ConfigObj;

class SPP_AnalysisReportInfo : public SCA_ReportHeader<SCA_PlainValue> {
public:
    SPP_AnalysisReportInfo() : SCA_ReportHeader(SCA_NONE, 0) {}

    SCA_RECORD_TEXT(FileName, m_fileName)
    SCA_RECORD_VALUE(SCA_ULONG, ProcessedDirs, m_processedDirs)
    SCA_RECORD_VALUE(SCA_ULONG, ProcessedFiles, m_processedFiles)
    SCA_RECORD_VALUE(SCA_UINT64, ProcessedSpace, m_processedSpace)
    SCA_RECORD_VALUE(SCA_ULONG, ExcludedFiles, m_excludedFiles)
    SCA_RECORD_VALUE(SCA_UINT64, ExcludedSpace, m_excludedSpace)
    SCA_RECORD_VALUE(SCA_ULONG, ReportLevels, m_reportLevels)

    // Take files or bytes back out of both the total and the processed
    // counts. No floor: callers take out only what they put in.
    void DelTotalFiles(SCA_ULONG count)
    {
        m_totalFiles -= count;
        m_processedFiles -= count;
    }
    void DelTotalSpace(SCA_UINT64 bytes)
    {
        m_totalSpace -= bytes;
        m_processedSpace -= bytes;
    }
    void DelTotals(SCA_ULONG count, SCA_UINT64 bytes)
    {
        DelTotalFiles(count);
        DelTotalSpace(bytes);
    }

    // Every field, the header's with them, under its own name; the "files
    // per" member under the key the derived class gives.
    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);

    template <class B>
    void Bind(B& b)
    {
        BindVisit<B> field{b};
        VisitIdsAndTimes(field, *this);
        b.Text("FileName", m_fileName);
        VisitOrigin(field, *this);
        b.U32("ProcessedDirs", m_processedDirs);
        b.U32("ProcessedFiles", m_processedFiles);
        b.U64("ProcessedSpace", m_processedSpace);
        b.U32("ExcludedDirs", m_excludedDirs);
        b.U32("ExcludedFiles", m_excludedFiles);
        b.U64("ExcludedSpace", m_excludedSpace);
        b.U32("ReportLevels", m_reportLevels);
        b.U32(FilesPerKey(), m_filesPer);
        VisitOutcome(field, *this);
    }

protected:
    virtual const char* FilesPerKey() const = 0;

    SCA_ULONG m_filesPer = 0;

private:
    char m_fileName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_processedDirs = 0;
    SCA_ULONG m_processedFiles = 0;
    SCA_UINT64 m_processedSpace = 0;
    SCA_ULONG m_excludedFiles = 0;
    SCA_UINT64 m_excludedSpace = 0;
    SCA_ULONG m_reportLevels = 0;
};
