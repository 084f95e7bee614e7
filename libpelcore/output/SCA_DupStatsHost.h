// One host in the statistics of a multi-report summary: its inputs, each
// with the figures of its newest complete report, and their sums.
//
// Sums are kept in 64 bits; a file count handed out in 32 bits is clamped
// to 0xFFFFFFFF rather than wrapped. Figures are valid after UpdateStats.
#pragma once

#include "SCA_DupStatsInput.h"

class SCA_DupStatsHost : public SCA_Object {
public:
    explicit SCA_DupStatsHost(const char* hostName);
    ~SCA_DupStatsHost() override;
    SCA_DupStatsHost(const SCA_DupStatsHost&) = delete;
    SCA_DupStatsHost& operator=(const SCA_DupStatsHost&) = delete;

    // Files the entry under its input signature (a new input at the tail
    // for a signature not met yet); 1 or 0.
    int AddReport(SCA_DupReportInfo* info);
    // Recomputes every input and the host's sums; 1.
    int UpdateStats();
    // Removes and destroys every input; 1.
    int ClearAll();
    // The newest of the inputs' taken reports (on equal times the later
    // input's); 0 with a null result when no input has one.
    int GetLastReport(SCA_DupReportInfo** out);

    const char* GetHostName() const { return m_hostName; }
    void SetHostName(const char* text);
    SCA_List<SCA_DupStatsInput*>* GetInputList() { return &m_inputs; }
    SCA_ULONG GetInputCount() const { return m_inputs.Count(); }

    SCA_ULONG GetReportCount() const { return m_reportCount; }
    void SetReportCount(SCA_ULONG value) { m_reportCount = value; }
    SCA_ULONG GetTotalFiles() const;
    void SetTotalFiles(SCA_ULONG value) { m_totalFiles = value; }
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace; }
    void SetTotalSpace(SCA_UINT64 value) { m_totalSpace = value; }
    SCA_ULONG GetDupFiles() const;
    void SetDupFiles(SCA_ULONG value) { m_dupFiles = value; }
    SCA_UINT64 GetDupSpace() const { return m_dupSpace; }
    void SetDupSpace(SCA_UINT64 value) { m_dupSpace = value; }
    // The whole sums of the file counts.
    SCA_UINT64 GetTotalFiles64() const { return m_totalFiles; }
    SCA_UINT64 GetDupFiles64() const { return m_dupFiles; }

private:
    char m_hostName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_reportCount = 0;
    SCA_UINT64 m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_UINT64 m_dupFiles = 0;
    SCA_UINT64 m_dupSpace = 0;
    SCA_List<SCA_DupStatsInput*> m_inputs;
};

// A 64-bit count in 32 bits, 0xFFFFFFFF when it does not fit.
inline SCA_ULONG SCA_ClampCount(SCA_UINT64 count)
{
    return count > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<SCA_ULONG>(count);
}
