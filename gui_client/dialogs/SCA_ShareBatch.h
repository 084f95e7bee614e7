// How the network windows (the servers and the shares) start a batch search
// over the shares the user chose: the server's search commands, the user's
// pick of them and of the process mode, a batch named "<title> (<date
// time>)" with the picked commands and the chosen shares, added to the server
// and started there, then followed. Each window gives its own texts and
// builds the batch of its chosen shares.
#pragma once

#include "SCA_DupNetDlg.h"

#include <functional>

class SCA_BatchCommand;

// What a window reports: its log messages for a command list the server did
// not give and for a batch the server did not take or start, the prompt when
// the server has no command, and the batch's name before its moment.
struct SCA_ShareBatchTexts {
    const char* noCommandList;
    const char* noCommands;
    const char* title;
    const char* cannotAddBatch;
    const char* cannotStartBatch;
};

// Builds the batch of the picked commands in the picked process mode under
// that name: SCA_AddBatchCommands, the window's chosen shares, then the name.
// 1, or 0 (reported) on a failure.
using SCA_ShareBatchBuild =
    std::function<int(SCA_List<SCA_ULONG>* picked, SCA_ULONG mode, const char* name, SCA_BatchCommand* batch)>;

// The batch's process mode and each picked command; one the batch refuses is
// reported as "<cannotAddCommand> - <command name>". 1, or 0 on a failure.
int SCA_AddBatchCommands(SCA_BatchCommand* batch, SCA_ULONG mode, SCA_List<SCA_ULONG>* commands,
                         const char* cannotAddCommand);

// The whole start over parent: mode is the process mode the picker shows
// first; no batch goes to the server until the user has picked a command.
// The batch is followed by follower, else by the batch progress window.
void SCA_RunShareBatch(QWidget* parent, SCA_ClientSession* session, SCA_PelimorInterface* client, SPP_Config* config,
                       SCA_DupConfigUser* user, const SCA_DupNetDlg::CommandPicker& picker,
                       const SCA_DupNetDlg::BatchFollower& follower, SCA_ULONG mode, const SCA_ShareBatchTexts& texts,
                       const SCA_ShareBatchBuild& build);
