// Root of nearly every class of the system.
#pragma once

#include "SCA_Types.h"

class SCA_Object {
public:
    SCA_Object() = default;
    virtual ~SCA_Object() = default;

    // Deletes the object; safe to call through a base pointer.
    virtual void Destroy() { delete this; }

    SCA_ULONG GetStatus() const { return m_status; }
    void SetStatus(SCA_ULONG status) { m_status = status; }

protected:
    // 0 until a derived constructor has finished its work.
    SCA_ULONG m_status = 0;
};
