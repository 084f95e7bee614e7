// A duplicate-search profile, as SCA_DupCommand::ImportXml reads it from a
// file: the parser, the value readers, the actions and the rule tree.
#include "FuzzSupport.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"

#include <memory>

namespace {
std::unique_ptr<SPP_Config> g_product;
std::unique_ptr<SCA_DupConfigUser> g_user;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pelmr_fuzz::Init();
    g_product = std::make_unique<SPP_Config>(SPP_PRODUCT_SERVER);
    SCA_ULONG error = 0;
    if (!g_product->Init("pelmr", &error))
        std::abort();
    g_user = std::make_unique<SCA_DupConfigUser>(g_product.get(), nullptr);
    if (!g_user->Init(g_product.get(), nullptr))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string path = pelmr_fuzz::WriteInput("profile.xml", data, size);
    SCA_DupCommand command(g_user.get());
    if (command.ImportXml(g_product.get(), path.c_str())) {
        // An imported command is stored and described next.
        SCA_ConfigObj obj("Command");
        command.Serialize(&obj);
        char name[260];
        command.GuessCommandName(name, sizeof(name));
    }
    pelmr_fuzz::RemoveInput(path);
    return 0;
}
