// Short names of the signature types, as profiles and reports write them.
#pragma once

#include "SCA_Types.h"

// "SHA256", "SHA1", "MD5", "BLAKE2S", "BLAKE2B", "SHA512" for the codes
// 0, 1, 2, 5, 6, 7 (SCA_FileSig.h); "INV" for any other code.
const char* SCA_GetSignatureSName(SCA_ULONG type);

// The names people read in dialogs and headings: "SHA-256", "SHA-1", "MD5",
// "BLAKE2s", "BLAKE2b", "SHA-512" for the same codes; "Unknown" for any
// other code.
const char* SCA_GetSignatureTitle(SCA_ULONG type);
