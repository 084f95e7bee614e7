// Storage of the signatures of a hash report: up to 256 blocks managed by the
// hash-scan process, and the number of signatures they hold.
#pragma once

#include "SCA_Object.h"

class SCA_HashSigPool : public SCA_Object {
public:
    static constexpr SCA_ULONG BLOCKS = 256;

    SCA_HashSigPool() { m_status = 1; }

    SCA_ULONG GetSigCount() const { return m_sigCount; }

protected:
    void* m_blocks[BLOCKS] = {};
    SCA_ULONG m_sigCount = 0;
};
