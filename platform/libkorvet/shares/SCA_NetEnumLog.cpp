/*
 * Formats scan messages and stores them up to a fixed number behind one mutex, so that several
 * threads can add, read and clear.
 */
#include "SCA_NetEnumLog.h"

#include <cstdarg>
#include <cstdio>

void SCA_NetEnumLog::AddMessage(SCA_ULONG level, const char* format, ...)
{
    // Longer text is cut to 1023 characters plus the terminator. Formatting comes before the lock,
    // which keeps the locked part short.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_messages.size() >= MAX_MESSAGES) {
        ++m_dropped;
        return;
    }
    m_messages.push_back({level, text});
}

std::vector<tagSCA_NET_ENUM_MESSAGE> SCA_NetEnumLog::GetMessages(std::size_t first) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (first >= m_messages.size())
        return {};
    // Hands out copies, which stay valid after the lock is released.
    return {m_messages.begin() + static_cast<std::ptrdiff_t>(first), m_messages.end()};
}

std::size_t SCA_NetEnumLog::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages.size();
}

std::size_t SCA_NetEnumLog::GetDropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

void SCA_NetEnumLog::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
    m_dropped = 0;
}
