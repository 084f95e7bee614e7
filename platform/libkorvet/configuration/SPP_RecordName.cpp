/*
 * Decides whether a typed name may be stored, by bytes and by decoded UTF-8 characters. Both name
 * checks first turn null into an empty string and ask for blankness, so a name of blanks gets the
 * blank fault before a check of its characters can give another. The result is a fault code, whose
 * value 0 means accepted, and a separate function turns it into text.
 */
#include "SPP_RecordName.h"

#include "SCA_Path.h"
#include "SCA_Utf8.h"

#include <string_view>

SPP_NAME_FAULT SPP_CheckCommandName(const char* name)
{
    const std::string text = name ? name : "";
    if (SPP_IsBlankName(text))
        return SPP_NAME_BLANK;
    // SPP_NAME_TAKEN is the accepting result: the name is taken as given.
    return SCA_ValidateFileName(text.c_str()) ? SPP_NAME_TAKEN : SPP_NAME_SPECIAL_CHARS;
}

SPP_NAME_FAULT SPP_CheckJobName(const char* name)
{
    const std::string text = name ? name : "";
    // A lone tab is both blank and a control character; tested in this order it is reported as
    // blank.
    if (SPP_IsBlankName(text))
        return SPP_NAME_BLANK;
    return SPP_HasControlCharacter(text) ? SPP_NAME_CONTROL_CHARS : SPP_NAME_TAKEN;
}

const char* SPP_NameFaultText(SPP_NAME_FAULT fault)
{
    switch (fault) {
    case SPP_NAME_TAKEN: return "";
    case SPP_NAME_BLANK: return "the name is empty or shows nothing but blank";
    case SPP_NAME_SPECIAL_CHARS:
        return "the name holds a character a file name may not hold (\\ / . : * ? < > \" or a control character) "
               "or is longer than 255 bytes";
    case SPP_NAME_CONTROL_CHARS: return "the name holds a control character";
    }
    return "";
}

int SPP_IsBlankName(const std::string& name)
{
    auto blank = [](char32_t c) {
        return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
               (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
    };
    auto drawnAsNothing = [](char32_t c) {
        return c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
               (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
               (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
               c == 0xFFA0 || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
               (c >= 0xE0000 && c <= 0xE0FFF);
    };
    std::string_view rest(name);
    while (!rest.empty()) {
        char32_t c = 0;
        bool valid = false;
        std::size_t length = SCA_Utf8Decode(rest, &c, &valid);
        // One visible character or one undecodable byte settles it; an empty name never enters the
        // loop and counts as blank.
        if (!valid || !(blank(c) || drawnAsNothing(c)))
            return 0;
        rest.remove_prefix(length);
    }
    return 1;
}

int SPP_HasControlCharacter(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return 1;
        // UTF-8 writes U+0080 to U+009F as C2 80 to C2 9F, so the second byte decides: C2 85 is
        // refused, C2 A0 (a no-break space) passes.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return 1;
    }
    return 0;
}
