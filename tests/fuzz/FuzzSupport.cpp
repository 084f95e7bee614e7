// The start shared by every fuzz target.
#include "FuzzSupport.h"
#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"

#include <memory>

namespace {
// Declared before g_user, which is built on it: destruction runs in reverse, so the user
// configuration goes first.
std::unique_ptr<SPP_Config> g_product;
std::unique_ptr<SCA_DupConfigUser> g_user;
} // namespace

// Null until LLVMFuzzerInitialize has run; g_product keeps ownership.
SPP_Config* pelmr_fuzz::Product()
{
    return g_product.get();
}

SCA_DupConfigUser* pelmr_fuzz::User()
{
    return g_user.get();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SCA_SetErrorCallback(&pelmr_fuzz::SwallowReport, nullptr);
    // Called for its side effect: PELMR_HOME must point into the private directory before the
    // configurations below are initialised.
    pelmr_fuzz::WorkDir();
    g_product = std::make_unique<SPP_Config>(SPP_PRODUCT_SERVER);
    SCA_ULONG error = 0;
    if (!g_product->Init("pelmr", &error))
        std::abort();
    g_user = std::make_unique<SCA_DupConfigUser>(g_product.get(), nullptr);
    if (!g_user->Init(g_product.get(), nullptr))
        std::abort();
    return 0;
}
