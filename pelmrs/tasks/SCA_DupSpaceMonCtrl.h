// The server's disk-space monitoring: the platform's monitoring controller
// with the server's actions. A fired action runs the user's command of its
// name, or the monitor's default command "Disk Space Monitor - <path>"
// (made at first use and kept in the command list), through the task
// manager like any caller: its own request record of agent id 0, start mode
// 1 (at once, whatever else runs), and a wait of up to 60 s for the answer.
// Mail goes to the notification thread.
#pragma once

#include "SCA_SpaceMonCtrl.h"

class SCA_ConfigObj;
class SCA_DupCommandList;
class SCA_DupConfigUser;
class SCA_DupTaskManager;
class SCA_Mutex;
class SPP_Config;

class SCA_DupSpaceMonCtrl : public SCA_SpaceMonCtrl {
public:
    // params is not used. configLock is the server's configuration lock,
    // held while a default command is looked up or made; without a task
    // manager no command starts and no mail goes.
    SCA_DupSpaceMonCtrl(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_Mutex* configLock,
                        SCA_DupTaskManager* taskManager);
    ~SCA_DupSpaceMonCtrl() override;

    int ExecuteDefaultCommand(SCA_SpaceMon* monitor, SCA_SpaceMonAction* action) override;
    int ExecuteNamedCommand(SCA_SpaceMon* monitor, SCA_SpaceMonAction* action) override;
    int SendEmail(SCA_SpaceMon* monitor, SCA_SpaceMonAction* action) override;

    // How long a start waits for the task manager (60000 ms).
    void SetStartWait(SCA_ULONG ms) { m_startWaitMs = ms; }

private:
    int StartCommand(SCA_ULONG commandId, const char* name);

    SCA_Mutex* m_configLock;
    SCA_DupTaskManager* m_taskManager;
    SCA_DupConfigUser* m_user;
    SCA_DupCommandList* m_commands;
    SCA_ULONG m_startWaitMs = 60000;
};
