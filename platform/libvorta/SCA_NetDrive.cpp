#include "SCA_NetDrive.h"

#include <cerrno>

// Mounting shares is not done by the server yet: both operations answer that
// the function is not available, which callers show as the error code.

int SCA_ConnectNetworkDrive(const char*, const char* remoteName, const char*, const char*, SCA_ULONG* error)
{
    if (error)
        *error = static_cast<SCA_ULONG>(remoteName && *remoteName ? ENOSYS : EINVAL);
    return 0;
}

int SCA_DisconnectNetworkDrive(const char* resourceName, int, SCA_ULONG* error)
{
    if (error)
        *error = static_cast<SCA_ULONG>(resourceName && *resourceName ? ENOSYS : EINVAL);
    return 0;
}

int SCA_GetAvailableDiskLetters(SCA_ConfigObj* obj)
{
    return obj ? 1 : 0;
}
