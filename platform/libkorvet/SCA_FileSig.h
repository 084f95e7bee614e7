// Content signature calculator of the search engine: its error switch and
// progress receiver.
#pragma once

#include "SCA_Object.h"

// Progress receiver: three counters of the running signature and the user
// data; the result is nonzero to go on.
typedef int (*SCA_FileSigCallback)(SCA_UINT64 a, SCA_UINT64 b, SCA_UINT64 c, void* userData);

class SCA_FileSig : public SCA_Object {
public:
    SCA_FileSig() { m_status = 1; }

    int GetShowErrors() const { return m_showErrors; }
    void SetShowErrors(int flag) { m_showErrors = flag; }

    void SetProgressCallback(SCA_FileSigCallback callback, void* userData)
    {
        m_callback = callback;
        m_callbackData = userData;
    }
    SCA_FileSigCallback GetProgressCallback() const { return m_callback; }
    void* GetProgressCallbackData() const { return m_callbackData; }

private:
    int m_showErrors = 0;
    SCA_FileSigCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
};
