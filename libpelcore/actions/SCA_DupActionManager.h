// Applies a command's file actions to the sets of a duplicate report: for
// each set the first action that fits chooses the original to keep, selects
// every other file and writes its action type and value into the set. The
// file-action processor carries out what was selected.
//
// Runs on its caller's thread and changes the report in place; the caller
// keeps other users of the report away meanwhile and recounts the report's
// selection (SCA_DupReport::UpdateSelectedCounters) afterwards.
#pragma once

#include "SCA_Object.h"

class SCA_ConfigObj;
class SCA_DupAction;
class SCA_DupCommand;
class SCA_DupFile;
class SCA_DupReport;
class SCA_DupSet;
class SPP_Config;
class SPP_ConfigUser;
class SPP_PathHash;

class SCA_DupActionManager : public SCA_Object {
public:
    SCA_DupActionManager(SPP_Config* config, SPP_ConfigUser* configUser, SCA_ConfigObj* settings);
    ~SCA_DupActionManager() override;

    // 1, or 0 when an action cannot be prepared (then no set has changed).
    int AnalyzeDuplicates(SCA_DupCommand* command, SCA_DupReport* report);

protected:
    // 1 when the action applies to the set, with the original it chose.
    int ActionMatchSet(SPP_PathHash* paths, SCA_DupAction* action, SCA_DupSet* set, SCA_DupFile** original);
    // Chooses the original by the action's original mode; 0 when none fits.
    int MatchOriginal(SPP_PathHash* paths, SCA_DupAction* action, SCA_DupSet* set, SCA_DupFile** original);
    // 1 when the file meets the action's select rules.
    int MatchFile(SPP_PathHash* paths, SCA_DupAction* action, SCA_DupFile* file);
    int ApplyActionToSet(SCA_DupAction* action, SCA_DupSet* set, SCA_DupFile* original);

private:
    SCA_DupActionManager(const SCA_DupActionManager&) = delete;
    SCA_DupActionManager& operator=(const SCA_DupActionManager&) = delete;

    SPP_Config* m_config;
    SPP_ConfigUser* m_configUser;
    SCA_ConfigObj* m_settings;
};
