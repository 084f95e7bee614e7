/*
 * Maps signature type codes to string literals, which callers must not free or change. Both
 * switches cover the same codes, so a new type needs a case in each.
 */
#include "SCA_SignatureName.h"

#include "SCA_FileSig.h"

const char* SCA_GetSignatureSName(SCA_ULONG type)
{
    switch (type) {
    case SCA_SIGNATURE_SHA256: return "SHA256";
    case SCA_SIGNATURE_SHA1: return "SHA1";
    case SCA_SIGNATURE_MD5: return "MD5";
    case SCA_SIGNATURE_BLAKE2S: return "BLAKE2S";
    case SCA_SIGNATURE_BLAKE2B: return "BLAKE2B";
    case SCA_SIGNATURE_SHA512: return "SHA512";
    // Unknown codes get a text, not null, so the result can be printed unchecked.
    default: return "INV";
    }
}

const char* SCA_GetSignatureTitle(SCA_ULONG type)
{
    switch (type) {
    case SCA_SIGNATURE_SHA256: return "SHA-256";
    case SCA_SIGNATURE_SHA1: return "SHA-1";
    case SCA_SIGNATURE_MD5: return "MD5";
    case SCA_SIGNATURE_BLAKE2S: return "BLAKE2s";
    case SCA_SIGNATURE_BLAKE2B: return "BLAKE2b";
    case SCA_SIGNATURE_SHA512: return "SHA-512";
    default: return "Unknown";
    }
}
