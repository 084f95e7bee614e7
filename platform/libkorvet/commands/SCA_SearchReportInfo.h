// Description of one file-search result: identity, times, where and by whom
// it was made, what was searched and what was found.
#pragma once

#include "SCA_ReportHeader.h"

class SCA_ConfigObj;

class SCA_SearchReportInfo : public SCA_ReportHeader<SCA_PlainValue> {
public:
    SCA_SearchReportInfo() : SCA_ReportHeader(SCA_NONE, 0) {}

    // The absolute time; computed once (CalcAbsTime) while it is 0. It
    // stands in for the header's plain getter.
    SCA_UINT64 GetAbsTime();
    SCA_RECORD_TEXT(FileName, m_fileName)
    SCA_RECORD_VALUE(SCA_ULONG, ResultDirs, m_resultDirs)
    SCA_RECORD_VALUE(SCA_ULONG, ResultFiles, m_resultFiles)
    SCA_RECORD_VALUE(SCA_ULONG, ResultCount, m_resultCount)
    SCA_RECORD_VALUE(SCA_UINT64, ResultSpace, m_resultSpace)

    // Every field, the header's with them, under its own name.
    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);

    template <class B>
    void Bind(B& b)
    {
        BindVisit<B> field{b};
        VisitIdsAndTimes(field, *this);
        VisitOutcome(field, *this);
        b.Text("FileName", m_fileName);
        VisitOrigin(field, *this);
        b.U32("ResultDirs", m_resultDirs);
        b.U32("ResultFiles", m_resultFiles);
        b.U32("ResultCount", m_resultCount);
        b.U64("ResultSpace", m_resultSpace);
        b.U32("ExcludedDirs", m_excludedDirs);
    }

protected:
    // The report's start time when it has one, else the current time.
    SCA_UINT64 CalcAbsTime() const;

private:
    char m_fileName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_resultDirs = 0;
    SCA_ULONG m_resultFiles = 0;
    SCA_ULONG m_resultCount = 0;
    SCA_UINT64 m_resultSpace = 0;
};
