// The start of the fuzz targets over libvorta alone: reports are swallowed
// (see FuzzSupport.h).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SCA_SetErrorCallback(&pelmr_fuzz::SwallowReport, nullptr);
    return 0;
}
