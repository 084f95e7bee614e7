// The binary form of configuration object trees that the control connection
// carries (SCA_DecodeConfigObj), at the nesting limit of the connection. A
// tree that decodes must encode back to the very same bytes: the form has
// one encoding per tree, so any difference is a field lost or changed.
#include "FuzzSupport.h"
#include "SCA_ConfigCodec.h"
#include "SCA_NetLimits.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SCA_ConfigObj obj("Data");
    if (!SCA_DecodeConfigObj(data, size, &obj, SCA_NetLimits().maxDepth))
        return 0;
    std::string again;
    if (!SCA_EncodeConfigObj(&obj, &again) || again.size() != size || SCA_EncodedConfigSize(&obj) != size ||
        std::memcmp(again.data(), data, size) != 0)
        std::abort();
    return 0;
}
