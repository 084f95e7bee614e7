// Expansion of environment variable references in a text.
#pragma once

#include "SCA_Types.h"

// Copies src into dst (size bytes) with every "%NAME%" replaced by the value
// of the environment variable NAME. A reference to an unset variable, an
// empty "%%" and a lone '%' stay as they are. Returns 1 when the expanded text
// fitted, 0 when it did not (dst then holds it cut on a character boundary)
// or when there is no buffer.
int SCA_ExpandEnvStrings(const char* src, char* dst, SCA_ULONG size);
