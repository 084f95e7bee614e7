/*
 * Files each signature under a directory id from the path table, so the pool's records carry a
 * number instead of the directory text.
 */
#include "SCA_HashReport.h"

int SCA_HashReport::AddSignature(const char* dirName, const char* fileName, SCA_UINT64 fileSize,
                                 const unsigned char* signature, SCA_ULONG length)
{
    SCA_ULONG pathId = m_pathHash.GetPathId(dirName ? dirName : "");
    if (pathId == SCA_NONE || !m_signatureList.AddSignature(pathId, fileName, fileSize, signature, length, nullptr))
        return 0;
    m_signatureCount = m_signatureList.GetSigCount();
    return 1;
}

int SCA_HashReport::ClearAll()
{
    // The export flag and the signature type keep their values across a clear.
    m_signatureList.ClearAll();
    m_pathHash.ClearAll();
    m_results.Clear();
    m_reportTitle[0] = 0;
    m_totalSpace = 0;
    m_mbPerSec = 0;
    m_signatureCount = 0;
    return 1;
}
