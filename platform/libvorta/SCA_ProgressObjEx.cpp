/*
 * Writes and copies of the status text share one lock, so a copy is never half old and half new.
 */
#include "SCA_ProgressObjEx.h"

#include "SCA_Text.h"

SCA_ProgressObjEx::SCA_ProgressObjEx()
{
    m_status = 1;
}

void SCA_ProgressObjEx::SetStatusString(const char* text)
{
    std::lock_guard<std::mutex> lk(m_textLock);
    // With buffer 0 on show the text goes into 1, and the other way round.
    int next = 1 - m_current.load(std::memory_order_relaxed);
    SCA_StrnCpy(m_text[next], text, SCA_NAME_SIZE);
    m_current.store(next, std::memory_order_release);
}

int SCA_ProgressObjEx::CopyStatusString(char* buffer, SCA_ULONG size)
{
    std::lock_guard<std::mutex> lk(m_textLock);
    return SCA_StrnCpy(buffer, m_text[m_current.load(std::memory_order_relaxed)], size);
}
