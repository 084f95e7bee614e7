// Network drives of the server: connecting a share to a local directory and
// disconnecting it, and the drive letters free for a connection (Linux has
// none: the list is always empty).
#pragma once

#include "SCA_Types.h"

class SCA_ConfigObj;

// Connects the share remoteName ("//host/share") at localName (a directory;
// null for none) with the login given (null for none). 1, or 0 with the
// error code in error.
int SCA_ConnectNetworkDrive(const char* localName, const char* remoteName, const char* userName,
                            const char* password, SCA_ULONG* error);
// Disconnects the drive or share resourceName; force also when files are
// open. 1, or 0 with the error code in error.
int SCA_DisconnectNetworkDrive(const char* resourceName, int force, SCA_ULONG* error);
// Fills obj with the free drive letters: none on this system. 1, 0 without obj.
int SCA_GetAvailableDiskLetters(SCA_ConfigObj* obj);
