// Text services on UTF-8 strings: bounded copy, case conversion,
// case-insensitive comparison, reversal and shortening for display.
//
// A size argument is the size of the caller's buffer in bytes, terminating
// zero included; results are always terminated (when size is at least 1) and
// cut only between characters. Functions returning int give 1 when the whole
// text fitted and 0 when it was cut (or could not be written at all).
//
// Case conversion maps letters through the Unicode simple case mappings of the
// C.UTF-8 locale (ASCII and Latin-1 only when that locale is missing). A
// letter whose other case takes a different number of bytes is left as it is,
// so a converted text has exactly the length of the original and in-place
// conversion is possible. Bytes that are not valid UTF-8 are kept unchanged.
#pragma once

#include "SCA_Types.h"

#include <string>
#include <string_view>

// Copies src into dst (a buffer of size bytes), cutting on a character
// boundary when it does not fit. dst and src may overlap. A null src copies
// the empty text.
int SCA_StrnCpy(char* dst, const char* src, SCA_ULONG size);

// In-place case conversion of a terminated text.
void SCA_StrToUpper(char* text);
void SCA_StrToLower(char* text);

// Bounded copy of src into dst in upper or lower case.
int SCA_StrCopyToUpper(char* dst, const char* src, SCA_ULONG size);
int SCA_StrCopyToLower(char* dst, const char* src, SCA_ULONG size);

// std::string forms of the case conversions.
std::string SCA_ToUpper(std::string_view text);
std::string SCA_ToLower(std::string_view text);

// One code point in the other case (itself when it has none that keeps the
// UTF-8 length).
char32_t SCA_CharToUpper(char32_t codePoint);
char32_t SCA_CharToLower(char32_t codePoint);

// Compares two texts without regard to case, character by character; the
// result is negative, 0 or positive like strcmp. Null compares as empty.
int SCA_StrCompareNoCase(const char* a, const char* b);

// Reverses a terminated text in place character by character (the bytes of
// each character stay in order), looking at no more than size bytes of the
// buffer. Returns 1.
int SCA_ReverseStringEx(char* text, SCA_ULONG size);

// Shortens text for display to at most maxChars characters by replacing its
// middle with "..." (the start and, with more room, the end are kept; a
// path's file name stays readable). A limit below 5 just cuts the text.
// The result is copied into buffer (size bytes, cut there if need be).
// Returns 1, or 0 when there is no buffer to write.
int SCA_BuildShortName(const char* text, SCA_ULONG maxChars, char* buffer, SCA_ULONG size);

// printf into buffer (size bytes); a result that does not fit is cut on a
// character boundary, never in the middle of a UTF-8 sequence.
int SCA_StrPrintf(char* buffer, SCA_ULONG size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// A whole decimal text (digits only, no sign or blanks) that fits 32 bits.
// 1 with *value set, or 0 with *value untouched.
int SCA_ParseULong(const char* text, SCA_ULONG* value);
