// Names of the permission bits of the server's users, as messages show them.
#pragma once

#include "SCA_Types.h"

// The name of the lowest bit set in bits ("View Reports", "Server Settings",
// ...); "Unknown" for a bit no right uses or for 0.
const char* SPP_GetUserPermissionName(SCA_ULONG bits);
