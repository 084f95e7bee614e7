/*
 * Formats the status text into a 1024-byte buffer, where vsnprintf cuts what is longer, and maps
 * process statuses to the numbers a progress dialog shows.
 */
#include "SCA_DupJobProgress.h"

#include <cstdarg>
#include <cstdio>

SCA_ULONG SCA_DupJobProgress::GetRepStatus()
{
    switch (GetProcessStatus()) {
    case SCA_STATUS_COMPLETED: return 1;
    case SCA_STATUS_IDLE: return 3;
    case SCA_STATUS_RUNNING: return 4;
    default: return 5;
    }
}

int SCA_DupJobProgress::SetStatusString(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    m_state.SetStatusString(text);
    return 1;
}
