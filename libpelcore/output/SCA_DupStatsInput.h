// One scanned input (the set of inputs a command searched, known by its
// signature) of one host in the statistics of a multi-report summary: the
// index entries of its reports and the figures of the newest complete one.
// A stopped or failed search, or one that completed with errors, covers
// part of the input only: its report is listed but never stands for the
// input, as in the history and the analyses.
//
// The entries stay the caller's. Figures are valid after UpdateStats.
#pragma once

#include "SCA_List.h"
#include "SCA_Object.h"

class SCA_DupReportInfo;

class SCA_DupStatsInput : public SCA_Object {
public:
    SCA_DupStatsInput(const char* signature, const char* description);
    ~SCA_DupStatsInput() override;
    SCA_DupStatsInput(const SCA_DupStatsInput&) = delete;
    SCA_DupStatsInput& operator=(const SCA_DupStatsInput&) = delete;

    // Appends the entry (item id = its ReportId); 1 or 0.
    int AddReport(SCA_DupReportInfo* info);
    // Picks the newest complete report (the first of the largest AbsTime;
    // the last added when every AbsTime is 0) and copies its figures; none
    // and zero figures when no report is complete. 1.
    int UpdateStats();
    // Empties the report list; the entries are not deleted. 1.
    int ClearAll();

    const char* GetInputSignature() const { return m_signature; }
    void SetInputSignature(const char* text);
    const char* GetInputDescription() const { return m_description; }
    void SetInputDescription(const char* text);
    SCA_List<SCA_DupReportInfo*>* GetReportList() { return &m_reports; }
    SCA_ULONG GetReportCount() const { return m_reports.Count(); }
    // The report the last UpdateStats took, or null.
    SCA_DupReportInfo* GetLastReport() const { return m_last; }

    SCA_ULONG GetTotalFiles() const { return m_totalFiles; }
    void SetTotalFiles(SCA_ULONG value) { m_totalFiles = value; }
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace; }
    void SetTotalSpace(SCA_UINT64 value) { m_totalSpace = value; }
    SCA_ULONG GetDupFiles() const { return m_dupFiles; }
    void SetDupFiles(SCA_ULONG value) { m_dupFiles = value; }
    SCA_UINT64 GetDupSpace() const { return m_dupSpace; }
    void SetDupSpace(SCA_UINT64 value) { m_dupSpace = value; }

private:
    char m_signature[SCA_NAME_SIZE] = {};
    char m_description[SCA_NAME_SIZE] = {};
    SCA_List<SCA_DupReportInfo*> m_reports;
    SCA_DupReportInfo* m_last = nullptr;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ULONG m_dupFiles = 0;
    SCA_UINT64 m_dupSpace = 0;
};
