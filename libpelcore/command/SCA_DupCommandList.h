// The saved search commands of one user configuration, in the user's order,
// each under its command id (the item id) and its name (the item name).
// The list owns the commands. Ids are given out from the next command id and
// never twice between two clearings; names are unique when commands are
// added, copied or renamed here. A change counter (GetCommandsStatus) tells
// clients that the list changed.
//
// Every command handed out by a look-up (GetCommand, GetCommandByKey) is
// marked as possibly changed, since whoever looks a command up may change
// it; a configuration reading that keeps each command's records from one
// save to the next writes a marked command anew (TakeMarks).
//
// Stored form (Serialize): one child per command, named by the command.
#pragma once

#include "SCA_DupCommand.h"
#include "SCA_List.h"

#include <mutex>
#include <vector>

class SCA_ConfigSink;

class SCA_DupCommandList : public SCA_List<SCA_DupCommand*> {
public:
    explicit SCA_DupCommandList(SPP_ConfigUser* user);
    ~SCA_DupCommandList() override;

    int ClearAll();
    // Exchanges the commands with another list of the same user
    // configuration (a list holding commands aside); both count as changed.
    int SwapCommands(SCA_DupCommandList* other);
    int Serialize(SCA_ConfigObj* obj);
    // The children Serialize builds, written to any sink.
    int Write(SCA_ConfigSink& sink);
    // One command's entry as Write writes it (reported when it cannot be).
    static int WriteCommand(SCA_ConfigSink& sink, SCA_DupCommand* command);
    // Replaces the list by the stored commands with their ids; the next
    // command id becomes one more than the largest. A command that cannot be
    // read is reported by name and skipped, the others are read; *skipped
    // (when given) counts them. 0 only without an object or memory.
    int Deserialize(SCA_ConfigObj* obj, SCA_ULONG* skipped = nullptr);

    // Adds a copy of the command (the caller keeps its command).
    int AddCommand(SCA_DupCommand* command, SCA_ULONG* id);
    // Adds a new command with the defaults and that name.
    int AddCommand(const char* name, SCA_ULONG* id);
    int CopyCommand(SCA_ULONG id, const char* newName, SCA_ULONG* newId);
    int RenameCommand(SCA_ULONG id, const char* newName);
    int DeleteCommand(const char* name);
    int DeleteCommand(SCA_ULONG id);
    // Lists a command again under the id it had, at a place (0: first; past
    // the end: last), as a deletion that could not be saved is taken back;
    // the list owns it then. 0 (the caller keeps it) when that id or name is
    // listed.
    int PutBack(SCA_DupCommand* command, SCA_ULONG id, SCA_ULONG place);
    // The place of the command of that id (0: first), or SCA_NONE.
    SCA_ULONG PlaceOf(SCA_ULONG id) const;
    int MoveCommandUp(const char* name);
    int MoveCommandUp(SCA_ULONG id);
    int MoveCommandDown(const char* name);
    int MoveCommandDown(SCA_ULONG id);

    int GetCommandByKey(const char* key, SCA_DupCommand** command) const;
    int GetCommand(SCA_ULONG id, SCA_DupCommand** command) const;
    int GetCommand(const char* name, SCA_DupCommand** command) const;
    int IsCommandExists(const char* name) const;

    // Marks a command as changed outside a look-up (a walk of the list that
    // changes commands marks each one it changes).
    void MarkChanged(const SCA_DupCommand* command) const;
    // The commands marked since the last call, sorted, or *all when too many
    // were to be kept apart; the marks are cleared.
    void TakeMarks(std::vector<const SCA_DupCommand*>* marked, bool* all);

    SCA_ULONG GetCommandsStatus() const { return m_commandsStatus; }
    // How often the commands were replaced whole (cleared, read again or
    // swapped with another list's): an id held from before names another
    // command since, even where the same id is listed again.
    SCA_ULONG GetReplaceCount() const { return m_replaceCount; }
    SCA_ULONG GetNextCommandId() const { return m_nextCommandId; }
    SPP_ConfigUser* GetUserConfig() const { return m_user; }

private:
    int Append(SCA_DupCommand* command, SCA_ULONG* id);
    int MoveUp(Item* item);
    int MoveDown(Item* item);

    SPP_ConfigUser* m_user;
    SCA_ULONG m_nextCommandId = 0;
    SCA_ULONG m_commandsStatus = 0;
    SCA_ULONG m_replaceCount = 0;
    // The marks: look-ups may run on any thread that holds the
    // configuration, so the marks have a lock of their own.
    mutable std::mutex m_markLock;
    mutable std::vector<const SCA_DupCommand*> m_marked;
    mutable bool m_allMarked = false;
};
