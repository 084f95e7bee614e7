// The drive letters free for a network drive connection: Linux has none, so
// the list is always empty. Shares are connected by SCA_ConnectNetworkDrive
// (SCA_NetShareCtrl.h).
#pragma once

#include "SCA_Types.h"

class SCA_ConfigObj;

// Fills obj with the free drive letters: none on this system. 1, 0 without obj.
int SCA_GetAvailableDiskLetters(SCA_ConfigObj* obj);
