// The commands one change of the user configuration edits, kept as they were
// before it, so that the change can be taken back when its save fails (see
// SCA_PelimorService::Change): Keep each command before it is changed,
// Changed once the change is made, Undo when its save failed. Every call is
// made under the configuration lock.
//
// Undo takes back only this change: a command still listed under its id
// and, its run state aside, as the change left it gets its settings back and
// keeps the run state it has now (a search that ran meanwhile stays its last
// run). A command another change has changed since, or whose name another
// command has taken, stays as it is, and that is reported. A command the
// change deleted or added is the list's to take back (PutBack,
// SCA_PelimorService::TakeBackNewCommand), not this object's.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Types.h"

#include <memory>
#include <vector>

class SCA_ConfigSaver;
class SCA_DupCommand;
class SCA_DupCommandList;

class SCA_CommandUndo {
public:
    explicit SCA_CommandUndo(SCA_DupCommandList* list) : m_list(list) {}
    ~SCA_CommandUndo();
    SCA_CommandUndo(const SCA_CommandUndo&) = delete;
    SCA_CommandUndo& operator=(const SCA_CommandUndo&) = delete;

    // Keeps a copy of the command as it is now (once per command id).
    void Keep(SCA_DupCommand* command);
    // The change is made: takes each kept command as it left it and names it
    // to the saver (when given) as changed.
    void Changed(SCA_ConfigSaver* saver);
    // Puts back the settings of each kept command still as the change left
    // it. true when every one was put back; false when a command keeps the
    // refused change (reported at error level, so the refused door is told).
    bool Undo();

    // 1 when the command's stored form is the same as state but for its run
    // state (SCA_DupCommand::RunStateFields).
    static int IsAsLeft(SCA_DupCommand* command, SCA_ConfigObj* state);

private:
    struct Kept {
        SCA_ULONG id = SCA_NONE;
        std::unique_ptr<SCA_ConfigObj> before;
        // As the change left it; empty while not known.
        std::unique_ptr<SCA_ConfigObj> after;
    };
    SCA_DupCommandList* m_list;
    std::vector<Kept> m_kept;
};
