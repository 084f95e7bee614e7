/*
 * Reports success for any object given, leaving its fields untouched.
 */
#include "SCA_NetDrive.h"

int SCA_GetAvailableDiskLetters(SCA_ConfigObj* obj)
{
    return obj ? 1 : 0;
}
