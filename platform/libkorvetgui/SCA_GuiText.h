// Text crossing between Qt and the records: UTF-8 both ways, never cut
// silently.
#pragma once

#include "SCA_Types.h"

#include <QString>

#include <string>

// A record text for a widget; null gives an empty text. Bytes that are not
// UTF-8 show as U+FFFD.
QString SCA_ToQString(const char* utf8);
// A name from outside for a person to read, as every window shows one
// (SCA_ShownName): bytes that are not UTF-8, control characters and the
// invisible direction marks as escapes, so that a name can neither break a
// line, nor show its characters reordered, nor read as another name. Never
// for a value that is edited or written back: an edit shows a stored text
// through SCA_StoredTextEdit, which reads it back with the reverse below.
QString SCA_ToShownQString(const char* utf8);
// The bytes a shown text stands for, the exact reverse of
// SCA_ToShownQString (SCA_ReadShownName): a typed \xE9 is that byte, a typed
// \\ one backslash, a text typed without escapes reads as typed.
std::string SCA_FromShownQString(const QString& shown);

// Copies the text as UTF-8 with its terminator into buffer (size bytes).
// 1, or 0 when it does not fit: the buffer is then left empty.
int SCA_FromQString(const QString& text, char* buffer, SCA_ULONG size);

// printf into a QString (UTF-8 arguments).
QString SCA_FormatQString(const char* format, va_list args);
