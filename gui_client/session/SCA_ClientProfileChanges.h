// The client profile as one pelmrc process read it. Several processes keep
// the same profile open (the main window, reports-only windows, detached
// report viewers); each writes back only the top-level entries it changed,
// over the file as it is then, so a change another process saved meanwhile
// stays.
#pragma once

#include "SCA_ConfigObj.h"

#include <memory>

class SCA_DupConfigUser;
class SPP_Config;

class SCA_ClientProfileChanges {
public:
    // Remembers user as it is now (after it was loaded or saved).
    void Remember(SCA_DupConfigUser* user);
    int HasRemembered() const { return m_remembered != nullptr; }

    // Writes the entries of user that differ from the remembered profile
    // over the profile file as it is now, then remembers user again; nothing
    // when nothing changed. config and params are those user was made
    // with. 1 when done, 0 when nothing was remembered or the save failed.
    int Save(SCA_DupConfigUser* user, SPP_Config* config, SCA_ConfigObj* params);

private:
    // With its secrets in the clear, to compare with.
    std::unique_ptr<SCA_ConfigObj> m_remembered;
};
