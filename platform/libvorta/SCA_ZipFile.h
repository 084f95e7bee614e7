// A ZIP archive being written or read: its file name, compression level,
// item count and the event signalled when it is ready.
#pragma once

#include "SCA_RecordText.h"
#include "SCA_Sync.h"

class SCA_ZipFile : public SCA_Object {
public:
    SCA_ZipFile() { m_status = 1; }

    const char* GetZipFileName() const { return m_zipFileName; }
    SCA_RECORD_VALUE(SCA_ULONG, CompressionLevel, m_compressionLevel)
    SCA_ULONG GetTotalItemsInZipFile() const { return m_totalItemsInZipFile; }
    SCA_Event* GetReady() const { return m_ready; }

protected:
    char m_zipFileName[SCA_PATH_SIZE] = {};
    SCA_ULONG m_compressionLevel = 6;
    SCA_ULONG m_totalItemsInZipFile = 0;
    SCA_Event* m_ready = nullptr;
};
