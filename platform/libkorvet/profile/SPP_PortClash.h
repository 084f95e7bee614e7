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

// What is wrong with the ports a door would store.
enum SPP_PORTS_FAULT {
    SPP_PORTS_TAKEN = 0,
    // Port 0 would have the server listen wherever the system puts it, told
    // only in its log.
    SPP_PORTS_CONTROL_ZERO,
    SPP_PORTS_WEB_ZERO,
    SPP_PORTS_CLASH,
};

struct SPP_ServerPorts {
    SCA_USHORT control;
    SCA_USHORT web;
};

// The one check of the ports at every door that stores them (the options
// dialog, the options sent over the control port, a restore, an import):
// a port set to 0 is refused, and so is one port for both. before: the
// ports stored now, whose pair left as it is passes (a port that was 0 and
// is left alone stays); null for a configuration that takes the place of
// the whole one, where every port is set.
inline SPP_PORTS_FAULT SPP_CheckServerPorts(SPP_ServerPorts ports, const SPP_ServerPorts* before)
{
    if (before && ports.control == before->control && ports.web == before->web)
        return SPP_PORTS_TAKEN;
    if (ports.control == 0 && !(before && before->control == 0))
        return SPP_PORTS_CONTROL_ZERO;
    if (ports.web == 0 && !(before && before->web == 0))
        return SPP_PORTS_WEB_ZERO;
    return SPP_IsPortClash(ports.control, ports.web) ? SPP_PORTS_CLASH : SPP_PORTS_TAKEN;
}

// What a door answers to the fault (empty for none).
inline const char* SPP_ServerPortsText(SPP_PORTS_FAULT fault)
{
    switch (fault) {
    case SPP_PORTS_CONTROL_ZERO: return "The server control port must be a number from 1 to 65535.";
    case SPP_PORTS_WEB_ZERO: return "The web access port must be a number from 1 to 65535.";
    case SPP_PORTS_CLASH: return SPP_PORT_CLASH_TEXT;
    default: return "";
    }
}
