// One file of a hash report: where it is, how long it is and the content
// signature computed over the whole file.
#pragma once

#include "SCA_FileSig.h"
#include "SCA_Types.h"

struct tagSCA_HASH_SIGNATURE {
    // Directory of the file in the report's path table.
    SCA_ULONG PathId;
    // Bytes of Signature in use (the length of the report's signature type).
    SCA_ULONG SigLength;
    SCA_UINT64 FileSize;
    // Name of the file in its directory; owned by the signature pool.
    char* FileName;
    unsigned char Signature[SCA_SIGNATURE_MAX_LENGTH];
};
