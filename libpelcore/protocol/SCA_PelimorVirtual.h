// The server interface of the control protocol: one operation per request of
// the operations table, each returning 1 or 0. The server's per-connection
// agent implements it; SCA_PelimorClient forwards each call over the
// network.
//
// The operation "GetStatus" would hide SCA_Object::GetStatus (the status
// word); every class that declares it brings the status word back with
// `using SCA_Object::GetStatus;`.
#pragma once

#include "SCA_Object.h"
#include "SCA_PelimorOperation.h"
#include "SCA_Report.h"

class SCA_ConfigObj;

class SCA_PelimorVirtual : public SCA_Object {
public:
    using SCA_Object::GetStatus;

    ~SCA_PelimorVirtual() override = default;

    // 1 in the server's agent.
    virtual int IsServerSide() { return 0; }

    // 1 when the logged-in caller holds one of the permission bits; else 0
    // with the refusal reported. The protocol server asks it before every
    // operation whose table row names rights. An agent that does not say how
    // it grants rights grants none.
    virtual int CheckPermission(SCA_ULONG bits)
    {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorVirtual::CheckPermission: this agent grants no rights (0x%08lx)",
                   static_cast<unsigned long>(bits));
        return 0;
    }

#define SCA_PELIMOR_PURE(...) virtual SCA_PELIMOR_DECLARE(__VA_ARGS__) = 0;
    SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_PURE)
#undef SCA_PELIMOR_PURE
};
