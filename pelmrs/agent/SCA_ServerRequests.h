// What a part of the server may ask of the whole server: a restart, the web
// interface started or stopped, the system monitor's figures. The
// controller answers; its loop carries out the requests within about
// 100 ms, on its own thread, where parts start and stop.
#pragma once

#include "SCA_Types.h"

// The latest figures of the system monitor, as the server status shows them.
struct SCA_SystemFigures {
    SCA_ULONG status = 0;
    // CpuUsage, MemUsage, MemFree, DiskAct, ReadAct, WriteAct, DiskRate,
    // ReadRate, WriteRate, DiskIops, ReadIops, WriteIops.
    double values[12] = {};
};

class SCA_ServerRequests {
public:
    // Asks for a restart of every part.
    virtual void RequestRestart() = 0;
    // Asks for the web interface to start and waits for the answer (at most
    // timeoutMs): 1 when it runs, 0 when it failed or on time-out.
    virtual int RequestWebStartAndWait(SCA_ULONG timeoutMs) = 0;
    // Asks for the web interface to stop.
    virtual void RequestWebStop() = 0;
    // 1 with the figures while a system monitor runs, else 0.
    virtual int GetSystemFigures(SCA_SystemFigures* out) = 0;

protected:
    ~SCA_ServerRequests() = default;
};
