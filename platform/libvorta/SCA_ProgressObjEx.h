// Ready-made progress object: stores the process status, the progress and a
// status text of at most 260 bytes.
//
// One thread writes, any number poll. Status and progress are atomic words.
// A poller on another thread reads the text with CopyStatusString, which
// copies it under the writers' lock. GetStatusString hands out the buffer
// itself: the text is kept in two buffers, a write fills the one not on show
// and then switches, so the pointer stays readable, but the second write
// after it refills the buffer it points to; it is for the writing thread and
// for a reader that has seen the writer end (the process status it sets
// last).
#pragma once

#include "SCA_Object.h"
#include "SCA_ProgressObj.h"

#include <atomic>
#include <mutex>

class SCA_ProgressObjEx : public SCA_ProgressObj, public SCA_Object {
public:
    // Process status 10 (idle), progress 0, empty text; status word 1.
    SCA_ProgressObjEx();

    SCA_ULONG GetProgress() override { return m_progress.load(std::memory_order_acquire); }
    void SetProgress(SCA_ULONG percent) override { m_progress.store(percent, std::memory_order_release); }
    SCA_ULONG GetProcessStatus() override { return m_processStatus.load(std::memory_order_acquire); }
    void SetProcessStatus(SCA_ULONG code) override { m_processStatus.store(code, std::memory_order_release); }
    const char* GetStatusString() override { return m_text[m_current.load(std::memory_order_acquire)]; }
    // Copies the text; one that does not fit in 260 bytes is cut on a
    // character boundary.
    void SetStatusString(const char* text) override;
    void Destroy() override { delete this; }

    // Copies the current text into buffer (size bytes). Returns 1 when it fitted.
    int CopyStatusString(char* buffer, SCA_ULONG size) override;

private:
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> m_progress{0};
    char m_text[2][SCA_NAME_SIZE] = {};
    std::atomic<int> m_current{0};
    std::mutex m_textLock;
};
