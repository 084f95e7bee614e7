// A configuration object file, as SCA_ConfigObj::Load reads it (the product
// and user configurations, the report index and the batch list share the
// form), then taken as a user and as a product configuration the way their
// loaders do.
#include "FuzzSupport.h"
#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"

#include <memory>

namespace {
std::unique_ptr<SPP_Config> g_product;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pelmr_fuzz::Init();
    g_product = std::make_unique<SPP_Config>(SPP_PRODUCT_SERVER);
    SCA_ULONG error = 0;
    if (!g_product->Init("pelmr", &error))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string path = pelmr_fuzz::WriteInput("config.cfg", data, size);
    SCA_ConfigObj obj;
    SCA_ULONG error = 0;
    int loaded = obj.Load(path.c_str(), &error);
    pelmr_fuzz::RemoveInput(path);
    if (!loaded)
        return 0;
    SCA_DupConfigUser user(g_product.get(), nullptr);
    user.Deserialize(g_product.get(), &obj, SCA_DUP_CFG_ALL);
    SPP_Config product(SPP_PRODUCT_SERVER);
    product.Deserialize(&obj);
    return 0;
}
