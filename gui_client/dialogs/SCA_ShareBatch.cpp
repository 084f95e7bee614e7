/*
 * Takes a share search from the server's command list to a batch that is running and being
 * followed. Control passes through fetch, pick, build, add, start and follow in that order, and a
 * step that fails or is cancelled ends the run there. One name string, made once, ties the steps
 * together: the build, the add, the start and the follower all receive it.
 */
#include "SCA_ShareBatch.h"

#include "SCA_BatchCommand.h"
#include "SCA_BatchProcessDlg.h"
#include "SCA_BatchTaskList.h"
#include "SCA_ClientSession.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_TimeFormat.h"

#include <string>

int SCA_AddBatchCommands(SCA_BatchCommand* batch, SCA_ULONG mode, SCA_List<SCA_ULONG>* commands,
                         const char* cannotAddCommand)
{
    batch->SetProcessMode(mode);
    // Stops at the first refused command. Those added before it stay in the batch, so a caller
    // that gets 0 should drop the batch.
    for (auto& item : *commands)
        if (!batch->AddCommand(item.element, item.name)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s - %s", cannotAddCommand, item.name ? item.name : "");
            return 0;
        }
    return 1;
}

void SCA_RunShareBatch(QWidget* parent, SCA_ClientSession* session, SCA_PelimorInterface* client, SPP_Config* config,
                       SCA_DupConfigUser* user, const SCA_DupNetDlg::CommandPicker& picker,
                       const SCA_DupNetDlg::BatchFollower& follower, SCA_ULONG mode, const SCA_ShareBatchTexts& texts,
                       const SCA_ShareBatchBuild& build)
{
    SCA_List<SCA_ULONG> commands;
    if (!client || !session->Call([&] { return client->GetCommandInfoList(&commands); })) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", texts.noCommandList);
        return;
    }
    if (!commands.Count()) {
        SCA_Prompt::Information(parent, "Message", texts.noCommands);
        return;
    }
    // mode is this function's own copy: the picker can write the user's choice into it, and build
    // then receives that value.
    SCA_List<SCA_ULONG> picked;
    if (!picker || !picker(parent, &commands, &picked, &mode) || !picked.Count())
        return;
    // Read after the picker has returned, so the name carries the moment of the start, not of the
    // window's opening.
    char date[SCA_NAME_SIZE] = {};
    SCA_GetDateTimeStringEx(date, sizeof(date), "-", "");
    const std::string name = std::string(texts.title) + " (" + date + ")";
    SCA_BatchCommand batch;
    if (!build(&picked, mode, name.c_str(), &batch))
        return;
    if (!session->Call([&] { return client->AddBatchCommand(name.c_str(), &batch); })) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", texts.cannotAddBatch);
        return;
    }
    SCA_BatchTaskList tasks;
    if (!session->Call([&] { return client->StartBatchCommand(name.c_str(), &tasks); })) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", texts.cannotStartBatch);
        return;
    }
    if (follower)
        follower(parent, name.c_str());
    else
        SCA_BatchProcessDlg::Follow(parent, config, user, session, name.c_str());
}
