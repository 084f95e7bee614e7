// The result of a hash scan: the content signatures of a hash command's
// files, their directories and the totals.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_HashSigPool.h"
#include "SCA_RecordText.h"
#include "SPP_PathHash.h"

class SCA_HashReport : public SCA_Object {
public:
    // Report type code of hash reports.
    static constexpr SCA_ULONG TYPE = 207;

    SCA_HashReport() : m_results("Results") { m_status = 1; }

    // The signature of that index in the signature list; 0 when none.
    virtual int GetSignature(SCA_ULONG index, tagSCA_HASH_SIGNATURE** signature)
    {
        return m_signatureList.GetSignature(index, signature);
    }
    // Adds one file's signature under its directory; the signature count
    // follows. 1 or 0 (reported by the pool).
    int AddSignature(const char* dirName, const char* fileName, SCA_UINT64 fileSize, const unsigned char* signature,
                     SCA_ULONG length);
    // Empties the report: signatures, directories, results and totals.
    int ClearAll();

    SCA_ULONG GetType() const { return TYPE; }
    SCA_RECORD_TEXT(ReportTitle, m_reportTitle)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)
    SCA_RECORD_VALUE(double, MBPerSec, m_mbPerSec)
    SCA_RECORD_VALUE(int, ExportSelected, m_exportSelected)
    SCA_RECORD_VALUE(SCA_ULONG, SignatureType, m_signatureType)
    SCA_ConfigObj* GetResults() { return &m_results; }
    SPP_PathHash* GetPathHash() { return &m_pathHash; }
    SCA_HashSigPool* GetSignatureList() { return &m_signatureList; }
    SCA_RECORD_VALUE(SCA_ULONG, SignatureCount, m_signatureCount)

private:
    char m_reportTitle[SCA_NAME_SIZE] = {};
    SCA_UINT64 m_totalSpace = 0;
    double m_mbPerSec = 0;
    int m_exportSelected = 0;
    SCA_ULONG m_signatureType = 0;
    SCA_ConfigObj m_results;
    SPP_PathHash m_pathHash;
    SCA_HashSigPool m_signatureList;
    SCA_ULONG m_signatureCount = 0;
};
