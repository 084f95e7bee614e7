#include "SCA_DupSealedSecrets.h"

#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"
#include "SPP_SealedSecrets.h"

int SCA_DupSealedSecrets::CheckDataRoot(std::string* problem)
{
    // Each kind's walk runs on a configuration made for it alone: its
    // fields name what the loader reads, and no value of it is set.
    const std::vector<SPP_SealedFileKind> kinds{
        {SPP_CONFIG_FILE_TYPE,
         [](SCA_ConfigObj* root, const SPP_SealedFound& found) {
             SPP_Config config;
             return config.FindSealed(root, found);
         }},
        {SCA_DUP_CONFIG_FILE_TYPE,
         [](SCA_ConfigObj* root, const SPP_SealedFound& found) {
             SCA_DupConfigUser user(nullptr, nullptr);
             return user.FindSealed(root, found);
         }},
    };
    return SPP_SealedSecrets::CheckDataRoot(kinds, problem);
}
