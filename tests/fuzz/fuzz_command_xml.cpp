// A duplicate-search profile, as SCA_DupCommand::ImportXml reads it from a
// file: the parser, the value readers, the actions and the rule tree.
#include "FuzzSupport.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string path = pelmr_fuzz::WriteInput("profile.xml", data, size);
    SCA_DupCommand command(pelmr_fuzz::User());
    if (command.ImportXml(pelmr_fuzz::Product(), path.c_str())) {
        // An imported command is stored and described next.
        SCA_ConfigObj obj("Command");
        command.Serialize(&obj);
        char name[260];
        command.GuessCommandName(name, sizeof(name));
    }
    pelmr_fuzz::RemoveInput(path);
    return 0;
}
