// The pool that holds the file records found by one file search.
#pragma once

#include "SCA_Object.h"

class SCA_SearchFilePool : public SCA_Object {
public:
    SCA_SearchFilePool() { m_status = 1; }

    SCA_ULONG GetResultCount() const { return m_resultCount; }
    void SetResultCount(SCA_ULONG count) { m_resultCount = count; }

private:
    SCA_ULONG m_resultCount = 0;
};
