// The user configuration of the management client: the base settings only,
// never saved from here, no commands and no key descriptions.
#pragma once

#include "SPP_ConfigUser.h"

class SPP_MgmConfigUser : public SPP_ConfigUser {
public:
    SPP_MgmConfigUser(SPP_Config* config, SCA_ConfigObj* settings) : SPP_ConfigUser(config, settings) {}

    int InitDefConfig(SPP_Config*) override { return 1; }
    int SaveConfig(SCA_ULONG*) override { return 1; }
    int ValidateShortcuts(SCA_ULONG, int) override { return 1; }
    SCA_ULONG GetCommandCount() override { return 0; }
    const char* GetKeyDescription(SCA_ULONG) override { return ""; }
};
