#include "SCA_ErrorDescr.h"

#include "SCA_Text.h"

#include <cstring>

int SCA_GetErrorDescr(SCA_ULONG code, char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    char text[256];
    // The GNU form returns the text, which may or may not live in text.
    const char* descr = strerror_r(static_cast<int>(code), text, sizeof(text));
    SCA_StrnCpy(buffer, descr ? descr : "", size);
    return 1;
}
