// A configuration file that belongs to the user (an export the user names or
// sends), read in the configuration file form.
#pragma once

#include "SCA_Types.h"

class SCA_ConfigObj;

// Reads the file at path into obj, its file type into *fileType and, when
// fileVersion is given, its version into *fileVersion. Unlike
// SCA_ConfigObj::Load it leaves a file it cannot read where it is, and
// reports nothing: the file is the user's, not one of the program's own to
// keep aside. On a damaged body obj is left empty. 1 or 0.
int SCA_ReadUserConfigFile(const char* path, SCA_ConfigObj* obj, SCA_ULONG* fileType, SCA_ULONG* fileVersion = nullptr);
