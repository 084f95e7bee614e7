// The server's batch commands: item id = batch command id (also the
// command's CommandId), item name = its name. The list owns its commands.
//
// The list lives in a file of the data root ("batch_commands.conf") so that
// batch commands survive a restart: Load reads it at start, Save writes it
// whole (temporary file, then rename). Whoever changes the list or a
// command's run state saves it afterwards; the list itself never locks, its
// users hold the server's configuration lock around changes.
#pragma once

#include "SCA_BatchCommand.h"
#include "SCA_List.h"

#include <string>

class SCA_ConfigObj;

constexpr SCA_ULONG SCA_BATCH_LIST_FILE_TYPE = 1017;
constexpr SCA_ULONG SCA_BATCH_LIST_FILE_VERSION = 1;

class SCA_BatchCommandList : public SCA_List<SCA_BatchCommand*> {
public:
    SCA_BatchCommandList();
    ~SCA_BatchCommandList() override;

    // A new batch command of that name under the next id; 0 when the name
    // is empty or taken.
    int AddCommand(const char* name, SCA_BatchCommand** command);
    int DeleteCommand(const char* name);
    int DeleteCommand(SCA_ULONG commandId);
    int GetCommand(SCA_ULONG commandId, SCA_BatchCommand** command) const { return GetItem(commandId, command); }
    int GetCommand(const char* name, SCA_BatchCommand** command) const { return GetItem(name, command); }
    int IsCommandExists(const char* name) const { return name && GetListItem(name) ? 1 : 0; }
    int ClearAll();

    // One child per batch command, named by its id, with "CommandName",
    // "HostCount", "ShareCount", "CommandCount" (decimal texts),
    // "ProcessStatus" and "CommandId".
    int GetCommandsInfo(SCA_ConfigObj* obj) const;

    int Serialize(SCA_ConfigObj* obj);
    // Replaces the list by the commands of obj.
    int Deserialize(SCA_ConfigObj* obj);

    // The file; empty until Load or SetFilePath (then the data root's).
    const char* GetFilePath() const { return m_filePath.c_str(); }
    void SetFilePath(const char* path) { m_filePath = path ? path : ""; }
    // Reads the file (a missing file gives an empty list and 1). A run that
    // was under way when the server stopped cannot go on: its command is
    // marked canceled (17), with its unfinished tasks.
    int Load();
    int Save();

private:
    std::string m_filePath;
};
