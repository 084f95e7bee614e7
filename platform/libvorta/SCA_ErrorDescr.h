// Texts of system error codes (errno values) for logs and status texts.
#pragma once

#include "SCA_Types.h"

// Writes the system's description of an error code into buffer (size bytes,
// cut on a character boundary). An unknown code gives "Unknown error <code>".
// 1, or 0 for no buffer.
int SCA_GetErrorDescr(SCA_ULONG code, char* buffer, SCA_ULONG size);
