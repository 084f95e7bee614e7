// The names a person gives a search command or a periodic job, checked one
// way at every door that takes a new one: the client's dialogs, pelimor and
// the web's forms. Each door words the refusal its own way; which names it
// refuses is decided here only.
#pragma once

#include <string>

enum SPP_NAME_FAULT {
    SPP_NAME_TAKEN = 0,
    // Empty, or shows nothing but blank (SPP_IsBlankName).
    SPP_NAME_BLANK,
    // Holds a character a file name may not hold: a command's name is the
    // name of its exported file (SCA_ValidateFileName: \ / . : * ? < > "
    // and control characters, or longer than 255 bytes).
    SPP_NAME_SPECIAL_CHARS,
    // Holds a control character (C0, DEL or C1), which would break the line
    // of every list and log that names it.
    SPP_NAME_CONTROL_CHARS,
};

// A new search command's name.
SPP_NAME_FAULT SPP_CheckCommandName(const char* name);
// A new periodic job's name.
SPP_NAME_FAULT SPP_CheckJobName(const char* name);
// Why a name of that fault is refused, for a log or a console; "" for
// SPP_NAME_TAKEN.
const char* SPP_NameFaultText(SPP_NAME_FAULT fault);

// 1 when the name shows nothing but blank: empty, or only white space (the
// Unicode White_Space characters: ASCII blanks and line ends, U+0085,
// U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000)
// and characters that are drawn as nothing (the Unicode default ignorable
// ones: zero-width spaces and joiners, direction marks, the soft hyphen,
// variation selectors, the byte order mark, fillers, tags), in UTF-8. A
// name that is not UTF-8 shows its bytes, so it is not blank.
int SPP_IsBlankName(const std::string& name);
// 1 when the text holds a control character: C0, DEL or C1 (U+0080 to
// U+009F, in UTF-8).
int SPP_HasControlCharacter(const std::string& text);
