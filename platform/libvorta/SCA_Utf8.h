// UTF-8 primitives: decoding, validity, replacement of invalid sequences for
// display, and cutting a text to a byte limit on a character boundary.
//
// Texts are UTF-8 bytes. File names may hold bytes that are not valid UTF-8;
// they are shown with U+FFFD but kept as they are wherever they are acted on,
// so the copy and cut functions here never change bytes, they only choose
// where to stop.
#pragma once

#include "SCA_Types.h"

#include <string>
#include <string_view>

// The replacement character U+FFFD as UTF-8.
inline constexpr std::string_view SCA_UTF8_REPLACEMENT = "\xEF\xBF\xBD";

// Decodes the character at the start of text. Returns the number of bytes it
// takes (at least 1 for a non-empty text, 0 for an empty one). A well-formed
// character sets *codePoint and *valid = true. An ill-formed sequence sets
// *codePoint to U+FFFD and *valid = false and returns the length of its
// maximal ill-formed part, so that each bad sequence becomes one replacement.
std::size_t SCA_Utf8Decode(std::string_view text, char32_t* codePoint, bool* valid);

// Appends the UTF-8 form of a code point (U+FFFD for one that has none).
void SCA_Utf8Append(std::string& out, char32_t codePoint);

// Bytes the UTF-8 form of a code point takes (3 for one that has none).
std::size_t SCA_Utf8Length(char32_t codePoint);

// 1 when the whole text is well-formed UTF-8 (no overlong forms, surrogates
// or code points above U+10FFFF).
int SCA_IsValidUtf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string SCA_Utf8ForDisplay(std::string_view text);

// 1 for the 66 noncharacters: U+FDD0 to U+FDEF and the last two code points
// of every plane (U+FFFE, U+FFFF, U+1FFFE ... U+10FFFF). They are valid
// UTF-8, yet a PDF's text (cairo) and an HTML page refuse every one of them
// and an XML document U+FFFE and U+FFFF.
int SCA_IsNoncharacter(char32_t codePoint);
// 1 for the characters an XML 1.0 document cannot hold beside the controls:
// U+FFFE and U+FFFF.
int SCA_IsXmlNoncharacter(char32_t codePoint);
// Appends the escape a shown text writes for a character it cannot show:
// "\u" and four lower-case hex digits for a character of the first plane
// ("\ufffe"), "\U" and eight above it ("\U0001fffe"), so that a hex digit
// after the escape never reads as part of it.
void SCA_AppendCharEscape(std::string& out, char32_t codePoint);

// The text made safe to print or draw: every ill-formed sequence becomes
// U+FFFD and control characters (C0, DEL and C1) are dropped, so a layout
// engine sees one line of valid text. With escaped, the characters it
// answers 1 for are written as escapes (SCA_AppendCharEscape).
std::string SCA_Utf8ForPrint(std::string_view text, int (*escaped)(char32_t) = nullptr);
// The text as a document shows it to a person (PDF pages and their
// properties): as SCA_Utf8ForPrint, the noncharacters and the invisible
// direction marks written as escapes ("\ufffe", "\u202e"), as every other
// shown form writes them, so that "evil\u202etxt.exe" is not drawn as
// "evilexe.txt" and no noncharacter stops the drawing.
std::string SCA_Utf8ForDrawing(std::string_view text);

// The longest prefix of text that takes at most maxBytes bytes and ends on a
// character boundary. Ill-formed bytes count as characters of their own.
std::size_t SCA_Utf8CutLength(std::string_view text, std::size_t maxBytes);

// Number of characters (ill-formed sequences count one each).
std::size_t SCA_Utf8CharCount(std::string_view text);
