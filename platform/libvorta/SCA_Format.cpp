/*
 * Builds each text in full as a string, then lets SCA_StrnCpy fit it into the caller's buffer and
 * returns that result. Sizes are worked out in whole hundredths of a unit, so no floating-point
 * error enters their rounding.
 */
#include "SCA_Format.h"

#include "SCA_Text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

std::string Grouped(SCA_UINT64 value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one before
        // the 2 and one before the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// The zero is padded by hand: 105 gives "1.05", 150 gives "1.50".
std::string TwoDecimals(SCA_UINT64 hundredths)
{
    const SCA_UINT64 frac = hundredths % 100;
    return std::to_string(hundredths / 100) + (frac < 10 ? ".0" : ".") + std::to_string(frac);
}

} // namespace

int SCA_FormatSize(SCA_UINT64 bytes, char* buffer, SCA_ULONG size)
{
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1024) {
        const std::string text = std::to_string(bytes) + (bytes == 1 ? " Byte" : " Bytes");
        return SCA_StrnCpy(buffer, text.c_str(), size);
    }
    int unit = 0;
    // 128 bits because bytes * 100 below would overflow 64 bits for the largest sizes.
    unsigned __int128 divisor = 1024;
    while (unit < 5 && bytes / divisor >= 1024) {
        divisor *= 1024;
        ++unit;
    }
    unsigned __int128 hundredths = (static_cast<unsigned __int128>(bytes) * 100 + divisor / 2) / divisor;
    // 1048575 bytes rounds to 102400 hundredths of a KB, which would read "1024.00 KB"; recomputed
    // with the next divisor it is 100, "1.00 MB".
    if (hundredths >= 1024 * 100 && unit < 5) {
        divisor *= 1024;
        ++unit;
        hundredths = (static_cast<unsigned __int128>(bytes) * 100 + divisor / 2) / divisor;
    }
    const std::string text = TwoDecimals(static_cast<SCA_UINT64>(hundredths)) + " " + kUnits[unit];
    return SCA_StrnCpy(buffer, text.c_str(), size);
}

int SCA_FormatCount(SCA_UINT64 count, char* buffer, SCA_ULONG size, const char* suffix)
{
    std::string text = Grouped(count);
    if (suffix)
        text.append(suffix);
    return SCA_StrnCpy(buffer, text.c_str(), size);
}

int SCA_FormatFileCount(SCA_UINT64 count, char* buffer, SCA_ULONG size)
{
    return SCA_FormatCount(count, buffer, size, count == 1 ? " File" : " Files");
}

int SCA_FormatPercent(double percent, char* buffer, SCA_ULONG size)
{
    if (std::isnan(percent))
        percent = 0.0;
    char digits[64];
    const auto res = std::to_chars(digits, digits + sizeof digits, percent, std::chars_format::fixed, 2);
    std::string text = res.ec == std::errc() ? std::string(digits, res.ptr) : std::string("0.00");
    // A small negative such as -0.001 rounds to zero but keeps its sign.
    if (text == "-0.00")
        text = "0.00";
    text.append(" %");
    return SCA_StrnCpy(buffer, text.c_str(), size);
}
