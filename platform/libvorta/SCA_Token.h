// Tokenisers: take the next token of a text from a position the caller keeps,
// plus splitting and trimming helpers.
//
// A token function skips separators at *pos (so empty parts between two
// separators, and leading ones, yield no token), copies the token into the
// caller's buffer of size bytes (cut on a character boundary when longer; the
// position still moves past the whole token) and leaves *pos on the separator
// that ended the token, or on the end of the text. It returns 1 when a token
// was taken and 0 at the end of the text (the buffer then holds "").
#pragma once

#include "SCA_Types.h"

#include <string>
#include <string_view>
#include <vector>

// Tokens separated by blanks (space, tab, carriage return, line feed).
int SCA_GetToken1(const char* text, SCA_ULONG* pos, char* token, SCA_ULONG size);

// Tokens separated by one given byte.
int SCA_GetToken2(const char* text, SCA_ULONG* pos, char* token, SCA_ULONG size, char separator);

// Tokens separated by ';', ',' and blanks: lists of host names.
int SCA_GetToken3(const char* text, SCA_ULONG* pos, char* token, SCA_ULONG size);

// Advances *pos over blanks (space and tab); returns the new position.
SCA_ULONG SCA_SkipBlanks(const char* text, SCA_ULONG* pos);

// The text without leading and trailing blanks (space, tab, CR, LF).
std::string_view SCA_TrimText(std::string_view text);

// Splits at every separator. With keepEmpty 0 the empty parts are dropped;
// with trim 1 each part is trimmed first.
std::vector<std::string> SCA_SplitText(std::string_view text, char separator, int keepEmpty = 0, int trim = 0);
