/*
 * Passes file calls on to one platform file, which Open creates anew each time. Without it, calls
 * that have an error parameter end in noFile, and the others return a fixed fallback value. 64-bit
 * positions are split into two 32-bit halves for the two-part Seek and joined again in GetPos.
 * Formatted text is built completely in memory before it is written.
 */
#include "SCA_File.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

int noFile(SCA_ULONG* error)
{
    if (error)
        *error = EBADF;
    return 0;
}

} // namespace

SCA_File::SCA_File()
{
    m_status = 1;
}

SCA_File::~SCA_File()
{
    if (m_file)
        m_file->Destroy();
}

int SCA_File::Open(const char* name, SCA_ULONG mode, SCA_ULONG* error)
{
    // Stored before anything can fail, so GetOpenMode gives the mode last asked for, even after a
    // failed open.
    m_mode = mode;
    if (m_file) {
        // The earlier file is gone from here on, even if the new open fails.
        m_file->Destroy();
        m_file = nullptr;
    }
    m_file = SCA_CreateFile();
    if (!m_file) {
        if (error)
            *error = SCA_ERROR_CANNOT_CREATE_OBJECT;
        return 0;
    }
    // A platform file whose open fails stays in m_file, so later calls go to it and not to noFile.
    // The next Open or the destructor destroys it.
    return m_file->Open(name, mode, error);
}

int SCA_File::Read(void* buffer, SCA_ULONG length, SCA_ULONG* bytesRead, SCA_ULONG* error)
{
    // Zeroed here so that the count is defined even when there is no platform file.
    if (bytesRead)
        *bytesRead = 0;
    return m_file ? m_file->Read(buffer, length, bytesRead, error) : noFile(error);
}

int SCA_File::Write(const void* buffer, SCA_ULONG length, SCA_ULONG* bytesWritten, SCA_ULONG* error)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return m_file ? m_file->Write(buffer, length, bytesWritten, error) : noFile(error);
}

int SCA_File::ReadString(char* buffer, SCA_ULONG length, SCA_ULONG* error)
{
    return m_file ? m_file->ReadString(buffer, length, error) : noFile(error);
}

int SCA_File::WriteString(const char* text)
{
    return m_file ? m_file->WriteString(text) : 0;
}

int SCA_File::Seek(SCA_ULONG high, SCA_ULONG low, SCA_ULONG* error)
{
    return m_file ? m_file->Seek(high, low, error) : noFile(error);
}

int SCA_File::GetCurrentPos(SCA_UINT64* pos)
{
    return m_file ? m_file->GetCurrentPos(pos) : 0;
}

int SCA_File::GetCurrentPos(SCA_ULONG* high, SCA_ULONG* low)
{
    return m_file ? m_file->GetCurrentPos(high, low) : 0;
}

int SCA_File::GetFileSize(SCA_UINT64* size, SCA_ULONG* error)
{
    return m_file ? m_file->GetFileSize(size, error) : noFile(error);
}

int SCA_File::SetFileSize(SCA_UINT64 size, SCA_ULONG* error)
{
    return m_file ? m_file->SetFileSize(size, error) : noFile(error);
}

int SCA_File::GetProperties(SCA_ULONG* deviceMajor, SCA_ULONG* deviceMinor, SCA_UINT64* inode)
{
    return m_file ? m_file->GetProperties(deviceMajor, deviceMinor, inode) : 0;
}

SCA_ULONG SCA_File::GetHardLinks()
{
    return m_file ? m_file->GetHardLinks() : 0;
}

int SCA_File::Flush()
{
    return m_file ? m_file->Flush() : 0;
}

int SCA_File::IsEof()
{
    // With no file the answer is 1, so a loop that reads until the end stops.
    return m_file ? m_file->IsEof() : 1;
}

int SCA_File::WriteStringEx(const char* format, ...)
{
    if (!m_file || !format)
        return 0;
    va_list ap;
    va_start(ap, format);
    va_list copy;
    // A va_list can be walked only once, and the format is run twice: first to measure, then to
    // write.
    va_copy(copy, ap);
    int len = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (len < 0) {
        va_end(ap);
        return 0;
    }
    std::string text(static_cast<std::size_t>(len), '\0');
    // The extra byte is for the terminator, which lands on the string's own. For "abc", len is 3
    // and the size passed is 4.
    std::vsnprintf(text.data(), text.size() + 1, format, ap);
    va_end(ap);
    return m_file->WriteString(text.c_str());
}

int SCA_File::SetPos(SCA_UINT64 pos, SCA_ULONG* error)
{
    // Position 0x100000005 becomes high 1 and low 5; the second cast drops the upper bits.
    return Seek(static_cast<SCA_ULONG>(pos >> 32), static_cast<SCA_ULONG>(pos), error);
}

int SCA_File::Seek(SCA_UINT64 pos, SCA_ULONG* error)
{
    return Seek(static_cast<SCA_ULONG>(pos >> 32), static_cast<SCA_ULONG>(pos), error);
}

SCA_UINT64 SCA_File::GetPos()
{
    SCA_ULONG high = 0;
    SCA_ULONG low = 0;
    if (!GetCurrentPos(&high, &low))
        return 0xFFFFFFFFu;
    // The cast comes before the shift because a 32-bit value cannot be shifted by 32.
    return (static_cast<SCA_UINT64>(high) << 32) | low;
}

SCA_ULONG SCA_File::GetPosHigh()
{
    SCA_ULONG high = 0;
    SCA_ULONG low = 0;
    if (!GetCurrentPos(&high, &low))
        return 0xFFFFFFFFu;
    return high;
}

int SCA_File::AddHeaderUtf8(SCA_ULONG* error)
{
    static const unsigned char header[3] = {0xEF, 0xBB, 0xBF};
    SCA_ULONG written = 0;
    return Write(header, sizeof(header), &written, error);
}
