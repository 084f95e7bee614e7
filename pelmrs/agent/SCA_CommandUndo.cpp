/*
 * Holds up to two serialized copies per command id, one from before the change and one from after
 * it, and puts the first back only where the live command still matches the second. No command
 * pointer is kept between calls: the list is asked by id each time, so a command deleted meanwhile
 * is simply not found. An entry without its second copy is passed over by Undo.
 */
#include "SCA_CommandUndo.h"

#include "SCA_ConfigSaver.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandList.h"
#include "SCA_Escape.h"
#include "SCA_Report.h"
#include "SCA_UserConfigParts.h"

SCA_CommandUndo::~SCA_CommandUndo() = default;

int SCA_CommandUndo::IsAsLeft(SCA_DupCommand* command, SCA_ConfigObj* state)
{
    SCA_ConfigObj now("Command");
    // A command that cannot be serialized gives 0, so Undo treats it as changed and leaves it
    // alone.
    return command && state && command->Serialize(&now) &&
           SCA_UserConfigParts::SameButRuntime(&now, state, SCA_DupCommand::RunStateFields());
}

void SCA_CommandUndo::Keep(SCA_DupCommand* command)
{
    if (!command)
        return;
    SCA_ULONG id = command->GetId();
    // A second Keep for the same id adds nothing, so the copy stays the one from before the first
    // edit.
    for (const Kept& k : m_kept)
        if (k.id == id)
            return;
    Kept kept;
    kept.id = id;
    kept.before = std::make_unique<SCA_ConfigObj>("Command");
    if (command->Serialize(kept.before.get()))
        m_kept.push_back(std::move(kept));
}

void SCA_CommandUndo::Changed(SCA_ConfigSaver* saver)
{
    for (Kept& k : m_kept) {
        SCA_DupCommand* c = nullptr;
        // Dropped before the lookup, so a command no longer listed ends up without this copy and
        // Undo skips it.
        k.after.reset();
        if (!m_list->GetCommand(k.id, &c) || !c)
            continue;
        if (saver)
            saver->Changed(c);
        auto after = std::make_unique<SCA_ConfigObj>("Command");
        if (c->Serialize(after.get()))
            k.after = std::move(after);
    }
}

bool SCA_CommandUndo::Undo()
{
    bool all = true;
    for (Kept& k : m_kept) {
        SCA_DupCommand* c = nullptr;
        if (!k.after || !m_list->GetCommand(k.id, &c) || !c)
            continue;
        const std::string name = c->GetName();
        // Each refusal to take back is an error of the refused change: its
        // door is told with it.
        if (!IsAsLeft(c, k.after.get())) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_CommandUndo::Undo: command %s was changed again before its refused change could be taken "
                       "back; it stays as that later change left it",
                       SCA_ShownName(name).c_str());
            all = false;
            continue;
        }
        const char* oldName = k.before->GetFieldText("Name");
        SCA_DupCommand* other = nullptr;
        // Finding the command itself under the old name is fine, as the change may not have
        // renamed it. If it was renamed from A to B and a different command is now called A,
        // putting A back would give two commands one name.
        if (oldName && m_list->GetCommand(oldName, &other) && other && other != c) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_CommandUndo::Undo: command %s keeps its refused change: its old name %s is another "
                       "command's since",
                       SCA_ShownName(name).c_str(), SCA_ShownName(oldName).c_str());
            all = false;
            continue;
        }
        // The settings as they were, the run state as it is: a search that
        // ran meanwhile stays the command's last run.
        SCA_ConfigObj now("Command");
        const bool read = c->Serialize(&now) != 0;
        // The live run state is written into the kept copy because that copy is what Deserialize
        // loads next. Fields that are nested config objects are left as kept.
        for (const std::string& field : SCA_DupCommand::RunStateFields()) {
            SCA_Field* f = nullptr;
            if (read && now.GetFieldByName(field.c_str(), &f) && f && !f->IsConfigObj())
                k.before->SetField(field.c_str(), f->GetValue(), f->GetValueLength());
        }
        if (!read || !c->Deserialize(k.before.get())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_CommandUndo::Undo: command %s keeps its refused change: it cannot be read",
                       SCA_ShownName(name).c_str());
            all = false;
            continue;
        }
        c->SetId(k.id);
        // The list item is given the restored name too, so that it does not go on carrying the
        // refused one.
        if (auto* item = m_list->GetListItem(k.id))
            item->SetName(c->GetName());
    }
    return all;
}
