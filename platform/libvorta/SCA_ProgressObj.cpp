/*
 * Gives pollers a bounded copy of the virtual GetStatusString's text.
 */
#include "SCA_ProgressObj.h"

#include "SCA_Text.h"

int SCA_ProgressObj::CopyStatusString(char* buffer, SCA_ULONG size)
{
    return SCA_StrnCpy(buffer, GetStatusString(), size);
}
