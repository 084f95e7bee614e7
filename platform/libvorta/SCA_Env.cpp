/*
 * Expands %NAME% references in one pass from left to right, collecting the result in a growing
 * string that is cut to the buffer only at the end; inserted values are not scanned again.
 */
#include "SCA_Env.h"

#include "SCA_Text.h"

#include <cstdlib>
#include <string>
#include <string_view>

int SCA_ExpandEnvStrings(const char* src, char* dst, SCA_ULONG size)
{
    if (!dst || size == 0)
        return 0;
    std::string_view rest = src ? std::string_view(src) : std::string_view();
    std::string out;
    while (!rest.empty()) {
        const std::size_t open = rest.find('%');
        if (open == std::string_view::npos) {
            out.append(rest);
            break;
        }
        out.append(rest.substr(0, open));
        rest.remove_prefix(open);
        const std::size_t close = rest.find('%', 1);
        if (close == std::string_view::npos) {
            out.append(rest);
            break;
        }
        const std::string name(rest.substr(1, close - 1));
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out.append(value);
            rest.remove_prefix(close + 1);
        } else {
            // The closing '%' may open the next reference.
            out.append(rest.substr(0, close));
            // With A unset and HOME set to /h, "%A%HOME%" first yields "%A"; the '%' kept here
            // then opens "%HOME%", and the result is "%A/h".
            rest.remove_prefix(close);
        }
    }
    return SCA_StrnCpy(dst, out.c_str(), size);
}
