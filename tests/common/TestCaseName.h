// Readable names for the cases of parameterised tables: gtest accepts only
// letters, digits and '_' in a case name, so every other run of characters
// becomes one '_'.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace pelmr_test {

inline std::string CaseName(std::string_view text)
{
    std::string name;
    bool gap = false;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            if (gap && !name.empty())
                name += '_';
            name += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? std::string("empty") : name;
}

// A case name that stays unique where the described values repeat.
inline std::string CaseName(std::size_t index, std::string_view text)
{
    return std::to_string(index) + "_" + CaseName(text);
}

inline std::string Octal(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%o", value);
    return text;
}

} // namespace pelmr_test
