// The server's two listening ports as every door that sets them checks them.
#pragma once

#include "SCA_Types.h"

// The control port and the web access port cannot be one port: the second
// to start would find it taken. Port 0 asks the system for a free port each
// time, so it never clashes.
inline int SPP_IsPortClash(SCA_USHORT controlPort, SCA_USHORT webPort)
{
    return controlPort != 0 && controlPort == webPort;
}

// What a door answers to a clash.
constexpr char SPP_PORT_CLASH_TEXT[] = "The server control port and the web access port must be different ports.";
