/*
 * Converts between UTF-8 C strings and QString, turning null input into an empty text. The
 * shown-name pair delegates its escaping and unescaping to SCA_ShownName and SCA_ReadShownName.
 */
#include "SCA_GuiText.h"

#include "SCA_Escape.h"

#include <QByteArray>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

QString SCA_ToQString(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

QString SCA_ToShownQString(const char* utf8)
{
    return utf8 ? QString::fromStdString(SCA_ShownName(utf8)) : QString();
}

std::string SCA_FromShownQString(const QString& shown)
{
    const QByteArray typed = shown.toUtf8();
    return SCA_ReadShownName(std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())));
}

int SCA_FromQString(const QString& text, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    QByteArray bytes = text.toUtf8();
    // Size is counted in UTF-8 bytes plus the terminator, not in characters: a single "é" takes
    // two bytes and needs a buffer of 3.
    if (static_cast<SCA_UINT64>(bytes.size()) + 1 > size) {
        buffer[0] = 0;
        return 0;
    }
    // QByteArray keeps a zero after its data, so the extra byte copied is the terminator.
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
    return 1;
}

QString SCA_FormatQString(const char* format, va_list args)
{
    if (!format)
        return QString();
    // vsnprintf consumes its va_list, so the measuring pass uses a copy and leaves args intact for
    // the second pass.
    va_list copy;
    va_copy(copy, args);
    int len = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (len < 0)
        return QString();
    std::vector<char> text(static_cast<std::size_t>(len) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return QString::fromUtf8(text.data(), len);
}
