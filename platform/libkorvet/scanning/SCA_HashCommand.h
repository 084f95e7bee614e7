// A command that computes the content signatures of the files of its inputs
// (a hash scan) and optionally keeps the result as a report.
//
// Stored form: the command base's keys, then "SignatureType", "PerfMode",
// "FileDelay", "BlockDelay", "ProcessThreads", "DirScanThreads",
// "DirScanMode", "SaveReport", "ReportType", "ReportFile", "ReportTitle" and
// the inputs (SPP_Command::SerializeInputs).
#pragma once

#include "SCA_FileSig.h"
#include "SPP_Command.h"

class SCA_HashCommand : public SPP_Command {
public:
    explicit SCA_HashCommand(SPP_ConfigUser* user = nullptr);

    int Serialize(SCA_ConfigObj* obj) override;
    int Deserialize(SCA_ConfigObj* obj) override;
    void SetPerfMode(SCA_ULONG mode) override { m_perfMode = mode; }
    SCA_ULONG GetPerfMode() override { return m_perfMode; }
    SCA_ULONG GetFileDelay() override { return m_fileDelay; }
    SCA_ULONG GetBlockDelay() override { return m_blockDelay; }

    SCA_ULONG GetSignatureType() const { return m_signatureType; }
    void SetSignatureType(SCA_ULONG v) { m_signatureType = v; }
    void SetFileDelay(SCA_ULONG v) { m_fileDelay = v; }
    void SetBlockDelay(SCA_ULONG v) { m_blockDelay = v; }
    SCA_ULONG GetProcessThreads() const { return m_processThreads; }
    void SetProcessThreads(SCA_ULONG v) { m_processThreads = v; }
    SCA_ULONG GetDirScanThreads() const { return m_dirScanThreads; }
    void SetDirScanThreads(SCA_ULONG v) { m_dirScanThreads = v; }
    SCA_ULONG GetDirScanMode() const { return m_dirScanMode; }
    void SetDirScanMode(SCA_ULONG v) { m_dirScanMode = v; }
    int GetSaveReport() const { return m_saveReport; }
    void SetSaveReport(int v) { m_saveReport = v; }
    SCA_ULONG GetReportType() const { return m_reportType; }
    void SetReportType(SCA_ULONG v) { m_reportType = v; }
    const char* GetReportFile() const { return m_reportFile; }
    void SetReportFile(const char* text);
    const char* GetReportTitle() const { return m_reportTitle; }
    void SetReportTitle(const char* text);

    // Inputs: item name = path, element = input type (0 directory, 1 file).
    SCA_List<SCA_ULONG>* GetInputs() { return &m_inputs; }
    // Appends a directory input; 1 (0 for a null path or short memory).
    int AddInputDir(const char* path);
    // Counts the directory inputs (type 0) into *dirs and all others into
    // *others (either may be null); 1.
    int GetInputCounts(SCA_ULONG* dirs, SCA_ULONG* others) const;

    template <class B>
    void Bind(B& b)
    {
        b.U32("SignatureType", m_signatureType);
        b.U32("PerfMode", m_perfMode);
        b.U32("FileDelay", m_fileDelay);
        b.U32("BlockDelay", m_blockDelay);
        b.U32("ProcessThreads", m_processThreads);
        b.U32("DirScanThreads", m_dirScanThreads);
        b.U32("DirScanMode", m_dirScanMode);
        b.Int("SaveReport", m_saveReport);
        b.U32("ReportType", m_reportType);
        b.Text("ReportFile", m_reportFile);
        b.Text("ReportTitle", m_reportTitle);
    }

private:
    SCA_ULONG m_signatureType = SCA_SIGNATURE_SHA256;
    SCA_ULONG m_perfMode = 0;
    SCA_ULONG m_fileDelay = 0;
    SCA_ULONG m_blockDelay = 0;
    SCA_ULONG m_processThreads = 1;
    SCA_ULONG m_dirScanThreads = 1;
    SCA_ULONG m_dirScanMode = 0;
    int m_saveReport = 0;
    SCA_ULONG m_reportType = 0;
    char m_reportFile[SCA_PATH_SIZE] = {};
    char m_reportTitle[SCA_PATH_SIZE] = {};
    SCA_List<SCA_ULONG> m_inputs;
};
