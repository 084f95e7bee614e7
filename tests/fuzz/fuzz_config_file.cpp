// A configuration object file, as SCA_ConfigObj::Load reads it (the product
// and user configurations, the report index and the batch list share the
// form), then taken as a user and as a product configuration the way their
// loaders do.
#include "FuzzSupport.h"
#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string path = pelmr_fuzz::WriteInput("config.cfg", data, size);
    SCA_ConfigObj obj;
    SCA_ULONG error = 0;
    int loaded = obj.Load(path.c_str(), &error);
    pelmr_fuzz::RemoveInput(path);
    if (!loaded)
        return 0;
    SCA_DupConfigUser user(pelmr_fuzz::Product(), nullptr);
    user.Deserialize(pelmr_fuzz::Product(), &obj, SCA_DUP_CFG_ALL);
    SPP_Config product(SPP_PRODUCT_SERVER);
    product.Deserialize(&obj);
    return 0;
}
