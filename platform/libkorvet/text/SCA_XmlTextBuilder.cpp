/*
 * Formats printf-style lines into a buffer sized to fit and hands them to AddLine, whose in-memory
 * implementation appends indented lines to one string.
 */
#include "SCA_XmlTextBuilder.h"

#include "SCA_Escape.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

int SCA_XmlTextBuilder::AddString(SCA_ULONG level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so the copy is measured and args stays fresh for the
    // second vsnprintf.
    va_copy(copy, args);
    int len = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (len < 0) {
        va_end(args);
        return 0;
    }
    std::vector<char> line(static_cast<std::size_t>(len) + 1);
    std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    return AddLine(level, line.data());
}

std::string SCA_XmlTextBuilder::Escape(const char* text)
{
    std::string out;
    if (text)
        SCA_AppendXmlString(out, text);
    return out;
}

int SCA_XmlTextBuffer::AddLine(SCA_ULONG level, const char* text)
{
    // A null or empty text gives a bare line end without trailing blanks.
    if (text && *text)
        m_text.append(static_cast<std::size_t>(level) * 2, ' ');
    if (text)
        m_text += text;
    m_text += '\n';
    return 1;
}
