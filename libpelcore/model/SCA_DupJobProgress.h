// The progress side the long report jobs share (report worker, report
// loader, batch reporter): process status, a percentage kept within 0 to
// 100, the status text with a printf-style setter, and the status class a
// progress dialog shows. One thread writes, any number poll.
#pragma once

#include "SCA_ProgressObj.h"
#include "SCA_ProgressObjEx.h"

class SCA_DupJobProgress : public SCA_ProgressObj {
public:
    SCA_ULONG GetProgress() override { return m_state.GetProgress(); }
    // Kept within 0 to 100.
    void SetProgress(SCA_ULONG percent) override { m_state.SetProgress(percent > 100 ? 100 : percent); }
    SCA_ULONG GetProcessStatus() override { return m_state.GetProcessStatus(); }
    void SetProcessStatus(SCA_ULONG status) override { m_state.SetProcessStatus(status); }
    const char* GetStatusString() override { return m_state.GetStatusString(); }
    // The copy a poller on another thread reads (the job's thread rewrites
    // the text under GetStatusString's reader).
    int CopyStatusString(char* buffer, SCA_ULONG size) override { return m_state.CopyStatusString(buffer, size); }
    void Destroy() override { delete this; }
    // 1 completed, 3 idle, 4 running, 5 any other status.
    SCA_ULONG GetRepStatus() override;

    // printf-style; the text is cut to 260 bytes on a character boundary.
    // Always 1.
    int SetStatusString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A ready text, taken as it stands (a '%' in a file name is no format).
    void SetStatusString(const char* text) override { SetStatusString("%s", text); }

protected:
    SCA_ProgressObjEx m_state;
};
